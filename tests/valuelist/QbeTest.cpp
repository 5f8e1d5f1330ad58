/*
 * Tests the query-by-example button, first alone over a remote data set, then from within the
 * value list. Criteria come either straight from setCriteria or through the modal form, which a
 * script fills in while the click that opened it is still running. Kquery turns them into
 * conditions behind the base query and opens the data set, and the tests then compare the command
 * text or the rows. The data set must have its SQL before it is bound to the button, and the
 * button must be bound before criteria are applied.
 */
#include "ValueListFixture.h"
#include "platform/data/Field.h"
#include "suite/controls/TWSDBQbe.h"
#include "suite/providers/SClientDataSet.h"
#include "valuelist/TCaptura.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

/// Types a text key by key, as a person does; letters beyond ASCII ("ñ") go as key events carrying
/// their text, since QTest knows keys only for ASCII.
void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text)
        if (c.unicode() < 128)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

/// The query-by-example button on its own, over a remote data set of the test database.
class Qbe : public ValueListFixture {
protected:
    Qbe() {
        list.setProviderName(QStringLiteral("DtsPTemporal"));
        list.setRemoteServer(connection.get());
        qbe.setObjectName(QStringLiteral("DBQbe1"));
        qbe.SQLUpperCase = true;
    }

    // The order matters: binding reads the query, and Tag is right as soon as this returns, 0 for
    // a query without WHERE and 1 for one that has it.
    void bind(const QStringList& sql) {
        list.setSql(sql);
        qbe.SetDataset(&list);
    }

    /// Clicks the button and, in its criteria form, sets one field's operator and value and accepts.
    void runForm(const QString& field, QbeOperator op, const QString& value) {
        // The script has to be running before the click, because the click returns only after the
        // form has closed.
        ModalScript script;
        script.on(QStringLiteral("FrmQbe"), [&](QWidget* form) {
            // The operator's numeric value serves as the combo index, so the entries must stand in
            // the order of the enumeration.
            form->findChild<QComboBox*>(QStringLiteral("CmbOperador") + field)->setCurrentIndex(int(op));
            typeText(form->findChild<QLineEdit*>(QStringLiteral("EdtValor") + field), value);
            QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("BtnAceptar")), Qt::LeftButton);
        });
        script.start();
        QTest::mouseClick(&qbe, Qt::LeftButton);
        // An unfinished script means that the form never came up, in which case nothing was
        // entered.
        EXPECT_TRUE(script.finished());
    }

    // Returns the column's texts sorted, so that expectations do not depend on the row order the
    // database happens to give. The data set must be open.
    QStringList column(const char* name) {
        QStringList values;
        const platform::Field* f = list.fieldByName(QString::fromLatin1(name));
        for (int r = 0; r < list.recordCount(); ++r)
            values.append(f->textOf(list.valueAt(r, f)));
        values.sort();
        return values;
    }

    // Declared before the button, hence destroyed after it, so the button never outlives the data
    // set it is bound to.
    SClientDataSet list{nullptr, QStringLiteral("QryLista")};
    TWSDBQbe qbe;
};

// The base query has no WHERE, so the fixed condition gets that word and the criterion follows
// with AND. Typed values appear only as numbered parameters, here :QBE1, next to the fixed
// condition's own :EMPRESA.
TEST_F(Qbe, ConditionsJoinTheBaseQueryWithWhereThenAnd) {
    bind({QStringLiteral("SELECT COD_EMPL, APE_EMPL FROM BI_EMPLE")});
    EXPECT_EQ(qbe.Tag, 0);
    qbe.setFixedCondition(QStringLiteral("COD_EMPR = :EMPRESA"),
                          {{QStringLiteral("EMPRESA"), platform::FieldType::SmallInt, 1}});
    qbe.setCriteria({{QStringLiteral("COD_EMPL"), platform::FieldType::Float, QbeOperator::MayorIgual,
                      QStringLiteral("1005")}});
    qbe.Kquery(QString());
    EXPECT_EQ(list.commandText(),
              QStringLiteral("SELECT COD_EMPL, APE_EMPL FROM BI_EMPLE\n WHERE COD_EMPR = :EMPRESA AND "
                             "COD_EMPL >= :QBE1"));
    EXPECT_EQ(column("COD_EMPL"),
              (QStringList{QStringLiteral("1005"), QStringLiteral("1006"), QStringLiteral("1007")}));

    // Runs the query again by itself: the count goes from the three matching rows back to seven
    // with no further Kquery.
    qbe.Inicializar(true);
    EXPECT_TRUE(qbe.criteria().isEmpty());
    EXPECT_EQ(list.recordCount(), 7); // the fixed condition stays
}

