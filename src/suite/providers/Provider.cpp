/*
 * Turns a client data set's queries and deltas into statements for the connection's engine. Reads
 * check that the text is one statement, then go through the runner in the dialect's own form.
 * Saves build a RowWriter from the table's shape and the delta: apply() runs its statements at
 * once inside a WriteUnit, while queue() hands them to the SavePipeline of a deferred save.
 * Updates and deletes match on the values originally read, so a statement that touches no row
 * signals a collision. Database failures travel as SqlFailure up to the public methods, which pass
 * them to raise() for the user's message.
 */
#include "suite/providers/Provider.h"

#include "platform/runtime/Errors.h"
#include "suite/providers/StorableText.h"
#include "suite/sql/ConnectionMessages.h"
#include "suite/sql/DriverConnections.h"
#include "suite/sql/FieldValue.h"
#include "suite/sql/PgWriter.h"
#include "suite/sql/SavePipeline.h"
#include "suite/sql/SqlCommand.h"
#include "suite/sql/SqlFailure.h"
#include "suite/sql/StatementRunner.h"
#include "suite/sql/WriteUnit.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <optional>

using platform::Delta;
using platform::RowUpdate;
using platform::UpdateConflictError;

namespace {

// Starts with a space because it is appended to a finished sentence.
const QString kNothingSaved = QStringLiteral(" No se guardó ningún cambio.");

// Both save paths use this: apply() after a result of -1, and the handler set by queueAll() when
// the server refuses an insert.
UpdateConflictError keyTakenError(const QString& table, const QString& key, const QString& provider) {
    return UpdateConflictError(
        UpdateConflictError::Reason::KeyTaken,
        QStringLiteral("Otro usuario ya guardó en %1 un registro con la llave %2.").arg(table, key) +
            kNothingSaved,
        provider);
}

// A row no longer as it was read: `changed` when its key is still there.
UpdateConflictError notAsReadError(bool changed, const QString& table, const QString& key,
                                   const QString& provider) {
    // Verb, table and key go into a single arg() call, so a key value that itself contains "%1" is
    // not taken for a marker.
    return UpdateConflictError(
        changed ? UpdateConflictError::Reason::RowChanged : UpdateConflictError::Reason::RowDeleted,
        QStringLiteral("Otro usuario %1 el registro de %2 con la llave %3 después de que usted lo leyó.")
                .arg(changed ? QStringLiteral("modificó") : QStringLiteral("eliminó"), table, key) +
            kNothingSaved,
        provider);
}

// PostgreSQL: the tables whose rows a clerk deletes through the site's function (see the schema), which
// takes the row as read and gives how many rows it deleted; empty for a plain DELETE.
QString deleteFunction(const SqlDialect& dialect, const QString& table) {
    // The empty result sends statementFor() to its plain DELETE branch.
    if (!dialect.isPostgres())
        return {};
    // The match ignores case but the function name is built in upper case: "gn_notas" gives
    // WX_DELETE_GN_NOTAS.
    for (const char* deleted : {"NM_TIVAR", "GN_NOTAS"})
        if (table.compare(QLatin1String(deleted), Qt::CaseInsensitive) == 0)
            return QStringLiteral("WX_DELETE_") + table.toUpper();
    return {};
}

// A save's statements: identifiers only from the table's catalogue, quoted by the driver; every value
// a bound parameter.
class RowWriter {
public:
    // Keeps references to the runner, the shape and the delta, so all three must outlive the
    // writer. The columns are resolved before the key, because the key search goes through
    // catalogNames(), which relies on each delta column being in the shape.
    RowWriter(StatementRunner& runner, const TableShape& shape, const Delta& delta)
        : runner_(runner)
        , db_(runner.link()->readWrite())
        , dialect_(runner.link()->dialect())
        , shape_(shape)
        , delta_(delta) {
        // Appends exactly one quoted name per delta column, so one index serves quoted_,
        // delta.columns and a row's values alike. The spelling quoted is the catalogue's, not the
        // delta's.
        for (const platform::ColumnInfo& column : delta.columns) {
            const qsizetype at = indexIn(shape.columns, column.name);
            if (at < 0)
                throw platform::DatabaseError(
                    QStringLiteral("La columna %1 no pertenece a la tabla %2").arg(column.name, shape.table));
            quoted_ << db_.driver()->escapeIdentifier(shape.columns.at(at), QSqlDriver::FieldName);
        }
        // A delta without the whole key cannot identify its rows, so it is refused here. Positions
        // follow the key's order: for delta columns (B, A) and key (A, B), key_ is {1, 0}.
        for (const QString& k : shape.key) {
            const qsizetype at = indexIn(catalogNames(), k);
            if (at < 0)
                throw platform::DatabaseError(
                    QStringLiteral("Faltan columnas de la llave de %1").arg(shape.table));
            key_ << int(at);
        }
        table_ = db_.driver()->escapeIdentifier(shape.table, QSqlDriver::TableName);
    }

