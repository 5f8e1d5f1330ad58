#pragma once
// Module edge: ExtraParams.

#include "platform/runtime/RuntimeText.h"

#include <QString>
#include <QStringList>

/// What the extra-parameter string splits into: the parameters in order, without the conditions,
/// and the first condition (a parameter beginning with "AND" in any case), empty when there is none.
struct ExtraParams {
    QStringList params;
    QString condition;
};

/// The parser trims as the runtime does: codes 0 to 32 at either end.
using platform::trimControls;

/// Splits an extra-parameter string: blanks (code 32 only) separate parameters, a parameter in double
/// quotes may hold blanks, every parameter is trimmed of codes 0 to 32. Strings of any length are
/// handled in full.
ExtraParams parseExtraParams(const QString& text);

/// Runs the parser on gStParHpv: gSlParams becomes a new list of the parameters and gStParHpv the
/// condition.
void ParsearParametros();
