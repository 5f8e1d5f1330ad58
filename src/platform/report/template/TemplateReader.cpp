/*
 * Builds a report template from its XML, in a single forward pass. Each element is read the same
 * way: its attributes are collected, taken out one by one by name, the leftovers rejected, and
 * then its children dispatched by tag to handlers that fill the object under construction. A
 * finished object is appended to its parent, and references between bands and data sets are
 * checked once the whole document is known. Attributes that are absent leave the defaults of the
 * template structures in place. Faults in the content are thrown as ParseError, and nothing
 * partial is returned.
 */
#include "platform/report/template/TemplateReader.h"

#include "platform/runtime/Errors.h"

#include <QFile>
#include <QXmlStreamReader>
#include <cmath>
#include <functional>
#include <map>

namespace report {

namespace {

using platform::ParseError;

// Walks the XML once, building the template; every fault is raised with the reader's position.
class Parser {
public:
    Parser(const QByteArray& xml, QString source)
        : xml_(xml)
        , source_(std::move(source)) {}

    ReportTemplate run() {
        // Also false when no root element can be found, either because the XML is broken or
        // because there is nothing to read.
        if (!xml_.readNextStartElement())
            failXml();
        if (xml_.name() != QLatin1String("report"))
            fail(QStringLiteral("se esperaba el elemento <report>"));
        readReport();
        if (xml_.hasError())
            failXml();
        // This waits for the end of the document, so a band may name a child band or a data set
        // that is declared further down.
        checkReferences();
        // The result is moved out, so a parser serves for one run.
        return std::move(result_);
    }

private:
    [[noreturn]] void fail(const QString& message, const QString& object = {}) const {
        // The place is built from the inside out: position first, then the object around it, then
        // the source in front, as in "source: Memo1 (línea 3, columna 5)".
        QString where =
            QStringLiteral("línea %1, columna %2").arg(xml_.lineNumber()).arg(xml_.columnNumber());
        if (!object.isEmpty())
            where = object + QStringLiteral(" (") + where + QLatin1Char(')');
        if (!source_.isEmpty())
            where = source_ + QStringLiteral(": ") + where;
        throw ParseError(message, where);
    }

    [[noreturn]] void failXml() const {
        // A reader that stopped without an error of its own simply found no element, hence the
        // fallback message.
        fail(xml_.hasError() ? xml_.errorString() : QStringLiteral("el documento está vacío"));
    }

    // Attributes of the current element, each consumed by name; leftovers are typos and fail.
    struct Attributes {
        // Entries are erased as they are taken, so what remains at the end was not recognised. The
        // map is sorted, so the alphabetically first leftover is the one reported.
        std::map<QString, QString> values;
        // A copy of the name, kept for error messages after the "name" entry itself has been
        // taken.
        QString object;
    };

    Attributes attributes() const {
        Attributes result;
        for (const QXmlStreamAttribute& attribute : xml_.attributes())
            result.values.emplace(attribute.name().toString(), attribute.value().toString());
        const auto name = result.values.find(QStringLiteral("name"));
        if (name != result.values.end())
            result.object = name->second;
        return result;
    }

    // Tells an absent attribute (no value) from an empty one (an empty string), which matters
    // where mere presence has an effect.
    std::optional<QString> take(Attributes& attrs, const char* key) const {
        const auto found = attrs.values.find(QString::fromLatin1(key));
        if (found == attrs.values.end())
            return std::nullopt;
        QString value = found->second;
        attrs.values.erase(found);
        return value;
    }

    // Call this after the last read of the element's attributes, since an attribute not yet taken
    // counts as unknown, and before its children, so that the reported position is still that of
    // the opening tag.
    void finish(const Attributes& attrs) const {
        if (!attrs.values.empty())
            fail(QStringLiteral("atributo desconocido \"%1\" en <%2>")
                     .arg(attrs.values.begin()->first, xml_.name()),
                 attrs.object);
    }

    void readText(Attributes& attrs, const char* key, QString& target) const {
        // The target is left alone when the attribute is absent, which is how the structures keep
        // their defaults; the other typed readers follow the same rule.
        if (auto value = take(attrs, key))
            target = *value;
    }

