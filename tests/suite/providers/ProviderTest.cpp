/*
 * Tests what providers return and refuse when asked to read: column types, parameters, reads sent
 * ahead, statements that would write, and databases that must not be used. Rows are seeded through
 * the test database and read back through named providers on the fixture's connection. Tests of a
 * failing open use connections of their own, which leaves the fixture's connection out of the
 * failure. The last test goes below the providers to the connection's statement runner.
 * Expectations are shared by SQLite and PostgreSQL unless a test asks for the engine first.
 */
#include "ProviderFixture.h"

#include "DemoDatabase.h"
#include "suite/sql/SiteLayout.h"
#include "suite/sql/StatementRunner.h"

#include <QFile>
#include <QSqlQuery>
#include <cstdlib>

using platform::ColumnInfo;
using platform::DataPacket;
using platform::FieldType;
using platform::Param;

namespace {

// Adds nothing to the fixture; it gives the read tests a suite name of their own.
class ProviderOpen : public ProviderFixture {};

TEST_F(ProviderOpen, TypesTheChainTableOnBothEngines) {
    seedHeader(7);
    const DataPacket packet = readChains(provider("DtsPNmTivar"));
    struct Expected {
        const char* name;
        FieldType type;
        int size;
        QVariant value;
    };
    // Listed in the order SELECT * returns the columns, with the values seedHeader(7) writes. Size
    // is the length of a text column and 0 for numbers and dates.
    const Expected expected[] = {
        {"COD_EMPR", FieldType::SmallInt, 0, 1},
        {"COD_CADE", FieldType::Integer, 0, 7},
        {"COD_CONS", FieldType::Integer, 0, -1},
        {"COD_EMPL", FieldType::Float, 0, -1.0},
        {"NRO_CONT", FieldType::String, 12, QStringLiteral("-1")},
        {"DES_CADE", FieldType::String, 100, QStringLiteral("Cadena")},
        {"EJE_CUTA", FieldType::FixedChar, 1, QStringLiteral("N")},
        {"ACT_USUA", FieldType::String, 8, QStringLiteral("ADMIN")},
        {"ACT_HORA", FieldType::DateTime, 0, QDateTime(QDate(2024, 3, 15), QTime(9, 30))},
        {"ACT_ESTA", FieldType::FixedChar, 1, QStringLiteral("A")},
    };
    // These two are assertions because the loop indexes expected by column position and reads
    // rows[0]; a mismatch has to end the test first.
    ASSERT_EQ(packet.columns.size(), qsizetype(std::size(expected)));
    ASSERT_EQ(packet.rows.size(), 1u);
    for (qsizetype i = 0; i < packet.columns.size(); ++i) {
        const ColumnInfo& c = packet.columns.at(i);
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(c.name, QLatin1String(expected[i].name));
        EXPECT_EQ(c.type, expected[i].type);
        EXPECT_EQ(c.size, expected[i].size);
        EXPECT_EQ(packet.rows[0].at(i), expected[i].value);
        // QVariants of different numeric types can compare equal, such as int 1 and double 1.0, so
        // the held type is checked apart from the value.
        EXPECT_EQ(packet.rows[0].at(i).metaType(), expected[i].value.metaType());
    }
}

TEST_F(ProviderOpen, AnswersTheModulesLookupsWithTypedColumns) {
    QSqlDatabase sql = db.sql();
    demo::fillDemo(sql);
    struct Case {
        const char* text;
        const char* firstColumn;
        FieldType type;
        bool rows;
    };
    // An aggregate without GROUP BY answers one row even when nothing matches, so the MAX and
    // COUNT cases expect rows. The 1=0 join matches nothing, yet must still describe its columns.
    // SQLite declares no type for an expression such as MAX(...), so a declared column type alone
    // is not enough to get Integer.
    const Case cases[] = {
        {"SELECT MAX(COD_CADE) COD_CADE FROM NM_TIVAR WHERE  COD_EMPR = 1", "COD_CADE", FieldType::Integer,
         true},
        {"SELECT MAX(COD_CADE) COD_CADE FROM NM_TIVAR WHERE  COD_EMPR = 12", "COD_CADE", FieldType::Integer,
         true},
        {"SELECT MAX(COD_CONS) COD_CONS FROM NM_TIVAR WHERE COD_CADE = 3 AND  COD_EMPR = 1", "COD_CONS",
         FieldType::Integer, true},
        {"SELECT APE_EMPL, NOM_EMPL FROM BI_EMPLE WHERE COD_EMPL = 10000000 AND  COD_EMPR = 1", "APE_EMPL",
         FieldType::String, true},
        {"SELECT COD_EMPL FROM NM_CONTR WHERE COD_EMPL = 345 AND NRO_CONT = '0042' AND IND_ACTI = 'A' AND  "
         "COD_EMPR = 12",
         "COD_EMPL", FieldType::Float, false},
        {" SELECT A.COD_EMPL, B.APE_EMPL, B.NOM_EMPL, A.NRO_CONT  FROM NM_CONTR A, BI_EMPLE B  WHERE "
         "B.COD_EMPR = A.COD_EMPR AND "
         "B.COD_EMPL = A.COD_EMPL    AND A.IND_ACTI = 'A'    AND A.COD_EMPR = 1 AND 1=0",
         "COD_EMPL", FieldType::Float, false},
        {"SELECT * FROM GN_EMPRE WHERE COD_EMPR = 2", "COD_EMPR", FieldType::SmallInt, true},
        {"SELECT COUNT(*) N FROM GN_UEMPR WHERE COD_USUA = 'CLERK1'", "N", FieldType::Integer, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const DataPacket packet = provider("DtsPConsulta").open(QString::fromUtf8(c.text));
        ASSERT_FALSE(packet.columns.isEmpty());
        EXPECT_EQ(packet.columns.first().name, QLatin1String(c.firstColumn));
        EXPECT_EQ(packet.columns.first().type, c.type);
        EXPECT_EQ(!packet.rows.empty(), c.rows);
    }
    const DataPacket company =
        provider("DtsPGnEmpre").open(QStringLiteral("SELECT * FROM GN_EMPRE WHERE COD_EMPR = 2"));
    EXPECT_EQ(company.columns.at(column(company, "BMP_REPO")).type, FieldType::Blob);
    // The hex escape ends before P, which is no hex digit, so the literal is byte 0x89 followed by
    // PNG, the start of a PNG image. A failure prints the first eight bytes in hex.
    EXPECT_TRUE(company.rows.at(0).at(column(company, "BMP_REPO")).toByteArray().startsWith("\x89PNG"))
        << company.rows.at(0).at(column(company, "BMP_REPO")).toByteArray().left(8).toHex().toStdString();
    EXPECT_EQ(company.rows.at(0).at(column(company, "PAI_EMPR")), QVariant(6));
    EXPECT_EQ(company.rows.at(0).at(column(company, "NOM_EMPR")),
              QVariant(QStringLiteral("Distribuidora del Pacífico S.A.C.")));
}

TEST_F(ProviderOpen, BindsParametersByNameOrPosition) {
    seedHeader(3);
    seedHeader(4, QStringLiteral("Otra"));
    db.exec(QStringLiteral(
        "INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS) VALUES (1, 4, 0), (1, 4, 1), (1, 3, 0)"));
    const QString detail = QStringLiteral("SELECT * FROM NM_TIVAR\nWHERE COD_EMPR = :COD_EMPR\n  AND "
                                          "COD_CADE = :COD_CADE\n  AND COD_CONS > -1\nORDER BY COD_CONS");
    Provider& p = provider("DtsPDetNmTivar");
    // Named, in another order than the text's.
    const DataPacket byName = p.open(detail, {Param{QStringLiteral("cod_cade"), FieldType::Float, 4.0},
                                              Param{QStringLiteral("COD_EMPR"), FieldType::SmallInt, 1}});
    // The lower-case cod_cade still finds :COD_CADE, and chain 4 has two lines. Had the values
    // been taken by position, the query would ask for company 4, chain 1 and find nothing.
    EXPECT_EQ(byName.rows.size(), 2u);
    // Parameters without a name go to the marks in text order: 1 to COD_EMPR, then 3 to COD_CADE,
    // whose chain has one line.
    const DataPacket byPosition =
        p.open(detail, {Param{{}, FieldType::SmallInt, 1}, Param{{}, FieldType::Float, 3.0}});
    EXPECT_EQ(byPosition.rows.size(), 1u);
    // One name used twice, a ":x" inside a literal and a comment left alone.
    const DataPacket repeated =
        provider("DtsPConsulta")
            .open(QStringLiteral("SELECT COD_CADE, ':C' AS T FROM NM_TIVAR -- :D\nWHERE COD_CADE = :C OR "
                                 "COD_CADE = :C + 1 ORDER BY COD_CADE, COD_CONS"),
                  {Param{QStringLiteral("C"), FieldType::Integer, 3}});
    // The single value 3 fills both :C marks, giving the two rows of chain 3 and the three of
    // chain 4. No value is supplied for the :D in the comment, so treating it as a mark would
    // leave it unfilled.
    EXPECT_EQ(repeated.rows.size(), 5u);
    EXPECT_EQ(repeated.rows.at(0).at(1), QVariant(QStringLiteral(":C")));
    // An empty value is bound as NULL. A column compared with = NULL matches no row, so the answer
    // is empty and not an error.
    const DataPacket nullParam = p.open(detail, {Param{QStringLiteral("COD_EMPR"), FieldType::SmallInt, {}},
                                                 Param{QStringLiteral("COD_CADE"), FieldType::Float, {}}});
    EXPECT_TRUE(nullParam.rows.empty());
    // Leaving a parameter out is different from giving it a null: COD_CADE has no value here, so
    // the read must fail.
    EXPECT_THROW(p.open(detail, {Param{QStringLiteral("COD_EMPR"), FieldType::SmallInt, 1}}),
                 platform::DatabaseError);
}

// A read that needs the first row of another goes in that one's round trip: the server takes the values
// from that row, and the answer serves the read asked with them, as the server itself would answer it.
TEST_F(ProviderOpen, AReadBoundToAnotherOnesFirstRowGoesInItsRoundTrip) {
    if (!db.isPostgres())
        GTEST_SKIP() << "SQLite has no link to share";
    seedHeader(5);
    seedHeader(7, QStringLiteral("Siete"));
    // Chain 7 gets two lines and chain 5 one, so the row count tells which chain an answer belongs
    // to.
    db.exec(QStringLiteral(
        "INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS) VALUES (1, 7, 0), (1, 7, 1), (1, 5, 0)"));
    // Marks that are no placeholders (in a literal, a comment) stay as they are.
    const QString list =
        QStringLiteral("SELECT COD_EMPR, COD_CADE, '$1' AS T FROM NM_TIVAR /* $2 */ WHERE COD_EMPR = :E AND "
                       "COD_CONS = -1 ORDER BY COD_CADE DESC");
    const QString detail = QStringLiteral("SELECT * FROM NM_TIVAR WHERE COD_EMPR = :COD_EMPR AND COD_CADE = "
                                          ":COD_CADE AND COD_CONS > :DESDE ORDER BY COD_CONS");
    // DESDE is fixed at -1, which keeps the header rows out of the detail.
    const auto detailOf = [](int company, double chain) {
        return platform::ParamList{{QStringLiteral("COD_EMPR"), FieldType::SmallInt, company},
                                   {QStringLiteral("COD_CADE"), FieldType::Float, chain},
                                   {QStringLiteral("DESDE"), FieldType::Integer, -1}};
    };
    // Each pair ties a parameter of the detail to a column of the list; here the names are the
    // same. DESDE has no pair, so it keeps the value it was given.
    const QList<std::pair<QString, QString>> bound{{QStringLiteral("COD_EMPR"), QStringLiteral("COD_EMPR")},
                                                   {QStringLiteral("COD_CADE"), QStringLiteral("COD_CADE")}};
    Provider& lines = provider("DtsPDetNmTivar");
    Provider& lookup = provider("DtsPConsulta");
    // Read before any read-ahead is arranged, as the reference for the answers below.
    const DataPacket direct = lines.open(detail, detailOf(1, 7));
    ASSERT_EQ(direct.rows.size(), 2u);
    const struct {
        const char* what;
        int company;     // of the list
        double asked;    // the chain the lines are asked for afterwards
        int roundTrips;  // of asking them
        size_t lineRows; // what they answer
    } cases[] = {
        {"the first row's chain", 1, 7, 0, 2},
        {"another chain", 1, 5, 1, 1},
        {"a list without rows", 99, 7, 1, 2},
    };
    // The list sorts chains downwards, so company 1 starts with chain 7: asking for 7 afterwards
    // costs no trip and gives two lines. Asking for 5 cannot use that answer and costs one trip.
    // Company 99 has no first row to take values from, so its case also pays one.
    for (const auto& c : cases) {
        const platform::ParamList listValues{{QStringLiteral("E"), FieldType::SmallInt, c.company}};
        // This must come before the list is opened, since the detail travels in that round trip.
        // The zeros match no seeded row; the bound columns of the list's first row take their
        // place.
        lines.readAheadAfter(list, listValues, detail, detailOf(0, 0), bound);
        const qint64 before = connection->traffic().roundTrips;
        const DataPacket first = lookup.open(list, listValues);
        // Still one trip, with or without a first row: the detail sent along adds none of its own.
        EXPECT_EQ(connection->traffic().roundTrips - before, 1) << c.what;
        // Company 99 returns no rows, so there is nothing to look at. Otherwise the '$1' literal
        // must survive the numbering of the real placeholders.
        if (!first.rows.empty()) {
            EXPECT_EQ(first.rows.front().at(2), QVariant(QStringLiteral("$1"))) << c.what;
        }
        const qint64 asked = connection->traffic().roundTrips;
        // After the empty list the detail is asked for company 1, which has lines to find; company
        // 99 has none.
        const DataPacket answer = lines.open(detail, detailOf(c.company == 99 ? 1 : c.company, c.asked));
        EXPECT_EQ(connection->traffic().roundTrips - asked, c.roundTrips) << c.what;
        ASSERT_EQ(answer.rows.size(), c.lineRows) << c.what;
        // Chain 7 is asked for once from the answer read ahead and once by a normal trip. Both
        // must equal the direct read, row for row.
        if (c.asked == 7) {
            EXPECT_EQ(answer.rows, direct.rows) << c.what;
        }
    }
}

TEST_F(ProviderOpen, HostileValuesStayValues) {
    seedHeader(1);
    const QString hostile = QStringLiteral("x' OR '1'='1");
    const DataPacket none = provider("DtsPTemporal")
                                .open(QStringLiteral("SELECT * FROM NM_TIVAR WHERE NRO_CONT = :V"),
                                      {Param{QStringLiteral("V"), FieldType::String, hostile}});
    // Pasted into the text, the value would make the condition true through OR '1'='1' and return
    // the seeded row. As a bound value it equals no contract, the seeded one being '-1'.
    EXPECT_TRUE(none.rows.empty());
    const DataPacket echoed =
        provider("DtsPTemporal")
            .open(QStringLiteral("SELECT COD_CADE FROM NM_TIVAR WHERE DES_CADE <> :V OR DES_CADE IS NULL"),
                  {Param{QStringLiteral("V"), FieldType::String, hostile}});
    // The seeded description differs from the value, so the one row comes back. This shows that
    // the statement really runs with such a value.
    EXPECT_EQ(echoed.rows.size(), 1u);
}

TEST_F(ProviderOpen, ReadOnlyProvidersRefuseWritesAndSecondStatements) {
    seedHeader(1);
    // The COMMIT case tries to end the transaction first, so that the DELETE would run outside it.
    // In the E'' case PostgreSQL reads \' as an escaped quote and the next quote as the end of the
    // string; a reader ignoring the backslash takes the rest as one long literal. The WITH case
    // hides its DELETE behind a leading word that also starts plain reads.
    const char* texts[] = {
        "DELETE FROM NM_TIVAR",
        "UPDATE NM_TIVAR SET DES_CADE = 'x'",
        "INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS) VALUES (1, 2, -1)",
        "CREATE TABLE INTRUSO (A INTEGER)",
        "SELECT COD_CADE FROM NM_TIVAR; DELETE FROM NM_TIVAR",
        "SELECT 1 FROM NM_TIVAR; COMMIT; DELETE FROM NM_TIVAR",
        // The quote is escaped for PostgreSQL but not for a naive reading: only the engine sees two
        // statements.
        "SELECT E'\\'' ; DELETE FROM NM_TIVAR; --'",
        "WITH x AS (DELETE FROM NM_TIVAR RETURNING *) SELECT * FROM x",
    };
    // DtsPNmTivar is in the list although it accepts saves: writing goes through applyUpdates, and
    // its open must refuse these texts like the others.
    for (const char* provider_ : {"DtsPTemporal", "DtsPConsulta", "DtsPNmTivar"}) {
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(provider_) + ": " + text);
            try {
                provider(provider_).open(QString::fromUtf8(text));
                ADD_FAILURE() << "not refused";
            } catch (const platform::DatabaseError& e) {
                // A lost connection would land in this catch too and pass for a refusal, so it is
                // ruled out here.
                EXPECT_FALSE(dynamic_cast<const platform::ConnectionLostError*>(&e)) << e.what();
                EXPECT_FALSE(e.message().isEmpty());
            }
            // Counted after each text, so a change to the seeded row is reported under the
            // provider and statement that caused it.
            EXPECT_EQ(count(QStringLiteral("COD_CADE = 1 AND DES_CADE = 'Cadena'")), 1);
        }
    }
    // Here the wording matters: a write must be explained as read-only, and a second statement as
    // one too many.
    try {
        provider("DtsPTemporal").open(QStringLiteral("DELETE FROM NM_TIVAR"));
    } catch (const platform::DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("solo lectura"))) << e.what();
    }
    try {
        provider("DtsPTemporal").open(QStringLiteral("SELECT 1 FROM NM_TIVAR; DELETE FROM NM_TIVAR"));
    } catch (const platform::DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("una sola sentencia"))) << e.what();
    }
    // The connection is still usable after the refusals.
    EXPECT_EQ(readChains(provider("DtsPNmTivar")).rows.size(), 1u);
}

