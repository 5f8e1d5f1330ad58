#pragma once
// Platform runtime: searchKey.

#include "platform/runtime/Export.h"

#include <QString>
#include <QStringView>

namespace platform {

/// `text` as searches compare it: letters without their accents and in one case, so that "Alvarez"
/// meets "Álvarez" and "NUNEZ" meets "Núñez". Marks that stand alone stay. Plain ASCII (most names)
/// is only lower-cased, without decomposing.
WX_EXPORT QString searchKey(QStringView text);

} // namespace platform
