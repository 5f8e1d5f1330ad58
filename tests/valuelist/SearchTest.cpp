/*
 * Drives the value list's search edit, value edit, field combo and arrow keys with real key and
 * mouse events, and checks which row becomes current. The combo decides which column is searched
 * and starts at COD_EMPL, so tests on surnames choose another entry first. Number columns match
 * only a whole number, while text columns match a beginning, ignoring case and accents. Results
 * are copied inside the callback, before the button click that closes the list.
 */
#include "ValueListFixture.h"
#include "platform/data/Field.h"
#include "suite/controls/TWendaxDBgrid.h"
#include "suite/controls/TWsCmbCodigo.h"
#include "suite/providers/SClientDataSet.h"
#include "valuelist/DllUForm.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using Search = ValueListFixture;

// Picks an entry of the field combo with the keyboard, as a person does.
void chooseColumn(TCaptura& d, int index) {
    // Moves downwards only, so an index at or above the current entry changes nothing. It must be
    // an existing entry: Down on the last one leaves the index as it is, and the loop would not
    // end.
    while (d.CmbCampos->currentIndex() < index)
        QTest::keyClick(d.CmbCampos, Qt::Key_Down);
}

TEST_F(Search, TypedPrefixFindsTheFirstMatchingSurnameInAnyCase) {
    QString found;
    int expectedRow = -1, currentRow = -1;
    openWith([&](TCaptura& d) {
        // Finds the expected row by a plain scan from the top, independent of the search, and
        // stops at the first match.
        for (int r = 0; r < d.CdsTmp->recordCount() && expectedRow < 0; ++r)
            if (d.CdsTmp->valueAt(r, d.CdsTmp->fieldByName(QStringLiteral("APE_EMPL")))
                    .toString()
                    .startsWith(QLatin1String("GAR"), Qt::CaseInsensitive))
                expectedRow = r;
        chooseColumn(d, 1);
        QTest::keyClicks(d.edtBusqueda, QStringLiteral("gAR"));
        found = current("APE_EMPL");
        // Record numbers count from 1 and the scan counts from 0, hence the subtraction.
        currentRow = d.CdsTmp->recNo() - 1;
        d.BitBtn2->click();
    });
    EXPECT_TRUE(found.startsWith(QLatin1String("gar"), Qt::CaseInsensitive)) << found.toStdString();
    EXPECT_EQ(currentRow, expectedRow);
}

// The chosen column's index, sorted on a worker thread once the list shows, finds the same row as one
// a key builds.
TEST_F(Search, ColumnIndexedWhileTheListShowsFindsTheFirstMatch) {
    int expectedRow = -1, currentRow = -1;
    openWith([&](TCaptura& d) {
        const platform::Field* surname = d.CdsTmp->fieldByName(QStringLiteral("APE_EMPL"));
        for (int r = 0; r < d.CdsTmp->recordCount() && expectedRow < 0; ++r)
            if (d.CdsTmp->valueAt(r, surname)
                    .toString()
                    .startsWith(QLatin1String("gar"), Qt::CaseInsensitive))
                expectedRow = r;
        chooseColumn(d, 1);
        QCoreApplication::processEvents(); // the idle moment: the index is read and handed to the worker
        // The keys follow at once without waiting for the worker, so the result has to be right
        // whether or not its index is ready.
        QTest::keyClicks(d.edtBusqueda, QStringLiteral("Gar"));
        currentRow = d.CdsTmp->recNo() - 1;
        d.BitBtn2->click();
    });
    // Without this check, two untouched values of -1 would count as equal.
    EXPECT_GE(expectedRow, 0);
    EXPECT_EQ(currentRow, expectedRow);
}

// Clerks type names without accents; the first row in the list's order whose surname begins with the
// text is found all the same, and a text no surname begins with says so and leaves the row.
TEST_F(Search, SurnamesAreFoundWithoutTheirAccentsAndAMissSaysSo) {
    struct Step {
        QString typed;
        QString surname;
        bool sayMiss;
    };
    // The steps share one open list and build on each other. "lopezz" passes through "lopez",
    // which finds the row, and its last letter then misses and must leave that row current. "Gar"
    // also fits Garza, but garcía comes earlier in the list.
    const Step steps[] = {{u"nunez"_qs, u"Núñez"_qs, false},
                          {u"GARC"_qs, u"garcía"_qs, false},
                          {u"Gar"_qs, u"garcía"_qs, false},
                          {u"lopez"_qs, u"López"_qs, false},
                          {u"lopezz"_qs, u"López"_qs, true}};
    openWith([&](TCaptura& d) {
        chooseColumn(d, 1);
        for (const Step& step : steps) {
            d.edtBusqueda->clear();
            QTest::keyClicks(d.edtBusqueda, step.typed);
            EXPECT_EQ(current("APE_EMPL"), step.surname) << step.typed.toStdString();
            EXPECT_EQ(d.LblSinCoincidencias->text().contains(step.typed), step.sayMiss)
                << step.typed.toStdString();
        }
        d.edtBusqueda->clear();
        EXPECT_TRUE(d.LblSinCoincidencias->text().isEmpty());
        d.BitBtn2->click();
    });
}

