/*
 * Brings what other workstations saved into the form's rows while leaving alone what is being
 * typed. A notice from the watcher starts a single-shot timer; when it fires, noticeArrived waits
 * out a busy form or a modal window, then readChanges merges into the master and its details and
 * reports through the tell hook. catchUp enters the same path without a notice.
 */
#include "suite/form/RemoteChanges.h"

#include "platform/runtime/Errors.h"
#include "platform/runtime/EventGuard.h"
#include "suite/form/MasterDetailSaver.h"
#include "suite/providers/ChainsWatcher.h"
#include "suite/providers/SClientDataSet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

using platform::RowMerge;
using platform::RowMergeMode;

namespace {

constexpr int busyRetryMs = 250;
// A read starts no sooner after the last one ended than that one took, up to this: a long list read
// again for every save of a busy company still leaves the clerk room.
constexpr qint64 longestGapMs = 250;

const QString lostText = QStringLiteral(
    "Sin avisos de otras estaciones de trabajo: se perdió la conexión. Refresque para ver sus cambios; "
    "los avisos vuelven solos al reconectar.");

// Counts kept rows as well, so a merge that added, removed and changed nothing can still report a
// change.
bool changedAnything(const RowMerge& merge) {
    return merge.added + merge.removed + merge.changed + merge.kept > 0;
}

} // namespace

RemoteChanges::RemoteChanges(MasterDetailSaver& saver, Hooks hooks, QObject* parent)
    : QObject(parent)
    , saver_(saver)
    , hooks_(std::move(hooks))
    , watcher_(new ChainsWatcher(this))
    , later_(new QTimer(this)) {
    later_->setSingleShot(true);
    connect(later_, &QTimer::timeout, this, [this] { noticeArrived(); });
    // A burst of notices makes one read, once the events before it ran.
    connect(watcher_, &ChainsWatcher::changed, this, [this] {
        if (later_->isActive())
            return;
        // After a 400 ms read that ended 100 ms ago the wait is 250 - 100 = 150 ms; after an 80 ms
        // read it is already over and clamps to 0. Before the first read the clock is not valid,
        // and taking lastReadMs_ as the time passed also gives 0.
        const qint64 since = sinceRead_.isValid() ? sinceRead_.elapsed() : lastReadMs_;
        later_->start(int(std::clamp<qint64>(std::min(lastReadMs_, longestGapMs) - since, 0, longestGapMs)));
    });
    connect(watcher_, &ChainsWatcher::lostChanged, this, [this](bool lost) {
        if (hooks_.tell)
            hooks_.tell(lost ? lostText : QString());
    });
    // The file is read only while the window shows and nobody types.
    watcher_->mayRead = [this] {
        // A hook that was not set counts as shown and as not busy.
        return (!hooks_.shown || hooks_.shown()) && !typing() && !(hooks_.busy && hooks_.busy()) &&
               !QApplication::activeModalWidget();
    };
}

RemoteChanges::~RemoteChanges() = default;

void RemoteChanges::watch(SDCOMConnection& connection, const QVariant& company) {
    // A read still waiting was asked for under the former watch, so it is dropped before the new
    // one begins.
    later_->stop();
    watcher_->watch(connection, company);
}

void RemoteChanges::prepare(const SessionValues& session, const QVariant& company) {
    watcher_->prepare(session, company);
}

void RemoteChanges::stop() {
    later_->stop();
    watcher_->stop();
}

bool RemoteChanges::typing() const {
    if (saver_.master() && saver_.master()->editing())
        return true;
    for (const MasterDetailSaver::Detail& d : saver_.details())
        if (d.dataSet && d.dataSet->editing())
            return true;
    return false;
}

void RemoteChanges::noticeArrived() {
    if ((hooks_.busy && hooks_.busy()) || QApplication::activeModalWidget()) {
        // The notice is put off, not dropped: the timer tries again until the form is free, and
        // notices arriving meanwhile join that wait.
        later_->start(busyRetryMs);
        return;
    }
    QElapsedTimer clock;
    clock.start();
    platform::guarded([this] { readChanges(); });
    // readChanges handles platform errors itself and returns, so the time of a failed read spaces
    // the next one too.
    lastReadMs_ = clock.elapsed();
    sinceRead_.start();
}

void RemoteChanges::catchUp() {
    // Restarts the timer, replacing a longer wait still running; the read happens from the event
    // loop, not inside this call.
    later_->start(0);
}

void RemoteChanges::recordLeft() {
    // While the connection is lost the line keeps saying so; otherwise the message about the
    // record just left is cleared.
    if (hooks_.tell && !watcher_->lost())
        hooks_.tell({});
}

QString RemoteChanges::chainName() const {
    SClientDataSet* master = saver_.master();
    const platform::Field* number =
        master && !saver_.numberedColumn().isEmpty() ? master->findField(saver_.numberedColumn()) : nullptr;
    return number && !number->isNull() ? QStringLiteral("La cadena ") + number->asString()
                                       : QStringLiteral("El registro en pantalla");
}

void RemoteChanges::readChanges() {
    SClientDataSet* master = saver_.master();
    if (!master || !master->active())
        return;
    // The record on screen holds what the clerk typed: it stays as it is, and so do its details.
    const bool held = saver_.hasPendingChanges() || typing();
    // Taken before the merge, which may remove the current row and with it the number the message
    // needs.
    const QString before = chainName();
    RowMerge onScreen;
    bool chainChanged = false;
    try {
        onScreen = master->readChanges(held ? RowMergeMode::AllButCurrent : RowMergeMode::All);
        chainChanged = onScreen.currentChanged;
        // The details hang on the current row, so they are not read once it is gone. Otherwise
        // each one is read, even after chainChanged is set; with unsaved work the mode is None.
        if (!onScreen.currentRemoved)
            for (const MasterDetailSaver::Detail& d : saver_.details())
                if (d.dataSet &&
                    changedAnything(d.dataSet->readChanges(held ? RowMergeMode::None : RowMergeMode::All)))
                    chainChanged = true;
    } catch (const platform::ConnectionLostError&) {
        if (hooks_.tell)
            hooks_.tell(lostText);
        return;
    } catch (const platform::Error& error) {
        // Told in the status line, not in a box: nothing the clerk did failed.
        if (hooks_.tell)
            hooks_.tell(QStringLiteral("No se pudieron leer los cambios de otras estaciones de trabajo: ") +
                        error.message());
        return;
    }
    // Changes to other rows of the list are merged without a message. currentRemoved is looked at
    // only after this test, so it counts only together with currentChanged.
    if (!hooks_.tell || !chainChanged)
        return;
    if (onScreen.currentRemoved) {
        hooks_.tell(before + QStringLiteral(" fue borrada en otra estación de trabajo."));
        return;
    }
    // Comes after the removal check, because the current row would then no longer be the one that
    // changed.
    master->setRowMarked(master->currentRow(), true);
    hooks_.tell(held ? before + QStringLiteral(" cambió en otra estación de trabajo. Sus cambios sin grabar "
                                               "se conservan; si tocan lo que cambió allá, la grabación será "
                                               "rechazada hasta que vuelva a leer la cadena (Refrescar).")
                     : before + QStringLiteral(" cambió en otra estación de trabajo y se volvió a leer."));
}
