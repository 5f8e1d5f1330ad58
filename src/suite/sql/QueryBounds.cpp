/*
 * Sets the limits of a query from environment variables and enforces the row and memory ones while
 * a result is read. The budget keeps running totals: a reader can test a row's least size before
 * converting it, then adds the converted row. Every limit passed ends in the same SqlFailure code,
 * and only the Spanish message tells which one it was.
 */
#include "suite/sql/QueryBounds.h"

#include "suite/sql/SqlFailure.h"

#include <QByteArray>

namespace {

// Unset, non-numeric, overflowing, zero and negative values all give the fallback, so a limit
// cannot be switched off by setting it to 0.
qint64 positiveSetting(const char* name, qint64 fallback) {
    bool ok = false;
    const qint64 value = qEnvironmentVariable(name).trimmed().toLongLong(&ok);
    return ok && value > 0 ? value : fallback;
}

QString advice() {
    return QStringLiteral(" y se detuvo. Acote la búsqueda con más condiciones.");
}

} // namespace

QueryBounds QueryBounds::fromEnvironment() {
    QueryBounds bounds;
    bounds.timeoutMs = positiveSetting("WX_QUERY_TIMEOUT_MS", bounds.timeoutMs);
    bounds.maxRows = positiveSetting("WX_QUERY_MAX_ROWS", bounds.maxRows);
    bounds.saveWaitMs = positiveSetting("WX_SAVE_WAIT_MS", bounds.saveWaitMs);
    const qint64 megabytes = positiveSetting("WX_QUERY_MAX_MB", bounds.maxBytes >> 20);
    // The cap of 2^30 MB keeps the shift within 64 bits: the largest result is 2^50 bytes.
    bounds.maxBytes = (megabytes > (qint64(1) << 30) ? qint64(1) << 30 : megabytes) << 20;
    return bounds;
}

QString QueryBounds::timeExceeded() const {
    // 30000 reads as "30 segundos", while 1500 stays "1500 milisegundos" rather than being cut to
    // 1.
    const QString limit = timeoutMs % 1000 == 0 ? QStringLiteral("%1 segundos").arg(timeoutMs / 1000)
                                                : QStringLiteral("%1 milisegundos").arg(timeoutMs);
    return QStringLiteral("La consulta superó el límite de tiempo de ") + limit + advice();
}

QString QueryBounds::rowsExceeded() const {
    return QStringLiteral("La consulta superó el límite de %1 filas").arg(maxRows) + advice();
}

QString QueryBounds::memoryExceeded() const {
    return QStringLiteral("La consulta superó el límite de %1 MB de memoria").arg(maxBytes >> 20) + advice();
}

void ResultBudget::add(const QVector<QVariant>& row) {
    // The row is counted before the test, so exactly maxRows rows pass and the next one throws.
    if (++rows_ > bounds_.maxRows)
        boundExceeded(bounds_.rowsExceeded());
    // An estimate: the contents of texts (two bytes per UTF-16 unit) and byte arrays are added to
    // the fixed size of each QVariant.
    qint64 bytes = qint64(sizeof(row)) + row.size() * qint64(sizeof(QVariant));
    for (const QVariant& v : row) {
        if (v.metaType().id() == QMetaType::QString)
            bytes += static_cast<const QString*>(v.constData())->size() * qint64(sizeof(QChar));
        else if (v.metaType().id() == QMetaType::QByteArray)
            bytes += static_cast<const QByteArray*>(v.constData())->size();
    }
    bytes_ += bytes;
    if (bytes_ > bounds_.maxBytes)
        boundExceeded(bounds_.memoryExceeded());
}

void ResultBudget::expect(qint64 bytes) const {
    // Nothing is added to the total here, so the later add() does not count the row twice.
    if (bytes_ + bytes > bounds_.maxBytes)
        boundExceeded(bounds_.memoryExceeded());
}

void boundExceeded(const QString& message) {
    throw SqlFailure(QSqlError(message, message, QSqlError::StatementError, QStringLiteral("WX002")));
}
