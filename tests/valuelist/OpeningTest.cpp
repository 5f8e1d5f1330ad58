/*
 * Opens the value list through its picker and checks the way in: the query first sent, titles and
 * captions, the criteria form shown beforehand, and failing queries. A test adjusts the picker,
 * then hands over a callback or script that runs while the dialog is modal, copies what it needs
 * and closes the dialog. Expectations on the copies follow once the opening call has returned.
 * What is read from the data set has to be copied in the callback, because the data set is closed
 * by then.
 */
#include "ValueListFixture.h"
#include "platform/data/Field.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/FormatSettings.h"
#include "suite/controls/TWSDBQbe.h"
#include "suite/controls/TWendaxDBgrid.h"
#include "suite/controls/TWsCmbCodigo.h"
#include "suite/providers/SClientDataSet.h"
#include "valuelist/DllUForm.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using Opening = ValueListFixture;

// One test compares the whole message list with this text, so every character counts, brackets
// included.
const QString kTitleMessage = QStringLiteral("[Error en TITULOS][Falta definicion de titulos]");

// One query and the ending it should get when first opened. The name becomes part of the generated
// test's name, so it has to be unique and hold only letters, digits or underscores.
struct WhereCase {
    const char* name;
    QStringList sql;
    const char* firstCondition;
    // 1 goes with a condition that begins with AND, 0 with one that begins with WHERE.
    int tag;
    bool queryFails; // the never-true condition lands after a "WHERE" that is only part of a name
};

class WhereSearch : public Opening, public ::testing::WithParamInterface<WhereCase> {};

// A hook on the data set records the command text at each opening, and the first record is
// compared with the query plus its expected condition. Reading the text after the dialog closes
// would not do, as a later opening replaces it.
TEST_P(WhereSearch, ChoosesTheNeverTrueCondition) {
    const WhereCase& c = GetParam();
    picker->SQL = c.sql;
    // The fixture's four titles would not fit these queries of one or two columns and would be
    // reported as a mismatch.
    picker->Titulos.clear();
    QStringList opened;
    dialog->CdsTmp->beforeOpen = [&](platform::DataSet&) { opened.append(dialog->CdsTmp->commandText()); };
    if (c.queryFails) {
        EXPECT_THROW(AbrirListaValores(picker.get()), platform::DatabaseError);
        EXPECT_FALSE(dialog->CdsTmp->active());
    } else {
        EXPECT_FALSE(openWith([](TCaptura& d) { d.BitBtn2->click(); }));
    }
    ASSERT_FALSE(opened.isEmpty());
    QString expected;
    // Each line ends in a newline, the last one too, so the condition follows a line break:
    // "...where cod_empr = 1\n AND 1=0".
    for (const QString& line : c.sql)
        expected += line + QLatin1Char('\n');
    EXPECT_EQ(opened.first(), expected + QLatin1String(c.firstCondition));
    EXPECT_EQ(dialog->WSDBQbe1->Tag, c.tag);
}

