#pragma once
// Platform data-set layer: DataSetState, LocateOptions, DataSet.

#include "platform/data/DataPacket.h"
#include "platform/data/Field.h"
#include "platform/data/Params.h"
#include "platform/runtime/Export.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class DataSource;
class FilterExpression;

enum class DataSetState { Inactive, Browse, Edit, Insert };

/// Which rows DataSet::mergeRows may change: all of them, all but the current one, or none (it only
/// tells what differs).
enum class RowMergeMode { All, AllButCurrent, None };

/// What bringing rows read again into a set did (DataSet::mergeRows).
struct RowMerge {
    int added = 0;
    int removed = 0;
    int changed = 0;
    /// Rows that changed, went or came elsewhere but were left as they were: they hold changes not yet
    /// saved, or the mode kept them.
    int kept = 0;
    /// The current row changed or went elsewhere (re-read, removed or kept as it was).
    bool currentChanged = false;
    /// The current row went and the cursor is on a neighbour.
    bool currentRemoved = false;
    bool any() const { return added + removed + changed + kept > 0 || currentChanged; }
};

struct LocateOptions {
    bool caseInsensitive = false;
    /// On a text column the value matches the beginning of the field's text.
    bool partialKey = false;
};

/// A client data set: rows held in memory with a cursor, typed fields, states, a client filter and the
/// change log that a save sends. Opening loads the rows that `fetchPacket` returns; a subclass fetches
/// them from a provider. Events are raised in the classic order:
///   insert/append: beforeInsert, beforeScroll, onNewRecord, afterInsert, afterScroll
///   edit: beforeEdit, afterEdit;  post: beforePost, afterPost;  cancel: beforeCancel, afterCancel,
///   and afterScroll when a new row was dropped and the cursor is back on a row (no beforeScroll: what
///   is dropped must not be saved by a move's hook)
///   delete: beforeDelete, beforeScroll, afterDelete, afterScroll;  open: beforeOpen, afterOpen,
///   afterScroll (when rows were found);  moves: beforeScroll, afterScroll.
/// An exception from an event leaves the operation: from onNewRecord the new row is abandoned and the
/// set returns to browse; from beforePost the state is kept. A beforePost that cancels the row ends the
/// post quietly, with nothing posted.
class WX_EXPORT DataSet : public QObject {
    Q_OBJECT
public:
    using Event = std::function<void(DataSet&)>;

    explicit DataSet(QObject* parent = nullptr);
    ~DataSet() override;

    // Fields
    const QList<Field*>& fields() const { return fields_; }
    int fieldCount() const { return int(fields_.size()); }
    Field* field(int index) const { return fields_.at(index); }
    /// The field of that name, ignoring letter case; null when there is none.
    Field* findField(const QString& name) const;
    /// As findField, but raises DatabaseError when there is no such field.
    Field* fieldByName(const QString& name) const;
    /// Value of a field of a row that a lookup field asks for, ignoring the cursor.
    QVariant lookup(const QString& keyFields, const QVariant& keyValue, const QString& resultField) const;

    // Parameters and lifetime
    Params& params() { return params_; }
    const Params& params() const { return params_; }
    DataSetState state() const { return state_; }
    bool active() const { return state_ != DataSetState::Inactive; }
    /// True while a row is being edited or inserted.
    bool editing() const { return state_ == DataSetState::Edit || state_ == DataSetState::Insert; }
    void open();
    void close();
    void setActive(bool active) { active ? open() : close(); }
    /// Opens an empty set from the declared fields (a local data set with no provider).
    void createDataSet();
    /// False while rows of the last open are still to come: a set that fetches in packets reads them
    /// while the program is idle, and at once where a move, a search or a caller needs them.
    bool allRowsFetched() const { return !morePending_; }
    /// Reads every row still to come; raises what the fetch raises.
    void fetchAllRows();
    /// Reads until the visible row `row` (0-based) is here or nothing is left.
    void fetchUpTo(int row);

