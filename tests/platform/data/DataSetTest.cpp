/*
 * Exercises a data set from opening to its change log: event order, loading packets into fields,
 * converting and refusing values, calculated and lookup fields, searching, the signals of a data
 * source and the placing of rows. Tests of local data call createDataSet and then append, write
 * and post row by row; tests of loading derive from DataSet and answer fetchPacket instead. Event
 * traces are lists of words, emptied once the starting rows are in, so that a comparison sees just
 * the step under test. Tests with parameters take their cases from the table that follows them.
 */
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/runtime/Errors.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;

namespace {

/// A local data set with an integer key, a name, and every event recorded in a trace.
struct Traced {
    // Must stay ahead of the fields: members are built in order of declaration, and the
    // initialisers below pass the address of this set to their fields.
    DataSet ds;
    Field* id = new Field(&ds, QStringLiteral("ID"), FieldType::Integer);
    Field* name = new Field(&ds, QStringLiteral("NAME"), FieldType::String, 10);
    QStringList trace;

    Traced() {
        // Makes one handler per event name. The handlers keep `this` and the bare pointer `what`,
        // so the names must be literals, which live as long as the program, and a Traced must not
        // be copied or moved once built.
        auto rec = [this](const char* what) {
            return [this, what](DataSet&) { trace << QLatin1String(what); };
        };
        ds.beforeOpen = rec("beforeOpen");
        ds.afterOpen = rec("afterOpen");
        ds.beforeInsert = rec("beforeInsert");
        ds.afterInsert = rec("afterInsert");
        ds.onNewRecord = rec("newRecord");
        ds.beforeEdit = rec("beforeEdit");
        ds.afterEdit = rec("afterEdit");
        ds.beforePost = rec("beforePost");
        ds.afterPost = rec("afterPost");
        ds.beforeCancel = rec("beforeCancel");
        ds.afterCancel = rec("afterCancel");
        ds.beforeDelete = rec("beforeDelete");
        ds.afterDelete = rec("afterDelete");
        ds.beforeScroll = rec("beforeScroll");
        ds.afterScroll = rec("afterScroll");
    }
    // Adds rows with keys 1 to n and names "n1", "n2" and so on, then leaves the cursor on the
    // first one. Merging empties the change log, so a test counts only its own changes. The trace
    // is cleared last because appending, posting and first() record events too; with n = 0 this
    // still drops the events of opening.
    void addRows(int n) {
        for (int i = 1; i <= n; ++i) {
            ds.append();
            id->setAsInteger(i);
            name->setAsString(QStringLiteral("n%1").arg(i));
            ds.post();
        }
        ds.mergeChangeLog();
        if (n > 0)
            ds.first();
        trace.clear();
    }
};

// One step and the events it must raise: `rows` are in place and the trace is empty when `act`
// runs.
struct TraceCase {
    const char* name;
    int rows;
    std::function<void(Traced&)> act;
    QStringList expected;
};

class EventOrder : public ::testing::TestWithParam<TraceCase> {};

TEST_P(EventOrder, RaisedInClassicOrder) {
    const TraceCase& c = GetParam();
    Traced t;
    t.ds.createDataSet();
    t.addRows(c.rows);
    c.act(t);
    // The lists are joined into plain strings so that a failure prints both sequences as readable
    // text.
    EXPECT_EQ(t.trace.join(QLatin1Char(' ')).toStdString(), c.expected.join(QLatin1Char(' ')).toStdString());
}

// Reads Latin-1, so it suits the plain ASCII names used with it; accented text in this file goes
// through QStringLiteral or fromUtf8, since Latin-1 would turn each UTF-8 byte into a character of
// its own.
const QString S(const char* s) {
    return QString::fromLatin1(s);
}

INSTANTIATE_TEST_SUITE_P(
    Traces, EventOrder,
    ::testing::Values(
        TraceCase{"open",
                  0,
                  [](Traced& x) {
                      // The test body has already opened the set, so it is closed here first, and
                      // the trace is emptied to keep out whatever closing may raise.
                      x.ds.close();
                      x.trace.clear();
                      x.ds.createDataSet();
                  },
                  {S("beforeOpen"), S("afterOpen")}},
        TraceCase{"insert",
                  1,
                  [](Traced& x) { x.ds.insert(); },
                  {S("beforeInsert"), S("beforeScroll"), S("newRecord"), S("afterInsert"), S("afterScroll")}},
        TraceCase{"append",
                  2,
                  [](Traced& x) { x.ds.append(); },
                  {S("beforeInsert"), S("beforeScroll"), S("newRecord"), S("afterInsert"), S("afterScroll")}},
        TraceCase{"edit", 1, [](Traced& x) { x.ds.edit(); }, {S("beforeEdit"), S("afterEdit")}},
        TraceCase{"editThenPost",
                  1,
                  [](Traced& x) {
                      x.ds.edit();
                      x.name->setAsString(QStringLiteral("x"));
                      x.ds.post();
                  },
                  {S("beforeEdit"), S("afterEdit"), S("beforePost"), S("afterPost")}},
        TraceCase{"editThenCancel",
                  1,
                  [](Traced& x) {
                      x.ds.edit();
                      x.ds.cancel();
                  },
                  {S("beforeEdit"), S("afterEdit"), S("beforeCancel"), S("afterCancel")}},
        TraceCase{"delete",
                  2,
                  [](Traced& x) { x.ds.remove(); },
                  {S("beforeDelete"), S("beforeScroll"), S("afterDelete"), S("afterScroll")}},
        TraceCase{"moveNext", 2, [](Traced& x) { x.ds.next(); }, {S("beforeScroll"), S("afterScroll")}},
        TraceCase{"nextAtEndDoesNotScroll", 1, [](Traced& x) { x.ds.next(); }, {}},
        TraceCase{"scrollWhileEditingPosts",
                  2,
                  [](Traced& x) {
                      x.ds.edit();
                      x.name->setAsString(QStringLiteral("y"));
                      // Drops the events of edit(), so the comparison starts at next(). The
                      // expected list then shows that the pending change is posted in full before
                      // beforeScroll, that is, before the cursor leaves the row.
                      x.trace.clear();
                      x.ds.next();
                  },
                  {S("beforePost"), S("afterPost"), S("beforeScroll"), S("afterScroll")}}),
    [](const ::testing::TestParamInfo<TraceCase>& p) { return std::string(p.param.name); });

/// A data set that loads a fixed packet, as a provider would hand it over.
struct PacketDataSet : DataSet {
    DataPacket packet;
    // Hands out a copy, so a test can change `packet` between close() and open() and the next
    // opening loads the new contents.
    DataPacket fetchPacket() override { return packet; }
};

TEST(DataSetOpen, LoadsRowsIntoDeclaredFieldsAndRaisesAfterScrollOnlyWhenRowsWereFound) {
    PacketDataSet ds;
    auto* id = new Field(&ds, QStringLiteral("COD_CADE"), FieldType::Integer);
    QStringList trace;
    ds.afterOpen = [&](DataSet&) { trace << S("afterOpen"); };
    ds.afterScroll = [&](DataSet&) { trace << S("afterScroll"); };
    // Column names come back in another letter case and another type; the declared field decides.
    ds.packet.columns = {{S("cod_cade"), FieldType::Float, 0}, {S("EXTRA"), FieldType::String, 5}};
    ds.packet.rows = {{QVariant(7.0), QVariant(S("x"))}, {QVariant(8.0), QVariant(S("y"))}};
    ds.open();
    EXPECT_EQ(trace, (QStringList{S("afterOpen"), S("afterScroll")}));
    EXPECT_EQ(ds.recordCount(), 2);
    // The packet delivers the double 7.0 in a Float column. The stored type is checked as well as
    // the number, because asInteger() alone could hide a double that was kept as it came.
    EXPECT_EQ(id->value().typeId(), QMetaType::Int);
    EXPECT_EQ(id->asInteger(), 7);
    EXPECT_EQ(ds.findField(S("EXTRA")), nullptr); // declared fields only
    ds.close();
    trace.clear();
    // Only the rows go; the columns stay, so the declared field is still found and the second
    // opening succeeds with nothing to scroll to.
    ds.packet.rows.clear();
    ds.open();
    EXPECT_EQ(trace, (QStringList{S("afterOpen")}));
    EXPECT_TRUE(ds.eof());
}

TEST(DataSetOpen, CreatesFieldsFromColumnsWhenNoneAreDeclaredAndRefusesAMissingDeclaredOne) {
    PacketDataSet dynamic;
    dynamic.packet.columns = {{S("COD_EMPL"), FieldType::Float, 0}, {S("APE_EMPL"), FieldType::String, 40}};
    dynamic.packet.rows = {{QVariant(345.0), QVariant(QStringLiteral("Pérez"))}};
    dynamic.open();
    ASSERT_EQ(dynamic.fieldCount(), 2);
    EXPECT_EQ(dynamic.fieldByName(S("ape_empl"))->asString(), QStringLiteral("Pérez"));
    dynamic.close();
    EXPECT_EQ(dynamic.fieldCount(), 0); // fields made from a result go with it

    PacketDataSet declared;
    // Declares a column that the packet below lacks. Opening must throw and leave the set closed,
    // not half open with a field that has no data behind it.
    new Field(&declared, QStringLiteral("NRO_CONT"), FieldType::String, 12);
    declared.packet.columns = {{S("COD_EMPL"), FieldType::Float, 0}};
    EXPECT_THROW(declared.open(), DatabaseError);
    EXPECT_FALSE(declared.active());
}

TEST(DataSetEvents, NewRecordErrorAbandonsTheRow) {
    Traced t;
    t.ds.createDataSet();
    t.addRows(1);
    // Takes the place of the recording handler, so "newRecord" is missing from the trace. The
    // error comes after beforeScroll and ahead of afterInsert; the half-made row is dropped, which
    // leaves one record and the browse state.
    t.ds.onNewRecord = [](DataSet&) { throw DatabaseError(QStringLiteral("sin número")); };
    EXPECT_THROW(t.ds.append(), DatabaseError);
    EXPECT_EQ(t.ds.state(), DataSetState::Browse);
    EXPECT_EQ(t.ds.recordCount(), 1);
    EXPECT_EQ(t.trace, (QStringList{S("beforeInsert"), S("beforeScroll")}));
}

TEST(DataSetEvents, BeforePostErrorKeepsTheState) {
    Traced t;
    t.ds.createDataSet();
    t.addRows(1);
    t.ds.edit();
    t.name->setAsString(QStringLiteral("z"));
    // An error here vetoes the post: the row stays in edit state with the typed "z" still in the
    // field, so the user can correct it or cancel.
    t.ds.beforePost = [](DataSet&) { throw DatabaseError(QStringLiteral("no")); };
    EXPECT_THROW(t.ds.post(), DatabaseError);
    EXPECT_EQ(t.ds.state(), DataSetState::Edit);
    EXPECT_EQ(t.name->asString(), QStringLiteral("z"));
}

TEST(DataSetFields, ValuesConvertByTypeAndNullReadsAsZeroOrEmpty) {
    DataSet ds;
    auto* small = new Field(&ds, QStringLiteral("COD_EMPR"), FieldType::SmallInt);
    auto* fl = new Field(&ds, QStringLiteral("COD_EMPL"), FieldType::Float);
    auto* str = new Field(&ds, QStringLiteral("NRO_CONT"), FieldType::String, 12);
    ds.createDataSet();
    ds.append();
    // A freshly appended row holds nulls. They read as 0 or an empty text, so only isNull() tells
    // them from a stored 0 or "".
    EXPECT_TRUE(small->isNull());
    EXPECT_EQ(small->asInteger(), 0);
    EXPECT_EQ(str->asString(), QString());
    fl->setAsString(QStringLiteral("345"));
    EXPECT_EQ(fl->asFloat(), 345.0);
    EXPECT_EQ(fl->asString(), QStringLiteral("345")); // a whole number shows without decimals
    // 40000 is above 32767, the largest signed 16-bit number; it is refused, where a plain
    // narrowing would give -25536.
    EXPECT_THROW(small->setAsInteger(40000), ConversionError);
    // Letters where a number goes: the clerk reads which field wants a number and what to type.
    fl->setDisplayLabel(QStringLiteral("Identificación"));
    // The first field has a label and takes decimals, so its message shows the label and the
    // advice about the comma. The second has no label and takes whole numbers: its column name is
    // shown and the advice is left out. The blank typed before "abc" does not appear in the
    // message.
    const struct {
        Field* field;
        const char* typed;
        const char* message;
    } letters[] = {
        {fl, "10031676C",
         "«Identificación» debe ser un número y «10031676C» no lo es: escriba solo cifras, con "
         "coma para los decimales."},
        {small, " abc", "«COD_EMPR» debe ser un número y «abc» no lo es: escriba solo cifras."},
    };
    for (const auto& c : letters) {
        // Caught by hand because the wording is compared too, which EXPECT_THROW cannot do;
        // ADD_FAILURE is reached only if the write went through.
        try {
            c.field->setAsString(QString::fromUtf8(c.typed));
            ADD_FAILURE() << c.typed;
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
    // The refused "10031676C" left the earlier 345 in place.
    EXPECT_EQ(fl->asFloat(), 345.0);
    // A text longer than the width is refused, never cut (nor a character split in two).
    str->setAsString(QStringLiteral("0123456789AB"));
    // This character takes two UTF-16 units, and the width counts units: 11 digits and letters
    // plus 2 make 13, one too many for a width of 12, while 10 plus 2 fit exactly.
    const QString emoji = QString::fromUtf16(u"\U0001F600");
    for (const QString& tooLong :
         QStringList{QStringLiteral("0123456789ABC"), QStringLiteral("0123456789A") + emoji}) {
        try {
            str->setAsString(tooLong);
            ADD_FAILURE() << "written";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("El texto de «NRO_CONT» tiene 13 caracteres y el campo admite "
                                     "como máximo 12"));
        }
        // Checked after each refusal: the earlier text of 12 characters is still whole, with
        // nothing cut or partly written.
        EXPECT_EQ(str->asString(), QStringLiteral("0123456789AB"));
    }
    str->setAsString(QStringLiteral("0123456789") + emoji);
    EXPECT_EQ(str->asString(), QStringLiteral("0123456789") + emoji);
    str->setAsString(QString());
    EXPECT_FALSE(str->isNull()); // an empty text is a value, not null
    str->clear();
    EXPECT_TRUE(str->isNull());
    EXPECT_EQ(ds.findField(QStringLiteral("nro_cont")), str);
    // The two ways to find a field differ on a missing name: findField answers null, fieldByName
    // throws. Letter case does not matter to findField, as the line above shows.
    EXPECT_EQ(ds.findField(QStringLiteral("missing")), nullptr);
    EXPECT_THROW(ds.fieldByName(QStringLiteral("missing")), DatabaseError);
}

TEST(DataSetFields, ChangeEventRunsAfterTheValueIsWrittenAndItsErrorKeepsTheValue) {
    DataSet ds;
    auto* f = new Field(&ds, QStringLiteral("NRO_CONT"), FieldType::String, 12);
    QString seen;
    f->onChange = [&](Field& field) {
        seen = field.asString();
        throw DatabaseError(QStringLiteral("Numero de contrato no existe o no esta activo"));
    };
    ds.createDataSet();
    ds.append();
    // The error thrown by the handler comes out of setAsString, yet the value was already stored;
    // a caller that catches it must not take the field for unchanged. The row also stays in insert
    // state.
    EXPECT_THROW(f->setAsString(QStringLiteral("0042")), DatabaseError);
    EXPECT_EQ(seen, QStringLiteral("0042"));
    EXPECT_EQ(f->asString(), QStringLiteral("0042"));
    EXPECT_EQ(ds.state(), DataSetState::Insert);
}

TEST(DataSetFields, WritingInBrowseStateIsRefused) {
    Traced t;
    t.ds.createDataSet();
    t.addRows(1);
    // addRows ends with posted rows and no edit begun, so there is no open row to write to.
    EXPECT_THROW(t.name->setAsString(QStringLiteral("x")), DatabaseError);
}

TEST(CalculatedFields, ComputedOncePerRowUntilItChanges) {
    DataSet ds;
    auto* id = new Field(&ds, QStringLiteral("ID"), FieldType::Integer);
    auto* twice = new Field(&ds, QStringLiteral("TWICE"), FieldType::Integer, 0, FieldKind::Calculated);
    int calls = 0;
    ds.createDataSet();
    for (int i = 1; i <= 3; ++i) {
        ds.append();
        id->setAsInteger(i);
        ds.post();
    }
    ds.onCalcFields = [&](DataSet&) {
        ++calls;
        twice->setAsInteger(id->asInteger() * 2);
    };
    // Rows posted before the event was bound were calculated without it; reopen-like invalidation is
    // what an edit does, so check the caching through edits and views.
    ds.first();
    ds.edit();
    id->setAsInteger(10);
    EXPECT_EQ(twice->asInteger(), 20); // recalculated after the change
    ds.post();
    // Counted after the post, since posting may itself calculate. The test fixes no number of
    // calls up to here, only that the five reads below add none.
    const int afterPost = calls;
    for (int repaint = 0; repaint < 5; ++repaint)
        EXPECT_EQ(ds.valueAt(0, twice).toInt(), 20);
    EXPECT_EQ(calls, afterPost); // a repainting view does not recompute
}

TEST(CalculatedFields, ViewFetchCalculatesThatRowWithoutMovingTheCursor) {
    DataSet ds;
    auto* id = new Field(&ds, QStringLiteral("ID"), FieldType::Integer);
    auto* neg = new Field(&ds, QStringLiteral("NEG"), FieldType::Integer, 0, FieldKind::Calculated);
    ds.onCalcFields = [&](DataSet&) { neg->setAsInteger(-id->asInteger()); };
    ds.createDataSet();
    for (int i = 1; i <= 3; ++i) {
        ds.append();
        id->setAsInteger(i);
        ds.post();
    }
    ds.first();
    // valueAt counts rows from 0 and recNo from 1, so this is the row with ID 3. The handler reads
    // `id` through the field, which has to give that row's 3 and not the 1 under the cursor.
    // Afterwards the position and the cursor row's own -1 must be as before.
    EXPECT_EQ(ds.valueAt(2, neg).toInt(), -3);
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(neg->asInteger(), -1);
}

TEST(LookupFields, ShowTheResultOrEmptyAndWriteTheKey) {
    // Declared ahead of `chains`, which is given its address for the lookup, so that it is
    // destroyed after it.
    DataSet yesNo;
    auto* code = new Field(&yesNo, QStringLiteral("COD_SELE"), FieldType::String, 1);
    auto* word = new Field(&yesNo, QStringLiteral("DES_SELE"), FieldType::String, 2);
    yesNo.createDataSet();
    for (auto [c, w] : {std::pair{"S", "SI"}, std::pair{"N", "NO"}}) {
        yesNo.append();
        code->setAsString(QLatin1String(c));
        word->setAsString(QLatin1String(w));
        yesNo.post();
    }
    DataSet chains;
    auto* flag = new Field(&chains, QStringLiteral("EJE_CUTA"), FieldType::FixedChar, 1);
    auto* shown = new Field(&chains, QStringLiteral("dtfEjeCuta"), FieldType::String, 2, FieldKind::Lookup);
    // The arguments are the key field in this set, the set to search, the key field there and the
    // field whose value is shown.
    shown->setLookup(QStringLiteral("EJE_CUTA"), &yesNo, QStringLiteral("COD_SELE"),
                     QStringLiteral("DES_SELE"));
    chains.createDataSet();
    chains.append();
    EXPECT_EQ(shown->asString(), QString());
    flag->setAsString(QStringLiteral("S"));
    EXPECT_EQ(shown->asString(), QStringLiteral("SI"));
    flag->setAsString(QStringLiteral("X"));
    EXPECT_EQ(shown->asString(), QString()); // no matching row
    // Writing the shown word works backwards: "NO" is found in DES_SELE and its code "N" goes into
    // EJE_CUTA.
    shown->setAsString(QStringLiteral("NO"));
    EXPECT_EQ(flag->asString(), QStringLiteral("N"));
}

struct LocateCase {
    const char* field;
    const char* value;
    bool caseInsensitive;
    bool partial;
    int expectedRecNo; // 0: not found, cursor stays on row 1
};

class Locate : public ::testing::TestWithParam<LocateCase> {};

TEST_P(Locate, FindsTheFirstMatchOrStays) {
    const LocateCase& c = GetParam();
    DataSet ds;
    auto* id = new Field(&ds, QStringLiteral("COD_EMPL"), FieldType::Float);
    auto* ape = new Field(&ds, QStringLiteral("APE_EMPL"), FieldType::String, 40);
    ds.createDataSet();
    const QStringList names{QStringLiteral("Pérez"), QStringLiteral("García López"), QStringLiteral("GARZÓN"),
                            QStringLiteral("Gómez")};
    for (int i = 0; i < names.size(); ++i) {
        ds.append();
        // The keys are 100, 111, 122 and 133, so a search for 122 ends on record 3.
        id->setAsFloat(100 + i * 11);
        ape->setAsString(names[i]);
        ds.post();
    }
    ds.first();
    const bool found =
        ds.locate(QLatin1String(c.field), QString::fromUtf8(c.value), {c.caseInsensitive, c.partial});
    EXPECT_EQ(found, c.expectedRecNo != 0);
    // A failed search must leave the cursor where first() put it.
    EXPECT_EQ(ds.recNo(), c.expectedRecNo == 0 ? 1 : c.expectedRecNo);
}

// "gar" without regard to case fits both García López and GARZÓN, and the earlier row wins; "GARZ"
// fits only the later one. "García" as a whole value fails because the row holds more text. For
// the number column partial matching has no effect: "12" does not find 122, and "x", which is no
// number, is simply not found.
INSTANTIATE_TEST_SUITE_P(Cases, Locate,
                         ::testing::Values(LocateCase{"APE_EMPL", "gar", true, true, 2},
                                           LocateCase{"APE_EMPL", "GARZ", true, true, 3},
                                           LocateCase{"APE_EMPL", "gar", false, true, 0},
                                           LocateCase{"APE_EMPL", "García", true, false, 0},
                                           LocateCase{"APE_EMPL", "gómez", true, false, 4},
                                           LocateCase{"COD_EMPL", "122", true, true, 3},
                                           LocateCase{"COD_EMPL", "12", true, true, 0},
                                           LocateCase{"COD_EMPL", "x", true, true, 0}));

TEST(ChangeLog, DeltaHoldsInsertsChangesAndDeletesInOrderAndMergeClearsIt) {
    Traced t;
    t.ds.createDataSet();
    t.addRows(3);
    t.ds.first();
    t.ds.edit();
    t.name->setAsString(QStringLiteral("changed"));
    t.ds.post();
    t.ds.last();
    t.ds.remove();
    t.ds.append();
    t.id->setAsInteger(9);
    t.ds.post();
    // The entries follow the order in which the changes were made, not the order of the rows. In
    // `original` and `current`, index 0 is ID and 1 is NAME, as the fields were declared.
    const Delta d = t.ds.delta();
    ASSERT_EQ(d.rows.size(), 3u);
    EXPECT_EQ(d.rows[0].kind, RowUpdate::Kind::Modify);
    EXPECT_EQ(d.rows[0].original[1].toString(), QStringLiteral("n1"));
    EXPECT_EQ(d.rows[0].current[1].toString(), QStringLiteral("changed"));
    EXPECT_EQ(d.rows[1].kind, RowUpdate::Kind::Delete);
    EXPECT_EQ(d.rows[1].original[0].toInt(), 3);
    EXPECT_EQ(d.rows[2].kind, RowUpdate::Kind::Insert);
    EXPECT_EQ(d.rows[2].current[0].toInt(), 9);
    t.ds.mergeChangeLog();
    EXPECT_EQ(t.ds.changeCount(), 0);
}

TEST(ChangeLog, AnInsertThatIsDeletedLeavesNothingToSave) {
    Traced t;
    t.ds.createDataSet();
    t.addRows(1);
    t.ds.append();
    t.id->setAsInteger(5);
    t.ds.post();
    // After the post the cursor is on the new row, so this removes the row with ID 5. Its insert
    // and its delete cancel out, leaving a count of 0 and not 2.
    t.ds.remove();
    EXPECT_EQ(t.ds.changeCount(), 0);
}

TEST(DataSourceSignals, FollowScrollStateAndFieldChanges) {
    Traced t;
    DataSource src(nullptr, &t.ds);
    int changed = 0, states = 0, fieldChanges = 0;
    QObject::connect(&src, &DataSource::dataSetChanged, [&] { ++changed; });
    QObject::connect(&src, &DataSource::stateChanged, [&] { ++states; });
    // The pointer may be null when no single field is concerned; only signals that name a field
    // are counted.
    QObject::connect(&src, &DataSource::recordChanged, [&](Field* f) { fieldChanges += f != nullptr; });
    t.ds.createDataSet();
    t.addRows(2);
    // Opening and filling the set send signals as well, so the counters start afresh here. Below,
    // scrolling and state changes are checked as "at least one", because repeats do no harm, while
    // one write must give exactly one field change.
    changed = states = fieldChanges = 0;
    t.ds.next();
    EXPECT_GE(changed, 1);
    EXPECT_TRUE(src.edit());
    EXPECT_EQ(t.ds.state(), DataSetState::Edit);
    t.name->setAsString(QStringLiteral("q"));
    EXPECT_EQ(fieldChanges, 1);
    EXPECT_GE(states, 1);
}

} // namespace

namespace {

/// Rows with the keys given, read `packetSize` at a time, as a provider that fetches in packets.
struct PagedDataSet : DataSet {
    QList<int> keys;
    int packetSize = 2;
    // Index of the next key to hand over; keys before it have been delivered.
    int read = 0;
    Field* key = new Field(this, QStringLiteral("KEY"), FieldType::Integer);