TEST_F(ProviderOpen, RegistryKnowsTheServersProvidersOnly) {
    for (const char* name : {"DtsPNmTivar", "DtsPDetNmTivar", "DtsPTemporal", "DtsPGnEmpre", "DtsPError",
                             "DtsPGnUempr", "DtsPConsulta"})
        EXPECT_EQ(provider(name).name(), QLatin1String(name));
    EXPECT_FALSE(provider("DtsPNmTivar").isReadOnly());
    EXPECT_TRUE(provider("DtsPGnEmpre").isReadOnly());
    try {
        // The name is looked up by provider() itself, so an unknown one fails before any statement
        // is given.
        provider("DtsPOtro");
        ADD_FAILURE() << "found";
    } catch (const platform::DatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Proveedor no registrado: DtsPOtro"));
    }
    // The delta is small but complete, one SmallInt column and one inserted row holding 1, and it
    // is addressed to a provider that only reads.
    EXPECT_THROW(provider("DtsPTemporal")
                     .applyUpdates({{{QStringLiteral("COD_EMPR"), FieldType::SmallInt, 0}},
                                    {platform::RowUpdate{platform::RowUpdate::Kind::Insert, {}, {1}}}}),
                 platform::DatabaseError);
}

TEST_F(ProviderOpen, RefusesAMissingDatabaseInsteadOfCreatingIt) {
    SDCOMConnection other;
    const testsupport::TestSession& s = db.session();
    // Each engine gets one wrong part: SQLite a path with no file behind it, PostgreSQL an alias
    // that does not exist on a server that does.
    const QString server =
        s.protocol == QLatin1String("sqlite") ? s.server + QStringLiteral(".missing") : s.server;
    const QString alias =
        s.protocol == QLatin1String("sqlite") ? s.alias : s.alias + QStringLiteral("_missing");
    EXPECT_THROW(other.open({s.protocol, server, alias, s.user, s.password}), platform::DatabaseError);
    // SQLite by default creates a missing file when it opens one, which would turn a mistyped path
    // into an empty database.
    EXPECT_FALSE(QFile::exists(server));
    EXPECT_FALSE(other.isOpen());
    // The remaining values are those of the working session, so only the unknown protocol can be
    // the cause of the refusal.
    EXPECT_THROW(other.open({QStringLiteral("oracle"), s.server, s.alias, s.user, s.password}),
                 platform::DatabaseError);
}