    // Cursor over the visible rows (the filter applied)
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty() const { return visible_.empty() && state_ != DataSetState::Insert; }
    int recordCount() const { return int(visible_.size()); }
    /// 1-based position of the current row among the visible rows; 0 when there is none.
    int recNo() const { return current_ < 0 ? 0 : current_ + 1; }
    /// Moves to a visible row (0-based) with the scroll events.
    void moveTo(int row);
    bool locate(const QString& fieldName, const QVariant& value, LocateOptions options = {});
    /// Moves the visible row `row` to its place among the visible rows in the ascending order of
    /// `orderFields` (nulls first; after the rows equal to it), as a list read in that order shows it.
    /// The cursor stays on the row it was on, and so does a row being inserted or edited, with no
    /// scroll events. Returns where the row went; the row being edited stays where it is. Raises
    /// DatabaseError for a field the set does not have.
    int placeInOrder(int row, const QStringList& orderFields);

    // Editing
    void insert();
    /// Starts a new row after the last one, reading first the rows still to come.
    void append();
    void edit();
    void post();
    void cancel();
    void remove();
    /// Posts pending changes, or cancels an insert nothing was written into.
    void checkBrowseMode();
    bool modified() const { return modified_; }
    /// The value a data field of the current row had before the row was taken into editing: null while
    /// inserting (and for other kinds of field), the value itself in browse. Calculated fields compare
    /// with it to tell whether a write changed what they are worked out from.
    QVariant valueBeforeEdit(const Field* field) const;

    // Client filter
    const QString& filter() const { return filterText_; }
    /// Parses at once: raises ParseError for a bad expression.
    void setFilter(const QString& expression);
    bool filtered() const { return filtered_; }
    void setFiltered(bool filtered);
    /// The filter that decides which rows are visible; null when there is none or it is switched off.
    const FilterExpression* activeFilter() const { return filtered_ ? filterExpr_.get() : nullptr; }

    // Change log
    /// The inserted, changed and deleted rows since the last merge, in the order of the data columns.
    Delta delta() const;
    int changeCount() const;
    /// True while the current row is being inserted, or was inserted and is not saved yet.
    bool currentRowIsNew() const;
    /// Takes the current rows as saved: what a successful save does.
    void mergeChangeLog();
    /// Brings rows as the database holds them now into the set, matched by `keyFields`: `fresh` holds
    /// every row the set would read now. A row that is new takes its place in key order,
    /// one that is gone leaves, one that changed takes the new values. Rows with changes not yet saved,
    /// the row being edited or inserted, and what `mode` keeps stay as they are. The
    /// cursor stays on its row and no event fires, unless the current row went: the cursor is then on
    /// the row after it (or before) and afterScroll fires, as when a new row is dropped.
    RowMerge mergeRows(DataPacket fresh, const QStringList& keyFields, RowMergeMode mode);
    /// A mark a view shows on a visible row (0-based); it follows the row until the set reads again.
    void setRowMarked(int row, bool marked);
    bool rowMarked(int row) const;

    // Views
    /// Value of a field in a visible row, calculating that row's fields when it is not yet cached; the
    /// row being inserted or edited reads from the edit buffer. Does not move the cursor.
    QVariant valueAt(int row, const Field* field);
    /// Where a grid shows the row being inserted (a visible row index), -1 when not inserting.
    int insertRow() const { return state_ == DataSetState::Insert ? insertAt_ : -1; }
    /// Row index a view shows as current (the insert position while inserting).
    int currentRow() const { return state_ == DataSetState::Insert ? insertAt_ : current_; }

    // Data sources that controls bind to; a DataSource registers itself.
    void attach(DataSource* source);
    void detach(DataSource* source);

