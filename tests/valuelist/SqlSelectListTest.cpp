#include "suite/sql/SqlSelectList.h"

#include <gtest/gtest.h>

namespace {

TEST(SqlSelectList, MapsOutputNamesToWhatAWhereClauseCanName) {
    const auto sources = SqlSelectList::columnSources(
        QStringLiteral(" SELECT DISTINCT A.COD_EMPL, b . APE_EMPL AS Apellido, COALESCE(B.NOM_EMPL, 'x,y') "
                       "NOMBRE, NRO_CONT, "
                       "X + Y, C.*  FROM NM_CONTR A, (SELECT 1) B WHERE A.F = 'FROM'"));
    EXPECT_EQ(sources.value(QStringLiteral("COD_EMPL")), QStringLiteral("A.COD_EMPL"));
    EXPECT_EQ(sources.value(QStringLiteral("APELLIDO")), QStringLiteral("b . APE_EMPL"));
    EXPECT_EQ(sources.value(QStringLiteral("NOMBRE")), QStringLiteral("COALESCE(B.NOM_EMPL, 'x,y')"));
    EXPECT_EQ(sources.value(QStringLiteral("NRO_CONT")), QStringLiteral("NRO_CONT"));
    EXPECT_FALSE(sources.contains(QStringLiteral("Y")));
    EXPECT_EQ(sources.size(), 4);
}

TEST(SqlSelectList, StarAndUnreadableTextsGiveNothing) {
    EXPECT_TRUE(SqlSelectList::columnSources(QStringLiteral("SELECT * FROM NM_TIVAR")).isEmpty());
    EXPECT_TRUE(SqlSelectList::columnSources(QStringLiteral("not a query")).isEmpty());
}

} // namespace
