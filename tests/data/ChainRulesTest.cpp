/*
 * Checks the rules the chain module applies to headers and lines: which rows each data set shows,
 * how numbers and stamps are given, how names and contracts are looked up, and what a post
 * refuses. Headers and lines share the table NM_TIVAR, where COD_CONS -1 marks the header and
 * higher values its lines. The tests drive the two data sets as a window would, then read fields,
 * states and, where a save matters, the database. Lookups run through the fixture's shared query,
 * so its count of opens and its command text show what was asked.
 */
#include "ChainFixture.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/Errors.h"
#include "suite/session/SessionGlobals.h"

#include <QDateTime>
#include <functional>
#include <optional>

namespace {

using platform::DataSetState;

// Collects the COD_CONS of the rows by index, in the set's own order, so a comparison with a list
// checks order as well as content.
QList<int> lineNumbers(platform::DataSet& lines) {
    QList<int> numbers;
    for (int row = 0; row < lines.recordCount(); ++row)
        numbers << lines.valueAt(row, lines.fieldByName(QStringLiteral("COD_CONS"))).toInt();
    return numbers;
}

// The clock is read again after the stamp was written, so equality cannot be asked for; less than
// 60 seconds either way passes. The seeded stamp of 2020 fails.
bool stampedNow(const platform::Field* hora) {
    return std::abs(hora->asDateTime().secsTo(QDateTime::currentDateTime())) < 60;
}

// ---------------------------------------------------------------- master and detail

TEST_F(ChainFixture, HeadersOnlyInTheMasterAndTheCurrentChainsLinesInTheDetail) {
    m.QryNmTivar->open();
    // Chains 1, 2, 3 and 7 of company 12 and chain 50 of company 13: the master is not restricted
    // to the current company.
    EXPECT_EQ(m.QryNmTivar->recordCount(), 5);
    for (int row = 0; row < m.QryNmTivar->recordCount(); ++row)
        EXPECT_EQ(m.QryNmTivar->valueAt(row, m.QryNmTivarCOD_CONS).toInt(), -1);

    struct Case {
        int chain;
        QList<int> lines;
    };
    // Chain 2 follows chain 1 so that lines left over from the chain before would show, and chain
    // 1 comes again at the end to prove that its lines return.
    for (const Case& c : {Case{1, {0, 1, 5}}, Case{2, {}}, Case{50, {0}}, Case{3, {0}}, Case{1, {0, 1, 5}}}) {
        ASSERT_TRUE(m.QryNmTivar->locate(QStringLiteral("COD_CADE"), c.chain));
        EXPECT_EQ(lineNumbers(*m.QryDetNmTivar), c.lines) << "chain " << c.chain;
        for (int row = 0; row < m.QryDetNmTivar->recordCount(); ++row) {
            EXPECT_EQ(m.QryDetNmTivar->valueAt(row, m.QryDetNmTivarCOD_CADE).toInt(), c.chain);
            EXPECT_EQ(m.QryDetNmTivar->valueAt(row, m.QryDetNmTivarCOD_EMPR), m.QryNmTivarCOD_EMPR->value());
        }
    }
}

// With no header there are no lines, and none can be started: it would belong to no chain.
TEST_F(ChainFixture, WithNoHeaderThereAreNoLinesAndNoneCanBeStarted) {
    // Two ways to an empty master: a query that returns no row, and a filter that hides the rows
    // already fetched.
    const std::function<void()> emptyings[] = {
        [&] {
            m.QryNmTivar->close();
            m.QryNmTivar->setCommandText(QStringLiteral("SELECT * FROM NM_TIVAR WHERE COD_EMPR = 99"));
            m.QryNmTivar->open();
        },
        [&] { m.QryNmTivar->setFilter(QStringLiteral("COD_CONS = -1 AND COD_CADE = 99")); },
    };
    // Each pass restores the query and the filter first, since the emptying before it left its own
    // in place.
    for (const auto& empty : emptyings) {
        m.QryNmTivar->close();
        m.QryNmTivar->setCommandText(QStringLiteral("SELECT * FROM NM_TIVAR"));
        m.QryNmTivar->setFilter(QStringLiteral("COD_CONS = -1"));
        openOnChain(1);
        // The lines must be there beforehand, or finding none after the emptying would prove
        // nothing.
        ASSERT_EQ(lineNumbers(*m.QryDetNmTivar), (QList<int>{0, 1, 5}));
        empty();
        EXPECT_TRUE(m.QryNmTivar->isEmpty());
        EXPECT_EQ(lineNumbers(*m.QryDetNmTivar), QList<int>());
        const std::function<void()> starts[] = {[&] { m.QryDetNmTivar->insert(); },
                                                [&] { m.QryDetNmTivar->append(); },
                                                [&] { m.QryDetNmTivar->edit(); }};
        for (const auto& start : starts) {
            try {
                start();
                ADD_FAILURE() << "a line was started";
            } catch (const platform::DatabaseError& e) {
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("No hay ninguna cadena en pantalla")))
                    << e.message().toStdString();
            }
            // The refusal has to come before the set leaves Browse; otherwise the next start would
            // begin from a half-open line.
            EXPECT_EQ(m.QryDetNmTivar->state(), DataSetState::Browse);
        }
    }
    // A header being inserted takes lines.
    m.QryNmTivar->append();
    EXPECT_NO_THROW(m.QryDetNmTivar->append());
}

