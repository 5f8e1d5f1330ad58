#pragma once
// Suite master form: RecordCommands.

#include "platform/runtime/Export.h"

#include <QList>
#include <QString>

class QKeyEvent;

namespace platform {
class DataSet;
}

/// The master form's record commands and their keys: Insert, F2 (edit), Delete and Ctrl+Delete (the
/// form's deleteCurrent: asked first, with the form's deleteQuestion), Esc
/// (cancel, or back to the list), Ctrl+S (save), F3 (list or record view), F5 (read again, asking
/// first about unsaved changes), Ctrl+F (find a chain in the list), Ctrl+Shift+F (filter),
/// Ctrl+Shift+N (notes), F1 (the window's keys) and Enter on the list (record view). They act on the
/// master of the form's data source; the menu runs the same commands as the keys.
class WX_EXPORT RecordCommands {
public:
    enum class Command { Insert, Edit, Delete, Save, Cancel, Refresh, Filter, Find, Notes, View, Keys };

    /// A command as the menu and the key list show it: caption with its mnemonic, key as written on
    /// a Spanish keyboard, and what it does.
    struct Entry {
        Command command;
        QString caption;
        QString key;
        QString description;
    };
    /// The commands of the "Registro" menu, in its order.
    static const QList<Entry>& recordEntries();
    static const Entry& entry(Command command);
    /// The keys of the window, one per line, for the help list.
    static QString keyList();

    /// What the commands act on: the master form, which carries out the commands that are its own.
    class Form {
    public:
        /// The data set of the form's records (the master behind its data source).
        virtual platform::DataSet* recordDataSet() const = 0;
        /// Writes what is being typed into its record, so that a command sees it; false when the record
        /// refused it (the refusal has been told, and the text stays to be mended).
        virtual bool finishPendingEdit() = 0;
        virtual bool save() = 0;
        virtual void refresh() = 0;
        virtual void filter() = 0;
        virtual void findInList() = 0;
        virtual void showNotes() = 0;
        virtual bool isRecordView() const = 0;
        virtual void showListView() = 0;
        virtual void showRecordView() = 0;
        /// The Delete command, and the question deleting the current row asks.
        virtual void deleteCurrent() = 0;
        virtual QString deleteQuestion() const = 0;
        /// The question cancelling the master's row asks when more would go with it (rows posted under
        /// a new one); empty: nothing more goes, no question.
        virtual QString cancelQuestion() const = 0;

    protected:
        ~Form() = default;
    };

    explicit RecordCommands(Form& form);

    void run(Command command);
    void insertRecord();
    void editRecord();
    /// Deletes the master's current row: asks first with the form's deleteQuestion; a master row
    /// takes its detail rows with it and is saved at once.
    void deleteRecord();
    void cancelRecord();

    /// Runs the command of a key pressed in the form (`fromList`: in the list grid); false when the
    /// key is none of them.
    bool handleKey(QKeyEvent* event, bool fromList);

private:
    Form& form_;
};
