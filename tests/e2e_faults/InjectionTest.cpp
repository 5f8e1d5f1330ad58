#include "FaultSteps.h"
#include "platform/controls/DBGrid.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "suite/form/TfrmFormaMaestro.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using e2e::ModuleSession;
using namespace e2e_faults;

// Text that would change what a statement does if it were pasted into SQL.
const QStringList kHostile{
    QStringLiteral("x' OR '1'='1"), QStringLiteral("'); DROP TABLE NM_TIVAR; --"),
    QStringLiteral("%' --"),        QStringLiteral("Robert\"); DELETE FROM BI_EMPLE; --"),
    QStringLiteral("\\'"),
};

QString joined(const QStringList& list) {
    return list.join(QLatin1Char('\n'));
}

/// The counts of `before` with `table` grown by `added` rows.
QMap<QString, int> plus(QMap<QString, int> before, const QString& table, int added) {
    before[table] += added;
    return before;
}

platform::DataSet* listDataSet(ModuleSession& s) {
    return s.form()->dtsFrm->dataSet();
}

// Query by example on the description, as typed in the criteria form of the chain list.
void queryByDescription(ModuleSession& s, const QString& value) {
    ModuleSession::onNextModal([&](QWidget* form) {
        ASSERT_EQ(form->objectName(), QStringLiteral("FrmQbe"));
        auto* edit = form->findChild<QLineEdit*>(QStringLiteral("EdtValorDES_CADE"));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->clear();
        type(edit, value);
        form->findChild<QAbstractButton*>(QStringLiteral("BtnAceptar"))->click();
    });
    s.child<QAbstractButton>("DBQbe1")->click();
}

// Each value saved as a chain's description comes back verbatim, and the query by example on it
// finds that chain and no other; nothing else in the database moves.
TEST(Injection, DescriptionAndQueryByExampleKeepTheTextAsData) {
    ModuleSession s;
    s.load();
    const QMap<QString, int> before = rowCounts(s.db());
    for (const QString& value : kHostile) {
        SCOPED_TRACE(value.toStdString());
        const int number = startChain(s, value);
        pressSave(s);
        EXPECT_EQ(storedDescription(s.db(), number).toString(), value);
        queryByDescription(s, value);
        platform::DataSet* list = listDataSet(s);
        ASSERT_TRUE(list->active());
        EXPECT_EQ(list->recordCount(), 1);
        EXPECT_EQ(list->fieldByName(QStringLiteral("DES_CADE"))->asString(), value);
    }
    EXPECT_EQ(rowCounts(s.db()), plus(before, QStringLiteral("NM_TIVAR"), int(kHostile.size())));
    EXPECT_TRUE(s.messages().texts().isEmpty()) << joined(s.messages().texts()).toStdString();
    EXPECT_TRUE(s.errors().isEmpty()) << joined(s.errors()).toStdString();
}

// A contract number typed in the line grid is checked against the employee's contracts: each
// value is refused as a contract that does not exist, and stays in the cell as typed (up to the
// column's width) for the clerk to correct.
TEST(Injection, ContractTypedInTheLineGridIsOnlyLookedUp) {
    ModuleSession s;
    s.load();
    const QMap<QString, int> before = rowCounts(s.db());
    const QString employee =
        s.db()
            .scalar(QStringLiteral("SELECT MIN(COD_EMPL) FROM NM_CONTR WHERE COD_EMPR = 1 "
                                   "AND IND_ACTI = 'A'"))
            .toString();
    auto* lines = s.child<platform::DBGrid>("DBGDetalle");
    platform::DataSet* detail = lines->dataSource()->dataSet();
    lines->setFocus();
    QTest::keyClick(lines, Qt::Key_Insert);
    detail->fieldByName(QStringLiteral("COD_EMPL"))->setAsString(employee);
    const int contractColumn = 4;
    for (const QString& value : kHostile) {
        SCOPED_TRACE(value.toStdString());
        s.messages().clear();
        const int errorsBefore = int(s.errors().size());
        // A refused text stays in its open editor, where the clerk types over it.
        auto* editor = lines->findChild<QLineEdit*>();
        if (!editor) {
            lines->setCurrentIndex(lines->model()->index(lines->currentIndex().row(), contractColumn));
            QTest::keyClick(lines, Qt::Key_F2);
            editor = lines->findChild<QLineEdit*>();
        }
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        type(editor, value);
        QTest::keyClick(editor, Qt::Key_Return);
        const QStringList said = s.messages().texts() + s.errors().mid(errorsBefore);
        ASSERT_EQ(said.size(), 1) << joined(said).toStdString();
        EXPECT_TRUE(said.front().contains(QStringLiteral("contrato no existe")))
            << said.front().toStdString();
        EXPECT_EQ(detail->fieldByName(QStringLiteral("NRO_CONT"))->asString(), value.left(12));
        EXPECT_EQ(rowCounts(s.db()), before);
    }
    detail->cancel();
}

// Employees whose surnames are the hostile values, each with an active contract, so that the value
// list has a row to find for each.
void hireHostileEmployees(const testsupport::TestDatabase& db) {
    for (qsizetype i = 0; i < kHostile.size(); ++i) {
        QSqlQuery q(db.sql());
        q.prepare(QStringLiteral(
            "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) VALUES (1, ?, ?, ?)"));
        q.addBindValue(900001 + i);
        q.addBindValue(QStringLiteral("Prueba"));
        q.addBindValue(kHostile[i]);
        ASSERT_TRUE(q.exec());
        q.prepare(QStringLiteral(
            "INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI) VALUES (1, ?, ?, 'A')"));
        q.addBindValue(900001 + i);
        q.addBindValue(QStringLiteral("C%1").arg(900001 + i));
        ASSERT_TRUE(q.exec());
    }
}

