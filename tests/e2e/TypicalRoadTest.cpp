/*
 * Drives the loaded module's window with synthetic key, mouse and menu input, then checks the
 * outcome in the database, the exported files and the recorded messages. The first test follows
 * one chain from entry through its line, report and resize to the unload; the other two leave a
 * description unsaved and answer the question that closing raises. Sessions are not shared between
 * tests, and blocking dialogs are dealt with by a step or an answer set beforehand.
 */
#include "ModuleSession.h"
#include "platform/controls/DBGrid.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/runtime/MessageBox.h"
#include "suite/form/TfrmFormaMaestro.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using e2e::ModuleSession;

QString pdfText(const QString& file) {
    // The final argument makes pdftotext write to standard output. If the tool cannot start, the
    // result is empty and the text checks on it fail.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

/// Types text as key events, accents included (QTest's own typing knows only ASCII).
void type(QWidget* w, const QString& text) {
    // Each character travels as the event's text with no real key code, so ñ arrives as it is; a
    // character outside the basic plane would be split into two events.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

TEST(TypicalRoad, ChainWithAPickedEmployeeIsSavedReportedAndUnloaded) {
    ModuleSession s;
    s.load();
    TfrmFormaMaestro* form = s.form();
    ASSERT_NE(form, nullptr);
    // The number the new chain is expected to get: a highest number of 41 gives 42, and with no
    // chains MAX is NULL, which reads as 0 and gives 1. The queries below look the chain up by it.
    const int next =
        s.db().scalar(QStringLiteral("SELECT MAX(COD_CADE) FROM NM_TIVAR WHERE COD_EMPR = 1")).toInt() + 1;

    // A new chain: Insert on the list, the description typed, Ctrl+S.
    auto* list = s.child("DBGFrm");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Insert);
    auto* description = s.child<QLineEdit>("DBEdit2");
    description->setFocus();
    const QString text = QStringLiteral("Traslado de fin de año");
    type(description, text);
    // The save is sent with the focus still in the edit, so it has to pick up text that no focus
    // change has committed.
    QTest::keyClick(description, Qt::Key_S, Qt::ControlModifier);
    const QString header =
        QStringLiteral("SELECT DES_CADE FROM NM_TIVAR WHERE COD_EMPR = 1 AND COD_CADE = %1 AND "
                       "COD_CONS = -1")
            .arg(next);
    EXPECT_EQ(s.db().scalar(header).toString(), text);

    // A line: Insert in the line grid, the employee column's ellipsis, part of a surname, Enter.
    auto* lines = s.child<platform::DBGrid>("DBGDetalle");
    lines->setFocus();
    QTest::keyClick(lines, Qt::Key_Insert);
    lines->setCurrentIndex(lines->model()->index(lines->currentIndex().row(), 1));
    // Armed before the click below, which does not return until the dialog closes. The step works
    // from inside the dialog's loop, and Return there has to take the match over and end it.
    ModuleSession::onNextModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->objectName(), QStringLiteral("Captura"));
        auto* field = dialog->findChild<QComboBox*>(QStringLiteral("CmbCampos"));
        auto* search = dialog->findChild<QLineEdit*>(QStringLiteral("edtBusqueda"));
        ASSERT_TRUE(field && search);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Down); // the surname column
        search->setFocus();
        QTest::keyClicks(search, QStringLiteral("garc"));
        QTest::keyClick(search, Qt::Key_Return);
    });
    QTest::mouseClick(lines->editButton(), Qt::LeftButton);
    platform::DataSet* detail = lines->dataSource()->dataSet();
    EXPECT_TRUE(detail->fieldByName(QStringLiteral("DtfApeEmpl"))
                    ->asString()
                    .startsWith(QStringLiteral("Garc"), Qt::CaseInsensitive));
    EXPECT_FALSE(detail->fieldByName(QStringLiteral("DtfNomEmpl"))->asString().isEmpty());
    const QString employee = detail->fieldByName(QStringLiteral("COD_EMPL"))->asString();
    const QString contract = detail->fieldByName(QStringLiteral("NRO_CONT"))->asString();
    QTest::keyClick(lines, Qt::Key_S, Qt::ControlModifier);

    // The rows read back from the database.
    const QString line = QStringLiteral("SELECT COD_EMPL, NRO_CONT, COD_CONS, DES_CADE FROM NM_TIVAR WHERE "
                                        "COD_EMPR = 1 AND COD_CADE = %1 AND COD_CONS > -1")
                             .arg(next);
    QSqlQuery q(s.db().sql());
    ASSERT_TRUE(q.exec(line));
    ASSERT_TRUE(q.next());
    // Compared as whole-number text, so the numeric type the driver returns does not matter.
    EXPECT_EQ(QString::number(q.value(0).toLongLong()), employee);
    EXPECT_EQ(q.value(1).toString(), contract);
    EXPECT_EQ(q.value(2).toInt(), 0); // the header was on the server first
    EXPECT_EQ(q.value(3).toString(), text);
    EXPECT_FALSE(q.next());

    // The report, exported to PDF and to a spreadsheet from its preview.
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("cadenas.pdf")),
                  xlsx = out.filePath(QStringLiteral("cadenas.xlsx"));
    s.exportReport(pdf, xlsx);
    const QString report = pdfText(pdf);
    EXPECT_TRUE(report.contains(text)) << report.toStdString();
    EXPECT_TRUE(report.contains(contract));
    QFile sheet(xlsx);
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    // An xlsx file is a ZIP archive, which begins with the letters PK; the cell contents are not
    // checked.
    EXPECT_EQ(sheet.read(2), QByteArray("PK"));

    // Resize, then unload: the window is gone and nothing went to the error handler.
    s.module().CambiarTamano(800, 600);
    QApplication::processEvents();
    EXPECT_EQ(s.window()->size(), QSize(800, 600));
    s.unload();
    // The session holds the window through a QPointer, which turns null when the widget is
    // destroyed.
    EXPECT_EQ(s.window(), nullptr);
    EXPECT_TRUE(s.errors().isEmpty()) << s.errors().join(QLatin1Char('\n')).toStdString();
}

} // namespace

