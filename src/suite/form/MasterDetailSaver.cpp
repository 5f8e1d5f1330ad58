/*
 * Sends the unsaved rows of a master set and its details in one transaction and keeps the rows on
 * screen in step with the outcome. save() posts open edits, settles an earlier commit whose answer
 * was lost, then runs saveOnce(), again when a key was taken meanwhile. saveOnce() numbers and
 * checks the rows statement by statement, or hands over to saveInOneTrip() when the transaction
 * offers a pipeline. Both record the numbers they write as Rewrite entries, so that save() can put
 * the typed ones back on failure. Rows are marked as saved only after the commit.
 */
#include "suite/form/MasterDetailSaver.h"

#include "platform/runtime/Errors.h"
#include "suite/form/DataSetSilencer.h"
#include "suite/form/SaveFailure.h"
#include "suite/form/ServerNumbering.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/providers/SaveTransaction.h"
#include "suite/sql/SavePipeline.h"

#include <QSet>

using platform::DataSet;
using platform::DataSetState;
using platform::UpdateConflictError;

namespace {

// Numbers are found free under the scope's lock, so the first attempt keeps them; a second covers a
// writer that takes numbers without that lock.
constexpr int maxAttempts = 3;

// Counts posted changes and an open edit in which something was typed. An edit that was merely
// opened does not count, nor does a missing or closed set.
bool pending(const DataSet* dataSet) {
    if (!dataSet || !dataSet->active())
        return false;
    return dataSet->changeCount() > 0 || (dataSet->editing() && dataSet->modified());
}

bool keyTaken(const UpdateConflictError& error) {
    return error.reason() == UpdateConflictError::Reason::KeyTaken;
}

// Brings the cursor back when the scope ends, also when an exception leaves it. recNo() counts
// from 1 and moveTo() from 0, so record 3 is kept as row 2, and record 0 as -1, which restores
// nothing.
class CursorKeeper {
public:
    explicit CursorKeeper(DataSet& dataSet)
        : dataSet_(dataSet)
        , row_(dataSet.recNo() - 1) {}
    ~CursorKeeper() {
        // Needs a silencer of its own: in write() the other one is destroyed first and has already
        // given the handlers back when this move runs.
        DataSetSilencer quiet(dataSet_);
        if (row_ >= 0 && row_ < dataSet_.recordCount())
            dataSet_.moveTo(row_);
    }

private:
    DataSet& dataSet_;
    int row_;
};

/// Writes one value into a row without running the set's rules, and comes back to the row it was on.
void write(DataSet& dataSet, int row, const QString& column, const QVariant& value) {
    // Declared before `quiet` and therefore destroyed after it. The values may be written to a row
    // other than the current one, so the clerk's position has to be restored.
    CursorKeeper keep(dataSet);
    DataSetSilencer quiet(dataSet);
    dataSet.moveTo(row);
    dataSet.edit();
    dataSet.fieldByName(column)->setValue(value);
    dataSet.post();
}

// Notes the old value before writing the new one. The entry is appended first, so a write that
// fails halfway is also covered by undo().
void rewrite(SClientDataSet& dataSet, int row, const QString& column, const QVariant& value,
             QList<MasterDetailSaver::Rewrite>& rewrites) {
    rewrites.append({&dataSet, row, column, dataSet.valueAt(row, dataSet.fieldByName(column)), value});
    write(dataSet, row, column, value);
}

/// Puts back what the renumbering wrote, last first: the rows are as before the save.
void undo(const QList<MasterDetailSaver::Rewrite>& rewrites) {
    // The reverse order matters when one cell was written twice: after 5 to 6 and 6 to 7, only
    // undoing the second entry first ends at 5.
    for (auto it = rewrites.crbegin(); it != rewrites.crend(); ++it)
        if (it->dataSet)
            write(*it->dataSet, it->row, it->column, it->before);
}

// Repeats the writes in their first order, which brings rows that undo() had reset back to the
// form in which they were sent.
void redo(const QList<MasterDetailSaver::Rewrite>& rewrites) {
    for (const MasterDetailSaver::Rewrite& r : rewrites)
        if (r.dataSet)
            write(*r.dataSet, r.row, r.column, r.after);
}

// Compares the rows by position, so the same changes listed in another order count as different.
// Column lists are not compared.
bool sameDelta(const platform::Delta& a, const platform::Delta& b) {
    if (a.rows.size() != b.rows.size())
        return false;
    for (std::size_t i = 0; i < a.rows.size(); ++i)
        if (a.rows[i].kind != b.rows[i].kind || a.rows[i].original != b.rows[i].original ||
            a.rows[i].current != b.rows[i].current)
            return false;
    return true;
}

// A set drops duplicates: 7, 8, 7 leaves two entries against three, so there is a repeat.
bool hasRepeats(const QList<int>& numbers) {
    return QSet<int>(numbers.begin(), numbers.end()).size() != numbers.size();
}

QList<int> numbersTaken(SaveTransaction& transaction, const QString& table, const QString& column,
                        const QList<NumberScope>& scope, const QList<int>& wanted) {
    const NumberQuery q = takenNumbersQuery(table, column, scope, wanted);
    QList<int> taken;
    for (const QVector<QVariant>& row : transaction.rows(q.text, q.values))
        taken.append(row.value(0).toInt());
    return taken;
}

// Gives 0 for a scope without numbers, whether the query returns no row or a null, since a null
// QVariant converts to 0.
qint64 largestNumber(SaveTransaction& transaction, const QString& table, const QString& column,
                     const QList<NumberScope>& scope) {
    const NumberQuery q = largestNumberQuery(table, column, scope);
    const QList<QVector<QVariant>> found = transaction.rows(q.text, q.values);
    return found.isEmpty() ? 0 : found.first().value(0).toLongLong();
}

} // namespace

