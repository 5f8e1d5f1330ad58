/*
 * Checks the components that TDtmNmTivar sets up: its data sets with their SQL, filter, fields and
 * labels, and a small list of yes and no values. Each test constructs its own module and calls
 * create() before using any member. Names, texts and orders are written out in full, so a change
 * in the module's set-up shows up here as a difference.
 */
#include "data/TDtmNmTivar.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/runtime/Errors.h"
#include "suite/providers/SClientDataSet.h"

#include <gtest/gtest.h>

namespace {

// Keeps the order of fields(), so the comparisons below check the order as well as the names.
QStringList fieldNames(const platform::DataSet& dataSet) {
    QStringList names;
    for (const platform::Field* f : dataSet.fields())
        names << f->fieldName();
    return names;
}

QStringList labels(const platform::DataSet& dataSet) {
    QStringList result;
    for (const platform::Field* f : dataSet.fields())
        result << f->displayLabel();
    return result;
}

// Grids, the report and the value list find these by name and rely on their order and labels.
TEST(ModuleComponents, DataSetsCarryTheirTextsFieldsAndLabels) {
    TDtmNmTivar m;
    m.create();
    // findChild matches type and object name together and returns null if nothing fits, so this
    // proves the registered name as well as the member pointer.
    EXPECT_EQ(m.findChild<SClientDataSet*>(QStringLiteral("QryNmTivar")), m.QryNmTivar);
    EXPECT_EQ(m.findChild<SClientDataSet*>(QStringLiteral("QryDetNmTivar")), m.QryDetNmTivar);
    EXPECT_EQ(m.findChild<platform::DataSource*>(QStringLiteral("DtsDetNmTivar"))->dataSet(),
              m.QryDetNmTivar);
    EXPECT_EQ(m.findChild<platform::DataSet*>(QStringLiteral("CdsSiNo")), m.CdsSiNo);
    EXPECT_EQ(m.findChild<platform::Field*>(QStringLiteral("QryDetNmTivarNRO_CONT")),
              m.QryDetNmTivarNRO_CONT);

    EXPECT_EQ(m.QryNmTivar->commandText(), QStringLiteral("SELECT * \nFROM NM_TIVAR \n\n"));
    // The same text seen as lines: each of its three line breaks ends one line, so the two breaks
    // in a row at the end give a single empty third line.
    EXPECT_EQ(m.QryNmTivar->sql(), (QStringList{"SELECT * ", "FROM NM_TIVAR ", ""}));
    // Keeps the rows whose COD_CONS is -1, while the detail query below asks for COD_CONS > -1, so
    // no row shows in both.
    EXPECT_EQ(m.QryNmTivar->filter(), QStringLiteral("COD_CONS = -1"));
    EXPECT_TRUE(m.QryNmTivar->filtered());
    EXPECT_EQ(m.QryNmTivar->providerName(), QStringLiteral("DtsPNmTivar"));
    EXPECT_EQ(m.QryNmTivar->sMainTable(), QStringLiteral("NM_TIVAR"));
    EXPECT_EQ(fieldNames(*m.QryNmTivar),
              (QStringList{"ACT_USUA", "ACT_HORA", "ACT_ESTA", "COD_EMPR", "COD_CADE", "NRO_CONT", "COD_EMPL",
                           "COD_CONS", "DES_CADE", "EJE_CUTA", "dtfNmbEmpresa", "dtfEjeCuta"}));
    // Labels match the names above by position: the fourth, Código Empresa, belongs to COD_EMPR.
    EXPECT_EQ(labels(*m.QryNmTivar), (QStringList{"ACT_USUA", "ACT_HORA", "ACT_ESTA", "Código Empresa",
                                                  "Cadena", "Contrato", "Identificación", "Consecutivo",
                                                  "Descripción", "Fue Ejecutado", "Empresa", "Ejecutado"}));
    EXPECT_EQ(m.QryNmTivardtfNmbEmpresa->size(), 70);
    EXPECT_EQ(m.QryNmTivarDES_CADE->size(), 100);

    EXPECT_EQ(m.QryDetNmTivar->sql(),
              (QStringList{"SELECT * FROM NM_TIVAR", "WHERE COD_EMPR = :COD_EMPR",
                           "  AND COD_CADE = :COD_CADE", "  AND COD_CONS > -1", "ORDER BY COD_CONS"}));
    // ASSERT stops the test here if the count is wrong, because the next lines index the list.
    // Parameters stand in the order of the SQL: COD_EMPR, then COD_CADE.
    ASSERT_EQ(m.QryDetNmTivar->params().count(), 2);
    EXPECT_EQ(m.QryDetNmTivar->params()[0].type, platform::FieldType::SmallInt);
    EXPECT_EQ(m.QryDetNmTivar->params()[1].type, platform::FieldType::Float);
    EXPECT_EQ(m.QryDetNmTivar->providerName(), QStringLiteral("DtsPDetNmTivar"));
    // The order differs from the first data set: COD_EMPL comes before NRO_CONT here.
    EXPECT_EQ(fieldNames(*m.QryDetNmTivar),
              (QStringList{"ACT_USUA", "ACT_HORA", "ACT_ESTA", "COD_EMPR", "COD_CADE", "COD_EMPL", "NRO_CONT",
                           "COD_CONS", "DES_CADE", "EJE_CUTA", "DtfNomEmpl", "DtfApeEmpl"}));
    EXPECT_EQ(m.QryDetNmTivarDtfNomEmpl->displayLabel(), QStringLiteral("Nombre"));
    EXPECT_EQ(m.QryDetNmTivarDtfApeEmpl->fieldKind(), platform::FieldKind::Calculated);
}

TEST(ModuleComponents, YesNoListHoldsTwoRowsOnceLoaded) {
    TDtmNmTivar m;
    m.create();
    // create() alone must leave the list open and filled, as the test opens nothing itself. The
    // asserts keep the reads below from running on a closed or short list.
    ASSERT_TRUE(m.CdsSiNo->active());
    ASSERT_EQ(m.CdsSiNo->recordCount(), 2);
    m.CdsSiNo->first();
    EXPECT_EQ(m.CdsSiNoCOD_SELE->asString(), QStringLiteral("S"));
    EXPECT_EQ(m.CdsSiNoDES_SELE->asString(), QStringLiteral("SI"));
    m.CdsSiNo->next();
    EXPECT_EQ(m.CdsSiNoCOD_SELE->asString(), QStringLiteral("N"));
    EXPECT_EQ(m.CdsSiNoDES_SELE->asString(), QStringLiteral("NO"));
}

TEST(ModuleComponents, LookupWithoutTheWindowIsAnError) {
    TDtmNmTivar m;
    m.create();
    // A starting value that a lookup could overwrite: finding 5 afterwards shows that the failed
    // call left the caller's variable alone.
    QVariant resultado = 5;
    EXPECT_THROW(m.BuscarDato("X", "T", {}, {}, resultado), platform::DatabaseError);
    EXPECT_EQ(resultado, QVariant(5));
}

} // namespace