    void readNumber(Attributes& attrs, const char* key, double& target) const {
        if (auto value = take(attrs, key)) {
            bool ok = false;
            // The target is overwritten before the check, but a bad value throws, so the half-read
            // object is dropped. The decimal sign is a dot whatever the system locale.
            target = value->toDouble(&ok);
            // "nan" and "inf" read as numbers, but no size or position can be one.
            if (!ok || !std::isfinite(target))
                fail(QStringLiteral("\"%1\" no es un número válido para %2").arg(*value, QLatin1String(key)),
                     attrs.object);
        }
    }

    void readInt(Attributes& attrs, const char* key, int& target) const {
        if (auto value = take(attrs, key)) {
            bool ok = false;
            // No rounding takes place: "12.5" is rejected, and so is a number that does not fit in
            // an int.
            target = value->toInt(&ok);
            if (!ok)
                fail(QStringLiteral("\"%1\" no es un entero válido para %2").arg(*value, QLatin1String(key)),
                     attrs.object);
        }
    }

    void readBool(Attributes& attrs, const char* key, bool& target) const {
        if (auto value = take(attrs, key)) {
            // Just these two spellings count; "True", "1" or an empty value fail.
            if (*value == QLatin1String("true"))
                target = true;
            else if (*value == QLatin1String("false"))
                target = false;
            else
                fail(QStringLiteral("\"%1\" no es true ni false para %2").arg(*value, QLatin1String(key)),
                     attrs.object);
        }
    }

    void readColor(Attributes& attrs, const char* key, QColor& target) const {
        if (auto value = take(attrs, key)) {
            // Qt also accepts colour names such as "red", so the '#' is tested separately to keep
            // them out.
            const QColor color = QColor::fromString(*value);
            if (!value->startsWith(QLatin1Char('#')) || !color.isValid())
                fail(QStringLiteral("\"%1\" no es un color #rrggbb para %2").arg(*value, QLatin1String(key)),
                     attrs.object);
            target = color;
        }
    }

    template <typename Enum>
    void readEnum(Attributes& attrs, const char* key, const std::map<QString, Enum>& names,
                  Enum& target) const {
        if (auto value = take(attrs, key)) {
            // Names are matched exactly, case included. The value type comes from the target, so
            // callers can pass a plain braced list, and the same code can fill a bool, as for the
            // page orientation.
            const auto found = names.find(*value);
            if (found == names.end())
                fail(QStringLiteral("\"%1\" no es un valor válido para %2").arg(*value, QLatin1String(key)),
                     attrs.object);
            target = found->second;
        }
    }

    // Children of the current element, each handled by its tag; unknown tags fail.
    void children(const std::map<QString, std::function<void()>>& handlers, const QString& object) {
        // The loop ends at the closing tag of the current element. Each handler must therefore
        // consume its own element through its closing tag; one that returned early would leave the
        // reader a level deeper, and the parent's loop would stop at the wrong tag.
        while (xml_.readNextStartElement()) {
            const auto found = handlers.find(xml_.name().toString());
            if (found == handlers.end())
                fail(QStringLiteral("elemento desconocido <%1>").arg(xml_.name()), object);
            found->second();
        }
        // The loop also stops on malformed XML, so only this check tells an error from a normal
        // end.
        if (xml_.hasError())
            failXml();
    }

    // Needed even where no children are expected, because it moves the reader past the closing tag
    // as well as rejecting nested elements.
    void noChildren(const QString& object) { children({}, object); }

    void readReport() {
        Attributes attrs = attributes();
        readText(attrs, "name", result_.name);
        finish(attrs);
        // The children may come in whatever order. Data sets, variables and pages are appended in
        // document order, while a repeated script or font replaces the earlier one.
        children({{QStringLiteral("dataSet"), [this] { readDataSet(); }},
                  {QStringLiteral("category"), [this] { readVariable(true); }},
                  {QStringLiteral("variable"), [this] { readVariable(false); }},
                  {QStringLiteral("script"), [this] { result_.script = xml_.readElementText(); }},
                  {QStringLiteral("font"), [this] { result_.defaultFont = readFont(); }},
                  {QStringLiteral("page"), [this] { readPage(); }}},
                 result_.name);
    }

    void readDataSet() {
        Attributes attrs = attributes();
        QString name;
        readText(attrs, "name", name);
        finish(attrs);
        if (name.isEmpty())
            fail(QStringLiteral("<dataSet> sin nombre"));
        // Band references are later checked against this list.
        result_.dataSets << name;
        noChildren(name);
    }

