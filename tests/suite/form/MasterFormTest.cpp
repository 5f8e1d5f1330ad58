/*
 * Runs a maintenance form for chains, and the notes attached to them, against a real test database
 * and checks both what the form holds and what the tables store. The fixture seeds the rows and
 * sets the session globals, so a test changes a global or adds rows before it calls openForm().
 * Most scenarios then edit through the form's data sets or with simulated keys and clicks, and
 * compare the form's buffers with direct queries. Questions and notices are captured by a message
 * recorder, while exceptions that reach the application handler are collected in a separate list.
 * Two forms opened on the same database play two workstations, and the order of their reads and
 * saves decides which one meets the conflict.
 */
#include "ChainForm.h"

#include "platform/runtime/Application.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/MessageBox.h"
#include "suite/controls/TFrmNotas.h"
#include "suite/controls/TWNavegador.h"
#include "suite/controls/TWNotas.h"
#include "suite/controls/TWsCmbCodigo.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include <limits>
#include <memory>

using platform::MessageResult;

namespace {

/// The database of two workstations: companies 1 to 3, of which the session user may use 1 and 2;
/// company 1 holds chain 1 (two lines) and chain 2, companies 2 and 3 a chain each.
class MasterForm : public ::testing::Test {
protected:
    // The globals and the seeded rows have to be in place before a form is created, because the
    // form takes its company and its chains from them. The login written to GN_UEMPR must be the
    // one put in gStParUsu; otherwise the form finds no companies for the user and does not start.
    void SetUp() override {
        db.exec(QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (1, 'Uno')"));
        db.exec(QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (2, 'Dos')"));
        db.exec(QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (3, 'Tres')"));
        for (int company : {1, 2})
            db.exec(QStringLiteral("INSERT INTO GN_UEMPR (COD_USUA, COD_EMPR) VALUES ('%1', %2)")
                        .arg(user())
                        .arg(company));
        // A row with consecutive -1 is a chain's header, and rows from 0 upward are its lines.
        // Company 1 thus has four rows but only two chains, and its next chain number is 3; the
        // next line of its chain 1 is number 2.
        row(1, 1, -1, QStringLiteral("Primera"));
        row(1, 1, 0, QStringLiteral("Primera"), 101);
        row(1, 1, 1, QStringLiteral("Primera"), 102);
        row(1, 2, -1, QStringLiteral("Segunda"));
        row(2, 1, -1, QStringLiteral("Otra empresa"));
        row(3, 5, -1, QStringLiteral("Ajena"));

        const testsupport::TestSession& s = db.session();
        gStProtocolo = s.protocol;
        gStParSrv = s.server;
        gStAliasCnx = s.alias;
        gStParUsu = user();
        gStParPas = s.password;
        gStParEmp = QStringLiteral("1");
        gStCodiUsua = QStringLiteral("CLERK1");
        // The form keeps the current company in the application's tag. The application object
        // outlives a single test, so the company of an earlier one is wiped here.
        platform::application().tag = 0;
        // Exceptions raised inside event handling do not reach the test body, so they are gathered
        // here and tests assert that the list is empty. Errors of the platform carry their own
        // text; for other exceptions the text of what() is read as UTF-8.
        platform::application().setErrorHandler([this](const std::exception& e) {
            const auto* error = dynamic_cast<const platform::Error*>(&e);
            errors.append(error ? error->message() : QString::fromUtf8(e.what()));
        });
    }

    // The handler captured this fixture, so it has to go before the fixture is destroyed; a later
    // error would otherwise write into a dead object.
    void TearDown() override { platform::application().setErrorHandler({}); }

    /// The session's database login (SQLite has none: a suite user stands in).
    QString user() const {
        return db.session().user.isEmpty() ? QStringLiteral("CLERK1") : db.session().user;
    }

    // Stores a row directly, past any form, which also makes it the way to imitate another
    // workstation. Both employee and contract are -1 on a header, while a line gets contract 0042.
    // The texts are pasted into the statement, so a description must not contain a single quote.
    // It is filled in last, so that a percent sign with a digit in it is not taken for a
    // placeholder of a later argument.
    void row(int company, int chain, int consecutive, const QString& description,
             double employee = -1) const {
        db.exec(QStringLiteral(
                    "INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS, COD_EMPL, NRO_CONT, DES_CADE, "
                    "EJE_CUTA, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (%1, %2, %3, %4, '%5', '%6', 'N', "
                    "'ADMIN', '2024-03-15 09:30:00', 'A')")
                    .arg(company)
                    .arg(chain)
                    .arg(consecutive)
                    .arg(employee)
                    .arg(consecutive < 0 ? QStringLiteral("-1") : QStringLiteral("0042"))
                    .arg(description));
    }

    // If create() throws, the exception passes on to the caller and the unique_ptr frees the
    // half-started form. The form works on the fixture's database and so must not outlive the test
    // that opened it.
    std::unique_ptr<ChainForm> openForm() {
        auto form = std::make_unique<ChainForm>(db);
        form->create();
        return form;
    }

    /// Shows the form as the active window, so that focus and keys behave as for a person.
    static void showActive(QWidget& form) {
        form.show();
        form.activateWindow();
        // A failed ASSERT leaves only this helper, not the test that called it, so the test
        // carries on with a recorded failure. The same holds for the other helpers and lambdas
        // here that use ASSERT.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    QVariant value(const QString& query) const { return db.scalar(query); }
    int count(const QString& where) const {
        return value(QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR WHERE ") + where).toInt();
    }
    // Reads the stored header and not the form's buffer, so a difference between the two shows
    // that a change is still unsaved.
    QString description(int company, int chain) const {
        return value(QStringLiteral("SELECT DES_CADE FROM NM_TIVAR WHERE COD_EMPR = %1 AND COD_CADE = %2 AND "
                                    "COD_CONS = -1")
                         .arg(company)
                         .arg(chain))
            .toString();
    }

    // Posting only moves the change into the data set's buffer: the table keeps the old text and
    // hasPendingChanges() is true until a save. The locate() may itself move the master, and such
    // a move first saves whatever is pending.
    static void editDescription(ChainForm& form, int chain, const QString& text) {
        ASSERT_TRUE(form.QryNmTivar->locate(QStringLiteral("COD_CADE"), chain));
        form.QryNmTivar->edit();
        form.QryNmTivar->fieldByName(QStringLiteral("DES_CADE"))->setValue(text);
        form.QryNmTivar->post();
    }

    /// Takes the database away from every connection but the test's own: the server ends their
    /// sessions, or the file goes.
    void loseDatabase() const {
        if (db.isPostgres()) {
            // The test's own backend is left out because the later checks still query through it.
            db.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                   "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
        } else {
            ASSERT_TRUE(QFile::rename(db.session().server, db.session().server + QStringLiteral(".away")));
        }
    }
    // Must follow loseDatabase() on SQLite, where the file has to get its name back. PostgreSQL
    // needs nothing, since only the sessions were ended and the server still accepts new ones.
    void restoreDatabase() const {
        if (!db.isPostgres()) {
            ASSERT_TRUE(QFile::rename(db.session().server + QStringLiteral(".away"), db.session().server));
        }
    }

    testsupport::TestDatabase db;
    platform::MessageRecorder messages;
    // Texts of exceptions that reached the application's handler, as opposed to the message boxes
    // held by the recorder. An exception thrown straight to the test body appears in neither.
    QStringList errors;
};

// Gives the entries in the order shown, so one comparison covers content, order and count.
QStringList comboTexts(const TWsCmbCodigo& combo) {
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i)
        texts.append(combo.itemText(i));
    return texts;
}

// ---------------------------------------------------------------- start-up and company

TEST_F(MasterForm, StartsOnTheSessionCompanyWhenTheUserMayUseItElseOnTheFirstOfTheUsers) {
    struct Case {
        const char* sessionCompany;
        int company;
        int chains;
    };
    // Company 2 is allowed and holds one chain. Company 3 exists but is not assigned to the user,
    // and the empty text names none, so both fall back to company 1 with its two chains.
    for (const Case& c : {Case{"2", 2, 1}, Case{"3", 1, 2}, Case{"", 1, 2}}) {
        SCOPED_TRACE(c.sessionCompany);
        gStParEmp = QString::fromLatin1(c.sessionCompany);
        auto form = openForm();
        EXPECT_TRUE(form->DCOMCnction->isOpen());
        EXPECT_EQ(comboTexts(*form->cmbEmpresa), QStringList({QStringLiteral("Uno"), QStringLiteral("Dos")}));
        EXPECT_EQ(form->cmbEmpresa->currentCode(), QString::number(c.company));
        EXPECT_EQ(platform::application().tag, c.company);
        // Stops the test on a mismatch, because the loop below reads that many rows. For company 1
        // the count is 2 although four rows are stored: lines are not records of the master.
        ASSERT_EQ(form->QryNmTivar->recordCount(), c.chains);
        for (int r = 0; r < c.chains; ++r)
            EXPECT_EQ(form->QryNmTivar->valueAt(r, form->QryNmTivar->fieldByName(QStringLiteral("COD_EMPR")))
                          .toInt(),
                      c.company);
        EXPECT_EQ(form->LblRegistro->text(), QStringLiteral("Registro 1 de %1").arg(c.chains));
        EXPECT_EQ(form->LblModo->text(), QStringLiteral("Consulta"));
    }
}

// Removing the assignments that SetUp() made leaves the companies themselves in place, so the
// refusal comes from the missing right and not from an empty company table. The exception leaves
// openForm() directly and is caught here, not by the application handler.
TEST_F(MasterForm, RefusesToStartForAUserWithoutCompanies) {
    db.exec(QStringLiteral("DELETE FROM GN_UEMPR"));
    try {
        openForm();
        FAIL() << "the form started";
    } catch (const platform::DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("no tiene empresas asignadas"))) << e.what();
    }
}

// Skips create() and wires the data set by hand, so that FormCreate() can be run with a chosen key
// field. The first key begins with a real column but is an expression, the second is a plain name
// that no column has; both must be rejected. The query staying closed shows that the check comes
// before the master is opened.
TEST_F(MasterForm, KeyFieldMustBeAFieldOfTheMaster) {
    auto form = std::make_unique<ChainForm>(db);
    form->dtsFrm->setDataSet(form->QryNmTivar);
    form->DBQbe1->SetDataset(form->QryNmTivar);
    for (const char* key : {"COD_EMPR = 1 OR 1", "NO_EXISTE"}) {
        SCOPED_TRACE(key);
        gStCampoLlave = QString::fromLatin1(key);
        EXPECT_THROW(form->FormCreate(form.get()), platform::DatabaseError);
        EXPECT_FALSE(form->QryNmTivar->active());
    }
}

class CompanyChange : public MasterForm, public ::testing::WithParamInterface<MessageResult> {};

// Runs once for each answer to the question. The edit is posted but unsaved when the company
// changes, so the three answers separate staying, discarding and saving.
TEST_P(CompanyChange, WithUnsavedChangesAsksFirst) {
    auto form = openForm();
    showActive(*form);
    editDescription(*form, 1, QStringLiteral("Cambiada"));
    messages.setAnswer(GetParam());

    form->cmbEmpresa->setFocus();
    // One step down goes from Uno to Dos, that is from company 1 to company 2. The change runs
    // inside this call, so its outcome can be checked right after it.
    QTest::keyClick(form->cmbEmpresa, Qt::Key_Down);

    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages()[0].buttons, platform::MessageButtons::YesNoCancel);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    switch (GetParam()) {
    // The list has already moved when the question is asked, so a refusal must also put it back on
    // company 1, along with leaving the tag and the unsaved edit alone.
    case MessageResult::Cancel:
        EXPECT_EQ(platform::application().tag, 1);
        EXPECT_EQ(form->cmbEmpresa->currentCode(), QStringLiteral("1"));
        EXPECT_TRUE(form->hasPendingChanges());
        EXPECT_EQ(description(1, 1), QStringLiteral("Primera"));
        break;
    // The edit is dropped, the table keeps the old text, and the form already shows the chain of
    // company 2.
    case MessageResult::No:
        EXPECT_EQ(platform::application().tag, 2);
        EXPECT_FALSE(form->hasPendingChanges());
        EXPECT_EQ(description(1, 1), QStringLiteral("Primera"));
        EXPECT_EQ(form->QryNmTivar->fieldByName(QStringLiteral("DES_CADE"))->asString(),
                  QStringLiteral("Otra empresa"));
        break;
    // Yes: the edit is stored under company 1 first, and only then are the chains of company 2
    // read, of which there is one.
    default:
        EXPECT_EQ(platform::application().tag, 2);
        EXPECT_EQ(description(1, 1), QStringLiteral("Cambiada"));
        EXPECT_EQ(form->QryNmTivar->recordCount(), 1);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, CompanyChange,
                         ::testing::Values(MessageResult::Cancel, MessageResult::No, MessageResult::Yes));

TEST_F(MasterForm, CompanyChangeWithoutChangesAsksNothing) {
    auto form = openForm();
    showActive(*form);
    QTest::keyClick(form->cmbEmpresa, Qt::Key_Down);
    EXPECT_TRUE(messages.messages().isEmpty());
    EXPECT_EQ(platform::application().tag, 2);
    EXPECT_EQ(form->QryNmTivar->recordCount(), 1);
}

// ---------------------------------------------------------------- saving between two workstations

TEST_F(MasterForm, NewChainWhoseNumberAnotherWorkstationTookGetsTheNextAndItsLinesFollow) {
    // Both forms see 2 as the largest chain, so each gives its new header the number 3. A saves
    // first and keeps it; B finds 3 taken and is stored as 4, and its two lines must move with the
    // header instead of landing under A's chain.
    auto a = openForm();
    auto b = openForm();
    a->addHeader(QStringLiteral("De A"));
    a->addLine(101, QStringLiteral("0042"));
    b->addHeader(QStringLiteral("De B"));
    b->addLine(102, QStringLiteral("C-2019-17"));
    b->addLine(103, QStringLiteral("1/2/2020"));
    // Confirms that the clash is really set up: without the same provisional number, B's save
    // would prove nothing.
    ASSERT_EQ(b->QryNmTivar->fieldByName(QStringLiteral("COD_CADE"))->asInteger(), 3);

    ASSERT_TRUE(a->save());
    ASSERT_TRUE(b->save()) << messages.texts().join(u'\n').toStdString();

    // The exact list also shows that A, whose number did not change, was told nothing.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("La cadena quedó grabada con el número 4")});
    EXPECT_EQ(description(1, 3), QStringLiteral("De A"));
    EXPECT_EQ(description(1, 4), QStringLiteral("De B"));
    EXPECT_EQ(count(QStringLiteral("COD_EMPR = 1 AND COD_CADE = 3 AND COD_CONS > -1")), 1);
    EXPECT_EQ(
        count(QStringLiteral("COD_EMPR = 1 AND COD_CADE = 4 AND COD_CONS > -1 AND COD_EMPL IN (102, 103)")),
        2);
    // The buffers have to take the new number as well as the table; with 3 still in them, a later
    // edit in B would address A's chain.
    EXPECT_EQ(b->QryNmTivar->fieldByName(QStringLiteral("COD_CADE"))->asInteger(), 4);
    EXPECT_EQ(b->QryDetNmTivar->fieldByName(QStringLiteral("COD_CADE"))->asInteger(), 4);
    EXPECT_FALSE(b->hasPendingChanges());
}

TEST_F(MasterForm, LinesWhoseConsecutiveWasTakenAreNumberedFromTheNextFree) {
    auto a = openForm();
    auto b = openForm();
    a->addLine(201, QStringLiteral("0042"));
    // Two lines started before either is saved both take the same consecutive.
    b->addLine(202, QStringLiteral("0043"));
    b->addLine(203, QStringLiteral("0044"));

    ASSERT_TRUE(a->save());
    ASSERT_TRUE(b->save()) << messages.texts().join(u'\n').toStdString();

    EXPECT_TRUE(messages.messages().isEmpty());
    const QString chain1 = QStringLiteral("COD_EMPR = 1 AND COD_CADE = 1 AND ");
    EXPECT_EQ(count(chain1 + QStringLiteral("COD_CONS = 2 AND COD_EMPL = 201")), 1);
    EXPECT_EQ(count(chain1 + QStringLiteral("COD_CONS = 3 AND COD_EMPL = 202")), 1);
    EXPECT_EQ(count(chain1 + QStringLiteral("COD_CONS = 4 AND COD_EMPL = 203")), 1);
}

// A number taken meanwhile by another workstation at the column's very limit: the save is refused in
// words, nothing is stored, instead of wrapping round onto chain 1 or showing the server's overflow.
TEST_F(MasterForm, ANumberTakenAtTheColumnsLimitIsRefusedInWordsAndStoresNothing) {
    constexpr int kLimit = std::numeric_limits<int>::max();
    const struct {
        const char* what;
        // Runs after the seeding and before the colliding row is stored, so the form still
        // believes that the limit itself is free.
        std::function<void(ChainForm&)> add; // starts the row that will collide at the limit
        int chain, consecutive;              // the row another workstation stores meanwhile
    } cases[] = {
        {"chain", [](ChainForm& f) { f.addHeader(QStringLiteral("Al límite")); }, kLimit, -1},
        {"line", [](ChainForm& f) { f.addLine(104, QStringLiteral("0045")); }, 1, kLimit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        // Leaves exactly one number free below the end of the range. In the chain case a header
        // 2147483646 is stored, so the new one becomes 2147483647; in the line case the same is
        // done with the consecutive within chain 1. This has to precede openForm() so that the
        // form counts from it.
        row(1, c.consecutive < 0 ? kLimit - 1 : 1, c.consecutive < 0 ? -1 : kLimit - 1,
            QStringLiteral("Antes"));
        auto a = openForm();
        c.add(*a);
        // Takes the last number, so the save would have to go to 2147483648, which does not fit
        // the column.
        row(1, c.chain, c.consecutive, QStringLiteral("De otra estación"));
        // Counted after the other workstation's row and before the save, so equality afterwards
        // means that this form added nothing.
        const int rows = count(QStringLiteral("COD_EMPR = 1"));
        EXPECT_FALSE(a->save());
        EXPECT_EQ(count(QStringLiteral("COD_EMPR = 1")), rows);
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("llegó a su límite (2147483647)")))
            << messages.texts().first().toStdString();
        EXPECT_TRUE(a->hasPendingChanges());
    }
}

// Two workstations on one chain: lines are stored only under the header their clerk read, and a delete
// takes only lines its clerk saw. Each refusal says what happened, stores nothing and keeps the rows.
TEST_F(MasterForm, SavesThatWouldStrandOrMoveLinesAreRefusedAndStoreNothing) {
    // Selects the lines of a chain without its header.
    const auto lineOf = [](int chain) {
        return QStringLiteral("COD_EMPR = 1 AND COD_CADE = %1 AND COD_CONS > -1").arg(chain);
    };
    const struct {
        const char* scenario;
        std::function<void(ChainForm& a, ChainForm& b)> meanwhile; // b, after a read
        std::function<void(ChainForm& a)> act;                     // a, then a save
        const char* told;
        // The filter is combined with company 1. The count beside it is the state the other
        // workstation left, which the refused save must not alter.
        QString where; // the rows that must be as before
        int rows;
    } cases[] = {
        {"a line added to a chain deleted elsewhere",
         [&](ChainForm&, ChainForm& b) {
             ASSERT_TRUE(b.QryNmTivar->locate(QStringLiteral("COD_CADE"), 2));
             // The deletion is stored at once, without a save(), so A is now adding to a header
             // that exists only in its own buffer.
             b.QryNmTivar->remove();
         },
         [&](ChainForm& a) {
             ASSERT_TRUE(a.QryNmTivar->locate(QStringLiteral("COD_CADE"), 2));
             a.addLine(301, QStringLiteral("0042"));
         },
         "El registro 2 fue borrado en otra estación de trabajo", QStringLiteral("COD_CADE = 2"), 0},
        {"a chain deleted after a line was added elsewhere",
         [&](ChainForm&, ChainForm& b) {
             b.addLine(302, QStringLiteral("0043"));
             ASSERT_TRUE(b.save());
         },
         [&](ChainForm& a) {
             ASSERT_TRUE(a.QryNmTivar->locate(QStringLiteral("COD_CADE"), 1));
             a.QryNmTivar->remove();
         },
         "Otra estación de trabajo agregó líneas al registro 1", QStringLiteral("COD_CADE = 1"), 4},
        {"a line added to the largest chain, deleted and typed again elsewhere",
         [&](ChainForm&, ChainForm& b) {
             ASSERT_TRUE(b.QryNmTivar->locate(QStringLiteral("COD_CADE"), 2));
             b.QryNmTivar->remove();
             // With chain 2 gone the largest is 1, so the new header becomes 2 again. Checking
             // only that a chain 2 exists would let A's line slip under a different chain, hence
             // the expected text speaks of a replaced record. The new header stays, so this case
             // counts lines only.
             b.addHeader(QStringLiteral("Nueva de B"));
             ASSERT_EQ(b.QryNmTivar->fieldByName(QStringLiteral("COD_CADE"))->asInteger(), 2);
             ASSERT_TRUE(b.save());
         },
         [&](ChainForm& a) {
             ASSERT_TRUE(a.QryNmTivar->locate(QStringLiteral("COD_CADE"), 2));
             a.addLine(303, QStringLiteral("0044"));
         },
         "El registro 2 fue modificado o reemplazado en otra estación de trabajo", lineOf(2), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        // The scenarios delete and add rows, so each one starts again from the same two chains.
        db.exec(QStringLiteral("DELETE FROM NM_TIVAR"));
        row(1, 1, -1, QStringLiteral("Primera"));
        row(1, 1, 0, QStringLiteral("Primera"), 101);
        row(1, 1, 1, QStringLiteral("Primera"), 102);
        row(1, 2, -1, QStringLiteral("Segunda"));
        // Both forms read before either acts; a form opened after the change would see the new
        // state and have no conflict.
        auto a = openForm();
        auto b = openForm();
        c.meanwhile(*a, *b);
        // Drops what B's work may have reported, so that the text checked below comes from A.
        messages.clear();
        errors.clear();

        try {
            c.act(*a);
            EXPECT_FALSE(a->save());
        } catch (const platform::Error& e) { // a delete saves inside the data set's remove()
            // Puts the text of the exception among the recorded messages, so a refusal is checked
            // the same way whether it came from save() or from remove().
            messages.show({e.message()});
        }

        const QString all = messages.texts().join(u'|') + errors.join(u'|');
        EXPECT_TRUE(all.contains(QString::fromUtf8(c.told))) << all.toStdString();
        EXPECT_EQ(count(QStringLiteral("COD_EMPR = 1 AND ") + c.where), c.rows);
        // Employee 302 is left out on purpose: it is B's line and is rightly stored in the second
        // scenario.
        EXPECT_EQ(count(QStringLiteral("COD_EMPL IN (301, 303)")), 0); // a's own lines
        EXPECT_TRUE(a->hasPendingChanges());
    }
}

// Both forms read the text Segunda, and A's save replaces it. B's save then finds a row other than
// the one it read and is refused, while B's own text stays in its buffer so that nothing typed is
// lost.
TEST_F(MasterForm, RowChangedByAnotherWorkstationIsRefusedAndNothingIsOverwritten) {
    auto a = openForm();
    auto b = openForm();
    editDescription(*a, 2, QStringLiteral("Por A"));
    ASSERT_TRUE(a->save());
    editDescription(*b, 2, QStringLiteral("Por B"));

    EXPECT_FALSE(b->save());

    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_TRUE(
        messages.texts()[0].contains(QStringLiteral("Otra estación de trabajo modificó el registro")));
    EXPECT_EQ(description(1, 2), QStringLiteral("Por A"));
    EXPECT_EQ(b->QryNmTivar->fieldByName(QStringLiteral("DES_CADE"))->asString(), QStringLiteral("Por B"));
    EXPECT_TRUE(b->hasPendingChanges());
}

// A changed header and a new line are pending together when the connection goes, so the retry has
// to store both. Nothing reopens the connection between the two calls: the second save() must
// recover by itself.
TEST_F(MasterForm, LostConnectionOnSaveIsReportedAndARetrySucceeds) {
    auto form = openForm();
    editDescription(*form, 1, QStringLiteral("Tras la caída"));
    form->addLine(301, QStringLiteral("0042"));
    loseDatabase();

    EXPECT_FALSE(form->save());
    // Done before the first ASSERT, which could end the test with the database file still under
    // its other name.
    restoreDatabase();

    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(QStringLiteral("Se perdió la conexión con el servidor")))
        << messages.texts()[0].toStdString();
    EXPECT_TRUE(form->hasPendingChanges());
    EXPECT_TRUE(form->save()) << messages.texts().join(u'\n').toStdString();
    EXPECT_EQ(description(1, 1), QStringLiteral("Tras la caída"));
    // Exactly one row: the failed attempt left no copy behind for the retry to double.
    EXPECT_EQ(count(QStringLiteral("COD_EMPR = 1 AND COD_CADE = 1 AND COD_EMPL = 301")), 1);
}

TEST_F(MasterForm, MovingTheMasterSavesThePendingLinesFirst) {
    auto form = openForm();
    ASSERT_TRUE(form->QryNmTivar->locate(QStringLiteral("COD_CADE"), 1));
    form->addLine(401, QStringLiteral("0042"));

    // No save() is called: moving the master cursor triggers it, because the detail is about to be
    // reloaded for another chain and would lose the pending line.
    ASSERT_TRUE(form->QryNmTivar->locate(QStringLiteral("COD_CADE"), 2));

    EXPECT_EQ(count(QStringLiteral("COD_EMPR = 1 AND COD_CADE = 1 AND COD_EMPL = 401")), 1);
    // The detail followed the master to chain 2, which has no lines.
    EXPECT_EQ(form->QryDetNmTivar->recordCount(), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(MasterForm, AMoveWhoseSaveIsRefusedStaysOnTheRowWithItsLines) {
    auto a = openForm();
    auto b = openForm();
    editDescription(*a, 1, QStringLiteral("Por A"));
    ASSERT_TRUE(a->save());
    editDescription(*b, 1, QStringLiteral("Por B"));
    b->addLine(402, QStringLiteral("0042"));

    // The move needs a save, and that save is refused because A has changed the same header. The
    // error leaves locate() itself, so it arrives here and not in the errors list.
    EXPECT_THROW(b->QryNmTivar->locate(QStringLiteral("COD_CADE"), 2), platform::DatabaseError);

    EXPECT_EQ(b->QryNmTivar->fieldByName(QStringLiteral("COD_CADE"))->asInteger(), 1);
    // The two stored lines and the pending one: the detail was not reloaded.
    EXPECT_EQ(b->QryDetNmTivar->recordCount(), 3);
    EXPECT_TRUE(b->hasPendingChanges());
}

// ---------------------------------------------------------------- frame

TEST_F(MasterForm, FrameHasTheWindowsSizesScaledToTheScreen) {
    auto form = openForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The expected sizes are for 96 dots per inch. At 120 the scale is 1.25, so a height of 65
    // becomes 81.25 and is rounded to 81.
    const double scale = form->logicalDpiX() / 96.0;
    const auto px = [scale](int v) { return qRound(v * scale); };
    struct Part {
        QWidget* widget;
        QRect expected; // within its parent; a negative left or top is not checked
    };
    const QList<Part> parts{
        {form->GridPanel1, {0, -1, 784, 65}},  {form->PnlMenu, {0, 0, 597, 65}},
        {form->PnlWendax, {598, 0, 186, 65}},  {form->PnlFrmPrncpal, {0, -1, 784, 322}},
        {form->Panel2, {1, 1, 782, 320}},      {form->PnlGrdFrm, {2, 2, 778, 255}},
        {form->pnlAuditor, {2, 257, 778, 38}}, {form->PnlStatus, {2, 295, 778, 23}},
        {form->DBGFrm, {6, 6, 766, 243}},
    };
    for (const Part& p : parts) {
        SCOPED_TRACE(p.widget->objectName().toStdString());
        const QRect g = p.widget->geometry();
        if (p.expected.left() >= 0) {
            EXPECT_EQ(g.left(), px(p.expected.left()));
        }
        if (p.expected.top() >= 0) {
            EXPECT_EQ(g.top(), px(p.expected.top()));
        }
        EXPECT_EQ(g.size(), QSize(px(p.expected.width()), px(p.expected.height())));
    }
    EXPECT_EQ(form->ImgWendax->height(), px(61));
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height, hence
    // the + 1. The 387 is 65 for the upper panel and 322 for the lower, so the two must meet
    // without a gap.
    EXPECT_EQ(form->PnlFrmPrncpal->geometry().bottom() - form->GridPanel1->geometry().top() + 1, px(387));
    EXPECT_EQ(form->spbReporte->toolTip(), QStringLiteral("Reporte"));
    EXPECT_EQ(form->spbPreview->toolTip(), QStringLiteral("Vista previa"));
    EXPECT_FALSE(form->spbPreview->icon().isNull());
}

// ---------------------------------------------------------------- keyboard and closing

TEST_F(MasterForm, KeyboardSwitchesViewsAndRunsTheRecordCommands) {
    auto form = openForm();
    showActive(*form);
    QWidget* list = form->DBGFrm;
    list->setFocus();

    QTest::keyClick(list, Qt::Key_F3);
    EXPECT_TRUE(form->isRecordView());
    QTest::keyClick(form->DBEdit2, Qt::Key_F3);
    EXPECT_FALSE(form->isRecordView());
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(form->isRecordView());
    // Escape depends on the state: while browsing it returns to the list, and during an edit, as
    // further below, it cancels the edit.
    QTest::keyClick(form->DBEdit2, Qt::Key_Escape);
    EXPECT_FALSE(form->isRecordView());

    QTest::keyClick(list, Qt::Key_F2);
    EXPECT_EQ(form->QryNmTivar->state(), platform::DataSetState::Edit);
    EXPECT_EQ(form->LblModo->text(), QStringLiteral("Edición"));
    QTest::keyClick(form->DBEdit2, Qt::Key_Escape);
    EXPECT_EQ(form->QryNmTivar->state(), platform::DataSetState::Browse);

    QTest::keyClick(list, Qt::Key_Insert);
    EXPECT_TRUE(form->isRecordView());
    EXPECT_EQ(form->QryNmTivar->state(), platform::DataSetState::Insert);
    EXPECT_EQ(form->LblModo->text(), QStringLiteral("Inserción"));
    form->DBEdit2->setFocus();
    QTest::keyClicks(form->DBEdit2, QStringLiteral("Tecleada"));
    // The text has only been typed, not posted, so the shortcut must take the editor's content
    // into the row and post it before saving. The new chain gets number 3, one more than the
    // largest.
    QTest::keyClick(form->DBEdit2, Qt::Key_S, Qt::ControlModifier);

    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(description(1, 3), QStringLiteral("Tecleada"));
    EXPECT_EQ(form->LblModo->text(), QStringLiteral("Consulta"));
    EXPECT_EQ(form->LblEstado->text(), QStringLiteral("Adición"));
}

// Answers the same question twice, first refusing and then accepting. Chain 1 has three rows, the
// header and two lines, and they must all stay or all go; the deletion is stored without a
// separate save.
TEST_F(MasterForm, DeleteAsksAndTakesTheChainsLinesAlong) {
    auto form = openForm();
    showActive(*form);
    ASSERT_TRUE(form->QryNmTivar->locate(QStringLiteral("COD_CADE"), 1));
    form->DBGFrm->setFocus();

    messages.setAnswer(MessageResult::Cancel);
    QTest::keyClick(form->DBGFrm, Qt::Key_Delete);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("¿Borrar el registro?")});
    EXPECT_EQ(count(QStringLiteral("COD_EMPR = 1 AND COD_CADE = 1")), 3);

    messages.setAnswer(MessageResult::Ok);
    QTest::keyClick(form->DBGFrm, Qt::Key_Delete);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("COD_EMPR = 1 AND COD_CADE = 1")), 0);
    EXPECT_EQ(count(QStringLiteral("COD_EMPR = 1 AND COD_CADE = 2")), 1);
    EXPECT_EQ(form->QryNmTivar->recordCount(), 1);
}

