/*
 * Serves the grid from two sides: painting, where initStyleOption settles colours and text room
 * for each cell, and editing, where createEditor makes a line editor and eventFilter watches its
 * keys. Nothing here writes a value; Enter, Ctrl+Enter and the leave keys become signals, and the
 * other keys go to the base filter. editor_ and index_ record the open editor and its cell, and
 * are mutable because Qt's creating and destroying hooks are const.
 */
#include "platform/controls/DBGridDelegate.h"

#include "platform/controls/DataSetModel.h"
#include "platform/controls/TextLimitValidator.h"
#include "platform/data/Field.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

namespace platform {

DBGridDelegate::DBGridDelegate(QAbstractItemView* view, const DataSetModel* model, QToolButton* editButton)
    : QStyledItemDelegate(view)
    , view_(view)
    , model_(model)
    , editButton_(editButton) {}

void DBGridDelegate::setColours(const QColor& rowA, const QColor& rowB, const QColor& focus) {
    rowA_ = rowA;
    rowB_ = rowB;
    focus_ = focus;
}

// Follows the cell height between 16 and 22 pixels: a cell 12 high gives 16, one of 20 gives 20,
// one of 30 gives 22.
int DBGridDelegate::editButtonWidth(int cellHeight) {
    return std::clamp(cellHeight, 16, 22);
}

bool DBGridDelegate::isLeaveKey(const QKeyEvent& key, bool& next) {
    if (!(key.modifiers() & Qt::ControlModifier) ||
        (key.key() != Qt::Key_Tab && key.key() != Qt::Key_Backtab))
        return false;
    // Qt usually reports Shift+Tab as Key_Backtab, but Key_Tab with Shift is taken as backwards
    // too. When the function returns false, next is left as the caller set it.
    next = key.key() == Qt::Key_Tab && !(key.modifiers() & Qt::ShiftModifier);
    return true;
}

QWidget* DBGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                      const QModelIndex& index) const {
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    if (const Field* f = model_->fieldAt(index.column()); f && f->isTextual() && f->size() > 0)
        new TextLimitValidator(editor, f->size());
    editor_ = editor;
    index_ = index;
    return editor;
}

// The comparison keeps the late destruction of an earlier editor from clearing the record of a
// newer one.
void DBGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // The view deletes the editor later; from now on it is closed.
    if (editor == editor_)
        editor_ = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void DBGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // A repaint of the record must not throw away what the user is typing.
    auto* line = qobject_cast<QLineEdit*>(editor);
    // setText leaves the modified flag off, so the text keeps following the record until the
    // user's first keystroke.
    if (line && !line->isModified())
        line->setText(index.data(Qt::EditRole).toString());
}

// The base version would copy the editor's text into the model, so the empty body is what keeps
// DBGrid::commitData the one place of writing.
void DBGridDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {}

void DBGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    // A cell 100 wide and 20 high with an ellipsis gets an editor 80 wide. The signal comes after
    // setGeometry, so a listener finds the editor in its final place.
    QRect rect = option.rect;
    if (model_->hasEllipsis(index.column()))
        rect.setRight(rect.right() - editButtonWidth(rect.height()));
    editor->setGeometry(rect);
    Q_EMIT editorPlaced();
}

void DBGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    // Set before the base call, which puts the model's own foreground colour into this palette;
    // afterwards it would wipe that out.
    option->palette = view_->viewport()->palette(); // the selection's colours (see DBGrid)
    QStyledItemDelegate::initStyleOption(option, index);
    // The "..." button sits over the right end of the current cell: the text keeps clear of it.
    if (index == view_->currentIndex() && model_->hasEllipsis(index.column()) && !editButton_->isHidden())
        option->rect.setRight(option->rect.right() - editButton_->width());
    if (focus_.isValid()) {
        // The focus colour takes the place of the row selection and of the style's focus frame.
        option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (index == view_->currentIndex()) {
            option->backgroundBrush = focus_;
            option->palette.setColor(QPalette::Text, option->palette.color(QPalette::HighlightedText));
            return;
        }
    }
    // Row 0 takes rowA_, row 1 takes rowB_. With an invalid colour, a background set by the base
    // call stays.
    const QColor row = index.row() % 2 == 0 ? rowA_ : rowB_;
    if (row.isValid())
        option->backgroundBrush = row;
}

bool DBGridDelegate::eventFilter(QObject* object, QEvent* event) {
    // Qt offers a key as ShortcutOverride before it looks for shortcuts. Accepting it here makes
    // Ctrl+Tab arrive as the key press handled below, and not set off a shortcut of the window.
    if (bool next = true; object == editor_ && event->type() == QEvent::ShortcutOverride &&
                          isLeaveKey(*static_cast<QKeyEvent*>(event), next)) {
        event->accept();
        return true;
    }
    if (object == editor_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (bool next = true; isLeaveKey(*key, next)) {
            Q_EMIT leaveRequested(next);
            return true;
        }
        // Returning true keeps Enter from the base filter, which would commit and close the editor
        // by itself. Ctrl+Enter on a column without an ellipsis counts as plain Enter.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if ((key->modifiers() & Qt::ControlModifier) && model_->hasEllipsis(index_.column()))
                Q_EMIT editButtonRequested();
            else
                Q_EMIT commitRequested();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace platform
