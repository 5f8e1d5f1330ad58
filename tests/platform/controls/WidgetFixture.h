#pragma once

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/runtime/Application.h"

#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace widgettest {

/// A local chain-like set: an integer key, a name of 10 characters, a yes/no flag with its lookup word
/// over a two-row yes/no list, and a calculated upper-case name. Errors that reach the event guard are
/// recorded instead of shown; `window` hosts the controls under test.
class WidgetFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Shows the window and makes it active, so that focus moves as it does for a person.
    void showWindow();
    void appendRow(int id, const QString& name, const QString& flag);

    std::unique_ptr<platform::DataSet> siNo = std::make_unique<platform::DataSet>();
    std::unique_ptr<platform::DataSet> ds = std::make_unique<platform::DataSet>();
    platform::Field* id = nullptr;
    platform::Field* name = nullptr;
    platform::Field* flag = nullptr;
    platform::Field* flagWord = nullptr;
    platform::Field* upperName = nullptr;
    std::unique_ptr<platform::DataSource> source;
    std::unique_ptr<QWidget> window;
    QStringList errors;
};

} // namespace widgettest
