#pragma once
// Suite master form: ServerNumbering.

#include "suite/form/RecordNumbering.h"
#include "suite/providers/Provider.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <vector>

class SClientDataSet;
class SavePipeline;

/// The numbering of a PostgreSQL save sent in one round trip, worked out by the server under the
/// company's lock, since the client cannot wait there for an answer: as the step-by-step save does it,
/// a new master row whose number is taken gets the next free one and the unsaved detail rows that carry
/// its number follow it; unsaved detail rows whose consecutive is taken are numbered again from the next
/// free one. Each number is a transaction-local setting ("wx.m1", "wx.d1", ...) that the inserts read
/// (computedFor); the answers, or the token's record of them after a lost answer, are written into the
/// rows afterwards (given).
class ServerNumbering {
public:
    /// A data set whose unsaved rows are numbered: its numbered column and the table it counts in.
    struct NumberedSet {
        QPointer<SClientDataSet> dataSet;
        QString numberedColumn; // detail: its consecutive; empty: none
        QString table;
    };
    /// A number the server gave that differs from the row's.
    struct Given {
        QPointer<SClientDataSet> dataSet;
        int row = 0;
        QString column;
        int value = 0;
    };

    /// `master.numberedColumn` also links the details to it; `scope` holds the company.
    ServerNumbering(const NumberedSet& master, const QList<NumberedSet>& details,
                    const QList<NumberScope>& scope);

    /// Adds the statements that work the numbers out to `pipeline`.
    void plan(SavePipeline& pipeline);
    /// The inserted values of `dataSet`'s delta that the server works out.
    Provider::ServerValues computedFor(const SClientDataSet* dataSet) const;
    /// The settings holding the numbers, in the order given() takes their values.
    QStringList settings() const;
    /// Their values in a committed pipeline.
    QStringList valuesIn(const SavePipeline& pipeline) const;
    /// The numbers to write into the rows for those values, masters first; `moved` gets the master rows'
    /// (typed, given) numbers that differ.
    QList<Given> given(const QStringList& values, QList<std::pair<int, int>>& moved) const;

private:
    struct MasterRow {
        int row = 0;
        int wanted = 0;
        size_t answer = 0;                                     // the statement that gives its number
        QList<std::pair<QPointer<SClientDataSet>, int>> lines; // detail rows that carry its number
    };
    struct Group {
        QPointer<SClientDataSet> dataSet;
        QString column;
        QList<int> rows;
        size_t answer = 0;
    };

    void planMaster(SavePipeline& pipeline);
    void planDetail(SavePipeline& pipeline, const NumberedSet& detail);
    /// The master row (index in masters_) typed with `number`; -1 for none.
    int masterTyped(int number) const;
    void compute(SClientDataSet& dataSet, int row, const QString& column, const QString& expression);

    NumberedSet master_;
    QList<NumberedSet> details_;
    QList<NumberScope> scope_;
    QList<MasterRow> masters_;
    QList<Group> groups_;
    struct Computed {
        const SClientDataSet* dataSet = nullptr;
        QHash<int, int> deltaRowOf; // visible row -> row of the delta
        QVector<platform::ColumnInfo> columns;
        Provider::ServerValues values;
    };
    Computed& computedOf(SClientDataSet& dataSet);
    std::vector<Computed> computed_;
};