// A refused close keeps both the window and the edit, so the second attempt has to ask again,
// which makes two messages in total.
TEST_F(MasterForm, ClosingWithUnsavedChangesAsksFirst) {
    auto form = openForm();
    showActive(*form);
    editDescription(*form, 1, QStringLiteral("Sin grabar"));

    messages.setAnswer(MessageResult::Cancel);
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    messages.setAnswer(MessageResult::Yes);
    EXPECT_TRUE(form->close());
    EXPECT_EQ(messages.messages().size(), 2);
    EXPECT_EQ(description(1, 1), QStringLiteral("Sin grabar"));
}

// ---------------------------------------------------------------- paths that read the master again

struct ReloadPath {
    const char* name;
    // False where the form has to go whatever the answer: the question then offers only Yes and
    // No.
    bool canRefuse;
    std::function<void(ChainForm&)> run;
};

// Ways of leaving or rereading the master, run by one test so that they all treat unsaved work
// alike.
const ReloadPath reloadPaths[] = {
    {"filter bar", true,
     [](ChainForm& form) {
         // The criteria form is accepted as it comes.
         QTimer::singleShot(0, [] {
             // The timer is queued before the click because an open modal dialog would hold the
             // click until it is closed. After a Cancel no criteria dialog appears, so finding
             // none is a normal case.
             if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                 dialog->accept();
         });
         QTest::mouseClick(form.DBQbe1, Qt::LeftButton);
     }},
    {"refresh", true, [](ChainForm& form) { form.WNvgdrFrm->click(platform::DBNavigator::Refresh); }},
    {"company change", true,
     [](ChainForm& form) {
         form.cmbEmpresa->setFocus();
         QTest::keyClick(form.cmbEmpresa, Qt::Key_Down);
     }},
    {"close", true, [](ChainForm& form) { form.close(); }},
    {"unload", false, [](ChainForm& form) { form.closeForUnload(); }},
};

