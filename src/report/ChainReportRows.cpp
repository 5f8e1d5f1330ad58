#include "report/ChainReportRows.h"

#include "data/StoredChainLines.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/runtime/Errors.h"
#include "report/ReportDataSet.h"
#include "suite/providers/SClientDataSet.h"

#include <QHash>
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

/// The listed chains other than the loaded one, cut into packets of chains of one company that follow
/// each other in the list, so that the report walking the list reads each packet once.
class LinePackets {
public:
    LinePackets(SClientDataSet& lines, ReportDataSet& into, QString loadedKey, bool loadedListed)
        : lines_(&lines)
        , into_(into)
        , loadedKey_(std::move(loadedKey))
        , loadedListed_(loadedListed) {}

    void add(const QString& key, const QVariant& company, const QVariant& chain) {
        if (key == loadedKey_)
            return;
        if (packets_.isEmpty() || packets_.back().company != company.toInt() ||
            packets_.back().chains.size() >= kChainsPerPacket)
            packets_.append(Packet{company.toInt(), {}});
        packets_.back().chains.append(chain.toDouble());
        packetOf_.insert(key, int(packets_.size()) - 1);
    }

    bool empty() const { return packets_.isEmpty(); }

    /// The first packet's read goes with the connection's next read (the run's company).
    void readFirstAhead() const {
        if (!packets_.isEmpty() && lines_)
            readStoredChainLinesAhead(*lines_, packets_.front().company, packets_.front().chains);
    }

    /// The loaded chain's lines as shown, and the stored lines of the packet that holds `key`.
    void load(const QVariant& key) {
        const int packet = packetOf_.value(key.toString(), -1);
        if (packet < 0 || packet == current_)
            return;
        if (!lines_)
            throw platform::Error(QStringLiteral("La ventana de cadenas ya no está abierta"));
        into_.clearRows();
        current_ = -1;
        addLoaded();
        const Packet& wanted = packets_[packet];
        for (QVariantList& row : readStoredChainLines(*lines_, wanted.company, wanted.chains)) {
            row << chainKey(wanted.company, row.at(lines_->findField(QStringLiteral("COD_CADE"))->index()));
            into_.addRow(std::move(row));
        }
        current_ = packet;
        // The next packet travels while the report lays this one out.
        if (packet + 1 < packets_.size())
            sendStoredChainLines(*lines_, packets_[packet + 1].company, packets_[packet + 1].chains);
    }

    void addLoaded() {
        if (loadedListed_ && lines_)
            into_.appendShown(*lines_, [this](platform::DataSet&, int) { return QVariant(loadedKey_); });
    }

private:
    struct Packet {
        int company;
        QList<double> chains;
    };
    QPointer<SClientDataSet> lines_;
    ReportDataSet& into_;
    QString loadedKey_;
    bool loadedListed_;
    QList<Packet> packets_;
    QHash<QString, int> packetOf_;
    int current_ = -1;
};

} // namespace

void copyChainRows(platform::DataSet& headers, SClientDataSet* loadedLines, ReportDataSet& headerRows,
                   ReportDataSet& lineRows) {
    // The report lists every chain, also those the list has not read yet.
    headers.fetchAllRows();
    headerRows.showRowsOf(headers, kChainKey, headerKey);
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
    const platform::Field* companyField = headers.findField(QStringLiteral("COD_EMPR"));
    const platform::Field* chainField = headers.findField(QStringLiteral("COD_CADE"));
    bool loadedListed = false;
    for (int row = 0; row < ReportDataSet::shownCount(headers) && !loadedListed; ++row)
        loadedListed = headerKey(headers, row).toString() == loadedKey;
    auto packets = std::make_shared<LinePackets>(*loadedLines, lineRows, loadedKey, loadedListed);
    for (int row = 0; row < ReportDataSet::shownCount(headers); ++row)
        packets->add(headerKey(headers, row).toString(), headers.valueAt(row, companyField),
                     headers.valueAt(row, chainField));
    if (!packets->empty() && loadedLines->remoteServer() == nullptr)
        throw platform::DatabaseError(QStringLiteral("No hay conexión para leer las líneas de las cadenas"),
                                      loadedLines->objectName());
    packets->addLoaded();
    packets->readFirstAhead();
    lineRows.setMaster(&headerRows, kChainKey, kChainKey);
    lineRows.setPacketLoader([packets](const QVariant& key) { packets->load(key); });
}
