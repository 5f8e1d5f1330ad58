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
/// The packet after it at hand goes in the same round trip: two packets a round trip, held at most.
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
        const std::vector<Packet> packets = packetsAtCurrent(2);
        const Packet& packet = packets.front();
        // A packet read goes with the next one's, unless it came ahead with an earlier one's.
        const bool cameAhead = sentAhead_.contains(key.toString());
        sentAhead_ -= packet.keys;
        if (!cameAhead && !packet.chains.isEmpty() && packets.size() > 1)
            sendAhead(packets.back());
        held_ = packet.keys;
        const int chainColumn = lines_->findField(QStringLiteral("COD_CADE"))->index();
        for (QVariantList& row : readStoredChainLines(*lines_, packet.company, packet.chains)) {
            row << chainKey(packet.company, row.at(chainColumn));
            into_.addRow(std::move(row));
        }
    }

    /// The first two packets' reads go with the connection's next read (the run's company).
    void readFirstAhead() {
        for (const Packet& packet : packetsAtCurrent(2))
            sendAhead(packet);
    }

    void addLoaded() {
        if (loadedListed_ && lines_)
            into_.appendShown(*lines_, [this](platform::DataSet&, int) { return QVariant(loadedKey_); });
    }

private:
    struct Packet {
        int company = 0;
        QList<double> chains; // whose stored lines are read
        QSet<QString> keys;   // of every chain of the packet, the loaded one included
    };

    /// From the headers' current chain on, up to `count` packets of the chains at hand, each of one
    /// company and up to a packet's chains; one empty packet when none is at hand.
    std::vector<Packet> packetsAtCurrent(int count) const {
        std::vector<Packet> packets(1);
        const std::vector<QVariantList> ahead =
            headers_.rowsAhead(std::size_t(count) * kChainsPerPacket,
                               {QStringLiteral("COD_EMPR"), QStringLiteral("COD_CADE"), kChainKey});
        int inPacket = 0;
        for (const QVariantList& chain : ahead) {
            const int company = chain.at(0).toInt();
            if (inPacket > 0 && (company != packets.back().company || inPacket == kChainsPerPacket)) {
                if (int(packets.size()) == count)
                    break;
                packets.emplace_back();
                inPacket = 0;
            }
            Packet& packet = packets.back();
            packet.company = company;
            ++inPacket;
            const QString chainKeyText = chain.at(2).toString();
            packet.keys.insert(chainKeyText);
            if (chainKeyText != loadedKey_)
                packet.chains.append(chain.at(1).toDouble());
        }
        return packets;
    }

    void sendAhead(const Packet& packet) {
        if (!lines_ || packet.chains.isEmpty())
            return;
        readStoredChainLinesAhead(*lines_, packet.company, packet.chains);
        sentAhead_ += packet.keys;
    }

    QPointer<SClientDataSet> lines_;
    const ReportDataSet& headers_;
    ReportDataSet& into_;
    QString loadedKey_;
    bool loadedListed_;
    QSet<QString> held_;      // the chains of the packet held
    QSet<QString> sentAhead_; // the chains of the packets read ahead and not loaded yet
};

/// The headers `headers` has not read yet, for the report walking them: each row ended with its chain's
/// key. Null when there are none.
std::shared_ptr<UnreadChainHeaders> followWithUnreadHeaders(platform::DataSet& headers,
                                                            ReportDataSet& headerRows) {
    auto* list = qobject_cast<SClientDataSet*>(&headers);
    if (list == nullptr || list->allRowsFetched())
        return nullptr;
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
    return unread;
}

} // namespace

void copyChainRows(platform::DataSet& headers, SClientDataSet* loadedLines, ReportDataSet& headerRows,
                   ReportDataSet& lineRows) {
    // The report lists every chain, also those the list has not read yet: those are read a packet at a
    // time as the report reaches them, never kept by the list.
    headerRows.showRowsOf(headers, kChainKey, headerKey);
    // Their first packet goes with the next read (the run's company), with the first lines'.
    const std::shared_ptr<UnreadChainHeaders> unread = followWithUnreadHeaders(headers, headerRows);
    if (loadedLines == nullptr) {
        if (unread)
            unread->readFirstAhead();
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
    if (unread)
        unread->readFirstAhead();
    packets->readFirstAhead();
    lineRows.setMaster(&headerRows, kChainKey, kChainKey);
    lineRows.setPacketLoader([packets](const QVariant& key) { packets->load(key); });
}
