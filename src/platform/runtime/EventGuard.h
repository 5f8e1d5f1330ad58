#pragma once
// Platform runtime: EventGuard.

#include "platform/runtime/Application.h"
#include "platform/runtime/Errors.h"

#include <exception>
#include <stdexcept>
#include <utility>

namespace platform {

/// Runs `fn` and hands any exception it throws to the application's error handler, so that no
/// exception crosses Qt's event loop. Every slot of the module is entered through it. An Abort ends
/// the slot quietly.
template <class Fn> void guarded(Fn&& fn) noexcept {
    try {
        std::forward<Fn>(fn)();
    } catch (const Abort&) {
        // Called off by the user, who already answered.
    } catch (const std::exception& error) {
        application().handleError(error);
    } catch (...) {
        application().handleError(std::runtime_error("Error desconocido"));
    }
}

} // namespace platform
