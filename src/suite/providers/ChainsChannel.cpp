/*
 * Names a company's channel and builds its notification.
 */
#include "suite/providers/ChainsChannel.h"

QString chainsChannel(const QVariant& company) {
    // A company that is not numeric becomes 0: "wx_chains_0".
    return QStringLiteral("wx_chains_") + QString::number(company.toLongLong());
}

PgStatement chainsChangedNotice(const QVariant& company) {
    return {QStringLiteral("SELECT pg_notify($1, '')"), {chainsChannel(company)}};
}
