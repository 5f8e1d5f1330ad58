/*
 * Turns a key press or a menu choice into one action on the master form. handleKey looks the key
 * up in the bindings table and run dispatches its command: inserting, editing and cancelling work
 * here on the form's master data set, the others go to the Form interface. Captions, key names and
 * help texts live in a separate table, so a changed key has to be changed in both.
 */
#include "suite/form/RecordCommands.h"

#include "platform/controls/DeleteConfirmation.h"
#include "platform/data/DataSet.h"
#include "platform/runtime/MessageBox.h"

#include <QKeyEvent>

using platform::DataSet;
using platform::DataSetState;

namespace {

// A missing data set and a closed one both come back as null, so the callers need a single check.
DataSet* activeMaster(const RecordCommands::Form& form) {
    DataSet* master = form.recordDataSet();
    return master && master->active() ? master : nullptr;
}

using Command = RecordCommands::Command;

struct KeyBinding {
    int key;
    Qt::KeyboardModifiers modifiers;
    Command command;
};

// Enter and Return also come from the keypad; plain keys are matched with or without it.
const QList<KeyBinding>& bindings() {
    // handleKey compares the modifiers as a whole, so Ctrl+F and Ctrl+Shift+F stay apart and the
    // order of the rows does not matter. A key that should work with an extra modifier needs a row
    // of its own, as Delete and Ctrl+Delete have.
    static const QList<KeyBinding> list{
        {Qt::Key_Insert, Qt::NoModifier, Command::Insert},
        {Qt::Key_F2, Qt::NoModifier, Command::Edit},
        {Qt::Key_Delete, Qt::NoModifier, Command::Delete},
        {Qt::Key_Delete, Qt::ControlModifier, Command::Delete},
        {Qt::Key_S, Qt::ControlModifier, Command::Save},
        {Qt::Key_Escape, Qt::NoModifier, Command::Cancel},
        {Qt::Key_F5, Qt::NoModifier, Command::Refresh},
        {Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, Command::Filter},
        {Qt::Key_F, Qt::ControlModifier, Command::Find},
        {Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, Command::Notes},
        {Qt::Key_F3, Qt::NoModifier, Command::View},
        {Qt::Key_F1, Qt::NoModifier, Command::Keys},
    };
    return list;
}

} // namespace

const QList<RecordCommands::Entry>& RecordCommands::recordEntries() {
    static const QList<Entry> list{
        {Command::Insert, QStringLiteral("&Nuevo"), QStringLiteral("Insert"),
         QStringLiteral("Empieza un registro nuevo")},
        {Command::Edit, QStringLiteral("&Editar"), QStringLiteral("F2"),
         QStringLiteral("Modifica el registro actual")},
        {Command::Delete, QStringLiteral("&Borrar"), QStringLiteral("Supr"),
         QStringLiteral("Borra, después de preguntar")},
        {Command::Save, QStringLiteral("&Grabar"), QStringLiteral("Ctrl+S"),
         QStringLiteral("Graba los cambios")},
        {Command::Cancel, QStringLiteral("&Cancelar"), QStringLiteral("Esc"),
         QStringLiteral("Descarta lo que se está editando, o vuelve a la lista")},
        {Command::Refresh, QStringLiteral("&Refrescar"), QStringLiteral("F5"),
         QStringLiteral("Vuelve a leer los registros (pregunta antes si hay cambios sin grabar)")},
        {Command::Filter, QStringLiteral("&Filtrar..."), QStringLiteral("Ctrl+Mayús+F"),
         QStringLiteral("Muestra solo los registros que cumplen las condiciones que escriba")},
        {Command::Find, QStringLiteral("B&uscar en la lista"), QStringLiteral("Ctrl+F"),
         QStringLiteral("En la lista, escriba el comienzo de lo que busca en la columna actual")},
        {Command::Notes, QStringLiteral("N&otas / alertas..."), QStringLiteral("Ctrl+Mayús+N"),
         QStringLiteral("Notas y alertas del registro actual")},
        {Command::View, QStringLiteral("&Ver lista o registro"), QStringLiteral("F3"),
         QStringLiteral("Cambia entre la lista y el registro")},
    };
    return list;
}

const RecordCommands::Entry& RecordCommands::entry(Command command) {
    // Keys is not among recordEntries, so its entry is held here. It is also what comes back for a
    // command that has no entry, without an error.
    static const Entry keys{Command::Keys, QStringLiteral("&Teclas de la ventana"), QStringLiteral("F1"),
                            QStringLiteral("Esta lista de teclas")};
    for (const Entry& e : recordEntries())
        if (e.command == command)
            return e;
    return keys;
}