void MasterDetailSaver::setScope(const QString& keyField, const QVariant& value) {
    keyField_ = keyField;
    keyValue_ = value;
}

void MasterDetailSaver::setNumberedColumn(const QString& column, const QString& table) {
    numberedColumn_ = column;
    numberedTable_ = table;
}

void MasterDetailSaver::addDetail(const Detail& detail) {
    details_.append(detail);
}

bool MasterDetailSaver::hasPendingChanges() const {
    if (pending(master_))
        return true;
    return std::any_of(details_.begin(), details_.end(), [](const Detail& d) { return pending(d.dataSet); });
}

// The master comes first and the details follow in the order they were added. The updates are sent
// in this order, so a new master row goes out before the lines that hang on it.
QList<SClientDataSet*> MasterDetailSaver::dataSets() const {
    QList<SClientDataSet*> sets;
    if (master_ && master_->active())
        sets.append(master_);
    for (const Detail& d : std::as_const(details_))
        if (d.dataSet && d.dataSet->active())
            sets.append(d.dataSet);
    return sets;
}

// Throws when nothing could be stored or the result is unknown. A normal return means that the
// changes are on the server, or that there were none.
QList<MasterDetailSaver::Renumbered> MasterDetailSaver::save() {
    // An edit still open is not part of the delta, so it has to be posted before changes are
    // counted or compared.
    for (SClientDataSet* ds : dataSets())
        ds->checkBrowseMode();
    QList<Renumbered> told;
    // Must come before any sending: if the earlier commit did land, the same rows would be stored
    // a second time.
    if (inDoubt_ && resolveInDoubt(told))
        return told;
    // Only a taken key repeats the loop. Attempts 1 and 2 go round again, and the third passes the
    // error on.
    for (int attempt = 1;; ++attempt) {
        QList<Rewrite> rewrites;
        try {
            const QList<Renumbered> renumbered = saveOnce(rewrites);
            followRenumbered(renumbered);
            return renumbered;
        } catch (const UpdateConflictError& error) {
            // `rewrites` is filled through the reference, so it holds what was written even though
            // saveOnce() threw. Undoing it here lets the next attempt start from the typed
            // numbers.
            undo(rewrites);
            // Under the numbering lock only a writer that does not take it can still take a number.
            if (!keyTaken(error) || attempt == maxAttempts)
                throw;
        } catch (...) {
            undo(rewrites);
            throw;
        }
    }
}

