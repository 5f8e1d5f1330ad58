/*
 * Drives ModuleLoader inside the test process and checks what it leaves in the session globals, in
 * the four module objects and in the window size. Those globals and the application object are
 * shared by all the tests, so the fixture's TearDown removes the creation hook and unloads the
 * module after each one. A normal path is load, then resizing through the loader, then unload;
 * other tests break that order or make a creation fail on purpose.
 */
#include "host/ModuleLoader.h"
#include "data/TDtmNmTivar.h"
#include "host/QtPrint.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/Errors.h"
#include "report/TDtmReporte.h"
#include "suite/session/SessionGlobals.h"
#include "support/DemoTestDatabase.h"
#include "valuelist/TCaptura.h"
#include "window/TFrmNmTivar.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// The window opens on a real database, so the session names one with the demo data.
const testsupport::DemoTestDatabase& database() {
    // Built on the first call and kept until the program ends, so all the tests share one
    // database.
    static const testsupport::DemoTestDatabase db({u"ana"_qs});
    return db;
}

// The values are matched to the fields by position, so a change in the order of LoadParams must be
// followed here. Each call returns a new object, which lets a test alter one field without
// touching the others.
LoadParams session() {
    return {u"sqlite"_qs, u"alias"_qs, database().session().server, u"ana"_qs, u"secreto"_qs,
            u"1"_qs,      {},          u"3.1;2024-05-01"_qs};
}

class ModuleLoaderTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Runs even after a failed assertion, so a hook that throws cannot reach the next test.
        platform::application().setCreationHook({});
        ModuleLoader::unload();
    }

    static void failCreationOf(const QString& objectName) {
        // The name is captured by value because the hook is called long after this function has
        // returned.
        platform::application().setCreationHook([objectName](QObject& object) {
            if (object.objectName() == objectName)
                throw platform::Error(u"no se pudo crear "_qs + objectName);
        });
    }
};

TEST_F(ModuleLoaderTest, LoadStoresTheSessionCreatesTheFourObjectsAndReturnsTheWindow) {
    // Stale values, so the checks below prove that load overwrites them.
    gStServerGUID = u"old"_qs;
    gStPublicKeyToken = u"old"_qs;
    const std::uintptr_t id = ModuleLoader::load(session());

    EXPECT_EQ(gStProtocolo, u"sqlite"_qs);
    EXPECT_EQ(gStAliasCnx, u"alias"_qs);
    EXPECT_EQ(gStParSrv, database().session().server);
    EXPECT_EQ(gStParUsu, u"ana"_qs);
    EXPECT_EQ(gStParPas, u"secreto"_qs);
    EXPECT_EQ(gStParEmp, u"1"_qs);
    EXPECT_EQ(gStServerGUID, u"{5B1E90D4-7C2A-4F63-8E05-19D4A6C3B277}"_qs);
    EXPECT_EQ(gStServerName, u"WNmTivar.WNmTivarDmr"_qs);
    EXPECT_EQ(gStServerGUIDNet, u"{E8A07F31-6D92-4B5C-A71F-0C3E58D2694B}"_qs);
    EXPECT_EQ(gStServerNameNet, u"WNmTivarBD.WNmTivar"_qs);
    EXPECT_EQ(gStPublicKeyToken, u"5e0a7b24c6d19f83"_qs);

    ASSERT_TRUE(DtmNmTivar && DtmReporte && FrmNmTivar && Captura);
    EXPECT_EQ(gFrmPrincipal, FrmNmTivar);
    // QWidget::find looks up a native window id among this process's widgets, which proves that
    // the returned number is the id of this very window.
    EXPECT_EQ(QWidget::find(static_cast<WId>(id)), FrmNmTivar.data());
    const QList<QObject*> owned = platform::application().ownedObjects();
    for (QObject* object : {static_cast<QObject*>(DtmNmTivar), static_cast<QObject*>(DtmReporte),
                            static_cast<QObject*>(FrmNmTivar), static_cast<QObject*>(Captura)})
        EXPECT_TRUE(owned.contains(object)) << object->objectName().toStdString();

    ModuleLoader::unload();
    EXPECT_FALSE(DtmNmTivar || DtmReporte || FrmNmTivar || Captura || gFrmPrincipal);
}

TEST_F(ModuleLoaderTest, SplitsTheClientVersionAndDateAtTheFirstSemicolon) {
    const struct {
        const char16_t* client;
        const char16_t* version;
        const char16_t* date;
    } cases[] = {
        {u"3.1;2024-05-01", u"3.1", u"2024-05-01"},
        {u" 3.1 ; 01/05/2024 ", u" 3.1 ", u" 01/05/2024 "},
        {u"3.1", u"3.1", u""},
        {u"3.1;", u"3.1", u""},
        {u";2024", u"", u"2024"},
        {u"", u"", u""},
        {u"a;b;c", u"a", u"b;c"},
    };
    // The loads follow each other without an unload, so a client text without a semicolon must
    // also clear the date left by the previous row. Blanks around the parts are kept, and "a;b;c"
    // gives "a" and "b;c".
    for (const auto& c : cases) {
        LoadParams params = session();
        params.client = QString::fromUtf16(c.client);
        ModuleLoader::load(params);
        EXPECT_EQ(gStVersionCliente, QString::fromUtf16(c.version)) << params.client.toStdString();
        EXPECT_EQ(gStFechaCliente, QString::fromUtf16(c.date)) << params.client.toStdString();
    }
}

