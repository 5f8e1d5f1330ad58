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
