#include "platform/runtime/RuntimeText.h"

namespace platform {

QString trimControls(QStringView text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isTrimmedOff(text[first]))
        ++first;
    while (last > first && isTrimmedOff(text[last - 1]))
        --last;
    return text.sliced(first, last - first).toString();
}

} // namespace platform
