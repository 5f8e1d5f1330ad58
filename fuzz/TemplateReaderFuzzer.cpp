// The template reader: any bytes either load or raise ParseError naming the source and the place. A
// loaded template holds only usable values (finite sizes, bands that exist), and laying it out over
// a little data ends, or raises a platform error, within a bounded number of pages.

#include "FuzzSupport.h"
#include "platform/report/Report.h"
#include "platform/report/data/MemoryDataSource.h"
#include "platform/report/template/TemplateReader.h"

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

using report::ReportTemplate;

const QString kSource = QStringLiteral("fuzz.xml");
constexpr int kMaxPages = 20;

std::optional<ReportTemplate> load(const QByteArray& bytes) {
    try {
        return report::TemplateReader::read(bytes, kSource);
    } catch (const platform::ParseError& error) {
        fuzz::checkError(error, "a rejected template says why and where", true);
        if (!error.where().startsWith(kSource + QStringLiteral(": ")) ||
            error.where().size() <= kSource.size() + 2)
            fuzz::fail("a rejected template names the source and the place", error.where());
        return std::nullopt;
    }
}

void requireFinite(double value, const char* what, const QString& object) {
    if (!std::isfinite(value))
        fuzz::fail(what, QStringLiteral("%1 = %2").arg(object).arg(value));
}

void checkValues(const ReportTemplate& tmpl) {
    for (const report::TemplatePage& page : tmpl.pages) {
        for (double v : {page.paperWidth, page.paperHeight, page.leftMargin, page.topMargin, page.rightMargin,
                         page.bottomMargin})
            requireFinite(v, "page sizes are finite", page.name);
        for (const report::TemplateBand& band : page.bands) {
            requireFinite(band.height, "band heights are finite", band.name);
            for (const report::TemplateObject& o : band.objects)
                for (double v : {o.left, o.top, o.width, o.height, o.frameWidth, o.gapX, o.gapY})
                    requireFinite(v, "object geometry is finite", o.name);
        }
        for (const report::TemplateObject& o : page.objects)
            for (double v : {o.left, o.top, o.width, o.height, o.frameWidth, o.gapX, o.gapY})
                requireFinite(v, "object geometry is finite", o.name);
    }
}

// Every data set the template declares gets two rows of a number, a text and a date. Setting the
// template parses its script, so that may fail too.
void prepare(const ReportTemplate& tmpl) {
    std::vector<std::unique_ptr<report::MemoryDataSource>> sources;
    report::Report reportObject;
    try {
        reportObject.setTemplate(tmpl);
        for (const QString& name : tmpl.dataSets) {
            auto source = std::make_unique<report::MemoryDataSource>(
                name, QStringList{QStringLiteral("N"), QStringLiteral("S"), QStringLiteral("D")});
            source->addRow({1, QStringLiteral("uno"), QDate(2024, 1, 31)});
            source->addRow({2, QStringLiteral("dos"), QDate(2024, 2, 29)});
            reportObject.setDataSource(source.get());
            sources.push_back(std::move(source));
        }
        reportObject.setRunDateTime(QDateTime(QDate(2024, 3, 9), QTime(15, 7, 42)));
        reportObject.prepare([](int done, int) { return done < kMaxPages; });
    } catch (const platform::Error& error) {
        fuzz::checkError(error, "a template that does not lay out says why", false);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const std::optional<ReportTemplate> tmpl = load(bytes);
        if (!tmpl)
            return 0;
        checkValues(*tmpl);
        prepare(*tmpl);
    } catch (...) {
        fuzz::failUnexpected("templates raise only platform errors");
    }
    return 0;
}
