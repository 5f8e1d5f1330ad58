#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

/// A command line the host cannot run, with the message for the person who typed it.
class CommandLineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The session that the host program hands to the module, from its command line and environment.
/// The password never comes from the command line: from WX_PASSWORD, or typed at a prompt.
struct SessionOptions {
    QString protocol = QStringLiteral("sqlite");
    QString server;
    QString alias;
    QString user;
    QString password;
    QString company; // empty: the first company the user was given
    QString extraParams;
    QString client;
    QString modulePath; // empty: the module installed beside the program
    QString screenshot;
    QString report; // write the chain report here (.pdf or .xlsx) and quit
    bool initDemo = false;
    bool help = false;
    bool version = false;

    /// Reads the options of `arguments` (argument 0 is the program) without needing an application
    /// object; throws CommandLineError with a message for people on a bad command line.
    static SessionOptions parse(const QStringList& arguments);
    /// The help text of --help.
    static QString helpText();

    /// True when nobody is there to answer a question on the screen.
    bool batch() const { return !report.isEmpty() || !screenshot.isEmpty(); }
    /// Takes the password from WX_PASSWORD, or asks for it when the database needs one: at the
    /// terminal for a batch command, in a dialog for the window. Throws std::runtime_error when there is
    /// no way to ask or nothing was given.
    void readPassword();
};