QList<MasterDetailSaver::Renumbered> MasterDetailSaver::saveOnce(QList<Rewrite>& rewrites) {
    const QList<SClientDataSet*> sets = dataSets();
    // Leaves before a transaction is opened, so a save without changes does not take the numbering
    // lock.
    if (sets.isEmpty() ||
        std::none_of(sets.begin(), sets.end(), [](SClientDataSet* ds) { return ds->changeCount() > 0; }))
        return {};
    // The transaction is opened on the first set's connection alone, so the sets have to share
    // that connection to be saved together.
    SDCOMConnection* connection = sets.first()->remoteServer();
    if (!connection)
        throw platform::DatabaseError(QStringLiteral("No hay conexión asignada al conjunto de datos"),
                                      sets.first()->objectName());
    QList<Renumbered> renumbered;
    std::vector<std::pair<QPointer<SClientDataSet>, platform::Delta>> sent;
    {
        SaveTransaction transaction(*connection, keyValue_);
        // With a pipeline the numbers are known only after the commit, so none of the steps below
        // apply and the other route does the whole save.
        if (SavePipeline* pipeline = transaction.pipeline())
            return saveInOneTrip(transaction, *pipeline, sets, rewrites);
        // The master goes first because the lines are counted within their master number. If
        // master 5 becomes 8, its new lines must carry 8 before renumberDetail() looks for the
        // numbers in use under it.
        renumbered = renumberMaster(transaction, rewrites);
        for (const Detail& d : std::as_const(details_))
            renumberDetail(transaction, d, rewrites);
        // Taken after the renumbering, so the checks see the master numbers that will be stored.
        const platform::Delta masterDelta =
            master_ && master_->active() ? master_->delta() : platform::Delta();
        // Runs before the updates are sent, so the comparison is made with what the server held
        // before this save changed it.
        checkMastersAsRead(masterDelta, nullptr);
        for (SClientDataSet* ds : sets) {
            ds->sendUpdates();
            sent.emplace_back(ds, ds->delta());
        }
        // Runs after the updates: lines deleted by this same save are gone by now, and what is
        // still counted was not part of it.
        checkNoDetailsLeft(transaction, masterDelta);
        const QString token = SaveTransaction::newToken();
        try {
            // Only a connection lost here leaves the result open. Other errors leave through
            // save(), which restores the rows and keeps no doubt.
            transaction.commit(token, keyValue_);
        } catch (const platform::ConnectionLostError&) {
            // `rewrites` is copied, not moved: save() still needs its own list to undo the rows,
            // while the copy lets the next save redo them for the comparison.
            outcomeUnknown(InDoubt{token, std::move(sent), rewrites, renumbered, nullptr},
                           connection->objectName());
        }
    }
    // Outside the block, so the transaction object is already destroyed. Each set is given the
    // very delta that was sent.
    for (const auto& [ds, delta] : sent)
        if (ds)
            ds->takeAsSaved(delta);
    return renumbered;
}