TEST_F(ChainFixture, LookupFieldsShowTheCompanyNameAndTheFlagWord) {
    openOnChain(2);
    EXPECT_EQ(m.QryNmTivardtfNmbEmpresa->asString(), QStringLiteral("Empresa Doce"));
    // The seed gives chain 2 the flag 'S' and chain 1 the flag 'N'; the field shows them as words.
    EXPECT_EQ(m.QryNmTivardtfEjeCuta->asString(), QStringLiteral("SI"));
    ASSERT_TRUE(m.QryNmTivar->locate(QStringLiteral("COD_CADE"), 1));
    EXPECT_EQ(m.QryNmTivardtfEjeCuta->asString(), QStringLiteral("NO"));
    // Company 13 is not in the window's company list.
    ASSERT_TRUE(m.QryNmTivar->locate(QStringLiteral("COD_CADE"), 50));
    EXPECT_EQ(m.QryNmTivardtfNmbEmpresa->asString(), QString());
    // Picking the word writes the flag.
    m.QryNmTivar->edit();
    m.QryNmTivardtfEjeCuta->setAsString(QStringLiteral("SI"));
    EXPECT_EQ(m.QryNmTivarEJE_CUTA->asString(), QStringLiteral("S"));
}

// ---------------------------------------------------------------- headers

TEST_F(ChainFixture, NewHeaderHoldsItsDefaultsAndTheNextNumberOfTheCurrentCompany) {
    m.QryNmTivar->open();
    m.QryNmTivar->append();
    EXPECT_EQ(m.QryNmTivarCOD_EMPR->asInteger(), 12);
    EXPECT_EQ(m.QryNmTivarCOD_CADE->asInteger(), 8); // 1, 2, 3 and 7 held; company 13's 50 never counts
    EXPECT_EQ(m.QryNmTivarCOD_CONS->asInteger(), -1);
    EXPECT_EQ(m.QryNmTivarCOD_EMPL->asFloat(), -1.0);
    EXPECT_EQ(m.QryNmTivarNRO_CONT->asString(), QStringLiteral("-1"));
    EXPECT_EQ(m.QryNmTivarEJE_CUTA->asString(), QStringLiteral("N"));
    EXPECT_EQ(m.QryNmTivardtfEjeCuta->asString(), QStringLiteral("NO"));
    EXPECT_TRUE(m.QryNmTivarDES_CADE->isNull());
    EXPECT_EQ(m.QryNmTivarACT_USUA->asString(), QStringLiteral("CLERK1"));
    EXPECT_EQ(m.QryNmTivarACT_ESTA->asString(), QStringLiteral("A"));
    EXPECT_TRUE(stampedNow(m.QryNmTivarACT_HORA));
    // The lines of the new chain: none.
    EXPECT_TRUE(m.QryDetNmTivar->active());
    // The detail is open on chain 8, which has no rows yet, and not still on the chain that was
    // current before the append.
    EXPECT_TRUE(m.QryDetNmTivar->isEmpty());

    m.QryNmTivarDES_CADE->setAsString(QStringLiteral("Nueva"));
    // The header is still in insert here; the row counted below shows that applyUpdates posts the
    // open record before sending it.
    m.QryNmTivar->applyUpdates();
    EXPECT_EQ(
        db.scalar("SELECT COUNT(*) FROM NM_TIVAR WHERE COD_EMPR = 12 AND COD_CADE = 8 AND COD_CONS = -1 "
                  "AND DES_CADE = 'Nueva' AND ACT_ESTA = 'A' AND ACT_USUA = 'CLERK1'")
            .toInt(),
        1);
}

TEST_F(ChainFixture, EachNewHeaderReadsTheCompanyOfTheMoment) {
    m.QryNmTivar->open();
    struct Case {
        int company;
        int number;
    };
    // Company 12 holds up to 7 and gives 8; company 14 holds nothing and starts at 1; company 13
    // holds 50 and gives 51. The second 12 gives 8 again, since a cancelled header uses up no
    // number.
    for (const Case& c : {Case{12, 8}, Case{14, 1}, Case{13, 51}, Case{12, 8}}) {
        // Set with the master already open: the company is read at the append, not at the open.
        platform::application().tag = c.company;
        m.QryNmTivar->append();
        EXPECT_EQ(m.QryNmTivarCOD_EMPR->asInteger(), c.company);
        EXPECT_EQ(m.QryNmTivarCOD_CADE->asInteger(), c.number) << "company " << c.company;
        m.QryNmTivar->cancel();
    }
}

