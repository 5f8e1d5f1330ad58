#include "suite/providers/SaveTransaction.h"

#include "platform/runtime/Errors.h"
#include "suite/providers/SDCOMConnection.h"
#include "suite/sql/DriverConnections.h"
#include "suite/sql/PgWriter.h"
#include "suite/sql/SqlFailure.h"
#include "suite/sql/TransactionGuard.h"

#include <QSqlQuery>

namespace {

QSqlQuery run(DriverConnections& link, const QString& text, const QVector<QVariant>& values) {
    DriverConnections::beforeWrite(text);
    link.traffic().note(1, 1);
    QSqlQuery q(link.readWrite());
    q.setForwardOnly(true);
    if (q.prepare(text)) {
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (q.exec())
            return q;
    }
    throw SqlFailure(q.lastError());
}

} // namespace

SaveTransaction::SaveTransaction(SDCOMConnection& connection, const QString& numberingScope)
    : connection_(connection) {
    DriverConnections& link = connection_.link();
    try {
        guard_ =
            std::make_unique<TransactionGuard>(link.readWrite(), link.dialect().beginWrite(), link.traffic());
        connection_.setSaveTransaction(guard_.get());
        if (link.dialect().isPostgres()) {
            const QString lock = QStringLiteral("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))");
            DriverConnections::beforeWrite(lock);
            link.traffic().note(1, 1);
            const std::vector<PgOutcome> taken = writePostgres(link.readWrite(), {{lock, {numberingScope}}});
            if (taken.front().refusal)
                throw SqlFailure(*taken.front().refusal);
        }
    } catch (...) {
        raise(std::current_exception());
    }
}

SaveTransaction::~SaveTransaction() {
    connection_.setSaveTransaction(nullptr);
}

QList<QVariant> SaveTransaction::column(const QString& text, const QVector<QVariant>& values) {
    try {
        DriverConnections& link = connection_.link();
        if (link.dialect().isPostgres()) {
            // Our own statements: every "?" is a mark.
            QString numbered;
            int mark = 0;
            for (const QChar c : text)
                numbered += c == u'?' ? QStringLiteral("$%1").arg(++mark) : QString(c);
            DriverConnections::beforeWrite(numbered);
            QList<QVariant> found;
            for (const QVector<QVariant>& row : link.read(numbered, values).rows)
                found.append(row.value(0));
            return found;
        }
        QSqlQuery q = run(link, text, values);
        QList<QVariant> found;
        while (q.next())
            found.append(q.value(0));
        return found;
    } catch (...) {
        raise(std::current_exception());
    }
}

void SaveTransaction::commit() {
    try {
        guard_->commit();
    } catch (...) {
        raise(std::current_exception());
    }
}

void SaveTransaction::raise(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SqlFailure& f) {
        connection_.raiseIfLost(f.error(), connection_.objectName());
        guard_.reset();
        connection_.setSaveTransaction(nullptr);
        const QString text = f.error().databaseText().isEmpty() ? f.error().text() : f.error().databaseText();
        throw platform::DatabaseError(QStringLiteral("La base de datos rechazó la operación: ") +
                                          text.trimmed(),
                                      connection_.objectName());
    }
}
