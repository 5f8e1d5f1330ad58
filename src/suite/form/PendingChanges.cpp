/*
 * Settles unsaved changes before a path that would lose them goes on. Both entry points lead to
 * ask, which turns the answer into a save, a discard or a refusal; they differ in how a refusal
 * reaches the caller (false, or a raised Abort) and in whether a discard also closes the master.
 */
#include "suite/form/PendingChanges.h"

#include "platform/runtime/Application.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/MessageBox.h"
#include "suite/form/DataSetSilencer.h"
#include "suite/form/MasterDetailSaver.h"
#include "suite/providers/SClientDataSet.h"

#include <QScopedValueRollback>

using platform::MessageButtons;
using platform::MessageIcon;
using platform::MessageResult;

PendingChanges::PendingChanges(const MasterDetailSaver& saver, std::function<bool()> save)
    : saver_(saver)
    , save_(std::move(save)) {}

bool PendingChanges::resolve(const QString& question, Close close) {
    return ask(question, close, true);
}

void PendingChanges::resolveBeforeMasterClose(const QString& question) {
    if (!ask(question, Close::Refusable, false))
        throw platform::Abort();
}

bool PendingChanges::ask(const QString& question, Close close, bool closeMaster) {
    if (asking_ || !saver_.hasPendingChanges())
        return true;
    // Up through the question and the save or discard that follows, so a call that comes back in
    // meanwhile gets true at once instead of a second question; the rollback lowers it on a throw
    // as well.
    const QScopedValueRollback busy(asking_, true);
    const MessageButtons buttons =
        close == Close::Refusable ? MessageButtons::YesNoCancel : MessageButtons::YesNo;
    switch (platform::messageBox(question, platform::application().title, buttons, MessageIcon::Question)) {
    case MessageResult::Yes:
        return save_();
    case MessageResult::No:
        discard(closeMaster);
        return true;
    default:
        return false;
    }
}

void PendingChanges::discard(bool closeMaster) const {
    // Reading the rows again drops the change log; the details first, so the master's reload finds
    // nothing pending.
    for (const MasterDetailSaver::Detail& d : saver_.details())
        if (d.dataSet && d.dataSet->active()) {
            d.dataSet->cancel();
            DataSetSilencer quiet(*d.dataSet);
            d.dataSet->close();
            d.dataSet->open();
        }
    if (SClientDataSet* master = saver_.master(); master && master->active()) {
        master->cancel();
        // When the master is already about to close, that close drops its change log, so only the
        // open edit is cancelled here.
        if (closeMaster)
            master->close();
    }
}
