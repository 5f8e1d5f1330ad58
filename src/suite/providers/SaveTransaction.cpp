#include "suite/providers/SaveTransaction.h"

#include "platform/runtime/Errors.h"
#include "suite/providers/ConnectionMessages.h"
#include "suite/providers/SDCOMConnection.h"
#include "suite/sql/DriverConnections.h"
#include "suite/sql/PgWriter.h"
#include "suite/sql/SqlFailure.h"
#include "suite/sql/SqlTokens.h"
#include "suite/sql/TransactionGuard.h"

#include <QSqlQuery>
#include <QSqlRecord>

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
        if (!link.dialect().isPostgres()) {
            // SQLite's write lock, taken at the begin, serialises every numbering.
            guard_ = std::make_unique<TransactionGuard>(link.readWrite(), link.dialect().beginWrite(),
                                                        link.traffic());
        } else {
            guard_ = std::make_unique<TransactionGuard>(link.readWrite(), link.traffic(), [&] {
                // The begin and the numbering lock in one round trip.
                const QString lock = QStringLiteral("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))");
                const QString begin = link.dialect().beginWrite();
                DriverConnections::beforeWrite(begin);
                DriverConnections::beforeWrite(lock);
                link.traffic().note(2, 1);
                for (const PgOutcome& o :
                     writePostgres(link.readWrite(), {{begin, {}}, {lock, {numberingScope}}}))
                    if (o.refusal)
                        throw SqlFailure(*o.refusal);
            });
        }
        connection_.setSaveTransaction(guard_.get());
    } catch (...) {
        raise(std::current_exception());
    }
}

SaveTransaction::~SaveTransaction() {
    connection_.setSaveTransaction(nullptr);
}

QList<QVector<QVariant>> SaveTransaction::rows(const QString& text, const QVector<QVariant>& values) {
    try {
        DriverConnections& link = connection_.link();
        if (link.dialect().isPostgres()) {
            const QString numbered =
                sqlNumberMarks(sqlTokens(text), [&](int mark) { return link.dialect().placeholder(mark); });
            DriverConnections::beforeWrite(numbered);
            QList<QVector<QVariant>> found;
            for (const QVector<QVariant>& row : link.read(numbered, values).rows)
                found.append(row);
            return found;
        }
        QSqlQuery q = run(link, text, values);
        QList<QVector<QVariant>> found;
        while (q.next()) {
            QVector<QVariant> row;
            for (int i = 0; i < q.record().count(); ++i)
                row.append(q.value(i));
            found.append(row);
        }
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
        throw platform::DatabaseError(refusalMessage(f.error()), connection_.objectName());
    }
}
