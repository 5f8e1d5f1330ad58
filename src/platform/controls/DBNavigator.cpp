/*
 * Builds a row of buttons that drive the data set behind a data source. One index ties everything
 * together: button i stands for bit 1 << i, and the looks table, buttons_, the hints and the
 * enabled flags all use that order, so a change to one must be made in all. Signals from the
 * source lead to updateButtons, which works out afresh what can be done. A press runs the other
 * way, through click, which settles the focus, to act, which calls the data set.
 */
#include "platform/controls/DBNavigator.h"

#include "platform/controls/DeleteConfirmation.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/EventGuard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QToolButton>
#include <array>

namespace platform {

namespace {

struct ButtonLook {
    const char* name;
    const char* glyph;
    const char* hint;
};

// In the order of the Button bits.
const std::array<ButtonLook, DBNavigator::buttonCount> looks{{
    {"btnFirst", "|\u25C0", "Primero"},
    {"btnPrior", "\u25C0", "Anterior"},
    {"btnNext", "\u25B6", "Siguiente"},
    {"btnLast", "\u25B6|", "Último"},
    {"btnInsert", "+", "Insertar"},
    {"btnDelete", "\u2212", "Borrar"},
    {"btnEdit", "\u25B2", "Editar"},
    {"btnPost", "\u2714", "Grabar"},
    {"btnCancel", "\u2716", "Cancelar"},
    {"btnRefresh", "\u21BB", "Refrescar"},
}};

// Reads the rows again and goes back to the same position. Changes not yet saved would be lost, so
// they stop the refresh.
void refresh(DataSet& ds) {
    // Both checks come before close, so a refusal leaves the set open and on its row.
    ds.checkBrowseMode();
    if (ds.changeCount() > 0)
        throw DatabaseError(QStringLiteral("Hay cambios sin aplicar: grábelos antes de refrescar los datos"),
                            ds.objectName());
    const int row = ds.currentRow();
    ds.close();
    ds.open();
    // The position is a row number, not a key, so another record may stand there after reading
    // again. If row 9 was current and 6 rows come back, the cursor goes to row 5.
    if (row > 0)
        ds.moveTo(std::min(row, ds.recordCount() - 1));
}

} // namespace

DBNavigator::DBNavigator(QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < buttonCount; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(looks[i].name));
        b->setText(QString::fromUtf8(looks[i].glyph));
        // Said by its name, not by its glyph.
        b->setAccessibleName(QString::fromUtf8(looks[i].hint));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Index 0 gives bit 1 and index 4 gives bit 16. The lambda holds its own copy, as i goes
        // on changing.
        const auto which = Button(1 << i);
        connect(b, &QToolButton::clicked, this, [this, which] { click(which); });
        layout->addWidget(b);
        buttons_ << b;
    }
    // Both calls index buttons_ by position, so they must follow the loop that fills it. With no
    // source yet, updateButtons disables every button.
    setHints({});
    updateButtons();
}

DBNavigator::~DBNavigator() = default;

// The reverse of 1 << i: bit 16 gives 4. A value that is not exactly one of the bits, such as two
// combined, falls back to 0, the first button.
int DBNavigator::position(Button which) {
    for (int i = 0; i < buttonCount; ++i)
        if (which == Button(1 << i))
            return i;
    return 0;
}

QToolButton* DBNavigator::button(Button which) const {
    return buttons_.at(position(which));
}

void DBNavigator::setDataSource(DataSource* source) {
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
    source_ = source;
    // The destroyed signal is queued so that the buttons are updated from the event loop, not in
    // the middle of the source's destruction.
    if (source_)
        connections_ << connect(source_, &DataSource::dataSetChanged, this, &DBNavigator::updateButtons)
                     << connect(source_, &DataSource::stateChanged, this, &DBNavigator::updateButtons)
                     << connect(source_, &DataSource::rowsFetched, this, &DBNavigator::updateButtons)
                     << connect(source_, &DataSource::rowsMerged, this, &DBNavigator::updateButtons)
                     << connect(source_, &QObject::destroyed, this, &DBNavigator::updateButtons,
                                Qt::QueuedConnection);
    updateButtons();
}

