/*
 * Builds the SQL that reads employees' first and last names from BI_EMPLE and keeps the answers in
 * a hash keyed by the employee code as text. Names come in by chain, by an explicit list of codes,
 * or one at a time from a caller's own lookup, and a later answer replaces an earlier one for the
 * same code. The read-ahead calls store nothing: they announce a statement to the provider, and a
 * fetch must still follow to fill the hash.
 */
#include "data/EmployeeNames.h"

#include "platform/data/DataPacket.h"
#include "suite/providers/Provider.h"
#include "suite/providers/SDCOMConnection.h"

namespace {

// The lookup provider reads BI_EMPLE for the one-value lookups too.
const QString kProvider = QStringLiteral("DtsPConsulta");

} // namespace

// The closing parenthesis goes in last because the optional chain condition belongs inside the
// subselect. With a chain it ends "AND COD_CONS > -1 AND COD_CADE = :CADENA)", without one "AND
// COD_CONS > -1)". :EMPRESA stands twice in the text but has one entry in the list.
platform::ParamList EmployeeNames::request(int company, std::optional<double> chain, QString& text) {
    text = QStringLiteral("SELECT COD_EMPL, NOM_EMPL, APE_EMPL FROM BI_EMPLE WHERE COD_EMPR = :EMPRESA "
                          "AND COD_EMPL IN (SELECT COD_EMPL FROM NM_TIVAR WHERE COD_EMPR = :EMPRESA "
                          "AND COD_CONS > -1");
    platform::ParamList params{{QStringLiteral("EMPRESA"), platform::FieldType::SmallInt, company}};
    if (chain) {
        text += QStringLiteral(" AND COD_CADE = :CADENA");
        params.append({QStringLiteral("CADENA"), platform::FieldType::Float, *chain});
    }
    text += QLatin1Char(')');
    return params;
}

void EmployeeNames::readAhead(SDCOMConnection& connection, int company, std::optional<double> chain) {
    QString text;
    const platform::ParamList params = request(company, chain, text);
    connection.provider(kProvider).readAhead(text, params);
}

void EmployeeNames::readAheadAfter(SDCOMConnection& connection, const QString& sourceText,
                                   const platform::ParamList& sourceParams) {
    QString text;
    // The zeros only hold the places of values that come from the source's first row; passing a
    // chain at all is what puts :CADENA in the text.
    const platform::ParamList params = request(0, 0.0, text);
    connection.provider(kProvider).readAheadAfter(sourceText, sourceParams, text, params,
                                                  {{QStringLiteral("EMPRESA"), QStringLiteral("COD_EMPR")},
                                                   {QStringLiteral("CADENA"), QStringLiteral("COD_CADE")}});
}

void EmployeeNames::fetch(SDCOMConnection& connection, int company, std::optional<double> chain) {
    QString text;
    const platform::ParamList params = request(company, chain, text);
    take(connection.provider(kProvider).open(text, params));
    // Set only after the rows are in, so a read that throws leaves fetched() as it was.
    fetched_ = true;
}

void EmployeeNames::fetchEmployees(SDCOMConnection& connection, int company, const QList<double>& employees) {
    // Well within what either engine binds in one statement.
    constexpr qsizetype kPerStatement = 500;
    // 1200 codes go as 500, 500 and 200, and an empty list sends nothing. If a later statement
    // throws, the names of the earlier ones stay.
    for (qsizetype from = 0; from < employees.size(); from += kPerStatement) {
        const QList<double> some = employees.mid(from, kPerStatement);
        QString text = QStringLiteral("SELECT COD_EMPL, NOM_EMPL, APE_EMPL FROM BI_EMPLE WHERE COD_EMPR = "
                                      ":EMPRESA AND COD_EMPL IN (");
        platform::ParamList params{{QStringLiteral("EMPRESA"), platform::FieldType::SmallInt, company}};
        for (qsizetype i = 0; i < some.size(); ++i) {
            const QString name = QStringLiteral("EMPL%1").arg(i);
            text += (i ? QStringLiteral(", :") : QStringLiteral(":")) + name;
            params.append({name, platform::FieldType::Float, some[i]});
        }
        text += QLatin1Char(')');
        const platform::DataPacket packet = connection.provider(kProvider).open(text, params);
        // Blank entries go in before the rows overwrite them, so a code without a row is found
        // with empty names instead of counting as unknown.
        for (double employee : some)
            byEmployee_.insert(key(employee), {});
        take(packet);
    }
}

void EmployeeNames::take(const platform::DataPacket& packet) {
    const int code = packet.columnIndex(QStringLiteral("COD_EMPL"));
    const int first = packet.columnIndex(QStringLiteral("NOM_EMPL"));
    const int last = packet.columnIndex(QStringLiteral("APE_EMPL"));
    for (const QVector<QVariant>& row : packet.rows)
        byEmployee_.insert(key(row.at(code).toDouble()), {row.at(first).toString(), row.at(last).toString()});
}

void EmployeeNames::remember(double employee, const Names& names) {
    byEmployee_.insert(key(employee), names);
}

void EmployeeNames::clear() {
    byEmployee_.clear();
    fetched_ = false;
}

std::optional<EmployeeNames::Names> EmployeeNames::find(double employee) const {
    const auto it = byEmployee_.constFind(key(employee));
    if (it == byEmployee_.constEnd())
        return std::nullopt;
    return *it;
}

// Every digit a double holds: two 16-digit identifications must not share a key.
QString EmployeeNames::key(double employee) {
    // With 15 digits, 1234567890123456 and 1234567890123457 would both become
    // 1.23456789012346e+15.
    return QString::number(employee, 'g', 17);
}
