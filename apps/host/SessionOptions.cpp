/*
 * Turns the command line into a checked SessionOptions and later adds the password. parse() stops
 * at the first broken rule with a CommandLineError, and answers help and version before any rule
 * is applied. readPassword() is a separate, later step, because it may open a dialog and so needs
 * the application object that parse() does without. A session that passes parse() can still lack
 * its server: that is allowed for an interactive SQLite run, where the caller has to ask for the
 * file.
 */
#include "SessionOptions.h"

#include "SecretPrompt.h"

#include <QCommandLineParser>
#include <QDate>
#include <QInputDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <unistd.h>

namespace {

// Naming a value is what makes the parser expect one after the option. No description is given,
// since the help text is written by hand in helpText().
QCommandLineOption valued(const char* name) {
    return QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("valor"));
}

// QCommandLineParser words its errors in English: each is said again in Spanish.
CommandLineError parseError(const QCommandLineParser& parser) {
    // The password option is deliberately left undeclared, so it turns up among the unknown names.
    // It is tested first, wherever it stands in the list, to give its own explanation.
    const QStringList unknown = parser.unknownOptionNames();
    if (unknown.contains(QStringLiteral("password")))
        return CommandLineError("--password: la contraseña nunca va en la línea de órdenes; póngala en la "
                                "variable de entorno WX_PASSWORD o escríbala cuando se le pida");
    if (!unknown.isEmpty())
        return CommandLineError(QString(u"opción desconocida: " + unknown.first()).toStdString());
    // With no unknown option left, the name is taken from between the single quotes in Qt's
    // message: "Missing value after '--server'." yields --server.
    const QRegularExpressionMatch quoted =
        QRegularExpression(QStringLiteral("'([^']*)'")).match(parser.errorText());
    return CommandLineError(QString(u"falta el valor de " + quoted.captured(1)).toStdString());
}

// The message is for the person at the command line, so it names the option to correct.
void require(bool condition, const char* message) {
    if (!condition)
        throw CommandLineError(message);
}

} // namespace

// Kept by hand, apart from the option declarations in parse(): a new or changed option has to be
// entered in both places.
QString SessionOptions::helpText() {
    return QStringLiteral(
        "Uso: wxhost [OPCIÓN]... [ARCHIVO]\n"
        "Carga el módulo de cadenas de traslados con la sesión dada y muestra su ventana, o escribe el\n"
        "informe de cadenas sin mostrarla.\n"
        "\n"
        "  --protocol MOTOR       motor de la base de datos: sqlite (el predeterminado) o postgresql\n"
        "  --server SERVIDOR      el archivo SQLite, o el servidor PostgreSQL equipo[:puerto], o varios\n"
        "                         separados por comas\n"
        "  --alias BASE           la base de datos de PostgreSQL\n"
        "  --user USUARIO         el código de usuario y usuario de la base de datos\n"
        "  --company CÓDIGO       el código de la empresa (sin él, la primera asignada al usuario)\n"
        "  --params TEXTO         parámetros adicionales del módulo\n"
        "  --client VERSIÓN;FECHA la versión y la fecha del cliente\n"
        "  --module RUTA          otra biblioteca del módulo\n"
        "  --report ARCHIVO       escribe el informe de cadenas de la empresa en un .pdf o .xlsx y termina\n"
        "                         (necesita --company)\n"
        "  --screenshot ARCHIVO   guarda la ventana en un archivo PNG y termina\n"
        "  --init-demo            crea y llena la base de datos de demostración si no existe\n"
        "  -h, --help             muestra esta ayuda y termina\n"
        "  -v, --version          muestra la versión y termina\n"
        "\n"
        "ARCHIVO es la base de datos SQLite, lo mismo que --server; sin ninguno de los dos, la ventana\n"
        "pregunta cuál abrir. La contraseña se toma de la variable de entorno WX_PASSWORD o se pide al\n"
        "entrar; nunca va en la línea de órdenes.\n"
        "\n"
        "Estado de salida: 0 si todo salió bien, 1 si no se pudo preparar el módulo o la base de datos,\n"
        "2 si la línea de órdenes es incorrecta, 3 si la base de datos rechazó la conexión, el usuario o\n"
        "la empresa, 4 si no se pudo escribir el informe.\n");
}

