#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>

/// Acts on modal dialogs while their modal loops run: each step waits until the active modal widget
/// carries its object name, then runs. Polls with single-shot timers, so that a step may itself start
/// a nested modal loop. After a timeout every modal dialog is rejected and the test fails, so that a
/// wrong expectation never hangs the run.
class ModalScript {
public:
    using Step = std::function<void(QWidget*)>;

    ModalScript& on(const QString& objectName, Step step);
    /// Starts polling; call just before the code that opens the first dialog.
    void start();
    bool finished() const { return steps_.isEmpty(); }

private:
    void poll();

    QList<QPair<QString, Step>> steps_;
    QElapsedTimer clock_;
    QObject context_; // pending polls go with the script
};