    /// Rows touched by each row's statement, in order, up to the first that touched none (0: the row is
    /// no longer as it was read) or was refused as a duplicate key (-1). On PostgreSQL the statements go
    /// pipelined, in one round trip.
    std::vector<int> writeAll(const std::vector<RowUpdate>& rows) {
        // Runs parallel to rowOf: statement j belongs to delta row rowOf[j]. Results must be
        // stored through rowOf, since unchanged rows leave gaps.
        std::vector<Statement> statements;
        std::vector<size_t> rowOf; // rows whose change needs no statement touch nothing and count as done
        for (size_t i = 0; i < rows.size(); ++i)
            if (std::optional<Statement> st = statementFor(rows[i], {}, int(i))) {
                statements.push_back(std::move(*st));
                rowOf.push_back(i);
            }
        // Starting at 1 makes a row without a statement count as done, because the callers read 0
        // or less as a collision.
        std::vector<int> affected(rows.size(), 1);
        if (!dialect_.isPostgres()) {
            // The loop has no increment of its own: a successful group jumps to its end, and the
            // one-by-one loop below moves i forward itself.
            for (size_t i = 0; i < statements.size();) {
                // Inserts that follow one another go as one statement; one that meets a taken key
                // changes nothing, and the rows then go one by one to find which.
                size_t end = i + 1;
                // Groups neighbouring statements, not neighbouring rows, so an unchanged row
                // between two inserts does not split the group. With 10 columns a group holds up
                // to 100 rows; with more than 500 it holds one.
                while (end < statements.size() && rows[rowOf[i]].kind == RowUpdate::Kind::Insert &&
                       rows[rowOf[end]].kind == RowUpdate::Kind::Insert && end - i < insertsPerStatement())
                    ++end;
                // A taken key makes run() return -1, which differs from the group's size, so
                // control falls through to the single statements below.
                if (end - i > 1 && run(insertsOf(statements, i, end)) == int(end - i)) {
                    i = end;
                    continue;
                }
                // The result is cut just after the failing row, which makes the failure its last
                // entry: a failure at delta row 2 returns three entries, whatever rows follow.
                for (; i < end; ++i)
                    if ((affected[rowOf[i]] = run(statements[i])) <= 0)
                        return {affected.begin(), affected.begin() + qsizetype(rowOf[i]) + 1};
            }
            return affected;
        }
        std::vector<PgStatement> sent;
        for (const Statement& st : statements)
            sent.push_back({st.text, st.values});
        const std::vector<PgOutcome> outcomes = runner_.pipeline(sent);
        for (size_t i = 0; i < outcomes.size(); ++i) {
            const PgOutcome& o = outcomes[i];
            // A duplicate key becomes a -1 below so that the caller can name the row. Any other
            // refusal leaves as SqlFailure, which applyUpdates() translates.
            if (o.refusal && !dialect_.isUniqueViolation(*o.refusal))
                throw SqlFailure(*o.refusal);
            affected[rowOf[i]] = o.refusal ? -1 : o.affected;
            // Cuts the result as the one-by-one loop above does, so apply() can treat both engines
            // alike.
            if (affected[rowOf[i]] <= 0 || o.skipped)
                return {affected.begin(), affected.begin() + qsizetype(rowOf[i]) + 1};
        }
        return affected;
    }

