#pragma once

#include "ModalScript.h"
#include "platform/data/DataSet.h"
#include "platform/runtime/MessageBox.h"
#include "suite/controls/TWPField.h"
#include "suite/providers/SDCOMConnection.h"
#include "support/TestDatabase.h"
#include "valuelist/TCaptura.h"

#include <gtest/gtest.h>
#include <memory>

/// The value-list dialog of a loaded module over a test database of a few employees of company 1 with
/// active contracts (and one inactive), a picker with the chain window's kind of definition, and a
/// target record being inserted. Messages are recorded.
class ValueListFixture : public ::testing::Test {
protected:
    ValueListFixture();
    ~ValueListFixture() override;

    /// The picker's list: every employee of company 1 with an active contract, four columns.
    static QStringList contractQuery();
    /// Opens the list through the opener while `script` acts on the dialogs; fails the test when a
    /// step did not run.
    bool open(ModalScript& script);
    /// As open(), with one step on the value list.
    bool openWith(const std::function<void(TCaptura&)>& step);

    /// Row (0-based) of the list whose column has this text value; -1 when none.
    int rowOf(const char* column, const QString& text) const;
    /// Text value of a column on the current row of the list.
    QString current(const char* column) const;
    /// Double-clicks a row of the list grid, as a person does.
    void doubleClickRow(int row) const;

    testsupport::TestDatabase db;
    std::unique_ptr<SDCOMConnection> connection;
    platform::MessageRecorder messages;
    std::unique_ptr<platform::DataSet> target;
    std::unique_ptr<TWPField> picker;
    TCaptura* dialog = nullptr;
};