TEST_F(ChainFixture, FailedNumberLookupAbandonsTheNewHeader) {
    m.QryNmTivar->open();
    const int before = m.QryNmTivar->recordCount();
    // With an unknown provider the query that finds the next number cannot open, so the append
    // fails halfway through filling the new row.
    consulta.setProviderName(QStringLiteral("DtsPNoExiste"));
    EXPECT_THROW(m.QryNmTivar->append(), platform::DatabaseError);
    EXPECT_EQ(m.QryNmTivar->state(), DataSetState::Browse);
    EXPECT_EQ(m.QryNmTivar->recordCount(), before);
}

// Edit stamps on headers and lines: written when the edit begins, gone with a cancel, kept by a save.
TEST_F(ChainFixture, EditStampsAreDroppedByCancelAndKeptBySave) {
    openOnChain(1);
    m.QryDetNmTivar->first();
    // Headers and lines carry the same stamp columns, so one set of checks serves both. The detail
    // stands on its first line, COD_CONS 0.
    for (SClientDataSet* set : {m.QryNmTivar, m.QryDetNmTivar}) {
        SCOPED_TRACE(set->objectName().toStdString());
        platform::Field* usua = set->fieldByName(QStringLiteral("ACT_USUA"));
        platform::Field* hora = set->fieldByName(QStringLiteral("ACT_HORA"));
        platform::Field* esta = set->fieldByName(QStringLiteral("ACT_ESTA"));
        const QDateTime old = hora->asDateTime();
        ASSERT_EQ(old, QDateTime(QDate(2020, 1, 1), QTime(10, 0)));

        // No field is written between the edit and the checks, so the stamps must come from the
        // edit itself.
        set->edit();
        EXPECT_EQ(usua->asString(), QStringLiteral("CLERK1"));
        EXPECT_EQ(esta->asString(), QStringLiteral("M"));
        EXPECT_TRUE(stampedNow(hora));
        set->cancel();
        EXPECT_EQ(usua->asString(), QStringLiteral("OLD"));
        EXPECT_EQ(esta->asString(), QStringLiteral("A"));
        EXPECT_EQ(hora->asDateTime(), old);

        // A second edit, this time saved; the stamps written as it begins must travel with the
        // changed description.
        set->edit();
        set->fieldByName(QStringLiteral("DES_CADE"))->setAsString(QStringLiteral("Cambiada"));
        set->applyUpdates();
    }
    // Two rows are expected, one for each pass of the loop: the header at -1 and the line at 0.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM NM_TIVAR WHERE COD_CADE = 1 AND COD_CONS IN (-1, 0) AND "
                        "ACT_ESTA = 'M' AND ACT_USUA = 'CLERK1' AND DES_CADE = 'Cambiada'")
                  .toInt(),
              2);
}

// A text the database cannot store is refused under the name the clerk sees on the field.
TEST_F(ChainFixture, AnUnstorableTextIsRefusedNamingTheFieldsLabel) {
    openOnChain(1);
    m.QryNmTivar->edit();
    // The NUL stands inside the text, not at its end, so a layer that stops at the first NUL would
    // store "antes" and lose the rest unnoticed.
    m.QryNmTivar->fieldByName(QStringLiteral("DES_CADE"))
        ->setAsString(QStringLiteral("antes") + QChar(u'\0') + QStringLiteral("después"));
    try {
        m.QryNmTivar->applyUpdates();
        ADD_FAILURE() << "a NUL character was sent";
    } catch (const platform::DatabaseError& e) {
        EXPECT_TRUE(
            e.message().startsWith(QStringLiteral("El campo «Descripción» contiene un carácter nulo")))
            << e.message().toStdString();
    }
    // The pattern also catches a text cut short at the NUL, which a search for the whole value
    // would miss.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM NM_TIVAR WHERE DES_CADE LIKE 'antes%'").toInt(), 0);
}

