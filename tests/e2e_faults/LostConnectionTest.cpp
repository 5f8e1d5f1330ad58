#include "FaultSteps.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "suite/form/TfrmFormaMaestro.h"

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

using e2e::ModuleSession;
using namespace e2e_faults;

/// Takes the database away from the open window and gives it back: the PostgreSQL server stopped and
/// started again, or the SQLite file moved away and back, or replaced by a copy. Whatever the test
/// does, the database is back when the outage ends.
class Outage {
public:
    enum class Kind { ServerStopped, FileRemoved, FileReplaced };

    Outage(testsupport::TestDatabase& db, Kind kind)
        : db_(db)
        , kind_(kind)
        , file_(db.session().server) {
        begin();
    }
    ~Outage() { end(); }

    void end() {
        if (!active_)
            return;
        active_ = false;
        if (kind_ == Kind::ServerStopped) {
            cluster(QStringLiteral("resume"));
        } else if (kind_ == Kind::FileRemoved) {
            EXPECT_TRUE(QFile::rename(file_ + QStringLiteral(".away"), file_));
        }
        // The test's own connection went with the server or still holds the old file.
        QSqlDatabase sql = db_.sql();
        sql.close();
        EXPECT_TRUE(sql.open()) << sql.lastError().text().toStdString();
    }

private:
    void begin() {
        switch (kind_) {
        case Kind::ServerStopped:
            cluster(QStringLiteral("pause"));
            break;
        case Kind::FileRemoved:
            ASSERT_TRUE(QFile::rename(file_, file_ + QStringLiteral(".away")));
            break;
        case Kind::FileReplaced:
            replaceFile();
            break;
        }
        active_ = true;
    }

    static void cluster(const QString& action) {
        QProcess script;
        script.start(qEnvironmentVariable("WX_PG_SCRIPT"),
                     {action, qEnvironmentVariable("WX_PG_DIR"), qEnvironmentVariable("WX_PG_PORT")});
        ASSERT_TRUE(script.waitForFinished(60000));
        ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    }

    // A consistent copy put in the original's place, as a restored backup would be; the test's
    // connection lets the file go first so that no journal of the old file meets the new one.
    void replaceFile() {
        const QString copy = file_ + QStringLiteral(".copy");
        QSqlDatabase sql = db_.sql();
        QSqlQuery q(sql);
        q.prepare(QStringLiteral("VACUUM INTO ?"));
        q.addBindValue(copy);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
        q.finish();
        sql.close();
        ASSERT_EQ(std::rename(copy.toLocal8Bit().constData(), file_.toLocal8Bit().constData()), 0);
    }

    testsupport::TestDatabase& db_;
    Kind kind_;
    QString file_;
    bool active_ = false;
};

struct OutageCase {
    const char* name;
    Outage::Kind kind;
};

QList<OutageCase> outagesOfThisEngine() {
    if (testsupport::TestDatabase::backend() == QLatin1String("postgresql"))
        return {{"server stopped", Outage::Kind::ServerStopped}};
    return {{"file removed", Outage::Kind::FileRemoved}, {"file replaced", Outage::Kind::FileReplaced}};
}

// The save while the database is away says so in Spanish and keeps the chain on the screen; the next
// save once it is back stores it.
TEST(LostConnection, SaveWithoutTheDatabaseKeepsTheChainAndTheNextSaveStoresIt) {
    for (const OutageCase& c : outagesOfThisEngine()) {
        SCOPED_TRACE(c.name);
        ModuleSession s;
        s.load();
        const QString text = QStringLiteral("Cadena escrita sin conexión");
        const int number = startChain(s, text);
        {
            Outage outage(s.db(), c.kind);
            pressSave(s);
            const QStringList said = s.messages().texts();
            ASSERT_EQ(said.size(), 1) << said.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(said.front().contains(QStringLiteral("Se perdió la conexión")))
                << said.front().toStdString();
            EXPECT_TRUE(said.front().contains(QStringLiteral("Sus cambios se conservan")));
            EXPECT_EQ(s.child<QLineEdit>("DBEdit2")->text(), text);
            EXPECT_TRUE(s.form()->hasPendingChanges());
            outage.end();
            EXPECT_FALSE(storedDescription(s.db(), number).isValid());
        }
        s.messages().clear();
        pressSave(s);
        EXPECT_TRUE(s.messages().texts().isEmpty())
            << s.messages().texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(storedDescription(s.db(), number).toString(), text);
        EXPECT_TRUE(s.errors().isEmpty()) << s.errors().join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
