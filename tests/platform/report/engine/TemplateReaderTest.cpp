/*
 * Reads the chain report's template from a Qt resource and checks the values found in it, then
 * feeds broken XML to the reader and checks the place its error names. The good template is
 * checked from its data sets and variables down to single objects. The broken ones are passed as
 * bytes with a file name, so both the start of the error's place and the object or line within it
 * can be tested. Faulty content has to give a ParseError, and a file that does not exist a
 * platform::Error.
 */
#include "platform/report/template/TemplateReader.h"
#include "platform/runtime/Errors.h"

#include <gtest/gtest.h>

using namespace report;

namespace {

// The expected values repeat what the chain template holds, so a change to that template has to be
// matched here.
TEST(TemplateReader, ReadsTheChainTemplate) {
    ReportTemplate tmpl = TemplateReader::readFile(QStringLiteral(":/report_engine/templates/chain.xml"));
    EXPECT_EQ(tmpl.dataSets, QStringList({"DetNmTivar", "Empresa", "NmTivar"}));
    // Asserted rather than expected, because the next lines index the list.
    ASSERT_EQ(tmpl.variables.size(), 8u);
    EXPECT_TRUE(tmpl.variables[0].isCategory);
    // The leading space is part of the name as read; a reader that trimmed names would fail here.
    EXPECT_EQ(tmpl.variables[0].name, QStringLiteral(" Globales"));
    EXPECT_FALSE(tmpl.findVariable(QStringLiteral("NumeroRegistros"))->value.isValid());
    EXPECT_EQ(tmpl.findVariable(QStringLiteral("Empresa"))->value, QVariant(QString()));
    EXPECT_TRUE(tmpl.script.contains(QLatin1String("PageHeader1OnBeforePrint")));

    ASSERT_EQ(tmpl.pages.size(), 1u);
    const TemplatePage& page = tmpl.pages[0];
    EXPECT_DOUBLE_EQ(page.printable().width(), 195.9);
    ASSERT_EQ(page.objects.size(), 1u);
    EXPECT_EQ(page.objects[0].text, QStringLiteral("[Trim(<Empresa.\"nom_empr\">)]"));

    const TemplateBand* master = tmpl.findBand(QStringLiteral("MasterData1"));
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->kind, BandKind::MasterData);
    EXPECT_TRUE(master->stretched && master->printIfDetailEmpty);
    EXPECT_EQ(master->child, QStringLiteral("Child1"));
    EXPECT_TRUE(master->font->bold);

    const TemplateObject* description = tmpl.findObject(QStringLiteral("NmTivarDES_CADE"));
    EXPECT_EQ(description->stretch, StretchMode::ActualHeight);
    EXPECT_EQ(description->frames, FrameAll);
    // The stored position needs the factor kMmPerPixel to reach 25, so it gets a tolerance of
    // 0.001, while gapX is compared as stored.
    EXPECT_NEAR(description->left * kMmPerPixel, 25, 1e-3);
    EXPECT_DOUBLE_EQ(description->gapX, 3);
    EXPECT_EQ(tmpl.findObject(QStringLiteral("Memo9"))->fill, QColor(147, 179, 238));
    EXPECT_EQ(tmpl.findObject(QStringLiteral("Time"))->displayFormat.format, QStringLiteral("hh:mm am/pm"));
    const TemplateObject* picture = tmpl.findObject(QStringLiteral("Picture1"));
    EXPECT_EQ(picture->kind, ObjectKind::Picture);
    EXPECT_TRUE(picture->autoSize && picture->center && !picture->transparent);
    EXPECT_EQ(tmpl.findObject(QStringLiteral("Line6"))->frameWidth, 2);
    EXPECT_EQ(tmpl.findObject(QStringLiteral("Memo10"))->text, QStringLiteral("Descripción"));
    // The minus sign has to survive the reading.
    EXPECT_EQ(tmpl.findObject(QStringLiteral("Programa"))->font->height, -11);
    EXPECT_TRUE(tmpl.findBand(QStringLiteral("PageFooter1"))->font->italic);
}

struct MalformedCase {
    const char* xml;
    const char* where; // part of the place the error must name
};

class MalformedTemplateTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedTemplateTest, NamesThePlace) {
    try {
        // The XML comes as bytes; prueba.xml is the name expected at the head of the error's
        // place.
        TemplateReader::read(QByteArray(GetParam().xml), QStringLiteral("prueba.xml"));
        FAIL() << "no error for " << GetParam().xml;
    } catch (const platform::ParseError& error) {
        EXPECT_TRUE(error.where().contains(QString::fromUtf8(GetParam().where))) << error.what();
        EXPECT_TRUE(error.where().startsWith(QLatin1String("prueba.xml"))) << error.what();
    }
}

// Many inputs stop right after the faulty element with their parents still open, so the fault has
// to be reported when it is reached, not masked by the early end of the XML. Lines count from 1:
// the sideways band stands on the third, hence "B (línea 3". An unknown element is told under the
// band around it, so the box named M gives "B (línea 4". Margins of 150 + 150 = 300 are refused
// although each is a valid number.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedTemplateTest,
    ::testing::Values(
        MalformedCase{"<report>\n<page>\n<band kind='child' name='B'>\n</page>", "línea 4"}, // mismatched tag
        MalformedCase{"<report>\n  <page>\n    <band kind='sideways' name='B'/>", "B (línea 3"},
        MalformedCase{"<report>\n<page>\n<band kind='child' name='B' height='alto'/>", "B (línea 3"},
        MalformedCase{"<report>\n<page>\n<band kind='child' name='B' height='nan'/>", "B (línea 3"},
        MalformedCase{"<report>\n<page paperWidth='inf' name='P'/>", "P (línea 2"},
        MalformedCase{"<report>\n<page>\n<band kind='child' name='B'>\n<memo name='M' lef='1'/>",
                      "M (línea 4"},
        MalformedCase{"<report>\n<page>\n<band kind='child' name='B'>\n<memo name='M' fill='rojo'/>",
                      "M (línea 4"},
        MalformedCase{"<report>\n<page>\n<band kind='child' name='B'>\n<memo name='M' frames='left,arriba'/>",
                      "M (línea 4"},
        MalformedCase{"<report>\n<page>\n<band kind='child' name='B'>\n<box name='M'/>", "B (línea 4"},
        MalformedCase{"<report>\n<page>\n<band kind='child' name='B'>\n<memo name='M'><font style='fat'/>",
                      "línea 4"},
        MalformedCase{"<report><page><band kind='masterData' name='Master' child='Nope'/></page></report>",
                      "Master"},
        MalformedCase{"<report><page><band kind='masterData' name='Master' dataSet='X'/></page></report>",
                      "Master"},
        MalformedCase{"<report><page leftMargin='150' rightMargin='150'/></report>", "línea 1"},
        MalformedCase{"<informe/>", "línea 1"}, MalformedCase{"", "línea"}));

TEST(TemplateReader, MissingFileIsAnError) {
    EXPECT_THROW(TemplateReader::readFile(QStringLiteral(":/report_engine/none.xml")), platform::Error);
}

} // namespace
