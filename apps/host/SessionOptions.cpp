#include "SessionOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <stdexcept>

namespace {

QCommandLineOption option(const char* name, const char* description, const char* valueName) {
    return QCommandLineOption(QString::fromLatin1(name), QCoreApplication::translate("wxhost", description),
                              QString::fromLatin1(valueName));
}

} // namespace

SessionOptions SessionOptions::parse(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Host program of the transfer-chain module"));
    parser.addHelpOption();
    const QCommandLineOption protocol =
        option("protocol", "Database engine: sqlite or postgresql", "protocol");
    const QCommandLineOption server = option("server", "SQLite file, or PostgreSQL host[:port]", "server");
    const QCommandLineOption alias = option("alias", "PostgreSQL database", "alias");
    const QCommandLineOption user = option("user", "User code and database login", "user");
    const QCommandLineOption company = option("company", "Company code", "company");
    const QCommandLineOption params = option("params", "Extra parameters for the module", "params");
    const QCommandLineOption client = option("client", "Client version and date, separated by ';'", "client");
    const QCommandLineOption module = option("module", "Path of the module library", "path");
    const QCommandLineOption screenshot =
        option("screenshot", "Save the window to a PNG file and quit", "file");
    const QCommandLineOption report =
        option("report", "Write the chain report to a .pdf or .xlsx file and quit", "file");
    const QCommandLineOption initDemo(QStringLiteral("init-demo"),
                                      QStringLiteral("Create and fill the demo database when it is missing"));
    parser.addOptions(
        {protocol, server, alias, user, company, params, client, module, screenshot, report, initDemo});
    if (!parser.parse(arguments))
        throw std::runtime_error(parser.errorText().toStdString());
    if (parser.isSet(QStringLiteral("help"))) {
        parser.showHelp(); // exits
    }
    if (!parser.positionalArguments().isEmpty())
        throw std::runtime_error("unexpected argument: " +
                                 parser.positionalArguments().first().toStdString());

    SessionOptions options;
    if (parser.isSet(protocol))
        options.protocol = parser.value(protocol).toLower();
    if (options.protocol != u"sqlite" && options.protocol != u"postgresql")
        throw std::runtime_error("--protocol must be sqlite or postgresql");
    options.server = parser.value(server);
    options.alias = parser.value(alias);
    options.user = parser.value(user);
    if (parser.isSet(company))
        options.company = parser.value(company);
    options.extraParams = parser.value(params);
    options.client = parser.isSet(client) ? parser.value(client)
                                          : QCoreApplication::applicationVersion() + u';' +
                                                QDate::currentDate().toString(Qt::ISODate);
    options.modulePath =
        parser.isSet(module)
            ? parser.value(module)
            : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(WX_MODULE_FROM_PROGRAM));
    options.screenshot = parser.value(screenshot);
    options.report = parser.value(report);
    options.initDemo = parser.isSet(initDemo);
    if (options.server.isEmpty())
        throw std::runtime_error("--server is required");
    return options;
}

void SessionOptions::readPassword() {
    if (qEnvironmentVariableIsSet("WX_PASSWORD")) {
        password = qEnvironmentVariable("WX_PASSWORD");
        return;
    }
    // A SQLite file has no login.
    if (protocol == u"sqlite")
        return;
    // A batch command runs without a screen: a prompt would wait where nobody sees it.
    if (!report.isEmpty() || !screenshot.isEmpty())
        throw std::runtime_error("a batch command takes the password from WX_PASSWORD");
    bool ok = false;
    password =
        QInputDialog::getText(nullptr, QStringLiteral("Contraseña"),
                              QStringLiteral("Contraseña de %1:").arg(user), QLineEdit::Password, {}, &ok);
    if (!ok)
        throw std::runtime_error("no password given");
}
