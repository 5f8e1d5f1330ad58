#include "suite/providers/SClientDataSet.h"

#include "platform/runtime/Errors.h"
#include "suite/providers/Provider.h"
#include "suite/providers/SDCOMConnection.h"
#include "suite/providers/ServerFilter.h"
#include "suite/providers/StorableText.h"
#include "suite/sql/DriverConnections.h"
#include "suite/sql/SqlTokens.h"

SClientDataSet::SClientDataSet(QObject* parent, const QString& name)
    : platform::DataSet(parent) {
    setObjectName(name);
}

SClientDataSet::~SClientDataSet() = default;

void SClientDataSet::setCommandText(const QString& text) {
    if (active())
        throw platform::DatabaseError(
            QStringLiteral("No se puede cambiar la consulta de un conjunto de datos abierto"), objectName());
    commandText_ = text;
    sql_ = text.split(QLatin1Char('\n'));
    if (!sql_.isEmpty() && sql_.last().isEmpty() && text.endsWith(QLatin1Char('\n')))
        sql_.removeLast();
    for (QString& line : sql_)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    params().takeNames(sqlPlaceholders(sqlTokens(text)));
    heldByCommand_ = columnsHeldEqual(text);
}

void SClientDataSet::setSql(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');
    setCommandText(text);
    sql_ = lines;
}

SDCOMConnection& SClientDataSet::connection() const {
    if (!remoteServer_)
        throw platform::DatabaseError(QStringLiteral("No hay conexión asignada al conjunto de datos"),
                                      objectName());
    return *remoteServer_;
}

platform::DataPacket SClientDataSet::fetchPacket() {
    serverFilter_ = {};
    packetKey_.clear();
    lastKey_.clear();
    savedKeys_.clear();
    if (providerName_.isEmpty())
        return DataSet::fetchPacket();
    // The rows the client filter would hide stay on the server; the filter still decides what shows.
    const ServerFilter filter = serverFilterOf(*this, commandText_);
    packetKey_ = packetKey();
    if (beforeFirstRead) {
        const Request first = request(filter, false, false);
        beforeFirstRead(first.text, first.values);
    }
    platform::DataPacket packet = readPacket(filter, false);
    serverFilter_ = filter;
    return packet;
}

std::vector<QVector<QVariant>> SClientDataSet::fetchMoreRows(bool all) {
    if (packetKey_.isEmpty() || lastKey_.isEmpty()) {
        setMoreRowsPending(false);
        return {};
    }
    // A filter changed since the open still reads what the open read: the client filter decides.
    // A packet of rows that are all here already is no end of the list.
    std::vector<QVector<QVariant>> rows;
    do {
        rows = std::move(readPacket(serverFilter_, true, all).rows);
        dropSavedRows(rows);
    } while (rows.empty() && !allRowsFetched());
    return rows;
}

bool SClientDataSet::nextPacketArrived() {
    if (packetKey_.isEmpty() || lastKey_.isEmpty() || !remoteServer_)
        return true;
    const Request r = request(serverFilter_, true, false);
    return remoteServer_->provider(providerName_).answerReady(r.text, r.values);
}

QVector<QVariant> SClientDataSet::packetKeyOf(const QVector<QVariant>& values,
                                              const QVector<platform::ColumnInfo>& columns) const {
    return keyOf(values, columns, packetKey_);
}

QVector<QVariant> SClientDataSet::keyOf(const QVector<QVariant>& values,
                                        const QVector<platform::ColumnInfo>& columns,
                                        const QStringList& keyFields) const {
    QVector<QVariant> key;
    for (const QString& name : keyFields) {
        const int c = platform::columnIndex(columns, name);
        if (c < 0)
            continue;
        try {
            key.append(fieldByName(name)->convert(values.value(c)));
        } catch (const platform::ConversionError&) {
            key.append(values.value(c));
        }
    }
    return key;
}

// A row this set saved beyond the last packet is already here: the packet that reaches it from the
// server would list it twice.
void SClientDataSet::dropSavedRows(std::vector<QVector<QVariant>>& rows) const {
    if (savedKeys_.isEmpty())
        return;
    std::erase_if(rows, [&](const QVector<QVariant>& values) {
        return savedKeys_.contains(packetKeyOf(values, packetColumns_));
    });
}

