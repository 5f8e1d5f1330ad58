#pragma once
// Platform data-aware controls: DataSetModel.

#include "platform/controls/GridColumn.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/runtime/Export.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <exception>

namespace platform {

/// A table model over the data set of a data source: one row per visible row plus the row being
/// inserted at its position, one column per grid column. Values are read through DataSet::valueAt
/// (nothing is cached here) and written through Field::setAsString on the current record, putting the
/// set into edit first when the source allows it. Follows the source's signals: a change of the row
/// count resets the model (or inserts/removes the row being inserted), anything else repaints.
class WX_EXPORT DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(QObject* parent = nullptr);
    ~DataSetModel() override;

    DataSource* dataSource() const { return source_; }
    void setDataSource(DataSource* source);
    DataSet* dataSet() const;

    /// The columns to show; an empty list shows every visible field of the set.
    void setColumns(const QList<GridColumn>& columns);
    /// The columns as shown now (the declared ones, or one per visible field).
    const QList<GridColumn>& columns() const { return shown_; }
    /// The field of a column; null when the set has no field of that name.
    Field* fieldAt(int column) const;
    /// Whether the column shown at `column` has a "..." button; false outside the columns.
    bool hasEllipsis(int column) const {
        return column >= 0 && column < shown_.size() && shown_.at(column).ellipsis;
    }
    /// Column of a field, or -1.
    int columnOf(const Field* field) const;

    /// No cell is editable while on.
    void setReadOnly(bool on);
    bool readOnly() const { return readOnly_; }

    /// Writes a text into the field of the index's column. Only the current record can be written;
    /// puts a browsing set into edit (auto edit). Raises the field's errors.
    void setText(const QModelIndex& index, const QString& text);

    int rowCount(const QModelIndex& parent = {}) const override;
    /// A view scrolled to the last row shown asks for the rows still to come.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    /// EditRole through setText; an error is kept for takeError() and the call returns false.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// Horizontal: column titles. Vertical: the row indicator of the current row (browse, edit, insert).
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    /// True while the model follows a change of its set: a view's current index moved meanwhile by Qt
    /// (the row under it was removed) says nothing about where the set's cursor is.
    bool following() const { return following_; }

    /// The error of the last failed setData, cleared by the call; null when there was none.
    std::exception_ptr takeError();

private:
    void connectSource();
    void sync();
    void appendFetchedRows();
    void mergeRows(const QList<int>& removed, const QList<int>& inserted);
    bool resolveColumns();
    int currentRowCount() const;

    QPointer<DataSource> source_;
    QList<GridColumn> declared_;
    QList<GridColumn> shown_;
    QList<QPointer<Field>> fields_;
    int rows_ = 0;
    int insertRow_ = -1;
    int currentRow_ = -1;
    bool readOnly_ = false;
    bool following_ = false;
    std::exception_ptr lastError_;
    QList<QMetaObject::Connection> connections_;
};

} // namespace platform
