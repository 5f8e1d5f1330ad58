/*
 * Sets up what each chain test starts from: seeded tables, open links, a counter on the lookup
 * query, and the linked module. The current company and user are globals of the process, so the
 * constructor saves them before setting its own and the destructor restores them.
 */
#include "ChainFixture.h"

#include "platform/runtime/Application.h"
#include "suite/session/SessionGlobals.h"

#include <QDateTime>
#include <QSqlQuery>

ChainFixture::ChainFixture() {
    seed();
    const testsupport::TestSession& s = db.session();
    links.open(SessionValues{s.protocol, s.server, s.alias, s.user, s.password},
               QStringLiteral("SELECT COD_EMPR, NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = 12"));
    // Counts before the open is tried, so a lookup the server refuses counts too.
    consulta.beforeOpen = [this](platform::DataSet&) { ++lookups_; };
    links.link(m);
    savedTag_ = platform::application().tag;
    savedUser_ = gStCodiUsua;
    platform::application().tag = 12;
    gStCodiUsua = QStringLiteral("CLERK1");
}

ChainFixture::~ChainFixture() {
    platform::application().tag = savedTag_;
    gStCodiUsua = savedUser_;
}

// Employee 345 exists in both companies under different names, so a lookup that forgot the company
// would show the wrong person.
void ChainFixture::seed() {
    db.exec("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (12, 'Empresa Doce')");
    db.exec("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (13, 'Empresa Trece')");
    db.exec("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) VALUES (12, 345, 'ANA', 'PEREZ')");
    db.exec(
        "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) VALUES (12, 346, 'LUIS', 'GOMEZ')");
    db.exec(
        "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) VALUES (13, 345, 'OTRO', 'NOMBRE')");
    // The doubled quote is SQL escaping; the stored number is O'B1.
    const char* contracts[] = {"(12, 345, '0042', 'A')",      "(12, 345, '0043', 'I')",
                               "(12, 345, 'O''B1', 'A')",     "(12, 345, '1/2/2020', 'A')",
                               "(12, 346, '0044', 'A')",      "(13, 345, '0045', 'A')",
                               "(13, 345, 'X COD_EMPR', 'A')"};
    for (const char* c : contracts)
        db.exec(QStringLiteral("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI) VALUES ") +
                QLatin1String(c));
    // Bound as the providers bind a date parameter, so that both compare alike on each engine.
    QSqlQuery dated(db.sql());
    dated.prepare(QStringLiteral("UPDATE NM_CONTR SET FEC_INIC = ? WHERE COD_EMPL = 346"));
    dated.addBindValue(QDateTime(QDate(2021, 3, 15), QTime(0, 0)));
    // A failure here leaves only seed(); gtest then skips the test body, as the constructor
    // recorded a fatal failure.
    ASSERT_TRUE(dated.exec());

    // A COD_CONS of -1 marks a header; the others are lines of that COD_CADE.
    const char* rows[] = {
        "(12, 1, -1, -1, '-1', 'Cadena uno', 'N')",   "(12, 1, 0, 345, '0042', 'Cadena uno', 'N')",
        "(12, 1, 1, 346, '0044', 'Cadena uno', 'N')", "(12, 1, 5, 999, 'X', 'Cadena uno', 'N')",
        "(12, 2, -1, -1, '-1', 'Cadena dos', 'S')",   "(12, 3, -1, -1, '-1', 'Cadena tres', 'N')",
        "(12, 3, 0, NULL, NULL, 'Cadena tres', 'N')", "(12, 7, -1, -1, '-1', 'Cadena siete', 'N')",
        "(13, 50, -1, -1, '-1', 'Cadena otra', 'N')", "(13, 50, 0, 345, '0045', 'Cadena otra', 'N')",
    };
    // chopped(1) takes off the closing parenthesis so the stamp values can follow: 'N') becomes
    // 'N', 'OLD' and so on.
    for (const char* r : rows)
        db.exec(QStringLiteral(
                    "INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS, COD_EMPL, NRO_CONT, DES_CADE, "
                    "EJE_CUTA, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES ") +
                QLatin1String(r).chopped(1) + QStringLiteral(", 'OLD', '2020-01-01 10:00:00', 'A')"));
}

void ChainFixture::openOnChain(int chain) {
    m.QryNmTivar->open();
    ASSERT_TRUE(m.QryNmTivar->locate(QStringLiteral("COD_CADE"), chain)) << "chain " << chain;
}
