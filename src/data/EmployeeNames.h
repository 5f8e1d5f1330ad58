#pragma once
// data: the names of the employees of chain lines, fetched for many lines in one statement.

#include "platform/data/DataPacket.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

class SDCOMConnection;

/// The first and last names of the employees that the lines of some chains name, read at once: one
/// statement whatever the number of lines, so that showing the lines of a chain (or of every chain in
/// a report) does not look up each line's employee on its own. Only what was fetched or remembered is
/// known: an employee code outside it, or one the chains' fetch found no row in BI_EMPLE for, has no
/// names here.
class EmployeeNames {
public:
    struct Names {
        QString first; // NOM_EMPL
        QString last;  // APE_EMPL
    };

    /// Reads the names of the employees of `company` named by the lines of its chain `chain`, or of all
    /// its chains when `chain` is empty, adding them to those known. Throws what the connection's
    /// provider throws.
    void fetch(SDCOMConnection& connection, int company, std::optional<double> chain = std::nullopt);
    /// Reads the names of these employees of `company` at once (a statement for every few hundred),
    /// adding them to those known; one without a row in BI_EMPLE is known with empty names.
    void fetchEmployees(SDCOMConnection& connection, int company, const QList<double>& employees);
    /// Takes `names` as those of `employee`, found by a lookup of its own.
    void remember(double employee, const Names& names);
    /// Sends that fetch with the connection's next read, whose round trip it then shares.
    static void readAhead(SDCOMConnection& connection, int company,
                          std::optional<double> chain = std::nullopt);
    /// As readAhead for the chain of the first row of the read of `sourceText` with `sourceParams`, which
    /// goes in the same round trip (its COD_EMPR and COD_CADE).
    static void readAheadAfter(SDCOMConnection& connection, const QString& sourceText,
                               const platform::ParamList& sourceParams);
    void clear();
    /// Whether a fetch filled this since the last clear.
    bool fetched() const { return fetched_; }

    /// The names of that employee; empty when neither a fetch nor a lookup found them.
    std::optional<Names> find(double employee) const;

private:
    static QString key(double employee);
    static platform::ParamList request(int company, std::optional<double> chain, QString& text);
    void take(const platform::DataPacket& packet);

    QHash<QString, Names> byEmployee_;
    bool fetched_ = false;
};
