#pragma once
// Suite SQL layer: TableShape, DriverConnections.

#include "platform/data/DataPacket.h"
#include "platform/runtime/Export.h"
#include "suite/session/SessionValues.h"
#include "suite/sql/PgReader.h"
#include "suite/sql/QueryBounds.h"
#include "suite/sql/SqlDialect.h"
#include "suite/sql/SqlTraffic.h"
#include "suite/sql/SqliteCatalog.h"
#include "suite/sql/SqliteReadGuard.h"
#include "suite/sql/StatementHook.h"

#include <QHash>
#include <QSqlDatabase>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class SqlCommand;

/// The columns and primary key of a table, under the names the catalogue gives them.
struct TableShape {
    QString table;
    QStringList columns;
    QStringList key;
};

/// A value of a read sent ahead that the server takes from the first row of an earlier read of the same
/// round trip: `value` is its position among the read's values, `column` the earlier read's column.
struct FirstRowValue {
    int value;
    QString column;
};

/// Which row of that earlier read gives the values: the first whose `column` holds `value` (compared as
/// text, for a column of whole numbers: a value out of the column's range matches none), and without one
/// (or with a null value) the first.
struct SourceRow {
    QString column;
    QVariant value;
};

/// The open Qt connections behind one SDCOMConnection: on SQLite a read-write and a read-only
/// connection to the file, on PostgreSQL one connection whose reads run in read-only transactions
/// (under a savepoint while a write transaction is open).
/// What they send to set themselves up is counted in the owner's SqlTraffic; the statement runner that
/// holds them sends and counts everything else. Reads are held to the bounds the
/// environment sets when the connection opens (QueryBounds). On PostgreSQL a superuser login is refused
/// unless WX_ALLOW_SUPERUSER=1 (for development only).
class DriverConnections {
public:
    /// Opens the database of the session; throws platform::DatabaseError with the driver's text.
    /// `traffic` outlives the connections.
    static std::unique_ptr<DriverConnections> open(const SessionValues& session,
                                                   const QString& connectionName, SqlTraffic& traffic);
    ~DriverConnections();
    DriverConnections(const DriverConnections&) = delete;
    DriverConnections& operator=(const DriverConnections&) = delete;

    const SqlDialect& dialect() const { return dialect_; }
    const QueryBounds& bounds() const { return bounds_; }
    QSqlDatabase readWrite() const;
    /// Runs one statement read-only and returns its rows. Throws SqlFailure: native code "WX001" for a
    /// text that is not a plain query, "WX002" past a bound (the database text is the message).
    /// `insideWrite`: a write transaction is open on the read-write connection (the read runs inside it).
    platform::DataPacket read(const QString& text, const QVector<QVariant>& values, bool insideWrite) const;
    /// A read sent with the next read, in the same round trip and read-only transaction; the next read of
    /// the same text and values takes its answer without asking again. An answer not taken by the time
    /// another round trip goes, or the read-write connection is taken (see readWrite()), is dropped. On
    /// SQLite, which has no link, nothing.
    void readAhead(const QString& text, const QVector<QVariant>& values);
    /// The answer of a read sent ahead, while it is kept (see readAhead); never sends anything.
    std::optional<platform::DataPacket> takeAnswered(const QString& text,
                                                     const QVector<QVariant>& values) const;
    /// As readAhead, for a read whose `bound` values come from the first row of the read of `sourceText`
    /// and `sourceValues`, which must go in the same round trip before it (else it is not sent): the
    /// server reads them there. `values` holds a value of the right type at each bound position; the
    /// answer is kept under the values the first row gave, as the read asked later names them. Nothing
    /// when the source's answer is already here (the read came with it) or when it has no first row.
    /// `row` chooses another row than the first.
    void readAheadAfter(const QString& sourceText, const QVector<QVariant>& sourceValues, const QString& text,
                        const QVector<QVariant>& values, const QVector<FirstRowValue>& bound,
                        const SourceRow& row = {});
    /// False when a read of that text and those values was not on its way: on PostgreSQL it is sent now,
    /// and its answer read once it is asked for (or before anything else uses the connection), so the
    /// link carries it while the program goes on; a read asked for meanwhile goes at once behind it
    /// instead of after its answer. True once it is on its way, inside a write (nothing is sent then)
    /// and on SQLite, which has no link.
    bool answerReady(const QString& text, const QVector<QVariant>& values, bool insideWrite) const;
    /// The shapes of these tables read ahead, in one read of the catalogue (PostgreSQL only).
    void readShapesAhead(const QStringList& tables);
    /// Columns and key of a table; platform::DatabaseError for a table without either.
    /// `insideWrite` as for read(), should the catalogue be read.
    const TableShape& shape(const QString& table, bool insideWrite);
    /// Whether the table's shape is known without asking.
    bool knowsShape(const QString& table) const { return shapes_.contains(table.toUpper()); }
    /// False once the SQLite file was removed or replaced: writing on would go to a file nobody sees.
    bool stillReachable() const;
    /// Whether the database refuses every write, as known without a statement: a SQLite file that
    /// could only be opened read-only, a PostgreSQL session read-only by default or on a standby.
    bool refusesWrites() const;
    /// After a save refused as read-only. SQLite opens a file that cannot be written read-only and
    /// keeps it so: the next write opens the file again, so that it succeeds once the file may be
    /// written. Nothing to do on PostgreSQL.
    void reopenBeforeNextWrite();