QString RecordCommands::keyList() {
    QStringList lines;
    const auto line = [&lines](const QString& key, const QString& what) {
        lines << key + QStringLiteral(": ") + what;
    };
    for (const Entry& e : recordEntries())
        line(e.key, e.description);
    // From here to Alt the keys have no row in the bindings table; their texts are written by hand
    // and must follow the behaviour of the controls that handle them.
    line(QStringLiteral("Intro"),
         QStringLiteral("En la lista, abre el registro; en una celda, la escribe y pasa a la siguiente"));
    line(QStringLiteral("Ctrl+Intro"),
         QStringLiteral("En la columna Identificación de las líneas, abre la lista de valores"));
    line(QStringLiteral("Tab / Mayús+Tab"),
         QStringLiteral("Pasa al control siguiente o anterior; en una cuadrícula, a la celda"));
    line(QStringLiteral("Ctrl+Tab / Ctrl+Mayús+Tab"),
         QStringLiteral("Sale de una cuadrícula al control siguiente o anterior"));
    line(QStringLiteral("Alt+letra subrayada"), QStringLiteral("Abre un menú o elige una de sus órdenes"));
    line(entry(Command::Keys).key, entry(Command::Keys).description);
    return lines.join(u'\n');
}

RecordCommands::RecordCommands(Form& form)
    : form_(form) {}

void RecordCommands::run(Command command) {
    // These commands leave the current row or work on it, so text still in an editor is written to
    // its record first. Cancel stays out because that text is what it is meant to drop.
    static const QList<Command> finishing{Command::Insert, Command::Delete, Command::Edit,
                                          Command::View,   Command::Filter, Command::Notes};
    if (finishing.contains(command))
        form_.finishPendingEdit();
    switch (command) {
    case Command::Insert:
        insertRecord();
        break;
    case Command::Edit:
        editRecord();
        break;
    case Command::Delete:
        // Goes to the form, which decides what is deleted; deleteRecord below handles the master's
        // row alone and is not called from run.
        form_.deleteCurrent();
        break;
    case Command::Save:
        form_.save();
        break;
    case Command::Cancel:
        cancelRecord();
        break;
    case Command::Refresh:
        form_.refresh();
        break;
    case Command::Filter:
        form_.filter();
        break;
    case Command::Find:
        form_.findInList();
        break;
    case Command::Notes:
        form_.showNotes();
        break;
    case Command::View:
        form_.isRecordView() ? form_.showListView() : form_.showRecordView();
        break;
    case Command::Keys:
        platform::messageBox(keyList(), QStringLiteral("Teclas de la ventana"), platform::MessageButtons::Ok,
                             platform::MessageIcon::Information);
        break;
    }
}

void RecordCommands::insertRecord() {
    DataSet* master = activeMaster(form_);
    if (!master)
        return;
    form_.showRecordView();
    master->insert();
}

void RecordCommands::editRecord() {
    DataSet* master = activeMaster(form_);
    // Without a row there is nothing to edit, and returning before the view changes leaves the
    // user where he was.
    if (!master || master->isEmpty())
        return;
    form_.showRecordView();
    master->edit();
}

void RecordCommands::deleteRecord() {
    DataSet* master = activeMaster(form_);
    if (!master || master->isEmpty())
        return;
    // A row still being inserted was never posted, so cancelling the insert is enough to make it
    // go, and no question is asked.
    if (master->state() == DataSetState::Insert) {
        master->cancel();
        return;
    }
    if (!platform::confirmRecordDeletion(form_.deleteQuestion()))
        return;
    master->remove();
}

void RecordCommands::cancelRecord() {
    // Taken without activeMaster on purpose of the last branch: with no master at all, Esc still
    // leads from the record view back to the list.
    DataSet* master = form_.recordDataSet();
    if (master && master->editing()) {
        // An empty question cancels at once; a question answered with no leaves the edit open. The
        // view does not change in either case, so from an edit in the record view the first Esc
        // cancels and a second one returns to the list.
        if (const QString question = form_.cancelQuestion();
            question.isEmpty() || platform::confirmDiscard(question))
            master->cancel();
    } else if (form_.isRecordView())
        form_.showListView();
}

bool RecordCommands::handleKey(QKeyEvent* event, bool fromList) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        // Outside the list Enter is reported as not handled, which leaves it to the control that
        // has the focus. Ctrl+Enter does not enter this branch; it finds no binding below and
        // returns false too.
        if (!fromList)
            return false;
        form_.showRecordView();
        return true;
    }
    for (const KeyBinding& b : bindings())
        if (b.key == event->key() && b.modifiers == modifiers) {
            // The result tells that the key is bound, not that something happened: F2 on an empty
            // master does nothing and still returns true.
            run(b.command);
            return true;
        }
    return false;
}
