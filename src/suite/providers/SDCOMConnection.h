#pragma once
// Suite provider level: SDCOMConnection.

#include "platform/runtime/Export.h"
#include "suite/providers/Provider.h"
#include "suite/session/SessionValues.h"
#include "suite/sql/StatementRunner.h"

#include <QObject>
#include <QString>
#include <map>
#include <memory>

class DriverConnections;
class QSqlError;

/// The connection to the suite's database that the forms know as "DCOMCnction": it stands for the
/// application server and holds its providers by name.
///
/// A lost connection (server gone, database file removed or replaced) raises
/// platform::ConnectionLostError and closes; the next operation opens it again with the same session.
class WX_EXPORT SDCOMConnection : public QObject, public Provider::Link {
    Q_OBJECT
    Q_PROPERTY(QString ServerGUID READ serverGuid WRITE setServerGuid)
    Q_PROPERTY(QString ServerName READ serverName WRITE setServerName)

public:
    explicit SDCOMConnection(QObject* parent = nullptr);
    ~SDCOMConnection() override;

    QString serverGuid() const { return serverGuid_; }
    void setServerGuid(const QString& guid) { serverGuid_ = guid; }
    QString serverName() const { return serverName_; }
    void setServerName(const QString& name) { serverName_ = name; }

    /// Opens the database of the session ("sqlite": server is the file, which must exist;
    /// "postgresql": server is "host:port" or host, alias the database). Throws platform::DatabaseError.
    void open(const SessionValues& session);
    /// Closes and forgets the session; operations then fail until the next open().
    void close();
    bool isOpen() const override;
    /// The session of the last open (empty once closed), for a connection of its own to the same
    /// database under the same login.
    const SessionValues& session() const { return session_; }
    /// Whether the open database refuses every change (see DriverConnections::refusesWrites).
    bool refusesWrites();

    /// The provider of that name of the server named by ServerName; platform::DatabaseError
    /// "Proveedor no registrado: X" for any other name.
    Provider& provider(const QString& name);

    /// For providers: the open link, opened again after a loss. Throws platform::DatabaseError when
    /// never opened, platform::ConnectionLostError when the database cannot be reached.
    DriverConnections& link();
    /// For providers: the runner of the open link (opened as link() does), through which every
    /// statement goes.
    StatementRunner& runner() override;

    /// Statements and round trips sent since this connection was made, across reopenings.
    const SqlTraffic& traffic() const { return runner_.traffic(); }

private:
    void openLink(const SessionValues& session);

    QString serverGuid_;
    QString serverName_;
    QString connectionName_;
    SessionValues session_;
    bool hasSession_ = false;
    StatementRunner runner_;
    std::map<QString, std::unique_ptr<Provider>> providers_;
};