// A user code longer than the stamp's field is cut to it, at a character boundary, and work goes on.
TEST_F(ChainFixture, ALongUserCodeIsCutForTheStamp) {
    // Thirteen characters for a field that takes eight, so the stamp becomes ADMINIST.
    gStCodiUsua = QStringLiteral("ADMINISTRADOR");
    openOnChain(1);
    m.QryNmTivar->append();
    EXPECT_EQ(m.QryNmTivarACT_USUA->asString(), QStringLiteral("ADMINIST"));
    m.QryNmTivar->cancel();
    m.QryNmTivar->edit();
    m.QryNmTivarDES_CADE->setAsString(QStringLiteral("Por un usuario largo"));
    m.QryNmTivar->applyUpdates();
    // Seven letters and one character that takes two UTF-16 units, nine units in all. A plain cut
    // at eight would keep half of that pair, so the whole character goes and ABCDEFG is left.
    gStCodiUsua = QStringLiteral("ABCDEFG\U0001F600");
    m.QryDetNmTivar->append();
    EXPECT_EQ(m.QryDetNmTivarACT_USUA->asString(), QStringLiteral("ABCDEFG"));
    // An employee and one of the employee's active contracts are needed here, or the post inside
    // applyUpdates would refuse the line before the stamp reached the database.
    m.QryDetNmTivarCOD_EMPL->setAsFloat(345);
    m.QryDetNmTivarNRO_CONT->setAsString(QStringLiteral("0042"));
    m.QryDetNmTivar->applyUpdates();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM NM_TIVAR WHERE COD_CADE = 1 AND COD_CONS = -1 AND "
                        "ACT_USUA = 'ADMINIST' AND DES_CADE = 'Por un usuario largo'")
                  .toInt(),
              1);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM NM_TIVAR WHERE COD_CADE = 1 AND ACT_USUA = 'ABCDEFG'").toInt(),
              1);
}

// ---------------------------------------------------------------- lines

TEST_F(ChainFixture, NewLineTakesTheNextConsecutiveOfItsChain) {
    struct Case {
        int chain;
        int next;
    };
    // Chain 1 holds 0, 1 and 5; chain 2 only its header, whose -1 takes part in the maximum.
    for (const Case& c : {Case{1, 6}, Case{2, 0}}) {
        openOnChain(c.chain);
        m.QryDetNmTivar->append();
        EXPECT_EQ(m.QryDetNmTivarCOD_CONS->asInteger(), c.next) << "chain " << c.chain;
        EXPECT_EQ(m.QryDetNmTivarCOD_CADE->asInteger(), c.chain);
        EXPECT_EQ(m.QryDetNmTivarCOD_EMPR->asInteger(), 12);
        EXPECT_EQ(m.QryDetNmTivarACT_USUA->asString(), QStringLiteral("CLERK1"));
        EXPECT_EQ(m.QryDetNmTivarACT_ESTA->asString(), QStringLiteral("A"));
        EXPECT_TRUE(stampedNow(m.QryDetNmTivarACT_HORA));
        // Both stay null for the clerk to fill; the -1 the header holds in these columns is not
        // copied.
        EXPECT_TRUE(m.QryDetNmTivarCOD_EMPL->isNull());
        EXPECT_TRUE(m.QryDetNmTivarNRO_CONT->isNull());
        m.QryDetNmTivar->cancel();
    }
}

// A number at the column's limit: the next one is refused in words instead of wrapping round to a
// negative number the server would store. Lines both as the loaded lines give it and as the server does
// (the header being edited, the loaded lines no longer tell).
TEST_F(ChainFixture, NoNumberPastTheColumnsLimit) {
    // The limit is that of a signed 32-bit integer: 2147483647 plus one would wrap to -2147483648.
    // Each case plants a row at the limit and names the action that asks for the next number.
    const struct {
        const char* what;
        const char* row; // chain, consecutive
        std::function<void()> start;
        const char* words;
    } cases[] = {
        {"header", "2147483647, -1", [&] { m.QryNmTivar->append(); },
         "Las cadenas de esta empresa llegaron al número más alto"},
        {"loaded lines", "2, 2147483647", [&] { m.QryDetNmTivar->append(); },
         "La cadena 2 llegó al consecutivo más alto"},
        {"server", "2, 2147483647",
         [&] {
             m.QryNmTivar->edit();
             m.QryDetNmTivar->append();
         },
         "La cadena 2 llegó al consecutivo más alto"},
    };
    for (const auto& c : cases) {
        const QString row = QString::fromLatin1(c.row);
        // Planted before the master opens, so that the fetch brings it in. The pair fills chain
        // and consecutive: "2, 2147483647" is a line of chain 2, "2147483647, -1" a header.
        db.exec(
            QStringLiteral("INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS) VALUES (12, %1)").arg(row));
        openOnChain(2);
        // Taken before the start, so the counts after it show whether a refused row stayed behind
        // in either set.
        const int chains = m.QryNmTivar->recordCount();
        const int lines = m.QryDetNmTivar->recordCount();
        try {
            c.start();
            ADD_FAILURE() << c.what << ": numbered " << m.QryNmTivarCOD_CADE->asInteger() << "/"
                          << m.QryDetNmTivarCOD_CONS->asInteger();
        } catch (const platform::DatabaseError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QString::fromUtf8(c.words))) << e.what();
            // The number is worded with dots between the thousands.
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("2.147.483.647"))) << e.what();
        }
        EXPECT_NE(m.QryDetNmTivar->state(), DataSetState::Insert) << c.what;
        EXPECT_EQ(m.QryDetNmTivar->recordCount(), lines) << c.what;
        // Ends the header edit that the "server" case opened, so that the count after it sees only
        // settled rows.
        m.QryNmTivar->cancel();
        EXPECT_EQ(m.QryNmTivar->recordCount(), chains) << c.what;
        // Closed so that the next case fetches again instead of working on the rows loaded here.
        m.QryNmTivar->close();
        // Splits the same text back into its two numbers: "2147483647, -1" gives 2147483647 and,
        // once trimmed, -1. Only the planted row goes, so the next case starts from the seeded
        // chains.
        db.exec(QStringLiteral("DELETE FROM NM_TIVAR WHERE COD_EMPR = 12 AND COD_CADE = %1 AND COD_CONS = %2")
                    .arg(row.section(u',', 0, 0), row.section(u',', 1).trimmed()));
    }
}

