#pragma once
// Suite provider level: SClientDataSet.

#include "platform/data/DataSet.h"
#include "platform/runtime/Export.h"
#include "suite/providers/SDCOMConnection.h"
#include "suite/providers/ServerFilter.h"

#include <QPointer>
#include <QStringList>
#include <optional>

/// The suite's remote client data set: it hands its command text and parameters to a named provider of
/// its connection, loads the rows that come back, and saves its changes through the same provider.
/// Where the form declares no fields, opening creates them from the result's columns.
class WX_EXPORT SClientDataSet : public platform::DataSet {
    Q_OBJECT
public:
    explicit SClientDataSet(QObject* parent = nullptr, const QString& name = {});
    ~SClientDataSet() override;

    /// Setting the text (closed only) replaces the parameters with one per ":name" placeholder, and
    /// the SQL lines with the text's lines.
    const QString& commandText() const { return commandText_; }
    void setCommandText(const QString& text);
    /// The command text as lines; setting them sets the text to the lines, each followed by a line break.
    const QStringList& sql() const { return sql_; }
    void setSql(const QStringList& lines);

    const QString& providerName() const { return providerName_; }
    void setProviderName(const QString& name) { providerName_ = name; }
    SDCOMConnection* remoteServer() const { return remoteServer_; }
    void setRemoteServer(SDCOMConnection* connection) { remoteServer_ = connection; }
    int company() const { return company_; }
    void setCompany(int company) { company_ = company; }
    const QString& sMainTable() const { return sMainTable_; }
    void setSMainTable(const QString& table) { sMainTable_ = table; }
    bool sAuditFields() const { return sAuditFields_; }
    void setSAuditFields(bool on) { sAuditFields_ = on; }
    /// Rows per packet: -1 (the default) reads every row at the open. A positive count reads that
    /// many, in the order of the main table's key, and the rest in packets of that size while the
    /// program is idle or as soon as a move needs them. Taken only for a command that is one SELECT
    /// over a main table whose key columns are fields of the set; otherwise every row comes at once.
    int packetRecords() const { return packetRecords_; }
    /// The condition the server applied at the last open for the client filter; empty for none.
    const QString& serverCondition() const { return serverFilter_.condition; }
    /// The condition on the key by which the next packet follows the rows read; empty when every row is
    /// here or the set is read at once.
    QString nextPacketCondition() const;
    void setPacketRecords(int rows) { packetRecords_ = rows; }

