#pragma once
// data: the names of the employees of chain lines, fetched for many lines in one statement.

#include "platform/data/DataPacket.h"

#include <QHash>
#include <QString>
#include <optional>

class SDCOMConnection;

/// The first and last names of the employees that the lines of some chains name, read at once: one
/// statement whatever the number of lines, so that showing the lines of a chain (or of every chain in
/// a report) does not look up each line's employee on its own. Only what was fetched is known: an
/// employee code outside it, or one without a row in BI_EMPLE, has no names here.
class EmployeeNames {
public:
    struct Names {
        QString first; // NOM_EMPL
        QString last;  // APE_EMPL
    };

    /// Reads the names of the employees of `company` named by the lines of its chain `chain`, or of all
    /// its chains when `chain` is empty. Throws what the connection's provider throws.
    void fetch(SDCOMConnection& connection, int company, std::optional<double> chain = std::nullopt);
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

    /// The names of that employee; empty when the fetch did not find it (no row in BI_EMPLE).
    std::optional<Names> find(double employee) const;

private:
    static QString key(double employee);
    static platform::ParamList request(int company, std::optional<double> chain, QString& text);

    QHash<QString, Names> byEmployee_;
    bool fetched_ = false;
};
