/*
 * Reads the lines of several chains with one joined statement and reshapes each packet row into
 * the field order of the given data set. The text and its parameters come from two helpers that
 * number the chains alike, and the read-ahead and the read itself both use them, so the two
 * requests are identical for the same company and chains. Neither function opens or moves the data
 * set: it only supplies the connection, the provider name and the fields.
 */
#include "data/StoredChainLines.h"

#include "platform/data/DataPacket.h"
#include "platform/data/Field.h"
#include "platform/runtime/Errors.h"
#include "suite/providers/Provider.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/providers/SDCOMConnection.h"

namespace {

// The names come under names of their own, so that no column of NM_TIVAR is shadowed.
const QString kFirstName = QStringLiteral("WX_NOM_EMPL");
const QString kLastName = QStringLiteral("WX_APE_EMPL");

bool isFirstName(const platform::Field& field) {
    return field.fieldName().compare(u"DtfNomEmpl", Qt::CaseInsensitive) == 0;
}

// The kind is tested too, so a data field that happened to bear one of these names would still be
// read from its own column.
bool isName(const platform::Field& field) {
    return field.fieldKind() == platform::FieldKind::Calculated &&
           (isFirstName(field) || field.fieldName().compare(u"DtfApeEmpl", Qt::CaseInsensitive) == 0);
}

// Two chains give "IN (:CADENA0, :CADENA1)". Zero would give an empty "IN ()", so both callers
// turn an empty list away first. The left join keeps lines whose employee has no row in BI_EMPLE.
QString statement(qsizetype chains) {
    QStringList marks;
    for (qsizetype i = 0; i < chains; ++i)
        marks << QStringLiteral(":CADENA%1").arg(i);
    return QStringLiteral("SELECT L.*, E.NOM_EMPL AS %1, E.APE_EMPL AS %2 FROM NM_TIVAR L "
                          "LEFT JOIN BI_EMPLE E ON E.COD_EMPR = L.COD_EMPR AND E.COD_EMPL = L.COD_EMPL "
                          "WHERE L.COD_EMPR = :COD_EMPR AND L.COD_CONS > -1 AND L.COD_CADE IN (%3) "
                          "ORDER BY L.COD_CADE, L.COD_CONS")
        .arg(kFirstName, kLastName, marks.join(QStringLiteral(", ")));
}

platform::ParamList statementParams(int company, const QList<double>& chains) {
    platform::ParamList params{{QStringLiteral("COD_EMPR"), platform::FieldType::SmallInt, company}};
    // Names must match the marks numbered in statement(): the chain at position i is bound to
    // :CADENAi.
    for (qsizetype i = 0; i < chains.size(); ++i)
        params.append({QStringLiteral("CADENA%1").arg(i), platform::FieldType::Float, chains[i]});
    return params;
}

} // namespace

void readStoredChainLinesAhead(const SClientDataSet& lines, int company, const QList<double>& chains) {
    if (!chains.isEmpty() && lines.remoteServer() != nullptr)
        lines.remoteServer()
            ->provider(lines.providerName())
            .readAhead(statement(chains.size()), statementParams(company, chains));
}

std::vector<QVariantList> readStoredChainLines(const SClientDataSet& lines, int company,
                                               const QList<double>& chains) {
    if (chains.isEmpty())
        return {};
    if (lines.remoteServer() == nullptr)
        throw platform::DatabaseError(QStringLiteral("No hay conexión para leer las líneas de las cadenas"),
                                      lines.objectName());
    const platform::DataPacket packet = lines.remoteServer()
                                            ->provider(lines.providerName())
                                            .open(statement(chains.size()), statementParams(company, chains));

    // Packet positions are resolved once, one per field in field order, so entry i belongs to
    // lines.field(i). A negative entry marks a field the statement does not return.
    QList<int> columns;
    for (const platform::Field* field : lines.fields())
        columns << packet.columnIndex(isName(*field) ? (isFirstName(*field) ? kFirstName : kLastName)
                                                     : field->fieldName());
    const int employeeColumn = packet.columnIndex(QStringLiteral("COD_EMPL"));
    std::vector<QVariantList> rows;
    rows.reserve(std::size_t(packet.rows.size()));
    for (const QVector<QVariant>& row : packet.rows) {
        // The join gives null names both for a line without an employee and for one whose employee
        // is not in BI_EMPLE. The line's own COD_EMPL tells them apart: the first keeps null
        // names, the second gets empty texts through toString().
        const bool noEmployee = employeeColumn < 0 || row.at(employeeColumn).isNull();
        QVariantList values;
        values.reserve(columns.size() + 1);
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const platform::Field& field = *lines.field(int(i));
            if (isName(field))
                values << (noEmployee ? QVariant() : field.convert(row.at(columns[i]).toString()));
            else
                values << (columns[i] < 0 ? QVariant() : field.convert(row.at(columns[i])));
        }
        rows.push_back(std::move(values));
    }
    return rows;
}
