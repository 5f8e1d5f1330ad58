/*
 * Puts libpq behind Qt's SQL classes: the driver owns the connection, and each result it creates
 * sends its text through pgExec and keeps the complete answer, from which rows, sizes and values
 * are then read. Statements and LISTEN commands both run the beforeStatement hook first, because
 * they share one connection with reads that may still be pending. Notifications come over that
 * connection too and leave through deliverNotifications, called by the socket notifier or by a
 * timer set after a statement.
 */
#include "suite/sql/PgDriver.h"

#include "suite/sql/FieldValue.h"
#include "suite/sql/PgProtocol.h"
#include "suite/sql/SqlTokens.h"

#include <QSocketNotifier>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTimer>
#include <cstdlib>
#include <libpq-fe.h>
#include <vector>

namespace {

// The whole answer is in memory once run() succeeds, so moving the cursor only changes a row
// number and data() decodes a cell each time it is asked for.
class PgSqlResult final : public QSqlResult {
public:
    explicit PgSqlResult(const PgDriver* driver)
        : QSqlResult(driver)
        , driver_(driver) {}

protected:
    QVariant data(int column) override {
        return pgValue(result_.get(), at(), column, columns_.value(column).type);
    }
    bool isNull(int column) override { return PQgetisnull(result_.get(), at(), column) == 1; }
    bool reset(const QString& text) override { return run(text, {}); }
    // Qt hands over "?" marks (a ":name" made one): numbered as the server reads them, as Qt's driver does.
    bool prepare(const QString& text) override {
        // Nothing is sent here: the text is only renumbered and kept, so an SQL error first shows
        // in exec().
        text_ = sqlNumberMarks(sqlTokens(text), [](int mark) { return QStringLiteral("$%1").arg(mark); });
        return true;
    }
    bool exec() override {
        const QVariantList bound = boundValues();
        return run(text_, QVector<QVariant>(bound.begin(), bound.end()));
    }
    bool fetch(int row) override {
        // With three rows, 0 to 2 are valid; 3 or -1 leaves the cursor after the last row.
        // fetchLast() relies on this for an empty result, where it asks for row -1.
        if (!result_ || row < 0 || row >= PQntuples(result_.get())) {
            setAt(QSql::AfterLastRow);
            return false;
        }
        setAt(row);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    bool fetchLast() override { return fetch(result_ ? PQntuples(result_.get()) - 1 : -1); }
    int size() override { return isSelect() && result_ ? PQntuples(result_.get()) : -1; }
    // A command without a row count gives an empty text, which atoi reads as 0; -1 is left for no
    // result at all.
    int numRowsAffected() override { return result_ ? std::atoi(PQcmdTuples(result_.get())) : -1; }
    QSqlRecord record() const override {
        QSqlRecord record;
        // The null value is passed only for its type: toFieldValue gives a null of the column's
        // type, so the field declares the same type data() normally returns.
        for (const platform::ColumnInfo& c : columns_)
            record.append(QSqlField(c.name, toFieldValue(QVariant(), c.type).metaType()));
        return record;
    }

private:
    bool run(const QString& text, const QVector<QVariant>& values) {
        // The old answer is dropped before anything can fail, so a failed run leaves an inactive
        // result without rows or columns.
        setActive(false);
        setAt(QSql::BeforeFirstRow);
        result_.reset();
        columns_.clear();
        PGconn* conn = driver_->connection();
        if (!conn)
            return false;
        // This has to come before pgExec: a synchronous libpq call discards answers not yet read
        // from the connection.
        driver_->beforeStatement();
        result_ = pgExec(conn, text.toUtf8(), values);
        const ExecStatusType status = result_ ? PQresultStatus(result_.get()) : PGRES_FATAL_ERROR;
        // Channels listened to may have spoken while the statement ran: libpq has read them already.
        if (!driver_->subscribedToNotifications().isEmpty())
            QTimer::singleShot(0, const_cast<PgDriver*>(driver_), &PgDriver::deliverNotifications);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            // The error is read while the failed result still exists, since its text and SQLSTATE
            // come from it.
            setLastError(pgError(conn, result_.get()));
            result_.reset();
            return false;
        }
        // The answer decides, not the statement's first word: an INSERT with RETURNING brings
        // tuples and counts as a select.
        setSelect(status == PGRES_TUPLES_OK);
        if (isSelect())
            columns_ = pgColumns(result_.get());
        setActive(true);
        return true;
    }

    const PgDriver* driver_;
    QString text_;
    PgResult result_;
    QVector<platform::ColumnInfo> columns_;
};

// "key=value;key=value" as libpq's keywords and values; a value may be quoted ('-c a=b').
void addOptions(const QString& options, std::vector<QByteArray>& keys, std::vector<QByteArray>& values) {
    // The split comes before quotes are looked at, so a value cannot hold a ';' even when quoted.
    for (const QString& option : options.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Only the first '=' separates: options='-c a=b' gives the key "options" and, once
        // unquoted, the value "-c a=b". An entry with no '=' or no key is skipped.
        const qsizetype equals = option.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        QString value = option.mid(equals + 1).trimmed();
        // A value quoted as in a connection string: libpq takes it bare here.
        if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\''))
            value = value.mid(1, value.size() - 2).replace(QStringLiteral("\\'"), QStringLiteral("'"));
        keys.push_back(option.left(equals).trimmed().toUtf8());
        values.push_back(value.toUtf8());
    }
}

} // namespace

