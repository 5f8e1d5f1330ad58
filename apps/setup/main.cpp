// wxsetup: sets the suite's database up (layout, roles and policies, demo data, clerks' logins).
#include "SecretPrompt.h"
#include "SetupOptions.h"
#include "SiteSchema.h"
#include "suite/sql/PostgresServer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <cstdio>

namespace {

const QString kConnection = QStringLiteral("wxsetup");

void say(const QString& sentence) {
    std::printf("%s\n", sentence.toLocal8Bit().constData());
}

QString companyText(const QList<int>& companies) {
    QStringList codes;
    for (int company : companies)
        codes << QString::number(company);
    return codes.join(QStringLiteral(", "));
}

QSqlDatabase openDatabase(const SetupOptions& options) {
    if (options.protocol == u"sqlite") {
        if (options.step == SetupOptions::Step::Clerk && !QFileInfo::exists(options.server))
            throw site::SetupError(QStringLiteral("No existe la base de datos %1.").arg(options.server));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        db.setDatabaseName(options.server);
        if (!db.open())
            throw site::SetupError(
                QStringLiteral("No se pudo abrir %1: %2").arg(options.server, db.lastError().text()));
        return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), kConnection);
    applyPostgresServer(db, options.server, QStringLiteral("connect_timeout=10"));
    db.setDatabaseName(options.alias);
    db.setUserName(options.user);
    db.setPassword(readSecret("WX_PASSWORD", QStringLiteral("Contraseña de %1:").arg(options.user)));
    const bool opened = db.open();
    db.setPassword(QString());
    if (!opened)
        throw site::SetupError(
            QStringLiteral("No se pudo conectar con el servidor PostgreSQL %1 (base de datos %2): %3")
                .arg(options.server, options.alias, db.lastError().text().trimmed()));
    return db;
}

void run(SetupOptions& options) {
    QSqlDatabase db = openDatabase(options);
    switch (options.step) {
    case SetupOptions::Step::Schema: {
        const int found = site::applySchema(db);
        say(found == site::kLayoutVersion
                ? QStringLiteral("El esquema ya estaba al día (versión %1): no se cambió nada.").arg(found)
                : QStringLiteral("Esquema al día: versión %1 (estaba en la %2).")
                      .arg(site::kLayoutVersion)
                      .arg(found));
        break;
    }
    case SetupOptions::Step::Demo: {
        const QStringList users = site::fillDemo(db, {options.user});
        say(QStringLiteral("Datos de demostración cargados; empresas 1 a 3 para ADMIN%1.")
                .arg(users.isEmpty() ? QString() : QStringLiteral(" y ") + users.first()));
        break;
    }
    case SetupOptions::Step::Clerk:
        if (options.protocol == u"postgresql" && !options.clerk.revoke)
            options.clerk.password =
                readSecret("WX_CLERK_PASSWORD",
                           QStringLiteral("Contraseña de %1 (vacía: la que tenga):").arg(options.clerk.name));
        site::setClerk(db, options.clerk);
        say(QStringLiteral("Usuario %1: empresas %2 %3.")
                .arg(options.clerk.name.toUpper(), companyText(options.clerk.companies),
                     options.clerk.revoke ? QStringLiteral("retiradas") : QStringLiteral("asignadas")));
        break;
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("wxsetup"));
    SetupOptions options;
    try {
        options = SetupOptions::parse(QCoreApplication::arguments());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "wxsetup: %s\n", error.what());
        return 2;
    }
    int code = 0;
    try {
        run(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "wxsetup: %s\n", error.what());
        code = 1;
    }
    QSqlDatabase::removeDatabase(kConnection);
    return code;
}
