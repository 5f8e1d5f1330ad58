#include "host/QtPrint.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/ComString.h"
#include "platform/runtime/Errors.h"
#include "report/ChainReport.h"
#include "suite/session/SessionGlobals.h"
#include "wnmtivar/WNmTivar.h"

#include "support/DemoTestDatabase.h"
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QWidget>
#include <dlfcn.h>
#include <malloc.h>
#include <string>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of live bytes (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <gtest/gtest.h>

namespace {

using platform::BSTR;

// The entry points' types as a host takes them, from the public header.
using LoadDll = WNmTivar_WOpLoadDllFn;
using LoadDllW = WNmTivar_WOpLoadDllWFn;
using UnloadDll = WNmTivar_WOpUnLoadDllFn;
using RegisterGetter = WNmTivar_RegisterGetterFn;
using StandardGetter = WNmTivar_StandardGetterFn;
using ResizeHeight = WNmTivar_CambiarAlturaFn;
using Resize = WNmTivar_CambiarTamanoFn;
using ResizeText = WNmTivar_CambiarTamanoWFn;

// A C++ host hands a runtime string over as the address of its QString.
const WNmTivarRuntimeString* runtime(const QString& text) {
    return reinterpret_cast<const WNmTivarRuntimeString*>(&text);
}

const QStringList kExports = {u"WOpLoadDll"_qs,        u"WOpLoadDllW"_qs,       u"WOpUnLoadDll"_qs,
                              u"getServerGuidNet"_qs,  u"getServerNameNet"_qs,  u"getServerPublicT"_qs,
                              u"getServerGuidNetW"_qs, u"getServerNameNetW"_qs, u"getServerPublicTW"_qs,
                              u"CambiarAltura"_qs,     u"CambiarTamano"_qs,     u"CambiarTamanoW"_qs};

QString modulePath() {
    return qEnvironmentVariable("WX_BUILD_DIR") + u"/lib/wnmtivar/libWNmTivar.so"_qs;
}

// The built module, loaded once for the whole binary as the host loads it.
class Module {
public:
    static Module& get() {
        static Module module;
        return module;
    }
    template <class F> F fn(const char* name) const {
        auto f = reinterpret_cast<F>(dlsym(handle_, name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    bool loaded() const { return handle_ != nullptr; }

private:
    Module()
        : handle_(dlopen(modulePath().toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL)) {}
    void* handle_;
};

// Bytes the allocator holds for the program: the sanitizer's own count under it, glibc's otherwise.
long long liveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
#endif
}

// The session globals that a load writes, for comparing two loads.
QStringList sessionSnapshot() {
    return {gStProtocolo,  gStAliasCnx,      gStParSrv,         gStParUsu,         gStParPas,
            gStParEmp,     gStParHpv,        gStVersionCliente, gStFechaCliente,   gStServerGUID,
            gStServerName, gStServerGUIDNet, gStServerNameNet,  gStPublicKeyToken, gSlParams->join(u'|')};
}

// The window opens on a real database, so the session names one with the demo data.
const testsupport::DemoTestDatabase& database() {
    static const testsupport::DemoTestDatabase db({u"ana"_qs});
    return db;
}

QStringList sessionValues() {
    return {u"sqlite"_qs,  u"nomina"_qs, database().session().server,           u"ana"_qs,
            u"secreto"_qs, u"7"_qs,      u"uno \"dos tres\" and COD_EMPL=5"_qs, u"3.1 ; 2024-05-01"_qs};
}

class EntryPoints : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Module::get().loaded()) << dlerror(); }
    void TearDown() override {
        platform::application().setCreationHook({});
        unload();
    }

