#pragma once

#include <QString>
#include <QStringList>

/// The session that the host program hands to the module, from its command line and environment.
/// The password never comes from the command line: from WX_PASSWORD, or typed at a prompt.
struct SessionOptions {
    QString protocol = QStringLiteral("sqlite");
    QString server;
    QString alias;
    QString user;
    QString password;
    QString company = QStringLiteral("1");
    QString extraParams;
    QString client;
    QString modulePath;
    QString screenshot;
    QString report; // write the chain report here (.pdf or .xlsx) and quit
    bool initDemo = false;

    /// Reads the options of `arguments` (argument 0 is the program); throws std::runtime_error with a
    /// message for people on a bad command line.
    static SessionOptions parse(const QStringList& arguments);
    /// Takes the password from WX_PASSWORD, or asks for it when the database needs one (never for a
    /// batch command: it throws std::runtime_error instead).
    void readPassword();
};