TEST_F(ChainFixture, FirstLineOfAChainNotYetOnTheServerIsOne) {
    m.QryNmTivar->open();
    m.QryNmTivar->append();
    // Posted but not applied: the header exists in the data set while the server has no row of
    // chain 8.
    m.QryNmTivar->post();
    m.QryDetNmTivar->append();
    EXPECT_EQ(m.QryDetNmTivarCOD_CADE->asInteger(), 8);
    // No header row at -1 is stored to count from, so numbering starts at 1; a saved header
    // without lines gives 0, as chain 2 does in the test of consecutives.
    EXPECT_EQ(m.QryDetNmTivarCOD_CONS->asInteger(), 1);
}

TEST_F(ChainFixture, NewLineCopiesTheHeaderAsOnScreenOnce) {
    openOnChain(2);
    m.QryNmTivar->edit();
    // Left unsaved on purpose: the server still holds "Cadena dos" and 'S', so the values found on
    // the line can only come from the header on screen.
    m.QryNmTivarDES_CADE->setAsString(QStringLiteral("Sin guardar"));
    m.QryNmTivarEJE_CUTA->setAsString(QStringLiteral("N"));
    m.QryDetNmTivar->append();
    EXPECT_EQ(m.QryDetNmTivarDES_CADE->asString(), QStringLiteral("Sin guardar"));
    EXPECT_EQ(m.QryDetNmTivarEJE_CUTA->asString(), QStringLiteral("N"));
    // These let the line pass the check on post; without them it could not be stored.
    m.QryDetNmTivarCOD_EMPL->setAsFloat(345);
    m.QryDetNmTivarNRO_CONT->setAsString(QStringLiteral("0042"));
    m.QryDetNmTivar->post();

    // The copy is made once, at the append. What the header gets afterwards must not reach a line
    // already posted.
    m.QryNmTivarDES_CADE->setAsString(QStringLiteral("Otra"));
    m.QryNmTivarEJE_CUTA->setAsString(QStringLiteral("S"));
    m.QryNmTivar->post();
    EXPECT_EQ(m.QryDetNmTivarDES_CADE->asString(), QStringLiteral("Sin guardar"));
    EXPECT_EQ(m.QryDetNmTivarEJE_CUTA->asString(), QStringLiteral("N"));
}

TEST_F(ChainFixture, NamesAreLookedUpInTheCurrentCompany) {
    openOnChain(1);
    struct Case {
        int row;
        const char* nombre;
        const char* apellido;
    };
    // The third line holds employee 999, whom the seed does not create, so both names are empty
    // texts.
    for (const Case& c : {Case{0, "ANA", "PEREZ"}, Case{1, "LUIS", "GOMEZ"}, Case{2, "", ""}}) {
        EXPECT_EQ(m.QryDetNmTivar->valueAt(c.row, m.QryDetNmTivarDtfNomEmpl).toString(),
                  QLatin1String(c.nombre));
        EXPECT_EQ(m.QryDetNmTivar->valueAt(c.row, m.QryDetNmTivarDtfApeEmpl).toString(),
                  QLatin1String(c.apellido));
    }
    // A changed identification shows the new names at once.
    m.QryDetNmTivar->first();
    m.QryDetNmTivar->edit();
    m.QryDetNmTivarCOD_EMPL->setAsFloat(346);
    EXPECT_EQ(m.QryDetNmTivarDtfNomEmpl->asString(), QStringLiteral("LUIS"));
    // Company 13's employee 345 is someone else.
    m.QryDetNmTivar->cancel();
    platform::application().tag = 13;
    openOnChain(50);
    EXPECT_EQ(m.QryDetNmTivarDtfNomEmpl->asString(), QStringLiteral("OTRO"));
}

TEST_F(ChainFixture, LineWithoutEmployeeHasNoNamesAndSendsNoQuery) {
    m.QryNmTivar->open();
    // Counted after the open, so that whatever the first chain's lines cost is left out and only
    // the move to chain 3 is measured.
    const int before = lookups();
    ASSERT_TRUE(m.QryNmTivar->locate(QStringLiteral("COD_CADE"), 3));
    // The line must be present, or the empty names and the unchanged count would say nothing.
    ASSERT_EQ(m.QryDetNmTivar->recordCount(), 1);
    EXPECT_EQ(m.QryDetNmTivarDtfNomEmpl->asString(), QString());
    EXPECT_EQ(m.QryDetNmTivarDtfApeEmpl->asString(), QString());
    EXPECT_EQ(lookups(), before);
}

