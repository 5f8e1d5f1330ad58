/*
 * Supplies one fixed Spanish text that asks the user to retry the operation.
 */
#include "suite/providers/ConnectionMessages.h"

QString connectionLostMessage() {
    return QStringLiteral(
        "Se perdió la conexión con la base de datos; la operación no se completó. Vuelva a intentarla.");
}
