/*
 * Serves a report's walk in one of two modes, picked by showing_: rows copied into the memory
 * base, or rows read in place from shown_ and then from packets of unread rows. In the second mode
 * shownRow_ numbers both parts as one list: below heldCount() it is a row of the data set, from
 * there on an entry of the packet that starts at unreadStart_. showRowsOf() must come before
 * followWithUnread(), since it drops the packet source, and first() must open the walk, since it
 * fetches the first packet.
 */
#include "report/ReportDataSet.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

ReportDataSet::ReportDataSet(const QString& componentName, const QString& userName, QObject* parent)
    : QObject(parent)
    , report::MemoryDataSource(userName, {}) {
    setObjectName(componentName);
}

void ReportDataSet::setFieldAliases(const QStringList& aliases) {
    aliases_ = aliases;
    for (const QString& alias : aliases)
        setAlias(alias, alias);
}

int ReportDataSet::shownCount(const platform::DataSet& dataSet) {
    if (!dataSet.active())
        return 0;
    return dataSet.recordCount() + (dataSet.insertRow() >= 0 ? 1 : 0);
}

void ReportDataSet::copyShown(platform::DataSet& dataSet, const QString& extraField,
                              const std::function<QVariant(platform::DataSet&, int row)>& extraValue) {
    // shown_ is cleared before followWithUnread(), so that heldRows_ becomes 0 and not the old
    // data set's count.
    showing_ = false;
    shown_ = nullptr;
    followWithUnread({}, {});
    QStringList names;
    for (const platform::Field* field : dataSet.fields())
        names << field->fieldName();
    if (!extraField.isEmpty())
        names << extraField;
    reset(names);
    // Without a named extra field the function is withheld, so each row is as wide as the names
    // given to reset().
    appendShown(dataSet, extraField.isEmpty() ? nullptr : extraValue);
}

void ReportDataSet::appendShown(platform::DataSet& dataSet,
                                const std::function<QVariant(platform::DataSet&, int row)>& extraValue) {
    const int rows = shownCount(dataSet);
    reserve(rowCount() + std::size_t(rows));
    for (int row = 0; row < rows; ++row) {
        QVariantList values;
        values.reserve(dataSet.fieldCount() + (extraValue ? 1 : 0));
        for (const platform::Field* field : dataSet.fields())
            values << dataSet.valueAt(row, field);
        if (extraValue)
            values << extraValue(dataSet, row);
        addRow(std::move(values));
    }
}

void ReportDataSet::showRowsOf(platform::DataSet& dataSet, const QString& extraField,
                               std::function<QVariant(platform::DataSet&, int row)> extraValue) {
    reset({});
    showing_ = true;
    shown_ = &dataSet;
    extraField_ = extraField;
    extraValue_ = std::move(extraValue);
    shownRow_ = 0;
    followWithUnread({}, {});
}

void ReportDataSet::followWithUnread(UnreadPackets next, std::function<std::size_t()> count) {
    nextUnread_ = std::move(next);
    countUnread_ = std::move(count);
    unread_.clear();
    unreadStart_ = 0;
    // With no packet source the reading counts as done, which keeps reachCurrent() from calling an
    // empty function.
    unreadDone_ = !nextUnread_;
    listed_.reset();
    heldRows_ = shown_ ? std::size_t(shownCount(*shown_)) : 0;
}

// Followed by unread rows, the rows the data set held when the walk began: those it reads later (while
// the program is idle) come with the unread ones.
std::size_t ReportDataSet::heldCount() const {
    if (!shown_)
        return 0;
    return nextUnread_ ? heldRows_ : std::size_t(shownCount(*shown_));
}

std::size_t ReportDataSet::listedCount() const {
    if (!showing_)
        return rowCount();
    if (!nextUnread_)
        return heldCount();
    // Counting can mean reading the whole rest of the list, so the result is kept until
    // followWithUnread() clears it or the walk finds the end.
    if (!listed_)
        listed_ = heldCount() + (countUnread_ ? countUnread_() : 0);
    return *listed_;
}

