/*
 * Exercises the process-wide application object: creating forms through it, freeing what it owns,
 * and routing the errors that guarded code throws. createForm fills the caller's reference and
 * then runs the object's create(); the probes observe that moment or fail in it. Since the
 * application outlives a test, the fixture resets the probe's counters before each test and clears
 * the application after it. Message boxes go to a MessageRecorder while one is in scope, so the
 * tests can read what was shown.
 */
#include "platform/runtime/Application.h"
#include "host/QtPrint.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/EventGuard.h"
#include "platform/runtime/MessageBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using platform::application;

// Records into a shared log what its creation code saw, and can be told to fail.
class Probe : public QObject, public platform::Creatable {
public:
    // Address of the caller's reference, so that create() can look at what it holds at that
    // moment. SetUp leaves it alone: a test that creates a Probe sets it first, or it could still
    // point at a local of a finished test.
    static inline Probe** watched = nullptr;
    static inline bool sawItself = false;
    static inline bool fail = false;
    static inline int destroyed = 0;

    ~Probe() override { ++destroyed; }
    void create() override {
        sawItself = watched && *watched == this;
        if (fail)
            throw platform::Error(QStringLiteral("falla la creación"));
    }
};

class WidgetProbe : public QWidget, public platform::Creatable {
public:
    void create() override {}
};

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Probe::sawItself = false;
        Probe::fail = false;
        Probe::destroyed = 0;
    }
    // The hook and the handler would otherwise stay active in later tests, and the handler set
    // below captures a local of its test by reference.
    void TearDown() override {
        application().freeAll();
        application().setCreationHook({});
        application().setErrorHandler({});
    }
};

TEST_F(ApplicationTest, KnowsTheProcessExecutableByItsFullPath) {
    EXPECT_EQ(application().exeName, QCoreApplication::applicationFilePath());
    EXPECT_TRUE(QFileInfo(application().exeName).isAbsolute());
}

TEST_F(ApplicationTest, CreateFormSetsTheReferenceBeforeTheCreationCodeRuns) {
    Probe* ref = nullptr;
    Probe::watched = &ref;
    application().createForm(ref);
    EXPECT_NE(ref, nullptr);
    EXPECT_TRUE(Probe::sawItself);
    EXPECT_TRUE(application().ownedObjects().contains(ref));
}

TEST_F(ApplicationTest, AFailedCreationEmptiesTheReferenceAndDestroysTheObject) {
    Probe* ref = nullptr;
    Probe::watched = &ref;
    Probe::fail = true;
    EXPECT_THROW(application().createForm(ref), platform::Error);
    EXPECT_TRUE(Probe::sawItself);
    EXPECT_EQ(ref, nullptr);
    EXPECT_EQ(Probe::destroyed, 1);
    EXPECT_TRUE(application().ownedObjects().isEmpty());
}

TEST_F(ApplicationTest, TheCreationHookFailsACreationAsItsOwnCodeWould) {
    QPointer<WidgetProbe> ref;
    // Not a platform::Error, to show that createForm lets the hook's exception out with its own
    // type.
    application().setCreationHook([](QObject&) { throw std::runtime_error("inyectado"); });
    EXPECT_THROW(application().createForm(ref), std::runtime_error);
    EXPECT_TRUE(ref.isNull());
}

TEST_F(ApplicationTest, FreesWhatItOwnsOnceEvenWhenACallerFreedItFirst) {
    Probe* first = nullptr;
    Probe* second = nullptr;
    QPointer<WidgetProbe> widget;
    Probe::watched = nullptr;
    application().createForm(first);
    application().createForm(second);
    application().createForm(widget);
    delete first;
    // Three were created and one deleted directly, so two remain. freeAll then destroys one more
    // Probe, which brings destroyed to 2; the widget is not counted there.
    EXPECT_EQ(application().ownedObjects().size(), 2);
    application().freeAll();
    EXPECT_EQ(Probe::destroyed, 2);
    EXPECT_TRUE(widget.isNull());
    EXPECT_TRUE(application().ownedObjects().isEmpty());
}

TEST_F(ApplicationTest, GuardedHandsEveryErrorToTheHandlerAndTheDefaultShowsIt) {
    platform::MessageRecorder recorder;
    application().title = QStringLiteral("Título");
    platform::guarded(
        [] { throw platform::ConversionError(QStringLiteral("'x' no es un valor entero válido")); });
    ASSERT_EQ(recorder.messages().size(), 1);
    EXPECT_EQ(recorder.messages()[0].text, QStringLiteral("'x' no es un valor entero válido"));
    EXPECT_EQ(recorder.messages()[0].icon, platform::MessageIcon::Error);

    QStringList handled;
    application().setErrorHandler([&](const std::exception& e) { handled << QString::fromUtf8(e.what()); });
    // An int is no std::exception, yet the handler still receives one, with a fixed text. The next
    // call throws nothing and adds nothing.
    platform::guarded([] { throw 42; });
    platform::guarded([] {});
    EXPECT_EQ(handled, QStringList{QStringLiteral("Error desconocido")});
    // Still the one message from before: a handler replaces the default box.
    EXPECT_EQ(recorder.messages().size(), 1);
}

TEST(MessageRecorder, AnswersWithItsPresetButtonAndRestoresThePreviousSink) {
    platform::MessageRecorder outer;
    {
        platform::MessageRecorder inner;
        inner.setAnswer(platform::MessageResult::No);
        EXPECT_EQ(platform::messageBox(QStringLiteral("¿Seguro?"), QStringLiteral("Cadena"),
                                       platform::MessageButtons::YesNo, platform::MessageIcon::Question),
                  platform::MessageResult::No);
        EXPECT_EQ(inner.texts(), QStringList{QStringLiteral("¿Seguro?")});
        EXPECT_EQ(inner.messages()[0].caption, QStringLiteral("Cadena"));
    }
    // inner is gone by here, so the message reaches outer, whose list holds nothing from the inner
    // scope.
    platform::showMessage(QStringLiteral("hola"));
    EXPECT_EQ(outer.texts(), QStringList{QStringLiteral("hola")});
}

} // namespace
