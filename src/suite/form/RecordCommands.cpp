#include "suite/form/RecordCommands.h"

#include "platform/controls/DeleteConfirmation.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "suite/form/TfrmFormaMaestro.h"

#include <QKeyEvent>

using platform::DataSet;
using platform::DataSetState;

namespace {

DataSet* activeMaster(const TfrmFormaMaestro& form) {
    DataSet* master = form.dtsFrm->dataSet();
    return master && master->active() ? master : nullptr;
}

} // namespace

RecordCommands::RecordCommands(TfrmFormaMaestro& form)
    : form_(form) {}

void RecordCommands::insertRecord() {
    DataSet* master = activeMaster(form_);
    if (!master)
        return;
    form_.showRecordView();
    master->insert();
}

void RecordCommands::editRecord() {
    DataSet* master = activeMaster(form_);
    if (!master || master->isEmpty())
        return;
    form_.showRecordView();
    master->edit();
}

void RecordCommands::deleteRecord() {
    DataSet* master = activeMaster(form_);
    if (!master || master->isEmpty())
        return;
    if (master->state() == DataSetState::Insert) {
        master->cancel();
        return;
    }
    if (!platform::confirmRecordDeletion(form_.deleteQuestion()))
        return;
    master->remove();
}

void RecordCommands::cancelRecord() {
    DataSet* master = form_.dtsFrm->dataSet();
    if (master && master->editing())
        master->cancel();
    else if (form_.isRecordView())
        form_.showListView();
}

bool RecordCommands::handleKey(QKeyEvent* event, bool fromList) {
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (event->key() == Qt::Key_S && event->modifiers() == Qt::ControlModifier) {
        form_.save();
        return true;
    }
    // Ctrl+Delete deletes as Delete does; a derived form's detail grid takes both for its own rows.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        form_.finishPendingEdit();
        deleteRecord();
        return true;
    }
    if (!plain)
        return false;
    static const QList<int> commands{Qt::Key_Insert, Qt::Key_Delete, Qt::Key_F2, Qt::Key_F3};
    if (commands.contains(event->key()))
        form_.finishPendingEdit();
    switch (event->key()) {
    case Qt::Key_Insert:
        insertRecord();
        return true;
    case Qt::Key_Delete:
        deleteRecord();
        return true;
    case Qt::Key_F2:
        editRecord();
        return true;
    case Qt::Key_F3:
        form_.isRecordView() ? form_.showListView() : form_.showRecordView();
        return true;
    case Qt::Key_Escape:
        cancelRecord();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!fromList)
            return false;
        form_.showRecordView();
        return true;
    default:
        return false;
    }
}