// On an earlier layout the saves failed at their commit for what it lacks; a later one may rely on what
// this module does not do. SQLite refuses the file at the open, PostgreSQL at the first read, whose
// transaction checks the layout before the read runs.
TEST_F(ProviderOpen, RefusesADatabaseOfAnotherLayoutNamingTheVersions) {
    // The two text fields use %1 differently: in change it becomes the version being simulated, in
    // says the version the module needs.
    const struct {
        const char* change;
        int version;
        const char* says;
    } layouts[] = {
        {"UPDATE GN_ESQUE SET VER_ESQU = %1", kSiteLayoutVersion - 1, "y el módulo necesita la versión %1"},
        {"UPDATE GN_ESQUE SET VER_ESQU = %1", kSiteLayoutVersion + 1, "más nueva que la versión %1"},
        {"DROP TABLE GN_ESQUE", 1, "y el módulo necesita la versión %1"}, // before versions were recorded
    };
    // The cases run on one database and their order counts: the updates overwrite each other's
    // version, and the DROP comes last because they need the table.
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.version);
        // The DROP text has no %1. replace() leaves it as it is, while arg() would print a warning
        // about a missing marker.
        db.exec(QString::fromLatin1(layout.change)
                    .replace(QStringLiteral("%1"), QString::number(layout.version)));
        try {
            // Opening and reading share one try, since the refusal may come from either. A new
            // connection is made for each layout, as the fixture's was opened before the change.
            connect()->provider(QStringLiteral("DtsPConsulta")).open(QStringLiteral("SELECT 1 AS X"));
            ADD_FAILURE() << "read on the layout of version " << layout.version;
        } catch (const platform::DatabaseError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("versión %1").arg(layout.version)))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(layout.says).arg(kSiteLayoutVersion)))
                << e.message().toStdString();
            // The setup command must be mentioned for an older layout and left out for a newer
            // one, so both outcomes are compared with the version test.
            EXPECT_EQ(e.message().contains(QStringLiteral("wxsetup ... schema")),
                      layout.version < kSiteLayoutVersion)
                << e.message().toStdString();
        }
    }
}