QStringList SClientDataSet::packetKey() {
    return packetRecords_ > 0 ? listOrder() : QStringList();
}

QStringList SClientDataSet::listOrder() {
    if (sMainTable_.isEmpty() || !isSingleSelect(commandText_))
        return {};
    QStringList key;
    for (const QString& column :
         connection().link().shape(sMainTable_, connection().runner().insideWrite()).key) {
        const platform::Field* field = serverColumn(*this, column);
        if (!field)
            return {};
        key.append(field->fieldName());
    }
    return key;
}

// A key column that every row of the read holds at one value compares equal to the last row's: left
// out, the other columns decide alone, and the engine seeks on an index that has the held ones first.
QString SClientDataSet::keyCondition(const QStringList& key, const QVector<QVariant>& values,
                                     const QString& comparison, const ServerFilter& filter,
                                     platform::ParamList& params) const {
    const auto held = [&](const QString& column) {
        return filter.heldEqual.contains(column, Qt::CaseInsensitive) ||
               heldByCommand_.contains(column, Qt::CaseInsensitive);
    };
    QStringList columns;
    QStringList marks;
    for (int i = 0; i < key.size(); ++i) {
        // Every column held: one row at most, which the last column compared alone still decides.
        if (held(key.at(i)) && (i + 1 < key.size() || !columns.isEmpty()))
            continue;
        const QString name = QStringLiteral("WxClave%1").arg(marks.size() + 1);
        params.append({name, fieldByName(key.at(i))->dataType(), values.at(i)});
        columns.append(key.at(i));
        marks.append(QLatin1Char(':') + name);
    }
    if (columns.size() == 1)
        return columns.first() + QLatin1Char(' ') + comparison + QLatin1Char(' ') + marks.first();
    return QLatin1Char('(') + columns.join(QStringLiteral(", ")) + QStringLiteral(") ") + comparison +
           QStringLiteral(" (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString SClientDataSet::nextPacketCondition() const {
    if (packetKey_.isEmpty() || lastReadKey().isEmpty())
        return {};
    platform::ParamList values;
    return keyCondition(packetKey_, lastKey_, QStringLiteral(">"), serverFilter_, values);
}

SClientDataSet::Request SClientDataSet::request(const ServerFilter& filter, const QVector<QVariant>* afterKey,
                                                bool all, const QStringList& packetKey) const {
    Request r{{}, params().list() + filter.params, 0};
    QStringList conditions;
    if (!filter.condition.isEmpty())
        conditions.append(filter.condition);
    if (afterKey)
        conditions.append(keyCondition(packetKey, *afterKey, QStringLiteral(">"), filter, r.values));
    const bool inPackets = !packetKey.isEmpty();
    r.limit = inPackets && !all ? packetRecords_ : 0;
    // One row beyond the packet tells whether rows follow: a list that ends with a whole packet knows
    // its end without reading an empty one.
    r.text = narrowedCommand(commandText_, conditions, inPackets ? packetKey : QStringList(),
                             r.limit > 0 ? r.limit + 1 : 0);
    return r;
}

bool SClientDataSet::Request::cutToPacket(platform::DataPacket& packet) const {
    if (limit <= 0 || packet.rows.size() <= std::size_t(limit))
        return false;
    packet.rows.resize(std::size_t(limit));
    return true;
}

// All rows, or one packet in the key's order: the first, or the one after the last key read.
platform::DataPacket SClientDataSet::readPacket(const ServerFilter& filter, bool afterLastKey, bool all) {
    const Request r = request(filter, afterLastKey, all);
    platform::DataPacket packet = connection().provider(providerName_).open(r.text, r.values);
    if (packetKey_.isEmpty())
        return packet;
    packetColumns_ = packet.columns;
    setMoreRowsPending(r.cutToPacket(packet));
    if (!packet.rows.empty())
        lastKey_ = packetKeyOf(packet.rows.back(), packet.columns);
    return packet;
}

SClientDataSet::UnreadPacket SClientDataSet::readUnread(const QVector<QVariant>& after) const {
    UnreadPacket unread;
    if (packetKey_.isEmpty() || after.isEmpty())
        return unread;
    const Request r = request(serverFilter_, &after, false);
    unread.packet = connection().provider(providerName_).open(r.text, r.values);
    unread.more = r.cutToPacket(unread.packet);
    if (!unread.packet.rows.empty())
        unread.lastKey = packetKeyOf(unread.packet.rows.back(), unread.packet.columns);
    dropSavedRows(unread.packet.rows);
    return unread;
}

void SClientDataSet::readUnreadAhead(const QVector<QVariant>& after) const {
    if (packetKey_.isEmpty() || after.isEmpty() || !remoteServer_ || !remoteServer_->isOpen())
        return;
    const Request r = request(serverFilter_, &after, false);
    remoteServer_->provider(providerName_).readAhead(r.text, r.values);
}

void SClientDataSet::readAhead() {
    if (providerName_.isEmpty() || !remoteServer_ || !remoteServer_->isOpen() || packetRecords_ > 0)
        return;
    // As fetchPacket() reads it: at once, with the filter's condition.
    const Request r = request(serverFilterOf(*this, commandText_), false, true);
    remoteServer_->provider(providerName_).readAhead(r.text, r.values);
}

void SClientDataSet::readAheadAfter(const QString& sourceText, const platform::ParamList& sourceParams,
                                    const QList<std::pair<QString, QString>>& bound) {
    if (providerName_.isEmpty() || !remoteServer_ || !remoteServer_->isOpen() || packetRecords_ > 0)
        return;
    const Request r = request(serverFilterOf(*this, commandText_), false, true);
    remoteServer_->provider(providerName_).readAheadAfter(sourceText, sourceParams, r.text, r.values, bound);
}

std::optional<SClientDataSet::Request> SClientDataSet::firstRequest() {
    if (providerName_.isEmpty() || !remoteServer_ || !remoteServer_->isOpen() || active())
        return std::nullopt;
    QStringList key;
    if (packetRecords_ > 0 && !sMainTable_.isEmpty() && isSingleSelect(commandText_))
        key = remoteServer_->link().knowsShape(sMainTable_) ? listOrder() : listOrderHint_;
    if (packetRecords_ > 0 && key.isEmpty())
        return std::nullopt;
    return request(serverFilterOf(*this, commandText_), nullptr, false, key);
}

void SClientDataSet::readFirstPacketAheadAfter(SClientDataSet& source,
                                               const QList<std::pair<QString, QString>>& bound,
                                               const QString& rowColumn, const QVariant& rowValue) {
    const std::optional<Request> r = firstRequest();
    const std::optional<Request> from = source.firstRequest();
    if (!r || !from)
        return;
    remoteServer_->provider(providerName_)
        .readAheadAfter(from->text, from->values, r->text, r->values, bound, rowColumn, rowValue);
    if (beforeFirstRead)
        beforeFirstRead(r->text, r->values);
}

void SClientDataSet::filterChanged() {
    // Rows left on the server under the old filter may pass the new one: read them again, unless
    // that would drop changes not saved yet (those rows then come with the next open).
    const bool narrowed =
        !serverFilter_.condition.isEmpty() && !(serverFilterOf(*this, commandText_) == serverFilter_);
    if (narrowed && state() == platform::DataSetState::Browse && changeCount() == 0)
        refresh();
    else
        DataSet::filterChanged();
}

void SClientDataSet::applyUpdates() {
    checkBrowseMode();
    if (changeCount() == 0)
        return;
    const platform::Delta changes = delta();
    checkStorable(changes);
    connection().provider(providerName_).applyUpdates(changes);
    takeAsSaved(changes);
}

void SClientDataSet::takeAsSaved(const platform::Delta& changes) {
    // A row saved and then deleted here no longer stands for the server's row under its key, which
    // another workstation may save again.
    if (!allRowsFetched())
        for (const platform::RowUpdate& row : changes.rows) {
            if (row.kind == platform::RowUpdate::Kind::Delete)
                savedKeys_.removeAll(packetKeyOf(row.original, changes.columns));
            else
                savedKeys_.append(packetKeyOf(row.current, changes.columns));
        }
    mergeChangeLog();
    placeSavedRows(changes);
}

// A row saved where it was typed moves to where reading the list again would show it, among the rows
// read so far: one that orders after them stays after them, before the packets still to come, so that
// a report walking the list while they arrive misses none.
void SClientDataSet::placeSavedRows(const platform::Delta& changes) {
    const bool placed =
        std::any_of(changes.rows.begin(), changes.rows.end(),
                    [](const platform::RowUpdate& r) { return r.kind != platform::RowUpdate::Kind::Delete; });
    const QStringList order = placed ? listOrder() : QStringList();
    if (order.isEmpty())
        return;
    for (const platform::RowUpdate& row : changes.rows) {
        if (row.kind == platform::RowUpdate::Kind::Delete)
            continue;
        if (const int at = rowWithKey(order, keyOf(row.current, changes.columns, order)); at >= 0)
            placeInOrder(at, order);
    }
}

int SClientDataSet::rowWithKey(const QStringList& key, const QVector<QVariant>& values) {
    QList<const platform::Field*> fields;
    for (const QString& name : key)
        fields.append(fieldByName(name));
    for (int row = 0; row < recordCount(); ++row) {
        int same = 0;
        while (same < fields.size() && valueAt(row, fields[same]) == values.value(same))
            ++same;
        if (same == fields.size())
            return row;
    }
    return -1;
}

void SClientDataSet::sendUpdates(const Provider::ServerValues& computed) {
    checkBrowseMode();
    if (changeCount() == 0)
        return;
    const platform::Delta changes = delta();
    checkStorable(changes);
    connection().provider(providerName_).applyUpdates(changes, computed);
}

// Said here, where the fields' labels are known: the provider would name the column.
void SClientDataSet::checkStorable(const platform::Delta& changes) const {
    storable_text::check(changes, providerName_, [this](const QString& column) {
        const platform::Field* field = findField(column);
        return field ? field->displayLabel() : column;
    });
}

bool SClientDataSet::databaseHolds(const platform::Delta& delta) {
    return connection().provider(providerName_).holds(delta);
}

void SClientDataSet::refresh() {
    if (!active()) {
        open();
        return;
    }
    checkBrowseMode();
    // Stay on the row with the same values, where it is still there after reading again.
    QVector<QPair<QString, QVariant>> keys;
    for (platform::Field* f : fields())
        if (f->fieldKind() == platform::FieldKind::Data && !f->isNull())
            keys.append({f->fieldName(), f->value()});
    const int position = recNo();
    close();
    open();
    if (keys.isEmpty() || isEmpty())
        return;
    fetchAllRows();
    for (int row = 0; row < recordCount(); ++row) {
        bool same = true;
        for (const auto& [name, value] : keys)
            if (valueAt(row, findField(name)) != value) {
                same = false;
                break;
            }
        if (same) {
            moveTo(row);
            return;
        }
    }
    moveTo(std::min(position, recordCount()) - 1);
}

platform::RowMerge SClientDataSet::readChanges(platform::RowMergeMode mode) {
    if (!active() || providerName_.isEmpty())
        return {};
    // The packets still to come bring their rows as they are when read: only the rows read so far are
    // read again, unless rows saved from here stand after them.
    const bool readSoFar = !packetKey_.isEmpty() && !lastReadKey().isEmpty() && savedKeys_.isEmpty();
    if (!readSoFar)
        fetchAllRows();
    Provider& provider = connection().provider(providerName_);
    const QString table = sMainTable_.isEmpty() ? provider.table() : sMainTable_;
    if (table.isEmpty())
        return {};
    QStringList key;
    for (const QString& column : connection().link().shape(table, connection().runner().insideWrite()).key) {
        const platform::Field* field = serverColumn(*this, column);
        if (!field)
            return {};
        key.append(field->fieldName());
    }
    QStringList conditions;
    platform::ParamList values = params().list() + serverFilter_.params;
    if (!serverFilter_.condition.isEmpty())
        conditions.append(serverFilter_.condition);
    if (readSoFar && key == packetKey_)
        conditions.append(keyCondition(packetKey_, lastKey_, QStringLiteral("<="), serverFilter_, values));
    else if (readSoFar)
        fetchAllRows();
    platform::DataPacket packet = provider.open(narrowedCommand(commandText_, conditions, {}, 0), values);
    return mergeRows(std::move(packet), key, mode);
}
