#pragma once
// Suite SQL layer: QueryBounds, ResultBudget.

#include "platform/runtime/Export.h"

#include <QString>
#include <QVariant>
#include <QVector>

/// How far one statement of client text may go: time, rows and memory of its result; and how long a save
/// waits for another workstation's before it gives up. Read from the environment (WX_QUERY_TIMEOUT_MS,
/// WX_QUERY_MAX_ROWS, WX_QUERY_MAX_MB, WX_SAVE_WAIT_MS) when a connection opens; an unset or invalid
/// value keeps the default.
struct WX_EXPORT QueryBounds {
    qint64 timeoutMs = 10000;
    qint64 saveWaitMs = 5000;
    qint64 maxRows = 1000000;
    qint64 maxBytes = qint64(256) << 20;

    static QueryBounds fromEnvironment();

    /// "La consulta superó el límite de ..." for each bound.
    QString timeExceeded() const;
    QString rowsExceeded() const;
    QString memoryExceeded() const;
};

/// Throws SqlFailure with the native code "WX002" and `message` as the database text: the caller is told
/// the message itself.
[[noreturn]] void boundExceeded(const QString& message);

/// Counts the rows and the memory of a result as it is read; past a bound it calls boundExceeded.
class ResultBudget {
public:
    explicit ResultBudget(const QueryBounds& bounds)
        : bounds_(bounds) {}

    void add(const QVector<QVariant>& row);
    /// Refuses, before a row is converted, one whose values will count at least `bytes`: converting a
    /// value far past the bound would take its memory first.
    void expect(qint64 bytes) const;

private:
    const QueryBounds& bounds_;
    qint64 rows_ = 0;
    qint64 bytes_ = 0;
};