// A list opened again (as the query by example does) is searched in its new order, also when it holds
// as many rows as before.
TEST_F(Search, ReopenedListIsSearchedInItsNewOrder) {
    QString found;
    openWith([&](TCaptura& d) {
        chooseColumn(d, 1);
        QTest::keyClicks(d.edtBusqueda, QStringLiteral("gar"));
        d.CdsTmp->close();
        // Same rows, opposite order by code. The row count therefore gives no hint of the change,
        // and an index kept from the first opening would point at the wrong rows.
        d.CdsTmp->setSql({contractQuery().join(u' ') + QStringLiteral(" ORDER BY A.COD_EMPL DESC")});
        d.CdsTmp->open();
        d.edtBusqueda->clear();
        QTest::keyClicks(d.edtBusqueda, QStringLiteral("gar"));
        found = current("APE_EMPL");
        d.BitBtn2->click();
    });
    // In the usual order garcía comes first for this prefix; in descending order it is Garza.
    EXPECT_EQ(found, QStringLiteral("Garza"));
}

TEST_F(Search, LetterInANumberColumnIsTakenBackSilently) {
    QString text, value, row;
    openWith([&](TCaptura& d) {
        d.CdsTmp->moveTo(rowOf("COD_EMPL", QStringLiteral("1005")));
        // Filled beforehand to show that typing in the search edit empties the value edit.
        QTest::keyClicks(d.edtValor, QStringLiteral("77"));
        QTest::keyClicks(d.edtBusqueda, QStringLiteral("1a"));
        text = d.edtBusqueda->text();
        value = d.edtValor->text();
        row = current("COD_EMPL");
        d.BitBtn2->click();
    });
    EXPECT_EQ(text, QStringLiteral("1"));
    EXPECT_TRUE(value.isEmpty());
    EXPECT_EQ(row, QStringLiteral("1005")); // "1" matches no whole number
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(Search, WholeNumberMovesToItsRow) {
    QString row;
    openWith([&](TCaptura& d) {
        // The row moves only with the last digit, as "1", "10" and "100" equal no code. Reading
        // the contract number then confirms the row through a different column.
        QTest::keyClicks(d.edtBusqueda, QStringLiteral("1004"));
        row = current("NRO_CONT");
        d.BitBtn2->click();
    });
    EXPECT_EQ(row, QStringLiteral("C-1004"));
}

TEST_F(Search, ComboClickEmptiesBothEditsAndKeepsTheRow) {
    // Both texts start non-empty, so an empty result can only have come from the dialog.
    QString search = QStringLiteral("x"), value = QStringLiteral("x"), row;
    openWith([&](TCaptura& d) {
        QTest::keyClicks(d.edtBusqueda, QStringLiteral("1003"));
        // Typing here does not search: the row stays at 1003 and not 1001.
        QTest::keyClicks(d.edtValor, QStringLiteral("1001"));
        QTest::keyClick(d.CmbCampos, Qt::Key_Down);
        search = d.edtBusqueda->text();
        value = d.edtValor->text();
        row = current("COD_EMPL");
        d.BitBtn2->click();
    });
    EXPECT_TRUE(search.isEmpty());
    EXPECT_TRUE(value.isEmpty());
    EXPECT_EQ(row, QStringLiteral("1003"));
}

TEST_F(Search, ValueButtonSearchesOnlyWhenTheTextsDiffer) {
    QString afterEqual, afterDifferent, previous;
    openWith([&](TCaptura& d) {
        QTest::keyClicks(d.edtBusqueda, QStringLiteral("1002"));
        // Typed after the search text, because typing in the search edit would empty this one.
        QTest::keyClicks(d.edtValor, QStringLiteral("1002"));
        // If the button searched in spite of equal texts, it would bring the row back to 1002 and
        // the test would notice.
        QTest::keyClick(d.edtBusqueda, Qt::Key_Down); // the row moves away from the match
        QTest::mouseClick(d.SpeedButton1, Qt::LeftButton);
        afterEqual = current("COD_EMPL");
        d.edtValor->setText(QStringLiteral("1006"));
        QTest::mouseClick(d.SpeedButton1, Qt::LeftButton);
        afterDifferent = current("COD_EMPL");
        // Still holds 1002, not the 1006 that the button has just searched for.
        previous = gStBusqueda;
        d.BitBtn2->click();
    });
    EXPECT_NE(afterEqual, QStringLiteral("1002"));
    EXPECT_EQ(afterDifferent, QStringLiteral("1006"));
    EXPECT_EQ(previous, QStringLiteral("1002"));
}

TEST_F(Search, ArrowKeysInTheSearchEditMoveTheRow) {
    QList<int> rows;
    openWith([&](TCaptura& d) {
        rows.append(d.CdsTmp->recNo());
        QTest::keyClick(d.edtBusqueda, Qt::Key_Down);
        QTest::keyClick(d.edtBusqueda, Qt::Key_Down);
        rows.append(d.CdsTmp->recNo());
        QTest::keyClick(d.edtBusqueda, Qt::Key_Up);
        rows.append(d.CdsTmp->recNo());
        // From row 2 a page reaches past the end, so the move stops at the last of the six rows.
        // The grid's index counts from 0 and gets one added to compare it with the record number.
        QTest::keyClick(d.edtBusqueda, Qt::Key_PageDown);
        rows.append(d.CdsTmp->recNo());
        rows.append(d.DBGrid1->currentIndex().row() + 1);
        d.BitBtn2->click();
    });
    EXPECT_EQ(rows, (QList<int>{1, 3, 2, 6, 6}));
}

} // namespace
