/*
 * Works out page measures and looks up template parts by name. Lookups scan in document order and
 * return the first match as a pointer into the template's own vectors, so adding or removing
 * elements can leave that pointer dangling.
 */
#include "platform/report/template/ReportTemplate.h"

#include <algorithm>

namespace report {

QSizeF TemplatePage::size() const {
    // Landscape puts the longer side across, so 210 x 297 and 297 x 210 both give 297 x 210;
    // otherwise the sides are used as given.
    return landscape ? QSizeF(std::max(paperWidth, paperHeight), std::min(paperWidth, paperHeight))
                     : QSizeF(paperWidth, paperHeight);
}

QRectF TemplatePage::printable() const {
    const QSizeF paper = size();
    // With the default paper and margins this is 190 x 277 mm, starting at (10, 10).
    return QRectF(leftMargin, topMargin, paper.width() - leftMargin - rightMargin,
                  paper.height() - topMargin - bottomMargin);
}

TemplateObject* ReportTemplate::findObject(const QString& objectName) {
    const auto matches = [&](const TemplateObject& object) {
        return object.name.compare(objectName, Qt::CaseInsensitive) == 0;
    };
    for (TemplatePage& page : pages) {
        // Objects on the page itself are searched before those in its bands, so they win when
        // names repeat.
        for (TemplateObject& object : page.objects)
            if (matches(object))
                return &object;
        for (TemplateBand& band : page.bands)
            for (TemplateObject& object : band.objects)
                if (matches(object))
                    return &object;
    }
    return nullptr;
}

TemplateBand* ReportTemplate::findBand(const QString& bandName) {
    for (TemplatePage& page : pages)
        for (TemplateBand& band : page.bands)
            if (band.name.compare(bandName, Qt::CaseInsensitive) == 0)
                return &band;
    return nullptr;
}

const ReportVariable* ReportTemplate::findVariable(const QString& variableName) const {
    for (const ReportVariable& variable : variables)
        if (!variable.isCategory && variable.name == variableName)
            return &variable;
    return nullptr;
}

} // namespace report