// Four paths are tried with three answers and the unload with two, fourteen rounds in all, each
// with a new form.
TEST_F(MasterForm, EveryPathThatReadsTheMasterAgainAsksAboutANewChainAndItsLine) {
    for (const ReloadPath& path : reloadPaths)
        for (MessageResult answer : {MessageResult::Cancel, MessageResult::No, MessageResult::Yes}) {
            if (answer == MessageResult::Cancel && !path.canRefuse)
                continue;
            SCOPED_TRACE(::testing::Message() << path.name << ", answer " << int(answer));
            // The rounds answered Yes store chain 3. Removing it makes 3 the next number again,
            // which the counts below rely on.
            db.exec(QStringLiteral("DELETE FROM NM_TIVAR WHERE COD_CADE = 3"));
            platform::application().tag = 0;
            auto form = openForm();
            showActive(*form);
            form->addHeader(QStringLiteral("Nueva"));
            form->addLine(101, QStringLiteral("0042"));
            messages.clear();
            errors.clear();
            messages.setAnswer(answer);

            path.run(*form);

            // Header and line are pending in two data sets, yet the user must be asked only once.
            ASSERT_EQ(messages.messages().size(), 1) << messages.texts().join(u'\n').toStdString();
            EXPECT_EQ(messages.messages()[0].buttons, path.canRefuse ? platform::MessageButtons::YesNoCancel
                                                                     : platform::MessageButtons::YesNo);
            EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
            const int saved = count(QStringLiteral("COD_EMPR = 1 AND COD_CADE = 3"));
            if (answer == MessageResult::Cancel) {
                EXPECT_TRUE(form->isVisible());
                EXPECT_EQ(platform::application().tag, 1);
                EXPECT_EQ(form->cmbEmpresa->currentCode(), QStringLiteral("1"));
                EXPECT_TRUE(form->hasPendingChanges());
                // The two stored chains and the new one, still the current record with its line;
                // the master has not been read again.
                EXPECT_EQ(form->QryNmTivar->recordCount(), 3);
                EXPECT_EQ(form->QryNmTivar->fieldByName(QStringLiteral("COD_CADE"))->asInteger(), 3);
                EXPECT_EQ(form->QryDetNmTivar->recordCount(), 1);
                EXPECT_EQ(saved, 0);
            } else {
                EXPECT_FALSE(form->hasPendingChanges());
                // Yes stores the header and its line together, two rows; No stores neither.
                EXPECT_EQ(saved, answer == MessageResult::Yes ? 2 : 0);
            }
        }
}