TEST_F(Qbe, CriteriaOnAJoinNameTheQualifiedColumn) {
    bind(contractQuery());
    EXPECT_EQ(qbe.Tag, 1);
    // The caller picks the joining word to suit Tag: AND here, where the query already has a
    // WHERE, and WHERE for the queries without one.
    qbe.Kquery(QStringLiteral(" AND 1=0"));
    runForm(QStringLiteral("COD_EMPL"), QbeOperator::Igual, QStringLiteral("1003"));
    // The form knows the field as COD_EMPL, yet the condition carries the alias A. The row found
    // below also shows that the earlier 1=0 is no longer in the text, since with it nothing could
    // match.
    EXPECT_TRUE(list.commandText().endsWith(QLatin1String(" AND A.COD_EMPL = :QBE1")))
        << list.commandText().toStdString();
    EXPECT_EQ(column("NRO_CONT"), QStringList{QStringLiteral("C-1003")});
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

// The typed text is UTF-8. The surnames have to be listed in the order column() sorts them,
// capitals before small letters, or a correct result fails.
struct TypedCase {
    const char* name;
    QbeOperator op;
    const char* typed;
    QStringList surnames;
};

class TypedValues : public Qbe, public ::testing::WithParamInterface<TypedCase> {};

// Three things together show that a typed value stayed a value: its text is not in the command,
// the query still opens, and the table still has its seven rows after the case that types a
// DELETE.
TEST_P(TypedValues, ReachTheQueryOnlyAsParameters) {
    const TypedCase& c = GetParam();
    bind({QStringLiteral("SELECT COD_EMPL, APE_EMPL FROM BI_EMPLE")});
    qbe.Kquery(QStringLiteral(" WHERE 1=0"));
    runForm(QStringLiteral("APE_EMPL"), c.op, QString::fromUtf8(c.typed));
    // Ignoring case also catches a capitalised copy. A new case must not use text that the query
    // itself contains: "ape" would fail because of APE_EMPL.
    EXPECT_FALSE(list.commandText().contains(QString::fromUtf8(c.typed), Qt::CaseInsensitive));
    EXPECT_TRUE(list.active());
    EXPECT_EQ(column("APE_EMPL"), c.surnames);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM BI_EMPLE")).toInt(), 7);
}

// As a wildcard, "%" would return every surname, so its empty result shows that it is matched as a
// plain character. In "'b" the quote is part of the search and finds O'Brien, whose B also differs
// in case.
INSTANTIATE_TEST_SUITE_P(
    Criteria, TypedValues,
    ::testing::Values(
        TypedCase{"QuoteTrickEquals", QbeOperator::Igual, "x' OR '1'='1", {}},
        TypedCase{"QuoteTrickContains", QbeOperator::Contiene, "x' OR '1'='1", {}},
        TypedCase{"StatementTrick", QbeOperator::Igual, "x'; DELETE FROM BI_EMPLE; --", {}},
        TypedCase{"WildcardIsLiteral", QbeOperator::Contiene, "%", {}},
        TypedCase{"QuoteInsideAName", QbeOperator::Contiene, "'b", {QStringLiteral("O'Brien")}},
        TypedCase{"EqualsIgnoresCase", QbeOperator::Igual, "GARZA", {QStringLiteral("Garza")}},
        // Accented letters too, on both engines.
        TypedCase{"EqualsIgnoresAccentedCase", QbeOperator::Igual, "núñez", {QStringLiteral("Núñez")}},
        TypedCase{"ContainsIgnoresAccentedCase", QbeOperator::Contiene, "ÚÑ", {QStringLiteral("Núñez")}},
        TypedCase{"ContainsLowerAccentByCapital", QbeOperator::Contiene, "CÍA", {QStringLiteral("garcía")}},
        TypedCase{"StartsWithAccentedCapital", QbeOperator::EmpiezaPor, "PÉ", {QStringLiteral("Pérez")}},
        TypedCase{"StartsWith",
                  QbeOperator::EmpiezaPor,
                  "gar",
                  {QStringLiteral("Garrido"), QStringLiteral("Garza"), QStringLiteral("garcía")}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Qbe, ValueThatDoesNotConvertKeepsTheFormOpen) {
    bind({QStringLiteral("SELECT COD_EMPL, APE_EMPL FROM BI_EMPLE")});
    qbe.Kquery(QString());
    bool stayed = false;
    ModalScript script;
    script.on(QStringLiteral("FrmQbe"), [&](QWidget* form) {
        auto* value = form->findChild<QLineEdit*>(QStringLiteral("EdtValorCOD_EMPL"));
        auto* ok = form->findChild<QPushButton*>(QStringLiteral("BtnAceptar"));
        QTest::keyClicks(value, QStringLiteral("abc"));
        QTest::mouseClick(ok, Qt::LeftButton);
        // Read between the two clicks, since the second one closes the form. The only message then
        // comes from "abc", and the corrected 1001 is accepted silently.
        stayed = form->isVisible();
        value->setText(QStringLiteral("1001"));
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    script.start();
    qbe.click();
    EXPECT_TRUE(stayed);
    EXPECT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(column("APE_EMPL"), QStringList{QStringLiteral("Pérez")});
}

// The value list's own criteria button, as the clerk reaches it from the list.
TEST_F(Qbe, TheValueListsCriteriaFindAccentedNamesInEitherCase) {
    // Criteria go to NOM_EMPL but the result is read from APE_EMPL, so a match shows that the
    // right row came back and not just the typed text.
    const struct {
        const char* typed;
        QbeOperator op;
        const char* surname;
    } cases[] = {{"ángela", QbeOperator::Igual, "Pérez"}, {"ÁNG", QbeOperator::EmpiezaPor, "Pérez"}};
    for (const auto& c : cases) {
        QStringList surnames;
        ModalScript script;
        // The first step's click blocks inside the criteria form, and polling goes on there, which
        // lets the second step act. The third waits for the same name as the first and runs once
        // the list is the active modal widget again.
        script
            .on(QStringLiteral("Captura"),
                [&](QWidget*) { QTest::mouseClick(dialog->WSDBQbe1, Qt::LeftButton); })
            .on(QStringLiteral("FrmQbe"),
                [&](QWidget* form) {
                    form->findChild<QComboBox*>(QStringLiteral("CmbOperadorNOM_EMPL"))
                        ->setCurrentIndex(int(c.op));
                    typeText(form->findChild<QLineEdit*>(QStringLiteral("EdtValorNOM_EMPL")),
                             QString::fromUtf8(c.typed));
                    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("BtnAceptar")),
                                      Qt::LeftButton);
                })
            .on(QStringLiteral("Captura"), [&](QWidget*) {
                const platform::Field* f = dialog->CdsTmp->fieldByName(QStringLiteral("APE_EMPL"));
                for (int r = 0; r < dialog->CdsTmp->recordCount(); ++r)
                    surnames << f->textOf(dialog->CdsTmp->valueAt(r, f));
                dialog->BitBtn2->click();
            });
        open(script);
        EXPECT_EQ(surnames, QStringList{QString::fromUtf8(c.surname)}) << c.typed;
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

TEST_F(Qbe, ExcludedFieldsAreLeftOutWhateverTheirCase) {
    bind(contractQuery());
    // One name is in small letters and one in capitals; both have to drop out, leaving the other
    // two columns in query order.
    qbe.ExcluirCampos = {QStringLiteral("cod_empl"), QStringLiteral("NRO_CONT")};
    qbe.Kquery(QStringLiteral(" AND 1=0"));
    QStringList offered;
    for (const QbeField& f : qbe.criteriaFields())
        offered.append(f.name);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("APE_EMPL"), QStringLiteral("NOM_EMPL")}));
}

} // namespace

// A date typed for a date-time column means that whole day, whatever time the rows were stamped at.
TEST_F(Qbe, ADateMeansTheWholeDayOfAStampedColumn) {
    // As the module stores them.
    const char* stamps[] = {"2026-03-01T23:59:59.999", "2026-03-02T00:00:00.000", "2026-03-02T14:30:00.000",
                            "2026-03-03T00:00:00.000"};
    // COD_CADE is the stamp's position counted from 1: chain 1 lies a millisecond before 2 March,
    // 2 and 3 fall within that day, and 4 is the first instant of the next.
    for (int chain = 1; chain <= 4; ++chain)
        db.exec(QStringLiteral("INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS, ACT_HORA) "
                               "VALUES (1, %1, -1, '%2')")
                    .arg(chain)
                    .arg(QLatin1String(stamps[chain - 1])));
    bind({QStringLiteral("SELECT COD_CADE, ACT_HORA FROM NM_TIVAR")});
    // The day runs from its midnight up to, but not including, the next. So "up to" still takes
    // chain 3 at 14:30, and "after" starts at chain 4, not at the later hours of the same day.
    const struct {
        QbeOperator op;
        QStringList chains;
    } cases[] = {{QbeOperator::Igual, {"2", "3"}}, {QbeOperator::Distinto, {"1", "4"}},
                 {QbeOperator::Menor, {"1"}},      {QbeOperator::MenorIgual, {"1", "2", "3"}},
                 {QbeOperator::Mayor, {"4"}},      {QbeOperator::MayorIgual, {"2", "3", "4"}}};
    for (const auto& c : cases) {
        // Replaces the criteria of the previous round; added to them, equal and not equal would
        // leave no rows. The date is read day first, as 2 March.
        qbe.setCriteria({{QStringLiteral("ACT_HORA"), platform::FieldType::DateTime, c.op,
                          QStringLiteral("02/03/2026")}});
        qbe.Kquery(QString());
        EXPECT_EQ(column("COD_CADE"), c.chains) << qbeOperatorCaptions().at(int(c.op)).toStdString();
    }
}
