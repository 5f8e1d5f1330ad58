#include "data/EmployeeNames.h"

#include "platform/data/DataPacket.h"
#include "suite/providers/Provider.h"
#include "suite/providers/SDCOMConnection.h"

namespace {

// The lookup provider reads BI_EMPLE for the one-value lookups too.
const QString kProvider = QStringLiteral("DtsPConsulta");

} // namespace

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

void EmployeeNames::fetch(SDCOMConnection& connection, int company, std::optional<double> chain) {
    QString text;
    const platform::ParamList params = request(company, chain, text);
    const platform::DataPacket packet = connection.provider(kProvider).open(text, params);
    const int code = packet.columnIndex(QStringLiteral("COD_EMPL"));
    const int first = packet.columnIndex(QStringLiteral("NOM_EMPL"));
    const int last = packet.columnIndex(QStringLiteral("APE_EMPL"));
    byEmployee_.clear();
    for (const QVector<QVariant>& row : packet.rows)
        byEmployee_.insert(key(row.at(code).toDouble()), {row.at(first).toString(), row.at(last).toString()});
    fetched_ = true;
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
    return QString::number(employee, 'g', 17);
}
