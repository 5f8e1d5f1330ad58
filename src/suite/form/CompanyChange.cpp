/*
 * Switches the application to the company picked in the combo once pending changes are resolved.
 */
#include "suite/form/CompanyChange.h"

#include "platform/runtime/Application.h"
#include "suite/controls/TWsCmbCodigo.h"
#include "suite/form/CompanySelector.h"
#include "suite/form/PendingChanges.h"

CompanyChange::CompanyChange(TWsCmbCodigo& selector, PendingChanges& pending, std::function<void()> reopen)
    : selector_(selector)
    , pending_(pending)
    , reopen_(std::move(reopen)) {}

void CompanyChange::run() {
    bool ok = false;
    const int company = selector_.currentCode().toInt(&ok);
    const int previous = platform::application().tag;
    if (!ok || company == previous)
        return;
    if (!pending_.resolve(
            QStringLiteral("Hay cambios sin grabar. ¿Desea grabarlos antes de cambiar de empresa?"),
            PendingChanges::Close::Refusable)) {
        // select blocks the combo's signals, so putting the old entry back does not start another
        // change.
        company_selector::select(selector_, previous);
        return;
    }
    // Set before reopen_, which takes no argument, so the new company is already in force.
    platform::application().tag = company;
    reopen_();
}
