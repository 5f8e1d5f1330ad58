#pragma once

#include "ClerkLogins.h"

#include <QString>
#include <QStringList>

/// The command line of wxsetup: where the database is, who logs in, and which step to run.
/// Passwords never come from the command line.
struct SetupOptions {
    enum class Step { Schema, Demo, Clerk };

    /// The exit status of a command line that cannot be run (the other refusals: site::Refusal).
    static constexpr int kBadCommandLine = 2;

    QString protocol = QStringLiteral("sqlite");
    QString server;
    QString alias;
    QString user;
    Step step = Step::Schema;
    site::ClerkRequest clerk; // for Step::Clerk

    /// Reads `arguments` (argument 0 is the program); throws std::runtime_error with a sentence for
    /// people on a bad command line.
    static SetupOptions parse(const QStringList& arguments);
};
