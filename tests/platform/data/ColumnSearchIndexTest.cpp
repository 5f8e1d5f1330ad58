#include "platform/data/ColumnSearchIndex.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <gtest/gtest.h>
#include <vector>

using namespace platform;

namespace {

/// A local data set of surnames (accents, letter case, repeats out of order) and numbers (one null).
struct People {
    DataSet ds;
    Field* number = new Field(&ds, QStringLiteral("NUMERO"), FieldType::Integer);
    Field* surname = new Field(&ds, QStringLiteral("APELLIDO"), FieldType::String, 20);

    People() {
        ds.createDataSet();
        const std::vector<std::pair<int, QString>> rows = {{30, u"Zapata"_qs}, {12, u"García"_qs},
                                                           {7, u"núñez"_qs},   {0, u"GARZA"_qs},
                                                           {12, u"Nuñez"_qs},  {45, u"garcia"_qs}};
        for (const auto& [n, text] : rows) {
            ds.append();
            if (n != 0)
                number->setAsInteger(n);
            surname->setAsString(text);
            ds.post();
        }
        ds.mergeChangeLog();
    }
};

struct SearchCase {
    const char* column;
    QString typed;
    int row; // the first in the list's order; -1 for none
};

// Built at once or sorted on the worker, the index answers the first row in the list's order.
TEST(ColumnSearchIndex, EitherBuildFindsTheFirstRowInTheListsOrder) {
    const SearchCase cases[] = {{"APELLIDO", u"gar"_qs, 1},   {"APELLIDO", u"GARZ"_qs, 3},
                                {"APELLIDO", u"nunez"_qs, 2}, {"APELLIDO", u"zz"_qs, -1},
                                {"NUMERO", u"12"_qs, 1},      {"NUMERO", u"1"_qs, -1}};
    People people;
    for (const SearchCase& c : cases) {
        const QString column = QLatin1String(c.column);
        ColumnSearchIndex atOnce, onWorker;
        atOnce.build(people.ds, column);
        onWorker.buildInBackground(people.ds, column);
        EXPECT_TRUE(onWorker.covers(people.ds, column));
        const bool text = column == QLatin1String("APELLIDO");
        for (const ColumnSearchIndex* index : {&atOnce, &onWorker})
            EXPECT_EQ(text ? index->firstStartingWith(c.typed) : index->firstShownAs(c.typed), c.row)
                << c.column << " " << c.typed.toStdString();
    }
}

// The worker owns what it sorts: an index cleared or built again before the worker is done, or whose
// data set closed meanwhile, answers for what it now holds.
TEST(ColumnSearchIndex, ClearedOrRebuiltBeforeTheWorkerIsDone) {
    People people;
    ColumnSearchIndex index;
    index.buildInBackground(people.ds, QStringLiteral("APELLIDO"));
    index.clear();
    EXPECT_FALSE(index.covers(people.ds, QStringLiteral("APELLIDO")));

    index.buildInBackground(people.ds, QStringLiteral("APELLIDO"));
    index.buildInBackground(people.ds, QStringLiteral("NUMERO"));
    EXPECT_FALSE(index.covers(people.ds, QStringLiteral("APELLIDO")));
    EXPECT_EQ(index.firstShownAs(QStringLiteral("7")), 2);

    index.buildInBackground(people.ds, QStringLiteral("APELLIDO"));
    people.ds.close();
    EXPECT_EQ(index.firstStartingWith(QStringLiteral("z")), 0);
}

} // namespace
