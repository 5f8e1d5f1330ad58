/*
 * Routes each message to one process-wide sink and hands back its answer. The free functions build
 * on one another: showMessage with a text calls messageBox, which fills a Message, and the
 * overload taking a Message passes it to whatever sink() picks at that moment. MessageRecorder
 * joins the same path by installing itself as the current sink.
 */
#include "platform/runtime/MessageBox.h"

#include <cstdio>

namespace platform {

namespace {

// Without a widget library in the process (a console program) a message goes to the standard error
// stream; a question gets no positive answer.
class StandardErrorSink : public MessageSink {
public:
    MessageResult show(const Message& message) override {
        std::fprintf(stderr, "%s\n", qUtf8Printable(message.text));
        return message.buttons == MessageButtons::Ok ? MessageResult::Ok : MessageResult::Cancel;
    }
};

StandardErrorSink standardError;
MessageSink* defaultSink = nullptr;
MessageSink* currentSink = nullptr;

MessageSink& sink() {
    // An installed sink wins over the default one, and standard error serves when both pointers
    // are null, so callers can use the reference without a check.
    if (currentSink)
        return *currentSink;
    return defaultSink ? *defaultSink : standardError;
}

} // namespace

void setDefaultMessageSink(MessageSink* newDefault) {
    defaultSink = newDefault;
}

MessageSink* setMessageSink(MessageSink* newSink) {
    MessageSink* previous = currentSink;
    currentSink = newSink;
    return previous;
}

void showMessage(const QString& text) {
    messageBox(text, QString(), MessageButtons::Ok, MessageIcon::None);
}

MessageResult showMessage(const Message& message) {
    return sink().show(message);
}

QString supportDetail(const QString& where) {
    return QStringLiteral("Datos para el soporte técnico:\nOrigen del mensaje: ") + where;
}

// The detail field stays empty on this path; a caller with details fills a Message itself.
MessageResult messageBox(const QString& text, const QString& caption, MessageButtons buttons,
                         MessageIcon icon) {
    return showMessage(Message{text, caption, buttons, icon});
}

MessageRecorder::MessageRecorder()
    : previous_(setMessageSink(this)) {}

// Recorders that overlap must go in reverse order of creation, since each puts back the sink it
// found when it was built.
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
