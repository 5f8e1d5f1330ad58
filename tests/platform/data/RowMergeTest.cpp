// Rows read again brought into a data set in place (DataSet::mergeRows), with a grid model over it.

#include "platform/controls/DataSetModel.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// The data set is declared first because the fields and the source take its address while the
// struct is being built. Members are destroyed in reverse order, so it also goes last.
struct Fixture {
    DataSet ds;
    Field* id = new Field(&ds, QStringLiteral("ID"), FieldType::Integer);
    Field* name = new Field(&ds, QStringLiteral("NAME"), FieldType::String, 10);
    DataSource source{nullptr, &ds};
    DataSetModel model;
    QStringList trace;

    // The order matters: rows are posted and settled, the cursor goes to the first row, the model
    // is attached, and the events are hooked last, so that filling the set leaves nothing in the
    // trace.
    Fixture() {
        ds.createDataSet();
        for (int i : {10, 20, 30, 40}) {
            ds.append();
            id->setAsInteger(i);
            name->setAsString(QStringLiteral("n%1").arg(i));
            ds.post();
        }
        // Makes the four posted rows the stored state, so that a case starts with no pending
        // change except those its own step makes.
        ds.mergeChangeLog();
        ds.first();
        model.setDataSource(&source);
        // One handler serves four events. It captures the address of the event it sits on and
        // compares it to pick the text; it also captures this, so a Fixture must not be copied or
        // moved.
        for (auto* event : {&ds.beforeScroll, &ds.afterScroll, &ds.beforePost, &ds.beforeCancel})
            *event = [this, event](DataSet&) {
                trace << (event == &ds.beforeScroll  ? "beforeScroll"
                          : event == &ds.afterScroll ? "afterScroll"
                          : event == &ds.beforePost  ? "beforePost"
                                                     : "beforeCancel");
            };
    }
    /// The ids as the grid shows them; the row being inserted shows its own.
    QList<int> shown() const {
        // Reads column 0 through the model and not from the data set, so a merge that leaves the
        // grid out of step fails the case.
        QList<int> ids;
        for (int row = 0; row < model.rowCount(); ++row)
            ids.append(model.data(model.index(row, 0)).toInt());
        return ids;
    }
};

using Rows = QList<std::pair<int, const char*>>;

// Lays out its columns as the Fixture's fields are, ID and then NAME with size 10. The values
// pushed for each row must follow that same order.
DataPacket packet(const Rows& rows) {
    DataPacket p{
        {{QStringLiteral("ID"), FieldType::Integer, 0}, {QStringLiteral("NAME"), FieldType::String, 10}}, {}};
    for (const auto& [id, name] : rows)
        p.rows.push_back({id, QString::fromLatin1(name)});
    return p;
}

// These are the rows the Fixture constructor posts, so merging them unchanged should find no
// difference. Change both together, since the cases derive their fresh rows from this list.
const Rows stored = {{10, "n10"}, {20, "n20"}, {30, "n30"}, {40, "n40"}};

struct Case {
    const char* name;
    int row; // the cursor's row before
    // Runs after the cursor is placed on its row and before the merge. A case that gives {} leaves
    // it empty, and the test then skips the call.
    std::function<void(Fixture&)> before;
    Rows fresh;
    RowMergeMode mode;
    QList<int> shown;
    int currentId;
    // Written in the cases as added, removed, changed, kept, currentChanged, currentRemoved. For
    // example {0, 1, 0, 0, true, true} is one row removed, and that row was the current one.
    RowMerge expected;
    QStringList trace;
};

class RowMerges : public ::testing::TestWithParam<Case> {};

TEST_P(RowMerges, KeepTheCursorAndWhatIsPending) {
    const Case& c = GetParam();
    Fixture f;
    f.ds.moveTo(c.row);
    if (c.before)
        c.before(f);
    // Placing the cursor and the case's own step may fire events too. Clearing here leaves in the
    // trace just what the merge fires.
    f.trace.clear();
    const RowMerge m = f.ds.mergeRows(packet(c.fresh), {QStringLiteral("ID")}, c.mode);
    EXPECT_EQ(f.shown(), c.shown);
    EXPECT_EQ(f.id->asInteger(), c.currentId);
    // A row still being inserted is shown by the grid but not counted as a record. With 20 gone, 5
    // added and 35 being typed, there are 4 records and 5 grid rows.
    EXPECT_EQ(f.model.rowCount(), f.ds.recordCount() + (f.ds.insertRow() >= 0 ? 1 : 0));
    EXPECT_EQ(m.added, c.expected.added);
    EXPECT_EQ(m.removed, c.expected.removed);
    EXPECT_EQ(m.changed, c.expected.changed);
    EXPECT_EQ(m.kept, c.expected.kept);
    EXPECT_EQ(m.currentChanged, c.expected.currentChanged);
    EXPECT_EQ(m.currentRemoved, c.expected.currentRemoved);
    EXPECT_EQ(f.trace, c.trace);
}

