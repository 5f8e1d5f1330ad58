#include "suite/providers/SaveTransaction.h"

#include "platform/runtime/Errors.h"
#include "suite/providers/ChainsChannel.h"
#include "suite/providers/SDCOMConnection.h"
#include "suite/sql/DriverConnections.h"
#include "suite/sql/SqlFailure.h"
#include "suite/sql/StatementRunner.h"
#include "suite/sql/WriteUnit.h"

#include <QUuid>

SaveTransaction::SaveTransaction(SDCOMConnection& connection, const QVariant& company)
    : connection_(connection)
    , runner_(connection.runner()) {
    try {
        StatementRunner& runner = runner_;
        if (!runner.link()->dialect().isPostgres()) {
            // SQLite's write lock, taken at the begin, serialises every numbering.
            unit_ = std::make_unique<WriteUnit>(runner);
        } else {
            unit_ = std::make_unique<WriteUnit>(runner, [&] {
                // The begin, the bound of the wait for another workstation's save and the numbering lock
                // (the company's row, made on its first save) in one round trip.
                const QString wait = QString::number(runner.link()->bounds().saveWaitMs);
                for (const PgOutcome& o : runner.pipeline({
                         {runner.link()->dialect().beginWrite(), {}},
                         {QStringLiteral("SELECT set_config('lock_timeout', $1, true)"), {wait}},
                         {QStringLiteral(
                              "INSERT INTO GN_BLOQU (COD_EMPR) VALUES ($1) ON CONFLICT DO NOTHING"),
                          {company}},
                         {QStringLiteral("SELECT 1 FROM GN_BLOQU WHERE COD_EMPR = $1 FOR UPDATE"), {company}},
                     }))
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

QString SaveTransaction::newToken() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool SaveTransaction::landed(SDCOMConnection& connection, const QString& token) {
    StatementRunner& runner = connection.runner();
    try {
        const QList<QVector<QVariant>> found =
            runner.rows(QStringLiteral("SELECT COUNT(*) FROM GN_GRABA WHERE TOK_GRAB = ?"), {token});
        return !found.isEmpty() && found.first().value(0).toInt() > 0;
    } catch (const SqlFailure& f) {
        runner.raise(f.error(), connection.objectName());
    }
}

void SaveTransaction::commit(const QString& token, const QVariant& company) {
    try {
        const SqlDialect& dialect = runner_.link()->dialect();
        std::vector<PgStatement> along{
            {QStringLiteral("INSERT INTO GN_GRABA (TOK_GRAB, COD_EMPR) VALUES (%1, %2)")
                 .arg(dialect.placeholder(1), dialect.placeholder(2)),
             {token, company}}};
        if (dialect.isPostgres())
            along.push_back(chainsChangedNotice(company));
        unit_->commit(along);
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