    /// Adds each row's statement to `pipeline`, failing on the server when the row is not as read; its
    /// handler names the collision. `computed` gives the inserted values the server works out.
    void queueAll(const std::vector<RowUpdate>& rows, const Provider::ServerValues& computed,
                  SavePipeline& pipeline, const QString& table, const QString& provider) {
        for (size_t i = 0; i < rows.size(); ++i) {
            const RowUpdate& row = rows[i];
            std::optional<Statement> st = statementFor(row, computed, int(i));
            // An unchanged row adds nothing to the pipeline, so it is not checked against the
            // server either.
            if (!st)
                continue;
            const bool insert = row.kind == RowUpdate::Kind::Insert;
            PgStatement sent{st->text, st->values};
            // An insert that collides is refused by the server as a duplicate, but an UPDATE or
            // DELETE that matches nothing succeeds with zero rows. The wrapper turns that case
            // into a failure the handler can recognise.
            if (!insert)
                sent = SavePipeline::requireTouched(sent);
            const Statement lookup = insert ? Statement(QString()) : keyLookup(row.original);
            // The handler can run after this writer is gone, since queue() keeps it as a local. It
            // therefore holds its own copies of the lookup, the key text and the names, and must
            // not capture this. The runner and the dialect are held by reference and have to live
            // until the pipeline is finished.
            pipeline.add(std::move(sent),
                         [&runner = runner_, dialect = &dialect_, insert, lookup, table,
                          key = keyText(insert ? row.current : row.original), provider](const QSqlError& e) {
                             // An error that matches neither test returns without throwing and is
                             // left to the code that called the handler.
                             if (insert && dialect->isUniqueViolation(e))
                                 throw keyTakenError(table, key, provider);
                             // The lookup goes by key alone: a row found means someone changed it,
                             // none means it was deleted.
                             if (!insert && SavePipeline::isCheckRefusal(e))
                                 throw notAsReadError(runner.exec(lookup.text, lookup.values).next(), table,
                                                      key, provider);
                         });
        }
    }

    // Searches by the original key and ignores the other columns. After a write that touched
    // nothing, true therefore means the row was modified and false that it was deleted.
    bool stillThere(const RowUpdate& row) {
        const Statement s = keyLookup(row.original);
        QSqlQuery q = exec(s);
        return q.next();
    }

    /// Whether a row with every column as in `values` is there.
    bool present(const QVector<QVariant>& values) {
        // Compares every delta column null-safely, so a row holding nulls can still be found.
        QSqlQuery q = exec(rowLookup(values, QStringLiteral("1")));
        return q.next();
    }

    // Builds the statement without running it. The whole-row form uses the same null-safe
    // conditions as an UPDATE or DELETE; the key form uses plain equality on the key columns.
    PgStatement count(const QVector<QVariant>& values, bool wholeRow) const {
        const Statement s = wholeRow ? rowLookup(values, QStringLiteral("COUNT(*)"))
                                     : keyLookup(values, QStringLiteral("COUNT(*)"));
        return {s.text, s.values};
    }

    // Joins the key columns in key order for the messages: values 7 and 2 under columns A and B
    // give "A = 7, B = 2".
    QString keyText(const QVector<QVariant>& values) const {
        QStringList parts;
        for (int k : key_)
            parts << delta_.columns.at(k).name + QStringLiteral(" = ") + value(values, k).toString();
        return parts.join(QStringLiteral(", "));
    }

private:
    // The values stand in the order of the marks in the text. Code that adds a mark appends its
    // value first, so the new size is the mark's number, counting from 1.
    struct Statement {
        explicit Statement(const QString& t)
            : text(t) {}
        QString text;
        QVector<QVariant> values;
    };

    // Up to about 1,000 values a statement: Qt's driver looks each value's name up among all of them.
    size_t insertsPerStatement() const { return size_t(std::max<qsizetype>(1, 1000 / quoted_.size())); }

    // Everything of an INSERT before its rows' values.
    QString insertHead() const {
        // insertsOf() cuts a statement's text at this head's length, so the text of an INSERT must
        // begin with exactly this string.
        return QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table_, quoted_.join(QLatin1Char(',')));
    }