// The value list searches its rows on the client. On the surname column each value, typed in the
// incremental search or sent from the search by value, lands on the one employee of that surname;
// on the number column it does not convert and moves nothing. The list keeps all its rows and the
// database does not change.
TEST(Injection, ValueListSearchesTreatTheTextAsData) {
    ModuleSession s;
    hireHostileEmployees(s.db());
    s.load();
    const QMap<QString, int> before = rowCounts(s.db());
    auto* lines = s.child<platform::DBGrid>("DBGDetalle");
    lines->setFocus();
    QTest::keyClick(lines, Qt::Key_Insert);
    lines->setCurrentIndex(lines->model()->index(lines->currentIndex().row(), 1));
    bool searched = false;
    ModuleSession::onNextModal([&](QWidget* dialog) {
        ASSERT_EQ(dialog->objectName(), QStringLiteral("Captura"));
        auto* columns = dialog->findChild<QComboBox*>(QStringLiteral("CmbCampos"));
        auto* search = dialog->findChild<QLineEdit*>(QStringLiteral("edtBusqueda"));
        auto* byValue = dialog->findChild<QLineEdit*>(QStringLiteral("edtValor"));
        auto* send = dialog->findChild<QAbstractButton*>(QStringLiteral("SpeedButton1"));
        auto* rows = dialog->findChild<platform::DBGrid*>(QStringLiteral("DBGrid1"));
        ASSERT_TRUE(columns && search && byValue && send && rows);
        platform::DataSet* list = rows->dataSource()->dataSet();
        const int all = list->recordCount();
        // By surname the cursor lands on the value's employee; by number it stays on `row`.
        const auto expectOn = [&](bool bySurname, const QString& value, int row) {
            if (bySurname)
                EXPECT_EQ(list->fieldByName(QStringLiteral("APE_EMPL"))->asString(), value);
            else
                EXPECT_EQ(list->currentRow(), row);
        };
        // The number column first, then the surname column.
        for (const bool text : {false, true}) {
            columns->setFocus();
            if (text)
                QTest::keyClick(columns, Qt::Key_Down);
            for (const QString& value : kHostile) {
                SCOPED_TRACE(value.toStdString() + (text ? " by surname" : " by number"));
                const int row = list->currentRow();
                search->setFocus();
                search->clear();
                type(search, value);
                expectOn(text, value, row);
                // The search by value writes into the incremental search, which searches on a change.
                search->clear();
                list->first();
                byValue->setFocus();
                byValue->clear();
                type(byValue, value);
                QTest::mouseClick(send, Qt::LeftButton);
                expectOn(text, value, 0);
                EXPECT_EQ(list->recordCount(), all);
            }
        }
        searched = true;
        dialog->findChild<QAbstractButton*>(QStringLiteral("BitBtn2"))->click();
    });
    QTest::mouseClick(lines->editButton(), Qt::LeftButton);
    EXPECT_TRUE(searched);
    lines->dataSource()->dataSet()->cancel();
    EXPECT_EQ(rowCounts(s.db()), before);
    EXPECT_TRUE(s.errors().isEmpty()) << joined(s.errors()).toStdString();
}

// Each value typed as a note of the current chain is stored verbatim as one more note.
TEST(Injection, NoteTextIsStoredVerbatim) {
    ModuleSession s;
    s.load();
    const QMap<QString, int> before = rowCounts(s.db());
    const int last = s.db().scalar(QStringLiteral("SELECT COALESCE(MAX(COD_NOTA), 0) FROM GN_NOTAS")).toInt();
    ModuleSession::onNextModal([&](QWidget* dialog) {
        ASSERT_EQ(dialog->objectName(), QStringLiteral("FrmNotas"));
        auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("MemNota"));
        auto* add = dialog->findChild<QAbstractButton*>(QStringLiteral("BtnAgregar"));
        ASSERT_TRUE(text && add);
        for (const QString& value : kHostile) {
            text->setFocus();
            type(text, value);
            QTest::mouseClick(add, Qt::LeftButton);
        }
        dialog->findChild<QAbstractButton*>(QStringLiteral("BtnCerrar"))->click();
    });
    s.child<QAbstractButton>("WNotas")->click();
    QStringList stored;
    QSqlQuery q(s.db().sql());
    q.prepare(QStringLiteral("SELECT TEX_NOTA FROM GN_NOTAS WHERE COD_NOTA > ? ORDER BY COD_NOTA"));
    q.addBindValue(last);
    ASSERT_TRUE(q.exec());
    while (q.next())
        stored << q.value(0).toString();
    EXPECT_EQ(stored, kHostile);
    EXPECT_EQ(rowCounts(s.db()), plus(before, QStringLiteral("GN_NOTAS"), int(kHostile.size())));
    EXPECT_TRUE(s.messages().texts().isEmpty()) << joined(s.messages().texts()).toStdString();
    EXPECT_TRUE(s.errors().isEmpty()) << joined(s.errors()).toStdString();
}

} // namespace