    // Delivers up to n keys and reports whether any remain. With five keys and packets of two,
    // `read` goes 2, 4, 5 and the pending flag is true, true, false. The flag has to be set on
    // each call, since the set relies on it to know if there is more to fetch.
    std::vector<QVector<QVariant>> take(int n) {
        std::vector<QVector<QVariant>> rows;
        for (; read < keys.size() && n-- > 0; ++read)
            rows.push_back({keys[read]});
        setMoreRowsPending(read < keys.size());
        return rows;
    }
    DataPacket fetchPacket() override {
        // Starts over at the first key, so that opening again loads the whole list anew.
        read = 0;
        return {declaredColumns(), take(packetSize)};
    }
    std::vector<QVector<QVariant>> fetchMoreRows(bool all) override {
        // For `all` the full number of keys is asked for, which is never less than what remains;
        // the loop in take() stops at the end of the list.
        return take(all ? int(keys.size()) : packetSize);
    }
    QList<int> shown() {
        QList<int> values;
        // recordCount() leaves out a row still being inserted, so one more is read while
        // insertRow() is not negative. Four records and a new row give five values.
        for (int row = 0; row < recordCount() + (insertRow() >= 0 ? 1 : 0); ++row)
            values << valueAt(row, key).toInt();
        return values;
    }
};

// Appending to a list whose later packets are still to come puts the row after all of them.
TEST(DataSetAppend, ReadsTheRowsStillToComeFirst) {
    PagedDataSet ds;
    ds.keys = {1, 2, 3, 4, 5};
    ds.open();
    ASSERT_FALSE(ds.allRowsFetched());
    ds.append();
    EXPECT_TRUE(ds.allRowsFetched());
    // Rows count from 0: the five loaded ones take 0 to 4. Only two of them were in when append()
    // was called, so a row placed without fetching the rest would have landed at 2.
    EXPECT_EQ(ds.insertRow(), 5);
    ds.key->setAsInteger(6);
    ds.post();
    EXPECT_EQ(ds.shown(), (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ds.recNo(), 6);
}

struct PlaceCase {
    const char* name;
    QList<int> keys; // as loaded
    int row;         // the row to place
    int cursor;      // where the cursor is
    QList<int> placed;
    int rowAfter;    // where the placed row went
    int cursorAfter; // where the cursor's row now is
};

class PlaceInOrder : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceInOrder, MovesTheRowAndLeavesTheCursorOnItsRow) {
    const PlaceCase& c = GetParam();
    PagedDataSet ds;
    // Larger than any list in the table, so one packet brings in the whole list.
    ds.packetSize = 100;
    ds.keys = c.keys;
    ds.open();
    ds.moveTo(c.cursor);
    QStringList trace;
    // Bound after moveTo, whose own scroll would otherwise be recorded.
    ds.afterScroll = [&](DataSet&) { trace << S("afterScroll"); };
    EXPECT_EQ(ds.placeInOrder(c.row, {S("key")}), c.rowAfter);
    EXPECT_EQ(ds.shown(), c.placed);
    EXPECT_EQ(ds.recNo(), c.cursorAfter + 1);
    EXPECT_TRUE(trace.isEmpty()) << "the cursor stays: no scroll";
}

// Positions count from 0. In the second case the cursor is on the 2 at position 2; once the 5
// leaves the top, that 2 moves up to 1 and the cursor goes with it. In the last case the 2 from
// the top goes behind the other 2, to position 2, not in front of it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceInOrder,
    ::testing::Values(PlaceCase{"typed_first_goes_last", {5, 1, 2, 3, 4}, 0, 0, {1, 2, 3, 4, 5}, 4, 4},
                      PlaceCase{
                          "cursor_elsewhere_follows_its_row", {5, 1, 2, 3, 4}, 0, 2, {1, 2, 3, 4, 5}, 4, 1},
                      PlaceCase{"typed_last_goes_first", {2, 3, 4, 1}, 3, 1, {1, 2, 3, 4}, 0, 2},
                      PlaceCase{"middle", {1, 4, 2, 3, 5}, 1, 1, {1, 2, 3, 4, 5}, 3, 3},
                      PlaceCase{"already_in_place", {1, 2, 3}, 1, 0, {1, 2, 3}, 1, 0},
                      PlaceCase{"after_its_equals", {2, 1, 2, 3}, 0, 3, {1, 2, 2, 3}, 2, 3}),
    [](const ::testing::TestParamInfo<PlaceCase>& p) { return std::string(p.param.name); });

// A row being inserted stays where the clerk types it while another row is placed around it.
TEST(PlaceInOrderWhileInserting, TheNewRowStaysWhereItIsTyped) {
    PagedDataSet ds;
    ds.packetSize = 100;
    ds.keys = {1, 9, 2, 3};
    ds.open();
    ds.moveTo(2);
    ds.insert(); // shown before 2
    ds.key->setAsInteger(7);
    // The list shows 1, 9, 7, 2, 3, with the 7 not yet posted. The answer counts posted rows only:
    // among 1, 2, 3, 9 the 9 is at 3, though shown at 4. The new row slides from 2 to 1 because
    // the row above it left.
    EXPECT_EQ(ds.placeInOrder(1, {S("KEY")}), 3);
    EXPECT_EQ(ds.shown(), (QList<int>{1, 7, 2, 3, 9}));
    EXPECT_EQ(ds.insertRow(), 1);
    ds.post();
    // Posting does not sort: the 7 stays ahead of the 2 until it is placed itself.
    EXPECT_EQ(ds.shown(), (QList<int>{1, 7, 2, 3, 9}));
    EXPECT_THROW(ds.placeInOrder(0, {S("NO_SUCH")}), DatabaseError);
}

} // namespace
