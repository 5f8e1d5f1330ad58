#pragma once
// Platform data-aware controls: DBGrid.

#include "platform/controls/GridColumn.h"
#include "platform/runtime/Export.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QTableView>
#include <QVariant>
#include <functional>

class QLineEdit;
class QToolButton;

namespace platform {

class DataSet;
class DataSetModel;
class DataSource;
class DBGridDelegate;
class Field;

/// A data grid over a data source. Its current row and the data set's cursor follow each other both
/// ways; a cell edit writes the field of the current record through Field::setAsString, putting the set
/// into edit first (auto edit). An error raised by the write goes to the application's error handler
/// and the editor stays open with the typed text; Esc then closes it and gives the field back the value
/// it had, where the refusal came after the field took the text. The highlighted row is always the
/// set's: a move that the set refused (a post the rules refused) leaves the highlight where it was.
///
/// Keys: arrows move, Insert inserts, Ctrl+Delete deletes (confirmed first when confirmDelete is on),
/// F2 or typing edits the cell, Enter in an editor writes the cell and moves to the next column, Enter
/// outside an editor posts the record being edited, Esc closes the editor without writing or cancels the
/// record being edited. When nothing is being edited, Enter and Esc are left to the dialog around.
/// Tab and Shift+Tab move between cells; Ctrl+Tab and Ctrl+Shift+Tab leave the grid for the next or
/// previous control, writing a pending cell edit first.
class WX_EXPORT DBGrid : public QTableView {
    Q_OBJECT
public:
    using Event = std::function<void()>;

    explicit DBGrid(QWidget* parent = nullptr);
    ~DBGrid() override;

    DataSource* dataSource() const;
    void setDataSource(DataSource* source);
    DataSet* dataSet() const;
    DataSetModel* dataSetModel() const { return model_; }

    /// The columns to show, in order; an empty list shows every visible field.
    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const;
    /// Lays the columns out again: titles from the fields' display labels as they are now, and widths.
    void layoutColumns();
    /// Widens or narrows each column to its title and the texts of the first `sampleRows` rows, at
    /// most 40 digits wide, so that a list shows its data whole and as many columns as it can.
    void fitColumnsToContents(int sampleRows = 100);

    /// The field of the current column; null when there is none.
    Field* selectedField() const;
    /// Typing in a grid that does not edit goes to the first row whose text in the current column
    /// begins with what was typed, among all the set's rows: those still to come are read first.
    void keyboardSearch(const QString& search) override;

    /// Background of even rows (0, 2, ...), of odd rows, and of the current cell; an invalid colour
    /// leaves the style's own painting (with the colour of the current cell set, the row selection
    /// is not painted: the current cell and the row indicator show the position).
    QColor colorFilaA() const { return colorFilaA_; }
    void setColorFilaA(const QColor& color);
    QColor colorFilaB() const { return colorFilaB_; }
    void setColorFilaB(const QColor& color);
    /// The palette the cells and their editors paint with, the selection's colours among them.
    QPalette cellPalette() const;
    QColor colorFoco() const { return colorFoco_; }
    void setColorFoco(const QColor& color);

    /// No editing, inserting or deleting from the grid.
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool on);
    /// The column at the left that marks the current row and the set's state.
    bool rowIndicator() const;
    void setRowIndicator(bool on);
    /// The column a new row starts in, by field name; empty: the column the cursor was in.
    void setNewRowColumn(const QString& fieldName) { newRowColumn_ = fieldName; }
    bool confirmDelete() const { return confirmDelete_; }
    void setConfirmDelete(bool on) { confirmDelete_ = on; }

    /// The "..." button shown on the current cell of a column that has one.
    QToolButton* editButton() const { return editButton_; }
    /// The editor open on the current cell; null when none is open.
    QLineEdit* cellEditor() const;

    /// Raised by the "..." button (or Ctrl+Enter on such a column), once a pending cell edit is written.
    Event onEditButtonClick;
    /// Raised by a double click on a row.
    Event onDoubleClick;
    /// Raised with a hint for the status line when the focus is on a column with a "..." button.
    std::function<void(const QString&)> onStatusHint;
    /// The key that opens a column's "..." button, as a Spanish keyboard writes it.
    static QString editButtonKey() { return QStringLiteral("Ctrl+Intro"); }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void changeEvent(QEvent* event) override;

protected Q_SLOTS:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    bool columnHasEllipsis(int column) const;
    void placeEditButton();
    void clickEditButton();
    /// Ctrl+Tab: writes a pending cell edit and moves the focus out of the grid.
    void leaveGrid(bool next);
    void announceColumn();
    void commitAndAdvance();
    bool beginCellEdit(const QModelIndex& index);
    void closeEditorWithoutWriting();
    void restoreRefusedValue();
    void moveDataSetTo(int row);
    void followDataSet();
    int columnOf(const QString& fieldName) const;
    void deleteRecord();
    void saveColumnWidths();
    void applyColumnWidths();
    int defaultWidth(int column) const;

    DataSetModel* model_;
    QToolButton* editButton_;
    DBGridDelegate* delegate_;
    QList<QMetaObject::Connection> connections_;
    QColor colorFilaA_;
    QColor colorFilaB_;
    QColor colorFoco_;
    bool readOnly_ = false;
    bool confirmDelete_ = true;
    bool following_ = false;
    bool committing_ = false;
    bool commitFailed_ = false;
    QString refusedText_; // the editor text of the last refused write
    struct Refused {
        QPointer<Field> field; // the field that kept a value its rules refused
        QVariant before;       // its value before that write
    };
    Refused refused_;
    int lastColumn_ = 0;
    QString newRowColumn_;
    bool newRowPending_ = false; // an insert began and the grid has not yet shown it
    bool wasInserting_ = false;
    QStringList savedWidthKeys_;
    QList<int> savedWidths_;
};

} // namespace platform