TEST_F(ProviderOpen, WrongPasswordIsRefusedWithoutShowingIt) {
    if (!db.isPostgres())
        return; // a SQLite file has no login
    SDCOMConnection other;
    const testsupport::TestSession& s = db.session();
    // The text is distinctive, so finding it in the error can only mean that it was copied from
    // the password.
    const QString secret = QStringLiteral("Secreto-%1").arg(rand());
    try {
        other.open({s.protocol, s.server, s.alias, s.user, secret});
        ADD_FAILURE() << "opened";
    } catch (const platform::DatabaseError& e) {
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains(secret)) << e.what();
    }
}

// The connection's own statements: marks as Qt hands them ("?", a ":name" made one) reach the server
// numbered, with their values bound, on both engines.
TEST_F(ProviderOpen, StatementsOfTheConnectionTakeQtsMarks) {
    // Both headers belong to company 1 and have COD_CONS -1. The expected counts of 2, 1 and 2
    // rest on these two rows.
    seedHeader(5);
    seedHeader(6);
    StatementRunner& runner = connection->runner();
    const struct {
        const char* text;
        QVector<QVariant> values;
        int count;
    } cases[] = {
        {"SELECT COUNT(*) FROM NM_TIVAR WHERE COD_EMPR = ? AND COD_CONS = ?", {1, -1}, 2},
        {"SELECT COUNT(*) FROM NM_TIVAR WHERE COD_EMPR = :e AND COD_CADE > ?", {1, 5}, 1},
        {"SELECT COUNT(*) FROM NM_TIVAR WHERE DES_CADE <> '?' AND COD_EMPR = ?", {1}, 2},
    };
    // Values go to the marks from left to right, whichever form the mark has. In the second case
    // :e takes 1 and ? takes 5, which leaves only chain 6. In the third the quoted '?' is text, so
    // one value is enough, and both descriptions differ from it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QSqlQuery q = runner.exec(QString::fromLatin1(c.text), c.values);
        // A new query stands before its first row, so next() must succeed before value(0) can be
        // read.
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), c.count);
    }
}

} // namespace