    std::uintptr_t loadW() {
        const QStringList v = sessionValues();
        auto u = [&](int i) { return reinterpret_cast<const char16_t*>(v[i].utf16()); };
        return Module::get().fn<LoadDllW>("WOpLoadDllW")(0, u(0), u(1), u(2), u(3), u(4), u(5), u(6), u(7));
    }
    std::uintptr_t loadBstr() {
        BSTR s[8];
        const QStringList v = sessionValues();
        for (int i = 0; i < 8; ++i)
            s[i] = platform::SysAllocString(reinterpret_cast<const char16_t*>(v[i].utf16()));
        const std::uintptr_t id =
            Module::get().fn<LoadDll>("WOpLoadDll")(42, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
        for (BSTR text : s)
            platform::SysFreeString(text); // the host keeps ownership of what it passes
        return id;
    }
    void unload() { Module::get().fn<UnloadDll>("WOpUnLoadDll")(); }

    static QWidget* window(std::uintptr_t id) { return QWidget::find(static_cast<WId>(id)); }
};

TEST_F(EntryPoints, TheModuleExportsExactlyTheTwelveNames) {
    QProcess nm;
    nm.start(u"nm"_qs, {u"-D"_qs, u"--defined-only"_qs, modulePath()});
    ASSERT_TRUE(nm.waitForFinished(30000));
    ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
    QStringList names;
    for (const QString& line :
         QString::fromLocal8Bit(nm.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        names << line.section(u' ', -1);
    names.sort();
    QStringList expected = kExports;
    expected.sort();
    EXPECT_EQ(names, expected);
}

TEST_F(EntryPoints, BothLoadVariantsLeaveTheSameGlobalsAndReturnTheChainWindow) {
    const std::uintptr_t first = loadBstr();
    const QStringList afterBstr = sessionSnapshot();
    ASSERT_NE(window(first), nullptr);
    const QString firstClass = QString::fromUtf8(window(first)->metaObject()->className());
    unload();
    EXPECT_EQ(window(first), nullptr);

    gStServerGUID = u"otro"_qs;
    const std::uintptr_t second = loadW();
    EXPECT_EQ(sessionSnapshot(), afterBstr);
    ASSERT_NE(window(second), nullptr);
    EXPECT_EQ(QString::fromUtf8(window(second)->metaObject()->className()), firstClass);
    EXPECT_EQ(firstClass, u"TFrmNmTivar"_qs);
    EXPECT_EQ(window(second)->objectName(), u"FrmNmTivar"_qs);

    EXPECT_EQ(afterBstr,
              (QStringList{u"sqlite"_qs, u"nomina"_qs, database().session().server, u"ana"_qs, u"secreto"_qs,
                           u"7"_qs, u"and"_qs, u"3.1 "_qs, u" 2024-05-01"_qs,
                           u"{5B1E90D4-7C2A-4F63-8E05-19D4A6C3B277}"_qs, u"WNmTivar.WNmTivarDmr"_qs,
                           u"{E8A07F31-6D92-4B5C-A71F-0C3E58D2694B}"_qs, u"WNmTivarBD.WNmTivar"_qs,
                           u"5e0a7b24c6d19f83"_qs, u"uno|dos tres|COD_EMPL=5"_qs}));
}

TEST_F(EntryPoints, NullAndEmptyStringsAreStoredAsEmpty) {
    BSTR empty = platform::SysAllocString(u"");
    // Without a database the window cannot open: the error leaves the entry point, after the globals.
    EXPECT_THROW(Module::get().fn<LoadDll>("WOpLoadDll")(0, nullptr, empty, nullptr, empty, nullptr, empty,
                                                         nullptr, nullptr),
                 std::exception);
    platform::SysFreeString(empty);
    for (const QString* global : {&gStProtocolo, &gStAliasCnx, &gStParSrv, &gStParUsu, &gStParPas, &gStParEmp,
                                  &gStParHpv, &gStVersionCliente, &gStFechaCliente})
        EXPECT_TRUE(global->isEmpty());
}

TEST_F(EntryPoints, GettersAnswerTheSameBeforeTheLoadAndAfterTheUnload) {
    const struct {
        const char* registerName;
        const char* standardName;
        const char16_t* value;
    } getters[] = {
        {"getServerGuidNet", "getServerGuidNetW", u"{E8A07F31-6D92-4B5C-A71F-0C3E58D2694B}"},
        {"getServerNameNet", "getServerNameNetW", u"WNmTivarBD.WNmTivar"},
        {"getServerPublicT", "getServerPublicTW", u"5e0a7b24c6d19f83"},
    };
    const auto check = [&] {
        for (const auto& g : getters) {
            BSTR variable =
                platform::SysAllocString(u"lo que había antes"); // replaced and freed by the getter
            Module::get().fn<RegisterGetter>(g.registerName)(&variable);
            EXPECT_EQ(platform::fromBstr(variable), QString::fromUtf16(g.value)) << g.registerName;
            platform::SysFreeString(variable);

            const char16_t* pointer = nullptr;
            const char16_t* result = Module::get().fn<StandardGetter>(g.standardName)(&pointer);
            EXPECT_EQ(result, pointer);
            EXPECT_EQ(QString::fromUtf16(result), QString::fromUtf16(g.value)) << g.standardName;
        }
    };
    unload(); // before any load, an unload does nothing
    check();
    loadW();
    unload();
    check();
}

TEST_F(EntryPoints, ResizeTextsAreConvertedFirstThenSecond) {
    const std::uintptr_t id = loadW();
    QWidget* w = window(id);
    Module::get().fn<Resize>("CambiarTamano")(800, 600);
    const QSize bySize = w->size();
    Module::get().fn<Resize>("CambiarTamano")(320, 240);
    const QString width = u"800"_qs, height = u"600"_qs, bad = u"x"_qs;
    Module::get().fn<ResizeText>("CambiarTamanoW")(runtime(width), runtime(height));
    EXPECT_EQ(w->size(), bySize);

    Module::get().fn<ResizeHeight>("CambiarAltura")(450);
    const QSize before = w->size();
    EXPECT_EQ(before.height(), 450);
    EXPECT_THROW(Module::get().fn<ResizeText>("CambiarTamanoW")(runtime(width), runtime(bad)),
                 platform::ConversionError);
    EXPECT_EQ(w->size(), before);
}

TEST_F(EntryPoints, AFailedWindowLeavesTheLoadAndTheUnloadFreesTheDataModules) {
    platform::application().setCreationHook([](QObject& object) {
        if (object.objectName() == u"FrmNmTivar"_qs)
            throw platform::Error(u"la ventana no se pudo crear"_qs);
    });
    EXPECT_THROW(loadW(), platform::Error);
    QStringList alive;
    for (QObject* object : platform::application().ownedObjects())
        alive << object->objectName();
    EXPECT_EQ(alive, (QStringList{u"DtmNmTivar"_qs, u"DtmReporte"_qs}));
    unload();
    EXPECT_TRUE(platform::application().ownedObjects().isEmpty());
}

TEST_F(EntryPoints, LoadsAndUnloadsKeepNoMemoryWithTheWindowShownOrNot) {
    // Shown, the window also paints: its icons went into Qt's pixmap cache under keys of icons that die
    // with it, 7.8 KB a cycle (9 KB in all), which the unload now clears; then the names the style gave
    // the headers' pictures, which held the grids' palettes, new at each load, and which the cache keeps
    // past a clear, 2.5 KB a cycle. What is left shown is glibc's count moving, -3 to 214 bytes a cycle
    // over 14 runs (the hidden cycle 25 to 67): 1 KB a cycle is five times the most seen and 2.5 times
    // under the names' cost.
    const struct {
        bool shown;
        long long bound;
    } runs[] = {{false, 64LL * 1024}, {true, 300LL * 1024}};
    for (const auto& [shown, bound] : runs) {
        SCOPED_TRACE(shown ? "shown" : "not shown");
        const auto cycle = [&] {
            const std::uintptr_t id = loadW();
            if (shown) {
                window(id)->show();
                QCoreApplication::processEvents();
            }
            unload();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        };
        // The first cycles fill the caches that live as long as the process (fonts, styles, the driver).
        for (int i = 0; i < 20; ++i)
            cycle();
        const long long before = liveHeapBytes();
        constexpr int kCycles = 300;
        for (int i = 0; i < kCycles; ++i)
            cycle();
        const long long growth = liveHeapBytes() - before;
        // The report template's resource lives in the module: after the unload Qt holds no root into it.
        EXPECT_FALSE(QFile::exists(chainReportTemplatePath()));
        RecordProperty(shown ? "bytes_per_cycle_shown" : "bytes_per_cycle", std::to_string(growth / kCycles));
        // glibc's count rises by about 100 bytes a cycle that no allocation explains (heaptrack finds about
        // 20 bytes a cycle still allocated, the sanitizer's count none); the list or resource root that each
        // cycle kept before took 400 to 580.
        EXPECT_LT(growth, bound) << growth / kCycles << " bytes per cycle";
    }
}

} // namespace
