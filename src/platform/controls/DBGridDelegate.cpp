#include "platform/controls/DBGridDelegate.h"

#include "platform/controls/DBGrid.h"
#include "platform/controls/DataSetModel.h"
#include "platform/controls/TextLimitValidator.h"
#include "platform/data/Field.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace platform {

DBGridDelegate::DBGridDelegate(DBGrid* grid)
    : QStyledItemDelegate(grid)
    , grid_(grid) {}

QWidget* DBGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                      const QModelIndex& index) const {
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    if (const Field* f = grid_->dataSetModel()->fieldAt(index.column()); f && f->isTextual() && f->size() > 0)
        new TextLimitValidator(editor, f->size());
    editor_ = editor;
    index_ = index;
    return editor;
}

void DBGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // The view deletes the editor later; from now on it is closed.
    if (editor == editor_)
        editor_ = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void DBGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // A repaint of the record must not throw away what the user is typing.
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line && !line->isModified())
        line->setText(index.data(Qt::EditRole).toString());
}

void DBGridDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {}

void DBGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    QRect rect = option.rect;
    if (grid_->columnHasEllipsis(index.column()))
        rect.setRight(rect.right() - DBGrid::editButtonWidth(rect.height()));
    editor->setGeometry(rect);
    grid_->placeEditButton();
}

void DBGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // The "..." button sits over the right end of the current cell: the text keeps clear of it.
    if (index == grid_->currentIndex() && grid_->columnHasEllipsis(index.column()) &&
        !grid_->editButton()->isHidden())
        option->rect.setRight(option->rect.right() - grid_->editButton()->width());
    const QColor focus = grid_->colorFoco();
    if (focus.isValid()) {
        // The focus colour takes the place of the row selection and of the style's focus frame.
        option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (index == grid_->currentIndex()) {
            option->backgroundBrush = focus;
            option->palette.setColor(QPalette::Text, option->palette.color(QPalette::HighlightedText));
            return;
        }
    }
    const QColor row = index.row() % 2 == 0 ? grid_->colorFilaA() : grid_->colorFilaB();
    if (row.isValid())
        option->backgroundBrush = row;
}

bool DBGridDelegate::eventFilter(QObject* object, QEvent* event) {
    if (bool next = true; object == editor_ && event->type() == QEvent::ShortcutOverride &&
                          DBGrid::isLeaveKey(*static_cast<QKeyEvent*>(event), next)) {
        event->accept();
        return true;
    }
    if (object == editor_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (bool next = true; DBGrid::isLeaveKey(*key, next)) {
            grid_->leaveGrid(next);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if ((key->modifiers() & Qt::ControlModifier) && grid_->columnHasEllipsis(index_.column()))
                grid_->clickEditButton();
            else
                grid_->commitAndAdvance();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace platform