    void readVariable(bool category) {
        Attributes attrs = attributes();
        ReportVariable variable;
        variable.isCategory = category;
        readText(attrs, "name", variable.name);
        // A category's "value" is not taken, so finish() rejects it as unknown. A variable without
        // the attribute keeps an invalid QVariant, unlike one with value="", which holds an empty
        // string.
        if (!category)
            if (auto value = take(attrs, "value"))
                variable.value = *value;
        finish(attrs);
        if (variable.name.isEmpty())
            fail(QStringLiteral("variable sin nombre"));
        // Order matters here: a category groups the variables that come after it. The name is
        // moved away with the variable, so the next call uses the copy kept with the attributes.
        result_.variables.push_back(std::move(variable));
        noChildren(attrs.object);
    }

    FontSpec readFont() {
        Attributes attrs = attributes();
        // Starts from the structure's own defaults and inherits nothing from the band or the
        // report, so attributes left out here are not filled in from there.
        FontSpec font;
        readText(attrs, "name", font.family);
        readInt(attrs, "height", font.height);
        readColor(attrs, "color", font.color);
        if (auto style = take(attrs, "style"))
            readFontStyle(*style, font);
        finish(attrs);
        noChildren({});
        return font;
    }

    void readFontStyle(const QString& style, FontSpec& font) const {
        // "bold, italic" sets both flags, since parts are trimmed and empty ones skipped.
        // "regular" is accepted but clears nothing, so "regular,bold" is still bold.
        for (const QString& part : style.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString word = part.trimmed();
            if (word == QLatin1String("bold"))
                font.bold = true;
            else if (word == QLatin1String("italic"))
                font.italic = true;
            else if (word == QLatin1String("underline"))
                font.underline = true;
            else if (word != QLatin1String("regular"))
                fail(QStringLiteral("estilo de fuente desconocido \"%1\"").arg(word));
        }
    }

    void readPage() {
        Attributes attrs = attributes();
        TemplatePage page;
        readText(attrs, "name", page.name);
        readNumber(attrs, "paperWidth", page.paperWidth);
        readNumber(attrs, "paperHeight", page.paperHeight);
        readNumber(attrs, "leftMargin", page.leftMargin);
        readNumber(attrs, "topMargin", page.topMargin);
        readNumber(attrs, "rightMargin", page.rightMargin);
        readNumber(attrs, "bottomMargin", page.bottomMargin);
        // The orientation is stored as a flag: "landscape" becomes true.
        readEnum(attrs, "orientation",
                 {{QStringLiteral("portrait"), false}, {QStringLiteral("landscape"), true}}, page.landscape);
        finish(attrs);
        // Checked once paper, margins and orientation are all known. A 20 mm wide portrait page
        // with the default margins leaves 20 - 10 - 10 = 0 and is refused.
        if (page.printable().width() <= 0 || page.printable().height() <= 0)
            fail(QStringLiteral("los márgenes no dejan área imprimible"), page.name);
        // The handlers hold references to this local page, so it must stay in place until
        // children() returns; it is moved into the result only afterwards.
        children(objectHandlers(page.objects, {{QStringLiteral("band"), [this, &page] { readBand(page); }}}),
                 page.name);
        result_.pages.push_back(std::move(page));
    }

    std::map<QString, std::function<void()>> objectHandlers(std::vector<TemplateObject>& objects,
                                                            std::map<QString, std::function<void()>> more) {
        // Adds the three object tags to the caller's own handlers, so pages and bands accept the
        // same objects and differ only in what they pass in. The handlers keep a reference to the
        // list, which must outlive them.
        more.emplace(QStringLiteral("memo"),
                     [this, &objects] { objects.push_back(readObject(ObjectKind::Memo)); });
        more.emplace(QStringLiteral("picture"),
                     [this, &objects] { objects.push_back(readObject(ObjectKind::Picture)); });
        more.emplace(QStringLiteral("line"),
                     [this, &objects] { objects.push_back(readObject(ObjectKind::Line)); });
        return more;
    }