// The word is looked for in any case and on any line. In the last case NOWHERE contains it though
// the query has no such clause, so the text ends "FROM BI_EMPLE\n AND 1=0", which the database
// rejects; that is why this case expects an exception.
INSTANTIATE_TEST_SUITE_P(
    Sql, WhereSearch,
    ::testing::Values(WhereCase{"LowerCaseFirstLine",
                                {QStringLiteral("select cod_empl from bi_emple where cod_empr = 1")},
                                " AND 1=0",
                                1,
                                false},
                      WhereCase{"OnALaterLine",
                                {QStringLiteral("SELECT COD_EMPL"), QStringLiteral("FROM BI_EMPLE"),
                                 QStringLiteral("Where COD_EMPR = 1")},
                                " AND 1=0",
                                1,
                                false},
                      WhereCase{
                          "Absent",
                          {QStringLiteral("SELECT COD_EMPL, APE_EMPL"), QStringLiteral("FROM BI_EMPLE")},
                          " WHERE 1=0",
                          0,
                          false},
                      WhereCase{"InsideAName",
                                {QStringLiteral("SELECT COD_EMPL AS NOWHERE FROM BI_EMPLE")},
                                " AND 1=0",
                                1,
                                true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Opening, TagZeroOpensWithAllRowsAndTheDialogSettings) {
    // Starts at a count no data set can have, so a callback that never ran cannot pass.
    int rows = -1;
    QString title, version;
    bool okEnabled = false;
    EXPECT_FALSE(openWith([&](TCaptura& d) {
        rows = d.CdsTmp->recordCount();
        title = d.windowTitle();
        version = d.LblVersion->text();
        okEnabled = d.BitBtnAceptar->isEnabled();
        QTest::keyClick(d.edtBusqueda, Qt::Key_Escape);
    }));
    EXPECT_EQ(rows, 6);
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(title, QStringLiteral(" Lista de Valores"));
    const QDate today = QDate::currentDate();
    // The two-digit year is padded with a zero and followed by the full one: 2026 gives "Versión
    // 26.0 2026".
    EXPECT_EQ(
        version,
        QStringLiteral("Versión %1.0 %2").arg(today.year() % 100, 2, 10, QLatin1Char('0')).arg(today.year()));
    EXPECT_FALSE(dialog->CdsTmp->active());
    EXPECT_EQ(dialog->size(), QSize(721, 409));
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(Opening, TagOneShowsTheCriteriaFormFirst) {
    picker->Tag = 1;
    int rows = -1;
    QStringList surnames;
    ModalScript script;
    // Steps run strictly in this order, so the list's step also proves that the criteria form came
    // up before it.
    script
        .on(QStringLiteral("FrmQbe"),
            [&](QWidget* form) {
                EXPECT_FALSE(dialog->isVisible());
                auto* op = form->findChild<QComboBox*>(QStringLiteral("CmbOperadorAPE_EMPL"));
                // A failed assertion leaves only this step. The form then stays open until the
                // script's time limit rejects it.
                ASSERT_TRUE(op);
                op->setCurrentIndex(int(QbeOperator::EmpiezaPor));
                QTest::keyClicks(form->findChild<QLineEdit*>(QStringLiteral("EdtValorAPE_EMPL")),
                                 QStringLiteral("gar"));
                QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("BtnAceptar")),
                                  Qt::LeftButton);
            })
        .on(QStringLiteral("Captura"), [&](QWidget*) {
            rows = dialog->CdsTmp->recordCount();
            for (int r = 0; r < rows; ++r)
                surnames.append(
                    dialog->CdsTmp->valueAt(r, dialog->CdsTmp->fieldByName(QStringLiteral("APE_EMPL")))
                        .toString());
            dialog->BitBtn2->click();
        });
    EXPECT_FALSE(open(script));
    // Garrido begins with "gar" too and is in BI_EMPLE, but the picker's own query does not return
    // that row.
    EXPECT_EQ(rows, 2);
    // Sorting goes by character code, which puts the capital of "Garza" before the small letter of
    // "garcía".
    surnames.sort();
    EXPECT_EQ(surnames, (QStringList{QStringLiteral("Garza"), QStringLiteral("garcía")}));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

TEST_F(Opening, FourTitlesNameTheColumnsAndTheCombo) {
    QStringList headers, entries, codes;
    openWith([&](TCaptura& d) {
        for (int i = 0; i < d.DBGrid1->model()->columnCount(); ++i)
            headers.append(d.DBGrid1->model()->headerData(i, Qt::Horizontal).toString());
        for (int i = 0; i < d.CmbCampos->count(); ++i)
            entries.append(d.CmbCampos->itemText(i));
        // Codigos runs parallel to the visible entries: entry 0 shows the first title and stands
        // for COD_EMPL.
        codes = d.CmbCampos->Codigos;
        EXPECT_EQ(d.CmbCampos->currentIndex(), 0);
        d.BitBtn2->click();
    });
    EXPECT_EQ(headers, picker->Titulos);
    EXPECT_EQ(entries, picker->Titulos);
    EXPECT_EQ(codes, (QStringList{QStringLiteral("COD_EMPL"), QStringLiteral("APE_EMPL"),
                                  QStringLiteral("NOM_EMPL"), QStringLiteral("NRO_CONT")}));
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(Opening, ThreeTitlesForFourColumnsReportAndKeepTheNames) {
    picker->Titulos.removeLast();
    QStringList headers, entries;
    openWith([&](TCaptura& d) {
        for (int i = 0; i < d.DBGrid1->model()->columnCount(); ++i)
            headers.append(d.DBGrid1->model()->headerData(i, Qt::Horizontal).toString());
        for (int i = 0; i < d.CmbCampos->count(); ++i)
            entries.append(d.CmbCampos->itemText(i));
        d.BitBtn2->click();
    });
    // Once for the never-true query, once for the query with all rows.
    EXPECT_EQ(messages.texts(), (QStringList{kTitleMessage, kTitleMessage}));
    // With a title missing, the grid drops all three given titles and shows column names, while
    // the combo keeps them and fills only the fourth entry with NRO_CONT.
    EXPECT_EQ(headers, dialog->CmbCampos->Codigos);
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Identificación"), QStringLiteral("Apellido"),
                                    QStringLiteral("Nombre"), QStringLiteral("NRO_CONT")}));
}

TEST_F(Opening, BlankShortDateFormatIsRepairedForTheProcess) {
    platform::FormatSettings& formats = platform::formatSettings();
    // The settings object is shared by the process, so the old mask is put back at the end for the
    // tests that follow.
    const QString saved = formats.shortDateFormat;
    formats.shortDateFormat = QStringLiteral("   ");
    openWith([](TCaptura& d) { d.BitBtn2->click(); });
    EXPECT_EQ(formats.shortDateFormat, QStringLiteral("dd/MM/yyyy"));
    // The criteria button has to get the repaired mask, not the blank one it replaced.
    EXPECT_EQ(dialog->WSDBQbe1->MascaraFecha, QStringLiteral("dd/MM/yyyy"));
    formats.shortDateFormat = saved;
}

TEST_F(Opening, BadQueryLeavesThePickerAlone) {
    picker->SQL = {QStringLiteral("SELECT NO_SUCH_COLUMN FROM BI_EMPLE")};
    // A marker value: if the failed opening cleared or replaced the result, it would be gone.
    picker->ValoresElegidos = {QStringLiteral("before")};
    EXPECT_THROW(AbrirListaValores(picker.get()), platform::DatabaseError);
    EXPECT_EQ(picker->ValoresElegidos, QStringList{QStringLiteral("before")});
    EXPECT_FALSE(dialog->CdsTmp->active());
    EXPECT_FALSE(dialog->isVisible());
}

} // namespace
