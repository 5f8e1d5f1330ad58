#include "report/ChainReportRows.h"

#include "data/EmployeeNames.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/runtime/Errors.h"
#include "report/ReportDataSet.h"
#include "suite/providers/Provider.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/providers/SDCOMConnection.h"

#include <QSet>

namespace {

// Ties each line to its chain across companies; the template never reads it.
const QString kChainKey = QStringLiteral("CHAIN_KEY");

QString chainKey(const QVariant& company, const QVariant& chain) {
    return QString::number(company.toDouble(), 'g', 15) + QLatin1Char('/') +
           QString::number(chain.toDouble(), 'g', 15);
}

QVariant headerKey(platform::DataSet& headers, int row) {
    return chainKey(headers.valueAt(row, headers.findField(QStringLiteral("COD_EMPR"))),
                    headers.valueAt(row, headers.findField(QStringLiteral("COD_CADE"))));
}

// A name field of a stored line as the lines' calculated fields give it: none without an employee, an
// empty text for an employee without names.
QVariant nameOf(const platform::Field& field, const QVariant& employee, const EmployeeNames& names) {
    if (employee.isNull())
        return {};
    const std::optional<EmployeeNames::Names> found = names.find(employee.toDouble());
    const bool first = field.fieldName().compare(u"DtfNomEmpl", Qt::CaseInsensitive) == 0;
    return field.convert(found ? (first ? found->first : found->last) : QString());
}

bool isNameField(const platform::Field& field) {
    return field.fieldKind() == platform::FieldKind::Calculated &&
           (field.fieldName().compare(u"DtfNomEmpl", Qt::CaseInsensitive) == 0 ||
            field.fieldName().compare(u"DtfApeEmpl", Qt::CaseInsensitive) == 0);
}

const QString kStoredLines = QStringLiteral("SELECT * FROM NM_TIVAR WHERE COD_EMPR = "
                                            ":COD_EMPR AND COD_CONS > -1 "
                                            "ORDER BY COD_CADE, COD_CONS");

platform::ParamList storedLinesParams(const QVariant& company) {
    return {{QStringLiteral("COD_EMPR"), platform::FieldType::SmallInt, company}};
}

// The listed chains, the loaded one's key and the companies of the others, in order of appearance.
struct Listed {
    QSet<QString> keys;
    QString loadedKey;
    QVariantList companies;
};

Listed listedChains(platform::DataSet& headers, SClientDataSet& loadedLines) {
    Listed listed;
    platform::Params& params = loadedLines.params();
    if (loadedLines.active())
        listed.loadedKey = chainKey(params.paramByName(QStringLiteral("COD_EMPR")).value,
                                    params.paramByName(QStringLiteral("COD_CADE")).value);
    QSet<QString> seenCompanies;
    const platform::Field* companyField = headers.findField(QStringLiteral("COD_EMPR"));
    for (int row = 0; row < ReportDataSet::shownCount(headers); ++row) {
        const QString key = headerKey(headers, row).toString();
        listed.keys.insert(key);
        const QVariant company = headers.valueAt(row, companyField);
        if (key != listed.loadedKey && !seenCompanies.contains(company.toString())) {
            seenCompanies.insert(company.toString());
            listed.companies << company;
        }
    }
    return listed;
}

class LineCopier {
public:
    LineCopier(SClientDataSet& lines, ReportDataSet& into)
        : lines_(lines)
        , into_(into) {}

    void addLoaded(const QString& key) {
        into_.appendShown(lines_, [&key](platform::DataSet&, int) { return QVariant(key); });
    }

    // Every stored line of `company` whose chain is listed and not the loaded one.
    void addStored(const QVariant& company, const QSet<QString>& listed, const QString& loadedKey) {
        if (lines_.remoteServer() == nullptr)
            throw platform::DatabaseError(
                QStringLiteral("No hay conexión para leer las líneas de las cadenas"), lines_.objectName());
        SDCOMConnection& connection = *lines_.remoteServer();
        const platform::DataPacket packet =
            connection.provider(lines_.providerName()).open(kStoredLines, storedLinesParams(company));
        EmployeeNames names;
        names.fetch(connection, company.toInt());
        QVector<int> columns;
        for (const platform::Field* field : lines_.fields())
            columns << packet.columnIndex(field->fieldName());
        const int chainColumn = packet.columnIndex(QStringLiteral("COD_CADE"));
        const int employeeColumn = packet.columnIndex(QStringLiteral("COD_EMPL"));
        for (const QVector<QVariant>& row : packet.rows) {
            const QString key = chainKey(company, row.value(chainColumn));
            if (key == loadedKey || !listed.contains(key))
                continue;
            const QVariant employee = employeeColumn < 0 ? QVariant() : row.at(employeeColumn);
            QVariantList values;
            for (int i = 0; i < lines_.fieldCount(); ++i) {
                const platform::Field& field = *lines_.field(i);
                if (isNameField(field))
                    values << nameOf(field, employee, names);
                else
                    values << (columns.at(i) < 0 ? QVariant() : field.convert(row.at(columns.at(i))));
            }
            values << key;
            into_.addRow(std::move(values));
        }
    }

private:
    SClientDataSet& lines_;
    ReportDataSet& into_;
};

} // namespace

void copyChainRows(platform::DataSet& headers, SClientDataSet* loadedLines, ReportDataSet& headerRows,
                   ReportDataSet& lineRows) {
    // The report lists every chain, also those the list has not read yet.
    headers.fetchAllRows();
    headerRows.copyShown(headers, kChainKey, headerKey);
    if (loadedLines == nullptr) {
        lineRows.reset({kChainKey});
        lineRows.setMaster(&headerRows, kChainKey, kChainKey);
        return;
    }
    QStringList fields;
    for (const platform::Field* field : loadedLines->fields())
        fields << field->fieldName();
    lineRows.reset(fields << kChainKey);

    const Listed listed = listedChains(headers, *loadedLines);
    LineCopier copier(*loadedLines, lineRows);
    if (listed.keys.contains(listed.loadedKey))
        copier.addLoaded(listed.loadedKey);
    for (const QVariant& company : listed.companies)
        copier.addStored(company, listed.keys, listed.loadedKey);
    lineRows.setMaster(&headerRows, kChainKey, kChainKey);
}

void readChainRowsAhead(platform::DataSet& headers, SClientDataSet* loadedLines) {
    if (loadedLines == nullptr || loadedLines->remoteServer() == nullptr)
        return;
    headers.fetchAllRows();
    SDCOMConnection& connection = *loadedLines->remoteServer();
    for (const QVariant& company : listedChains(headers, *loadedLines).companies) {
        connection.provider(loadedLines->providerName()).readAhead(kStoredLines, storedLinesParams(company));
        EmployeeNames::readAhead(connection, company.toInt());
    }
}
