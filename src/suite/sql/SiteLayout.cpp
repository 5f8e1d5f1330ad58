/*
 * Lets work go on only when the database records exactly the layout version this module is built
 * for. An equal version returns silently; every other case ends in a DatabaseError whose text says
 * which side to update, the database or the module.
 */
#include "suite/sql/SiteLayout.h"

#include "platform/runtime/Errors.h"

#include <QString>

void refuseOtherLayout(std::optional<int> found) {
    // An empty optional never equals a number, so an unreadable version goes on to the refusals
    // below.
    if (found == kSiteLayoutVersion)
        return;
    const QString older =
        found ? QStringLiteral("La base de datos tiene el esquema de la versión %1 y el módulo necesita la "
                               "versión %2")
                    .arg(*found)
                    .arg(kSiteLayoutVersion)
              : QStringLiteral("La base de datos tiene un esquema anterior a la versión %1, que el módulo "
                               "necesita")
                    .arg(kSiteLayoutVersion);
    if (!found || *found < kSiteLayoutVersion)
        throw platform::DatabaseError(
            older + QStringLiteral(": el administrador debe ponerla al día con «wxsetup ... schema» (vea "
                                   "docs/site-setup.md). No se abrió nada ni se cambió nada."));
    // Here found holds a number above kSiteLayoutVersion, such as 5 against 4.
    throw platform::DatabaseError(
        QStringLiteral(
            "La base de datos tiene el esquema de la versión %1, más nueva que la versión %2 que "
            "conoce este módulo: instale la versión del módulo que corresponde a la base de datos. "
            "No se abrió nada ni se cambió nada.")
            .arg(*found)
            .arg(kSiteLayoutVersion));
}
