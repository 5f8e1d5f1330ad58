#pragma once
// Report engine, preview: PreviewExportRunner.

#include "platform/report/layout/PreparedReport.h"
#include "platform/report/preview/PreviewRun.h"
#include "platform/report/render/ExportSettings.h"

#include <QList>
#include <QString>
#include <functional>

class QProgressBar;
class QWidget;

namespace report {

/// Runs the preview's exports through the exporter the factory makes for the format: while one runs the
/// window's commands are disabled and, when its settings say so, the progress bar shows, and Esc or
/// closing the window stop it between pages (through the window's PreviewRun). The status line says
/// how it ended.
class PreviewExportRunner {
public:
    /// All must outlive the runner: the window's run, its progress bar, the widgets disabled meanwhile
    /// and the function that shows a status text.
    PreviewExportRunner(PreviewRun& run, QProgressBar& progress, QList<QWidget*> commands,
                        std::function<void(const QString&)> status);

    /// Writes `report` to `path` in `format`; false when stopped. Throws what the exporter throws, with
    /// the window restored.
    bool run(const PreparedReport& report, ExportFormat format, const ExportSettings& settings,
             const QString& path);

private:
    ProgressFn progress(int total);

    PreviewRun& run_;
    QProgressBar& progress_;
    QList<QWidget*> commands_;
    std::function<void(const QString&)> status_;
};

} // namespace report
