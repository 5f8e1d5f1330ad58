#pragma once
// Report engine, layout and prepared pages: PreparationCancelled.

#include "platform/runtime/Errors.h"
#include "platform/runtime/Export.h"

namespace report {

/// Raised by a preparation run when its progress callback stops it; nothing is kept.
class WX_EXPORT PreparationCancelled : public platform::Error {
public:
    using Error::Error;
};

} // namespace report
