// The report module's run: its modes, the values it answers, what it reads from the session.
#include "ReportFixture.h"

#include "platform/report/Report.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/Errors.h"
#include "report/PrinterSetupDialog.h"
#include "report/ReportDataSet.h"
#include "suite/providers/SClientDataSet.h"

#include <QFileInfo>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using ReportModule = ReportFixture;

// The objects are looked up by object name, so renaming one fails here even if the member keeps
// its name.
TEST_F(ReportModule, ComponentsCarryTheirNamesAndTheTemplateItsDataSetsAndVariables) {
    for (const char* name : {"FDBGnEmpre", "frxPDFExport1", "frxXLSExport1", "frxReport1", "QryGnEmpre",
                             "FDBNmTivar", "FDBDetNmTivar", "PrinterSetupDialog1"})
        EXPECT_NE(rep.findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(rep.FDBGnEmpre->name(), u"Empresa");
    EXPECT_EQ(rep.FDBNmTivar->name(), u"NmTivar");
    EXPECT_EQ(rep.FDBDetNmTivar->name(), u"DetNmTivar");
    EXPECT_EQ(rep.FDBGnEmpre->fieldAliases().size(), 20);
    EXPECT_EQ(rep.QryGnEmpre->commandText(), u"SELECT * FROM GN_EMPRE WHERE COD_EMPR = :COD_EMPR\n");
    EXPECT_EQ(rep.QryGnEmpre->providerName(), u"DtsPGnEmpre");

    const report::ReportTemplate& t = rep.frxReport1->reportTemplate();
    EXPECT_EQ(t.dataSets, (QStringList{"DetNmTivar", "Empresa", "NmTivar"}));
    QStringList variables;
    for (const report::ReportVariable& v : t.variables)
        variables.append(v.name);
    // The order counts as well as the names, and the blank before "Globales" is part of the name.
    EXPECT_EQ(variables, (QStringList{" Globales", "Programa", "Usuario", "FormatoFecha", "TituloReporte",
                                      "DescReporte", "NumeroRegistros", "Empresa"}));
    ASSERT_EQ(t.pages.size(), 1u);
    // Letter paper is 215.9 by 279.4 mm; side margins of 20 mm in all leave 195.9 mm to print on.
    EXPECT_NEAR(t.pages[0].printable().width(), 195.9, 1e-9);
    EXPECT_NEAR(t.pages[0].size().height(), 279.4, 1e-9);
}

TEST_F(ReportModule, AnswersTheSevenNamesInTheirKindsAndLeavesOthersAsTheyCame) {
    openChains();
    rep.FstTituloReporte = QStringLiteral("Título ");
    rep.FstDescReporte = QStringLiteral("Desc");
    // "none" is not a mode that shows or prints anything, so the run only takes its values.
    rep.IniciarReporte(rep.frxReport1, QStringLiteral("Prog"), &dts, QStringLiteral("none"));
    const struct {
        const char* name;
        QVariant expected;
    } answered[] = {{"Programa", QStringLiteral("Prog")},
                    {"Usuario", QStringLiteral("CLERK1")},
                    {"FormatoFecha", QStringLiteral("dd/MM/yyyy")},
                    {"TituloReporte", QStringLiteral("Título ")},
                    {"DescReporte", QStringLiteral("Desc")},
                    {"NumeroRegistros", 3},
                    {"Empresa", 12}};
    for (const auto& c : answered) {
        // The starting text shows whether the call wrote to the value or left it alone.
        QVariant value(QStringLiteral("as given"));
        rep.frxReport1GetValue(QString::fromLatin1(c.name), value);
        EXPECT_EQ(value, c.expected) << c.name;
        // QVariant compares numbers across integer types, so an answer of another integer type
        // would pass the check above; the type is therefore compared as well.
        EXPECT_EQ(value.metaType(), c.expected.metaType()) << c.name;
    }
    // Names in another case, a field of a data set, an unrelated name and the empty name must all
    // leave the value untouched.
    for (const char* name : {"programa", "USUARIO", "formatofecha", "Tituloreporte", "DESCREPORTE",
                             "numeroRegistros", "empresa", "Empresa.\"NIT_EMPR\"", "Page", ""}) {
        QVariant value(QStringLiteral("as given"));
        rep.frxReport1GetValue(QString::fromLatin1(name), value);
        EXPECT_EQ(value, QStringLiteral("as given")) << name;
    }
}

TEST_F(ReportModule, PreviewsWithPAndPrintsWithBOnlyInThoseExactLetters) {
    openChains();
    QTemporaryDir dir;
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    // Sends printing to a PDF file, so no printer is needed and the file's existence tells whether
    // anything was printed.
    rep.PrinterSetupDialog1->printer().setOutputFileName(printed);
    auto run = [&](const char* mode) {
        return previewOpened([&] {
            rep.IniciarReporte(rep.frxReport1, QStringLiteral("WNmTivar"), &dts, QString::fromLatin1(mode));
        });
    };
    // Lower case, nothing, both letters together and a leading blank: none of them may count as a
    // mode.
    for (const char* mode : {"p", "b", "", "PB", " P"}) {
        EXPECT_FALSE(run(mode)) << mode;
        EXPECT_FALSE(QFileInfo::exists(printed)) << mode;
    }
    // The values of steps 1 to 4 are taken whatever the mode.
    QVariant program;
    rep.frxReport1GetValue(QStringLiteral("Programa"), program);
    EXPECT_EQ(program, QStringLiteral("WNmTivar"));

    // "P" has to run before "B": once "B" has written the file, its absence can no longer show
    // that the preview did not print.
    EXPECT_TRUE(run("P"));
    EXPECT_FALSE(QFileInfo::exists(printed)) << "the preview printed";
    EXPECT_FALSE(run("B"));
    ASSERT_TRUE(QFileInfo::exists(printed));
    EXPECT_TRUE(runTool(QStringLiteral("pdftotext"), {printed, QStringLiteral("-")})
                    .contains(u"Traslado bodega norte"));
}

TEST_F(ReportModule, CountsTheListedChainHeadersNotTheirLines) {
    openChains();
    EXPECT_EQ(texts(previewReport()).filter(u"Número de Registros:").size(), 1);
    QVariant count;
    rep.frxReport1GetValue(QStringLiteral("NumeroRegistros"), count);
    // Company 12 has 7 rows, 3 headers and 4 lines, and only the headers count.
    EXPECT_EQ(count, 3);

    // Leaves chains 1 and 3, so both the count and the number of "Cadena" captions drop to 2.
    openChains(QStringLiteral("COD_CADE <> 2"));
    const report::PreparedReport filtered = previewReport();
    rep.frxReport1GetValue(QStringLiteral("NumeroRegistros"), count);
    EXPECT_EQ(count, 2);
    const QStringList all = texts(filtered);
    EXPECT_FALSE(all.contains(u"Cadena sin líneas"));
    EXPECT_TRUE(all.contains(u"Traslado bodega norte"));
    EXPECT_EQ(all.filter(QRegularExpression(u"^Cadena$"_qs)).size(), 2);

    // A client filter on the list counts as well.
    openChains();
    // The filter names COD_CONS = -1 itself so that only headers pass; of those, chain 2 alone is
    // marked 'S'.
    data.QryNmTivar->setFilter(QStringLiteral("COD_CONS = -1 AND EJE_CUTA = 'S'"));
    const QStringList executed = texts(previewReport());
    rep.frxReport1GetValue(QStringLiteral("NumeroRegistros"), count);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(executed.contains(u"Cadena sin líneas"));
    EXPECT_FALSE(executed.contains(u"Traslado bodega norte"));
}

TEST_F(ReportModule, TwoRunsShowEachItsOwnTitleAndTheDescriptionTheCallerLastSet) {
    openChains();
    rep.FstTituloReporte = QStringLiteral("Primer título ");
    rep.FstDescReporte = QStringLiteral("Solo enero");
    const QStringList first = texts(previewReport());
    // Only the title is set anew. The description must carry over from the first run, while the
    // first title must not.
    rep.FstTituloReporte = QStringLiteral("Segundo título ");
    const QStringList second = texts(previewReport());
    EXPECT_TRUE(first.contains(u"Primer título "));
    EXPECT_FALSE(second.contains(u"Primer título "));
    EXPECT_TRUE(second.contains(u"Segundo título "));
    EXPECT_TRUE(second.contains(u"Solo enero"));
}

TEST_F(ReportModule, LeavesTheListOnTheChainTheUserHadSelected) {
    openChains();
    // Chain 2 is in the middle of the three, so a report that left the list at its first or last
    // chain would be noticed.
    ASSERT_TRUE(data.QryNmTivar->locate(QStringLiteral("COD_CADE"), 2));
    previewReport();
    EXPECT_EQ(data.QryNmTivarCOD_CADE->asInteger(), 2);
    // Chain 2 has no lines, so a count other than 0 would mean the detail query still stands on a
    // chain the report visited.
    EXPECT_EQ(data.QryDetNmTivar->recordCount(), 0);
}

TEST_F(ReportModule, AFailingCompanyQueryLeavesBeforeAnyValueChangesAndShowsNothing) {
    openChains();
    // A run that succeeds first gives "Programa" a known value to compare with after the failure.
    rep.IniciarReporte(rep.frxReport1, QStringLiteral("Antes"), &dts, QStringLiteral("none"));
    connection.close();
    EXPECT_FALSE(previewOpened([&] {
        // The exception is caught inside the callback, so previewOpened() can finish and report
        // that no window appeared.
        EXPECT_THROW(rep.IniciarReporte(rep.frxReport1, QStringLiteral("Despues"), &dts, QStringLiteral("P")),
                     platform::DatabaseError);
    }));
    QVariant program;
    rep.frxReport1GetValue(QStringLiteral("Programa"), program);
    EXPECT_EQ(program, QStringLiteral("Antes"));
}

TEST_F(ReportModule, ACompanyWithoutARowStillRuns) {
    openChains();
    // No company 99 is seeded, so the company query finds no row. The chains are still listed
    // because openChains() selects company 12 by number.
    platform::application().tag = 99;
    const report::PreparedReport shown = previewReport();
    ASSERT_FALSE(shown.pages.empty());
    EXPECT_TRUE(texts(shown).contains(u"Traslado bodega norte"));
    // With no company row there is no logo to draw.
    EXPECT_TRUE(shown.images.empty());
}

} // namespace
