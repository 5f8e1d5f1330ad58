/*
 * Pages through the rows a list has not fetched yet, using the key of the last row read as a
 * bookmark. start() takes that key from the list; each next() reads the packet after it, moves the
 * key on and shapes the rows with shownRow. Until start() runs, next() returns nothing, because
 * done_ begins true.
 */
#include "data/UnreadChainHeaders.h"

#include "platform/data/DataPacket.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/runtime/Errors.h"
#include "suite/providers/SClientDataSet.h"

namespace {

QVariantList shownRow(const SClientDataSet& headers, const QVector<QVariant>& row,
                      const QList<int>& columns) {
    QVariantList values;
    values.reserve(columns.size());
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const platform::Field& field = *headers.field(int(i));
        if (field.fieldKind() == platform::FieldKind::Data)
            values << (columns[i] < 0 ? QVariant() : field.convert(row.at(columns[i])));
        else
            values << QVariant();
    }
    // Lookups read the converted key, as the list reads it from its row.
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // A second pass, because a lookup's key field may come later in field order than the
        // lookup itself.
        const platform::Field& field = *headers.field(int(i));
        if (field.fieldKind() != platform::FieldKind::Lookup || !field.lookupDataSet())
            continue;
        const platform::Field* key = headers.findField(field.keyFields());
        if (key)
            values[i] = field.lookupDataSet()->lookup(field.lookupKeyFields(), values.at(key->index()),
                                                      field.lookupResultField());
    }
    return values;
}

} // namespace

UnreadChainHeaders::UnreadChainHeaders(SClientDataSet& headers)
    : headers_(&headers) {}

void UnreadChainHeaders::start() {
    after_ = headers_ ? headers_->lastReadKey() : QVector<QVariant>();
    // With no key to continue from, next() returns empty without reading.
    done_ = after_.isEmpty();
}

void UnreadChainHeaders::readFirstAhead() const {
    if (headers_)
        headers_->readUnreadAhead(headers_->lastReadKey());
}

std::vector<QVariantList> UnreadChainHeaders::next() {
    std::vector<QVariantList> rows;
    // Callers take an empty result as the end, so a packet without rows but with more to come is
    // skipped here.
    while (rows.empty() && !done_) {
        if (!headers_)
            throw platform::Error(QStringLiteral("La ventana de cadenas ya no está abierta"));
        const SClientDataSet::UnreadPacket unread = headers_->readUnread(after_);
        after_ = unread.lastKey;
        done_ = !unread.more || after_.isEmpty();
        QList<int> columns;
        // Matched by name, so packet columns may be in another order; a negative index becomes
        // null in shownRow.
        for (const platform::Field* field : headers_->fields())
            columns << unread.packet.columnIndex(field->fieldName());
        rows.reserve(unread.packet.rows.size());
        for (const QVector<QVariant>& row : unread.packet.rows)
            rows.push_back(shownRow(*headers_, row, columns));
    }
    return rows;
}