    void readBand(TemplatePage& page) {
        static const std::map<QString, BandKind> kinds = {
            {QStringLiteral("pageHeader"), BandKind::PageHeader},
            {QStringLiteral("masterData"), BandKind::MasterData},
            {QStringLiteral("detailData"), BandKind::DetailData},
            {QStringLiteral("reportSummary"), BandKind::ReportSummary},
            {QStringLiteral("pageFooter"), BandKind::PageFooter},
            {QStringLiteral("child"), BandKind::Child}};
        Attributes attrs = attributes();
        TemplateBand band;
        // Without this test a band that omits its kind would silently become a master data band,
        // the structure's default.
        if (!attrs.values.contains(QStringLiteral("kind")))
            fail(QStringLiteral("<band> sin kind"), attrs.object);
        readEnum(attrs, "kind", kinds, band.kind);
        readText(attrs, "name", band.name);
        readNumber(attrs, "height", band.height);
        readBool(attrs, "visible", band.visible);
        readText(attrs, "dataSet", band.dataSet);
        readText(attrs, "child", band.child);
        readText(attrs, "onBeforePrint", band.onBeforePrint);
        readBool(attrs, "stretched", band.stretched);
        readBool(attrs, "printIfDetailEmpty", band.printIfDetailEmpty);
        readInt(attrs, "rowCount", band.rowCount);
        finish(attrs);
        if (band.name.isEmpty())
            fail(QStringLiteral("<band> sin nombre"));
        // Zero is allowed and is also the default when the attribute is absent.
        if (band.height < 0)
            fail(QStringLiteral("altura negativa"), band.name);
        // The band's font is optional and gets a value only if a font element appears, so an unset
        // one can be told from one that equals the defaults.
        children(objectHandlers(band.objects,
                                {{QStringLiteral("font"), [this, &band] { band.font = readFont(); }}}),
                 band.name);
        page.bands.push_back(std::move(band));
    }

    TemplateObject readObject(ObjectKind kind) {
        Attributes attrs = attributes();
        TemplateObject object;
        // Must be set before the geometry is read, because the sign check there depends on it.
        object.kind = kind;
        readText(attrs, "name", object.name);
        readGeometry(attrs, object);
        // Only the attributes of this kind are taken, so one that belongs to another, such as
        // "fill" on a line, is left over and fails in finish().
        if (kind == ObjectKind::Memo)
            readMemoAttributes(attrs, object);
        else if (kind == ObjectKind::Picture)
            readPictureAttributes(attrs, object);
        else
            readLineAttributes(attrs, object);
        finish(attrs);
        if (object.name.isEmpty())
            fail(QStringLiteral("objeto sin nombre"));
        // For pictures and lines the map stays empty, so a nested element is an error.
        std::map<QString, std::function<void()>> handlers;
        if (kind == ObjectKind::Memo) {
            // The text may not contain elements: the reader then records an error, which
            // children() raises when its loop stops.
            handlers.emplace(QStringLiteral("text"),
                             [this, &object] { object.text = xml_.readElementText(); });
            handlers.emplace(QStringLiteral("font"), [this, &object] { object.font = readFont(); });
        }
        children(handlers, object.name);
        return object;
    }

    void readGeometry(Attributes& attrs, TemplateObject& object) const {
        readNumber(attrs, "left", object.left);
        readNumber(attrs, "top", object.top);
        readNumber(attrs, "width", object.width);
        readNumber(attrs, "height", object.height);
        readBool(attrs, "visible", object.visible);
        // Lines are exempt, so one may have a negative width or height.
        if (object.kind != ObjectKind::Line && (object.width < 0 || object.height < 0))
            fail(QStringLiteral("ancho o altura negativos"), attrs.object);
    }

    void readFrames(Attributes& attrs, TemplateObject& object) const {
        static const std::map<QString, FrameSide> sides = {{QStringLiteral("left"), FrameLeft},
                                                           {QStringLiteral("right"), FrameRight},
                                                           {QStringLiteral("top"), FrameTop},
                                                           {QStringLiteral("bottom"), FrameBottom},
                                                           {QStringLiteral("all"), FrameAll}};
        const auto value = take(attrs, "frames");
        // Without the attribute the memo keeps its default of no frame.
        if (!value)
            return;
        for (const QString& part : value->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const auto found = sides.find(part.trimmed());
            if (found == sides.end())
                fail(QStringLiteral("lado de marco desconocido \"%1\"").arg(part.trimmed()), attrs.object);
            // Sides are combined as bit flags, so "left,bottom" sets both and repeating a side
            // changes nothing.
            object.frames |= found->second;
        }
    }

