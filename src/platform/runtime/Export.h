#pragma once

// Symbols of the shared platform, suite and report libraries are hidden unless marked; the
// module itself exports only its entry points.
#define WX_EXPORT __attribute__((visibility("default")))
