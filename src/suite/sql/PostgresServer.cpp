/*
 * Turns a server setting of one or several comma-separated hosts into connection parameters,
 * either set on a QSqlDatabase or returned as libpq keywords. Both forms split and check each
 * entry the same way, and ask for a read-write server only when there are several hosts. The
 * link's timeouts and keepalives are a separate list that does not depend on the setting.
 */
#include "suite/sql/PostgresServer.h"

#include "platform/runtime/Errors.h"

#include <QStringList>

#include <algorithm>

namespace {

struct HostAndPort {
    QString host;
    QString port; // empty: libpq's default
};

HostAndPort splitEntry(const QString& entry, const QString& server) {
    const QString trimmed = entry.trimmed();
    const qsizetype colon = trimmed.lastIndexOf(QLatin1Char(':'));
    // An entry with no colon, or whose only colon comes first, is taken whole as the host.
    if (colon <= 0)
        return {trimmed, {}};
    bool numeric = false;
    const int port = trimmed.mid(colon + 1).toInt(&numeric);
    if (!numeric || port <= 0 || port > 65535)
        throw platform::DatabaseError(
            QStringLiteral("El servidor «%1» tiene un puerto que no es un número válido.").arg(server));
    // The port is rewritten from the parsed number, so "db:05432" gives "5432".
    return {trimmed.left(colon), QString::number(port)};
}

} // namespace

void applyPostgresServer(QSqlDatabase& db, const QString& server, const QString& connectOptions) {
    const QStringList entries = server.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (entries.size() <= 1) {
        const HostAndPort one = splitEntry(server, server);
        db.setHostName(one.host);
        if (!one.port.isEmpty())
            db.setPort(one.port.toInt());
        db.setConnectOptions(connectOptions);
        return;
    }
    QStringList hosts;
    QStringList ports;
    for (const QString& entry : entries) {
        const HostAndPort each = splitEntry(entry, server);
        hosts << each.host;
        ports << each.port;
    }
    // The two lists stay the same length, with an empty port where none was given: "h1,h2:5433"
    // gives "port=,5433", and libpq uses its default for h1. QSqlDatabase holds a single integer
    // port, so the list travels in the connect options.
    db.setHostName(hosts.join(QLatin1Char(',')));
    QStringList options{QStringLiteral("port=") + ports.join(QLatin1Char(',')),
                        QStringLiteral("target_session_attrs=read-write")};
    if (!connectOptions.isEmpty())
        options << connectOptions;
    db.setConnectOptions(options.join(QLatin1Char(';')));
}

QList<std::pair<QByteArray, QByteArray>> postgresServerKeywords(const QString& server) {
    QStringList hosts;
    QStringList ports;
    for (const QString& entry : server.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const HostAndPort each = splitEntry(entry, server);
        hosts << each.host;
        ports << each.port;
    }
    QList<std::pair<QByteArray, QByteArray>> keywords{{"host", hosts.join(QLatin1Char(',')).toUtf8()}};
    // The keyword is left out only when no entry names a port; otherwise the empty ones stay to
    // keep the positions matched.
    if (std::any_of(ports.begin(), ports.end(), [](const QString& p) { return !p.isEmpty(); }))
        keywords.append(std::pair<QByteArray, QByteArray>("port", ports.join(QLatin1Char(',')).toUtf8()));
    if (hosts.size() > 1)
        keywords.append(std::pair<QByteArray, QByteArray>("target_session_attrs", "read-write"));
    return keywords;
}

QList<std::pair<QByteArray, QByteArray>> postgresLinkKeywords() {
    // A silent peer is dropped after about 30 + 3 * 10 = 60 seconds.
    QList<std::pair<QByteArray, QByteArray>> keywords{{"connect_timeout", "10"},
                                                      {"keepalives_idle", "30"},
                                                      {"keepalives_interval", "10"},
                                                      {"keepalives_count", "3"}};
    // An empty variable counts as unset here. The keyword is added only then, because a keyword
    // would override the environment.
    if (qEnvironmentVariableIsEmpty("PGGSSENCMODE"))
        keywords.append(std::pair<QByteArray, QByteArray>("gssencmode", "disable"));
    return keywords;
}