void DBNavigator::setVisibleButtons(Buttons buttons) {
    // Affects showing only; updateButtons goes on enabling and disabling hidden buttons too.
    visible_ = buttons;
    for (int i = 0; i < buttonCount; ++i)
        buttons_.at(i)->setVisible(visible_.testFlag(Button(1 << i)));
}

void DBNavigator::setFlat(bool on) {
    flat_ = on;
    for (QToolButton* b : buttons_)
        b->setAutoRaise(on);
}

void DBNavigator::setHints(const QStringList& hints) {
    hints_ = hints;
    for (int i = 0; i < buttonCount; ++i) {
        // Hints go by position, and a missing or empty one falls back to the built-in text: with
        // {"", "Atrás"} the first button keeps "Primero", the second says "Atrás" and the rest are
        // unchanged.
        const QString hint = i < hints_.size() ? hints_.at(i) : QString();
        buttons_.at(i)->setToolTip(hint.isEmpty() ? QString::fromUtf8(looks[i].hint) : hint);
        buttons_.at(i)->setAccessibleName(hint.isEmpty() ? QString::fromUtf8(looks[i].hint) : hint);
    }
}

void DBNavigator::updateButtons() {
    // Without an active set every flag below comes out false; testing active first also keeps a
    // null ds from being used.
    const DataSet* ds = source_ ? source_->dataSet() : nullptr;
    const bool active = ds && ds->active();
    const bool editing = active && ds->editing();
    const int row = active ? ds->currentRow() : -1;
    const bool up = active && !ds->bof() && row > 0;
    // Rows still to come lie beyond the last one here.
    const bool down =
        active && !ds->eof() && row >= 0 && (row < ds->recordCount() - 1 || !ds->allRowsFetched());
    // Insert stays available during an edit, while Edit and Refresh give way to Post and Cancel.
    // On row 49 of 50, Next and Last stay enabled as long as more rows can be fetched and eof is
    // not set.
    const std::array<bool, buttonCount> enabled{
        up,
        up,
        down,
        down,
        active,
        active && !ds->isEmpty(),
        active && !editing,
        editing,
        editing,
        active && !editing,
    };
    for (int i = 0; i < buttonCount; ++i)
        buttons_.at(i)->setEnabled(enabled[i]);
}

void DBNavigator::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // updateButtons changes the child buttons' enabled state, not this widget's, so it does not
    // lead back here.
    if (event->type() == QEvent::EnabledChange)
        updateButtons();
}

void DBNavigator::click(Button which) {
    // Taking the focus finishes an edit pending in the grid or edit box that had it, so that its text
    // reaches the record before the record is posted or left.
    QToolButton* b = button(which);
    // A tool button takes focus by Tab but not by a mouse click, so the focus has to be moved by
    // hand.
    if (QWidget* focus = QApplication::focusWidget(); focus && focus != b)
        b->setFocus(Qt::OtherFocusReason);
    // Tested again because the focus change can write an edit, and the signals that follow may
    // have disabled this button.
    if (b->isEnabled())
        guarded([&] { act(which); });
}

void DBNavigator::act(Button which) {
    DataSet* ds = source_ ? source_->dataSet() : nullptr;
    if (!ds)
        return;
    // Runs ahead of the action and inside guarded, so an exception thrown here leaves the data
    // set's action undone.
    if (beforeAction)
        beforeAction(which);
    switch (which) {
    case First:
        ds->first();
        break;
    case Prior:
        ds->prior();
        break;
    case Next:
        ds->next();
        break;
    case Last:
        ds->last();
        break;
    case Insert:
        ds->insert();
        break;
    case Delete:
        // Without a deleteQuestion the confirmation still takes place, with an empty text; only
        // confirmDelete_ turned off skips it.
        if (!confirmDelete_ || confirmRecordDeletion(deleteQuestion ? deleteQuestion() : QString()))
            ds->remove();
        break;
    case Edit:
        ds->edit();
        break;
    case Post:
        ds->post();
        break;
    case Cancel:
        // Works the other way round from Delete: an empty question cancels at once, without
        // asking.
        if (const QString question = cancelQuestion ? cancelQuestion() : QString();
            question.isEmpty() || confirmDiscard(question))
            ds->cancel();
        break;
    case Refresh:
        refresh(*ds);
        break;
    }
}

} // namespace platform
