/*
 * Builds the SQL that lets the server choose record numbers inside the save's own transaction, and
 * afterwards brings the chosen numbers back to the rows on screen. plan() queues the statements,
 * master rows first, and notes for each number the row it belongs to, the statement that answers
 * it and the expression the insert is to use. computedFor() hands out those expressions,
 * valuesIn() collects the answers and given() turns them into writes. All of them depend on the
 * order in which masters_ and groups_ were filled, and nothing empties these lists, so an object
 * plans one save.
 */
#include "suite/form/ServerNumbering.h"

#include "platform/runtime/Errors.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/sql/SavePipeline.h"
#include "suite/sql/SqlTextChecks.h"

#include <QSet>
#include <limits>

namespace {

// The values go in the order of the ? marks in the text, so a flag that stands before a subquery
// must also precede that subquery's values.
PgStatement numbered(const QString& text, const QVector<QVariant>& values) {
    return SavePipeline::withMarks(text, values);
}

QString masterSetting(int i) {
    return QStringLiteral("wx.m%1").arg(i + 1);
}

QString groupSetting(int g) {
    return QStringLiteral("wx.d%1").arg(g + 1);
}

QString masterNumber(int i) {
    return QStringLiteral("current_setting('%1')::integer").arg(masterSetting(i));
}

// Refuses the save, saying the numbering of `table` is at its limit, where `number` (false when no
// number is needed) is past what the column holds.
void requireWithinLimit(SavePipeline& pipeline, const QString& number, const QString& table) {
    // The server cannot throw our message, so the check divides by zero past 2147483647 and the
    // handler translates that failure. The number is pasted in before the > sign: a condition
    // joined to it by AND still works, because > binds tighter than AND.
    pipeline.add({QStringLiteral("SELECT 1 / (CASE WHEN %1 > %2 THEN 0 ELSE 1 END)")
                      .arg(number)
                      .arg(std::numeric_limits<int>::max()),
                  {}},
                 [table](const QSqlError& e) {
                     if (SavePipeline::isCheckRefusal(e))
                         throw platform::DatabaseError(numberingLimitMessage(table));
                 });
}

// A name cannot be sent as a bound value; it becomes part of the SQL text, so anything but a plain
// identifier stops the save here.
QString requireIdentifier(const QString& name) {
    if (!isSqlIdentifier(name))
        throw platform::DatabaseError(QStringLiteral("Nombre de columna o tabla no válido: «%1»").arg(name));
    return name;
}

} // namespace

ServerNumbering::ServerNumbering(const NumberedSet& master, const QList<NumberedSet>& details,
                                 const QList<NumberScope>& scope)
    : master_(master)
    , details_(details)
    , scope_(scope) {}

// Masters go first: planDetail looks up masters_ to learn which detail rows hang on a new master
// row, and its statements read the settings the master statements have set.
void ServerNumbering::plan(SavePipeline& pipeline) {
    planMaster(pipeline);
    for (const NumberedSet& detail : std::as_const(details_))
        planDetail(pipeline, detail);
}

// The delta is read once per data set and kept. The returned reference points into a vector and
// holds only until another data set is added.
ServerNumbering::Computed& ServerNumbering::computedOf(SClientDataSet& dataSet) {
    for (Computed& c : computed_)
        if (c.dataSet == &dataSet)
            return c;
    const platform::Delta delta = dataSet.delta();
    Computed c{&dataSet, {}, delta.columns, {}};
    // One entry for each row of the delta, giving its visible row; negative entries have none and
    // are left out of the map.
    const QList<int> rows = insertedRowsOf(dataSet, delta);
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i] >= 0)
            c.deltaRowOf.insert(rows[i], i);
    computed_.push_back(std::move(c));
    return computed_.back();
}

// The expression still carries a %1, left open for the insert to fill. A row or column that is not
// in the delta is passed over silently.
void ServerNumbering::compute(SClientDataSet& dataSet, int row, const QString& column,
                              const QString& expression) {
    Computed& c = computedOf(dataSet);
    const int at = platform::columnIndex(c.columns, column);
    if (at >= 0 && c.deltaRowOf.contains(row))
        c.values.insert({c.deltaRowOf.value(row), at}, expression);
}

Provider::ServerValues ServerNumbering::computedFor(const SClientDataSet* dataSet) const {
    for (const Computed& c : computed_)
        if (c.dataSet == dataSet)
            return c.values;
    return {};
}

// Where two new master rows were typed with the same number, the first one is found, so the detail
// rows go to it.
int ServerNumbering::masterTyped(int number) const {
    for (int i = 0; i < masters_.size(); ++i)
        if (masters_[i].wanted == number)
            return i;
    return -1;
}