// Names are asked when a line's employee changes, never for a write that leaves it as it was (the
// numbers a save gives), and lines the chain's fetch did not cover are asked together.
TEST_F(ChainFixture, NamesAreAskedOnlyForEmployeesNotYetKnown) {
    openOnChain(1);
    // Counts exchanges over the whole connection, whereas lookups() sees only opens of the shared
    // query. Names fetched for several lines at once show up here.
    const auto trips = [&] { return connection.traffic().roundTrips; };
    const auto namesOfAll = [&] {
        QStringList names;
        for (int row = 0; row < m.QryDetNmTivar->recordCount(); ++row)
            names << m.QryDetNmTivar->valueAt(row, m.QryDetNmTivarDtfNomEmpl).toString();
        return names;
    };
    EXPECT_EQ(namesOfAll(), (QStringList{"ANA", "LUIS", ""}));
    // Lines another workstation added, read in: their two new employees in one read.
    db.exec("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) VALUES (12, 347, 'EVA', 'RUIZ'), "
            "(12, 348, 'PIO', 'SOLER')");
    db.exec("INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS, COD_EMPL) VALUES (12, 1, 6, 347), "
            "(12, 1, 7, 348), (12, 1, 8, 345)");
    m.QryDetNmTivar->readChanges(platform::RowMergeMode::All);
    qint64 before = trips();
    EXPECT_EQ(namesOfAll(), (QStringList{"ANA", "LUIS", "", "EVA", "PIO", "ANA"}));
    EXPECT_EQ(trips() - before, 1);
    before = trips();
    EXPECT_EQ(namesOfAll(), (QStringList{"ANA", "LUIS", "", "EVA", "PIO", "ANA"}));
    // Nothing is asked again, not even for 999: that an employee was not found is remembered as
    // well.
    EXPECT_EQ(trips() - before, 0);

    // Rewriting a line's number keeps its names; another employee is asked for.
    m.QryDetNmTivar->moveTo(3);
    const int lookupsBefore = lookups();
    m.QryDetNmTivar->edit();
    m.QryDetNmTivarCOD_CONS->setAsInteger(16);
    EXPECT_EQ(m.QryDetNmTivarDtfNomEmpl->asString(), QStringLiteral("EVA"));
    EXPECT_EQ(lookups(), lookupsBefore);
    m.QryDetNmTivarCOD_EMPL->setAsFloat(346);
    EXPECT_EQ(m.QryDetNmTivarDtfNomEmpl->asString(), QStringLiteral("LUIS"));
    // Exactly one lookup for the new employee, although another line already shows the name of
    // 346.
    EXPECT_EQ(lookups(), lookupsBefore + 1);
    m.QryDetNmTivar->cancel();
}

// ---------------------------------------------------------------- contract check

struct ContractCase {
    const char* name;
    // Without a value the field is not written at all and stays null.
    std::optional<double> employee;
    // Without a value the field is cleared. That differs from an empty text: null skips the check,
    // an empty text is checked and refused.
    std::optional<QString> contract;
    const char* error; // null when the check passes
};

// gtest finds this through the type's namespace and prints the case's name in its reports instead
// of the raw bytes of the struct.
void PrintTo(const ContractCase& c, std::ostream* os) {
    *os << c.name;
}

// Compared whole with the message thrown, so these must match the module's texts letter for
// letter, spelling included.
const char* const kNoEmployee = "No se ha selecionado la identificación del empleado";
const char* const kNoContract = "Numero de contrato no existe o no esta activo";

// TEST_P needs a fixture that also carries the parameter. Each case still gets its own database
// and module.
class ContractCheck : public ChainFixture, public ::testing::WithParamInterface<ContractCase> {};

TEST_P(ContractCheck, WritingTheContractNumberChecksIt) {
    const ContractCase& c = GetParam();
    openOnChain(2);
    m.QryDetNmTivar->append();
    // The employee goes in before the contract, because writing the contract runs the check at
    // once against the employee the line holds at that moment.
    if (c.employee)
        m.QryDetNmTivarCOD_EMPL->setAsFloat(*c.employee);
    const auto write = [&] {
        if (c.contract)
            m.QryDetNmTivarNRO_CONT->setAsString(*c.contract);
        else
            m.QryDetNmTivarNRO_CONT->clear();
    };
    if (c.error) {
        // Caught by hand rather than with EXPECT_THROW, so that the message can be compared.
        try {
            write();
            FAIL() << "no error";
        } catch (const platform::DatabaseError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.error));
        }
    } else {
        EXPECT_NO_THROW(write());
    }
    // The value stays written and the line stays in insert.
    EXPECT_EQ(m.QryDetNmTivar->state(), DataSetState::Insert);
    if (c.contract) {
        EXPECT_EQ(m.QryDetNmTivarNRO_CONT->asString(), *c.contract);
    }
}

