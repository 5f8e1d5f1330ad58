// Message boxes for people: the default message sink wherever the widget library is loaded.

#include "platform/runtime/Application.h"
#include "platform/runtime/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

namespace {

QMessageBox::StandardButtons standardButtons(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok:
        return QMessageBox::Ok;
    case MessageButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case MessageButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    }
    // Reached only by a value outside the enumerators; it still gives the box a button to close it
    // with.
    return QMessageBox::Ok;
}

QMessageBox::Icon standardIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::None:
        return QMessageBox::NoIcon;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Information:
        return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// Takes what exec() returns, the standard button that closed the box. In an OK/Cancel box the
// Escape key counts as Cancel. Ok shares the default branch with any value not listed.
MessageResult resultOf(int button) {
    switch (button) {
    case QMessageBox::Cancel:
        return MessageResult::Cancel;
    case QMessageBox::Abort:
        return MessageResult::Abort;
    case QMessageBox::Retry:
        return MessageResult::Retry;
    case QMessageBox::Ignore:
        return MessageResult::Ignore;
    case QMessageBox::Yes:
        return MessageResult::Yes;
    case QMessageBox::No:
        return MessageResult::No;
    default:
        return MessageResult::Ok;
    }
}

class QMessageBoxSink : public MessageSink {
public:
    MessageResult show(const Message& message) override {
        const QString caption = message.caption.isEmpty() ? application().title : message.caption;
        // The active window becomes the parent, which keeps the box in front of it; with no active
        // window the parent is null and the box stands alone.
        QMessageBox box(standardIcon(message.icon), caption, message.text, standardButtons(message.buttons),
                        QApplication::activeWindow());
        if (!message.detail.isEmpty())
            box.setDetailedText(message.detail);
        // exec() runs its own event loop until the user answers, so timers and other events of the
        // application go on being handled while the caller waits.
        return resultOf(box.exec());
    }
};

// Must stay defined above dialogsAsDefault: objects of one source file are constructed in order
// and destroyed in reverse, so the sink exists for as long as it is registered.
QMessageBoxSink dialogs;

// Loading the widget library makes message boxes the way messages reach a person.
struct DialogsAsDefault {
    DialogsAsDefault() { setDefaultMessageSink(&dialogs); }
    // Withdraws the pointer before the sink is destroyed, so no default is left pointing into an
    // unloaded library.
    ~DialogsAsDefault() { setDefaultMessageSink(nullptr); }
} dialogsAsDefault;

} // namespace

} // namespace platform
