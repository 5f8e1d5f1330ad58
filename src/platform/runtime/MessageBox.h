#pragma once
// Platform runtime: MessageButtons, MessageResult, MessageIcon, Message, MessageSink, MessageRecorder.

#include "platform/runtime/Export.h"

#include <QList>
#include <QString>

namespace platform {

/// Button sets and answers of a message box, with the values the classic message-box API uses.
enum class MessageButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MessageResult { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };
enum class MessageIcon { None, Error, Question, Warning, Information };

/// One message as shown to a person.
struct Message {
    QString text;
    QString caption;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    /// Shown only on request (the box's details): where an error came from, for whoever diagnoses it.
    QString detail;
};

/// Where messages go. The widget library's sink, the default wherever it is loaded, shows a modal
/// QMessageBox; without it messages go to the standard error stream.
class WX_EXPORT MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual MessageResult show(const Message& message) = 0;
};

/// Installs a sink for the whole process; null restores the default. Returns the previous sink
/// (null when it was the default). The caller keeps ownership.
WX_EXPORT MessageSink* setMessageSink(MessageSink* sink);

/// The sink used while none is installed with setMessageSink; null restores the standard error stream.
WX_EXPORT void setDefaultMessageSink(MessageSink* sink);

/// Shows a text with an OK button and no caption of its own.
WX_EXPORT void showMessage(const QString& text);
/// Shows a message, details included, and returns the button pressed.
WX_EXPORT MessageResult showMessage(const Message& message);
/// Shows a message and returns the button pressed.
WX_EXPORT MessageResult messageBox(const QString& text, const QString& caption,
                                   MessageButtons buttons = MessageButtons::Ok,
                                   MessageIcon icon = MessageIcon::None);
/// The details of an error: where it came from, labelled as being for support.
WX_EXPORT QString supportDetail(const QString& where);

/// For tests: while it lives, every message is recorded instead of shown and answered with a preset
/// button (OK unless told otherwise). Restores the previous sink when it goes.
class WX_EXPORT MessageRecorder : public MessageSink {
public:
    MessageRecorder();
    ~MessageRecorder() override;
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    MessageResult show(const Message& message) override;

    void setAnswer(MessageResult answer) { answer_ = answer; }
    const QList<Message>& messages() const { return messages_; }
    /// The texts of all messages, in order.
    QStringList texts() const;
    void clear() { messages_.clear(); }

private:
    MessageSink* previous_;
    MessageResult answer_ = MessageResult::Ok;
    QList<Message> messages_;
};

} // namespace platform