// The refused contracts each miss on one point: 0043 is inactive, 0044 belongs to employee 346,
// and 0045 belongs to employee 345 of company 13. The names become part of the test names, so they
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContractCheck,
    ::testing::Values(
        ContractCase{"active", 345, QStringLiteral("0042"), nullptr},
        ContractCase{"no_employee_even_when_it_exists", std::nullopt, QStringLiteral("0042"), kNoEmployee},
        ContractCase{"inactive", 345, QStringLiteral("0043"), kNoContract},
        ContractCase{"another_employees", 345, QStringLiteral("0044"), kNoContract},
        ContractCase{"another_companys", 345, QStringLiteral("0045"), kNoContract},
        // The company's name inside the number must not let the check look in every company.
        ContractCase{"another_companys_naming_the_company_column", 345, QStringLiteral("X COD_EMPR"),
                     kNoContract},
        ContractCase{"null_is_not_checked", std::nullopt, std::nullopt, nullptr},
        ContractCase{"empty_text_is_checked", 345, QString(""), kNoContract},
        ContractCase{"quote_inside", 345, QStringLiteral("O'B1"), nullptr},
        // Reads as a date in the workstation's format; still a contract number.
        ContractCase{"date_like_number", 345, QStringLiteral("1/2/2020"), nullptr},
        ContractCase{"negative_employee_is_no_wildcard", -345, QStringLiteral("0044"), kNoContract}),
    [](const ::testing::TestParamInfo<ContractCase>& p) { return std::string(p.param.name); });

// Employee codes of up to 16 digits (as many as a double holds exactly) reach the lookups whole: the
// contract check passes and the names show, with no other employee's in their place.
TEST_F(ChainFixture, ALongIdentificationIsLookedUpExactly) {
    // The two codes are chosen to collide when rounded: 1234567890123456 written with 15
    // significant digits becomes 1234567890123460, the other employee. A lookup that lost the last
    // digit would show OTRA instead of LARGA.
    db.exec("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) VALUES "
            "(12, 1234567890123456, 'LARGA', 'CEDULA'), (12, 1234567890123460, 'OTRA', 'PERSONA')");
    db.exec(
        "INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI) VALUES (12, 1234567890123456, '0046', "
        "'A')");
    // Read with the chain's lines, then written into a new one.
    db.exec(
        "INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS, COD_EMPL) VALUES (12, 2, 0, 1234567890123460), "
        "(12, 2, 1, 1234567890123456)");
    openOnChain(2);
    ASSERT_EQ(m.QryDetNmTivar->recordCount(), 2);
    // The lines come in COD_CONS order, so row 0 holds the code ending in 460 and row 1 the one
    // ending in 456.
    EXPECT_EQ(m.QryDetNmTivar->valueAt(0, m.QryDetNmTivarDtfNomEmpl).toString(), QStringLiteral("OTRA"));
    EXPECT_EQ(m.QryDetNmTivar->valueAt(1, m.QryDetNmTivarDtfNomEmpl).toString(), QStringLiteral("LARGA"));
    m.QryDetNmTivar->append();
    m.QryDetNmTivarCOD_EMPL->setAsString(QStringLiteral("1234567890123456"));
    EXPECT_EQ(m.QryDetNmTivarDtfNomEmpl->asString(), QStringLiteral("LARGA"));
    // Contract 0046 belongs only to the code ending in 456, so a rounded employee would be refused
    // here.
    EXPECT_NO_THROW(m.QryDetNmTivarNRO_CONT->setAsString(QStringLiteral("0046")));
    EXPECT_NO_THROW(m.QryDetNmTivar->post());
}

// Posting a line checks it whatever was written since: only an employee with one of the employee's
// active contracts of the company is stored; a line nothing was written into is dropped.
struct PostCase {
    const char* name;
    std::function<void(TDtmNmTivar&)> write; // errors of the writes are the change check's, ignored here
    const char* error;                       // null: stored, or dropped when nothing was written
};

void PrintTo(const PostCase& c, std::ostream* os) {
    *os << c.name;
}

// Shares the fixture with the check on writing, but its parameter is a function that fills the
// line, so a case can write fields in whatever order it needs.
class LineCheckOnPost : public ChainFixture, public ::testing::WithParamInterface<PostCase> {};

