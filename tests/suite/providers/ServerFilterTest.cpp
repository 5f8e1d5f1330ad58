/*
 * Checks that a filtered SClientDataSet shows the same rows whether the filter runs in the SQL
 * command, in the client or in both, and whether the rows come at once or in packets. The database
 * tests share a fixture that seeds NM_TIVAR, builds data sets over it and walks them with the
 * cursor; a set read whole and then filtered in the client gives the expected rows. Packets
 * continue from the last key read, so the tests also count round trips, change rows between
 * packets and interrupt the reading. The closing test needs no database: it passes command texts
 * to columnsHeldEqual, which names the columns a packet's condition can omit.
 */
#include "ProviderFixture.h"

#include "platform/data/Field.h"
#include "platform/runtime/Application.h"
#include "suite/providers/SClientDataSet.h"

#include <QCoreApplication>
#include <algorithm>
#include <functional>

using platform::FieldType;

namespace {

constexpr int kChains = 7;
// The list's command held to company 1 by a number, by a parameter, and by no condition "COLUMN = value".
constexpr const char* kCompanyOne = "SELECT * FROM NM_TIVAR WHERE COD_EMPR = 1";
constexpr const char* kCompanyParameter = "SELECT * FROM NM_TIVAR WHERE COD_EMPR = :EMPRESA";
constexpr const char* kCompanyInList = "SELECT * FROM NM_TIVAR WHERE COD_EMPR IN (1)";

/// Seven chains of company 1, each with two lines; the second line of chain 3 has no employee, even
/// chains are executed.
class ClientFilterOnServer : public ProviderFixture {
protected:
    void SetUp() override {
        for (int chain = 1; chain <= kChains; ++chain) {
            seedHeader(chain, QStringLiteral("Cadena %1").arg(chain));
            for (int cons = 0; cons < 2; ++cons)
                db.exec(
                    QStringLiteral("INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS, COD_EMPL, NRO_CONT, "
                                   "DES_CADE, EJE_CUTA) VALUES (1, %1, %2, %3, '0042', 'Cadena %1', '%4')")
                        .arg(chain)
                        .arg(cons)
                        .arg(chain == 3 && cons == 1 ? QStringLiteral("NULL") : QStringLiteral("345"))
                        .arg(chain % 2 == 0 ? QLatin1Char('S') : QLatin1Char('N')));
        }
        // The inserts above set EJE_CUTA on the lines; this marks the headers of chains 2, 4 and 6
        // as well, so COD_CONS = -1 AND EJE_CUTA = 'S' finds three rows.
        db.exec(QStringLiteral("UPDATE NM_TIVAR SET EJE_CUTA = 'S' WHERE COD_CADE % 2 = 0"));
    }

    /// The chain rows as the chain window's master declares them.
    /// `command` may take the company as the parameter EMPRESA, given 1.
    std::unique_ptr<SClientDataSet> chains(const QString& filter, int packetRecords = -1,
                                           const char* command = kCompanyOne) const {
        auto ds = std::make_unique<SClientDataSet>(nullptr, QStringLiteral("QryNmTivar"));
        const struct {
            const char* name;
            FieldType type;
            int size;
        } fields[] = {{"COD_EMPR", FieldType::SmallInt, 0},  {"COD_CADE", FieldType::Integer, 0},
                      {"COD_CONS", FieldType::Integer, 0},   {"COD_EMPL", FieldType::Float, 0},
                      {"NRO_CONT", FieldType::String, 12},   {"DES_CADE", FieldType::String, 100},
                      {"EJE_CUTA", FieldType::FixedChar, 1}, {"ACT_USUA", FieldType::String, 8},
                      {"ACT_HORA", FieldType::DateTime, 0},  {"ACT_ESTA", FieldType::FixedChar, 1}};
        for (const auto& f : fields)
            new platform::Field(ds.get(), QString::fromLatin1(f.name), f.type, f.size);
        ds->setProviderName(QStringLiteral("DtsPNmTivar"));
        ds->setRemoteServer(connection.get());
        ds->setSMainTable(QStringLiteral("NM_TIVAR"));
        ds->setCommandText(QString::fromLatin1(command));
        // The parameter is looked up after the command text is set, because only the command that
        // names :EMPRESA has it; the other two commands skip this step.
        if (ds->params().findParam(QStringLiteral("EMPRESA")))
            ds->params().paramByName(QStringLiteral("EMPRESA")) = {QStringLiteral("EMPRESA"),
                                                                   FieldType::SmallInt, 1};
        ds->setPacketRecords(packetRecords);
        // The filter is in place before the caller opens the set, so the opening read can already
        // carry the part the server applies. With no filter the set stays unfiltered and the whole
        // list is read.
        if (!filter.isEmpty()) {
            ds->setFilter(filter);
            ds->setFiltered(true);
        }
        return ds;
    }

