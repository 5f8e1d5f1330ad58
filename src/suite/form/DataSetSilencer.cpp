/*
 * Parks the event handlers of a data set and of its fields for one object's lifetime and hands
 * them back in the destructor. Both passes walk the list from events(), so saved handlers are
 * matched by position alone.
 */
#include "suite/form/DataSetSilencer.h"

using platform::DataSet;

QList<DataSet::Event DataSet::*> DataSetSilencer::events() {
    return {&DataSet::beforeOpen,   &DataSet::afterOpen,   &DataSet::beforeClose,  &DataSet::afterClose,
            &DataSet::beforeInsert, &DataSet::afterInsert, &DataSet::beforeEdit,   &DataSet::afterEdit,
            &DataSet::beforePost,   &DataSet::afterPost,   &DataSet::beforeCancel, &DataSet::afterCancel,
            &DataSet::beforeDelete, &DataSet::afterDelete, &DataSet::beforeScroll, &DataSet::afterScroll,
            &DataSet::onNewRecord};
}

DataSetSilencer::DataSetSilencer(DataSet& dataSet)
    : dataSet_(&dataSet) {
    for (DataSet::Event DataSet::*event : events())
        saved_.append(std::exchange(dataSet.*event, nullptr));
    for (platform::Field* field : dataSet.fields())
        fieldEvents_.append({field, std::exchange(field->onChange, nullptr)});
}

DataSetSilencer::~DataSetSilencer() {
    if (!dataSet_)
        return;
    int i = 0;
    for (DataSet::Event DataSet::*event : events())
        (*dataSet_).*event = std::move(saved_[i++]);
    // A field destroyed meanwhile leaves a null QPointer, and its handler is dropped.
    for (auto& [field, handler] : fieldEvents_)
        if (field)
            field->onChange = std::move(handler);
}