// ---------------------------------------------------------------- notes

TEST_F(MasterForm, NotesBelongToTheCurrentRecordAndKeepTheirTextAsTyped) {
    auto form = openForm();
    TWNotas& notes = *form->NotasWendax;
    ASSERT_TRUE(form->QryNmTivar->locate(QStringLiteral("COD_CADE"), 1));
    // The quotes would end an SQL text literal early, so getting the note back unchanged shows
    // that they are handled as content.
    const QString hostile = QStringLiteral("Revisar x' OR '1'='1");

    notes.addNote(hostile, true);
    notes.addNote(QStringLiteral("Segunda nota"), false);

    const QList<Nota> list = notes.notas();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].texto, hostile);
    EXPECT_TRUE(list[0].alerta);
    EXPECT_EQ(list[0].usuario, QStringLiteral("CLERK1"));
    EXPECT_NE(list[0].codigo, list[1].codigo);
    // The key value joins company and chain with a bar, so 1|1 is chain 1 of company 1.
    EXPECT_EQ(value(QStringLiteral(
                        "SELECT COUNT(*) FROM GN_NOTAS WHERE VAL_LLAV = '1|1' AND CAM_LLAV = 'COD_EMPR'"))
                  .toInt(),
              2);

    // The button's dialog lists them and adds one more.
    int listed = -1;
    // The click below does not return while the dialog is open, so the steps inside it are queued
    // beforehand. The list is counted after adding: two earlier notes and this one make 3.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TFrmNotas*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->MemNota, QStringLiteral("Desde la ventana"));
        QTest::mouseClick(dialog->BtnAgregar, Qt::LeftButton);
        listed = dialog->GrdNotas->rowCount();
        QTest::mouseClick(dialog->BtnCerrar, Qt::LeftButton);
    });
    QTest::mouseClick(&notes, Qt::LeftButton);
    EXPECT_EQ(listed, 3);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    ASSERT_TRUE(form->QryNmTivar->locate(QStringLiteral("COD_CADE"), 2));
    EXPECT_TRUE(notes.notas().isEmpty());
    // A row still being inserted has no stored key to which a note could belong.
    form->QryNmTivar->append();
    EXPECT_THROW(notes.addNote(QStringLiteral("Antes de grabar"), false), platform::DatabaseError);
    // Posted but not saved, the chain may still be renumbered or dropped: its note would go to whichever
    // chain gets the number.
    form->QryNmTivar->fieldByName(QStringLiteral("DES_CADE"))->setValue(QStringLiteral("Nueva"));
    form->QryNmTivar->post();
    const int notesBefore = value(QStringLiteral("SELECT COUNT(*) FROM GN_NOTAS")).toInt();
    EXPECT_THROW(notes.addNote(QStringLiteral("Antes de grabar"), false), platform::DatabaseError);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM GN_NOTAS")).toInt(), notesBefore);
    ASSERT_TRUE(form->save());
    // The same call that was refused twice now succeeds, because the save has settled the chain's
    // number.
    notes.addNote(QStringLiteral("Ya grabada"), false);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM GN_NOTAS")).toInt(), notesBefore + 1);
}

