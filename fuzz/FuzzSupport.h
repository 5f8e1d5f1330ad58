#pragma once

#include "platform/runtime/Errors.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <exception>

/// What every fuzz target shares: the input as text, failing with a readable reason, checking that an
/// error is of the documented kind, and the Qt application object.
namespace fuzz {

/// The input as text (UTF-8; invalid sequences become replacement characters, as QString reads them).
QString text(const uint8_t* data, size_t size);

/// Reports a broken property on stderr and aborts, so that libFuzzer keeps the input as a crash.
[[noreturn]] void fail(const char* property, const QString& detail = {});

/// Fails unless the error says what went wrong and, with `needsPlace`, where.
void checkError(const platform::Error& error, const char* what, bool needsPlace);

/// Fails for an exception that escaped the documented error types: call it from `catch (...)`.
[[noreturn]] void failUnexpected(const char* what);

/// Creates the process's one application object: a QCoreApplication, or a QApplication on the offscreen
/// platform when the target builds widgets. Call once, from LLVMFuzzerInitialize.
void startApplication(bool widgets = false);

} // namespace fuzz
