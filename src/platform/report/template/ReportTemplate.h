#pragma once
// Report engine, templates: TemplatePage, ReportVariable, ReportTemplate.

#include "platform/report/template/TemplateBand.h"
#include "platform/runtime/Export.h"

#include <QStringList>
#include <QVariant>
#include <vector>

namespace report {

/// A page of a template: paper and margins in millimetres, its bands, and the objects placed on
/// the page itself (printed on every page, relative to the printable area).
struct WX_EXPORT TemplatePage {
    QString name;
    double paperWidth = 210;
    double paperHeight = 297;
    bool landscape = false;
    double leftMargin = 10;
    double topMargin = 10;
    double rightMargin = 10;
    double bottomMargin = 10;
    std::vector<TemplateBand> bands;
    std::vector<TemplateObject> objects;

    /// Paper size as printed, orientation applied.
    QSizeF size() const;
    QRectF printable() const;
};

/// A report variable; a category groups the variables that follow it and has no value.
struct ReportVariable {
    QString name;
    QVariant value;
    bool isCategory = false;
};

/// A report template as loaded from its file: data sets it uses, variables, script and pages.
struct WX_EXPORT ReportTemplate {
    QString name;
    QStringList dataSets;
    std::vector<ReportVariable> variables;
    QString script;
    FontSpec defaultFont;
    std::vector<TemplatePage> pages;

    /// Object of any page or band by name (case-insensitive, as the script sees names); null when absent.
    TemplateObject* findObject(const QString& objectName);
    TemplateBand* findBand(const QString& bandName);
    /// The template's variable (not a category) of that exact name; null when absent.
    const ReportVariable* findVariable(const QString& variableName) const;
};

} // namespace report
