/*
 * Turns fuzzer bytes into text and broken properties into a report and an abort. checkError and
 * failUnexpected word the reason for an error and pass it to fail, which ends the process.
 */
#include "FuzzSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

namespace fuzz {

QString text(const uint8_t* data, size_t size) {
    // The explicit size keeps NUL bytes inside the text and needs no terminator after the data.
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

void fail(const char* property, const QString& detail) {
    QString shown = detail;
    shown.replace(QChar(0), QStringLiteral("\\0")); // a NUL would cut the line short
    std::fprintf(stderr, "\n*** property broken: %s\n*** %s\n", property, shown.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

void checkError(const platform::Error& error, const char* what, bool needsPlace) {
    if (error.message().trimmed().isEmpty())
        fail(what, QStringLiteral("error without a message (place \"%1\")").arg(error.where()));
    if (needsPlace && error.where().trimmed().isEmpty())
        fail(what, QStringLiteral("error without a place: %1").arg(error.message()));
}

void failUnexpected(const char* what) {
    try {
        // Rethrows the exception the caller is handling so that its type can be matched here; with
        // none being handled, this would call std::terminate.
        throw;
    } catch (const platform::Error& error) {
        fail(what, QStringLiteral("undocumented error type %1: %2 (%3)")
                       .arg(QString::fromLatin1(typeid(error).name()), error.message(), error.where()));
    } catch (const std::exception& error) {
        // typeid on the reference names the class actually thrown, not std::exception.
        fail(what, QStringLiteral("exception %1: %2")
                       .arg(QString::fromLatin1(typeid(error).name()), QString::fromUtf8(error.what())));
    } catch (...) {
        fail(what, QStringLiteral("exception of unknown type"));
    }
}

void startApplication(bool widgets) {
    // Qt keeps references to argc and argv for the application's life.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    if (widgets) {
        // Must be set before QApplication is constructed, which loads the platform plugin.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    } else {
        new QCoreApplication(argc, argv);
    }
}

} // namespace fuzz
