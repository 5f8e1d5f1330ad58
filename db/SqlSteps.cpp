/*
 * Runs SQL through QSqlQuery and turns driver failures into exceptions: exec and scalar both go
 * through run, which hands errors to fail. A Transaction begins in its constructor and rolls back
 * at scope exit unless commit succeeded.
 */
#include "SqlSteps.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <stdexcept>

namespace sqlsteps {

void fail(const QString& what, const QSqlError& error) {
    throw std::runtime_error(QString(what + QStringLiteral(": ") + error.text()).toStdString());
}

bool isPostgres(const QSqlDatabase& db) {
    return db.driverName() == QLatin1String("QPSQL");
}

QString quoted(const QSqlDatabase& db, const QString& identifier) {
    return db.driver()->escapeIdentifier(identifier, QSqlDriver::TableName);
}

namespace {

QSqlQuery run(QSqlDatabase& db, const QString& text, const QVariantList& values) {
    QSqlQuery q(db);
    // Without values the text is executed unprepared, so a ? in it is not taken for a placeholder.
    if (values.isEmpty()) {
        if (!q.exec(text))
            fail(text, q.lastError());
        return q;
    }
    if (!q.prepare(text))
        fail(text, q.lastError());
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bindValue(int(i), values.at(i));
    if (!q.exec())
        fail(text, q.lastError());
    return q;
}

} // namespace

void exec(QSqlDatabase& db, const QString& text, const QVariantList& values) {
    run(db, text, values);
}

QVariant scalar(QSqlDatabase& db, const QString& text, const QVariantList& values) {
    QSqlQuery q = run(db, text, values);
    // A null variant can also mean that the row's first column is NULL.
    return q.next() ? q.value(0) : QVariant();
}

Transaction::Transaction(QSqlDatabase& db)
    : db_(db) {
    if (!db_.transaction())
        fail(QStringLiteral("BEGIN"), db_.lastError());
}

Transaction::~Transaction() {
    if (!done_)
        db_.rollback();
}

void Transaction::commit() {
    // A failed COMMIT throws with done_ still false, so the destructor then attempts the rollback.
    if (!db_.commit())
        fail(QStringLiteral("COMMIT"), db_.lastError());
    done_ = true;
}

} // namespace sqlsteps
