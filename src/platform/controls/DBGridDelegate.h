#pragma once
// Platform data-aware controls: DBGridDelegate.

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

namespace platform {

class DBGrid;

/// Paints a data grid's cells in its row and focus colours and gives it line editors that leave room
/// for the ellipsis button. Writing is the grid's work (DBGrid::commitData), so that a failed write can
/// keep the editor open.
class DBGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DBGridDelegate(DBGrid* grid);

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

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    DBGrid* grid_;
    mutable QPointer<QWidget> editor_;
    mutable QPersistentModelIndex index_;
};

} // namespace platform