    void readMemoAttributes(Attributes& attrs, TemplateObject& object) const {
        readText(attrs, "dataSet", object.dataSet);
        readText(attrs, "dataField", object.dataField);
        readFrames(attrs, object);
        readNumber(attrs, "frameWidth", object.frameWidth);
        readColor(attrs, "frameColor", object.frameColor);
        readColor(attrs, "fill", object.fill);
        readNumber(attrs, "gapX", object.gapX);
        readNumber(attrs, "gapY", object.gapY);
        readBool(attrs, "wordWrap", object.wordWrap);
        readEnum(attrs, "hAlign",
                 {{QStringLiteral("left"), HAlign::Left},
                  {QStringLiteral("center"), HAlign::Center},
                  {QStringLiteral("right"), HAlign::Right},
                  {QStringLiteral("justify"), HAlign::Justify}},
                 object.hAlign);
        readEnum(attrs, "vAlign",
                 {{QStringLiteral("top"), VAlign::Top},
                  {QStringLiteral("center"), VAlign::Center},
                  {QStringLiteral("bottom"), VAlign::Bottom}},
                 object.vAlign);
        readEnum(attrs, "stretch",
                 {{QStringLiteral("none"), StretchMode::None},
                  {QStringLiteral("actualHeight"), StretchMode::ActualHeight},
                  {QStringLiteral("maxHeight"), StretchMode::MaxHeight}},
                 object.stretch);
        // The presence of the attribute switches the memo to date-time output, even when the
        // pattern is empty.
        if (auto format = take(attrs, "dateTimeFormat")) {
            object.displayFormat.kind = DisplayFormat::Kind::DateTime;
            object.displayFormat.format = *format;
        }
    }

    void readPictureAttributes(Attributes& attrs, TemplateObject& object) const {
        readText(attrs, "dataSet", object.dataSet);
        readText(attrs, "dataField", object.dataField);
        readBool(attrs, "autoSize", object.autoSize);
        readBool(attrs, "center", object.center);
        readBool(attrs, "transparent", object.transparent);
        readColor(attrs, "transparentColor", object.transparentColor);
        readBool(attrs, "keepAspect", object.keepAspect);
    }

    void readLineAttributes(Attributes& attrs, TemplateObject& object) const {
        readNumber(attrs, "frameWidth", object.frameWidth);
        // A line shares the memo's colour field but names the attribute "color", so "frameColor"
        // on a line is rejected.
        readColor(attrs, "color", object.frameColor);
    }

    void checkReferences() {
        for (const TemplatePage& page : result_.pages)
            for (const TemplateBand& band : page.bands)
                checkBand(page, band);
    }

    void checkBand(const TemplatePage& page, const TemplateBand& band) const {
        // These errors name the band instead of a line and column, because the reader has already
        // reached the end of the document.
        const QString where = source_.isEmpty() ? band.name : source_ + QStringLiteral(": ") + band.name;
        if (!band.child.isEmpty()) {
            // The child must be on the same page, match in letter case and be of the child kind; a
            // band of another kind with that name is refused too.
            const auto child =
                std::find_if(page.bands.begin(), page.bands.end(),
                             [&](const TemplateBand& other) { return other.name == band.child; });
            if (child == page.bands.end() || child->kind != BandKind::Child)
                throw ParseError(
                    QStringLiteral("la banda hija \"%1\" no existe en la página").arg(band.child), where);
        }
        // A data band without a data set is valid, since it can print by row count. On other kinds
        // of band the attribute is read but not checked.
        const bool listsData = band.kind == BandKind::MasterData || band.kind == BandKind::DetailData;
        if (listsData && !band.dataSet.isEmpty() && !result_.dataSets.contains(band.dataSet))
            throw ParseError(
                QStringLiteral("el conjunto de datos \"%1\" no está declarado").arg(band.dataSet), where);
    }

    QXmlStreamReader xml_;
    QString source_;
    ReportTemplate result_;
};

} // namespace

ReportTemplate TemplateReader::readFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened raises the general Error, not ParseError, so callers can tell
    // it from bad content.
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Error(QStringLiteral("No se puede abrir la plantilla: %1").arg(file.errorString()),
                              path);
    // The path doubles as the source name, so parse errors start with the file they come from.
    return read(file.readAll(), path);
}

ReportTemplate TemplateReader::read(const QByteArray& xml, const QString& sourceName) {
    // A new parser is made for each call, so no state carries over from one template to the next.
    return Parser(xml, sourceName).run();
}

} // namespace report