QList<MasterDetailSaver::Renumbered> MasterDetailSaver::saveInOneTrip(SaveTransaction& transaction,
                                                                      SavePipeline& pipeline,
                                                                      const QList<SClientDataSet*>& sets,
                                                                      QList<Rewrite>& rewrites) {
    QList<ServerNumbering::NumberedSet> numberedDetails;
    // A detail without a numbered column gets an empty table name. Looking one up would throw for
    // a set that has none, though no number is needed.
    for (const Detail& d : std::as_const(details_))
        if (d.dataSet && d.dataSet->active())
            numberedDetails.append(
                {d.dataSet, d.numberedColumn, d.numberedColumn.isEmpty() ? QString() : detailTable(d)});
    const bool numbersMaster = !numberedColumn_.isEmpty() && master_ && master_->active();
    // Shared ownership, because an unanswered commit stores this plan in the InDoubt record, where
    // it outlives the call.
    auto numbering = std::make_shared<ServerNumbering>(
        ServerNumbering::NumberedSet{master_, numbersMaster ? numberedColumn_ : QString(),
                                     numbersMaster ? tableOf(*master_, numberedTable_) : QString()},
        numberedDetails, keyScope());
    // The numbering has to be queued ahead of the updates, which take computed values from it
    // through computedFor().
    numbering->plan(pipeline);
    // Still holds the typed numbers, and so do the detail rows. The checks match the two by
    // number, which works as long as both sides are typed ones.
    const platform::Delta masterDelta = master_ && master_->active() ? master_->delta() : platform::Delta();
    checkMastersAsRead(masterDelta, &pipeline);
    std::vector<std::pair<QPointer<SClientDataSet>, platform::Delta>> sent;
    for (SClientDataSet* ds : sets) {
        // Keeps the delta with the typed numbers. No rewrite has happened yet, so it is what the
        // rows will be compared with if the answer is lost.
        sent.emplace_back(ds, ds->delta());
        ds->sendUpdates(numbering->computedFor(ds));
    }
    checkNoDetailsLeft(transaction, masterDelta);
    const QString token = SaveTransaction::newToken();
    try {
        transaction.commit(token, keyValue_, numbering->settings());
    } catch (const platform::ConnectionLostError&) {
        // The rewrites and renumbered rows are left empty since the server's numbers did not
        // arrive. The numbering plan goes along to read them later from the text stored with the
        // token.
        outcomeUnknown(InDoubt{token, std::move(sent), {}, {}, numbering},
                       sets.first()->remoteServer() ? sets.first()->remoteServer()->objectName() : QString());
    }
    // The results can be read only after the commit has brought the pipeline's answers.
    const QList<Renumbered> renumbered = takeNumbers(*numbering, numbering->valuesIn(pipeline), rewrites);
    // The delta is read again because takeNumbers() has just changed the rows; the one in `sent`
    // still has the typed numbers.
    for (const auto& [ds, delta] : sent)
        if (ds)
            ds->takeAsSaved(ds->delta());
    return renumbered;
}

// given() returns the values to write and fills `moved` with the master rows whose number changed.
// A set destroyed meanwhile is skipped, while its master's change is still reported.
QList<MasterDetailSaver::Renumbered> MasterDetailSaver::takeNumbers(const ServerNumbering& numbering,
                                                                    const QStringList& values,
                                                                    QList<Rewrite>& rewrites) {
    QList<std::pair<int, int>> moved;
    for (const ServerNumbering::Given& g : numbering.given(values, moved))
        if (g.dataSet)
            rewrite(*g.dataSet, g.row, g.column, g.value, rewrites);
    QList<Renumbered> renumbered;
    for (const auto& [from, to] : moved)
        renumbered.append({from, to});
    return renumbered;
}

// Stores the doubt before throwing. save() then undoes the rewrites on the way out, so the clerk
// sees the typed numbers while the record keeps the sent ones.
void MasterDetailSaver::outcomeUnknown(InDoubt doubt, const QString& where) {
    inDoubt_ = std::move(doubt);
    throw SaveOutcomeUnknown(
        QStringLiteral("Se perdió la conexión con el servidor mientras confirmaba la grabación: "
                       "no se sabe si los cambios quedaron grabados. Al grabar de nuevo se "
                       "comprueba en el servidor, sin grabarlos dos veces."),
        where);
}

