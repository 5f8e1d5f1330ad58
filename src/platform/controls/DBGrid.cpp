#include "platform/controls/DBGrid.h"

#include "platform/controls/DBGridDelegate.h"
#include "platform/controls/DataSetModel.h"
#include "platform/controls/DeleteConfirmation.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/runtime/EventGuard.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QStyle>
#include <QToolButton>

namespace platform {

namespace {

bool isEditing(const DataSet* ds) {
    return ds && ds->editing();
}

} // namespace

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent)
    , model_(new DataSetModel(this))
    , editButton_(new QToolButton(viewport()))
    , delegate_(new DBGridDelegate(this, model_, editButton_)) {
    setModel(model_);
    setItemDelegate(delegate_);
    connect(delegate_, &DBGridDelegate::editorPlaced, this, &DBGrid::placeEditButton);
    connect(delegate_, &DBGridDelegate::leaveRequested, this, &DBGrid::leaveGrid);
    connect(delegate_, &DBGridDelegate::editButtonRequested, this, &DBGrid::clickEditButton);
    connect(delegate_, &DBGridDelegate::commitRequested, this, &DBGrid::commitAndAdvance);
    // The style's selection blue gives white text 3.7:1; this one 7:1, focused or not. It goes on the
    // cells (the viewport, the editors' parent), not on the grid: the style keeps its pictures of the
    // headers in Qt's pixmap cache under names that hold the palette's key, and the cache keeps a name
    // after its picture is dropped (QPixmapCache::clear() too), so a palette of the grid's own, new at
    // each load, left about 2.4 KB of names behind every time the window was shown.
    QPalette colours = viewport()->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, QColor(28, 90, 153));
        colours.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    viewport()->setPalette(colours);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(EditKeyPressed | AnyKeyPressed | SelectedClicked);
    setTabKeyNavigation(true);
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setFixedWidth(16);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);

    editButton_->setObjectName(QStringLiteral("EditButton"));
    editButton_->setText(QStringLiteral("..."));
    editButton_->setToolTip(QStringLiteral("Abrir la lista de valores (%1)").arg(editButtonKey()));
    editButton_->setAccessibleName(QStringLiteral("Lista de valores"));
    editButton_->setAccessibleDescription(QStringLiteral("Tecla: %1").arg(editButtonKey()));
    // The keyboard opens the list with Ctrl+Enter from the cell; the button stays out of the tab order.
    editButton_->setFocusPolicy(Qt::NoFocus);
    editButton_->hide();
    connect(editButton_, &QToolButton::clicked, this, [this] { clickEditButton(); });

    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { placeEditButton(); });
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { saveColumnWidths(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        applyColumnWidths();
        followDataSet();
    });
}

DBGrid::~DBGrid() = default;

DataSource* DBGrid::dataSource() const {
    return model_->dataSource();
}

DataSet* DBGrid::dataSet() const {
    return model_->dataSet();
}

void DBGrid::setDataSource(DataSource* source) {
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
    model_->setDataSource(source);
    // Connected after the model, so the model has caught up when the grid follows the cursor.
    if (source)
        connections_ << connect(source, &DataSource::dataSetChanged, this, &DBGrid::followDataSet)
                     << connect(source, &DataSource::stateChanged, this, &DBGrid::followDataSet)
                     << connect(source, &DataSource::rowsMerged, this, &DBGrid::followDataSet);
    followDataSet();
}

void DBGrid::setColumns(const QList<GridColumn>& columns) {
    savedWidthKeys_.clear();
    model_->setColumns(columns);
}

const QList<GridColumn>& DBGrid::columns() const {
    return model_->columns();
}

void DBGrid::layoutColumns() {
    savedWidthKeys_.clear();
    applyColumnWidths();
    horizontalHeader()->viewport()->update();
}

void DBGrid::fitColumnsToContents(int sampleRows) {
    const QFontMetrics cells = fontMetrics();
    const QFontMetrics titles(horizontalHeader()->font());
    const int titleMargin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin) + 4;
    const int widest = 40 * cells.horizontalAdvance(QLatin1Char('0'));
    const int rows = std::min(model_->rowCount(), sampleRows);
    for (int c = 0; c < model_->columnCount(); ++c) {
        int text = 0;
        for (int r = 0; r < rows; ++r)
            text = std::max(text, cells.horizontalAdvance(model_->data(model_->index(r, c)).toString()));
        const int title = titles.horizontalAdvance(model_->headerData(c, Qt::Horizontal).toString());
        horizontalHeader()->resizeSection(c, std::max(std::min(text + 12, widest), title + titleMargin));
    }
    placeEditButton();
}

