/*
 * Gathers a template, data sources and settings, and hands them to a new ReportPreparer for each
 * prepare(). Both loaders end in setTemplate(), and source names are lower-cased on storing,
 * removal and lookup alike, so letter case never matters.
 */
#include "platform/report/Report.h"

#include "platform/report/layout/ReportPreparer.h"
#include "platform/report/script/Script.h"
#include "platform/report/template/TemplateReader.h"

namespace report {

Report::Report(QObject* parent)
    : QObject(parent) {}

Report::~Report() = default;

void Report::loadFromFile(const QString& path) {
    setTemplate(TemplateReader::readFile(path));
}

void Report::loadFromData(const QByteArray& xml, const QString& sourceName) {
    setTemplate(TemplateReader::read(xml, sourceName));
}

void Report::setTemplate(ReportTemplate reportTemplate) {
    // Parsed before the assignment: when this throws, the report keeps the template it had.
    Script::parse(reportTemplate.script); // a bad script fails at load, not at the first run
    template_ = std::move(reportTemplate);
}

TemplateObject* Report::findObject(const QString& name) {
    return template_.findObject(name);
}

void Report::setDataSource(DataSource* source) {
    // A null source is ignored; it does not remove one registered earlier.
    if (source != nullptr)
        sources_.insert(source->name().toLower(), source);
}

void Report::removeDataSource(const QString& name) {
    sources_.remove(name.toLower());
}

DataSource* Report::dataSource(const QString& name) const {
    return sources_.value(name.toLower(), nullptr);
}

PreparedReport Report::prepare(const ProgressFn& progress) const {
    // An unset moment is replaced by the clock once here, so the run receives a single time.
    PreparerInput input{template_,
                        sources_,
                        variableEvent_,
                        ValueFormatter(formats_),
                        runDateTime_.isValid() ? runDateTime_ : QDateTime::currentDateTime(),
                        progress,
                        pageMemoryBudget_};
    return ReportPreparer(std::move(input)).run();
}

} // namespace report