bool MasterDetailSaver::resolveInDoubt(QList<Renumbered>& told) {
    const QList<SClientDataSet*> sets = dataSets();
    if (std::none_of(sets.begin(), sets.end(), [](SClientDataSet* ds) { return ds->changeCount() > 0; })) {
        inDoubt_.reset(); // the clerk discarded the rows: nothing left to send twice
        return false;
    }
    // Moved out and cleared first, so each path below has to decide whether the question stays
    // open. Two of them put it back.
    InDoubt doubt = std::move(*inDoubt_);
    inDoubt_.reset();
    // The failed save had its rewrites undone. If 5 was typed and 6 was sent, the row must read 6
    // again, or an untouched row would look edited.
    redo(doubt.rewrites);
    bool same = true;
    // Also false when a set that took part has been destroyed.
    for (const auto& [ds, delta] : doubt.sent)
        same = same && ds && sameDelta(ds->delta(), delta);
    std::optional<QString> landed;
    try {
        SClientDataSet* first = doubt.sent.empty() ? nullptr : doubt.sent.front().first.data();
        if (first && first->remoteServer())
            landed = SaveTransaction::landed(*first->remoteServer(), doubt.token);
    } catch (...) {
        inDoubt_ = std::move(doubt); // still unknown: ask again at the next save
        undo(inDoubt_->rewrites);
        throw;
    }
    // The earlier save left nothing on the server. Back at the typed numbers, save() goes on to a
    // normal attempt that numbers the rows afresh.
    if (!landed) {
        undo(doubt.rewrites);
        return false;
    }
    // Storing the doubt again makes the next save stop here too, until the changes are discarded,
    // the clerk's rows match the sent ones again, or forgetUnanswered() is called.
    if (!same) {
        undo(doubt.rewrites);
        inDoubt_ = std::move(doubt); // sending would store the chain twice, until the rows are discarded
        throw EarlierSaveLanded(
            QStringLiteral("La grabación anterior sí quedó en el servidor, pero después hubo más cambios en "
                           "la pantalla; no se grabó nada ahora para no duplicarla. Refresque los datos y "
                           "repita los cambios posteriores."));
    }
    told = doubt.renumbered;
    // On this route the numbers come from the text stored with the token. Keeping empty parts
    // preserves positions: "12,,3" gives three entries, the middle one empty.
    if (doubt.numbering) {
        QList<Rewrite> taken;
        told = takeNumbers(*doubt.numbering, landed->split(u',', Qt::KeepEmptyParts), taken);
    }
    followRenumbered(told);
    // The clerk learns under which number each master row the save added is stored, even one that kept
    // its own; a deletion or an edit is stored under no new number.
    if (master_ && master_->active() && !numberedColumn_.isEmpty())
        if (const platform::Field* numbered = master_->findField(numberedColumn_))
            for (int row : unsavedInsertedRows(*master_)) {
                const int number = master_->valueAt(row, numbered).toInt();
                if (std::none_of(told.begin(), told.end(),
                                 [number](const Renumbered& r) { return r.to == number; }))
                    told.append({number, number});
            }
    // Has to be worked out before takeAsSaved(), after which these rows no longer count as unsaved
    // inserts.
    const bool addedMasters = master_ && master_->active() && !unsavedInsertedRows(*master_).isEmpty();
    // `ds` needs no null test: `same` is true here, which required each set to be alive. The delta
    // is read again since takeNumbers() may have rewritten rows.
    for (const auto& [ds, delta] : doubt.sent)
        ds->takeAsSaved(ds->delta());
    // The landed rows' notice came from the session that was lost, as another workstation's would: the
    // list may have read them meanwhile beside the typed ones. Read again, each stored row stands once.
    if (addedMasters)
        try {
            master_->readChanges(platform::RowMergeMode::All);
        } catch (const platform::Error&) {
            // The save is resolved; the list reads the rows again with the next notice or refresh.
        }
    return true;
}

// Details opened on a master row by its number read it under the number it was stored with: read
// again with the typed one they would lose its lines, or show another chain's.
void MasterDetailSaver::followRenumbered(const QList<Renumbered>& renumbered) const {
    if (numberedColumn_.isEmpty())
        return;
    for (const Detail& d : std::as_const(details_)) {
        // The parameter is found by the column's own name. A detail without such a parameter, or
        // with a null one, is not opened on a master row and stays as it is.
        platform::Param* link = d.dataSet ? d.dataSet->params().findParam(numberedColumn_) : nullptr;
        if (!link || link->value.isNull())
            continue;
        for (const Renumbered& r : renumbered)
            if (link->value.toInt() == r.from) {
                // Keeps a parameter that holds a double as a double; other types become an int.
                link->value =
                    link->value.typeId() == QMetaType::Double ? QVariant(double(r.to)) : QVariant(r.to);
                // Stops at the first match, so with 5 to 6 and 6 to 9 in the list a detail on 5
                // ends at 6 and is not carried on to 9.
                break;
            }
    }
}

