/*
 * Tells from two snapshot texts whether some transaction finished between them. Each text is
 * parsed and checked first, then the transactions running in the earlier one are looked up in the
 * later one, and those begun in between are judged by count.
 */
#include "suite/sql/PgSnapshot.h"

#include <QSet>
#include <QStringList>
#include <optional>

namespace {

struct Snapshot {
    quint64 xmin = 0;
    quint64 xmax = 0;      // the first transaction not yet begun
    QSet<quint64> running; // begun below xmax, not ended
};

std::optional<Snapshot> parse(const QString& text) {
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 3)
        return std::nullopt;
    bool ok = false;
    Snapshot s;
    s.xmin = parts[0].toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    s.xmax = parts[1].toULongLong(&ok);
    if (!ok || s.xmax < s.xmin)
        return std::nullopt;
    // The list is empty when nothing was running, as in "5:5:", so empty parts are skipped rather
    // than refused.
    for (const QString& id : parts[2].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const quint64 xid = id.toULongLong(&ok);
        if (!ok || xid < s.xmin || xid >= s.xmax)
            return std::nullopt;
        s.running.insert(xid);
    }
    return s;
}

bool ended(const Snapshot& s, quint64 xid) {
    return xid < s.xmax && !s.running.contains(xid);
}

} // namespace

bool endedBetween(const QString& before, const QString& after) {
    const std::optional<Snapshot> b = parse(before);
    const std::optional<Snapshot> a = parse(after);
    if (!b || !a)
        return true;
    for (const quint64 xid : b->running)
        if (ended(*a, xid))
            return true;
    // Those begun after `before`: all still running in `after`, or some ended.
    if (a->xmax <= b->xmax)
        return false;
    // With "10:12:10" and "10:15:10,13", ids 12 to 14 began in between and only 13 still runs: 1 <
    // 3, so some ended.
    qsizetype running = 0;
    for (const quint64 xid : a->running)
        running += xid >= b->xmax ? 1 : 0;
    return quint64(running) < a->xmax - b->xmax;
}
