// wxsetup: sets the suite's database up (layout, roles and policies, demo data, clerks' logins).
#include "ClerkLogins.h"
#include "SecretPrompt.h"
#include "SetupOptions.h"
#include "SiteSchema.h"
#include "platform/runtime/QtTranslations.h"
#include "suite/sql/ConnectionMessages.h"
#include "suite/sql/PgReader.h"
#include "suite/sql/PostgresServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <cstdio>
#include <libpq-fe.h>

namespace {

// Names the one connection of the program. openDatabase() registers it under this name and main()
// removes it by the same name, so both must use this constant.
const QString kConnection = QStringLiteral("wxsetup");

// Writes one line to standard output in the encoding of the person's locale; refusals go to
// standard error from main() instead.
void say(const QString& sentence) {
    std::printf("%s\n", sentence.toLocal8Bit().constData());
}

// "ninguna empresa", "la empresa 1", "las empresas 1, 2 y 3".
QString companiesText(const QList<int>& companies) {
    // The empty list has to leave here, since takeLast() below needs at least one element.
    if (companies.isEmpty())
        return QStringLiteral("ninguna empresa");
    QStringList codes;
    for (int company : companies)
        codes << QString::number(company);
    if (codes.size() == 1)
        return QStringLiteral("la empresa ") + codes.first();
    // The last code is set apart because Spanish joins it with "y" and not a comma: for 1, 2 and
    // 3, `codes` keeps "1, 2" and `last` is "3".
    const QString last = codes.takeLast();
    return QStringLiteral("las empresas ") + codes.join(QStringLiteral(", ")) + QStringLiteral(" y ") + last;
}

// The companies of the first list that are not in the second, in their order. The list is taken by
// value, so the caller's own stays whole: {1, 2} without {2, 3} gives {1}.
QList<int> without(QList<int> companies, const QList<int>& taken) {
    companies.removeIf([&](int company) { return taken.contains(company); });
    return companies;
}

// The rows a login had, then what changed; nothing is said to have changed that did not.
void sayClerk(const QString& code, const site::ClerkCompanies& companies) {
    // "tenía ninguna empresa" is not Spanish: an empty list takes the negation.
    const auto has = [](const char* verb, const QList<int>& list) -> QString {
        return (list.isEmpty() ? QStringLiteral("no ") : QString()) + QString::fromUtf8(verb) +
               QLatin1Char(' ') + companiesText(list);
    };
    say(QStringLiteral("Usuario %1: %2.").arg(code, has("tenía", companies.before)));
    // The two differences are taken in opposite directions. With {1, 2} before and {2, 3} after, 3
    // is added and 1 is removed, and company 2 is named only in the "tenía" and "Ahora tiene"
    // sentences.
    const QList<int> added = without(companies.after, companies.before);
    const QList<int> removed = without(companies.before, companies.after);
    if (added.isEmpty() && removed.isEmpty()) {
        say(companies.after.isEmpty()
                ? QStringLiteral("No cambió nada: sigue sin empresas.")
                : QStringLiteral("No cambió nada: sigue con %1.").arg(companiesText(companies.after)));
        return;
    }
    if (!added.isEmpty())
        say(QStringLiteral("Asignada%1: %2.")
                .arg(added.size() > 1 ? QStringLiteral("s") : QString(), companiesText(added)));
    if (!removed.isEmpty())
        say(QStringLiteral("Retirada%1: %2.")
                .arg(removed.size() > 1 ? QStringLiteral("s") : QString(), companiesText(removed)));
    say(QStringLiteral("Ahora %1.").arg(has("tiene", companies.after)));
}

// The server's notices (a role already a member, a name cut short) are for its log, not the person.
void ignoreNotice(void*, const char*) {}

// A folder, or a file that holds something (an empty one is an empty database) without SQLite's header.
bool isOtherThanSqlite(const QString& path) {
    const QFileInfo info(path);
    // A missing path is not refused here: SQLite creates the file when it opens it, which is how
    // the schema and demo steps start a new database.
    if (!info.exists())
        return false;
    if (!info.isFile())
        return true;
    QFile file(path);
    if (info.size() == 0 || !file.open(QIODevice::ReadOnly))
        return false; // an unreadable file: the open says why
    // The length 16 takes in the literal's closing zero byte, which is part of SQLite's header (15
    // characters and the zero). A file shorter than that reads fewer bytes, so it differs and is
    // refused.
    return file.read(16) != QByteArray("SQLite format 3", 16);
}

// Opens the connection for every step, or throws site::SetupError with Refusal::Unreachable. Any
// protocol but "sqlite" takes the PostgreSQL path. Checks on the SQLite file come before
// addDatabase(), so a refused path is never opened by the driver.
QSqlDatabase openDatabase(const SetupOptions& options) {
    if (options.protocol == u"sqlite") {
        // Only the clerk step insists that the file exists: opening would create an empty
        // database, with no layout to hold a login's companies.
        if (options.step == SetupOptions::Step::Clerk && !QFileInfo::exists(options.server))
            throw site::SetupError(QStringLiteral("No existe la base de datos %1.").arg(options.server),
                                   site::Refusal::Unreachable);
        if (isOtherThanSqlite(options.server))
            throw site::SetupError(
                QStringLiteral(
                    "«%1» no es una base de datos SQLite: no se cambió nada. Indique con --server el "
                    "archivo de la base de datos.")
                    .arg(options.server),
                site::Refusal::Unreachable);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        db.setDatabaseName(options.server);
        if (!db.open())
            throw site::SetupError(
                QStringLiteral("No se pudo abrir ni crear la base de datos %1: revise que su "
                               "carpeta exista y que pueda escribir en ella.\nDetalles: %2")
                    .arg(options.server, db.lastError().text()),
                site::Refusal::Unreachable);
        return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), kConnection);
    // The timeout makes libpq give up on a silent host after 10 seconds instead of waiting as long
    // as the system's own network limits.
    applyPostgresServer(db, options.server, QStringLiteral("connect_timeout=10"));
    db.setDatabaseName(options.alias);
    db.setUserName(options.user);
    db.setPassword(readSecret("WX_PASSWORD", QStringLiteral("Contraseña de %1:").arg(options.user)));
    const bool opened = db.open();
    // Cleared whether or not the open worked, so the connection object does not go on holding the
    // password; a session already open is not affected.
    db.setPassword(QString());
    // The sentence says what failed; libpq's own English words follow as the details.
    if (!opened) {
        const QString engineText = db.lastError().text().trimmed();
        // All the values go in one arg() call, so a "%1" inside the engine's text or a name is
        // left as it is and not taken for a placeholder.
        throw site::SetupError(
            QStringLiteral("%1\nServidor %2, base de datos %3.\nDetalles: %4")
                .arg(openFailedMessage(engineText), options.server, options.alias, engineText),
            site::Refusal::Unreachable);
    }
    // Done after the open because the libpq connection exists only from then on; without it libpq
    // prints notices to standard error, among the program's own messages.
    PQsetNoticeProcessor(pgConnectionOf(db), ignoreNotice, nullptr);
    return db;
}

