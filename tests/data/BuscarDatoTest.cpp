/*
 * Checks the single-value lookup against the seeded tables: the caller passes columns, a table and
 * two parallel lists, condition columns and their literals, and gets the first column of the first
 * row in a QVariant. Several tests then read the shared query, which the lookup leaves open on its
 * result.
 */
#include "ChainFixture.h"

#include "platform/data/Field.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/FormatSettings.h"

#include <QDateTime>

namespace {

using BuscarDato = ChainFixture;

TEST_F(BuscarDato, NoRowGivesNullAndLeavesTheQueryAtItsEnd) {
    // Starts non-null, so the null below can only come from the lookup itself.
    QVariant resultado = 1;
    m.BuscarDato("NOM_EMPL", "BI_EMPLE", {"COD_EMPL"}, {"999"}, resultado);
    EXPECT_TRUE(resultado.isNull());
    EXPECT_TRUE(consulta.active());
    EXPECT_TRUE(consulta.eof());
}

TEST_F(BuscarDato, GivesTheFirstColumnOfTheFirstRowAndKeepsTheRestReadable) {
    QVariant resultado;
    m.BuscarDato("APE_EMPL, NOM_EMPL", "BI_EMPLE", {"COD_EMPL"}, {"345"}, resultado);
    EXPECT_EQ(resultado.toString(), QStringLiteral("PEREZ"));
    EXPECT_EQ(consulta.fieldByName("NOM_EMPL")->asString(), QStringLiteral("ANA"));

    m.BuscarDato("COD_EMPL", "NM_CONTR", {"IND_ACTI"}, {"'A'"}, resultado);
    // With a single row the next check could not tell first from last.
    ASSERT_GT(consulta.recordCount(), 1);
    EXPECT_EQ(resultado, consulta.field(0)->value());
}

TEST_F(BuscarDato, RestrictsToTheCompanyOfTheMoment) {
    QVariant resultado;
    // The fixture's destructor puts the tag back.
    platform::application().tag = 13;
    m.BuscarDato("NOM_EMPL", "BI_EMPLE", {"COD_EMPL"}, {"345"}, resultado);
    EXPECT_EQ(resultado.toString(), QStringLiteral("OTRO"));
    // A condition on the company replaces the restriction.
    m.BuscarDato("NOM_EMPL", "BI_EMPLE", {"COD_EMPL", "COD_EMPR"}, {"345", "12"}, resultado);
    EXPECT_EQ(resultado.toString(), QStringLiteral("ANA"));
}

TEST_F(BuscarDato, DateLiteralsBecomeDateTimeParameters) {
    const platform::FormatSettings saved = platform::formatSettings();
    platform::formatSettings().shortDateFormat = QStringLiteral("dd/MM/yyyy");
    QVariant resultado;
    m.BuscarDato("COD_EMPL", "NM_CONTR", {"FEC_INIC"}, {"'15/03/2021'"}, resultado);
    // Put back before the checks, since a failing ASSERT_EQ returns at once and would leave the
    // changed format to later tests.
    platform::formatSettings() = saved;
    EXPECT_EQ(consulta.commandText(),
              QStringLiteral("SELECT COD_EMPL FROM NM_CONTR WHERE FEC_INIC = :Param1 AND  COD_EMPR = 12"));
    ASSERT_EQ(consulta.params().count(), 1);
    EXPECT_EQ(consulta.params()[0].type, platform::FieldType::DateTime);
    EXPECT_EQ(consulta.params()[0].value.toDateTime(), QDateTime(QDate(2021, 3, 15), QTime(0, 0)));
    // 346 comes back because the seed dates only that employee's contract.
    EXPECT_EQ(resultado.toDouble(), 346.0);
}

TEST_F(BuscarDato, ServerRefusalLeavesResultadoAlone) {
    QVariant resultado = 7;
    EXPECT_THROW(m.BuscarDato("NO_SUCH", "BI_EMPLE", {}, {}, resultado), platform::DatabaseError);
    // The starting 7 shows that a throw writes nothing, not even null.
    EXPECT_EQ(resultado, QVariant(7));
    // The next lookup runs again.
    m.BuscarDato("NOM_EMPL", "BI_EMPLE", {"COD_EMPL"}, {"345"}, resultado);
    EXPECT_EQ(resultado.toString(), QStringLiteral("ANA"));
}

} // namespace