    // The inserts [from, to) as one statement of several rows. SQLite's marks do not count, so every row
    // repeats the first row's marks.
    Statement insertsOf(const std::vector<Statement>& inserts, size_t from, size_t to) const {
        // Takes the first insert whole, then repeats its parenthesis of marks once per further row
        // and appends that row's values in the same order. This works because writeAll() passes no
        // computed expressions, so the parentheses of all its inserts are equal.
        Statement all = inserts[from];
        const QString row = all.text.mid(insertHead().size());
        for (size_t i = from + 1; i < to; ++i) {
            all.text += QLatin1Char(',') + row;
            all.values += inserts[i].values;
        }
        return all;
    }

    // The row with its key as in `values`.
    Statement keyLookup(const QVector<QVariant>& values, const QString& select = QStringLiteral("1")) const {
        // Uses plain equality, unlike whereEquals(), so a null key value matches no row.
        Statement s(QStringLiteral("SELECT %1 FROM %2 WHERE ").arg(select, table_));
        QStringList conditions;
        for (int k : key_) {
            s.values << value(values, k);
            conditions << quoted_.at(k) + QStringLiteral(" = ") + dialect_.placeholder(int(s.values.size()));
        }
        s.text += conditions.join(QStringLiteral(" AND "));
        return s;
    }

    Statement rowLookup(const QVector<QVariant>& values, const QString& select) const {
        Statement s(QStringLiteral("SELECT %1 FROM %2").arg(select, table_));
        whereEquals(s, values);
        return s;
    }

