#include "report/ChainReportRows.h"

#include "data/StoredChainLines.h"
#include "data/UnreadChainHeaders.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/runtime/Errors.h"
#include "report/ReportDataSet.h"
#include "suite/providers/SClientDataSet.h"

#include <QPointer>
#include <QSet>
#include <memory>

namespace {

// Ties each line to its chain across companies; the template never reads it.
const QString kChainKey = QStringLiteral("CHAIN_KEY");

// Chains whose stored lines one statement reads: a company of any size is read in statements of a
// bounded size, and a thousand chains in one.
constexpr int kChainsPerPacket = 1000;

QString chainKey(const QVariant& company, const QVariant& chain) {
    return QString::number(company.toDouble(), 'g', 15) + QLatin1Char('/') +
           QString::number(chain.toDouble(), 'g', 15);
}

QVariant headerKey(platform::DataSet& headers, int row) {
    return chainKey(headers.valueAt(row, headers.findField(QStringLiteral("COD_EMPR"))),
                    headers.valueAt(row, headers.findField(QStringLiteral("COD_CADE"))));
}

/// The stored lines of the chains listed, read as the report reaches them: from the chain reached on,
/// the next chains of its company that the headers hold at hand, up to a packet, in one statement.
/// The loaded chain lists its lines as shown, in every packet.
class LinePackets {
public:
    LinePackets(SClientDataSet& lines, const ReportDataSet& headers, ReportDataSet& into, QString loadedKey,
                bool loadedListed)
        : lines_(&lines)
        , headers_(headers)
        , into_(into)
        , loadedKey_(std::move(loadedKey))
        , loadedListed_(loadedListed) {}

    /// The loaded chain's lines as shown, and the stored lines of the packet that begins at `key`, the
    /// headers' current chain; nothing when the packet held has it.
    void load(const QVariant& key) {
        if (held_.contains(key.toString()))
            return;
        if (!lines_)
            throw platform::Error(QStringLiteral("La ventana de cadenas ya no está abierta"));
        into_.clearRows();
        held_.clear();
        addLoaded();
        const std::vector<QVariantList> ahead = headers_.rowsAhead(
            kChainsPerPacket, {QStringLiteral("COD_EMPR"), QStringLiteral("COD_CADE"), kChainKey});
        if (ahead.empty())
            return;
        const int company = ahead.front().at(0).toInt();
        QList<double> chains;
        for (const QVariantList& chain : ahead) {
            if (chain.at(0).toInt() != company)
                break;
            const QString chainKeyText = chain.at(2).toString();
            held_.insert(chainKeyText);
            if (chainKeyText != loadedKey_)
                chains.append(chain.at(1).toDouble());
        }
        const int chainColumn = lines_->findField(QStringLiteral("COD_CADE"))->index();
        for (QVariantList& row : readStoredChainLines(*lines_, company, chains)) {
            row << chainKey(company, row.at(chainColumn));
            into_.addRow(std::move(row));
        }
    }

    void addLoaded() {
        if (loadedListed_ && lines_)
            into_.appendShown(*lines_, [this](platform::DataSet&, int) { return QVariant(loadedKey_); });
    }

private:
    QPointer<SClientDataSet> lines_;
    const ReportDataSet& headers_;
    ReportDataSet& into_;
    QString loadedKey_;
    bool loadedListed_;
    QSet<QString> held_; // the chains of the packet held
};

/// The headers `headers` has not read yet, for the report walking them: each row ended with its chain's key.
void followWithUnreadHeaders(platform::DataSet& headers, ReportDataSet& headerRows) {
    auto* list = qobject_cast<SClientDataSet*>(&headers);
    if (list == nullptr || list->allRowsFetched())
        return;
    const int company = headers.findField(QStringLiteral("COD_EMPR"))->index();
    const int chain = headers.findField(QStringLiteral("COD_CADE"))->index();
    auto unread = std::make_shared<UnreadChainHeaders>(*list);
    const auto withKeys = [company, chain](std::vector<QVariantList> rows) {
        for (QVariantList& row : rows)
            row << chainKey(row.at(company), row.at(chain));
        return rows;
    };
    headerRows.followWithUnread(
        [unread, withKeys](bool first) {
            if (first)
                unread->start();
            return withKeys(unread->next());
        },
        [list = QPointer<SClientDataSet>(list)] {
            if (!list)
                return std::size_t(0);
            UnreadChainHeaders counting(*list);
            counting.start();
            std::size_t count = 0;
            for (auto rows = counting.next(); !rows.empty(); rows = counting.next())
                count += rows.size();
            return count;
        });
}

} // namespace

void copyChainRows(platform::DataSet& headers, SClientDataSet* loadedLines, ReportDataSet& headerRows,
                   ReportDataSet& lineRows) {
    // The report lists every chain, also those the list has not read yet: those are read a packet at a
    // time as the report reaches them, never kept by the list.
    headerRows.showRowsOf(headers, kChainKey, headerKey);
    followWithUnreadHeaders(headers, headerRows);
    if (loadedLines == nullptr) {
        lineRows.reset({kChainKey});
        lineRows.setMaster(&headerRows, kChainKey, kChainKey);
        return;
    }
    QStringList fields;
    for (const platform::Field* field : loadedLines->fields())
        fields << field->fieldName();
    lineRows.reset(fields << kChainKey);

    platform::Params& params = loadedLines->params();
    const QString loadedKey = loadedLines->active()
                                  ? chainKey(params.paramByName(QStringLiteral("COD_EMPR")).value,
                                             params.paramByName(QStringLiteral("COD_CADE")).value)
                                  : QString();
    const int shown = ReportDataSet::shownCount(headers);
    bool loadedListed = false;
    for (int row = 0; row < shown && !loadedListed; ++row)
        loadedListed = headerKey(headers, row).toString() == loadedKey;
    const bool othersListed = shown > (loadedListed ? 1 : 0) || !headers.allRowsFetched();
    if (othersListed && loadedLines->remoteServer() == nullptr)
        throw platform::DatabaseError(QStringLiteral("No hay conexión para leer las líneas de las cadenas"),
                                      loadedLines->objectName());
    auto packets = std::make_shared<LinePackets>(*loadedLines, headerRows, lineRows, loadedKey, loadedListed);
    packets->addLoaded();
    lineRows.setMaster(&headerRows, kChainKey, kChainKey);
    lineRows.setPacketLoader([packets](const QVariant& key) { packets->load(key); });
}