SessionOptions SessionOptions::parse(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption protocol = valued("protocol"), server = valued("server"),
                             alias = valued("alias"), user = valued("user"), company = valued("company"),
                             params = valued("params"), client = valued("client"), module = valued("module"),
                             screenshot = valued("screenshot"), report = valued("report");
    const QCommandLineOption initDemo(QStringLiteral("init-demo"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOptions({protocol, server, alias, user, company, params, client, module, screenshot, report,
                       initDemo, help, version});
    // parse() only reports failure, whereas process() would print its own message and end the
    // program.
    if (!parser.parse(arguments))
        throw parseError(parser);

    SessionOptions options;
    // Help and version return before the checks, so that they work alone, without the otherwise
    // required --user. The other fields keep their defaults in that case.
    options.help = parser.isSet(help);
    options.version = parser.isSet(version);
    if (options.help || options.version)
        return options;

    // Lower-casing lets "SQLite" or "PostgreSQL" pass; everywhere else the protocol is compared
    // with the lower-case words.
    if (parser.isSet(protocol))
        options.protocol = parser.value(protocol).toLower();
    require(options.protocol == u"sqlite" || options.protocol == u"postgresql",
            "--protocol: el motor es sqlite o postgresql");
    // A bare file name is another way of writing --server for SQLite. The three checks below leave
    // at most one source for the value, so the choice that follows cannot hide a conflicting one.
    const QStringList files = parser.positionalArguments();
    require(files.size() <= 1, "sobran argumentos: se abre un solo archivo");
    require(files.isEmpty() || !parser.isSet(server),
            "el archivo se da con --server o solo, no de las dos formas");
    require(files.isEmpty() || options.protocol == u"sqlite",
            "un archivo solo se abre con --protocol sqlite");
    options.server = files.isEmpty() ? parser.value(server) : files.first();
    options.alias = parser.value(alias);
    options.user = parser.value(user);
    // Trimmed before the check, so " 12 " is kept as "12" and later toInt() calls on this text
    // give the same number.
    options.company = parser.value(company).trimmed();
    // toInt() returns 0 for text that is no number, and `numeric` tells the two apart. "abc" fails
    // on `numeric`, "0" and "40000" fail on the range, and an empty company skips the check.
    bool numeric = false;
    const int code = options.company.toInt(&numeric);
    // The companies' codes are small integers on both engines.
    require(options.company.isEmpty() || (numeric && code > 0 && code <= 32767),
            "--company: el código de empresa es un número entero de 1 a 32767");
    options.extraParams = parser.value(params);
    // The default has the same VERSION;DATE form that the help asks for, with the program's
    // version and today's date in ISO form (yyyy-MM-dd).
    options.client = parser.isSet(client)
                         ? parser.value(client)
                         : QStringLiteral(WX_VERSION) + u';' + QDate::currentDate().toString(Qt::ISODate);
    options.modulePath = parser.value(module);
    options.screenshot = parser.value(screenshot);
    options.report = parser.value(report);
    options.initDemo = parser.isSet(initDemo);

    // A report needs a named company because the fallback to the user's first company would leave
    // open whose report gets written.
    require(options.report.isEmpty() || !options.company.isEmpty(),
            "--report necesita --company: el informe es el de una empresa");
    // Only an interactive SQLite run may go on without a server, since a file dialog can still
    // supply it. With --report or --screenshot nobody can answer that dialog, and PostgreSQL has
    // no file to choose.
    require(!options.server.isEmpty() || (options.protocol == u"sqlite" && !options.batch()),
            options.protocol == u"sqlite" ? "--server: falta el archivo de la base de datos"
                                          : "--server: falta el servidor de PostgreSQL (equipo[:puerto])");
    require(options.protocol == u"sqlite" || !options.alias.isEmpty(),
            "--alias: falta el nombre de la base de datos de PostgreSQL");
    // Without it every database answers that "«»" was given no company.
    require(!options.user.trimmed().isEmpty(), "--user: falta el código del usuario");
    return options;
}

void SessionOptions::readPassword() {
    // The variable wins whenever it is set, even to an empty value, and for either engine; no
    // prompt follows.
    if (qEnvironmentVariableIsSet("WX_PASSWORD")) {
        password = qEnvironmentVariable("WX_PASSWORD");
        return;
    }
    // A SQLite file has no login.
    if (protocol == u"sqlite")
        return;
    // Tested here and not left to readSecret(), which returns an empty string without a terminal;
    // that would look like an empty password.
    if (batch()) {
        // Nobody sees a dialog here; the terminal, when there is one, can ask.
        if (!isatty(STDIN_FILENO))
            throw std::runtime_error(
                "sin terminal, la contraseña se toma de la variable de entorno WX_PASSWORD");
        // The variable is known to be unset at this point, so this call always goes to the
        // terminal.
        password = readSecret("WX_PASSWORD", QStringLiteral("Contraseña de %1:").arg(user));
        return;
    }
    // `ok` separates a cancelled dialog from an empty password that was confirmed; only the first
    // is an error.
    bool ok = false;
    password =
        QInputDialog::getText(nullptr, QStringLiteral("Contraseña"),
                              QStringLiteral("Contraseña de %1:").arg(user), QLineEdit::Password, {}, &ok);
    if (!ok)
        throw std::runtime_error("no se dio la contraseña");
}