namespace {

// The unload cannot be refused: it offers save or discard only, and does what the clerk answers.
TEST(TypicalRoad, UnloadWithAnUnsavedChangeSavesOrDiscardsItAsAnswered) {
    for (const platform::MessageResult answer : {platform::MessageResult::Yes, platform::MessageResult::No}) {
        SCOPED_TRACE(int(answer));
        ModuleSession s;
        s.load();
        const QString typed = QStringLiteral("Cambio al descargar");
        auto* description = s.child<QLineEdit>("DBEdit2");
        description->setFocus();
        QTest::keyClick(description, Qt::Key_F2);
        // Selects the old description so that the typed text replaces it; the count below compares
        // the whole field, so leftover text would give 0.
        QTest::keyClick(description, Qt::Key_A, Qt::ControlModifier);
        type(description, typed);
        // Cleared and answered before the unload, because the question comes up inside it and
        // exactly one message is expected.
        s.messages().clear();
        s.messages().setAnswer(answer);

        s.unload();

        ASSERT_EQ(s.messages().messages().size(), 1) << s.messages().texts().join(u'\n').toStdString();
        EXPECT_EQ(s.messages().messages()[0].text,
                  QStringLiteral("Hay cambios sin grabar. ¿Desea grabarlos antes de cerrar?"));
        EXPECT_EQ(s.messages().messages()[0].buttons, platform::MessageButtons::YesNo);
        QSqlQuery q(s.db().sql());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR WHERE DES_CADE = ?"));
        q.addBindValue(typed);
        ASSERT_TRUE(q.exec() && q.next());
        // Yes must leave one row with the typed text, No none; the database belongs to the
        // session, so it can still be queried after the module is unloaded.
        EXPECT_EQ(q.value(0).toInt(), answer == platform::MessageResult::Yes ? 1 : 0);
        EXPECT_TRUE(s.errors().isEmpty()) << s.errors().join(u'\n').toStdString();
    }
}

// Archivo > Salir with the window in a host's frame leaves the frame, not an empty frame; unsaved work
// is asked about first, and Cancel stays.
TEST(TypicalRoad, SalirInAHostsFrameClosesTheFrameOnceUnsavedWorkIsSettled) {
    ModuleSession s;
    s.load();
    QMainWindow frame;
    QWidget* window = s.window();
    frame.setCentralWidget(window);
    frame.show();
    auto* description = s.child<QLineEdit>("DBEdit2");
    description->setFocus();
    QTest::keyClick(description, Qt::Key_F2);
    QTest::keyClick(description, Qt::Key_A, Qt::ControlModifier);
    type(description, QStringLiteral("Sin grabar al salir"));
    auto* salir = s.child<QAction>("Salir1");
    s.messages().clear();
    s.messages().setAnswer(platform::MessageResult::Cancel);
    salir->trigger();
    EXPECT_TRUE(frame.isVisible());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(s.messages().texts(),
              QStringList{QStringLiteral("Hay cambios sin grabar. ¿Desea grabarlos antes de cerrar?")});
    // Cancel left the change pending, so the same action has to ask again; No now drops it and
    // lets the frame close.
    s.messages().setAnswer(platform::MessageResult::No);
    salir->trigger();
    EXPECT_FALSE(frame.isVisible());
    // Takes the window back from the frame, which has owned it since setCentralWidget; otherwise
    // the frame, destroyed before s, would delete it ahead of the module's unload.
    frame.takeCentralWidget();
    EXPECT_TRUE(s.errors().isEmpty()) << s.errors().join(u'\n').toStdString();
}

} // namespace
