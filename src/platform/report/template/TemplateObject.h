#pragma once
// Report engine, templates: ObjectKind, StretchMode, DisplayFormat, TemplateObject.

#include "platform/report/layout/PreparedReport.h"

#include <QColor>
#include <QString>
#include <optional>

namespace report {

enum class ObjectKind : std::uint8_t { Memo, Picture, Line };

/// How a memo's height follows its content when its band stretches.
enum class StretchMode : std::uint8_t {
    None,
    ActualHeight, // grows to the height its wrapped text needs
    MaxHeight,    // follows the tallest object of the band, so frames in a row stay even
};

/// How a memo turns a value into text; only date-time formats change the output.
struct DisplayFormat {
    enum class Kind : std::uint8_t { Text, DateTime };
    Kind kind = Kind::Text;
    QString format; // date-time pattern such as "hh:mm am/pm"
};

/// An object of a band or of the page itself: a memo, a picture or a line. Lengths are in pixels
/// at 96 dpi, as the template stores them, relative to the band (or to the page's printable area).
struct TemplateObject {
    ObjectKind kind = ObjectKind::Memo;
    QString name;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool visible = true;

    // Memo.
    QString text;
    QString dataSet;
    QString dataField;
    std::optional<FontSpec> font; // none: the band's font, else the report's default
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    std::uint8_t frames = FrameNone;
    double frameWidth = 1;
    QColor frameColor = Qt::black; // also the colour of a line
    QColor fill;                   // invalid: no fill
    double gapX = 2;
    double gapY = 1;
    StretchMode stretch = StretchMode::None;
    bool wordWrap = true;
    DisplayFormat displayFormat;

    // Picture (DataSet/DataField above name the image field).
    bool autoSize = false;
    bool center = false;
    bool transparent = false;
    QColor transparentColor = Qt::white;
    bool keepAspect = true;
};

} // namespace report
