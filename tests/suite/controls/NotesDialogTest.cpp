/*
 * Drives the notes dialog by keyboard and mouse over a list held in memory. The dialog gets two
 * callbacks, one that returns the notes and one that adds a note, so the tests can compare what it
 * shows in its grid with what was really kept. A refusal is raised as an exception from the second
 * callback and must arrive at the application's error handler, leaving the typed note in place.
 */
#include "platform/runtime/Application.h"
#include "platform/runtime/Errors.h"
#include "suite/controls/TFrmNotas.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

/// The notes dialog over a list kept in the test: what the dialog adds lands there, unless `refusal`
/// is set, when the add raises it as the notes button does for a note it does not keep.
class NotesDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // For the platform's own errors message() is recorded, so a test can compare it with the
        // refusal text exactly.
        platform::application().setErrorHandler([this](const std::exception& e) {
            const auto* error = dynamic_cast<const platform::Error*>(&e);
            errors.append(error ? error->message() : QString::fromUtf8(e.what()));
        });
        kept = {{1, QDateTime(QDate(2026, 3, 2), QTime(9, 30)), QStringLiteral("CLERK1"),
                 QStringLiteral("Revisar el contrato"), true}};
        dialog = std::make_unique<TFrmNotas>(
            QStringLiteral("Cadenas"), [this] { return kept; },
            [this](const QString& texto, bool alerta) {
                // Thrown before the append, so a refused note leaves `kept` unchanged.
                if (!refusal.isEmpty())
                    throw platform::DatabaseError(refusal);
                // Numbers follow the list's size: with one note kept, the next becomes number 2.
                kept.append({int(kept.size()) + 1, QDateTime::currentDateTime(), QStringLiteral("CLERK1"),
                             texto, alerta});
            });
    }
    void TearDown() override { platform::application().setErrorHandler({}); }

    QString cell(int row, int column) const { return dialog->GrdNotas->item(row, column)->text(); }

    QList<Nota> kept;
    QString refusal;
    QStringList errors;
    // Declared last and so destroyed first, while the list its callbacks read still exists.
    std::unique_ptr<TFrmNotas> dialog;
};

TEST_F(NotesDialog, AddsTheTypedNoteWithItsAlertAndShowsTheListAgainWithAnEmptyBox) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Notas / Alertas - Cadenas"));
    ASSERT_EQ(dialog->GrdNotas->rowCount(), 1);
    EXPECT_EQ(cell(0, 1), QStringLiteral("CLERK1"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("SI"));

    QTest::keyClicks(dialog->MemNota, QStringLiteral("Llamar al empleado"));
    dialog->ChkAlerta->setChecked(false);
    QTest::mouseClick(dialog->BtnAgregar, Qt::LeftButton);

    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[1].texto, QStringLiteral("Llamar al empleado"));
    EXPECT_FALSE(kept[1].alerta);
    ASSERT_EQ(dialog->GrdNotas->rowCount(), 2);
    // The alert column shows SI or NO; unchecking the box before adding must give NO here.
    EXPECT_EQ(cell(1, 2), QStringLiteral("NO"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("Llamar al empleado"));
    EXPECT_TRUE(dialog->MemNota->toPlainText().isEmpty());
}

TEST_F(NotesDialog, ARefusedNoteKeepsItsTextAndAlertAndSaysWhy) {
    refusal = QStringLiteral("Grabe el registro antes de agregarle notas.");
    QTest::keyClicks(dialog->MemNota, QStringLiteral("Pendiente"));
    dialog->ChkAlerta->setChecked(true);
    QTest::mouseClick(dialog->BtnAgregar, Qt::LeftButton);

    EXPECT_EQ(errors, QStringList{refusal});
    EXPECT_EQ(kept.size(), 1);
    EXPECT_EQ(dialog->GrdNotas->rowCount(), 1);
    EXPECT_EQ(dialog->MemNota->toPlainText(), QStringLiteral("Pendiente"));
    EXPECT_TRUE(dialog->ChkAlerta->isChecked());
}

} // namespace