    // Gives no statement for a modified row whose values are all as read. The index is the row's
    // position in the delta and serves to find its computed expressions, which apply to inserts
    // alone.
    std::optional<Statement> statementFor(const RowUpdate& row, const Provider::ServerValues& computed,
                                          int index) const {
        switch (row.kind) {
        case RowUpdate::Kind::Insert: {
            QStringList marks;
            for (qsizetype i = 0; i < quoted_.size(); ++i) {
                const QString mark = dialect_.placeholder(int(i) + 1);
                // An expression wraps the mark instead of replacing the value: for the third
                // column, "COALESCE(%1, 0)" becomes "COALESCE($3, 0)" where the mark is $3.
                const auto expression = computed.constFind({index, int(i)});
                marks << (expression == computed.cend() ? mark : expression->arg(mark));
            }
            Statement s(insertHead() + QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')'));
            // Binds one value per column, also where an expression is used, so that values and
            // mark numbers stay in step.
            for (qsizetype i = 0; i < quoted_.size(); ++i)
                s.values << value(row.current, i);
            return s;
        }
        case RowUpdate::Kind::Modify: {
            Statement s(QStringLiteral("UPDATE %1 SET ").arg(table_));
            QStringList sets;
            for (qsizetype i = 0; i < quoted_.size(); ++i) {
                // The separate null test is needed because Qt can find a null text equal to an
                // empty one; without it, a change from one to the other would not be saved.
                if (value(row.current, i) == value(row.original, i) &&
                    value(row.current, i).isNull() == value(row.original, i).isNull())
                    continue;
                s.values << value(row.current, i);
                sets << quoted_.at(i) + QStringLiteral(" = ") + dialect_.placeholder(int(s.values.size()));
            }
            // Without a changed column the SET list would be empty and the UPDATE invalid SQL.
            if (sets.isEmpty())
                return std::nullopt;
            s.text += sets.join(QStringLiteral(", "));
            // The conditions use the original values of all delta columns, not just the changed
            // ones, so an edit by someone else to any of them leaves zero rows touched. Their
            // marks continue after the SET list: with two changed columns, the first condition
            // takes number 3.
            whereEquals(s, row.original);
            return s;
        }
        case RowUpdate::Kind::Delete: {
            const QString function = deleteFunction(dialect_, shape_.table);
            if (function.isEmpty()) {
                Statement s(QStringLiteral("DELETE FROM %1").arg(table_));
                whereEquals(s, row.original);
                return s;
            }
            // Every column of the table as read, in the table's order: one row when it deleted one.
            Statement s(QString{});
            QStringList marks;
            for (const QString& column : shape_.columns) {
                // The delta may hold the columns in another order or lack some, so each is found
                // by name. A missing one is refused, because the function needs the full row as
                // read.
                const qsizetype at = indexIn(catalogNames(), column);
                if (at < 0)
                    throw platform::DatabaseError(
                        QStringLiteral("Para borrar de %1 hacen falta todas sus columnas; falta %2")
                            .arg(shape_.table, column));
                s.values << value(row.original, at);
                marks << dialect_.placeholder(int(s.values.size()));
            }
            // The filter makes a count of 0 yield no row, so a delete through the function reports
            // touched rows just as a plain DELETE does.
            s.text = QStringLiteral("SELECT 1 FROM %1(%2) AS D (N) WHERE D.N > 0")
                         .arg(function, marks.join(QLatin1Char(',')));
            return s;
        }
        }
        return std::nullopt;
    }

    // The catalogue's spelling of the names, at the delta's positions. The constructor has already
    // refused columns outside the shape, so the inner search finds each one.
    QStringList catalogNames() const {
        QStringList names;
        for (const platform::ColumnInfo& c : delta_.columns)
            names << shape_.columns.at(indexIn(shape_.columns, c.name));
        return names;
    }

    // Ignores case and returns the first match, or -1 when the name is absent.
    static qsizetype indexIn(const QStringList& list, const QString& name) {
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    // A row shorter than the column list reads as null in the missing places. Comparisons and
    // bound values both pass through this conversion, so a change is judged on the same form that
    // is sent.
    QVariant value(const QVector<QVariant>& values, qsizetype column) const {
        return toFieldValue(column < values.size() ? values.at(column) : QVariant(),
                            delta_.columns.at(column).type);
    }

    // The row as it was read (or as it should be): its key and every column, null-safe.
    void whereEquals(Statement& s, const QVector<QVariant>& values) const {
        // Appends to the values already in the statement, so it has to be called after the SET
        // values are in place.
        QStringList conditions;
        for (qsizetype i = 0; i < quoted_.size(); ++i) {
            s.values << value(values, i);
            conditions << dialect_.nullSafeEquals(quoted_.at(i), dialect_.placeholder(int(s.values.size())),
                                                  delta_.columns.at(i).type);
        }
        s.text += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    }

    QSqlQuery exec(const Statement& s) { return runner_.exec(s.text, s.values); }

    // Returns the touched rows, or -1 for a duplicate key, which the callers handle as a result.
    // Any other failure goes on up.
    int run(const Statement& s) {
        try {
            return exec(s).numRowsAffected();
        } catch (const SqlFailure& f) {
            if (dialect_.isUniqueViolation(f.error()))
                return -1;
            throw;
        }
    }

    StatementRunner& runner_;
    QSqlDatabase db_;
    const SqlDialect& dialect_;
    const TableShape& shape_;
    const Delta& delta_;
    // Quoted column names, one for each delta column at the same position.
    QStringList quoted_;
    QVector<int> key_; // positions of the key columns in the delta
    // Already quoted for use in SQL; messages and the delete function's name take the plain
    // shape_.table.
    QString table_;
};

QString upper(const QString& s) {
    return s.toUpper();
}

} // namespace

Provider::Provider(Link& connection, const QString& name, const QString& table)
    : connection_(connection)
    , name_(name)
    , table_(table) {}

platform::DataPacket Provider::open(const QString& commandText, const platform::ParamList& params) {
    StatementRunner& runner = connection_.runner();
    const DriverConnections& link = *runner.link();
    // The dialect's comment rules matter here, since they affect where a statement is seen to end.
    const SqlCommand command(commandText, link.dialect().comments());
    if (command.hasSeveralStatements())
        throw platform::DatabaseError(
            QStringLiteral("El proveedor %1 ejecuta una sola sentencia por consulta").arg(name_), name_);
    try {
        // Text and values are both produced for the same dialect, so the marks and the bound
        // values agree.
        platform::DataPacket packet =
            runner.read(command.text(link.dialect()), command.values(params, link.dialect()));
        for (platform::ColumnInfo& column : packet.columns)
            column.name = upper(column.name);
        return packet;
    } catch (const SqlFailure& f) {
        raise(runner, f.error());
    }
}

