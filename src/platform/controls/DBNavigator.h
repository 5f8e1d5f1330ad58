#pragma once
// Platform data-aware controls: DBNavigator.

#include "platform/runtime/Export.h"

#include <QFlags>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QToolButton;

namespace platform {

class DataSet;
class DataSource;

/// A record navigator over a data source: a row of buttons (first, prior, next, last, insert, delete,
/// edit, post, cancel, refresh), each enabled according to the set's state and position. Before a
/// button acts, an edit pending in another control is finished (the button takes the focus, as a
/// click would). Delete asks for confirmation through the message seam when confirmDelete is on.
class WX_EXPORT DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button {
        First = 0x1,
        Prior = 0x2,
        Next = 0x4,
        Last = 0x8,
        Insert = 0x10,
        Delete = 0x20,
        Edit = 0x40,
        Post = 0x80,
        Cancel = 0x100,
        Refresh = 0x200,
    };
    Q_DECLARE_FLAGS(Buttons, Button)
    static constexpr int buttonCount = 10;
    static Buttons allButtons() { return Buttons(0x3FF); }

    explicit DBNavigator(QWidget* parent = nullptr);
    ~DBNavigator() override;

    DataSource* dataSource() const { return source_; }
    void setDataSource(DataSource* source);

    Buttons visibleButtons() const { return visible_; }
    void setVisibleButtons(Buttons buttons);
    bool flat() const { return flat_; }
    void setFlat(bool on);
    /// Tooltips in button order; an empty or missing entry keeps the button's own ("Primero", ...).
    const QStringList& hints() const { return hints_; }
    void setHints(const QStringList& hints);
    bool confirmDelete() const { return confirmDelete_; }
    void setConfirmDelete(bool on) { confirmDelete_ = on; }

    /// The button's widget ("btnFirst", "btnPrior", ...).
    QToolButton* button(Button which) const;
    /// Runs a button's action as a click does; errors go to the application's error handler.
    void click(Button which);
    /// Runs before a button acts on the set; an exception from it (Abort: the user called it off)
    /// stops the action.
    std::function<void(Button)> beforeAction;
    /// The question Delete asks, naming what goes; unset: a question that names no record.
    std::function<QString()> deleteQuestion;
    /// The question Cancel asks when more than the row being edited would go; unset or empty: none.
    std::function<QString()> cancelQuestion;

protected:
    void changeEvent(QEvent* event) override;

private:
    void updateButtons();
    void act(Button which);
    static int position(Button which);

    QPointer<DataSource> source_;
    QList<QToolButton*> buttons_;
    Buttons visible_ = allButtons();
    bool flat_ = false;
    bool confirmDelete_ = true;
    QStringList hints_;
    QList<QMetaObject::Connection> connections_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DBNavigator::Buttons)

} // namespace platform