QList<MasterDetailSaver::Renumbered> MasterDetailSaver::renumberMaster(SaveTransaction& transaction,
                                                                       QList<Rewrite>& rewrites) {
    if (numberedColumn_.isEmpty() || !master_ || !master_->active())
        return {};
    SClientDataSet& master = *master_;
    // Only rows not yet stored may change their number; rows already on the server keep theirs.
    const QList<int> rows = unsavedInsertedRows(master);
    if (rows.isEmpty())
        return {};
    const QString table = tableOf(master, numberedTable_);
    const platform::Field* numbered = master.fieldByName(numberedColumn_);
    QList<int> wanted;
    for (int row : rows)
        wanted.append(master.valueAt(row, numbered).toInt());
    const QList<int> taken = numbersTaken(transaction, table, numberedColumn_, keyScope(), wanted);
    // The usual case: the typed numbers stand and the largest one is not even asked for.
    if (taken.isEmpty() && !hasRepeats(wanted))
        return {};
    qint64 largest = largestNumber(transaction, table, numberedColumn_, keyScope());
    QList<Renumbered> moved;
    QList<int> kept;
    for (int i = 0; i < rows.size(); ++i) {
        // Taken on the server, or by an earlier row of this save.
        if (!taken.contains(wanted[i]) && !kept.contains(wanted[i])) {
            kept.append(wanted[i]);
            continue;
        }
        const int to = std::max(numberAfter(largest++, table), 1);
        rewrite(master, rows[i], numberedColumn_, to, rewrites);
        moved.append({wanted[i], to});
    }
    // The details' unsaved rows of those master rows follow them to their new numbers.
    for (const Detail& d : std::as_const(details_)) {
        if (!d.dataSet || !d.dataSet->active() || !d.dataSet->findField(numberedColumn_))
            continue;
        const platform::Field* link = d.dataSet->fieldByName(numberedColumn_);
        // Lines already stored belong to a stored master row, so only new ones can hang on a row
        // that has just moved.
        for (int row : unsavedInsertedRows(*d.dataSet))
            for (const Renumbered& r : std::as_const(moved))
                if (d.dataSet->valueAt(row, link).toInt() == r.from) {
                    rewrite(*d.dataSet, row, numberedColumn_, r.to, rewrites);
                    // One move per line: without this, the value just written could match a later
                    // pair and the line would change master.
                    break;
                }
    }
    return moved;
}

void MasterDetailSaver::renumberDetail(SaveTransaction& transaction, const Detail& detail,
                                       QList<Rewrite>& rewrites) {
    if (!detail.dataSet || !detail.dataSet->active() || detail.numberedColumn.isEmpty())
        return;
    SClientDataSet& ds = *detail.dataSet;
    const QList<int> rows = unsavedInsertedRows(ds);
    if (rows.isEmpty())
        return;
    const QString table = detailTable(detail);
    const platform::Field* numbered = ds.fieldByName(detail.numberedColumn);
    // Null when the master has no numbered column or the lines do not carry it. They are then
    // counted in the key scope alone.
    const platform::Field* link = numberedColumn_.isEmpty() ? nullptr : ds.findField(numberedColumn_);
    // Consecutives count within the detail rows' own master row (and company).
    const QList<std::pair<QVariant, QList<int>>> byMaster = rowsByValue(ds, rows, link);
    for (const auto& [master, groupRows] : std::as_const(byMaster)) {
        // Built anew for each master row, so lines under 10 and lines under 11 are compared and
        // counted separately.
        QList<NumberScope> scope = keyScope();
        if (link)
            scope.append({link->fieldName(), master, link->dataType()});
        QList<int> wanted;
        for (int row : groupRows)
            wanted.append(ds.valueAt(row, numbered).toInt());
        // The largest number and whether any is taken, in one statement.
        const NumberQuery q = numbersInUseQuery(table, detail.numberedColumn, scope, wanted);
        const QList<QVector<QVariant>> found = transaction.rows(q.text, q.values);
        const QVector<QVariant> inUse = found.isEmpty() ? QVector<QVariant>() : found.first();
        // One number taken or repeated is enough to renumber the whole group, which keeps its
        // lines consecutive and in order.
        if (inUse.value(1).toInt() == 0 && !hasRepeats(wanted))
            continue;
        // With 4 as the largest, two new lines get the numbers after 4 and after 5. The counter
        // advances here because the server does not yet know the first of them.
        qint64 largest = inUse.value(0).toLongLong();
        for (int row : groupRows)
            rewrite(ds, row, detail.numberedColumn, numberAfter(largest++, table), rewrites);
    }
}