    /// Posts a pending edit, then writes every inserted, changed and deleted row through the provider in
    /// one transaction. On success the rows are taken as saved. On any error (a collision, a lost
    /// connection, a refusal) nothing is written and the client's rows stay as they were; the error
    /// is raised.
    void applyUpdates();
    /// Writes the changes as applyUpdates() does, inside the connection's open save transaction, without
    /// taking them as saved: takeAsSaved() once that transaction committed. `computed`: inserted values
    /// the server works out (see Provider::applyUpdates), by row of delta().
    void sendUpdates(const Provider::ServerValues& computed = {});
    /// Takes the rows of `changes` (the delta that was sent) as saved, as applyUpdates() does after writing.
    void takeAsSaved(const platform::Delta& changes);
    /// Whether the database holds `delta` as saving it leaves it (a lost answer to a commit).
    bool databaseHolds(const platform::Delta& delta);
    /// Sends what the next open reads with the connection's next read, in its round trip (a set read in
    /// packets is not read ahead). Nothing without a provider or an open connection.
    void readAhead();
    /// As readAhead, for an open whose parameters named in `bound` (parameter, column) the server takes
    /// from the first row of the read of `sourceText` with `sourceParams` in the same round trip: the
    /// lines of a list's first row, read with the list.
    void readAheadAfter(const QString& sourceText, const platform::ParamList& sourceParams,
                        const QList<std::pair<QString, QString>>& bound);
    /// Sends what the next open reads first (its first packet, or every row) with the connection's next
    /// read, before the open, behind the first read of `source` (closed, on the same connection): the
    /// server takes the parameters named in `bound` (parameter, column) from a row of that read, the
    /// first whose `rowColumn` holds `rowValue`, else the first. The open takes it when it then reads the
    /// same with that row's values. A bound parameter must hold a value of its type. Before the catalogue
    /// gave the main table's key, the packets are taken in the order of listOrderHint().
    void readFirstPacketAheadAfter(SClientDataSet& source, const QList<std::pair<QString, QString>>& bound,
                                   const QString& rowColumn, const QVariant& rowValue);
    /// The main table's key as the module expects the catalogue to give it (field names); see
    /// readFirstPacketAheadAfter.
    const QStringList& listOrderHint() const { return listOrderHint_; }
    void setListOrderHint(const QStringList& key) { listOrderHint_ = key; }
    /// Called with the text and values of the read of the first packet (or of every row) before it is
    /// sent or read ahead: reads that go in its round trip are read ahead here.
    std::function<void(const QString& text, const platform::ParamList& values)> beforeFirstRead;
    /// Closes and opens again, staying on the row with the same values where it still exists.
    void refresh();
    /// Reads the rows again as the last open read them (its command, parameters and server condition)
    /// and brings them into place by the main table's key (DataSet::mergeRows), in one statement. With
    /// packets still to come, the rows read so far (those come as they are when read), or, when rows
    /// saved from here follow them, the rest of the packets first. Does nothing on a closed set.
    platform::RowMerge readChanges(platform::RowMergeMode mode);
    /// A packet of the rows of the last open that this set has not read yet, read as the next packet
    /// would be (command, parameters, server condition, the list's order) but not taken in: for a
    /// reader that walks a list longer than it should hold.
    struct UnreadPacket {
        platform::DataPacket packet; // rows saved from here are left out, as the set's packets leave them
        QVector<QVariant> lastKey;   // give it back to read the packet after this one
        bool more = false;           // whether rows may follow
    };
    /// The packet after the row whose packet key is `after` (lastReadKey() for the first after the rows
    /// read here). No rows for a set read at once, or an empty `after`.
    UnreadPacket readUnread(const QVector<QVariant>& after) const;
    /// Sends that read with the connection's next read, in its round trip: the readUnread(after) that
    /// follows takes its answer.
    void readUnreadAhead(const QVector<QVariant>& after) const;
    /// The packet key of the last row read here; empty when every row is here or the set is read at once.
    QVector<QVariant> lastReadKey() const { return allRowsFetched() ? QVector<QVariant>() : lastKey_; }
    /// The fields of the main table's key, in its order: the order of the list, which placeInOrder
    /// keeps for saved rows. Empty without a main table, for a command that is no single SELECT, or when
    /// a key column is not a field of the set. Raises when the set has no connection.
    QStringList listOrder();

protected:
    platform::DataPacket fetchPacket() override;
    std::vector<QVector<QVariant>> fetchMoreRows(bool all) override;
    bool nextPacketArrived() override;
    void filterChanged() override;

private:
    SDCOMConnection& connection() const;
    /// Refuses, naming the field by its label, a text that the database could not store.
    void checkStorable(const platform::Delta& changes) const;
    /// The key columns by which packets are read, empty when this set is read at once.
    QStringList packetKey();
    /// Puts each row that `changes` inserted or changed at its place in the list's order, the cursor
    /// staying on its row.
    void placeSavedRows(const platform::Delta& changes);
    platform::DataPacket readPacket(const ServerFilter& filter, bool afterLastKey, bool all = false);
    /// The text and values of a read of all rows, or of one packet.
    struct Request {
        QString text;
        platform::ParamList values;
        int limit = 0; // rows of a packet; the text asks for one more
        /// Leaves the packet's rows of an answer to the text; whether rows follow them.
        bool cutToPacket(platform::DataPacket& packet) const;
    };
    /// What the first read of the open would send now; none without a provider, an open connection, or
    /// (read in packets) a key to order them by, or once open.
    std::optional<Request> firstRequest();
    Request request(const ServerFilter& filter, bool afterLastKey, bool all) const {
        return request(filter, afterLastKey ? &lastKey_ : nullptr, all, packetKey_);
    }
    Request request(const ServerFilter& filter, const QVector<QVariant>* afterKey, bool all) const {
        return request(filter, afterKey, all, packetKey_);
    }
    /// In the order of `packetKey` (none: every row at once).
    Request request(const ServerFilter& filter, const QVector<QVariant>* afterKey, bool all,
                    const QStringList& packetKey) const;
    /// "(key) comparison (values)", the values bound as parameters added to `params`, without the key
    /// columns that `filter` or the command holds equal over the whole read.
    QString keyCondition(const QStringList& key, const QVector<QVariant>& values, const QString& comparison,
                         const ServerFilter& filter, platform::ParamList& params) const;
    /// The packet key's values of a row of those columns, in the fields' types.
    QVector<QVariant> packetKeyOf(const QVector<QVariant>& values,
                                  const QVector<platform::ColumnInfo>& columns) const;
    /// The values of the fields `key` in a row of those columns, in the fields' types.
    QVector<QVariant> keyOf(const QVector<QVariant>& values, const QVector<platform::ColumnInfo>& columns,
                            const QStringList& key) const;
    /// The visible row whose fields `key` hold `values`; -1 when there is none.
    int rowWithKey(const QStringList& key, const QVector<QVariant>& values);
    void dropSavedRows(std::vector<QVector<QVariant>>& rows) const;

    QString commandText_;
    QStringList heldByCommand_; // see columnsHeldEqual
    QStringList sql_;
    QString providerName_;
    QPointer<SDCOMConnection> remoteServer_;
    int company_ = 0;
    QString sMainTable_;
    bool sAuditFields_ = false;
    /// The condition the server applied at the last open: the rows it left out are not here.
    ServerFilter serverFilter_;
    int packetRecords_ = -1;
    QStringList packetKey_;
    QStringList listOrderHint_;
    QVector<QVariant> lastKey_;
    QVector<platform::ColumnInfo> packetColumns_;
    /// Keys of rows saved from here while packets were still to come.
    QList<QVector<QVariant>> savedKeys_;
};
