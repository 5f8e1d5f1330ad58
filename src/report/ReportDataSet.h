#pragma once

#include "platform/report/data/DataSource.h"

#include <QObject>
#include <QPointer>

namespace platform {
class DataSet;
} // namespace platform

/// A report data set: lets the report engine walk a platform data set. The engine's cursor is the data
/// set's own cursor, so moving a master reloads the details that follow it, and only the rows that the
/// data set's filter lets through are listed. Fields are found by name or alias, ignoring letter case.
/// The object name is the component's name; name() is the name templates use.
class ReportDataSet : public QObject, public report::DataSource {
    Q_OBJECT
public:
    ReportDataSet(const QString& componentName, const QString& userName, QObject* parent = nullptr);

    /// The data set walked (not owned); null lists nothing.
    platform::DataSet* dataSet() const { return dataSet_; }
    void setDataSet(platform::DataSet* dataSet) { dataSet_ = dataSet; }

    /// Fields the report reads under another name, in the order given; each name stands for itself.
    void setFieldAliases(const QStringList& aliases);
    const QStringList& fieldAliases() const { return aliases_; }

    /// A closed data set or none lists no rows.
    void first() override;
    void next() override;
    bool eof() const override;
    bool isEmpty() const override;

protected:
    int fieldIndex(const QString& field) const override;
    QVariant valueAt(int index) const override;

private:
    bool open() const;

    QPointer<platform::DataSet> dataSet_;
    QStringList aliases_;
};
