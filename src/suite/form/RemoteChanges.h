#pragma once
// Suite master form: RemoteChanges.

#include "platform/runtime/Export.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

class ChainsWatcher;
class MasterDetailSaver;
class QTimer;
class SDCOMConnection;
struct SessionValues;

/// Brings what other workstations save into the open master form. At each notice of its ChainsWatcher
/// the master reads its rows again in place (new rows at their place, gone rows out, changed rows
/// re-read; the cursor and every change not yet saved stay), and the record on screen is compared
/// with the database, its details too: unchanged here, it is read again at once; with changes here
/// they stay, and the form says that the save will be refused where they meet the other
/// workstation's. Notices that come in a burst make one read, and a read starts no sooner after the
/// last one ended than that one took (a quarter of a second at most). Every read runs under the form's own
/// login, so the database's row policies decide what it sees. Nothing runs while the form is busy (a save, a
/// question, a modal window): the notice waits for it to end.
class WX_EXPORT RemoteChanges : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<bool()> busy;               // a save or a question is under way
        std::function<bool()> shown;              // the window is on screen
        std::function<void(const QString&)> tell; // the text of the status line; empty clears it
    };

    RemoteChanges(MasterDetailSaver& saver, Hooks hooks, QObject* parent = nullptr);
    ~RemoteChanges() override;

    /// Follows the company's chains on the connection's database, instead of what it followed before.
    /// See ChainsWatcher::prepare.
    void prepare(const SessionValues& session, const QVariant& company);
    void watch(SDCOMConnection& connection, const QVariant& company);
    void stop();
    /// Reads what changed now (what a notice runs once the form is free).
    void readChanges();
    /// Reads what changed once the form is free, as at a notice: for rows read before the listening
    /// began, whose changes in between no notice told.
    void catchUp();
    /// The cursor left the record the status line spoke of: what it said goes, unless the notices
    /// are lost.
    void recordLeft();
    ChainsWatcher& watcher() const { return *watcher_; }

private:
    void noticeArrived();
    bool typing() const;
    QString chainName() const;

    MasterDetailSaver& saver_;
    Hooks hooks_;
    ChainsWatcher* watcher_;
    QTimer* later_;
    qint64 lastReadMs_ = 0;
    QElapsedTimer sinceRead_;
};
