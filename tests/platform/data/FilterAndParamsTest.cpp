/*
 * Checks row filters and query parameters. Expressions are first evaluated alone, against a map
 * that stands in for a row, then refused when malformed, and last used through a data set, where
 * they decide which rows are counted and visited. The parameter test follows names, types and
 * values through a change of the name list.
 */
#include "platform/data/DataSet.h"
#include "platform/data/FilterExpression.h"
#include "platform/data/Params.h"
#include "platform/runtime/Errors.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace platform;

namespace {

struct FilterCase {
    const char* expression;
    bool expected;
};

class Filter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(Filter, EvaluatesAgainstARow) {
    const QMap<QString, QVariant> row{{QStringLiteral("COD_CONS"), -1},
                                      {QStringLiteral("DES_CADE"), QStringLiteral("Traslado O'Brien")},
                                      {QStringLiteral("COD_EMPL"), 345.0},
                                      {QStringLiteral("NRO_CONT"), QVariant()}};
    const FilterExpression e(QString::fromUtf8(GetParam().expression));
    // The map's keys are in capitals and QMap compares them exactly, so the name is raised first;
    // `cod_cons` finds its value this way.
    EXPECT_EQ(e.matches([&](const QString& name) { return row.value(name.toUpper()); }), GetParam().expected)
        << GetParam().expression;
}

// A doubled quote inside a text stands for one quote. NOT takes in the whole comparison after it:
// COD_EMPL = 1 is false for 345, so its negation holds. A null is not equal to an empty text, so
// only IS NULL finds it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Filter,
    ::testing::Values(
        FilterCase{"COD_CONS = -1", true}, FilterCase{"COD_CONS <> -1", false},
        FilterCase{"COD_CONS > -1", false}, FilterCase{"cod_cons >= -1 AND COD_EMPL = 345", true},
        FilterCase{"COD_CONS = 0 OR COD_EMPL < 400", true}, FilterCase{"NOT (COD_CONS = -1)", false},
        FilterCase{"(COD_CONS = 0 OR COD_CONS = -1) AND NOT COD_EMPL = 1", true},
        FilterCase{"DES_CADE = 'Traslado O''Brien'", true}, FilterCase{"NRO_CONT IS NULL", true},
        FilterCase{"NRO_CONT IS NOT NULL", false}, FilterCase{"NRO_CONT = ''", false}));

TEST(Filter, BadExpressionsRaiseParseErrorNamingThePosition) {
    for (const char* bad : {"COD_CONS =", "COD_CONS = -1 AND", "(COD_CONS = 1", "DES_CADE = 'open",
                            "COD_CONS ! 1", "= 1", "COD_CONS = 1 extra", "", "  "}) {
        try {
            FilterExpression e{QString::fromLatin1(bad)};
            ADD_FAILURE() << bad << " parsed";
        } catch (const ParseError& err) {
            // Only the word for "position" is looked for, not the number that goes with it. Empty
            // and blank expressions count as errors here too.
            EXPECT_TRUE(err.message().contains(QStringLiteral("posición"))) << err.message().toStdString();
        }
    }
}

TEST(Filter, DataSetShowsOnlyMatchingRowsAndCountsThem) {
    DataSet ds;
    auto* cons = new Field(&ds, QStringLiteral("COD_CONS"), FieldType::Integer);
    ds.createDataSet();
    for (int c : {-1, 0, 1, -1, 2}) {
        ds.append();
        cons->setAsInteger(c);
        ds.post();
    }
    ds.setFilter(QStringLiteral("COD_CONS = -1"));
    ds.setFiltered(true);
    EXPECT_EQ(ds.recordCount(), 2);
    for (ds.first(); !ds.eof(); ds.next())
        EXPECT_EQ(cons->asInteger(), -1);
    ds.setFiltered(false);
    EXPECT_EQ(ds.recordCount(), 5);
    // The text is parsed when it is set, so the error comes from this call even though filtering
    // is off.
    EXPECT_THROW(ds.setFilter(QStringLiteral("COD_CONS = = 1")), ParseError);
    EXPECT_EQ(ds.filter(), QStringLiteral("COD_CONS = -1")); // a bad filter leaves the old one
}

TEST(Params, SetByNameOrPositionWithAType) {
    Params p;
    p.takeNames({QStringLiteral("A"), QStringLiteral("b")});
    ASSERT_EQ(p.count(), 2);
    Params::setAsSmallInt(p.paramByName(QStringLiteral("a")), 12);
    Params::setAsFloat(p[1], 7.0);
    EXPECT_EQ(p[0].type, FieldType::SmallInt);
    EXPECT_EQ(p[0].value.toInt(), 12);
    EXPECT_EQ(p.paramByName(QStringLiteral("B")).value.toDouble(), 7.0);
    EXPECT_THROW(p.paramByName(QStringLiteral("C")), DatabaseError);
    EXPECT_THROW(p[2], DatabaseError);
    // "B" matches the earlier "b" regardless of case; its 7.0 moves from position 1 to 0, and "A"
    // is dropped.
    p.takeNames({QStringLiteral("B")});
    EXPECT_EQ(p.count(), 1);
    EXPECT_EQ(p[0].value.toDouble(), 7.0); // a name that stays keeps its value
}

} // namespace