void ReportDataSet::first() {
    if (!showing_)
        return MemoryDataSource::first();
    shownRow_ = 0;
    if (nextUnread_) {
        // The first packet at once: it follows the rows held now.
        heldRows_ = shown_ ? std::size_t(shownCount(*shown_)) : 0;
        unreadStart_ = heldRows_;
        unread_ = nextUnread_(true);
        unreadDone_ = unread_.empty();
        if (unreadDone_)
            listed_ = heldRows_;
    }
}

void ReportDataSet::next() {
    if (!showing_)
        return MemoryDataSource::next();
    if (eof())
        return;
    ++shownRow_;
    // The packet is fetched here because eof() is const and looks only at the packet held.
    reachCurrent();
}

void ReportDataSet::reachCurrent() {
    const auto row = std::size_t(shownRow_);
    if (row < heldCount())
        return;
    // The start moves past the old packet before the new one replaces it. With 40 rows held and
    // packets of 500 and 200, the start goes 40, 540, 740; the empty packet at row 740 ends the
    // list and makes 740 its count.
    while (!unreadDone_ && row >= unreadStart_ + unread_.size()) {
        unreadStart_ += unread_.size();
        unread_ = nextUnread_(false);
        if (unread_.empty()) {
            unreadDone_ = true;
            listed_ = unreadStart_;
        }
    }
}

bool ReportDataSet::eof() const {
    if (!showing_)
        return MemoryDataSource::eof();
    const auto row = std::size_t(shownRow_);
    if (row < heldCount())
        return false;
    return !nextUnread_ || row >= unreadStart_ + unread_.size();
}

bool ReportDataSet::isEmpty() const {
    if (!showing_)
        return MemoryDataSource::isEmpty();
    if (heldCount() > 0)
        return false;
    return listedCount() == 0;
}

// The data set's fields by their index, then the extra field after them.
int ReportDataSet::fieldIndex(const QString& field) const {
    if (!showing_)
        return MemoryDataSource::fieldIndex(field);
    if (!shown_)
        return -1;
    // The extra value's index is one past the last field, the same place it has in an unread row,
    // so one index serves both parts.
    if (!extraField_.isEmpty() && field.compare(extraField_, Qt::CaseInsensitive) == 0)
        return shown_->fieldCount();
    const platform::Field* found = shown_->findField(field);
    return found ? found->index() : -1;
}

QVariant ReportDataSet::valueAt(int index) const {
    if (!showing_)
        return MemoryDataSource::valueAt(index);
    return shownValue(shownRow_, index);
}

QVariant ReportDataSet::shownValue(int row, int index) const {
    // With unreadStart_ at 540, row 600 is entry 60 of the packet; a row outside the packet makes
    // at() throw.
    if (std::size_t(row) >= heldCount())
        return unread_.at(std::size_t(row) - unreadStart_).value(index);
    if (index == shown_->fieldCount())
        return extraValue_ ? extraValue_(*shown_, row) : QVariant();
    return shown_->valueAt(row, shown_->field(index));
}

std::vector<QVariantList> ReportDataSet::rowsAhead(std::size_t count, const QStringList& fields) const {
    std::vector<QVariantList> rows;
    if (!showing_ || !shown_ || eof())
        return rows;
    QList<int> indexes;
    for (const QString& field : fields)
        indexes << fieldIndex(field);
    const std::size_t held = heldCount();
    const auto from = std::size_t(shownRow_);
    // A result never spans both parts: with 40 rows held, asking for 2000 from row 35 gives rows
    // 35 to 39.
    const std::size_t end = std::min(from + count, from < held ? held : unreadStart_ + unread_.size());
    for (std::size_t row = from; row < end; ++row) {
        QVariantList values;
        // An unknown field gives a null value, so the others keep their position in `fields`.
        for (const int index : indexes)
            values << (index < 0 ? QVariant() : shownValue(int(row), index));
        rows.push_back(std::move(values));
    }
    return rows;
}