    /// The visible rows as "chain/consecutive", walked with the cursor as a report walks them.
    static QStringList walk(platform::DataSet& ds) {
        // Moving with next() also makes the set read the packets still to come, so a walk covers
        // the whole list and not just the rows held when it starts.
        QStringList rows;
        for (ds.first(); !ds.eof(); ds.next())
            rows << ds.fieldByName(QStringLiteral("COD_CADE"))->asString() + QLatin1Char('/') +
                        ds.fieldByName(QStringLiteral("COD_CONS"))->asString();
        return rows;
    }

    // Sorts as text, on its own copy. Within one chain "1/-1" comes before "1/0" because '-' sorts
    // before the digits, so for one-digit chains the text order is also the key order.
    static QStringList sorted(QStringList rows) {
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    /// What the filter shows when every row is read and the client alone decides.
    QStringList clientOnly(const QString& filter) const {
        // Opened with no filter and no packet limit, the set holds all the rows before the filter
        // is given. Setting the filter before open() would let the server narrow the rows and
        // spoil the reference.
        auto ds = chains({});
        ds->open();
        ds->setFilter(filter);
        ds->setFiltered(true);
        return walk(*ds);
    }
};

// Compares each filter with the client's own answer, read whole (-1) and in packets of 2. The
// `sent` flag says whether some part of the filter reaches the server, not that all of it does:
// with COD_CONS = -1 AND EJE_CUTA = 'S' the first condition is enough. Comparing integer COD_CONS
// with 0.5 stays in the client, while 344.5 against the float COD_EMPL is sent; OR, NOT and the
// comparison of DES_CADE with a text stay in the client too.
TEST_F(ClientFilterOnServer, ShowsWhatTheClientFilterShowsWhetherOrNotTheServerCanApplyIt) {
    const struct {
        const char* filter;
        bool sent;
    } cases[] = {
        {"COD_CONS = -1", true},
        {"COD_CONS > -1", true},
        {"-1 = COD_CONS", true},
        {"COD_CONS = -1 AND EJE_CUTA = 'S'", true},
        {"COD_CONS >= 0 AND COD_EMPL IS NOT NULL", true},
        {"COD_EMPL IS NULL", true},
        {"COD_CONS < 0.5", false},
        {"COD_EMPL > 344.5", true},
        {"COD_CONS = 0 OR COD_CONS = 1", false},
        {"NOT COD_CONS = -1", false},
        {"DES_CADE = 'Cadena 3'", false},
        {"EJE_CUTA <> 'S' AND (COD_CADE < 3 OR COD_CADE > 5)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        const QString filter = QString::fromLatin1(c.filter);
        const QStringList expected = sorted(clientOnly(filter));
        for (int packet : {-1, 2}) {
            SCOPED_TRACE(packet);
            auto ds = chains(filter, packet);
            ds->open();
            EXPECT_EQ(!ds->serverCondition().isEmpty(), c.sent);
            const QStringList rows = walk(*ds);
            EXPECT_EQ(sorted(rows), expected);
            // Counted after the walk, when the packets have been read; right after opening with
            // packets of 2 the set could hold fewer rows than expected.
            EXPECT_EQ(ds->recordCount(), expected.size());
            // Order is checked for packets alone, since they follow the key. The read of the whole
            // list is compared sorted, so it may come in another order.
            if (packet > 0) {
                EXPECT_EQ(rows, sorted(rows)) << "packets come in the key's order";
            }
        }
    }
}

// Opened on COD_CONS = -1, the set holds the 7 headers and none of the lines. A new filter for
// COD_CONS = 1 cannot be answered from those rows, so the set has to read again; switching the
// filter off must likewise bring all 21 rows, not the 7 first read.
TEST_F(ClientFilterOnServer, ChangingTheFilterOfAnOpenSetBringsTheRowsTheServerKept) {
    auto ds = chains(QStringLiteral("COD_CONS = -1"));
    ds->open();
    ASSERT_EQ(ds->recordCount(), kChains);
    ds->setFilter(QStringLiteral("COD_CONS = 1"));
    EXPECT_EQ(sorted(walk(*ds)), sorted(clientOnly(QStringLiteral("COD_CONS = 1"))));
    ds->setFiltered(false);
    EXPECT_EQ(ds->recordCount(), kChains * 3);
}

// Saves an edit and a new row through a set that holds headers only, then looks in the table
// itself. The lines the filter kept out must survive the save, because their absence from the set
// is not a deletion.
TEST_F(ClientFilterOnServer, EditsSavedThroughANarrowedSetLandAndItsLinesStay) {
    auto ds = chains(QStringLiteral("COD_CONS = -1"), 2);
    ds->open();
    // With packets of 2 the set opens on chains 1 and 2, and chain 6 closes the third packet, so
    // locate has to read on before it can find the row.
    ASSERT_TRUE(ds->locate(QStringLiteral("COD_CADE"), 6));
    ds->edit();
    ds->fieldByName(QStringLiteral("DES_CADE"))->setAsString(QStringLiteral("Cadena seis"));
    ds->post();
    ds->append();
    // The first element spells out std::pair because the loop deduces the list's element type from
    // it; the braced ones after it take that type.
    for (const auto& [name, value] : {std::pair{"COD_EMPR", QVariant(1)},
                                      {"COD_CADE", QVariant(8)},
                                      {"COD_CONS", QVariant(-1)},
                                      {"DES_CADE", QVariant(QStringLiteral("Nueva"))}})
        ds->fieldByName(QString::fromLatin1(name))->setValue(value);
    ds->post();
    ds->applyUpdates();
    EXPECT_EQ(count(QStringLiteral("COD_CADE = 6 AND DES_CADE = 'Cadena seis'")), 1);
    EXPECT_EQ(count(QStringLiteral("COD_CADE = 6 AND COD_CONS > -1")), 2);
    EXPECT_EQ(count(QStringLiteral("COD_CADE = 8")), 1);
    // The cursor stands on the new chain 8, and reading again must leave it there. The count
    // becomes 7 + 1 headers, with the saved row listed once.
    ds->refresh();
    EXPECT_EQ(ds->fieldByName(QStringLiteral("COD_CADE"))->asInteger(), 8);
    EXPECT_EQ(ds->recordCount(), kChains + 1);
}

// Shows the two ways the rest of a list arrives: last() reads it at once, while the event loop
// brings it in without moving the cursor.
TEST_F(ClientFilterOnServer, PacketsArriveWhileIdleAndAtOnceWhereAMoveNeedsThem) {
    auto ds = chains(QStringLiteral("COD_CONS = -1"), 2);
    ds->open();
    EXPECT_EQ(ds->recordCount(), 2);
    EXPECT_FALSE(ds->allRowsFetched());
    ds->last();
    EXPECT_EQ(ds->recNo(), kChains);
    EXPECT_TRUE(ds->allRowsFetched());

    ds->close();
    ds->open();
    // The limit of 100 turns makes a list that never completes fail the checks below instead of
    // hanging the test.
    for (int turn = 0; turn < 100 && !ds->allRowsFetched(); ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(ds->recordCount(), kChains);
    EXPECT_EQ(ds->recNo(), 1) << "the cursor stays where the clerk is";

    // A filter the server cannot apply that hides the whole first packet: the open reads on.
    auto hidden = chains(QStringLiteral("DES_CADE = 'Cadena 7' AND COD_CONS = -1"), 2);
    // The server applies COD_CONS = -1 but not the text condition, so it sends chains 1-2, 3-4,
    // 5-6 and then 7. The first three packets have no visible row, and stopping at one of them
    // would show an empty list although a match exists.
    hidden->open();
    EXPECT_EQ(hidden->fieldByName(QStringLiteral("COD_CADE"))->asInteger(), 7);
}

// Each packet read asks one row more than it keeps: the read that ends the list says so, and no read
// of an empty packet follows, whatever the rows' number. The packets bring what the client alone shows,
// in order, whichever key columns the command and the filter hold equal.
TEST_F(ClientFilterOnServer, AListKnowsItsEndFromItsLastPacket) {
    // The counter belongs to the connection and keeps growing, so the tests compare its value
    // before and after a step.
    const auto reads = [&] { return connection->traffic().roundTrips; };
    chains({}, 2)->open(); // the table's shape, read once per connection
    // `rows` counts the visible rows and `reads` the packets the server sends, which differ when
    // the client hides some. EJE_CUTA = 'S' is not sent, so 7 headers in packets of 3 take three
    // reads (3, 3, 1) for 3 visible rows. With 7 headers, a packet of 7 asks for 8 rows, gets 7
    // and knows the end after one read, while a packet of 6 gets a seventh row and needs a second
    // read. COD_CADE < 4 gives 9 rows, and packets of 2 cut between the rows of a chain: 2, 2, 2,
    // 2, 1.
    const struct {
        const char* list;
        const char* filter;
        int packet;
        int rows;
        int reads;
    } cases[] = {
        {"exactly one packet", "COD_CONS = -1", 7, 7, 1},
        {"less than a packet", "COD_CONS = -1", 8, 7, 1},
        {"a packet and a row", "COD_CONS = -1", 6, 7, 2},
        {"exactly two packets", "COD_CONS = -1 AND COD_CADE < 7", 3, 6, 2},
        {"exactly three packets", "COD_CONS = -1 AND COD_CADE < 7", 2, 6, 3},
        {"no rows", "COD_CONS = -2", 2, 0, 1},
        {"a filter the server applies", "COD_CONS = -1 AND COD_CADE > 4", 3, 3, 1},
        {"a filter the server applies in part", "COD_CONS = -1 AND EJE_CUTA = 'S'", 3, 3, 3},
        {"a filter that hides the last packet", "COD_CONS = -1 AND DES_CADE <> 'Cadena 7'", 3, 6, 3},
        {"headers and lines, chains and lines apart", "COD_CADE < 4", 2, 9, 5},
        {"every key column held", "COD_CONS = -1 AND COD_CADE = 3", 1, 1, 1},
        {"no filter", "", 5, 21, 5},
    };
    for (const char* command : {kCompanyOne, kCompanyParameter, kCompanyInList}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.list) + ", " + command);
            const QString filter = QString::fromLatin1(c.filter);
            auto ds = chains(filter, c.packet, command);
            const qint64 before = reads();
            ds->open();
            const QStringList rows = walk(*ds);
            // Checked before the comparison set below opens, because that one uses the same
            // connection and would add its own round trip.
            EXPECT_EQ(reads() - before, c.reads);
            EXPECT_EQ(rows.size(), c.rows);
            // A packet of 100 exceeds the 21 rows of the table, so this set reads its list in one
            // go and gives the order that the smaller packets must reproduce.
            auto inOnePacket = chains(filter, 100);
            inOnePacket->open();
            EXPECT_EQ(rows, walk(*inOnePacket));
            EXPECT_TRUE(ds->allRowsFetched());
        }

        // Read for a report past the rows the list holds: the last whole packet ends the walk.
        auto ds = chains(QStringLiteral("COD_CONS = -1 AND COD_CADE < 7"), 2, command);
        ds->open();
        const qint64 before = reads();
        QStringList unread;
        // Starts after the key of the last row read, chain 2, and hands each packet's last key to
        // the next call. `more` begins true so that the first read takes place. The reads bring
        // 3-4 and 5-6, and the second finds no row beyond 6, so the loop ends without an empty
        // read.
        for (SClientDataSet::UnreadPacket p{{}, ds->lastReadKey(), true}; p.more;) {
            p = ds->readUnread(p.lastKey);
            for (const QVector<QVariant>& row : p.packet.rows)
                unread << row.at(p.packet.columnIndex(QStringLiteral("COD_CADE"))).toString();
        }
        EXPECT_EQ(unread, (QStringList{"3", "4", "5", "6"}));
        EXPECT_EQ(reads() - before, 2);
        EXPECT_EQ(ds->recordCount(), 2) << "the list keeps what it held";
    }
}

// A key column that the command or the filter holds equal is left out of the condition the next
// packet follows by, so that the engine can seek on the index that leads with the held ones.
TEST_F(ClientFilterOnServer, TheNextPacketFollowsByTheKeyColumnsNotHeldEqual) {
    // With packets of 1 a next packet is due after opening, so there is a condition to compare. IN
    // (1) and COD_CONS > -2 do not hold their columns equal, so those stay in the key. What
    // remains is numbered from WxClave1 again, and a single remaining column is compared without
    // the row parentheses. EJE_CUTA is not part of the key and changes nothing.
    const struct {
        const char* filter;
        const char* command;
        const char* condition;
    } cases[] = {
        {"", kCompanyInList, "(COD_EMPR, COD_CADE, COD_CONS) > (:WxClave1, :WxClave2, :WxClave3)"},
        {"COD_CONS = -1", kCompanyInList, "(COD_EMPR, COD_CADE) > (:WxClave1, :WxClave2)"},
        {"COD_CONS > -2", kCompanyParameter, "(COD_CADE, COD_CONS) > (:WxClave1, :WxClave2)"},
        {"COD_CONS = -1", kCompanyParameter, "COD_CADE > :WxClave1"},
        {"COD_CONS = -1 AND EJE_CUTA = 'S'", kCompanyOne, "COD_CADE > :WxClave1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + ", " + c.command);
        auto ds = chains(QString::fromLatin1(c.filter), 1, c.command);
        ds->open();
        EXPECT_EQ(ds->nextPacketCondition(), QString::fromLatin1(c.condition));
    }

    // Another company's chains, read after the first company's list: only its own, in order.
    for (int chain = 1; chain <= 4; ++chain)
        db.exec(QStringLiteral("INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS, DES_CADE) "
                               "VALUES (2, %1, -1, 'Otra %1')")
                    .arg(chain * 2));
    auto ds = chains(QStringLiteral("COD_CONS = -1"), 2, kCompanyParameter);
    ds->open();
    ds->close();
    // The first list stopped after chain 2 of company 1. Reopening must start from the beginning:
    // carrying that key over would ask for COD_CADE > 2 and lose company 2's first chain, which is
    // also number 2.
    ds->params().paramByName(QStringLiteral("EMPRESA")).value = 2;
    ds->open();
    EXPECT_EQ(walk(*ds), (QStringList{"2/-1", "4/-1", "6/-1", "8/-1"}));
}

// Read again while packets are still to come, only the rows held are read: the packets bring theirs as
// they are then, each row once.
TEST_F(ClientFilterOnServer, ChangesReadWithPacketsToComeTouchOnlyTheRowsHeld) {
    // The set holds chains 1, 2 and 3. Of the changes made below, those to chains 1 and 2 touch
    // rows held; chain 5 and the new chain 8 belong to packets not yet read.
    auto ds = chains(QStringLiteral("COD_CONS = -1"), 3, kCompanyParameter);
    ds->open();
    db.exec(QStringLiteral("UPDATE NM_TIVAR SET DES_CADE = 'Otra' WHERE COD_CADE IN (1, 5)"));
    db.exec(QStringLiteral("DELETE FROM NM_TIVAR WHERE COD_CADE = 2"));
    seedHeader(8);
    const qint64 before = connection->traffic().roundTrips;
    const platform::RowMerge merge = ds->readChanges(platform::RowMergeMode::All);
    // One read covers the held rows: chain 1 counts as changed and chain 2 as removed, which
    // leaves 2 rows. The update of chain 5 is not counted, and the list still knows that packets
    // are to come.
    EXPECT_EQ(connection->traffic().roundTrips - before, 1);
    EXPECT_EQ(merge.changed, 1);
    EXPECT_EQ(merge.removed, 1);
    EXPECT_EQ(ds->recordCount(), 2);
    EXPECT_FALSE(ds->allRowsFetched());
    // Chain 2 is gone and chain 8 arrives with the last packets. The lookup after the walk shows
    // that chain 5 came with its new text, though it changed before its packet was read.
    EXPECT_EQ(walk(*ds), (QStringList{"1/-1", "3/-1", "4/-1", "5/-1", "6/-1", "7/-1", "8/-1"}));
    EXPECT_EQ(ds->lookup(QStringLiteral("COD_CADE"), 5, QStringLiteral("DES_CADE")).toString(),
              QStringLiteral("Otra"));
}

// Acts on a set that holds chains 1 and 2 while packets are pending, then walks to the end. A row
// saved here is also in the table, so a later packet brings it again and it must not be listed
// twice.
TEST_F(ClientFilterOnServer, RowsStillToComeAreListedOnceWhateverTheClerkDidMeanwhile) {
    const auto setText = [](platform::DataSet& ds, const char* name, const QVariant& value) {
        ds.fieldByName(QString::fromLatin1(name))->setValue(value);
    };
    // Typed where the cursor is, as the window's Insert does: an append reads the whole list first.
    const auto addChain = [&](SClientDataSet& ds, int chain) {
        ds.insert();
        setText(ds, "COD_EMPR", 1);
        setText(ds, "COD_CADE", chain);
        setText(ds, "COD_CONS", -1);
        setText(ds, "DES_CADE", QStringLiteral("Nueva"));
        ds.post();
    };
    // `expected` is in text order, so "10/-1" and "11/-1" come before "2/-1". With chains 8, 9 and
    // 10 saved here, the packets bring 3-4, 5-6, 7-8, 9-10 and 11: the packet 9-10 holds nothing
    // new, and the reading must still go on to 11. A chain 8 deleted here and saved again
    // elsewhere has to appear, so having held that key once is no reason to skip it. The edit
    // hidden by the narrower filter is never saved.
    const struct {
        const char* action;
        std::function<void(SClientDataSet&)> run;
        QStringList expected;
    } cases[] = {
        {"a new chain saved",
         [&](SClientDataSet& ds) {
             addChain(ds, 8);
             ds.applyUpdates();
         },
         {"1/-1", "2/-1", "3/-1", "4/-1", "5/-1", "6/-1", "7/-1", "8/-1"}},
        {"a whole packet of new chains saved, then one by another workstation",
         [&](SClientDataSet& ds) {
             for (int chain : {8, 9, 10})
                 addChain(ds, chain);
             ds.applyUpdates();
             seedHeader(11);
         },
         {"1/-1", "10/-1", "11/-1", "2/-1", "3/-1", "4/-1", "5/-1", "6/-1", "7/-1", "8/-1", "9/-1"}},
        {"a new chain saved and deleted, then saved under its number by another workstation",
         [&](SClientDataSet& ds) {
             addChain(ds, 8);
             ds.applyUpdates();
             ds.remove();
             ds.applyUpdates();
             seedHeader(8);
         },
         {"1/-1", "2/-1", "3/-1", "4/-1", "5/-1", "6/-1", "7/-1", "8/-1"}},
        {"a chain renumbered and saved",
         [&](SClientDataSet& ds) {
             ds.edit();
             setText(ds, "COD_CADE", 9);
             ds.post();
             ds.applyUpdates();
         },
         {"2/-1", "3/-1", "4/-1", "5/-1", "6/-1", "7/-1", "9/-1"}},
        {"a narrower filter over an unsaved edit",
         [&](SClientDataSet& ds) {
             ds.edit();
             setText(ds, "DES_CADE", QStringLiteral("Cambiada"));
             ds.post();
             ds.setFilter(QStringLiteral("COD_CONS = -1 AND COD_CADE > 1"));
         },
         {"2/-1", "3/-1", "4/-1", "5/-1", "6/-1", "7/-1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Undoes what the previous case saved. Chain 1 renumbered to 9 gets its number back,
        // recognised by its text, before the DELETE; the other way round, the DELETE of chains
        // above 7 would take it.
        db.exec(
            QStringLiteral("UPDATE NM_TIVAR SET COD_CADE = 1 WHERE COD_CADE = 9 AND DES_CADE = 'Cadena 1'"));
        db.exec(QStringLiteral("DELETE FROM NM_TIVAR WHERE COD_CADE > 7"));
        auto ds = chains(QStringLiteral("COD_CONS = -1"), 2);
        ds->open();
        // Each case needs packets still to come; with the list already complete it would prove
        // nothing.
        ASSERT_FALSE(ds->allRowsFetched());
        c.run(*ds);
        EXPECT_EQ(sorted(walk(*ds)), c.expected) << "walked packet by packet";
        ds->fetchAllRows();
        // The walk compares the rows; this also makes sure that fetching the rest adds no row the
        // walk did not show.
        EXPECT_EQ(ds->recordCount(), c.expected.size());
    }
}

// Breaks the reading between two packets, once by renaming the table and once by dropping the
// connection. The failed idle read must be reported a single time, leave the held rows alone and
// not stop a later move from reading on.
TEST_F(ClientFilterOnServer, APacketThatCannotBeReadWhileIdleIsToldOnceAndReadWhenNeeded) {
    const struct {
        const char* fault;
        std::function<void()> start, end;
    } faults[] = {
        {"the table is gone",
         [&] { db.exec(QStringLiteral("ALTER TABLE NM_TIVAR RENAME TO NM_TIVAR_FUERA")); },
         [&] { db.exec(QStringLiteral("ALTER TABLE NM_TIVAR_FUERA RENAME TO NM_TIVAR")); }},
        {"the connection is lost", [&] { loseDatabase(); }, [&] { restoreDatabase(); }},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.fault);
        QStringList errors;
        // The handler refers to this turn's `errors`, so it is taken off at the end of the loop
        // body, before the list goes out of scope.
        platform::application().setErrorHandler(
            [&](const std::exception& e) { errors << QString::fromUtf8(e.what()); });
        auto ds = chains(QStringLiteral("COD_CONS = -1"), 2);
        ds->open();
        f.start();
        // Twenty turns give an idle read that kept retrying the chance to report again, which the
        // count of one error would then reveal.
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
        f.end();
        EXPECT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(ds->recordCount(), 2);
        // A move past the rows here reads the next packet, and the rest follow while idle again.
        ds->next();
        ds->next();
        EXPECT_EQ(ds->recNo(), 3);
        for (int turn = 0; turn < 100 && !ds->allRowsFetched(); ++turn)
            QCoreApplication::processEvents();
        EXPECT_EQ(ds->recordCount(), kChains);
        EXPECT_EQ(errors.size(), 1);
        platform::application().setErrorHandler({});
    }
}

// Adds two headers whose COD_CADE is text that SQLite cannot turn into a number, so they follow
// chain 7 in the order '8a', 'x'. The packets must pass such keys on as they are and still come to
// an end.
TEST_F(ClientFilterOnServer, AKeyStoredAsTextStillEndsThePackets) {
    if (db.isPostgres())
        GTEST_SKIP() << "PostgreSQL keeps integers in an integer column";
    // SQLite keeps what another program wrote into an integer column: text sorts after numbers.
    for (const char* key : {"'x'", "'8a'"})
        db.exec(QStringLiteral("INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS, DES_CADE) "
                               "VALUES (1, %1, -1, 'Texto')")
                    .arg(QLatin1String(key)));
    const QStringList expected = sorted(clientOnly(QStringLiteral("COD_CONS = -1")));
    // The sizes put the text keys at different places. Packets of 1 end on each key in turn, so
    // '8a' becomes the start of the next read; packets of 2 pair 7 with '8a' and leave 'x' alone;
    // packets of 3 end with 7, '8a' and 'x' together.
    for (int packet : {1, 2, 3}) {
        SCOPED_TRACE(packet);
        auto ds = chains(QStringLiteral("COD_CONS = -1"), packet);
        ds->open();
        ds->fetchAllRows();
        EXPECT_EQ(sorted(walk(*ds)), expected);
    }
}

} // namespace

// Only a column every row of the command holds at one value is left out of the packets' key: a
// condition the AND does not join at the top, or a column the select list renames, keeps its place.
TEST(ColumnsHeldEqual, OnlyWhatTheCommandsTopLevelWhereHoldsForEveryRow) {
    // A column wrongly taken as held would make packets skip rows: under COD_EMPR = :E OR COD_CADE
    // = :C several companies can appear, and following by chain alone would lose a second
    // company's lower numbers. Doubtful forms therefore give nothing, such as parentheses, a text
    // or signed value, a cast, NOT, a UNION, or an AND that belongs to BETWEEN or CASE. The select
    // list counts too: COD_EMPR is not reported where the list leaves it out or gives its name to
    // another expression.
    const struct {
        const char* command;
        const char* held; // joined with ","
    } cases[] = {
        {"SELECT * FROM NM_TIVAR WHERE COD_EMPR = :E", "COD_EMPR"},
        {"SELECT *\nFROM NM_TIVAR\n\n WHERE COD_EMPR = :E AND (COD_CADE = :C) AND COD_CONS = :K ORDER BY 1",
         "COD_EMPR,COD_CONS"},
        {"SELECT * FROM NM_TIVAR WHERE COD_CONS > -1 AND /* c */ COD_EMPR = :E LIMIT 5", "COD_EMPR"},
        {"SELECT * FROM NM_TIVAR WHERE COD_EMPR = 1 AND COD_CADE = 'x' AND COD_CONS = -1", "COD_EMPR"},
        {"SELECT * FROM NM_TIVAR WHERE COD_EMPR = :E OR COD_CADE = :C", ""},
        {"SELECT * FROM NM_TIVAR WHERE COD_CONS BETWEEN :A AND COD_EMPR = :E", ""},
        {"SELECT * FROM NM_TIVAR WHERE CASE WHEN 1 = 1 AND COD_EMPR = :E AND 1 = 1 THEN 1 END = 1", ""},
        {"SELECT * FROM NM_TIVAR WHERE COD_EMPR = :E UNION SELECT * FROM NM_TIVAR", ""},
        {"SELECT * FROM NM_TIVAR WHERE NOT COD_EMPR = :E AND x.COD_CADE = :C AND COD_CONS = :K::int", ""},
        {"SELECT * FROM NM_TIVAR WHERE COD_CADE IN (SELECT 1 WHERE COD_EMPR = :E)", ""},
        {"SELECT * FROM NM_TIVAR GROUP BY COD_EMPR HAVING COD_EMPR = :E", ""},
        {"SELECT t.*, COD_CADE FROM NM_TIVAR t WHERE COD_EMPR = :E AND COD_CADE = :C", "COD_EMPR,COD_CADE"},
        {"SELECT COD_CADE, t.COD_CONS FROM NM_TIVAR t WHERE COD_EMPR = :E AND COD_CONS = :K", "COD_CONS"},
        {"SELECT *, COD_CADE + 1 AS COD_EMPR FROM NM_TIVAR WHERE COD_EMPR = :E", ""},
        {"SELECT COD_CADE COD_EMPR, \"COD_CONS\" FROM NM_TIVAR WHERE COD_EMPR = :E", ""},
        {"SELECT COD_CONS AS \"cod_cons\" FROM NM_TIVAR WHERE COD_CONS = :K", ""},
        {"WITH x AS (SELECT 1) SELECT * FROM NM_TIVAR WHERE COD_EMPR = :E", ""},
        {"DELETE FROM NM_TIVAR WHERE COD_EMPR = :E", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // The names are compared in the order the WHERE clause gives them, and a command that
        // holds no column joins to the empty text.
        EXPECT_EQ(columnsHeldEqual(QString::fromUtf8(c.command)).join(QLatin1Char(',')),
                  QString::fromUtf8(c.held));
    }
}
