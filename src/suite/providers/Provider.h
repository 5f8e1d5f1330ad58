#pragma once
// Suite provider level: Provider.

#include "platform/data/DataPacket.h"
#include "platform/runtime/Export.h"

#include <QHash>
#include <QString>
#include <utility>

class StatementRunner;
class QSqlError;
struct PgStatement;
struct TableShape;

/// A named provider of the application server. Its open runs the command text a client data set
/// sends as one read-only statement and returns the rows, column names in upper case on both engines.
/// A provider allowed to write one table also saves a data set's changes to it.
///
/// Errors: platform::ConnectionLostError when the database went away (the connection closes and opens
/// again at the next operation); platform::UpdateConflictError when a save collides with another
/// workstation's; platform::DatabaseError for every other refusal, with the server's text.
class WX_EXPORT Provider {
public:
    /// What a provider reads and writes through: its connection.
    class Link {
    public:
        virtual bool isOpen() const = 0;
        /// The runner of the open link, opened again after a loss, through which every statement goes.
        virtual StatementRunner& runner() = 0;

    protected:
        ~Link() = default;
    };

    /// An empty `table` makes a read-only provider. The connection outlives its providers.
    Provider(Link& connection, const QString& name, const QString& table);

    const QString& name() const { return name_; }
    bool isReadOnly() const { return table_.isEmpty(); }
    const QString& table() const { return table_; }

    /// Runs the text with its ":name" parameters bound (by name, or by position when unnamed).
    platform::DataPacket open(const QString& commandText, const platform::ParamList& params = {});
    /// Sends that open with the connection's next read, in its round trip; the open() of the same text
    /// and parameters that follows takes its answer. Nothing when the connection has no link open.
    void readAhead(const QString& commandText, const platform::ParamList& params = {});
    /// As readAhead, for an open whose parameters named in `bound` (parameter, column) take their values
    /// from the first row of the open of `sourceText` with `sourceParams`, read in the same round trip
    /// (see DriverConnections::readAheadAfter): the first whose `rowColumn` holds `rowValue`, else the first.
    void readAheadAfter(const QString& sourceText, const platform::ParamList& sourceParams,
                        const QString& commandText, const platform::ParamList& params,
                        const QList<std::pair<QString, QString>>& bound, const QString& rowColumn = {},
                        const QVariant& rowValue = {});
    /// Whether that open() answers without waiting for the server (see DriverConnections::answerReady,
    /// which sends it now when it is not on its way yet). True when the connection has no link open.
    bool answerReady(const QString& commandText, const platform::ParamList& params = {});

    /// Values the server computes in a save sent in one round trip: for (row of the delta, column) an SQL
    /// expression of the save's own that stands for the inserted value, "%1" marking where that value is
    /// bound (the server's answer decides between them).
    using ServerValues = QHash<std::pair<int, int>, QString>;

    /// Writes the inserts, changes and deletes of `delta` in one transaction (the connection's open
    /// SaveTransaction, when there is one), each row found by the table's key and checked to still hold
    /// the values it was read with; all or nothing. On PostgreSQL the rows go pipelined; inside a save
    /// whose statements go with its commit (StatementRunner::deferred) they join those, each failing on
    /// the server when its row is not as read, and the collision is raised by the commit.
    void applyUpdates(const platform::Delta& delta, const ServerValues& computed = {});
    /// One row, one count: the rows of the table with the key of `values` (a row of `delta`'s columns),
    /// or with every value as there, compared as the save compares them. PostgreSQL marks.
    PgStatement countOf(const platform::Delta& delta, const QVector<QVariant>& values, bool wholeRow);
    /// Whether the table holds the rows of `delta` as saving it leaves them: every inserted or changed
    /// row with all its current values, every deleted row's key gone.
    bool holds(const platform::Delta& delta);

private:
    [[noreturn]] void raise(StatementRunner& runner, const QSqlError& error);
    void apply(StatementRunner& runner, const platform::Delta& delta);
    void queue(StatementRunner& runner, const platform::Delta& delta, const ServerValues& computed);

    Link& connection_;
    QString name_;
    QString table_;
};