TEST_F(ModuleLoaderTest, BlankExtraParametersRunNoParser) {
    // The address of this list shows whether the parser ran, since each run points gSlParams at a
    // new list. The list is on the stack, so the parser must not free the one it replaces.
    QStringList sentinel{u"antes"_qs};
    // Tabs and control characters count as blank too, yet the text is still stored unchanged in
    // gStParHpv.
    for (const QString& blank : {QString(), u"   "_qs, u" \t\x01 "_qs}) {
        gSlParams = &sentinel;
        LoadParams params = session();
        params.extraParams = blank;
        ModuleLoader::load(params);
        EXPECT_EQ(gSlParams, &sentinel);
        EXPECT_EQ(gStParHpv, blank);
    }
    LoadParams params = session();
    params.extraParams = u" x \"AND a=1\""_qs;
    ModuleLoader::load(params);
    ASSERT_NE(gSlParams, &sentinel);
    // The leading blank yields an empty first entry. The quoted condition is not in the list; it
    // replaces the raw text in gStParHpv.
    EXPECT_EQ(*gSlParams, QStringList{u""_qs} << u"x"_qs);
    EXPECT_EQ(gStParHpv, u"AND a=1"_qs);
}

TEST_F(ModuleLoaderTest, AFailedCreationKeepsWhatWasCreatedBeforeAndUnloadFreesExactlyThat) {
    const char16_t* order[] = {u"DtmNmTivar", u"DtmReporte", u"FrmNmTivar", u"Captura"};
    // Fails each creation in turn. With failing at 2, the two data modules exist while the window
    // and Captura are null.
    for (int failing = 0; failing < 4; ++failing) {
        failCreationOf(QString::fromUtf16(order[failing]));
        EXPECT_THROW(ModuleLoader::load(session()), platform::Error);
        const QObject* refs[] = {DtmNmTivar, DtmReporte, FrmNmTivar, Captura};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(refs[i] != nullptr, i < failing) << "failing " << failing << ", object " << i;
        // Null even when only Captura fails and the window already exists, so the main window is
        // published only after all four creations succeed.
        EXPECT_TRUE(gFrmPrincipal.isNull());

        // These copies watch the objects themselves. They turn null only on destruction, so unload
        // cannot pass by just clearing its globals.
        const QPointer<TDtmNmTivar> dataModule = DtmNmTivar;
        const QPointer<TDtmReporte> reportModule = DtmReporte;
        ModuleLoader::unload();
        EXPECT_TRUE(dataModule.isNull() && reportModule.isNull());
        EXPECT_TRUE(platform::application().ownedObjects().isEmpty());
    }
}

TEST_F(ModuleLoaderTest, CallsOutOfOrderNeverTouchAFreedWindow) {
    ModuleLoader::unload(); // before any load
    // With no window present, the resizing calls must simply return.
    ModuleLoader::cambiarAltura(100);
    ModuleLoader::cambiarTamano(100, 200);

    ModuleLoader::load(session());
    const QPointer<TFrmNmTivar> firstWindow = FrmNmTivar;
    ModuleLoader::load(session()); // a second load without an unload replaces the objects
    EXPECT_TRUE(firstWindow.isNull());
    ASSERT_TRUE(gFrmPrincipal);
    // Four and not eight: the first set was freed, not merely forgotten.
    EXPECT_EQ(platform::application().ownedObjects().size(), 4);

    // gFrmPrincipal becomes null by itself when the window dies. The other three objects remain
    // for unload to free.
    delete FrmNmTivar.data(); // the host may free the window with its own frame
    EXPECT_TRUE(gFrmPrincipal.isNull());
    ModuleLoader::cambiarTamano(300, 400);
    ModuleLoader::cambiarAltura(50);
    ModuleLoader::unload();
    ModuleLoader::unload();
    ModuleLoader::cambiarTamano(300, 400);
    EXPECT_TRUE(platform::application().ownedObjects().isEmpty());
}

TEST_F(ModuleLoaderTest, TextSizesResizeAsNumbersDoAndABadTextResizesNothing) {
    ModuleLoader::load(session());
    ModuleLoader::cambiarTamano(800, 600);
    const QSize bySize = gFrmPrincipal->size();
    // Moves away from 800 by 600 first, so the text call has to resize for the comparison to hold.
    ModuleLoader::cambiarTamano(300, 200);
    ModuleLoader::cambiarTamano(u"800"_qs, u"600"_qs);
    EXPECT_EQ(gFrmPrincipal->size(), bySize);

    ModuleLoader::cambiarAltura(500);
    const QSize afterHeight = gFrmPrincipal->size();
    EXPECT_EQ(afterHeight.height(), 500);
    try {
        ModuleLoader::cambiarTamano(u"x"_qs, u"y"_qs);
        ADD_FAILURE() << "no error";
    } catch (const platform::ConversionError& error) {
        EXPECT_EQ(error.message(), u"'x' no es un valor entero válido"_qs); // the first text is checked first
    }
    // The first text is valid here, so an unchanged size shows that both texts are converted
    // before anything is resized.
    EXPECT_THROW(ModuleLoader::cambiarTamano(u"700"_qs, u"x"_qs), platform::ConversionError);
    EXPECT_EQ(gFrmPrincipal->size(), afterHeight);
}

} // namespace
