/*
 * Opens the value list dialog and checks what an accept leaves in the picker, in the target's
 * fields and in the reported messages. Each test sets up the picker and hands openWith a function
 * that works the open dialog; the result tells whether a row was accepted. Line by line, Variables
 * names the list columns whose values go to ValoresElegidos, and Destino names the target fields
 * that take them. Two parameterized suites cover the ways to end the dialog and the faulty
 * definitions, and the single tests cover tags, the look-up value, errors and an empty list.
 */
#include "ValueListFixture.h"
#include "platform/data/Field.h"
#include "platform/runtime/Errors.h"
#include "suite/controls/TWendaxDBgrid.h"
#include "suite/providers/SClientDataSet.h"
#include "valuelist/DllUForm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using Accept = ValueListFixture;

enum class Ending { CancelButton, Escape, OkButton, Enter, DoubleClick };

struct EndingCase {
    const char* name;
    Ending ending;
    bool accepted;
};

// WithParamInterface adds the parameter to a fixture that is already a test class of its own.
class Endings : public Accept, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(Endings, ReplaceTheChosenValuesOnlyWhenARowWasAccepted) {
    // Three old values against the two an accept gathers: the size alone tells whether the list
    // was replaced.
    picker->ValoresElegidos = {QStringLiteral("earlier"), QStringLiteral("values"), QStringLiteral("three")};
    const EndingCase& c = GetParam();
    const bool result = openWith([&](TCaptura& d) {
        // The same row is current for every ending, so a cancelled dialog had something to accept
        // and still must not hand it over.
        d.CdsTmp->moveTo(rowOf("COD_EMPL", QStringLiteral("1003")));
        switch (c.ending) {
        case Ending::CancelButton:
            QTest::mouseClick(d.BitBtn2, Qt::LeftButton);
            break;
        case Ending::Escape:
            QTest::keyClick(d.edtBusqueda, Qt::Key_Escape);
            break;
        case Ending::OkButton:
            QTest::mouseClick(d.BitBtnAceptar, Qt::LeftButton);
            break;
        case Ending::Enter:
            QTest::keyClick(d.edtBusqueda, Qt::Key_Return);
            break;
        case Ending::DoubleClick:
            doubleClickRow(rowOf("COD_EMPL", QStringLiteral("1003")));
            break;
        }
    });
    EXPECT_EQ(result, c.accepted);
    if (c.accepted) {
        EXPECT_EQ(picker->ValoresElegidos, (QStringList{QStringLiteral("1003"), QStringLiteral("C-1003")}));
        EXPECT_EQ(target->fieldByName(QStringLiteral("NRO_CONT"))->asString(), QStringLiteral("C-1003"));
        EXPECT_EQ(target->fieldByName(QStringLiteral("COD_EMPL"))->asInteger(), 1003);
    } else {
        EXPECT_EQ(picker->ValoresElegidos.size(), 3);
        EXPECT_TRUE(target->fieldByName(QStringLiteral("COD_EMPL"))->isNull());
    }
    // The flag is set by an accepted double click and by no other ending, the Enter key included.
    EXPECT_EQ(gBoDobleClic, c.ending == Ending::DoubleClick);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

// The name becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Dialog, Endings,
                         ::testing::Values(EndingCase{"CancelButton", Ending::CancelButton, false},
                                           EndingCase{"Escape", Ending::Escape, false},
                                           EndingCase{"OkButton", Ending::OkButton, true},
                                           EndingCase{"Enter", Ending::Enter, true},
                                           EndingCase{"DoubleClick", Ending::DoubleClick, true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Accept, LowerCasePaddedVariablesMatchTheColumns) {
    // Both lists carry blanks and mixed case; the dialog compares trimmed, upper-case copies of
    // its own.
    picker->Variables = {QStringLiteral(" cod_empl "), QStringLiteral("nro_cont")};
    picker->Destino = {QStringLiteral(" cod_empl"), QStringLiteral("Nro_Cont ")};
    EXPECT_TRUE(openWith([&](TCaptura& d) {
        d.CdsTmp->moveTo(rowOf("COD_EMPL", QStringLiteral("1001")));
        d.BitBtnAceptar->click();
    }));
    EXPECT_EQ(dialog->FVariables, (QStringList{QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT")}));
    EXPECT_EQ(dialog->FDestino, (QStringList{QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT")}));
    EXPECT_EQ(picker->Variables.first(), QStringLiteral(" cod_empl ")); // the picker keeps its own
    EXPECT_EQ(picker->ValoresElegidos, (QStringList{QStringLiteral("1001"), QStringLiteral("C-1001")}));
    EXPECT_EQ(target->fieldByName(QStringLiteral("NRO_CONT"))->asString(), QStringLiteral("C-1001"));
}

TEST_F(Accept, BrowsingTargetGetsNothingWrittenAndKeepsTheLookUpValue) {
    // Posting takes the target out of editing. The accept still gathers the values, but it writes
    // no field and leaves the look-up value as it was.
    target->post();
    picker->LookUpField = QStringLiteral("APE_EMPL");
    picker->LookUpValue = QStringLiteral("old");
    EXPECT_TRUE(openWith([&](TCaptura& d) {
        d.CdsTmp->moveTo(rowOf("COD_EMPL", QStringLiteral("1004")));
        d.BitBtnAceptar->click();
    }));
    EXPECT_EQ(picker->ValoresElegidos, (QStringList{QStringLiteral("1004"), QStringLiteral("C-1004")}));
    EXPECT_TRUE(target->fieldByName(QStringLiteral("COD_EMPL"))->isNull());
    EXPECT_EQ(picker->LookUpValue, QStringLiteral("old"));
}

// With a target, a Destino shorter than Variables is an error (see MissingDestination); without
// one, even an empty list raises no message.
TEST_F(Accept, WithoutATargetTheDestinationsAreNotLookedAt) {
    picker->DataSet = nullptr;
    picker->Destino.clear();
    EXPECT_TRUE(openWith([&](TCaptura& d) {
        d.CdsTmp->moveTo(rowOf("COD_EMPL", QStringLiteral("1005")));
        d.BitBtnAceptar->click();
    }));
    EXPECT_EQ(picker->ValoresElegidos, (QStringList{QStringLiteral("1005"), QStringLiteral("C-1005")}));
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(Accept, TargetTagsAreRaisedDuringTheWriteAndRestoredAlsoWhenItFails) {
    platform::Field* code = target->fieldByName(QStringLiteral("COD_EMPL"));
    platform::Field* contract = target->fieldByName(QStringLiteral("NRO_CONT"));
    // The tags differ, and one is negative, so a restore to a fixed value such as 0 would show.
    code->setTag(7);
    contract->setTag(-3);
    QList<int> tagsSeen;
    // onChange runs while the accept writes the field, so it sees the tag as it is at that moment.
    // The second handler throws, to leave the write by way of an exception.
    code->onChange = [&](platform::Field& f) { tagsSeen.append(f.tag()); };
    contract->onChange = [&](platform::Field& f) {
        tagsSeen.append(f.tag());
        throw platform::DatabaseError(QStringLiteral("Numero de contrato no existe o no esta activo"));
    };
    EXPECT_TRUE(openWith([&](TCaptura& d) {
        d.CdsTmp->moveTo(rowOf("COD_EMPL", QStringLiteral("1002")));
        QTest::mouseClick(d.BitBtnAceptar, Qt::LeftButton);
    }));
    // Each tag is raised by 1000 during the write: 7 gives 1007 and -3 gives 997. Rules on the
    // fields can tell from this that the value comes from the list.
    EXPECT_EQ(tagsSeen, (QList<int>{1007, 997}));
    EXPECT_EQ(code->tag(), 7);
    EXPECT_EQ(contract->tag(), -3);
    // The rule's error was reported; the OK button still ended the dialog with the values gathered.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Numero de contrato no existe o no esta activo")});
    EXPECT_EQ(picker->ValoresElegidos, (QStringList{QStringLiteral("1002"), QStringLiteral("C-1002")}));
}

// Unlike the OK button, a double click whose write fails does not end the dialog: the error is
// reported, the flag stays false and the user can still choose or cancel. The false result comes
// from the cancel button pressed afterwards.
TEST_F(Accept, DoubleClickThatRaisesKeepsTheDialogOpen) {
    target->fieldByName(QStringLiteral("COD_EMPL"))->onChange = [](platform::Field&) {
        throw platform::DatabaseError(QStringLiteral("rechazado"));
    };
    bool stillOpen = false;
    EXPECT_FALSE(openWith([&](TCaptura& d) {
        doubleClickRow(0);
        // Read inside the function, because after openWith the dialog has ended either way.
        stillOpen = d.isVisible();
        d.BitBtn2->click();
    }));
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(gBoDobleClic);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("rechazado")});
}

TEST_F(Accept, MissingLookUpFieldIsReportedOncePerWrittenLine) {
    picker->LookUpField = QStringLiteral(" NO_FIELD");
    EXPECT_TRUE(openWith([&](TCaptura& d) { d.BitBtnAceptar->click(); }));
    const QString text =
        QStringLiteral(" Error de parametrización de componente [WPField1] campo LookUpField [ NO_FIELD] "
                       "no encontrado en query de consulta ");
    // The picker has two lines and the look-up is tried with each, so the same text comes twice.
    // It quotes the field name as it was set, with its leading blank.
    ASSERT_EQ(messages.texts(), (QStringList{text, text}));
    EXPECT_EQ(messages.messages().first().icon, platform::MessageIcon::Error);
    EXPECT_EQ(messages.messages().first().buttons, platform::MessageButtons::Ok);
    EXPECT_FALSE(target->fieldByName(QStringLiteral("NRO_CONT"))->isNull()); // the accept went on
}

TEST_F(Accept, LookUpFieldTakesTheRowsValue) {
    // The trailing blank must not keep the column from being found. The value expected below holds
    // an apostrophe, which has to arrive unchanged.
    picker->LookUpField = QStringLiteral("APE_EMPL ");
    openWith([&](TCaptura& d) {
        d.CdsTmp->moveTo(rowOf("COD_EMPL", QStringLiteral("1006")));
        d.BitBtnAceptar->click();
    });
    EXPECT_EQ(picker->LookUpValue, QStringLiteral("O'Brien"));
}

// One picker definition whose second line is wrong, with the message it must give and the values
// gathered up to that point.
struct BadLineCase {
    const char* name;
    QStringList variables;
    QStringList destino;
    const char* message;
    QStringList gathered;
};

class BadLines : public Accept, public ::testing::WithParamInterface<BadLineCase> {};

TEST_P(BadLines, StopTheAcceptWithAMessageAndKeepWhatWasGathered) {
    const BadLineCase& c = GetParam();
    picker->Variables = c.variables;
    picker->Destino = c.destino;
    // The accept stops at the faulty line, yet the dialog still ends as accepted.
    EXPECT_TRUE(openWith([&](TCaptura& d) {
        d.CdsTmp->moveTo(rowOf("COD_EMPL", QStringLiteral("1001")));
        d.BitBtnAceptar->click();
    }));
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8(c.message)});
    EXPECT_EQ(picker->ValoresElegidos, c.gathered);
    // The first line got through and was written.
    EXPECT_FALSE(target->fieldByName(QStringLiteral("COD_EMPL"))->isNull());
}

// The gathered values show where each check falls. A bad variable is found before its value is
// read, so only "1001" is there; a bad destination is found afterwards, so "C-1001" is there too.
// Lines are counted from 1 in the messages, and a line that is present but empty ("vacia") is told
// apart from one that is missing ("no existe"). The unknown name is shown trimmed and in upper
// case: " nro_xx " becomes NRO_XX.
INSTANTIATE_TEST_SUITE_P(
    Definitions, BadLines,
    ::testing::Values(BadLineCase{"EmptyVariable",
                                  {QStringLiteral("COD_EMPL"), QStringLiteral("  ")},
                                  {QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT")},
                                  "[Error en VARIABLES][Linea (2) vacia ]",
                                  {QStringLiteral("1001")}},
                      BadLineCase{"UnknownVariable",
                                  {QStringLiteral("COD_EMPL"), QStringLiteral(" nro_xx ")},
                                  {QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT")},
                                  "[Error en VARIABLES][no existe variable <NRO_XX> en Query ]",
                                  {QStringLiteral("1001")}},
                      BadLineCase{"EmptyDestination",
                                  {QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT")},
                                  {QStringLiteral("COD_EMPL"), QString()},
                                  "[Error en DESTINO][Linea (2) vacia ]",
                                  {QStringLiteral("1001"), QStringLiteral("C-1001")}},
                      BadLineCase{"MissingDestination",
                                  {QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT")},
                                  {QStringLiteral("COD_EMPL")},
                                  "[Error en DESTINO][Linea (2) no existe ]",
                                  {QStringLiteral("1001"), QStringLiteral("C-1001")}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Accept, EmptyListDisablesOkAndIgnoresEnterAndDoubleClick) {
    // The query is valid but finds no rows, so there is nothing to accept.
    picker->SQL = {QStringLiteral("SELECT COD_EMPL, APE_EMPL FROM BI_EMPLE WHERE COD_EMPR = 99")};
    picker->Titulos.clear();
    // Each flag starts with the value opposite to the expected one, so the checks fail if the
    // function never runs.
    bool enabled = true, openAfterEnter = false, openAfterDoubleClick = false;
    EXPECT_FALSE(openWith([&](TCaptura& d) {
        enabled = d.BitBtnAceptar->isEnabled();
        QTest::keyClick(d.edtBusqueda, Qt::Key_Return);
        openAfterEnter = d.isVisible();
        // The list has no row to click on, so the handler is called directly.
        d.DBGrid1DblClick(d.DBGrid1);
        openAfterDoubleClick = d.isVisible();
        // Neither Enter nor the double click ended the dialog, so Escape has to, and openWith
        // returns false.
        QTest::keyClick(d.edtBusqueda, Qt::Key_Escape);
    }));
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(openAfterEnter);
    EXPECT_TRUE(openAfterDoubleClick);
}

} // namespace
