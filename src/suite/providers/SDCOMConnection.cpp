/*
 * Keeps one database link together with the session that opened it, and hands out the providers
 * that send their statements over that link. Operations reach the database through link() or
 * runner(), which reopen a dropped link from the stored session. Losing the link keeps the
 * session, while close() clears both, so only open() can bring the connection back after that.
 */
#include "suite/providers/SDCOMConnection.h"

#include "platform/runtime/Errors.h"
#include "suite/providers/Provider.h"
#include "suite/providers/ProviderRegistry.h"
#include "suite/sql/ConnectionMessages.h"
#include "suite/sql/DriverConnections.h"

#include <QAtomicInt>

SDCOMConnection::SDCOMConnection(QObject* parent)
    : QObject(parent) {
    static QAtomicInt counter;
    setObjectName(QStringLiteral("DCOMCnction"));
    // The counter is shared by all instances, so each passes its own name to the driver level:
    // sdcom-0, then sdcom-1.
    connectionName_ = QStringLiteral("sdcom-%1").arg(counter.fetchAndAddRelaxed(1));
}

SDCOMConnection::~SDCOMConnection() = default;

void SDCOMConnection::open(const SessionValues& session) {
    close();
    // The session is stored only once this succeeds; after a failed open, link() reports a
    // connection that is not open instead of retrying.
    openLink(session);
    session_ = session;
    hasSession_ = true;
}

void SDCOMConnection::close() {
    runner_.dropLink();
    session_ = {};
    hasSession_ = false;
}

// The shapes of the tables its providers write go with the first read, so no data set waits for them.
void SDCOMConnection::openLink(const SessionValues& session) {
    runner_.setLink(DriverConnections::open(session, connectionName_, runner_.traffic()));
    QStringList tables;
    for (const ProviderSpec& provider : providersOf(serverName_))
        if (!provider.table.isEmpty() && !tables.contains(provider.table))
            tables << provider.table;
    runner_.link()->readShapesAhead(tables);
}

Provider& SDCOMConnection::provider(const QString& name) {
    // A provider is created on first request and then reused; the map owns it, so the returned
    // reference lasts as long as this connection.
    const auto found = providers_.find(name);
    if (found != providers_.end())
        return *found->second;
    for (const ProviderSpec& providerSpec : providersOf(serverName_)) {
        if (providerSpec.name == name)
            return *providers_
                        .emplace(name,
                                 std::make_unique<Provider>(*this, providerSpec.name, providerSpec.table))
                        .first->second;
    }
    throw platform::DatabaseError(QStringLiteral("Proveedor no registrado: ") + name, objectName());
}

bool SDCOMConnection::isOpen() const {
    return runner_.link() != nullptr;
}

bool SDCOMConnection::refusesWrites() {
    return link().refusesWrites();
}

DriverConnections& SDCOMConnection::link() {
    if (!runner_.link()) {
        if (!hasSession_)
            throw platform::DatabaseError(QStringLiteral("La conexión con la base de datos no está abierta"),
                                          objectName());
        try {
            openLink(session_);
        } catch (const platform::DatabaseError& e) {
            // A failed reopening is raised as a lost connection, with the driver level's message
            // appended.
            throw platform::ConnectionLostError(connectionLostMessage() + QLatin1Char(' ') + e.message(),
                                                objectName());
        }
    }
    if (!runner_.link()->stillReachable()) {
        // Only the link goes; the session stays, so this call fails and the next one reopens.
        runner_.dropLink();
        throw platform::ConnectionLostError(connectionLostMessage(), objectName());
    }
    return *runner_.link();
}

StatementRunner& SDCOMConnection::runner() {
    // Called for its effect: it reopens the link or throws, so the runner returned has a link.
    link();
    return runner_;
}
