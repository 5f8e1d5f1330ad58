#include "suite/providers/ChainsChannel.h"

#include "suite/providers/SDCOMConnection.h"
#include "suite/sql/DriverConnections.h"
#include "suite/sql/SqlFailure.h"
#include "suite/sql/StatementRunner.h"

QString chainsChannel(const QVariant& company) {
    return QStringLiteral("wx_chains_") + QString::number(company.toLongLong());
}

void notifyChainsChanged(SDCOMConnection& connection, const QVariant& company) {
    StatementRunner& runner = connection.runner();
    if (!runner.link()->dialect().isPostgres())
        return;
    // Sent as a write of the save, not as one of its reads: a read's savepoint is rolled back, and
    // the notice with it.
    try {
        for (const PgOutcome& o :
             runner.pipeline({{QStringLiteral("SELECT pg_notify($1, '')"), {chainsChannel(company)}}}))
            if (o.refusal)
                throw SqlFailure(*o.refusal);
    } catch (const SqlFailure& f) {
        runner.raise(f.error(), connection.objectName());
    }
}
