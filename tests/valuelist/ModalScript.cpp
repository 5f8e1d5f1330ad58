/*
 * Runs queued steps against modal dialogs from a chain of single-shot timers, each poll running at
 * most the front step.
 */
#include "ModalScript.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

ModalScript& ModalScript::on(const QString& objectName, Step step) {
    steps_.append({objectName, std::move(step)});
    return *this;
}

void ModalScript::start() {
    clock_.start();
    QTimer::singleShot(0, &context_, [this] { poll(); });
}

void ModalScript::poll() {
    if (steps_.isEmpty())
        return;
    QWidget* modal = QApplication::activeModalWidget();
    // The limit covers the whole script, since no step restarts the clock.
    if (clock_.elapsed() > 10000) {
        ADD_FAILURE() << "no modal dialog " << steps_.front().first.toStdString() << " came up";
        steps_.clear();
        while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
        return;
    }
    // Armed before the step runs, because a step that blocks in a nested dialog needs further
    // polls.
    QTimer::singleShot(5, &context_, [this] { poll(); });
    if (modal && modal->isVisible() && modal->objectName() == steps_.front().first) {
        const Step step = steps_.takeFirst().second;
        step(modal);
    }
}
