#pragma once

#include "ModalScript.h"
#include "platform/runtime/MessageBox.h"
#include "support/TestDatabase.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

#include <ostream>

class QDialog;

/// Texts in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

class TFrmNmTivar;
namespace platform {
class DataSet;
}
namespace report {
class PreviewWindow;
}

/// Runs `action`; every modal dialog that comes up meanwhile is handed to `step` (default: rejected)
/// and closed if the step left it open. Returns how many came up.
int whileModal(const std::function<void()>& action, const std::function<void(QDialog&)>& step = {});

/// Runs `action`; each time the report preview is up with its pages prepared (it prepares inside its
/// own event processing), hands it to `step` and closes it. Returns how many times.
int whilePreview(const std::function<void()>& action,
                 const std::function<void(report::PreviewWindow&)>& step);

/// The module loaded over the demo database (companies 1 to 3, chains 1 to 4 of company 1, employees
/// with active and inactive contracts), the session user allowed companies 1 and 2, company 1 current.
/// Messages, and errors as the application's default handler shows them, are recorded; the module is
/// unloaded afterwards.
class WindowFixture : public ::testing::Test {
protected:
    WindowFixture();
    ~WindowFixture() override;

    /// Loads the module through the loader, as the entry points do, for the company the session names
    /// (none when empty); the window is FrmNmTivar.
    TFrmNmTivar& load(const QString& company = QStringLiteral("1"));
    /// The session's database login (SQLite has none: a suite user stands in).
    QString user() const;
    /// The chain headers and the current chain's lines.
    platform::DataSet& headers() const;
    platform::DataSet& lines() const;
    /// Moves the list to the chain of this number.
    void goToChain(int chain) const;
    /// Shows the window in record view, ready for clicks.
    void showRecordView(TFrmNmTivar& w) const;
    /// Makes `column` the line grid's current column and clicks its "..." button, as a person does.
    static void clickEllipsis(TFrmNmTivar& w, int column = 1);
    /// One active contract of company `company` as "employee|contract", in key order.
    QStringList activeContracts(int company) const;

    testsupport::TestDatabase db;
    /// The texts of the error boxes shown so far.
    QStringList errors() const;

    platform::MessageRecorder messages;
};
