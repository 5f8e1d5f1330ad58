#pragma once
// Suite SQL layer: SqlFailure.

#include <QSqlError>
#include <stdexcept>

/// A statement the driver refused, carried to the provider that decides what it means (a lost
/// connection, a collision, a refusal). Never leaves the suite library.
class SqlFailure : public std::runtime_error {
public:
    explicit SqlFailure(const QSqlError& error)
        : std::runtime_error(error.text().toStdString())
        , error_(error) {}
    const QSqlError& error() const { return error_; }

private:
    QSqlError error_;
};

/// The refusal of a client text that is not one plain query, before it runs (native code "WX001");
/// `driver` names the Qt driver that refused it.
inline QSqlError notAQuery(const QString& driver) {
    return QSqlError(driver, QStringLiteral("not a query"), QSqlError::StatementError,
                     QStringLiteral("WX001"));
}
