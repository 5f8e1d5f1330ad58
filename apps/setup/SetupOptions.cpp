#include "SetupOptions.h"

#include <QCommandLineParser>
#include <stdexcept>

namespace {

[[noreturn]] void refuse(const QString& sentence) {
    throw std::runtime_error(sentence.toStdString());
}

QList<int> companyList(const QString& text) {
    QList<int> companies;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int company = part.trimmed().toInt(&ok);
        if (!ok || company <= 0 || company > 32767)
            refuse(QStringLiteral("«%1» no es un código de empresa.").arg(part.trimmed()));
        if (!companies.contains(company))
            companies << company;
    }
    return companies;
}

} // namespace

SetupOptions SetupOptions::parse(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sets the suite's database up.\n"
                       "  schema                          create or update the tables, roles and policies\n"
                       "  demo                            fill the demo data (an empty database)\n"
                       "  clerk NAME --companies 1,2      create or update a clerk and give it companies\n"
                       "  clerk NAME --companies 1 --revoke   take companies away\n"
                       "The login's password comes from WX_PASSWORD or a prompt; a clerk's from\n"
                       "WX_CLERK_PASSWORD or a prompt."));
    parser.addHelpOption();
    const QCommandLineOption protocol(QStringLiteral("protocol"), QStringLiteral("sqlite or postgresql"),
                                      QStringLiteral("protocol"));
    const QCommandLineOption server(QStringLiteral("server"),
                                    QStringLiteral("SQLite file, or PostgreSQL host[:port][,host[:port]...]"),
                                    QStringLiteral("server"));
    const QCommandLineOption alias(QStringLiteral("alias"), QStringLiteral("PostgreSQL database"),
                                   QStringLiteral("alias"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Database login (PostgreSQL)"),
                                  QStringLiteral("user"));
    const QCommandLineOption companies(QStringLiteral("companies"), QStringLiteral("Company codes: 1,2"),
                                       QStringLiteral("list"));
    const QCommandLineOption revoke(QStringLiteral("revoke"), QStringLiteral("Take the companies away"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Refused: use WX_PASSWORD"),
                                      QStringLiteral("password"));
    parser.addOptions({protocol, server, alias, user, companies, revoke, password});
    parser.addPositionalArgument(QStringLiteral("step"), QStringLiteral("schema, demo or clerk"));
    if (!parser.parse(arguments))
        refuse(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(); // exits
    if (parser.isSet(password))
        refuse(
            QStringLiteral("La contraseña no se escribe en la línea de órdenes: use la variable WX_PASSWORD "
                           "(o WX_CLERK_PASSWORD para un usuario) o escríbala cuando se pida."));

    SetupOptions options;
    if (parser.isSet(protocol))
        options.protocol = parser.value(protocol).toLower();
    if (options.protocol != u"sqlite" && options.protocol != u"postgresql")
        refuse(QStringLiteral("--protocol debe ser sqlite o postgresql."));
    options.server = parser.value(server);
    if (options.server.isEmpty())
        refuse(QStringLiteral("Falta --server: el archivo SQLite o el servidor PostgreSQL."));
    options.alias = parser.value(alias);
    options.user = parser.value(user);
    if (options.protocol == u"postgresql" && (options.alias.isEmpty() || options.user.isEmpty()))
        refuse(QStringLiteral("En PostgreSQL hacen falta --alias (la base de datos) y --user."));

    const QStringList steps = parser.positionalArguments();
    const QString step = steps.value(0);
    const qsizetype expected = step == u"clerk" ? 2 : 1;
    if (step == u"schema")
        options.step = Step::Schema;
    else if (step == u"demo")
        options.step = Step::Demo;
    else if (step == u"clerk")
        options.step = Step::Clerk;
    else
        refuse(QStringLiteral("Indique el paso: schema, demo o clerk NOMBRE."));
    if (steps.size() != expected)
        refuse(step == u"clerk"
                   ? QStringLiteral("clerk lleva un nombre de usuario: clerk NOMBRE --companies 1,2.")
                   : QStringLiteral("Sobra «%1» en la línea de órdenes.").arg(steps.value(1)));
    if (options.step != Step::Clerk && (parser.isSet(companies) || parser.isSet(revoke)))
        refuse(QStringLiteral("--companies y --revoke solo sirven con clerk."));
    options.clerk.name = steps.value(1);
    options.clerk.companies = companyList(parser.value(companies));
    options.clerk.revoke = parser.isSet(revoke);
    return options;
}
