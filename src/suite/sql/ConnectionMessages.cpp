/*
 * Holds the Spanish texts a person reads when the database fails or refuses something. Most are
 * fixed; refusalMessage() appends the server's words, while openFailedMessage() only searches the
 * engine's text to choose among its own messages and leaves showing that text to the caller.
 */
#include "suite/sql/ConnectionMessages.h"

#include <QRegularExpression>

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

QString accessRefusedMessage() {
    return QStringLiteral("La base de datos no permite esta operación a su usuario: puede que ya no tenga "
                          "asignada esta empresa o que le falte un permiso. Avise al administrador.");
}

QString refusalMessage(const QSqlError& error) {
    // The driver's general text stands in when the database gave none. Trimming touches the
    // engine's words alone, so the blank after the colon stays.
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return QStringLiteral("La base de datos rechazó la operación: ") + text.trimmed();
}

QString openFailedMessage(const QString& engineText) {
    // libpq's and the server's texts, checked from the most telling: every failure of libpq starts
    // with "connection to server ... failed", whatever its cause.
    const struct {
        // A regular expression, tried without regard to case anywhere in the engine's text; its
        // dot does not cross a line break, so a quoted name must sit on one line.
        const char* pattern;
        const char* message;
    } kinds[] = {
        {"too many (clients|connections)|remaining connection slots are reserved",
         "El servidor de la base de datos ya tiene todas las conexiones que admite. Intente de nuevo en "
         "unos minutos; si sigue así, avise al administrador."},
        {"database \".*\" does not exist",
         "La base de datos indicada no existe en el servidor. Revise su nombre."},
        {"authentication failed|no password supplied|pg_hba\\.conf|role \".*\" does not exist|"
         "password is required|certificate",
         "El servidor de la base de datos rechazó el usuario o la contraseña. Revise ambos; si son "
         "correctos, avise al administrador."},
        {"connection refused|could not connect|could not translate host name|timeout expired|"
         "no route to host|network is unreachable|name or service not known|server closed the connection",
         "No se pudo conectar con el servidor de la base de datos: no responde en la dirección indicada. "
         "Revise la dirección y el puerto, y que el servidor esté en marcha."},
    };
    // The first match wins, so a new kind belongs before the broader ones it could be mistaken
    // for. A text ending in "failed: FATAL: sorry, too many clients already" stops at the first
    // entry; one ending in "failed: Connection refused" passes three and takes the last.
    for (const auto& kind : kinds)
        if (engineText.contains(QRegularExpression(QString::fromUtf8(kind.pattern),
                                                   QRegularExpression::CaseInsensitiveOption)))
            return QString::fromUtf8(kind.message);
    // The patterns are English, so a server text in another language can end here, as can a SQLite
    // failure. The sentence relies on the caller giving the engine's text as the error's details.
    return QStringLiteral("No se pudo abrir la base de datos. Los detalles dicen por qué.");
}