Field* DBGrid::selectedField() const {
    const QModelIndex current = currentIndex();
    return model_->fieldAt(current.isValid() ? current.column() : lastColumn_);
}

void DBGrid::setColorFilaA(const QColor& color) {
    colorFilaA_ = color;
    delegate_->setColours(colorFilaA_, colorFilaB_, colorFoco_);
    viewport()->update();
}

void DBGrid::setColorFilaB(const QColor& color) {
    colorFilaB_ = color;
    delegate_->setColours(colorFilaA_, colorFilaB_, colorFoco_);
    viewport()->update();
}

QPalette DBGrid::cellPalette() const {
    return viewport()->palette();
}

void DBGrid::setColorFoco(const QColor& color) {
    colorFoco_ = color;
    delegate_->setColours(colorFilaA_, colorFilaB_, colorFoco_);
    viewport()->update();
}

void DBGrid::setReadOnly(bool on) {
    readOnly_ = on;
    model_->setReadOnly(on);
    placeEditButton();
}

bool DBGrid::rowIndicator() const {
    return !verticalHeader()->isHidden();
}

void DBGrid::setRowIndicator(bool on) {
    verticalHeader()->setVisible(on);
}

// ---------------------------------------------------------------- columns

int DBGrid::defaultWidth(int column) const {
    const Field* f = model_->fieldAt(column);
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    int chars = 10;
    if (f && f->displayWidth() > 0)
        chars = f->displayWidth();
    else if (f && f->isTextual() && f->size() > 0)
        chars = std::min(f->size(), 40);
    const QString title = model_->headerData(column, Qt::Horizontal).toString();
    return std::max(chars * digit, fontMetrics().horizontalAdvance(title)) + 12;
}

void DBGrid::saveColumnWidths() {
    savedWidthKeys_.clear();
    savedWidths_.clear();
    for (int c = 0; c < model_->columnCount(); ++c) {
        savedWidthKeys_ << model_->columns().at(c).fieldName;
        savedWidths_ << horizontalHeader()->sectionSize(c);
    }
}

// A reset of the model (rows added or removed) keeps the widths the user gave the same columns.
void DBGrid::applyColumnWidths() {
    QStringList keys;
    for (const GridColumn& c : model_->columns())
        keys << c.fieldName;
    const bool keep = !keys.isEmpty() && keys == savedWidthKeys_;
    for (int c = 0; c < keys.size(); ++c) {
        const int declared = model_->columns().at(c).width;
        horizontalHeader()->resizeSection(c, keep           ? savedWidths_.at(c)
                                             : declared > 0 ? declared
                                                            : defaultWidth(c));
    }
    placeEditButton();
}

// ---------------------------------------------------------------- the ellipsis button

bool DBGrid::columnHasEllipsis(int column) const {
    return model_->hasEllipsis(column);
}

void DBGrid::placeEditButton() {
    const QModelIndex current = currentIndex();
    const QRect cell = current.isValid() ? visualRect(current) : QRect();
    if (readOnly_ || !isEnabled() || !columnHasEllipsis(current.column()) ||
        !cell.intersects(viewport()->rect())) {
        editButton_->hide();
        return;
    }
    const int width = DBGridDelegate::editButtonWidth(cell.height());
    editButton_->setGeometry(cell.right() - width + 1, cell.top(), width, cell.height());
    editButton_->show();
    editButton_->raise();
}

void DBGrid::clickEditButton() {
    if (QWidget* editor = delegate_->editor()) {
        commitData(editor);
        if (commitFailed_)
            return;
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    if (onEditButtonClick)
        guarded(onEditButtonClick);
}

void DBGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    placeEditButton();
}

void DBGrid::updateGeometries() {
    QTableView::updateGeometries();
    placeEditButton();
}

void DBGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        placeEditButton();
}

// ---------------------------------------------------------------- editing cells

QLineEdit* DBGrid::cellEditor() const {
    return qobject_cast<QLineEdit*>(delegate_->editor());
}