void Provider::readAhead(const QString& commandText, const platform::ParamList& params) {
    // The open check comes before runner(), which would open a lost link again just for a read
    // ahead. A text with several statements is passed over silently, as open() reports it.
    if (!connection_.isOpen() || SqlCommand(commandText).hasSeveralStatements())
        return;
    StatementRunner& runner = connection_.runner();
    DriverConnections& link = *runner.link();
    const SqlCommand command(commandText, link.dialect().comments());
    // Text and values must be built exactly as in open(), which finds the waiting answer by them.
    // Inside a write nothing is sent ahead.
    if (!runner.insideWrite())
        link.readAhead(command.text(link.dialect()), command.values(params, link.dialect()));
}

void Provider::readAheadAfter(const QString& sourceText, const platform::ParamList& sourceParams,
                              const QString& commandText, const platform::ParamList& params,
                              const QList<std::pair<QString, QString>>& bound, const QString& rowColumn,
                              const QVariant& rowValue) {
    if (!connection_.isOpen() || SqlCommand(commandText).hasSeveralStatements() ||
        SqlCommand(sourceText).hasSeveralStatements())
        return;
    StatementRunner& runner = connection_.runner();
    DriverConnections& link = *runner.link();
    // Only PostgreSQL gets this chained read; on the other engine the later open() simply reads by
    // itself.
    if (runner.insideWrite() || !link.dialect().isPostgres())
        return;
    const SqlComments comments = link.dialect().comments();
    const SqlCommand source(sourceText, comments);
    const SqlCommand command(commandText, comments);
    // A bound parameter holds a value of its type: the first row's is read in that type.
    platform::ParamList typed = params;
    QVector<FirstRowValue> positions;
    for (const auto& [name, column] : bound) {
        const qsizetype at = command.names().indexOf(name, 0);
        // One bound name that the command does not use abandons the whole read ahead, leaving the
        // work to open().
        if (at < 0)
            return;
        // Gives a null parameter the value 1 so that it is bound as non-null; the first row's
        // column then supplies the real value. Only the copy changes, not the caller's list.
        for (platform::Param& p : typed)
            if (p.name.compare(name, Qt::CaseInsensitive) == 0 && p.value.isNull())
                p.value = 1;
        positions.append({int(at), column});
    }
    link.readAheadAfter(source.text(link.dialect()), source.values(sourceParams, link.dialect()),
                        command.text(link.dialect()), command.values(typed, link.dialect()), positions,
                        {rowColumn, rowValue});
}

bool Provider::answerReady(const QString& commandText, const platform::ParamList& params) {
    // True here means there is no answer to wait for: the caller can go straight to open(), which
    // opens the link or reports the several statements.
    if (!connection_.isOpen() || SqlCommand(commandText).hasSeveralStatements())
        return true;
    StatementRunner& runner = connection_.runner();
    const DriverConnections& link = *runner.link();
    const SqlCommand command(commandText, link.dialect().comments());
    return link.answerReady(command.text(link.dialect()), command.values(params, link.dialect()),
                            runner.insideWrite());
}

void Provider::applyUpdates(const Delta& delta, const ServerValues& computed) {
    // Checked before the empty delta, so saving through a read-only provider fails even when there
    // is nothing to write.
    if (isReadOnly())
        throw platform::DatabaseError(
            QStringLiteral("El proveedor %1 es de solo lectura: no guarda cambios").arg(name_), name_);
    if (delta.isEmpty())
        return;
    // Runs before any statement is built, so text that cannot be stored is refused without
    // touching the database.
    storable_text::check(delta, name_);
    StatementRunner& runner = connection_.runner();
    try {
        // A deferred save only queues its statements. The computed expressions take effect on that
        // path alone; apply() binds the delta's own values.
        if (runner.deferred())
            queue(runner, delta, computed);
        else
            apply(runner, delta);
    } catch (const SqlFailure& f) {
        // This provider may write: the refusal is the database's (a file or a database set
        // read-only), not the provider's.
        if (runner.link() && runner.link()->dialect().isReadOnlyViolation(f.error())) {
            // Has the link opened again before the next write, so a later save does not reuse the
            // one that refused this.
            runner.link()->reopenBeforeNextWrite();
            throw platform::DatabaseError(readOnlyMessage(), name_);
        }
        raise(runner, f.error());
    }
}