    // Events
    Event beforeOpen, afterOpen, beforeClose, afterClose;
    Event beforeInsert, afterInsert, beforeEdit, afterEdit;
    Event beforePost, afterPost, beforeCancel, afterCancel;
    Event beforeDelete, afterDelete, beforeScroll, afterScroll;
    Event onNewRecord, onCalcFields;

protected:
    /// The rows to load on open. The default returns the declared data fields with no rows.
    virtual DataPacket fetchPacket();
    /// Columns of the declared data fields.
    QVector<ColumnInfo> declaredColumns() const;
    /// The rows that follow those loaded, for a set that fetches in packets (see setMoreRowsPending):
    /// the next packet, or with `all` every row still to come. The default has none.
    virtual std::vector<QVector<QVariant>> fetchMoreRows(bool all);
    /// Asked before the next packet is read while the program is idle: false when its read was only now
    /// sent on its way (the idle reading then reads it at the next turn). The default: always true.
    virtual bool nextPacketArrived() { return true; }
    /// Said by fetchPacket and fetchMoreRows: whether rows may follow the ones they returned.
    void setMoreRowsPending(bool pending) { morePending_ = pending; }
    /// Runs when the filter text or its switch changed while open: shows the rows the filter now
    /// passes. A subclass whose fetch depends on the filter reads the rows again instead.
    virtual void filterChanged();

private:
    friend class Field;
    struct Row;
    struct Buffer;

    Row* activeRow() const;
    QVariant valueInRow(Row& row, const Field* field);
    QVariant readField(const Field* field) const;
    void writeField(Field* field, const QVariant& value);
    void ensureCalculated(Row& row) const;
    void calculate(Row& row) const;
    void loadPacket(DataPacket packet);
    void convertToFieldTypes(std::vector<QVector<QVariant>>& rows) const;
    void appendRows(std::vector<QVector<QVariant>>& values);
    bool fetchOnePacket(bool all = false);
    void fetchWhileIdle();
    void readWhenArrived();
    void bindFields(const QVector<ColumnInfo>& columns);
    void rebuildVisible();
    /// Adds the rows from `first` on that the filter passes to the visible ones.
    void addVisibleFrom(int first);
    void refilter();
    bool rowPasses(Row& row);
    void setCurrent(int row);
    void scrollTo(int row, bool alwaysNotify);
    void startInsert(int position);
    void setState(DataSetState state);
    void notifyDataSetChanged();
    void notifyRecordChanged(Field* field);
    void notifyStateChanged();
    void notifyRowsMerged(const QList<int>& removed, const QList<int>& inserted, bool valuesChanged);
    /// The rows a view shows, in order: the visible rows with the edit buffer where a row is inserted.
    std::vector<Row*> viewRows() const;
    /// Visible index of `row`, else of the first row after it in `before` that is still visible; -1
    /// when none is.
    int nearestVisible(Row* row, const std::vector<Row*>& before) const;
    Row* rowAtView(int row) const;
    void fire(const Event& event);
    void requireEditing(const char* operation) const;
    void requireActive() const;
    void dropDynamicFields();

    QList<Field*> fields_;
    QList<Field*> dynamicFields_;
    QVector<int> dataColumn_; // per field: column of the row's values, -1 for lookup and calculated
    QVector<int> calcSlot_;   // per field: slot in the row's calculated values, -1 otherwise
    int calcCount_ = 0;
    Params params_;
    DataSetState state_ = DataSetState::Inactive;
    std::vector<std::unique_ptr<Row>> rows_;
    std::vector<std::unique_ptr<Row>> deleted_;
    std::vector<int> visible_;
    int current_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    std::unique_ptr<Row> editBuffer_;
    int insertAt_ = -1;
    bool modified_ = false;
    mutable Row* calcTarget_ = nullptr;
    QString filterText_;
    std::unique_ptr<FilterExpression> filterExpr_;
    bool filtered_ = false;
    QList<DataSource*> sources_;
    QVector<ColumnInfo> columns_;
    bool morePending_ = false;
    bool idleFetchScheduled_ = false;
};

} // namespace platform
