#include "platform/runtime/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform {

namespace {

// The standard buttons' texts come from this context; translated, the rest of Qt's texts are too.
bool qtSpeaksSpanish() {
    return QCoreApplication::translate("QPlatformTheme", "Cancel") != QLatin1String("Cancel");
}

} // namespace

bool ensureQtSpanish() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    if (qtSpeaksSpanish())
        return true;
    auto* translator = new QTranslator(app);
    if (!translator->load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return qtSpeaksSpanish();
}

} // namespace platform