void Provider::apply(StatementRunner& runner, const Delta& delta) {
    // Built before the WriteUnit, so a delta with foreign or missing key columns is refused before
    // that unit exists.
    RowWriter writer(runner, runner.link()->shape(table_, runner.insideWrite()), delta);
    // Inside a save's transaction the rows land with the rest of the save; alone, in one of their own.
    WriteUnit transaction(runner);
    const std::vector<int> written = writer.writeAll(delta.rows);
    // The list may be shorter than the delta, but then its last entry is a failure and the loop
    // throws there. Getting past the loop means that no row failed.
    for (size_t i = 0; i < written.size(); ++i) {
        const RowUpdate& row = delta.rows[i];
        // An inserted row is identified by its new values, a changed or deleted one by the key it
        // was read with.
        const QVector<QVariant>& keyValues = row.kind == RowUpdate::Kind::Insert ? row.current : row.original;
        const int affected = written[i];
        if (affected > 0)
            continue;
        if (affected < 0) {
            transaction.rollback();
            throw keyTakenError(table_, writer.keyText(row.current), name_);
        }
        // Asked before the rollback, while the transaction of the failed write is still open;
        // afterwards the table could already look different.
        const bool changed = writer.stillThere(row);
        transaction.rollback();
        throw notAsReadError(changed, table_, writer.keyText(keyValues), name_);
    }
    transaction.commit();
}

// Needs a deferred pipeline, which applyUpdates() has checked. Returning normally means only that
// the statements are queued: a collision surfaces later, from their handlers.
void Provider::queue(StatementRunner& runner, const Delta& delta, const ServerValues& computed) {
    RowWriter writer(runner, runner.link()->shape(table_, false), delta);
    writer.queueAll(delta.rows, computed, *runner.deferred(), table_, name_);
}

// Only the delta's columns matter here, not its rows. The try block is for reading the table's
// shape and the link, as the count itself is not run.
PgStatement Provider::countOf(const Delta& delta, const QVector<QVariant>& values, bool wholeRow) {
    StatementRunner& runner = connection_.runner();
    try {
        return RowWriter(runner, runner.link()->shape(table_, runner.insideWrite()), delta)
            .count(values, wholeRow);
    } catch (const SqlFailure& f) {
        raise(runner, f.error());
    }
}

bool Provider::holds(const Delta& delta) {
    // With no rows to compare, or no table of its own, there is nothing that could differ.
    if (isReadOnly() || delta.isEmpty())
        return true;
    StatementRunner& runner = connection_.runner();
    try {
        RowWriter writer(runner, runner.link()->shape(table_, runner.insideWrite()), delta);
        // Asks the database row by row and stops at the first difference. A deleted row must be
        // gone by key, so a new row under the same key counts as a difference, whatever its other
        // values.
        return std::all_of(delta.rows.begin(), delta.rows.end(), [&](const RowUpdate& row) {
            return row.kind == RowUpdate::Kind::Delete ? !writer.stillThere(row)
                                                       : writer.present(row.current);
        });
    } catch (const SqlFailure& f) {
        raise(runner, f.error());
    }
}

void Provider::raise(StatementRunner& runner, const QSqlError& error) {
    // A lost connection is tested first, because the later tests need a link whose dialect can
    // classify the error.
    runner.raiseIfLost(error, name_);
    if (!runner.link())
        runner.raise(error, name_);
    const SqlDialect& dialect = runner.link()->dialect();
    // The server's own code WX001 gets the same message as the engine's read-only refusal.
    if (dialect.isReadOnlyViolation(error) || error.nativeErrorCode() == QLatin1String("WX001"))
        throw platform::DatabaseError(
            QStringLiteral(
                "El proveedor %1 es de solo lectura: solo ejecuta consultas, nunca modifica la base de datos")
                .arg(name_),
            name_);
    if (error.nativeErrorCode() == QLatin1String("WX002")) // past a bound: the text is the message
        throw platform::DatabaseError(error.databaseText(), name_);
    // Gives the same text as the check in open(), for several statements that only the server
    // recognised.
    if (dialect.isSeveralStatements(error))
        throw platform::DatabaseError(
            QStringLiteral("El proveedor %1 ejecuta una sola sentencia por consulta").arg(name_), name_);
    runner.raise(error, name_);
}
