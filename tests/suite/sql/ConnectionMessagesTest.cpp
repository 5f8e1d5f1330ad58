/*
 * Feeds openFailedMessage the texts that libpq and SQLite give when a database cannot be opened,
 * and checks that each one leads to the Spanish sentence for its kind of cause.
 */
#include "suite/sql/ConnectionMessages.h"

#include <gtest/gtest.h>

namespace {

// libpq starts every failure with "connection to server ... failed": the kind is in what follows.
TEST(ConnectionMessages, AFailedOpeningIsSaidByWhatTheEngineGaveAsItsCause) {
    // Shared by refusals, timeouts, logins and missing databases alike, so a match on its words
    // cannot tell them apart. The unknown host name and the SQLite text come without it.
    const QString at = QStringLiteral("connection to server at \"10.0.0.5\", port 5432 failed: ");
    // Similar words appear under different causes: a missing role and a missing database both end
    // in "does not exist", yet one is a rejected user and the other an unknown database. The
    // message about reserved slots mentions roles but means that the connections are used up.
    const struct {
        QString engine;
        const char* said;
    } cases[] = {
        {at + QStringLiteral("Connection refused\n\tIs the server running on that host and accepting TCP/IP "
                             "connections?"),
         "No se pudo conectar con el servidor"},
        {QStringLiteral("could not translate host name \"db1\" to address: Name or service not known"),
         "No se pudo conectar con el servidor"},
        {at + QStringLiteral("timeout expired"), "No se pudo conectar con el servidor"},
        {at + QStringLiteral("FATAL:  password authentication failed for user \"ana\""),
         "El servidor de la base de datos rechazó el usuario o la contraseña"},
        {at + QStringLiteral("FATAL:  role \"ana\" does not exist"),
         "El servidor de la base de datos rechazó el usuario o la contraseña"},
        {at + QStringLiteral("FATAL:  no pg_hba.conf entry for host \"10.0.0.9\", user \"ana\""),
         "El servidor de la base de datos rechazó el usuario o la contraseña"},
        {at + QStringLiteral("fe_sendauth: no password supplied"),
         "El servidor de la base de datos rechazó el usuario o la contraseña"},
        {at + QStringLiteral("FATAL:  database \"wendax\" does not exist"),
         "La base de datos indicada no existe"},
        {at + QStringLiteral("FATAL:  sorry, too many clients already"),
         "El servidor de la base de datos ya tiene todas las conexiones"},
        {at + QStringLiteral("FATAL:  remaining connection slots are reserved for roles with the SUPERUSER "
                             "attribute"),
         "El servidor de la base de datos ya tiene todas las conexiones"},
        {QStringLiteral("unable to open database file Error opening database"),
         "No se pudo abrir la base de datos."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engine.toStdString());
        // Compares the beginning only, so the message may go on after the sentence; on failure the
        // whole message is printed.
        EXPECT_TRUE(openFailedMessage(c.engine).startsWith(QString::fromUtf8(c.said)))
            << openFailedMessage(c.engine).toStdString();
    }
}

} // namespace
