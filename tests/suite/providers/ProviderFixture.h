#pragma once

#include "host/ModuleServer.h"
#include "platform/data/DataPacket.h"
#include "platform/runtime/Errors.h"
#include "suite/providers/Provider.h"
#include "suite/providers/SDCOMConnection.h"
#include "support/TestDatabase.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

/// A test database with the schema, and connections of the module's application server to it.
class ProviderFixture : public ::testing::Test {
protected:
    std::unique_ptr<SDCOMConnection> connect() const {
        auto connection = std::make_unique<SDCOMConnection>();
        useModuleServer(*connection);
        const testsupport::TestSession& s = db.session();
        connection->open({s.protocol, s.server, s.alias, s.user, s.password});
        return connection;
    }

    Provider& provider(const char* name) { return connection->provider(QString::fromLatin1(name)); }

    /// A chain header of company 1 with the given number and description.
    void seedHeader(int chain, const QString& description = QStringLiteral("Cadena")) const {
        db.exec(
            QStringLiteral(
                "INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS, COD_EMPL, NRO_CONT, DES_CADE, EJE_CUTA, "
                "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, %1, -1, -1, '-1', '%2', 'N', 'ADMIN', "
                "'2024-03-15 09:30:00', 'A')")
                .arg(chain)
                .arg(description));
    }

    int count(const QString& where) const {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR WHERE ") + where).toInt();
    }

    /// The chain rows of company 1 as DtsPNmTivar returns them, ready to become a save.
    platform::DataPacket readChains(Provider& p) const {
        return p.open(
            QStringLiteral("SELECT * FROM NM_TIVAR WHERE COD_EMPR = 1 ORDER BY COD_CADE, COD_CONS"));
    }

    static qsizetype column(const platform::DataPacket& packet, const char* name) {
        for (qsizetype i = 0; i < packet.columns.size(); ++i)
            if (packet.columns.at(i).name == QLatin1String(name))
                return i;
        ADD_FAILURE() << "no column " << name;
        return -1;
    }

    /// Takes the database away from the connection: the server ends its session, or the file goes.
    void loseDatabase() {
        if (db.isPostgres()) {
            const platform::DataPacket pid =
                provider("DtsPConsulta").open(QStringLiteral("SELECT pg_backend_pid() AS PID"));
            db.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid.rows.at(0).at(0).toInt()));
        } else {
            ASSERT_TRUE(QFile::rename(db.session().server, db.session().server + QStringLiteral(".away")));
        }
    }
    void restoreDatabase() {
        if (!db.isPostgres()) {
            ASSERT_TRUE(QFile::rename(db.session().server + QStringLiteral(".away"), db.session().server));
        }
    }

    testsupport::TestDatabase db;
    std::unique_ptr<SDCOMConnection> connection = connect();
};
