#pragma once

#include <QSqlDatabase>
#include <QStringList>
#include <functional>
#include <stdexcept>

/// The layout of a site's database and who may do what in it. On PostgreSQL the tables belong to an
/// owner role, the clerks' group role may only do what the module needs, and row-level security gives
/// each clerk the rows of the companies that GN_UEMPR gives them.
namespace site {

/// Why a set-up step was not done; wxsetup exits with the kind's number.
enum class Refusal {
    Failed = 1,      ///< the server refused a statement; the database is as it was
    Unreachable = 3, ///< the database could not be opened or reached
    NotAllowed = 4,  ///< the login may not do this step
    Refused = 5,     ///< the request itself cannot be done (a name, a company, the database's state)
};

/// A set-up step that could not be done, in a sentence for the person who ran it.
class SetupError : public std::runtime_error {
public:
    explicit SetupError(const QString& message, Refusal kind = Refusal::Refused)
        : std::runtime_error(message.toStdString())
        , kind_(kind) {}
    Refusal kind() const { return kind_; }

private:
    Refusal kind_;
};

/// Runs `step`; a failure other than a SetupError becomes one that starts with `whatFailed` and says
/// the database is as it was (the step's own transaction saw to that).
void asOneStep(const QString& whatFailed, const std::function<void()>& step);

/// 1: the tables; 2: roles, grants and row-level security (nothing more on SQLite); 3: the saves'
/// tokens (GN_GRABA) and, on PostgreSQL, what clerks could still reach past their companies (notes,
/// extensions' functions, the server's statistics) and the bounds of a clerk's idle transaction and
/// silent link; 4: the numbers a save was given beside its token (GN_GRABA.NUM_GRAB), and on PostgreSQL
/// no table lock past ROW EXCLUSIVE within a clerk's reach, the server's refusal of a row longer than a
/// workstation's memory bound (wx_refuse_row), and the layout version readable by the clerks, whose
/// module checks it at the open.
inline constexpr int kLayoutVersion = 4;

/// The version the database records; 1 for tables made before versions were recorded, 0 for none.
int layoutVersion(QSqlDatabase& db);

/// The temporary files one session of a clerk may write, in MB (PostgreSQL's temp_file_limit).
inline constexpr int kClerkTempFileMb = 256;

/// Brings the database to kLayoutVersion in one transaction and records it; returns the version it
/// found. On PostgreSQL it also takes from everyone but the administrators the functions of installed
/// extensions that reach out of the database (see outreachFunctions), listed in `taken`; on a current
/// database with none of them it changes nothing. Throws SetupError (nothing changed then).
int applySchema(QSqlDatabase& db, QStringList* taken = nullptr);

/// Takes EXECUTE on the outreach functions away from PUBLIC and the clerks; returns them.
QStringList takeOutreachFunctions(QSqlDatabase& db);

/// The site's group roles on PostgreSQL, named after the database (roles belong to the cluster).
/// Refuses a database whose name is too long for the two names to stay whole and distinct.
QString ownerRole(QSqlDatabase& db);
QString clerkGroup(QSqlDatabase& db);

/// Throws SetupError unless the connection's login may create roles (superuser or CREATEROLE), or,
/// with `superuser`, is a superuser.
void requireRoleMaker(QSqlDatabase& db, bool superuser);

/// Brings the layout up to date, then fills the demo data and gives its companies only to those of
/// `users` that fit a user code (8 characters; kept in upper case), which it returns.
/// Refuses a database that already has companies.
QStringList fillDemo(QSqlDatabase& db, const QStringList& users);

} // namespace site
