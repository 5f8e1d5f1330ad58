#include "suite/providers/SaveTransaction.h"

#include "platform/runtime/Errors.h"
#include "suite/providers/ChainsChannel.h"
#include "suite/providers/SDCOMConnection.h"
#include "suite/sql/DriverConnections.h"
#include "suite/sql/SavePipeline.h"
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
            // The begin, the bound of the wait for another workstation's save and the numbering lock
            // (the company's row, made on its first save) open the pipeline sent with the commit.
            pipeline_ = std::make_unique<SavePipeline>();
            const QString wait = QString::number(runner.link()->bounds().saveWaitMs);
            pipeline_->add({runner.link()->dialect().beginWrite(), {}});
            pipeline_->add({QStringLiteral("SELECT set_config('lock_timeout', $1, true)"), {wait}});
            pipeline_->add(
                {QStringLiteral("INSERT INTO GN_BLOQU (COD_EMPR) VALUES ($1) ON CONFLICT DO NOTHING"),
                 {company}});
            pipeline_->add(
                {QStringLiteral("SELECT 1 FROM GN_BLOQU WHERE COD_EMPR = $1 FOR UPDATE"), {company}});
            unit_ = std::make_unique<WriteUnit>(runner, [] {});
            runner.defer(pipeline_.get());
        }
    } catch (...) {
        raise(std::current_exception());
    }
}

SaveTransaction::~SaveTransaction() {
    unit_.reset();
    // Once committed the runner is out of the transaction, and deferred() no longer names the pipeline:
    // it must still forget it, or the next write of another kind would send its freed statements.
    if (pipeline_)
        runner_.stopDeferring(pipeline_.get());
}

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

std::optional<QString> SaveTransaction::landed(SDCOMConnection& connection, const QString& token) {
    StatementRunner& runner = connection.runner();
    try {
        const QList<QVector<QVariant>> found =
            runner.rows(QStringLiteral("SELECT NUM_GRAB FROM GN_GRABA WHERE TOK_GRAB = ?"), {token});
        if (found.isEmpty())
            return std::nullopt;
        return found.first().value(0).toString();
    } catch (const SqlFailure& f) {
        runner.raise(f.error(), connection.objectName());
    }
}

void SaveTransaction::commit(const QString& token, const QVariant& company, const QStringList& settings) {
    try {
        const SqlDialect& dialect = runner_.link()->dialect();
        // The settings' names are the saver's own; the values are the server's.
        QStringList numbers;
        for (const QString& setting : settings)
            numbers << QStringLiteral("current_setting('%1')").arg(setting);
        const QString recorded = numbers.isEmpty()
                                     ? QStringLiteral("''")
                                     : QStringLiteral("concat_ws(',', %1)").arg(numbers.join(u','));
        std::vector<PgStatement> along{
            {QStringLiteral("INSERT INTO GN_GRABA (TOK_GRAB, COD_EMPR, NUM_GRAB) VALUES (%1, %2, %3)")
                 .arg(dialect.placeholder(1), dialect.placeholder(2), recorded),
             {token, company}}};
        if (dialect.isPostgres())
            along.push_back(chainsChangedNotice(company));
        unit_->commit(along);
    } catch (const PipelineRefusal& refusal) {
        unit_.reset();
        try {
            // Its handler's error (which may read again to tell why), or else the server's.
            if (pipeline_)
                pipeline_->refused(refusal.at(), refusal.error());
        } catch (...) {
            raise(std::current_exception());
        }
        raise(std::current_exception());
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
