#include "platform/runtime/MessageBox.h"

#include "platform/runtime/Application.h"
#include "platform/runtime/Errors.h"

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
        QMessageBox box(standardIcon(message.icon), caption, message.text, standardButtons(message.buttons),
                        QApplication::activeWindow());
        if (!message.detail.isEmpty())
            box.setDetailedText(message.detail);
        return resultOf(box.exec());
    }
};

QMessageBoxSink defaultSink;
MessageSink* currentSink = nullptr;

MessageSink& sink() {
    return currentSink ? *currentSink : defaultSink;
}

} // namespace

QString supportDetail(const QString& where) {
    return QStringLiteral("Datos para el soporte técnico:\nOrigen del mensaje: ") + where;
}

MessageSink* setMessageSink(MessageSink* newSink) {
    MessageSink* previous = currentSink;
    currentSink = newSink;
    return previous;
}

void showMessage(const QString& text) {
    messageBox(text, QString(), MessageButtons::Ok, MessageIcon::None);
}

MessageResult messageBox(const QString& text, const QString& caption, MessageButtons buttons,
                         MessageIcon icon) {
    return sink().show(Message{text, caption, buttons, icon});
}

void showError(const std::exception& error) {
    const auto* own = dynamic_cast<const Error*>(&error);
    Message message{own ? own->message() : QString::fromUtf8(error.what()), application().title,
                    MessageButtons::Ok, MessageIcon::Error};
    if (own && !own->where().isEmpty())
        message.detail = supportDetail(own->where());
    sink().show(message);
}

MessageRecorder::MessageRecorder()
    : previous_(setMessageSink(this)) {}

MessageRecorder::~MessageRecorder() {
    setMessageSink(previous_);
}

MessageResult MessageRecorder::show(const Message& message) {
    messages_.append(message);
    return answer_;
}

QStringList MessageRecorder::texts() const {
    QStringList result;
    for (const auto& message : messages_)
        result.append(message.text);
    return result;
}

} // namespace platform
