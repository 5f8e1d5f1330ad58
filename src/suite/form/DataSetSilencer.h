#pragma once
// Suite master form: DataSetSilencer.

#include "platform/data/DataSet.h"

#include <QList>
#include <QPointer>
#include <utility>

/// While it lives, a data set raises none of its events (calculated fields still calculate) and its
/// fields none of their change events.
/// The frame uses it to correct rows that are already typed (a new number after a collision) without
/// running the record rules again: a move must not reload the lines, an edit must not re-stamp the row.
class DataSetSilencer {
public:
    explicit DataSetSilencer(platform::DataSet& dataSet);
    ~DataSetSilencer();
    DataSetSilencer(const DataSetSilencer&) = delete;
    DataSetSilencer& operator=(const DataSetSilencer&) = delete;

private:
    static QList<platform::DataSet::Event platform::DataSet::*> events();

    QPointer<platform::DataSet> dataSet_;
    QList<platform::DataSet::Event> saved_;
    QList<std::pair<QPointer<platform::Field>, platform::Field::ChangeEvent>> fieldEvents_;
};