TEST_P(LineCheckOnPost, PostStoresOnlyALineWithAnActiveContractOfItsEmployee) {
    const PostCase& c = GetParam();
    openOnChain(2);
    m.QryDetNmTivar->append();
    // A refused contract throws here but stays in the field. That is the very state the post has
    // to judge, so the error is dropped and the test goes on.
    try {
        c.write(m);
    } catch (const platform::DatabaseError&) {
    }
    // Taken while the line is still in insert and not yet counted: a post that keeps the line
    // raises the count by one, a post that drops it leaves the count as it was.
    const int before = m.QryDetNmTivar->recordCount();
    if (c.error) {
        try {
            // Called without a post before it, so the refusal must come from the post that
            // applyUpdates makes on its own.
            m.QryDetNmTivar->applyUpdates();
            FAIL() << "stored";
        } catch (const platform::DatabaseError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.error));
        }
        EXPECT_EQ(m.QryDetNmTivar->state(), DataSetState::Insert) << "the line stays to be mended";
    } else {
        // For the untouched line this succeeds too: the line is dropped without an error, and
        // applyUpdates then has nothing to send.
        EXPECT_NO_THROW(m.QryDetNmTivar->post());
        EXPECT_NO_THROW(m.QryDetNmTivar->applyUpdates());
        EXPECT_EQ(m.QryDetNmTivar->state(), DataSetState::Browse);
    }
    const bool stored = !c.error && m.QryDetNmTivar->recordCount() > before;
    // COD_CONS > -1 leaves out the header. Chain 2 is seeded without lines, so the count is 1 when
    // the line was stored and 0 otherwise.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM NM_TIVAR WHERE COD_CADE = 2 AND COD_CONS > -1").toInt(),
              stored ? 1 : 0);
}

// Returns a function that keeps its own copy of the employee, since it runs long after this call,
// when the test does.
const auto kEmployee = [](double employee) {
    return [employee](TDtmNmTivar& m) { m.QryDetNmTivarCOD_EMPL->setAsFloat(employee); };
};
// The contract is kept as a bare pointer, so pass string literals, which live as long as the
// program. The employee is written first, as the check on the contract needs it.
const auto kLine = [](double employee, const char* contract) {
    return [employee, contract](TDtmNmTivar& m) {
        m.QryDetNmTivarCOD_EMPL->setAsFloat(employee);
        m.QryDetNmTivarNRO_CONT->setAsString(QLatin1String(contract));
    };
};

// The last two cases pass the check when 0042 is written for 345 and spoil the line afterwards.
// Clearing the employee, or changing it to 346, who does not own 0042, is caught only by the
// second check on post.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineCheckOnPost,
    ::testing::Values(PostCase{"untouched_is_dropped", [](TDtmNmTivar&) {}, nullptr},
                      PostCase{"active_contract", kLine(345, "0042"), nullptr},
                      PostCase{"employee_without_contract", kEmployee(345), kNoContract},
                      PostCase{"refused_contract_kept_in_the_field", kLine(345, "0043"), kNoContract},
                      PostCase{"contract_without_employee",
                               [](TDtmNmTivar& m) {
                                   m.QryDetNmTivarNRO_CONT->setAsString(QStringLiteral("0042"));
                               },
                               kNoEmployee},
                      PostCase{"employee_cleared_after_the_check",
                               [](TDtmNmTivar& m) {
                                   kLine(345, "0042")(m);
                                   m.QryDetNmTivarCOD_EMPL->clear();
                               },
                               kNoEmployee},
                      PostCase{"employee_changed_after_the_check",
                               [](TDtmNmTivar& m) {
                                   kLine(345, "0042")(m);
                                   m.QryDetNmTivarCOD_EMPL->setAsFloat(346);
                               },
                               kNoContract}),
    [](const ::testing::TestParamInfo<PostCase>& p) { return std::string(p.param.name); });

TEST_F(ChainFixture, ContractLiteralsReachTheServerAsText) {
    openOnChain(2);
    m.QryDetNmTivar->append();
    m.QryDetNmTivarCOD_EMPL->setAsFloat(345);
    m.QryDetNmTivarNRO_CONT->setAsString(QStringLiteral("O'B1"));
    // The quote inside O'B1 is doubled to stay within its literal, and the company condition is
    // added at the end. The text is compared whole, so the two spaces before COD_EMPR count.
    EXPECT_EQ(consulta.commandText(),
              QStringLiteral("SELECT COD_EMPL FROM NM_CONTR WHERE COD_EMPL = 345 AND NRO_CONT = "
                             "'O''B1' AND IND_ACTI = 'A' AND  COD_EMPR = 12"));
    m.QryDetNmTivarNRO_CONT->setAsString(QStringLiteral("1/2/2020"));
    EXPECT_TRUE(consulta.commandText().contains(QStringLiteral("NRO_CONT = '1/2/2020' AND")));
    // No parameter may appear: a quoted date compared with FEC_INIC is bound as a date and time in
    // the plain lookup, but a contract number that looks like one has to stay text.
    EXPECT_TRUE(consulta.params().isEmpty());
}

} // namespace
