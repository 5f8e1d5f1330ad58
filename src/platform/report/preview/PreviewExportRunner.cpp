/*
 * Wraps an export in the window's busy state: run() starts the shared PreviewRun, disables the
 * commands and leaves a scope guard to undo both on return or throw. The progress callback moves
 * the bar, lets pending events in and answers with the run's stop state, so an Esc handled there
 * can end the export.
 */
#include "platform/report/preview/PreviewExportRunner.h"

#include "platform/report/render/ExporterFactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QProgressBar>
#include <QScopeGuard>
#include <QWidget>

namespace report {

PreviewExportRunner::PreviewExportRunner(PreviewRun& run, QProgressBar& progress, QList<QWidget*> commands,
                                         std::function<void(const QString&)> status)
    : run_(run)
    , progress_(progress)
    , commands_(std::move(commands))
    , status_(std::move(status)) {}

ProgressFn PreviewExportRunner::progress(int total) {
    progress_.setRange(0, total);
    progress_.setValue(0);
    progress_.setToolTip(QStringLiteral("Exportando el informe; Esc cancela"));
    progress_.show();
    // The second argument is ignored, since the bar's range was already set from `total`.
    return [this](int pages, int) {
        progress_.setValue(pages);
        // The export runs inside a click: the bar is drawn and Esc is heard between pages.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return run_.goOn();
    };
}

bool PreviewExportRunner::run(const PreparedReport& report, ExportFormat format,
                              const ExportSettings& settings, const QString& path) {
    // Clears a stop request left by an earlier run, which would otherwise end this one at its
    // first progress answer.
    run_.start(PreviewRun::Kind::Exporting);
    for (QWidget* command : std::as_const(commands_))
        command->setEnabled(false);
    // Restored however the export ends: a target that cannot be written throws.
    const auto restore = qScopeGuard([this] {
        run_.finish();
        progress_.hide();
        for (QWidget* command : std::as_const(commands_))
            command->setEnabled(true);
    });
    const bool shown = settings.showProgress(format);
    // When progress is not shown the exporter gets an empty function, so no events are processed
    // and no stop request is passed on from here.
    const bool done = createExporter(format, settings)
                          ->exportTo(report, path, shown ? progress(int(report.pages.size())) : ProgressFn());
    status_(done ? QStringLiteral("Exportado a %1").arg(QDir::toNativeSeparators(path))
                 : QStringLiteral("Exportación cancelada"));
    return done;
}

} // namespace report
