#pragma once
// suite/sql: the module's own Qt driver for PostgreSQL, on libpq.

#include <QSqlDriver>
#include <QStringList>
#include <functional>

struct pg_conn;
class QSocketNotifier;

/// A Qt SQL driver for the module's PostgreSQL connection. Qt's own driver sends its session set-up one
/// statement at a time after the login and prepares every bound statement with a named PREPARE; this
/// one sends nothing after the login (the client encoding goes in the login's startup packet) and each
/// statement unnamed through the extended protocol, one statement per text, so that a connection pooler
/// in transaction mode may hand every transaction another server connection. Values are bound as
/// PgProtocol binds them; "$n" or "?" marks them.
class PgDriver final : public QSqlDriver {
    Q_OBJECT
public:
    explicit PgDriver(QObject* parent = nullptr);
    ~PgDriver() override;

    /// `options` holds libpq keywords as "key=value" separated by ';'.
    bool open(const QString& db, const QString& user, const QString& password, const QString& host, int port,
              const QString& options) override;
    void close() override;
    /// Open while libpq's connection is: a lost server makes it closed.
    bool isOpen() const override;
    bool hasFeature(DriverFeature feature) const override;
    QSqlResult* createResult() const override;
    QVariant handle() const override;
    QString escapeIdentifier(const QString& identifier, IdentifierType type) const override;
    bool subscribeToNotification(const QString& name) override;
    bool unsubscribeFromNotification(const QString& name) override;
    QStringList subscribedToNotifications() const override;

    pg_conn* connection() const { return conn_; }
    /// Called before each statement this driver sends: whoever sent reads still on their way on the
    /// same connection reads their answers first.
    void setBeforeStatement(std::function<void()> hook) { beforeStatement_ = std::move(hook); }
    void beforeStatement() const {
        if (beforeStatement_)
            beforeStatement_();
    }
    /// Hands out the notifications libpq has read (after a statement or when the socket is readable).
    void deliverNotifications();

private:
    bool listen(const QString& command, const QString& name);

    pg_conn* conn_ = nullptr;
    QStringList channels_;
    QSocketNotifier* notifier_ = nullptr;
    std::function<void()> beforeStatement_;
};
