#pragma once
// report: a data set of the chain report, holding its own copy of the rows it lists.

#include "platform/report/data/MemoryDataSource.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

namespace platform {
class DataSet;
} // namespace platform

/// A report data set: the rows the report engine walks, copied in for each run, so that walking them
/// never moves (nor saves through) the data set they came from. A detail lists the rows whose key
/// field matches its master's current row. Fields are found by name or alias, ignoring letter case.
/// The object name is the component's name; name() is the name templates use.
class ReportDataSet : public QObject, public report::MemoryDataSource {
    Q_OBJECT
public:
    ReportDataSet(const QString& componentName, const QString& userName, QObject* parent = nullptr);

    /// Fields the report reads under another name, in the order given; each name stands for itself.
    void setFieldAliases(const QStringList& aliases);
    const QStringList& fieldAliases() const { return aliases_; }

    /// Takes the rows `dataSet` shows, as they are shown: in its order, its filter applied, with the
    /// values of a row being edited and the row being inserted. Its cursor does not move. A closed
    /// data set gives no rows; each row ends with the value `extraValue` gives it, under `extraField`.
    void copyShown(platform::DataSet& dataSet, const QString& extraField = {},
                   const std::function<QVariant(platform::DataSet&, int row)>& extraValue = {});
    /// Adds the rows `dataSet` shows after those held, as copyShown takes them, each ended with what
    /// `extraValue` gives it when there is one; the fields held must be the data set's (and the extra).
    void appendShown(platform::DataSet& dataSet,
                     const std::function<QVariant(platform::DataSet&, int row)>& extraValue = {});

    /// Lists the rows `dataSet` shows as copyShown would take them, read from it as the report walks
    /// them instead of copied: for a list of any length. `dataSet` must not change while a report runs.
    void showRowsOf(platform::DataSet& dataSet, const QString& extraField,
                    std::function<QVariant(platform::DataSet&, int row)> extraValue);
    /// After the rows shown, lists the rows of a list longer than it holds, a packet at a time as the
    /// report walks them: `next(true)` gives the first packet after the rows the data set holds (asked at
    /// first(); rows the data set reads later come with these), `next(false)` the one after the last given,
    /// each row a value per field of the data set shown and then the extra value; an empty packet ends.
    /// `count` tells how many rows are still to come from the start, for a count asked before the walk
    /// reached the end. Dropped by showRowsOf and copyShown.
    using UnreadPackets = std::function<std::vector<QVariantList>(bool first)>;
    void followWithUnread(UnreadPackets next, std::function<std::size_t()> count);
    /// The rows listed, copied or shown (the unread ones included).
    std::size_t listedCount() const;
    /// The values of `fields` in the current row and in up to `count` - 1 rows after it, as far as the
    /// rows at hand reach (those the data set shown holds, or the packet of unread rows held); nothing
    /// past the last row. Only for a data set shown.
    std::vector<QVariantList> rowsAhead(std::size_t count, const QStringList& fields) const;

    /// The number of rows of a data set as shown, the row being inserted included.
    static int shownCount(const platform::DataSet& dataSet);

    void first() override;
    void next() override;
    bool eof() const override;
    bool isEmpty() const override;

protected:
    int fieldIndex(const QString& field) const override;
    QVariant valueAt(int index) const override;

private:
    QStringList aliases_;
    // The data set shown without a copy; null when the rows are copied.
    QPointer<platform::DataSet> shown_;
    bool showing_ = false;
    QString extraField_;
    std::function<QVariant(platform::DataSet&, int)> extraValue_;
    int shownRow_ = 0;
    QVariant shownValue(int row, int index) const;
    /// Reads unread packets until the current row is held or none is left.
    void reachCurrent();
    UnreadPackets nextUnread_;
    std::function<std::size_t()> countUnread_;
    std::vector<QVariantList> unread_; // the packet held; its first row is row unreadStart_ of the list
    std::size_t unreadStart_ = 0;
    bool unreadDone_ = true;
    std::size_t heldRows_ = 0; // the data set's rows when the walk began, when unread rows follow
    std::size_t heldCount() const;
    mutable std::optional<std::size_t> listed_; // once known
};
