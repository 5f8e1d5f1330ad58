#pragma once
// report: a data set of the chain report, holding its own copy of the rows it lists.

#include "platform/report/data/MemoryDataSource.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace platform {
class DataSet;
} // namespace platform

/// A report data set: the rows the report engine walks, copied in for each run, so that walking them
/// never moves (nor saves through) the data set they came from. A detail lists the rows whose key
/// field matches its master's current row. Fields are found by name or alias, ignoring letter case.
/// The object name is the component's name; name() is the name templates use.
class ReportDataSet : public QObject, public report::MemoryDataSource {
    Q_OBJECT
public:
    ReportDataSet(const QString& componentName, const QString& userName, QObject* parent = nullptr);

    /// Fields the report reads under another name, in the order given; each name stands for itself.
    void setFieldAliases(const QStringList& aliases);
    const QStringList& fieldAliases() const { return aliases_; }

    /// Takes the rows `dataSet` shows, as they are shown: in its order, its filter applied, with the
    /// values of a row being edited and the row being inserted. Its cursor does not move. A closed
    /// data set gives no rows; each row ends with the value `extraValue` gives it, under `extraField`.
    void copyShown(platform::DataSet& dataSet, const QString& extraField = {},
                   const std::function<QVariant(platform::DataSet&, int row)>& extraValue = {});
    /// Adds the rows `dataSet` shows after those held, as copyShown takes them, each ended with what
    /// `extraValue` gives it when there is one; the fields held must be the data set's (and the extra).
    void appendShown(platform::DataSet& dataSet,
                     const std::function<QVariant(platform::DataSet&, int row)>& extraValue = {});

    /// Lists the rows `dataSet` shows as copyShown would take them, read from it as the report walks
    /// them instead of copied: for a list of any length. `dataSet` must not change while a report runs.
    void showRowsOf(platform::DataSet& dataSet, const QString& extraField,
                    std::function<QVariant(platform::DataSet&, int row)> extraValue);
    /// The rows listed, copied or shown.
    std::size_t listedCount() const;

    /// The number of rows of a data set as shown, the row being inserted included.
    static int shownCount(const platform::DataSet& dataSet);

    void first() override;
    void next() override;
    bool eof() const override;
    bool isEmpty() const override;

protected:
    int fieldIndex(const QString& field) const override;
    QVariant valueAt(int index) const override;

private:
    QStringList aliases_;
    // The data set shown without a copy; null when the rows are copied.
    QPointer<platform::DataSet> shown_;
    bool showing_ = false;
    QString extraField_;
    std::function<QVariant(platform::DataSet&, int)> extraValue_;
    int shownRow_ = 0;
};