// Runs the chosen step and tells its result; failures leave as exceptions for main() to turn into
// an exit status. `options` is not const because the clerk step stores the password it reads
// there.
void run(SetupOptions& options) {
    QSqlDatabase db = openDatabase(options);
    switch (options.step) {
    case SetupOptions::Step::Schema: {
        QStringList taken;
        // `found` is the version before this run, which is why it is compared with kLayoutVersion
        // and printed as the old one. "No se cambió nada" is said only if `taken` is empty too, as
        // permissions can be withdrawn from a layout already current.
        const int found = site::applySchema(db, &taken);
        if (found == site::kLayoutVersion && taken.isEmpty())
            say(QStringLiteral("El esquema ya estaba al día (versión %1): no se cambió nada.").arg(found));
        else if (found == site::kLayoutVersion)
            say(QStringLiteral("El esquema ya estaba al día (versión %1).").arg(found));
        else
            say(QStringLiteral("Esquema al día: versión %1 (estaba en la %2).")
                    .arg(site::kLayoutVersion)
                    .arg(found));
        if (!taken.isEmpty())
            say(QStringLiteral("Los usuarios de nómina ya no pueden ejecutar: %1.")
                    .arg(taken.join(QStringLiteral(", "))));
        break;
    }
    case SetupOptions::Step::Demo: {
        const QStringList users = site::fillDemo(db, {options.user});
        // An empty list means that nobody received companies; the two branches after this one tell
        // a missing --user from a user name that cannot serve as a code.
        if (!users.isEmpty())
            say(QStringLiteral("Datos de demostración cargados; %1 recibió las empresas 1, 2 y 3.")
                    .arg(users.first()));
        else if (options.user.isEmpty())
            say(QStringLiteral(
                "Datos de demostración cargados; ningún usuario recibió empresas (falta --user): "
                "asígnelas con clerk."));
        else
            say(QStringLiteral(
                    "Datos de demostración cargados; ningún usuario recibió empresas (el usuario «%1» "
                    "no sirve como código de usuario, de 8 caracteres como mucho): asígnelas con clerk.")
                    .arg(options.user));
        break;
    }
    case SetupOptions::Step::Clerk:
        // A password is asked for only where it can be used: not on SQLite, nor when the request
        // is to revoke.
        if (options.protocol == u"postgresql" && !options.clerk.revoke)
            options.clerk.password =
                readSecret("WX_CLERK_PASSWORD",
                           QStringLiteral("Contraseña de %1 (vacía: la que tenga):").arg(options.clerk.name));
        // setClerk() finishes before anything is printed, so if it throws no change is announced.
        // The upper case is for the sentence alone; the request carries the name as given.
        sayClerk(options.clerk.name.toUpper(), site::setClerk(db, options.clerk));
        break;
    }
}

} // namespace

// The exit status is 0 on success, kBadCommandLine if parsing fails, the refusal's own kind for a
// SetupError, and Refusal::Failed for other standard exceptions.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("wxsetup"));
    // The help's own headings ("Uso:", "Opciones:") come from Qt's translations.
    platform::ensureQtSpanish();
    SetupOptions options;
    try {
        options = SetupOptions::parse(QCoreApplication::arguments());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "wxsetup: %s\n", error.what());
        return SetupOptions::kBadCommandLine;
    }
    int code = 0;
    try {
        run(options);
    } catch (const site::SetupError& error) {
        // This handler stands before the general one so that the refusal's kind reaches the exit
        // status.
        std::fprintf(stderr, "wxsetup: %s\n", error.what());
        code = int(error.kind());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "wxsetup: %s\n", error.what());
        code = int(site::Refusal::Failed);
    }
    // Reached after success and failure alike. run() has ended by now, so its QSqlDatabase handle
    // is gone, as Qt requires before a connection is removed; if none was registered, this does
    // nothing.
    QSqlDatabase::removeDatabase(kConnection);
    return code;
}
