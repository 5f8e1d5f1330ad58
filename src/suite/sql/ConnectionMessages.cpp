#include "suite/sql/ConnectionMessages.h"

QString connectionLostMessage() {
    return QStringLiteral(
        "Se perdió la conexión con la base de datos; la operación no se completó. Vuelva a intentarla.");
}

QString busyMessage() {
    return QStringLiteral("Otra estación de trabajo está grabando en este momento. Intente de nuevo en unos "
                          "segundos; no se perdió nada de lo escrito.");
}

QString readOnlyMessage() {
    return QStringLiteral(
        "La base de datos es de solo lectura: no admite cambios. No se guardó ningún cambio.");
}

QString refusalMessage(const QSqlError& error) {
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return QStringLiteral("La base de datos rechazó la operación: ") + text.trimmed();
}
