#pragma once
// Report engine, layout and prepared pages: PreparedReportFile.

#include "platform/report/layout/PreparedReport.h"
#include "platform/runtime/Export.h"

#include <QString>

class QIODevice;

namespace report {

/// The engine's own file of a prepared report, so a run can be kept and shown again without its data:
/// a magic tag, a format version, then the fonts, images and pages in Qt's data stream.
class WX_EXPORT PreparedReportFile {
public:
    static constexpr quint32 kMagic = 0x57585052; // "WXPR"
    static constexpr quint32 kVersion = 2;        // 2: items carry their band

    /// Writes `report` to `path`, replacing it only when complete. Throws platform::Error on failure.
    static void save(const PreparedReport& report, const QString& path);
    /// Reads a report saved by save(). Throws platform::ParseError for a file that is not one, is of a
    /// newer version, is cut short or refers to fonts or images it does not hold.
    static PreparedReport load(const QString& path);

    static void write(const PreparedReport& report, QIODevice& device);
    static PreparedReport read(QIODevice& device, const QString& where = {});
};

} // namespace report
