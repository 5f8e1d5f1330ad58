/*
 * Prepares the demo database and session for each window test, loads the module on request and
 * drives its window the way a person would. Modal windows hold up the code that opens them, so two
 * helpers poll with a timer that keeps firing inside the modal event loop. The accessors for
 * headers and lines reach through the module's globals, so load() has to come before them.
 */
#include "WindowFixture.h"

#include "data/TDtmNmTivar.h"
#include "db/DemoDatabase.h"
#include "host/ModuleLoader.h"
#include "platform/data/DataSet.h"
#include "platform/report/preview/PreviewWindow.h"
#include "platform/runtime/Application.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/session/SessionGlobals.h"
#include "window/TFrmNmTivar.h"

#include "platform/controls/DBGrid.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolButton>

int whileModal(const std::function<void()>& action, const std::function<void(QDialog&)>& step) {
    int count = 0;
    QPointer<QDialog> handled; // the dialog being handled, until it closes
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            // Forgetting the dialog once none is up lets the same object count again when it is
            // shown a second time.
            handled = nullptr;
            return;
        }
        // A dialog still up at a later tick is passed over, so one showing gives one count and one
        // step.
        if (dialog == handled)
            return;
        handled = dialog;
        ++count;
        if (step)
            step(*dialog);
        // Closing the dialog ends its event loop, without which the action would not return.
        if (dialog->isVisible())
            dialog->reject();
    });
    poll.start();
    action();
    poll.stop();
    return count;
}

int whilePreview(const std::function<void()>& action,
                 const std::function<void(report::PreviewWindow&)>& step) {
    int count = 0;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* preview = qobject_cast<report::PreviewWindow*>(QApplication::activeModalWidget());
        // The preview runs events while it prepares, so ticks arrive before its pages are ready;
        // those are let pass and a later one does the work.
        if (!preview || !preview->isVisible() || preview->isPreparing())
            return;
        ++count;
        step(*preview);
        preview->reject();
    });
    poll.start();
    action();
    poll.stop();
    return count;
}

WindowFixture::WindowFixture() {
    QSqlDatabase sql = db.sql();
    demo::fillDemo(sql);
    // A database login of its own needs rows that grant it companies 1 and 2.
    if (!db.session().user.isEmpty())
        for (int company : {1, 2})
            db.exec(QStringLiteral("INSERT INTO GN_UEMPR (COD_USUA, COD_EMPR) VALUES ('%1', %2)")
                        .arg(user())
                        .arg(company));
    gStCodiUsua = QStringLiteral("CLERK1");
    // The tag holds the current company once the window is open; zero keeps one test's company
    // from reaching the next.
    platform::application().tag = 0;
    platform::application().setErrorHandler({}); // the clerk's error boxes, recorded in `messages`
}

WindowFixture::~WindowFixture() {
    // Runs before the members are destroyed, so the module goes while the database and the
    // recorder still exist.
    ModuleLoader::unload();
    platform::application().setErrorHandler({});
}

TFrmNmTivar& WindowFixture::load(const QString& company) {
    const testsupport::TestSession& s = db.session();
    ModuleLoader::load({s.protocol, s.alias, s.server, user(), s.password, company, {}, {}});
    return *FrmNmTivar;
}

QStringList WindowFixture::errors() const {
    QStringList texts;
    for (const platform::Message& m : messages.messages())
        if (m.icon == platform::MessageIcon::Error)
            texts.append(m.text);
    return texts;
}

QString WindowFixture::user() const {
    return db.session().user.isEmpty() ? QStringLiteral("CLERK1") : db.session().user;
}

platform::DataSet& WindowFixture::headers() const {
    return *DtmNmTivar->QryNmTivar;
}

platform::DataSet& WindowFixture::lines() const {
    return *DtmNmTivar->QryDetNmTivar;
}

void WindowFixture::goToChain(int chain) const {
    // A missing chain fails the test but ends only this function; the caller goes on with the list
    // not on that chain.
    ASSERT_TRUE(headers().locate(QStringLiteral("COD_CADE"), chain)) << chain;
}

void WindowFixture::showRecordView(TFrmNmTivar& w) const {
    w.show();
    QApplication::setActiveWindow(&w);
    w.showRecordView();
    QApplication::processEvents();
}

void WindowFixture::clickEllipsis(TFrmNmTivar& w, int column) {
    platform::DBGrid& grid = *w.DBGDetalle;
    // With no current cell the row is -1, and the first row is taken instead.
    const int row = std::max(0, grid.currentIndex().row());
    grid.setCurrentIndex(grid.model()->index(row, column));
    // The button follows the current cell, so the events of the move run before it is checked and
    // clicked.
    QApplication::processEvents();
    ASSERT_TRUE(grid.editButton()->isVisible());
    QTest::mouseClick(grid.editButton(), Qt::LeftButton);
}

QStringList WindowFixture::activeContracts(int company) const {
    QSqlQuery q(db.sql());
    q.exec(QStringLiteral("SELECT COD_EMPL, NRO_CONT FROM NM_CONTR WHERE IND_ACTI = 'A' AND COD_EMPR = %1 "
                          "ORDER BY COD_EMPL, NRO_CONT")
               .arg(company));
    QStringList result;
    // The employee number is written without decimals or exponent, so employee 1001 with contract
    // 7 gives "1001|7". Callers split at the first bar.
    while (q.next())
        result << QString::number(q.value(0).toDouble(), 'f', 0) + u'|' + q.value(1).toString();
    return result;
}
