#pragma once

#include <QString>
#include <exception>

/// What the user reads when a save is refused: the reason in Spanish, and that nothing typed is lost.
QString saveFailureText(const std::exception& error);
