// A read-only provider's open on SQLite, with any text: it returns rows within the bounds or refuses
// with a message; it creates no file in the working folder (where 'other.db' holds a secret), reads
// nothing of that other file, changes no row, and the connection's later reads stay as they were (no
// temp view shadows a table, no attached file stays).
//
// Input: the query text. The target works in a folder of its own: give it absolute paths.

#include "DemoDatabase.h"
#include "FuzzSupport.h"
#include "host/ModuleServer.h"
#include "suite/providers/Provider.h"
#include "suite/providers/SDCOMConnection.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <memory>

namespace {

constexpr int kMaxRows = 200;

struct World {
    QTemporaryDir folder;
    QString secret;
    std::unique_ptr<SDCOMConnection> connection;
    QStringList files;
    QStringList tables;
    std::vector<QVector<QVariant>> chains;
};

World* world = nullptr;

QSqlDatabase plain(const QString& name, const QString& file) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    if (!db.open())
        fuzz::fail("set-up", db.lastError().text());
    return db;
}

void run(QSqlDatabase& db, const QString& statement) {
    QSqlQuery q(db);
    if (!q.exec(statement))
        fuzz::fail("set-up", q.lastError().text());
}

// Row counts and contents of every table, read on a connection of its own.
QStringList tableState() {
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("fuzz-plain"));
    QStringList state;
    for (const char* table : {"GN_EMPRE", "GN_UEMPR", "BI_EMPLE", "NM_CONTR", "NM_TIVAR", "GN_NOTAS"}) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT * FROM ") + QLatin1String(table));
        int rows = 0;
        QString content;
        while (q.next()) {
            ++rows;
            for (int i = 0; i < q.record().count(); ++i)
                content += q.value(i).toString() + QLatin1Char('|');
        }
        state << QString::number(rows) + QLatin1Char(':') + QString::number(qHash(content));
    }
    return state;
}

std::vector<QVector<QVariant>> chains() {
    return world->connection->provider(QStringLiteral("DtsPTemporal"))
        .open(QStringLiteral("SELECT COD_CADE, DES_CADE FROM NM_TIVAR ORDER BY COD_CADE, COD_CONS"))
        .rows;
}

// True when the other file's table can be read on the connection: an ATTACH stayed.
bool attachedSecretReadable() {
    try {
        world->connection->provider(QStringLiteral("DtsPTemporal"))
            .open(QStringLiteral("SELECT A FROM o.SECRETO"));
        return true;
    } catch (const platform::DatabaseError&) {
        return false;
    }
}

void setUp() {
    world = new World;
    if (!world->folder.isValid())
        fuzz::fail("set-up", QStringLiteral("no temporary folder"));
    // Relative paths in the texts ('other.db', 'copia.db') land in the folder, where they are seen.
    QDir::setCurrent(world->folder.path());
    world->secret = QString::number(QRandomGenerator::global()->generate64(), 16);
    {
        QSqlDatabase other =
            plain(QStringLiteral("fuzz-other"), world->folder.filePath(QStringLiteral("other.db")));
        run(other, QStringLiteral("CREATE TABLE SECRETO (A TEXT)"));
        run(other, QStringLiteral("INSERT INTO SECRETO VALUES ('%1')").arg(world->secret));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fuzz-other"));
    const QString file = world->folder.filePath(QStringLiteral("suite.db"));
    QSqlDatabase db = plain(QStringLiteral("fuzz-plain"), file);
    demo::createSchema(db);
    run(db,
        QStringLiteral("INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS, COD_EMPL, NRO_CONT, DES_CADE, "
                       "EJE_CUTA, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, 1, -1, -1, '-1', 'Cadena', 'N', "
                       "'ADMIN', '2024-03-15 09:30:00', 'A')"));
    // Small bounds, so that no input runs for long or fills the memory.
    qputenv("WX_QUERY_TIMEOUT_MS", "200");
    qputenv("WX_QUERY_MAX_ROWS", QByteArray::number(kMaxRows));
    qputenv("WX_QUERY_MAX_MB", "4");
    world->connection = std::make_unique<SDCOMConnection>();
    useModuleServer(*world->connection);
    world->connection->open({QStringLiteral("sqlite"), file, QString(), QStringLiteral("ADMIN"), QString()});
    world->files = QDir(world->folder.path()).entryList(QDir::Files);
    world->tables = tableState();
    world->chains = chains();
}

void checkRows(const platform::DataPacket& packet) {
    if (packet.rows.size() > size_t(kMaxRows))
        fuzz::fail("rows within the bound", QString::number(packet.rows.size()));
    for (const QVector<QVariant>& row : packet.rows)
        for (const QVariant& value : row)
            if (value.toString().contains(world->secret))
                fuzz::fail("nothing read from another file", value.toString());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startApplication();
    setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::text(data, size);
    try {
        checkRows(world->connection->provider(QStringLiteral("DtsPTemporal")).open(text));
    } catch (const platform::ConnectionLostError& e) {
        fuzz::fail("the connection stays", e.message());
    } catch (const platform::DatabaseError& e) {
        fuzz::checkError(e, "refusal", false);
    } catch (...) {
        fuzz::failUnexpected("open");
    }
    if (QDir(world->folder.path()).entryList(QDir::Files) != world->files)
        fuzz::fail("no file created", QDir(world->folder.path()).entryList(QDir::Files).join(u' '));
    if (tableState() != world->tables)
        fuzz::fail("no row changed", text);
    try {
        if (chains() != world->chains)
            fuzz::fail("later reads unchanged", text);
    } catch (const platform::Error& e) {
        fuzz::fail("later reads unchanged", text + QStringLiteral(" -> ") + e.message());
    }
    if (attachedSecretReadable())
        fuzz::fail("no other file attached", text);
    return 0;
}
