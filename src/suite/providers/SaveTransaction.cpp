#include "suite/providers/SaveTransaction.h"

#include "platform/runtime/Errors.h"
#include "suite/providers/SDCOMConnection.h"
#include "suite/sql/DriverConnections.h"
#include "suite/sql/SqlFailure.h"
#include "suite/sql/StatementRunner.h"
#include "suite/sql/WriteUnit.h"

SaveTransaction::SaveTransaction(SDCOMConnection& connection, const QString& numberingScope)
    : connection_(connection)
    , runner_(connection.runner()) {
    try {
        StatementRunner& runner = runner_;
        if (!runner.link()->dialect().isPostgres()) {
            // SQLite's write lock, taken at the begin, serialises every numbering.
            unit_ = std::make_unique<WriteUnit>(runner);
        } else {
            unit_ = std::make_unique<WriteUnit>(runner, [&] {
                // The begin and the numbering lock in one round trip.
                const QString lock = QStringLiteral("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))");
                for (const PgOutcome& o :
                     runner.pipeline({{runner.link()->dialect().beginWrite(), {}}, {lock, {numberingScope}}}))
                    if (o.refusal)
                        throw SqlFailure(*o.refusal);
            });
        }
    } catch (...) {
        raise(std::current_exception());
    }
}

SaveTransaction::~SaveTransaction() = default;

QList<QVector<QVariant>> SaveTransaction::rows(const QString& text, const QVector<QVariant>& values) {
    try {
        return runner_.rows(text, values);
    } catch (...) {
        raise(std::current_exception());
    }
}

void SaveTransaction::commit() {
    try {
        unit_->commit();
    } catch (...) {
        raise(std::current_exception());
    }
}

void SaveTransaction::raise(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SqlFailure& f) {
        unit_.reset();
        runner_.raise(f.error(), connection_.objectName());
    }
}