// A chain's save on PostgreSQL goes in one round trip; the note's write that follows goes on its own.
TEST_F(MasterForm, ANoteAddedRightAfterASaveIsStored) {
    auto form = openForm();
    editDescription(*form, 1, QStringLiteral("Cambiada"));
    ASSERT_TRUE(form->save());
    form->NotasWendax->addNote(QStringLiteral("Después de grabar"), false);
    EXPECT_EQ(value(QStringLiteral("SELECT TEX_NOTA FROM GN_NOTAS WHERE VAL_LLAV = '1|1'")).toString(),
              QStringLiteral("Después de grabar"));
    // Checks that the note's write did not undo or replace the save before it.
    EXPECT_EQ(description(1, 1), QStringLiteral("Cambiada"));
}

// Chain numbers are the largest + 1: a deleted chain's notes would greet the next chain of its number.
// They go with the chain (under either button's key), and only they.
TEST_F(MasterForm, ADeletedChainTakesItsNotesAndTheNextChainOfItsNumberStartsWithNone) {
    auto form = openForm();
    ASSERT_TRUE(form->QryNmTivar->locate(QStringLiteral("COD_CADE"), 2));
    form->NotasWendax->addNote(QStringLiteral("Revisar antes de ejecutar"), true);
    // Numbers the note from the largest one present. On an empty table MAX gives NULL and not a
    // number, so the addNote() above has to come first.
    const auto note = [&](const char* formName, const char* key) {
        db.exec(
            QStringLiteral("INSERT INTO GN_NOTAS (COD_NOTA, NOM_FORM, CAM_LLAV, VAL_LLAV, TEX_NOTA) "
                           "VALUES ((SELECT MAX(COD_NOTA) + 1 FROM GN_NOTAS), '%1', 'COD_EMPR', '%2', 'x')")
                .arg(QLatin1String(formName), QLatin1String(key)));
    };
    note("FrmNmTivar", "1|2|-1"); // the record panel's button keys the line number too
    // These must survive: another chain, another company, a chain whose number merely begins with
    // 2, and the same key under another form's name. They guard against a deletion that matches
    // too loosely.
    note("FrmNmTivar", "1|1");
    note("FrmNmTivar", "2|2");
    note("FrmNmTivar", "1|22");
    note("Otra", "1|2");
    const auto notesOf = [&](const char* key) {
        return value(QStringLiteral("SELECT COUNT(*) FROM GN_NOTAS WHERE VAL_LLAV = '%1'")
                         .arg(QLatin1String(key)))
            .toInt();
    };

    ASSERT_TRUE(form->QryNmTivar->locate(QStringLiteral("COD_CADE"), 2));
    form->QryNmTivar->remove();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("COD_EMPR = 1 AND COD_CADE = 2")), 0);
    EXPECT_EQ(notesOf("1|2|-1"), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM GN_NOTAS WHERE VAL_LLAV = '1|2' AND NOM_FORM = "
                                   "'FrmNmTivar'"))
                  .toInt(),
              0);
    // Only the row stored under the name Otra is left, so the note added through the button is
    // gone as well.
    EXPECT_EQ(notesOf("1|2"), 1); // another form's
    EXPECT_EQ(notesOf("1|1") + notesOf("2|2") + notesOf("1|22"), 3);

    form->addHeader(QStringLiteral("Nueva"));
    ASSERT_TRUE(form->save());
    // The premise of the last check: the number really was used again, 1 + 1 = 2.
    ASSERT_EQ(form->QryNmTivar->fieldByName(QStringLiteral("COD_CADE"))->asInteger(), 2);
    EXPECT_TRUE(form->NotasWendax->notas().isEmpty());
}

