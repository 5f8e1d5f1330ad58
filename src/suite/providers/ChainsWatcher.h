#pragma once
// Suite provider level: ChainsWatcher.

#include "platform/runtime/Export.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <future>
#include <optional>

class QSocketNotifier;
class QTimer;
class SDCOMConnection;
struct SessionValues;
struct pg_conn;

/// Tells when other workstations changed a company's chains, without reading them. On PostgreSQL it
/// listens on the company's channel (chainsChannel) on a connection of its own under the same login,
/// which sends nothing while nothing changes; it connects as the watch starts, again after a loss without
/// blocking the interface (a server that does not answer holds up nothing), and with TCP keepalives so
/// that a silent network is noticed; on SQLite
/// it reads the file's change counter
/// (`PRAGMA data_version` of the read-write connection, which the connection's own saves leave alone)
/// every `sqliteInterval` ms, only while `mayRead` says so. Neither tells of the connection's own saves.
///
/// A lost connection raises `lostChanged(true)`; it is tried again, and once it works `lostChanged(false)`
/// and one `changed()` follow, for whatever changed meanwhile.
class WX_EXPORT ChainsWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int sqliteInterval = 500;

    explicit ChainsWatcher(QObject* parent = nullptr);
    ~ChainsWatcher() override;

    /// Watches `company` on the database of `connection` (open), instead of what was watched before.
    void watch(SDCOMConnection& connection, const QVariant& company);
    /// PostgreSQL: starts connecting and listening for `company` under `session` now, on a thread of its
    /// own, so that the login of the connection it will watch goes at the same time. The watch() of that
    /// company on a connection of the same session takes it without waiting: it sends a read of the
    /// server's snapshot with the connection's next read, and once the listener is in force compares it
    /// with the listener's snapshot taken then; when a transaction ended in between (a save the list
    /// may not show and nobody will tell of), changed() follows. The list must be read after the
    /// first watch() and the second must come after that read (see TfrmFormaMaestro).
    void prepare(const SessionValues& session, const QVariant& company);
    void stop();
    bool lost() const { return lost_; }
    /// PostgreSQL: whether the LISTEN is in force.
    bool listening() const { return listener_ && connected_ && !lost_; }
    /// For tests: runs on the prepared listener's thread between its login and its LISTEN (set before
    /// prepare(); empty: nothing).
    WX_EXPORT static void setBeforeListen(std::function<void()> hook);
    /// SQLite: how many times the change counter was read (the idle cost).
    int counterReads() const { return counterReads_; }
    /// SQLite: whether the counter may be read now; unset: always.
    std::function<bool()> mayRead;

Q_SIGNALS:
    void changed();
    void lostChanged(bool lost);

private:
    struct Listening {
        pg_conn* conn = nullptr;
        QString snapshot; // the server's, once the LISTEN was in force (prepared listeners only)
    };

    void listen(bool wait);
    /// Whether a prepare() was for that connection's session and company.
    bool preparedFor(SDCOMConnection& connection, const QVariant& company) const;
    void preparedArrived(int generation);
    void takeSnapshotBefore();
    /// The prepared listener in use, once it listens and the snapshot before it is taken.
    void finishPrepared();
    void dropPrepared();
    void stopWatching();
    QByteArray listenText() const;
    void connecting(int polling);
    void startListening();
    bool watchSocket(bool read);
    void dropNotifiers();
    void dropListener();
    void receive();
    void readCounter();
    void setLost(bool lost);
    void retryLater();

    QPointer<SDCOMConnection> connection_;
    QVariant company_;
    bool postgres_ = false;
    pg_conn* listener_ = nullptr;
    QSocketNotifier* reader_ = nullptr;
    QSocketNotifier* writer_ = nullptr;
    bool connected_ = false;
    QTimer* timer_ = nullptr;
    int retryMs_ = 0;
    qint64 counter_ = -1;
    bool lost_ = false;
    int counterReads_ = 0;
    std::future<Listening> prepared_;
    QStringList preparedFor_;
    int generation_ = 0;      // of the prepared listener; an older one's arrival is not this one's
    bool taken_ = false;      // watch() took the prepared listener
    bool arrived_ = false;    // its thread ended
    bool beforeRead_ = false; // the snapshot before it was looked for (the list is read)
    std::optional<QString> before_;
};
