#pragma once

#include <QString>

/// The value of the environment variable `variable` when set; otherwise asks for it on the terminal
/// without echoing what is typed. Empty when neither gives one (no terminal).
QString readSecret(const char* variable, const QString& prompt);
