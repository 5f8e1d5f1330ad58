#include "suite/form/MasterDetailSaver.h"

#include "platform/runtime/Errors.h"
#include "suite/form/DataSetSilencer.h"
#include "suite/providers/SClientDataSet.h"

using platform::DataSet;
using platform::DataSetState;
using platform::UpdateConflictError;

namespace {

// Every attempt takes numbers the server did not hold a moment ago, and each collision means another
// workstation saved: with several clerks saving at once one save can lose a few rounds in a row.
constexpr int maxAttempts = 50;

bool pending(const DataSet* dataSet) {
    if (!dataSet || !dataSet->active())
        return false;
    const bool editing = dataSet->state() == DataSetState::Edit || dataSet->state() == DataSetState::Insert;
    return dataSet->changeCount() > 0 || (editing && dataSet->modified());
}

bool keyTaken(const UpdateConflictError& error) {
    return error.reason() == UpdateConflictError::Reason::KeyTaken;
}

/// Writes one value into a row without running the set's rules, and comes back to the row it was on.
void rewrite(DataSet& dataSet, int row, const QString& column, const QVariant& value) {
    DataSetSilencer quiet(dataSet);
    dataSet.moveTo(row);
    dataSet.edit();
    dataSet.fieldByName(column)->setValue(value);
    dataSet.post();
}

class CursorKeeper {
public:
    explicit CursorKeeper(DataSet& dataSet)
        : dataSet_(dataSet)
        , row_(dataSet.recNo() - 1) {}
    ~CursorKeeper() {
        DataSetSilencer quiet(dataSet_);
        if (row_ >= 0 && row_ < dataSet_.recordCount())
            dataSet_.moveTo(row_);
    }

private:
    DataSet& dataSet_;
    int row_;
};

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

QList<MasterDetailSaver::Renumbered> MasterDetailSaver::save() {
    if (master_ && master_->active())
        master_->checkBrowseMode();
    for (const Detail& d : std::as_const(details_))
        if (d.dataSet && d.dataSet->active())
            d.dataSet->checkBrowseMode();
    QList<Renumbered> renumbered;
    saveMaster(renumbered);
    for (const Detail& d : std::as_const(details_))
        saveDetail(d);
    return renumbered;
}

void MasterDetailSaver::saveMaster(QList<Renumbered>& renumbered) {
    if (!master_ || !master_->active())
        return;
    for (int attempt = 1;; ++attempt) {
        try {
            master_->applyUpdates();
            return;
        } catch (const UpdateConflictError& error) {
            if (!keyTaken(error) || numberedColumn_.isEmpty() || attempt == maxAttempts)
                throw;
            const QList<Renumbered> moved = renumberMaster();
            if (moved.isEmpty())
                throw;
            for (const Renumbered& r : moved) {
                // A row renumbered twice keeps the number it was typed with as "from".
                auto it = std::find_if(renumbered.begin(), renumbered.end(),
                                       [&](const Renumbered& known) { return known.to == r.from; });
                if (it != renumbered.end())
                    it->to = r.to;
                else
                    renumbered.append(r);
            }
        }
    }
}

void MasterDetailSaver::saveDetail(const Detail& detail) {
    if (!detail.dataSet || !detail.dataSet->active())
        return;
    for (int attempt = 1;; ++attempt) {
        try {
            detail.dataSet->applyUpdates();
            return;
        } catch (const UpdateConflictError& error) {
            if (!keyTaken(error) || detail.numberedColumn.isEmpty() || attempt == maxAttempts ||
                unsavedInsertedRows(*detail.dataSet).isEmpty())
                throw;
            renumberDetail(detail);
        }
    }
}

QList<MasterDetailSaver::Renumbered> MasterDetailSaver::renumberMaster() {
    SClientDataSet& master = *master_;
    const QList<int> rows = unsavedInsertedRows(master);
    if (rows.isEmpty() || !lookup_)
        return {};
    int next = nextFreeNumber(*lookup_, tableOf(master, numberedTable_), numberedColumn_, keyScope());
    const platform::Field* numbered = master.fieldByName(numberedColumn_);
    QList<Renumbered> moved;
    CursorKeeper keep(master);
    for (int row : rows) {
        const int from = master.valueAt(row, numbered).toInt();
        const int to = next++;
        rewrite(master, row, numberedColumn_, to);
        moved.append({from, to});
    }
    // The details' unsaved rows of those master rows follow them to their new numbers.
    for (const Detail& d : std::as_const(details_)) {
        if (!d.dataSet || !d.dataSet->active() || !d.dataSet->findField(numberedColumn_))
            continue;
        CursorKeeper keepDetail(*d.dataSet);
        const platform::Field* link = d.dataSet->fieldByName(numberedColumn_);
        for (int row : unsavedInsertedRows(*d.dataSet))
            for (const Renumbered& r : std::as_const(moved))
                if (d.dataSet->valueAt(row, link).toInt() == r.from) {
                    rewrite(*d.dataSet, row, numberedColumn_, r.to);
                    break;
                }
    }
    return moved;
}

void MasterDetailSaver::renumberDetail(const Detail& detail) {
    SClientDataSet& ds = *detail.dataSet;
    const QList<int> rows = unsavedInsertedRows(ds);
    if (!lookup_)
        return;
    // Consecutives count within the detail rows' own master row (and company).
    QList<NumberScope> scope = keyScope();
    if (!numberedColumn_.isEmpty()) {
        if (const platform::Field* link = ds.findField(numberedColumn_))
            scope.append({link->fieldName(), ds.valueAt(rows.first(), link), link->dataType()});
    }
    int next = nextFreeNumber(*lookup_, detailTable(detail), detail.numberedColumn, scope);
    CursorKeeper keep(ds);
    for (int row : rows)
        rewrite(ds, row, detail.numberedColumn, next++);
}

QList<NumberScope> MasterDetailSaver::keyScope() const {
    if (keyField_.isEmpty())
        return {};
    platform::FieldType type = platform::FieldType::Integer;
    if (master_)
        if (const platform::Field* key = master_->findField(keyField_))
            type = key->dataType();
    return {{keyField_, keyValue_, type}};
}

QString MasterDetailSaver::tableOf(const SClientDataSet& dataSet, const QString& table) const {
    const QString name = table.isEmpty() ? dataSet.sMainTable() : table;
    if (name.isEmpty())
        throw platform::DatabaseError(
            QStringLiteral("No se sabe en qué tabla numerar «%1»").arg(dataSet.objectName()));
    return name;
}

QString MasterDetailSaver::detailTable(const Detail& detail) const {
    // Lines without a main table of their own live in the master's table.
    if (detail.table.isEmpty() && detail.dataSet->sMainTable().isEmpty() && master_)
        return tableOf(*master_, numberedTable_);
    return tableOf(*detail.dataSet, detail.table);
}