PgDriver::PgDriver(QObject* parent)
    : QSqlDriver(parent) {}

PgDriver::~PgDriver() {
    close();
}

bool PgDriver::open(const QString& db, const QString& user, const QString& password, const QString& host,
                    int port, const QString& options) {
    close();
    std::vector<QByteArray> keys{"dbname", "user", "password", "host", "client_encoding"};
    // UTF8 is asked for because names, values and messages are decoded as UTF-8 throughout.
    std::vector<QByteArray> values{db.toUtf8(), user.toUtf8(), password.toUtf8(), host.toUtf8(), "UTF8"};
    if (port > 0) {
        keys.push_back("port");
        values.push_back(QByteArray::number(port));
    }
    // Options go last because libpq keeps the last value of a repeated keyword: an option can
    // replace any of the settings above.
    addOptions(options, keys, values);
    // These arrays borrow the bytes of `keys` and `values`, which must stay alive until the
    // connection call returns. Empty values are left out in pairs, so both arrays stay aligned and
    // libpq applies its own defaults.
    std::vector<const char*> k;
    std::vector<const char*> v;
    for (size_t i = 0; i < keys.size(); ++i)
        if (!values[i].isEmpty()) {
            k.push_back(keys[i].constData());
            v.push_back(values[i].constData());
        }
    k.push_back(nullptr);
    v.push_back(nullptr);
    // The final 0 makes libpq take the database name literally instead of expanding it as a
    // connection string.
    conn_ = PQconnectdbParams(k.data(), v.data(), 0);
    if (PQstatus(conn_) != CONNECTION_OK) {
        // A failed attempt still returns a connection object that holds the message, so the text
        // is copied before PQfinish frees it.
        setLastError(QSqlError(QStringLiteral("No se pudo conectar"),
                               QString::fromUtf8(PQerrorMessage(conn_)).trimmed(),
                               QSqlError::ConnectionError));
        PQfinish(conn_);
        conn_ = nullptr;
        setOpenError(true);
        return false;
    }
    setOpen(true);
    setOpenError(false);
    return true;
}

void PgDriver::close() {
    // The notifier goes first, because PQfinish closes the socket it watches.
    delete notifier_;
    notifier_ = nullptr;
    channels_.clear();
    if (conn_)
        PQfinish(conn_);
    conn_ = nullptr;
    setOpen(false);
    setOpenError(false);
}

bool PgDriver::isOpen() const {
    // PQstatus reports what libpq last noticed and does not ask the server, so a lost connection
    // shows only after a call has run into it.
    return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

bool PgDriver::hasFeature(DriverFeature feature) const {
    switch (feature) {
    case Transactions:
    case QuerySize:
    case PreparedQueries:
    case PositionalPlaceholders:
    case Unicode:
    case BLOB:
    case EventNotifications:
        return true;
    // Named placeholders fall here, which is why Qt turns ":name" into "?" before prepare().
    default:
        return false;
    }
}

QSqlResult* PgDriver::createResult() const {
    return new PgSqlResult(this);
}

QVariant PgDriver::handle() const {
    // The pointer is stored as a plain void*, so nativeHandle finds it under the name "void*".
    return QVariant::fromValue(static_cast<void*>(conn_));
}

QString PgDriver::escapeIdentifier(const QString& identifier, IdentifierType) const {
    // A name already in quotes passes unchanged; otherwise a"b becomes "a""b".
    if (identifier.startsWith(QLatin1Char('"')) && identifier.endsWith(QLatin1Char('"')))
        return identifier;
    QString quoted = identifier;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool PgDriver::listen(const QString& command, const QString& name) {
    if (!conn_)
        return false;
    beforeStatement();
    // `command` must end in a space, as the quoted name is appended directly.
    const PgResult r = pgExec(conn_, (command + escapeIdentifier(name, TableName)).toUtf8(), {});
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
        setLastError(pgError(conn_, r.get()));
        return false;
    }
    return true;
}

bool PgDriver::subscribeToNotification(const QString& name) {
    // The channel is recorded only once the server has accepted it, so a failure leaves the list
    // as it was.
    if (!listen(QStringLiteral("LISTEN "), name))
        return false;
    if (!channels_.contains(name))
        channels_ << name;
    // One notifier serves all the channels and stays until close(), even when the last channel is
    // dropped.
    if (!notifier_) {
        notifier_ = new QSocketNotifier(PQsocket(conn_), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &PgDriver::deliverNotifications);
    }
    return true;
}

bool PgDriver::unsubscribeFromNotification(const QString& name) {
    if (!channels_.contains(name) || !listen(QStringLiteral("UNLISTEN "), name))
        return false;
    channels_.removeAll(name);
    return true;
}

QStringList PgDriver::subscribedToNotifications() const {
    return channels_;
}

void PgDriver::deliverNotifications() {
    // While an answer is incomplete, the input is left to whoever is reading it.
    if (!conn_ || PQisBusy(conn_))
        return;
    PQconsumeInput(conn_);
    while (PGnotify* n = PQnotifies(conn_)) {
        // Channel and payload are copied before PQfreemem releases the notification. The check
        // against `channels_` drops messages still queued for a channel already given up.
        const QString channel = QString::fromUtf8(n->relname);
        const NotificationSource source = n->be_pid == PQbackendPID(conn_) ? SelfSource : OtherSource;
        const QString payload = QString::fromUtf8(n->extra);
        PQfreemem(n);
        if (channels_.contains(channel))
            Q_EMIT notification(channel, source, payload);
    }
}