    /// For tests of interrupted saves: see statement_hook.
    using StatementHook = std::function<void(const QString& text)>;
    WX_EXPORT static void setStatementHook(StatementHook hook);

private:
    DriverConnections(const SqlDialect& dialect, const QString& name, SqlTraffic& traffic);
    void openSqlite(const SessionValues& session);
    void openPostgres(const SessionValues& session);
    void reopenSqlite() const;
    TableShape sqliteShape(const QString& name) const;
    TableShape postgresShape(const QString& name, bool insideWrite) const;
    platform::DataPacket readFrame(const PgRead& asked, bool insideWrite) const;
    /// Reads the answer of the read on its way, if any, and ends the pipeline.
    void receiveInFlight() const;
    pg_conn* pgLink() const;
    std::vector<std::optional<platform::DataPacket>> sendAndReceive(std::vector<PgRead> frame,
                                                                    bool insideWrite) const;
    void keepShapes(const platform::DataPacket& catalogue) const;
    bool isKept(const PgRead& read) const;
    /// The check of the site (see siteGuard), while it has not passed.
    QString pendingGuard() const;
    /// After a frame that carried the check: refuses the login when it failed for that reason.
    void settleGuard(const PgReadFrame& frame) const;
    /// Closes and removes the Qt connections of this link.
    void closeAll() const;

    SqlDialect dialect_;
    SqlTraffic& traffic_;
    QString name_;
    QString readOnlyName_; // SQLite only
    QString file_;
    quint64 device_ = 0;
    quint64 inode_ = 0;
    SqliteCatalog catalog_;
    QueryBounds bounds_ = QueryBounds::fromEnvironment();
    mutable SqliteReadGuard guard_;  // SQLite only: watches the read-only connection
    SqliteReadGuard::Widths widths_; // SQLite only: measured at the open, kept for a reopen
    mutable QHash<QString, TableShape> shapes_;
    /// Reads to send with the next one, and the answers of those sent that nobody took yet.
    struct Ahead {
        PgRead read;
        std::optional<PgRead> source;
        QVector<FirstRowValue> bound;
        bool shapes = false;
        SourceRow row;
    };
    mutable std::vector<Ahead> ahead_;
    mutable std::vector<std::pair<PgRead, platform::DataPacket>> kept_;
    mutable bool shapesAhead_ = false;
    /// PostgreSQL: the site's layout and the login's reach out of the database are checked in the first
    /// read's transaction, before anything of it runs (a superuser's reach is not).
    mutable bool siteUnchecked_ = false;
    bool superuser_ = false;
    /// A read on its way (see answerReady), and the answer of one received before it was asked for.
    mutable std::unique_ptr<PgReadFrame> inFlight_;
    mutable std::optional<std::pair<PgRead, platform::DataPacket>> early_;
    mutable bool reopenPending_ = false;
};
