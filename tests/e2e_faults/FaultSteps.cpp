/*
 * Drives the chain form with key events and reads the outcome back by direct SQL, so a test can
 * compare the screen with the database. startChain() leaves a typed but unsaved chain, pressSave()
 * sends the save, and storedDescription() and rowCounts() show what reached the tables.
 */
#include "FaultSteps.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

namespace e2e_faults {

void type(QWidget* widget, const QString& text) {
    // The key code stays unknown; the character travels as the event's text, which is what a line
    // edit inserts.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void waitUntil(const std::function<bool()>& done, int ms) {
    // A time-out is not reported, so the caller checks the condition itself. With ms = 1000 there
    // are at most 50 waits.
    for (int waited = 0; !done() && waited < ms; waited += 20)
        QTest::qWait(20);
}

// A modal dialog that closed leaves the offscreen window inactive, and an inactive window has no
// focus widget: the frame would not see the text still in an edit box.
void activate(e2e::ModuleSession& session) {
    QApplication::setActiveWindow(session.window());
    waitUntil([&] { return session.window()->isActiveWindow(); }, 1000);
}

void pressSave(e2e::ModuleSession& session) {
    activate(session);
    auto* description = session.child<QLineEdit>("DBEdit2");
    description->setFocus();
    QTest::keyClick(description, Qt::Key_S, Qt::ControlModifier);
}

int startChain(e2e::ModuleSession& session, const QString& description) {
    // With no chains the maximum is null, which converts to 0, so the result is 1. It is read
    // before the save and holds only while no other session stores a chain first.
    const int next =
        session.db().scalar(QStringLiteral("SELECT MAX(COD_CADE) FROM NM_TIVAR WHERE COD_EMPR = 1")).toInt() +
        1;
    activate(session);
    QWidget* list = session.child("DBGFrm");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Insert);
    auto* edit = session.child<QLineEdit>("DBEdit2");
    edit->setFocus();
    type(edit, description);
    return next;
}

QVariant storedDescription(const testsupport::TestDatabase& db, int number) {
    return storedDescription(db.sql(), number);
}

QVariant storedDescription(const QSqlDatabase& db, int number) {
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "SELECT DES_CADE FROM NM_TIVAR WHERE COD_EMPR = 1 AND COD_CADE = ? AND COD_CONS = -1"));
    q.addBindValue(number);
    if (!q.exec()) {
        ADD_FAILURE() << "cannot read chain " << number;
        return {};
    }
    return q.next() ? q.value(0) : QVariant();
}

QMap<QString, int> rowCounts(const testsupport::TestDatabase& db) {
    static const QStringList tables{QStringLiteral("GN_EMPRE"), QStringLiteral("GN_UEMPR"),
                                    QStringLiteral("BI_EMPLE"), QStringLiteral("NM_CONTR"),
                                    QStringLiteral("NM_TIVAR"), QStringLiteral("GN_NOTAS"),
                                    QStringLiteral("GN_ERROR")};
    QMap<QString, int> counts;
    for (const QString& table : tables) {
        const QVariant n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        // -1 marks a count that could not be read, so it is not taken for an empty table.
        counts.insert(table, n.isValid() ? n.toInt() : -1);
    }
    return counts;
}

} // namespace e2e_faults