bool DBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // A selected click only starts a timer; the editor opens (and auto edit happens) when it fires.
    const bool opens =
        trigger == AllEditTriggers || (trigger != SelectedClicked && (editTriggers() & trigger));
    if (opens && state() != EditingState && index.isValid() && (model_->flags(index) & Qt::ItemIsEditable) &&
        !beginCellEdit(index))
        return false;
    return QTableView::edit(index, trigger, event);
}

bool DBGrid::beginCellEdit(const QModelIndex& index) {
    DataSet* ds = dataSet();
    if (readOnly_ || !ds || !ds->active() || index.row() != ds->currentRow())
        return false;
    bool editing = false;
    guarded([&] { editing = dataSource()->edit(); });
    return editing;
}

void DBGrid::commitData(QWidget* editor) {
    // The message box of an error takes the focus, which would commit the same editor again.
    if (committing_)
        return;
    auto* line = qobject_cast<QLineEdit*>(editor);
    // A text the field refused is written again only once it changed: a command that moves the focus
    // (F2 in the form) would otherwise show the same error a second time.
    if (commitFailed_ && line && line->isModified() && line->text() == refusedText_)
        return;
    commitFailed_ = false;
    if (!line || !line->isModified() || editor != delegate_->editor())
        return;
    QScopedValueRollback guard(committing_, true);
    Field* field = model_->fieldAt(delegate_->editorIndex().column());
    const QVariant before = field ? field->value() : QVariant();
    bool written = false;
    guarded([&] {
        model_->setText(delegate_->editorIndex(), line->text());
        written = true;
    });
    commitFailed_ = !written;
    refused_ = {};
    if (written) {
        line->setModified(false);
        return;
    }
    refusedText_ = line->text();
    // A rule that refuses the value raises after the field took it; Esc gives the field back its value.
    if (field && field->value() != before)
        refused_ = {field, before};
}

void DBGrid::restoreRefusedValue() {
    const Refused refused = std::exchange(refused_, {});
    if (refused.field)
        guarded([&] { refused.field->setValue(refused.before); });
}

void DBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (committing_)
        return;
    if (commitFailed_ && hint != QAbstractItemDelegate::RevertModelCache) {
        // The field refused the text: keep it in the editor for the user to correct or Esc.
        editor->setFocus();
        return;
    }
    if (commitFailed_ && hint == QAbstractItemDelegate::RevertModelCache)
        restoreRefusedValue();
    commitFailed_ = false;
    QTableView::closeEditor(editor, hint);
    placeEditButton();
}

void DBGrid::closeEditorWithoutWriting() {
    if (QWidget* editor = delegate_->editor()) {
        commitFailed_ = false;
        refused_ = {};
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
}

void DBGrid::commitAndAdvance() {
    QWidget* editor = delegate_->editor();
    if (!editor)
        return;
    commitData(editor);
    if (commitFailed_)
        return;
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.column() + 1 < model_->columnCount())
        setCurrentIndex(model_->index(current.row(), current.column() + 1));
}

// ---------------------------------------------------------------- grid row and cursor

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The base class writes and closes an editor that was open on the previous cell.
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        lastColumn_ = current.column();
    // While the model removes the row being inserted, Qt moves the current index to a neighbour in
    // the numbering from before the removal; the grid follows the set's cursor once the model is done.
    if (following_ || model_->following()) {
        placeEditButton();
        return;
    }
    if (commitFailed_ && previous.isValid()) {
        // The previous cell's text was refused: stay there.
        QScopedValueRollback guard(following_, true);
        selectionModel()->setCurrentIndex(previous,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        placeEditButton();
        return;
    }
    if (current.isValid() && (!previous.isValid() || current.row() != previous.row()))
        moveDataSetTo(current.row());
    placeEditButton();
    if (current.column() != previous.column())
        announceColumn();
}

void DBGrid::announceColumn() {
    const int column = currentIndex().isValid() ? currentIndex().column() : lastColumn_;
    if (!onStatusHint || readOnly_ || !hasFocus() || !columnHasEllipsis(column))
        return;
    const QString title = model_->headerData(column, Qt::Horizontal).toString();
    onStatusHint(QStringLiteral("%1 abre la lista de valores de «%2»").arg(editButtonKey(), title));
}

void DBGrid::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    announceColumn();
}

