// The window's first read does not wait for its change listener's LISTEN, and a save that commits in
// between, which the listener is never told of, still reaches the list.
#include "WindowFixture.h"

#include "platform/data/DataSet.h"
#include "suite/form/RemoteChanges.h"
#include "suite/providers/ChainsWatcher.h"
#include "window/TFrmNmTivar.h"

#include <QTest>
#include <chrono>
#include <future>

namespace {

constexpr int deadlineMs = 15000; // a bound, not a wait: each wait ends once its event is seen

class ChangeListener : public WindowFixture {
protected:
    ~ChangeListener() override { ChainsWatcher::setBeforeListen({}); }

    bool listed(int chain) const {
        const platform::Field* number = headers().fieldByName(QStringLiteral("COD_CADE"));
        for (int row = 0; row < headers().recordCount(); ++row)
            if (headers().valueAt(row, number).toInt() == chain)
                return true;
        return false;
    }
};

TEST_F(ChangeListener, SaveBetweenTheListsReadAndTheListenReachesTheList) {
    if (!db.isPostgres())
        GTEST_SKIP() << "SQLite's workstations watch the file's change counter";
    // The listener, logged in, waits to LISTEN until the other workstation's save committed.
    std::promise<void> saved;
    const std::shared_future<void> committed = saved.get_future().share();
    ChainsWatcher::setBeforeListen(
        [committed] { committed.wait_for(std::chrono::milliseconds(deadlineMs)); });
    TFrmNmTivar& w = load();
    const ChainsWatcher& watcher = w.remoteChanges().watcher();
    EXPECT_FALSE(watcher.listening()) << "the list was read only once the listener listened";
    const int chain =
        db.scalar(QStringLiteral("SELECT MAX(COD_CADE) + 1 FROM NM_TIVAR WHERE COD_EMPR = 1")).toInt();
    ASSERT_FALSE(listed(chain));
    db.exec(QStringLiteral("INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS, COD_EMPL, NRO_CONT, "
                           "DES_CADE, EJE_CUTA, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, %1, -1, -1, '-1', "
                           "'Otra estación', 'N', 'OTRO', '2024-03-15 09:30:00', 'A')")
                .arg(chain));
    saved.set_value();
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed(chain); }, deadlineMs));
    EXPECT_TRUE(watcher.listening());
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'|').toStdString();
}

} // namespace
