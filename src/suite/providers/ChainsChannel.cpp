#include "suite/providers/ChainsChannel.h"

#include "platform/runtime/Errors.h"
#include "suite/providers/ConnectionMessages.h"
#include "suite/providers/SDCOMConnection.h"
#include "suite/sql/DriverConnections.h"
#include "suite/sql/PgWriter.h"
#include "suite/sql/SqlFailure.h"

QString chainsChannel(const QVariant& company) {
    return QStringLiteral("wx_chains_") + QString::number(company.toLongLong());
}

void notifyChainsChanged(SDCOMConnection& connection, const QVariant& company) {
    DriverConnections& link = connection.link();
    if (!link.dialect().isPostgres())
        return;
    // Sent as a write of the save, not as one of its reads: a read's savepoint is rolled back, and
    // the notification with it.
    const QString text = QStringLiteral("SELECT pg_notify($1, '')");
    DriverConnections::beforeWrite(text);
    link.traffic().note(1, 1);
    try {
        for (const PgOutcome& o : writePostgres(link.readWrite(), {{text, {chainsChannel(company)}}}))
            if (o.refusal)
                throw SqlFailure(*o.refusal);
    } catch (const SqlFailure& f) {
        connection.raiseIfLost(f.error(), connection.objectName());
        throw platform::DatabaseError(refusalMessage(f.error()), connection.objectName());
    }
}