void DBGrid::leaveGrid(bool next) {
    if (QWidget* editor = delegate_->editor()) {
        commitData(editor);
        if (commitFailed_)
            return;
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    // The base widget's walk of the tab chain, not the view's walk of the cells.
    QWidget::focusNextPrevChild(next);
}

void DBGrid::moveDataSetTo(int row) {
    DataSet* ds = dataSet();
    if (!ds || !ds->active() || row == ds->currentRow())
        return;
    guarded([&] {
        int target = row;
        const int insertAt = ds->insertRow();
        if (insertAt >= 0) {
            // Leaving the row being inserted posts or cancels it; a cancelled row takes its place
            // with it, so the rows below move up by one.
            const int before = ds->recordCount();
            ds->checkBrowseMode();
            if (ds->recordCount() == before && target > insertAt)
                --target;
        }
        ds->moveTo(target);
    });
    // Wherever the set ended up (a refused post keeps it on its record), the grid shows it.
    followDataSet();
}

int DBGrid::columnOf(const QString& fieldName) const {
    for (int c = 0; c < model_->columns().size(); ++c)
        if (model_->columns().at(c).fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void DBGrid::followDataSet() {
    const DataSet* ds = dataSet();
    const bool inserting = ds && ds->state() == DataSetState::Insert;
    newRowPending_ = inserting && (newRowPending_ || !wasInserting_);
    wasInserting_ = inserting;
    const int row = ds && ds->active() ? ds->currentRow() : -1;
    if (row < 0 || row >= model_->rowCount() || model_->columnCount() == 0) {
        placeEditButton();
        return;
    }
    const int newRowColumn = newRowPending_ ? columnOf(newRowColumn_) : -1;
    newRowPending_ = false;
    const QModelIndex current = currentIndex();
    if (current.row() == row && selectionModel()->isRowSelected(row, {}) &&
        (newRowColumn < 0 || current.column() == newRowColumn)) {
        placeEditButton();
        return;
    }
    if (current.row() != row)
        closeEditorWithoutWriting(); // its text belongs to the record that was left
    const int column = newRowColumn >= 0 ? newRowColumn
                                         : std::clamp(current.isValid() ? current.column() : lastColumn_, 0,
                                                      model_->columnCount() - 1);
    const QModelIndex target = model_->index(row, column);
    {
        QScopedValueRollback guard(following_, true);
        selectionModel()->setCurrentIndex(target,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    scrollTo(target);
    placeEditButton();
}

// ---------------------------------------------------------------- keys and mouse

void DBGrid::keyboardSearch(const QString& search) {
    if (DataSet* ds = dataSet(); ds && ds->active() && !ds->allRowsFetched())
        guarded([ds] { ds->fetchAllRows(); });
    QTableView::keyboardSearch(search);
}

void DBGrid::deleteRecord() {
    DataSet* ds = dataSet();
    if (readOnly_ || !ds || !ds->active() || ds->isEmpty())
        return;
    if (confirmDelete_ && !confirmRecordDeletion())
        return;
    guarded([&] { ds->remove(); });
}

bool DBGrid::event(QEvent* event) {
    // The grid leaves by itself, before a window's own Ctrl+Tab shortcut would move on from it.
    if (bool next = true; event->type() == QEvent::ShortcutOverride &&
                          DBGridDelegate::isLeaveKey(*static_cast<QKeyEvent*>(event), next)) {
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void DBGrid::keyPressEvent(QKeyEvent* event) {
    DataSet* ds = dataSet();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (bool next = true; DBGridDelegate::isLeaveKey(*event, next)) {
        leaveGrid(next);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Insert:
        if (!readOnly_ && ds && ds->active() && event->modifiers() == Qt::NoModifier) {
            guarded([&] { ds->insert(); });
            return;
        }
        break;
    case Qt::Key_Delete:
        if (ctrl) {
            deleteRecord();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ctrl && columnHasEllipsis(currentIndex().column()) && !readOnly_) {
            clickEditButton();
            return;
        }
        if (isEditing(ds)) {
            guarded([&] { ds->post(); });
            return;
        }
        break;
    case Qt::Key_Escape:
        if (isEditing(ds)) {
            guarded([&] { ds->cancel(); });
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
    // The view selects the row it moved to after the set refused to go there (a post the rules
    // refused): the highlight goes back to the set's row, the one every command acts on.
    followDataSet();
}

void DBGrid::mousePressEvent(QMouseEvent* event) {
    QTableView::mousePressEvent(event);
    followDataSet();
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    if (onDoubleClick && indexAt(event->position().toPoint()).isValid())
        guarded(onDoubleClick);
}

} // namespace platform