namespace {

// The master row a detail row hangs on, by the number both carry.
int linkedNumber(const platform::RowUpdate& row, int column) {
    // A deleted row has its values in `original` only. A column out of range reads as 0.
    const QVector<QVariant>& values =
        row.kind == platform::RowUpdate::Kind::Delete ? row.original : row.current;
    return values.value(column).toInt();
}

} // namespace

void MasterDetailSaver::checkMastersAsRead(const platform::Delta& masterDelta, SavePipeline* pipeline) {
    const int link = platform::columnIndex(masterDelta.columns, numberedColumn_);
    if (link < 0)
        return;
    // The rows the save writes itself: an insert, a delete or an update that checks the row as read.
    QSet<int> written;
    for (const platform::RowUpdate& row : masterDelta.rows) {
        written.insert(linkedNumber(row, link));
        // A changed number covers both sides: a master row edited from 4 to 9 accounts for lines
        // under 4 and under 9.
        if (row.kind == platform::RowUpdate::Kind::Modify)
            written.insert(row.original.value(link).toInt());
    }
    QList<int> hungOn;
    for (const Detail& d : std::as_const(details_)) {
        if (!d.dataSet || !d.dataSet->active() || d.dataSet->changeCount() == 0)
            continue;
        const platform::Delta delta = d.dataSet->delta();
        const int column = platform::columnIndex(delta.columns, numberedColumn_);
        if (column < 0)
            continue;
        for (const platform::RowUpdate& row : delta.rows) {
            const int number = linkedNumber(row, column);
            // Collects each master number once, so ten changed lines under one master row cost a
            // single check.
            if (!written.contains(number) && !hungOn.contains(number))
                hungOn.append(number);
        }
    }
    for (int number : std::as_const(hungOn))
        checkMasterAsRead(masterDelta, number, pipeline);
}

void MasterDetailSaver::checkMasterAsRead(const platform::Delta& masterDelta, int number,
                                          SavePipeline* pipeline) {
    // The row is not in the master's delta, so its values on screen are still those that were
    // read, and comparing them with the server shows what others did since.
    const platform::Field* numbered = master_->fieldByName(numberedColumn_);
    platform::RowUpdate asRead{platform::RowUpdate::Kind::Insert, {}, {}};
    for (int row = 0; row < master_->recordCount() && asRead.current.isEmpty(); ++row) {
        if (master_->valueAt(row, numbered).toInt() != number)
            continue;
        // Follows the delta's column order. A column without a field adds an empty value so that
        // the later ones keep their positions.
        for (const platform::ColumnInfo& column : masterDelta.columns) {
            const platform::Field* field = master_->findField(column.name);
            asRead.current.append(field ? master_->valueAt(row, field) : QVariant());
        }
    }
    if (asRead.current.isEmpty())
        return; // the clerk's screen holds no such master row: nothing read to compare with
    if (pipeline) {
        Provider& provider = master_->remoteServer()->provider(master_->providerName());
        // Gone first: a row with its key, then the very row read.
        for (const bool wholeRow : {false, true}) {
            // The key-only count runs first, so a missing row is reported as gone. If only the
            // whole-row count fails, the key is still there with other contents.
            const bool gone = !wholeRow;
            const QString told = (gone ? texts_.masterGone : texts_.masterReplaced).arg(number);
            // The handler runs at the commit, after this call has ended, so it captures copies of
            // the text and the name.
            pipeline->add(SavePipeline::requireSome(provider.countOf(masterDelta, asRead.current, wholeRow)),
                          [gone, told, where = master_->objectName()](const QSqlError& e) {
                              if (SavePipeline::isCheckRefusal(e))
                                  throw MasterRowRefused(gone ? UpdateConflictError::Reason::RowDeleted
                                                              : UpdateConflictError::Reason::RowChanged,
                                                         told, where);
                          });
        }
        return;
    }
    platform::Delta probe{masterDelta.columns, {asRead}};
    if (master_->databaseHolds(probe))
        return;
    // Turned into a deletion, the probe asks whether the row is absent. This separates a row that
    // is gone from one that was changed or replaced.
    probe.rows.front() = {platform::RowUpdate::Kind::Delete, asRead.current, {}};
    const bool gone = master_->databaseHolds(probe);
    throw MasterRowRefused(
        gone ? UpdateConflictError::Reason::RowDeleted : UpdateConflictError::Reason::RowChanged,
        (gone ? texts_.masterGone : texts_.masterReplaced).arg(number), master_->objectName());
}

