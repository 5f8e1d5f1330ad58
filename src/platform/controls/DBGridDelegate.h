#pragma once
// Platform data-aware controls: DBGridDelegate.

#include <QColor>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractItemView;
class QKeyEvent;
class QToolButton;

namespace platform {

class DataSetModel;

/// Paints a data grid's cells in its row and focus colours and gives it line editors that leave room
/// for the ellipsis button. Writing is the grid's work (DBGrid::commitData), so that a failed write can
/// keep the editor open: the editor's keys that write, leave or open the button are signals the grid
/// acts on.
class DBGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    /// `editButton` is the grid's "..." button over the current cell.
    DBGridDelegate(QAbstractItemView* view, const DataSetModel* model, QToolButton* editButton);

    /// Backgrounds of even and odd rows and of the current cell; invalid leaves the style's own.
    void setColours(const QColor& rowA, const QColor& rowB, const QColor& focus);

    /// Width of the "..." button on a cell of that height.
    static int editButtonWidth(int cellHeight);
    /// Ctrl+Tab and Ctrl+Shift+Tab, which leave the grid; `next` tells which way.
    static bool isLeaveKey(const QKeyEvent& key, bool& next);

    /// The open editor and the cell it edits; null when none is open.
    QWidget* editor() const { return editor_; }
    QModelIndex editorIndex() const { return index_; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

Q_SIGNALS:
    /// An editor got its place: the "..." button goes beside it.
    void editorPlaced() const;
    /// Ctrl+Tab in the editor: write it and move the focus out of the grid.
    void leaveRequested(bool next);
    /// Ctrl+Enter in the editor of a column with a "..." button.
    void editButtonRequested();
    /// Enter in the editor: write it and go on to the next column.
    void commitRequested();

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    QAbstractItemView* view_;
    const DataSetModel* model_;
    QToolButton* editButton_;
    QColor rowA_;
    QColor rowB_;
    QColor focus_;
    mutable QPointer<QWidget> editor_;
    mutable QPersistentModelIndex index_;
};

} // namespace platform
