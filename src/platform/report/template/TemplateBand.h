#pragma once
// Report engine, templates: BandKind, TemplateBand.

#include "platform/report/template/TemplateObject.h"

#include <vector>

namespace report {

enum class BandKind : std::uint8_t { PageHeader, MasterData, DetailData, ReportSummary, PageFooter, Child };

/// A band of a template page with its objects; height in pixels at 96 dpi.
struct TemplateBand {
    BandKind kind = BandKind::MasterData;
    QString name;
    double height = 0;
    bool visible = true;
    QString dataSet;       // master and detail bands: the source they list
    QString child;         // name of the child band printed right after this one
    QString onBeforePrint; // script procedure run before each print of the band
    bool stretched = false;
    bool printIfDetailEmpty = false;
    int rowCount = 0; // a band without a data set prints this many times
    std::optional<FontSpec> font;
    std::vector<TemplateObject> objects;
};

} // namespace report