void ServerNumbering::planMaster(SavePipeline& pipeline) {
    if (master_.numberedColumn.isEmpty() || !master_.dataSet || !master_.dataSet->active())
        return;
    SClientDataSet& master = *master_.dataSet;
    const QString& column = master_.numberedColumn;
    const platform::Field* numberField = master.fieldByName(column);
    const QList<int> rows = unsavedInsertedRows(master);
    if (rows.isEmpty())
        return;
    // The next free number, then for each new row whether its number is taken (on the server, or by an
    // earlier row of this save), its number, and the next free one after it.
    const NumberQuery largest = largestNumberQuery(master_.table, column, scope_);
    // Counted in 64 bits: past the column's limit the clerk is told so, not the server's overflow.
    pipeline.add(
        numbered(QStringLiteral("SELECT set_config('wx.next', (COALESCE((%1), 0)::bigint + 1)::text, "
                                "true)")
                     .arg(largest.text),
                 largest.values));
    QList<int> earlier;
    for (int i = 0; i < rows.size(); ++i) {
        const int wanted = master.valueAt(rows[i], numberField).toInt();
        const NumberQuery taken = takenNumbersQuery(master_.table, column, scope_, {wanted});
        // The answer is kept as the text of a boolean in wx.mv, which the next three statements
        // read; it is overwritten for each row.
        pipeline.add(numbered(
            QStringLiteral("SELECT set_config('wx.mv', (? = 1 OR EXISTS (%1))::text, true)").arg(taken.text),
            QVector<QVariant>{earlier.contains(wanted) ? 1 : 0} + taken.values));
        // Comes before the number is cast to integer, which would otherwise fail with the server's
        // own overflow error.
        requireWithinLimit(
            pipeline,
            QStringLiteral("current_setting('wx.mv')::boolean AND current_setting('wx.next')::bigint"),
            master_.table);
        // set_config returns the value it sets, so this statement's result is also the answer
        // valuesIn() reads. With 12 as the largest number and a row typed 12, wx.next is 13, the
        // row gets 13 and wx.next becomes 14. GREATEST lifts the number to 1 when the largest one
        // is negative.
        const size_t answer = pipeline.add(numbered(
            QStringLiteral("SELECT set_config('%1', (CASE WHEN current_setting('wx.mv')::boolean THEN "
                           "GREATEST(current_setting('wx.next')::integer, 1) ELSE ? END)::text, true)")
                .arg(masterSetting(i)),
            {wanted}));
        // The boolean counts as 1 or 0: wx.next advances only when the row took it.
        pipeline.add({QStringLiteral("SELECT set_config('wx.next', (current_setting('wx.next')::bigint + "
                                     "current_setting('wx.mv')::boolean::integer)::text, true)"),
                      {}});
        earlier.append(wanted);
        masters_.append({rows[i], wanted, answer, {}});
        compute(master, rows[i], column,
                QStringLiteral("COALESCE(%1, %2)").arg(masterNumber(i), QStringLiteral("%1")));
    }
    // The details' unsaved rows of those master rows follow them.
    for (const NumberedSet& detail : std::as_const(details_)) {
        if (!detail.dataSet || !detail.dataSet->active() || !detail.dataSet->findField(column))
            continue;
        SClientDataSet& ds = *detail.dataSet;
        const platform::Field* link = ds.fieldByName(column);
        for (int row : unsavedInsertedRows(ds)) {
            // No match means the detail row belongs to a master row that is not new, whose number
            // stays.
            const int i = masterTyped(ds.valueAt(row, link).toInt());
            if (i < 0)
                continue;
            // Remembered so that given() can write the master's new number into this row too.
            masters_[i].lines.append({&ds, row});
            compute(ds, row, link->fieldName(),
                    QStringLiteral("COALESCE(%1, %2)").arg(masterNumber(i), QStringLiteral("%1")));
        }
    }
}

