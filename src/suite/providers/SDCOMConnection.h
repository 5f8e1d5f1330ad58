#pragma once
// Suite provider level: SDCOMConnection.

#include "platform/runtime/Export.h"
#include "suite/session/SessionValues.h"
#include "suite/sql/SqlTraffic.h"

#include <QObject>
#include <QString>
#include <map>
#include <memory>

class Provider;
class DriverConnections;
class QSqlError;
class TransactionGuard;

/// The connection to the suite's database that the forms know as "DCOMCnction": it stands for the
/// application server and holds its providers by name.
///
/// A lost connection (server gone, database file removed or replaced) raises
/// platform::ConnectionLostError and closes; the next operation opens it again with the same session.
class WX_EXPORT SDCOMConnection : public QObject {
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
    bool isOpen() const { return link_ != nullptr; }

    /// The provider of that name of the server named by ServerName; platform::DatabaseError
    /// "Proveedor no registrado: X" for any other name.
    Provider& provider(const QString& name);

    /// For providers: the open link, opened again after a loss. Throws platform::DatabaseError when
    /// never opened, platform::ConnectionLostError when the database cannot be reached.
    DriverConnections& link();
    /// For providers: closes after a loss, keeping the session for the next operation.
    void dropLink();
    /// For providers: raises platform::ConnectionLostError (and closes) when the error says the
    /// database went away; returns otherwise.
    void raiseIfLost(const QSqlError& error, const QString& origin);

    /// The transaction of the save in progress (see SaveTransaction), inside which the providers write
    /// instead of in one of their own; null when none.
    TransactionGuard* saveTransaction() const { return saveTransaction_; }
    void setSaveTransaction(TransactionGuard* transaction);

    /// Statements and round trips sent since this connection was made, across reopenings.
    const SqlTraffic& traffic() const { return traffic_; }

private:
    void openLink(const SessionValues& session);

    QString serverGuid_;
    QString serverName_;
    QString connectionName_;
    SessionValues session_;
    bool hasSession_ = false;
    SqlTraffic traffic_; // before link_, which counts into it
    std::unique_ptr<DriverConnections> link_;
    TransactionGuard* saveTransaction_ = nullptr;
    std::map<QString, std::unique_ptr<Provider>> providers_;
};