TEST_F(MasterForm, ANoteLongerThanItsColumnIsRefusedWithItsTextKeptAndAFullOneIsStoredWhole) {
    auto form = openForm();
    TWNotas& notes = *form->NotasWendax;
    ASSERT_TRUE(form->QryNmTivar->locate(QStringLiteral("COD_CADE"), 1));
    // Exactly 2000 characters but 2001 bytes in UTF-8, since the last letter takes two. Storing it
    // whole shows that the limit counts characters.
    const QString full = QString(1999, QChar(u'n')) + QChar(u'ñ');
    QString kept;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TFrmNotas*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // One character more, 2001, has to be refused. The text is read back before the dialog
        // closes, to show that the user can still shorten it.
        dialog->MemNota->setPlainText(full + QStringLiteral("x"));
        QTest::mouseClick(dialog->BtnAgregar, Qt::LeftButton);
        kept = dialog->MemNota->toPlainText();
        QTest::mouseClick(dialog->BtnCerrar, Qt::LeftButton);
    });
    QTest::mouseClick(&notes, Qt::LeftButton);
    EXPECT_EQ(errors,
              QStringList{QStringLiteral(
                  "La nota tiene 2001 caracteres y admite como máximo 2000: acórtela para agregarla.")});
    EXPECT_EQ(kept, full + QStringLiteral("x"));
    EXPECT_TRUE(notes.notas().isEmpty());

    notes.addNote(full, false);
    EXPECT_EQ(value(QStringLiteral("SELECT TEX_NOTA FROM GN_NOTAS")).toString(), full);
}

TEST_F(MasterForm, ANoteNumberedAtTheColumnsLimitIsRefusedClearlyInsteadOfCollidingForever) {
    auto form = openForm();
    TWNotas& notes = *form->NotasWendax;
    ASSERT_TRUE(form->QryNmTivar->locate(QStringLiteral("COD_CADE"), 1));
    // The note belongs to another form, yet it blocks this one: the numbers run through the whole
    // table, so the next would be 2147483648.
    db.exec(QStringLiteral("INSERT INTO GN_NOTAS (COD_NOTA, NOM_FORM, CAM_LLAV, VAL_LLAV, TEX_NOTA) "
                           "VALUES (2147483647, 'Otra', 'COD_EMPR', '1', 'al límite')"));
    try {
        notes.addNote(QStringLiteral("Una más"), false);
        // Records the failure without leaving the test, so the row count below is still checked.
        ADD_FAILURE() << "a number past the column's limit was not refused";
    } catch (const platform::DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("llegó a su límite (2147483647)")))
            << e.message().toStdString();
    }
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM GN_NOTAS")).toInt(), 1);
}

} // namespace
