#pragma once
// Suite master form: RecordCommands.

#include "platform/runtime/Export.h"

class QKeyEvent;
class TfrmFormaMaestro;

/// The master form's record commands and their keys: Insert, F2 (edit), Delete and Ctrl+Delete (asked
/// first, with the form's deleteQuestion), Esc
/// (cancel, or back to the list), Ctrl+S (save), F3 (list or record view) and Enter on the list
/// (record view). They act on the master of the form's data source.
class WX_EXPORT RecordCommands {
public:
    explicit RecordCommands(TfrmFormaMaestro& form);

    void insertRecord();
    void editRecord();
    /// Asks first; deleting a master row deletes its detail rows too and saves at once.
    void deleteRecord();
    void cancelRecord();

    /// Runs the command of a key pressed in the form (`fromList`: in the list grid); false when the
    /// key is none of them.
    bool handleKey(QKeyEvent* event, bool fromList);

private:
    TfrmFormaMaestro& form_;
};
