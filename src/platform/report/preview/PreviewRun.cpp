/*
 * Tracks one stoppable run: start() clears an earlier stop request, and stop() counts only while
 * running.
 */
#include "platform/report/preview/PreviewRun.h"

namespace report {

void PreviewRun::start(Kind kind) {
    kind_ = last_ = kind;
    stopAsked_ = false;
}

void PreviewRun::finish() {
    kind_ = Kind::None;
}

void PreviewRun::stop() {
    if (kind_ != Kind::None)
        stopAsked_ = true;
}

} // namespace report