void MasterDetailSaver::checkNoDetailsLeft(SaveTransaction& transaction, const platform::Delta& masterDelta) {
    const int link = platform::columnIndex(masterDelta.columns, numberedColumn_);
    if (link < 0)
        return;
    // Closed details are included, since their tables may hold lines too. A table shared by
    // several details is checked once.
    QStringList tables;
    for (const Detail& d : std::as_const(details_))
        if (d.dataSet && !tables.contains(detailTable(d)))
            tables.append(detailTable(d));
    for (const platform::RowUpdate& row : masterDelta.rows) {
        if (row.kind != platform::RowUpdate::Kind::Delete)
            continue;
        // A deleted row carries its number in the original values.
        const int number = row.original.value(link).toInt();
        QList<NumberScope> scope = keyScope();
        scope.append({numberedColumn_, number, masterDelta.columns.at(link).type});
        for (const QString& table : std::as_const(tables)) {
            const NumberQuery q = rowsInScopeQuery(table, scope);
            // Queued behind the updates already in the pipeline, so the server counts after this
            // save's own deletions.
            if (SavePipeline* pipeline = transaction.pipeline()) {
                pipeline->add(SavePipeline::requireNone(SavePipeline::withMarks(q.text, q.values)),
                              [told = texts_.detailsAdded.arg(number),
                               where = master_->objectName()](const QSqlError& e) {
                                  if (SavePipeline::isCheckRefusal(e))
                                      throw MasterRowRefused(UpdateConflictError::Reason::RowChanged, told,
                                                             where);
                              });
                continue;
            }
            const QList<QVector<QVariant>> found = transaction.rows(q.text, q.values);
            if (!found.isEmpty() && found.first().value(0).toInt() > 0)
                throw MasterRowRefused(UpdateConflictError::Reason::RowChanged,
                                       texts_.detailsAdded.arg(number), master_->objectName());
        }
    }
}

// Without a key field the numbers count across the whole table. The value's type comes from the
// master's field, or is Integer when the master lacks it.
QList<NumberScope> MasterDetailSaver::keyScope() const {
    if (keyField_.isEmpty())
        return {};
    platform::FieldType type = platform::FieldType::Integer;
    if (master_)
        if (const platform::Field* key = master_->findField(keyField_))
            type = key->dataType();
    return {{keyField_, keyValue_, type}};
}

// An explicit table wins over the set's main table. With neither, it throws before a query without
// a table name can be built.
QString MasterDetailSaver::tableOf(const SClientDataSet& dataSet, const QString& table) const {
    const QString name = table.isEmpty() ? dataSet.sMainTable() : table;
    if (name.isEmpty())
        throw platform::DatabaseError(
            QStringLiteral("No se sabe en qué tabla numerar «%1»").arg(dataSet.objectName()));
    return name;
}

// `detail.dataSet` must not be null: the callers test it first. The name is looked for in the
// detail, then in its set, then in the master's numbering table and the master's main table.
QString MasterDetailSaver::detailTable(const Detail& detail) const {
    // Lines without a main table of their own live in the master's table.
    if (detail.table.isEmpty() && detail.dataSet->sMainTable().isEmpty() && master_)
        return tableOf(*master_, numberedTable_);
    return tableOf(*detail.dataSet, detail.table);
}