void ServerNumbering::planDetail(SavePipeline& pipeline, const NumberedSet& detail) {
    if (!detail.dataSet || !detail.dataSet->active() || detail.numberedColumn.isEmpty())
        return;
    SClientDataSet& ds = *detail.dataSet;
    const QList<int> rows = unsavedInsertedRows(ds);
    if (rows.isEmpty())
        return;
    const platform::Field* consecutive = ds.fieldByName(detail.numberedColumn);
    const platform::Field* link =
        master_.numberedColumn.isEmpty() ? nullptr : ds.findField(master_.numberedColumn);
    // Consecutives count within the detail rows' own master row (and company).
    const QList<std::pair<QVariant, QList<int>>> byMaster = rowsByValue(ds, rows, link);
    for (const auto& [master, groupRows] : std::as_const(byMaster)) {
        QList<NumberScope> scope = scope_;
        // For a master row already stored, its number is an ordinary bound condition. For a new
        // one the client does not know the final number yet, so the condition reads the master's
        // setting instead.
        const int typed = link ? masterTyped(master.toInt()) : -1;
        if (link && typed < 0)
            scope.append({link->fieldName(), master, link->dataType()});
        QList<int> wanted;
        for (int row : groupRows)
            wanted.append(ds.valueAt(row, consecutive).toInt());
        // The text has to end with its WHERE clause, or have none when the scope is empty, because
        // the condition for a new master row is appended to it.
        NumberQuery inUse = numbersInUseQuery(detail.table, detail.numberedColumn, scope, wanted);
        // A new master row's number is the server's.
        if (typed >= 0)
            inUse.text += (scope.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) +
                          requireIdentifier(link->fieldName()) + QStringLiteral(" = ") + masterNumber(typed);
        const int g = int(groups_.size());
        const bool repeats = QSet<int>(wanted.begin(), wanted.end()).size() != wanted.size();
        // One taken or repeated consecutive renumbers the whole group; otherwise the setting stays
        // empty and the rows keep theirs. With 1 to 4 stored and 4 and 5 typed, 4 is in use, the
        // setting becomes 5 and the rows get 5 and 6.
        const size_t answer = pipeline.add(
            numbered(QStringLiteral(
                         "SELECT set_config('%1', CASE WHEN ? = 1 OR N.USED = 1 THEN (COALESCE(N.LARGEST, 0) "
                         "::bigint + 1)::text ELSE '' END, true) FROM (%2) AS N (LARGEST, USED)")
                         .arg(groupSetting(g), inUse.text),
                     QVector<QVariant>{repeats ? 1 : 0} + inUse.values));
        // Tests the group's last number, the first plus the row count less one; an empty setting
        // counts as 0 and passes.
        requireWithinLimit(pipeline,
                           QStringLiteral("COALESCE(NULLIF(current_setting('%1'), '')::bigint + %2, 0)")
                               .arg(groupSetting(g))
                               .arg(groupRows.size() - 1),
                           detail.table);
        groups_.append({&ds, detail.numberedColumn, groupRows, answer});
        // Row p takes the first number plus p, the same sum given() makes. The literal %1 goes in
        // with the last arg(), since a later one would replace it.
        for (int p = 0; p < groupRows.size(); ++p)
            compute(ds, groupRows[p], detail.numberedColumn,
                    QStringLiteral("COALESCE(NULLIF(current_setting('%1'), '')::integer + %2, %3)")
                        .arg(groupSetting(g))
                        .arg(p)
                        .arg(QStringLiteral("%1")));
    }
}

// Masters, then groups: valuesIn() and given() rely on this same order.
QStringList ServerNumbering::settings() const {
    QStringList names;
    for (int i = 0; i < masters_.size(); ++i)
        names << masterSetting(i);
    for (int g = 0; g < groups_.size(); ++g)
        names << groupSetting(g);
    return names;
}

QStringList ServerNumbering::valuesIn(const SavePipeline& pipeline) const {
    QStringList values;
    for (const MasterRow& m : masters_)
        values << pipeline.outcome(m.answer).value;
    for (const Group& g : groups_)
        values << pipeline.outcome(g.answer).value;
    return values;
}

QList<ServerNumbering::Given> ServerNumbering::given(const QStringList& values,
                                                     QList<std::pair<int, int>>& moved) const {
    QList<Given> writes;
    for (int i = 0; i < masters_.size(); ++i) {
        bool ok = false;
        // A missing or unreadable value leaves the row as it was typed.
        const int to = values.value(i).toInt(&ok);
        const MasterRow& m = masters_[i];
        if (!ok || to == m.wanted)
            continue;
        moved.append({m.wanted, to});
        writes.append({master_.dataSet, m.row, master_.numberedColumn, to});
        for (const auto& [ds, row] : m.lines)
            writes.append({ds, row, master_.numberedColumn, to});
    }
    for (int g = 0; g < groups_.size(); ++g) {
        bool ok = false;
        // Group answers start after the masters': with two masters, group 0 is at index 2.
        const int next = values.value(int(masters_.size()) + g).toInt(&ok);
        if (!ok)
            continue; // kept as typed
        const Group& group = groups_[g];
        for (int p = 0; p < group.rows.size(); ++p)
            writes.append({group.dataSet, group.rows[p], group.column, next + p});
    }
    return writes;
}
