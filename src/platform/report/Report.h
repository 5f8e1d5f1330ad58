#pragma once
// Report engine: Report.

#include "platform/report/data/DataSource.h"
#include "platform/report/layout/PreparationCancelled.h"
#include "platform/report/layout/PreparedReport.h"
#include "platform/report/render/ExportSettings.h"
#include "platform/report/script/ValueFormatter.h"
#include "platform/report/template/ReportTemplate.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/Export.h"

#include <QDateTime>
#include <QObject>
#include <functional>

namespace report {

/// A band report: a template, the data sources its bands list (by name), the variable event, and
/// the settings its exports read. prepare() lays the template out into pages of primitives.
class WX_EXPORT Report : public QObject {
    Q_OBJECT
public:
    /// Asked for each report variable a memo prints: `value` comes in with the template's value
    /// (invalid for a name the template does not declare); leaving it untouched keeps it.
    using VariableEvent = std::function<void(const QString& name, QVariant& value)>;

    explicit Report(QObject* parent = nullptr);
    ~Report() override;

    /// Loads a template from a file or a Qt resource path; raises platform::ParseError on a bad one.
    void loadFromFile(const QString& path);
    void loadFromData(const QByteArray& xml, const QString& sourceName = {});
    void setTemplate(ReportTemplate reportTemplate);
    const ReportTemplate& reportTemplate() const noexcept { return template_; }

    /// A template object by name (case-insensitive), to adjust before preparing; null when absent.
    TemplateObject* findObject(const QString& name);

    /// Registers `source` under its name (replacing one of the same name). Not owned: it must
    /// outlive every prepare() that uses it.
    void setDataSource(DataSource* source);
    void removeDataSource(const QString& name);
    DataSource* dataSource(const QString& name) const;

    void setVariableEvent(VariableEvent event) { variableEvent_ = std::move(event); }
    void setFormatOptions(FormatOptions options) { formats_ = std::move(options); }
    const FormatOptions& formatOptions() const noexcept { return formats_; }
    /// The moment [Date] and [Time] print; invalid (the default) means "when prepare() starts".
    void setRunDateTime(QDateTime moment) { runDateTime_ = std::move(moment); }

    /// Bytes of prepared pages kept in memory; the rest wait in a temporary file (see PageList).
    void setPageMemoryBudget(std::size_t bytes) { pageMemoryBudget_ = bytes; }

    /// The settings of the report's exports: the one place the preview and the batch export read them.
    ExportSettings& exportSettings() noexcept { return exports_; }
    const ExportSettings& exportSettings() const noexcept { return exports_; }
    PreviewSettings& previewSettings() noexcept { return preview_; }

    /// Lays the report out. `progress` is called with the pages done after each page; it returning
    /// false stops with PreparationCancelled. Template, script and data
    /// faults raise platform::ParseError or platform::Error. The template itself is never changed:
    /// the script works on a copy for the run.
    PreparedReport prepare(const ProgressFn& progress = {}) const;

private:
    ReportTemplate template_;
    QHash<QString, DataSource*> sources_; // lower-case name -> source
    VariableEvent variableEvent_;
    FormatOptions formats_;
    QDateTime runDateTime_;
    ExportSettings exports_;
    PreviewSettings preview_;
    std::size_t pageMemoryBudget_ = PageList::kDefaultBudget;
};

} // namespace report
