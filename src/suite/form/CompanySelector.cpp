/*
 * Loads the companies assigned to a user into a combo and selects one by code. fill runs the query
 * set up by prepare, adds names and codes together, then picks the preferred company or else the
 * first, and returns the chosen code; a user with no company raises DatabaseError. select also
 * works alone on a combo already filled.
 */
#include "suite/form/CompanySelector.h"

#include "platform/runtime/Errors.h"
#include "suite/controls/TWsCmbCodigo.h"
#include "suite/providers/SClientDataSet.h"

#include <QSignalBlocker>

namespace company_selector {

QString commandText() {
    // Suite user codes are upper case; a database login may come in any case.
    return QStringLiteral("SELECT E.COD_EMPR, E.NOM_EMPR FROM GN_EMPRE E "
                          "JOIN GN_UEMPR U ON U.COD_EMPR = E.COD_EMPR "
                          "WHERE UPPER(U.COD_USUA) = UPPER(:COD_USUA) ORDER BY E.COD_EMPR");
}

void prepare(SClientDataSet& companies, const QString& user) {
    companies.close();
    companies.setCommandText(commandText());
    platform::Params::setAsString(companies.params().paramByName(QStringLiteral("COD_USUA")), user);
}

int fill(SClientDataSet& companies, TWsCmbCodigo& combo, const QString& user, const QString& preferred) {
    prepare(companies, user);
    companies.open();
    // Filling must not look like a choice by the user, so the combo's signals stay blocked until
    // fill returns or throws.
    const QSignalBlocker quiet(&combo);
    combo.clearAll();
    const platform::Field* code = companies.fieldByName(QStringLiteral("COD_EMPR"));
    const platform::Field* name = companies.fieldByName(QStringLiteral("NOM_EMPR"));
    for (int row = 0; row < companies.recordCount(); ++row)
        combo.addEntry(companies.valueAt(row, name).toString(), code->textOf(companies.valueAt(row, code)));
    if (combo.count() == 0)
        throw platform::DatabaseError(
            QStringLiteral("El usuario «%1» no tiene empresas asignadas; no puede abrir esta ventana.")
                .arg(user));
    bool ok = false;
    // Empty or non-numeric text fails toInt and leads to the first entry.
    const int wanted = preferred.trimmed().toInt(&ok);
    if (ok && select(combo, wanted))
        return wanted;
    combo.setCurrentIndex(0);
    return combo.codigo(0).toInt();
}

bool select(TWsCmbCodigo& combo, int code) {
    // Codes are compared as text: 7 finds "7" but not "07".
    const int index = combo.Codigos.indexOf(QString::number(code));
    if (index < 0)
        return false;
    const QSignalBlocker quiet(&combo);
    combo.setCurrentIndex(index);
    return true;
}

} // namespace company_selector