// Sorting puts the new row where its id belongs: 25 added to the stored rows lands between 20 and
// 30. Pairs compare by id first, and the names are bare pointers, so the ids should differ.
Rows with(Rows rows, std::pair<int, const char*> row) {
    rows.append(row);
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Takes the list by value, as its two neighbours do, so the calls can be nested and the shared
// stored rows stay as they are.
Rows without(Rows rows, int id) {
    rows.removeIf([id](const auto& r) { return r.first == id; });
    return rows;
}

Rows renamed(Rows rows, int id, const char* name) {
    for (auto& r : rows)
        if (r.first == id)
            r.second = name;
    return rows;
}

// The last argument names each test after its case, so the names must be unique and hold only
// characters GoogleTest accepts in a test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowMerges,
    ::testing::
        Values(
            Case{"NewRowTakesItsPlace",
                 2,
                 {},
                 with(stored, {25, "n25"}),
                 RowMergeMode::All,
                 {10, 20, 25, 30, 40},
                 30,
                 {1, 0, 0, 0, false, false},
                 {}},
            Case{"GoneRowLeaves",
                 2,
                 {},
                 without(stored, 20),
                 RowMergeMode::All,
                 {10, 30, 40},
                 30,
                 {0, 1, 0, 0, false, false},
                 {}},
            // As when a new row is dropped: a move, with nothing to save before it.
            Case{"CurrentRowGoneMovesToTheNext",
                 2,
                 {},
                 without(stored, 30),
                 RowMergeMode::All,
                 {10, 20, 40},
                 40,
                 {0, 1, 0, 0, true, true},
                 {"afterScroll"}},
            Case{"LastRowGoneMovesToThePrevious",
                 3,
                 {},
                 without(stored, 40),
                 RowMergeMode::All,
                 {10, 20, 30},
                 30,
                 {0, 1, 0, 0, true, true},
                 {"afterScroll"}},
            Case{"ChangedCurrentRowIsReadAgain",
                 1,
                 {},
                 renamed(stored, 20, "otro"),
                 RowMergeMode::All,
                 {10, 20, 30, 40},
                 20,
                 {0, 0, 1, 0, true, false},
                 {}},
            Case{"CurrentRowHeldOthersMerged",
                 1,
                 {},
                 without(renamed(stored, 20, "otro"), 40),
                 RowMergeMode::AllButCurrent,
                 {10, 20, 30},
                 20,
                 {0, 1, 0, 1, true, false},
                 {}},
            Case{"PendingChangeStays",
                 2,
                 [](Fixture& f) {
                     // The edit is posted but not merged into the stored state, so row 30 still
                     // has a pending change when the fresh "suyo" arrives. It counts as kept, and
                     // since the cursor has gone back to 10, currentChanged stays false.
                     f.ds.edit();
                     f.name->setAsString(QStringLiteral("mio"));
                     f.ds.post();
                     f.ds.first();
                 },
                 renamed(stored, 30, "suyo"),
                 RowMergeMode::All,
                 {10, 20, 30, 40},
                 10,
                 {0, 0, 0, 1, false, false},
                 {}},
            Case{"PendingDeleteIsNotBroughtBack",
                 1,
                 [](Fixture& f) { f.ds.remove(); },
                 stored,
                 RowMergeMode::All,
                 {10, 30, 40},
                 30,
                 {0, 0, 0, 0, false, false},
                 {}},
            Case{"NoneOnlyTells",
                 0,
                 {},
                 renamed(with(stored, {25, "n25"}), 10, "otro"),
                 RowMergeMode::None,
                 {10, 20, 30, 40},
                 10,
                 {0, 0, 0, 2, true, false},
                 {}},
            // The row being typed stays where it was started, before 30, and keeps what was typed.
            Case{"RowBeingInsertedStaysBeforeItsRow",
                 2,
                 [](Fixture& f) {
                     // The row is left unposted, so the merge runs in the middle of an insert. The
                     // empty trace expected below shows that it neither posts nor cancels the row
                     // to do its work.
                     f.ds.insert();
                     f.id->setAsInteger(35);
                 },
                 with(without(stored, 20), {5, "n5"}),
                 RowMergeMode::All,
                 {5, 10, 35, 30, 40},
                 35,
                 {1, 1, 0, 0, false, false},
                 {}},
            Case{
                "RowTheFilterHidesStaysHidden",
                0,
                [](Fixture& f) {
                    // Both fresh rows count as added, but 150 fails the filter, so the grid gains
                    // only 15.
                    f.ds.setFilter(QStringLiteral("ID < 100"));
                    f.ds.setFiltered(true);
                },
                with(with(stored, {150, "n150"}), {15, "n15"}),
                RowMergeMode::All,
                {10, 15, 20, 30, 40},
                10,
                {2, 0, 0, 0, false, false},
                {}}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

} // namespace
