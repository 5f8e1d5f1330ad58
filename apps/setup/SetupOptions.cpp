/*
 * Parses the command line of the database setup tool into one step (schema, demo or clerk) with
 * its connection data. Each rule that fails throws a std::runtime_error with a sentence for the
 * person, so the caller gets either complete options or the first problem found. Passwords are not
 * read here: the option exists only to be refused.
 */
#include "SetupOptions.h"

#include <QCommandLineParser>
#include <stdexcept>

namespace {

// Marked noreturn so that the code after a call may rely on the condition that was tested.
[[noreturn]] void refuse(const QString& sentence) {
    throw std::runtime_error(sentence.toStdString());
}

// Turns "1, 2,,2" into 1 and 2: empty parts are skipped, spaces trimmed and repeats dropped, with
// the order of first appearance kept. Empty text gives an empty list.
QList<int> companyList(const QString& text) {
    QList<int> companies;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int company = part.trimmed().toInt(&ok);
        // Codes run from 1 to 32767. A part made only of spaces is not skipped by the split, but
        // fails here because it is no number.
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
    // showHelp() prints this text together with the option descriptions below, so the steps,
    // variables and exit statuses listed here need to follow the program's behaviour.
    parser.setApplicationDescription(QStringLiteral(
        "Prepara la base de datos de la suite.\n"
        "  schema                        crea o pone al día las tablas, los roles y los permisos\n"
        "  demo                          carga los datos de demostración (base de datos vacía) y\n"
        "                                da sus empresas al usuario que ejecuta el paso\n"
        "  clerk NOMBRE --companies 1,2  crea o cambia un usuario y le deja esas empresas, ni más ni menos\n"
        "  clerk NOMBRE --companies 1 --revoke   le retira esas empresas\n"
        "La contraseña del usuario que entra viene de WX_PASSWORD o se pide; la de un usuario de\n"
        "nómina, de WX_CLERK_PASSWORD o se pide.\n"
        "Estado de salida: 0 hecho; 1 el servidor rechazó el paso (la base de datos queda como\n"
        "estaba); 2 línea de órdenes no válida; 3 no se pudo abrir o alcanzar la base de datos;\n"
        "4 el usuario que entra no puede hacer ese paso; 5 lo pedido no se puede hacer (un nombre,\n"
        "una empresa o el estado de la base de datos)."));
    // Qt's own help option describes itself in English.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Muestra esta ayuda y termina"));
    const QCommandLineOption protocol(QStringLiteral("protocol"), QStringLiteral("sqlite o postgresql"),
                                      QStringLiteral("protocolo"));
    const QCommandLineOption server(
        QStringLiteral("server"),
        QStringLiteral("Archivo SQLite, o servidor PostgreSQL máquina[:puerto][,máquina[:puerto]...]"),
        QStringLiteral("servidor"));
    const QCommandLineOption alias(QStringLiteral("alias"), QStringLiteral("Base de datos de PostgreSQL"),
                                   QStringLiteral("base"));
    const QCommandLineOption user(QStringLiteral("user"),
                                  QStringLiteral("Usuario que entra en la base de datos"),
                                  QStringLiteral("usuario"));
    const QCommandLineOption companies(QStringLiteral("companies"), QStringLiteral("Códigos de empresa: 1,2"),
                                       QStringLiteral("lista"));
    const QCommandLineOption revoke(QStringLiteral("revoke"), QStringLiteral("Retira las empresas"));
    // Declared so that the parser recognizes it and the refusal below can name the right
    // variables; undeclared, it would end as a plain unknown option.
    const QCommandLineOption password(QStringLiteral("password"),
                                      QStringLiteral("No se admite: use WX_PASSWORD"),
                                      QStringLiteral("contraseña"));
    parser.addOptions({help, protocol, server, alias, user, companies, revoke, password});
    parser.addPositionalArgument(QStringLiteral("paso"), QStringLiteral("schema, demo o clerk"));
    // Runs before the help test, so an unknown option next to --help is reported and no help is
    // shown.
    if (!parser.parse(arguments))
        refuse(parser.errorText());
    // Comes before the checks on server and step, so that --help works alone.
    if (parser.isSet(help))
        parser.showHelp(); // exits
    // Only the presence of the option counts; its value is never read.
    if (parser.isSet(password))
        refuse(
            QStringLiteral("La contraseña no se escribe en la línea de órdenes: use la variable WX_PASSWORD "
                           "(o WX_CLERK_PASSWORD para un usuario) o escríbala cuando se pida."));

    SetupOptions options;
    // Without the option the struct's own default stays, and it goes through the same check as a
    // typed value.
    if (parser.isSet(protocol))
        options.protocol = parser.value(protocol).toLower();
    if (options.protocol != u"sqlite" && options.protocol != u"postgresql")
        refuse(QStringLiteral("--protocol debe ser sqlite o postgresql."));
    options.server = parser.value(server);
    if (options.server.isEmpty())
        refuse(QStringLiteral("Falta --server: el archivo SQLite o el servidor PostgreSQL."));
    options.alias = parser.value(alias);
    options.user = parser.value(user);
    // SQLite needs neither: its file is already named by --server, and there is no login.
    if (options.protocol == u"postgresql" && (options.alias.isEmpty() || options.user.isEmpty()))
        refuse(QStringLiteral("En PostgreSQL hacen falta --alias (la base de datos) y --user."));

    const QStringList steps = parser.positionalArguments();
    // value(0) gives an empty string when no step was typed, which then falls through to the last
    // branch below.
    const QString step = steps.value(0);
    // Counts the step word itself: "clerk ANA" makes 2, while "schema" or "demo" stands alone as
    // 1.
    const qsizetype expected = step == u"clerk" ? 2 : 1;
    if (step == u"schema")
        options.step = Step::Schema;
    else if (step == u"demo")
        options.step = Step::Demo;
    else if (step == u"clerk")
        options.step = Step::Clerk;
    else
        refuse(QStringLiteral("Indique el paso: schema, demo o clerk NOMBRE."));
    // Checked after the step is known, so the message can fit it. For schema and demo the count
    // can only be too high here, so value(1) is the first surplus word: "schema extra" names
    // "extra".
    if (steps.size() != expected)
        refuse(step == u"clerk"
                   ? QStringLiteral("clerk lleva un nombre de usuario: clerk NOMBRE --companies 1,2.")
                   : QStringLiteral("Sobra «%1» en la línea de órdenes.").arg(steps.value(1)));
    // Refused and not ignored, so that nobody believes a schema or demo step was limited to
    // certain companies.
    if (options.step != Step::Clerk && (parser.isSet(companies) || parser.isSet(revoke)))
        refuse(QStringLiteral("--companies y --revoke solo sirven con clerk."));
    // For schema and demo there is no second word and no --companies, so the name and the list
    // stay empty.
    options.clerk.name = steps.value(1);
    // The list is checked last, so a bad code is reported only when the rest of the line is in
    // order. A clerk step without --companies gets an empty list and is accepted at this point.
    options.clerk.companies = companyList(parser.value(companies));
    options.clerk.revoke = parser.isSet(revoke);
    return options;
}
