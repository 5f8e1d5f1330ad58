/*
 * Turns a report template and its data sources into a PreparedReport of finished pages. Control
 * runs from run() through preparePage() to printMasterRows(), which walks the rows and hands each
 * band to printBand(); there the band is laid out in pixels, moved to a new page if it doesn't
 * fit, and placed in millimetres. startPage() and finishPage() frame each page with its headers
 * and footers. Scripts and memo expressions call back through field(), variable(), property() and
 * setProperty(), so they see the row and page being printed. The cursor, the footer top and the
 * band being placed are shared state, so the order of these calls matters.
 */
#include "platform/report/layout/ReportPreparer.h"

#include "platform/report/layout/PreparationCancelled.h"
#include "platform/runtime/Errors.h"

#include <QBuffer>
#include <algorithm>

namespace report {

namespace {

// The first band has depth 0, so a chain may hold 16 children below it; the next one throws. A
// band that names itself as child ends here instead of recursing without end.
constexpr int kMaxChildDepth = 16;

double mm(double px) {
    return px * kMmPerPixel;
}

bool isBody(BandKind kind) {
    return kind != BandKind::PageHeader && kind != BandKind::PageFooter;
}

constexpr auto kIdentical = [](const auto& a, const auto& b) { return identical(a, b); };

} // namespace

// The script is parsed from in_, not from the input, which has been moved from by then. The maps
// hold pointers into in_.reportTemplate, so its page, band and object lists must not grow or
// shrink afterwards. Objects lying directly on a page get no entry in owners_, which later means
// "no band".
ReportPreparer::ReportPreparer(PreparerInput input)
    : in_(std::move(input))
    , script_(Script::parse(in_.reportTemplate.script)) {
    out_.pages.setMemoryBudget(in_.pageMemoryBudget);
    for (TemplatePage& templatePage : in_.reportTemplate.pages) {
        for (TemplateObject& object : templatePage.objects)
            objects_.insert(object.name.toLower(), &object);
        for (TemplateBand& band : templatePage.bands) {
            bands_.insert(band.name.toLower(), &band);
            for (TemplateObject& object : band.objects) {
                objects_.insert(object.name.toLower(), &object);
                owners_.insert(&object, &band);
            }
        }
    }
}

ReportPreparer::~ReportPreparer() = default;

// The main script runs before any page starts, so what it sets in Text and Visible already holds
// for the first header. The result is moved out, so a preparer serves for one run.
PreparedReport ReportPreparer::run() {
    script_.runMain(*this);
    for (const TemplatePage& templatePage : in_.reportTemplate.pages)
        preparePage(templatePage);
    return std::move(out_);
}

void ReportPreparer::preparePage(const TemplatePage& templatePage) {
    templatePage_ = &templatePage;
    startPage();
    const auto& bands = templatePage.bands;
    for (auto it = bands.begin(); it != bands.end(); ++it) {
        if (it->kind != BandKind::MasterData)
            continue;
        std::vector<const TemplateBand*> details;
        // A detail belongs to the nearest master before it. With the bands M1, D1, D2, M2, D3, M1
        // gets D1 and D2, and M2 gets D3. Other kinds in between are passed over, not taken as an
        // end.
        for (auto next = it + 1; next != bands.end() && next->kind != BandKind::MasterData; ++next)
            if (next->kind == BandKind::DetailData)
                details.push_back(&*next);
        printMasterRows(*it, details);
    }
    for (const TemplateBand& band : bands)
        if (band.kind == BandKind::ReportSummary)
            printBand(band);
    finishPage();
}

void ReportPreparer::printMasterRows(const TemplateBand& master,
                                     const std::vector<const TemplateBand*>& details) {
    // Each detail source is rewound for every master row, and the details print one after another
    // in template order, not interleaved.
    const auto printDetails = [&] {
        for (const TemplateBand* detail : details) {
            DataSource& rows = source(detail->dataSet);
            for (rows.first(); !rows.eof(); rows.next()) {
                printBand(*detail);
            }
        }
    };
    const auto hasDetails = [&] {
        bool any = false;
        for (const TemplateBand* detail : details) {
            DataSource& rows = source(detail->dataSet);
            rows.first();
            // There is no early exit once a row is found: every detail source must be rewound, not
            // just those up to the first that has rows.
            any = any || !rows.eof();
        }
        return any;
    };
    // A master without data prints rowCount times; zero prints nothing. printIfDetailEmpty isn't
    // consulted here, so the band prints even when its details have no rows.
    if (master.dataSet.isEmpty()) {
        for (int row = 0; row < master.rowCount; ++row) {
            printBand(master);
            printDetails();
        }
        return;
    }
    DataSource& rows = source(master.dataSet);
    for (rows.first(); !rows.eof(); rows.next()) {
        // hasDetails() is asked before the flag, so whenever there are details their sources stand
        // on their first row while the master band is printed. Moving the flag to the front would
        // leave them at the end of the previous master row's loop.
        if (!details.empty() && !hasDetails() && !master.printIfDetailEmpty)
            continue;
        printBand(master);
        printDetails();
    }
}

// The order is script, layout, page break, placing, then the child band. A hidden band takes no
// room, but its script still runs and its child still prints.
void ReportPreparer::printBand(const TemplateBand& band, int depth) {
    if (depth > kMaxChildDepth)
        throw platform::ParseError(QStringLiteral("cadena de bandas hijas circular"), band.name);
    // Runs before Visible and the texts are read, so the script can hide or rewrite the very band
    // it belongs to. It isn't run again if the band moves to a new page.
    if (!band.onBeforePrint.isEmpty())
        script_.run(band.onBeforePrint, *this);
    if (band.visible) {
        // The page header's own children belong to the header: they never break the page.
        const bool body = isBody(band.kind) && !inPageHeader_;
        BandLayout layout = layoutBand(band);
        // With the footer top at 280 mm and the cursor at 270, a 15 mm band would reach 285 and
        // moves on; a 10 mm band stays, the tolerance absorbing rounding. Without bodyOnPage_, a
        // band taller than the page would break before being placed on each fresh page; instead it
        // is placed there and cut at the footer.
        if (body && bodyOnPage_ && cursorMm_ + mm(layout.heightPx) > footerTopMm_ + 1e-9) {
            finishPage();
            startPage();
            layout = layoutBand(band); // [Page] and the like now read the new page
        }
        const double clip = body ? footerTopMm_ : page().printable.bottom();
        place(layout, cursorMm_, clip);
        cursorMm_ = std::min(cursorMm_ + mm(layout.heightPx), clip);
        bodyOnPage_ = bodyOnPage_ || body;
    }
    if (const TemplateBand* child = bandOfPage(band.child))
        printBand(*child, depth + 1);
}

void ReportPreparer::startPage() {
    // This reference is used until the end of the method, while the header bands print. That holds
    // because inPageHeader_ keeps them and their children from starting another page.
    PreparedPage& prepared = out_.pages.emplace_back();
    prepared.size = templatePage_->size();
    prepared.printable = templatePage_->printable();
    cursorMm_ = prepared.printable.top();
    bodyOnPage_ = false;
    // Room is kept for the footers visible at this moment, at their design height. With the
    // printable bottom at 290 mm and footers of 10 and 5 mm, the body must end at 275.
    double footers = 0;
    for (const TemplateBand& band : templatePage_->bands)
        if (band.kind == BandKind::PageFooter && band.visible)
            footers += mm(band.height);
    footerTopMm_ = prepared.printable.bottom() - footers;

    BandLayout onPage;
    for (const TemplateObject& object : templatePage_->objects)
        if (object.visible)
            onPage.objects.push_back({&object, memoText(object, nullptr), object.height});
    // Items copy placing_ as they are added, so it must be set before place(). The page's own
    // objects count as header, and their texts were evaluated before the header bands' scripts
    // run.
    placing_ = PageBand::Header;
    place(onPage, prepared.printable.top(), prepared.printable.bottom());
    inPageHeader_ = true;
    for (const TemplateBand& band : templatePage_->bands)
        if (band.kind == BandKind::PageHeader)
            printBand(band);
    inPageHeader_ = false;
    placing_ = PageBand::Body;
    // Only the header is on the page yet: what it repeats of the last page's is kept once.
    prepared.texts.shareLeading(headers_.texts, kIdentical);
    prepared.lines.shareLeading(headers_.lines, kIdentical);
    prepared.images.shareLeading(headers_.images, kIdentical);
}

void ReportPreparer::finishPage() {
    // Footers start at the place reserved by startPage(), however far up the body ended.
    cursorMm_ = footerTopMm_;
    placing_ = PageBand::Footer;
    // These counts mark where the footer's items begin in each list, so they must be taken after
    // the last body band and before the first footer.
    const std::size_t texts = page().texts.size();
    const std::size_t lines = page().lines.size();
    const std::size_t images = page().images.size();
    // Footers don't go through printBand(), so their child bands aren't followed and they cannot
    // cause a page break.
    for (const TemplateBand& band : templatePage_->bands) {
        if (band.kind != BandKind::PageFooter)
            continue;
        if (!band.onBeforePrint.isEmpty())
            script_.run(band.onBeforePrint, *this);
        if (band.visible) {
            BandLayout layout = layoutBand(band);
            layout.heightPx = band.height; // the footer's place was kept from the page's start
            place(layout, cursorMm_, page().printable.bottom());
            cursorMm_ += mm(band.height);
        }
    }
    placing_ = PageBand::Body;
    PreparedPage& finished = page();
    finished.texts.shareTrailing(texts, footers_.texts, kIdentical);
    finished.lines.shareTrailing(lines, footers_.lines, kIdentical);
    finished.images.shareTrailing(images, footers_.images, kIdentical);
    const int done = static_cast<int>(out_.pages.size());
    // Called once per finished page, with the pages counted over all template pages so far. A
    // false answer throws out of run(), so the caller gets no partial report.
    if (in_.progress && !in_.progress(done, 0))
        throw PreparationCancelled(QStringLiteral("Preparación del informe cancelada"));
}

// Evaluating the texts reads the current rows and may call variableEvent, so a band that is laid
// out again after a page break asks for its values twice.
ReportPreparer::BandLayout ReportPreparer::layoutBand(const TemplateBand& band) {
    BandLayout layout;
    layout.heightPx = band.height;
    for (const TemplateObject& object : band.objects)
        if (object.visible)
            layout.objects.push_back({&object, memoText(object, &band), object.height});
    if (band.stretched)
        stretch(band, layout);
    return layout;
}

// Memos that fit their text grow first; then those that follow the tallest reach the lowest
// bottom, so the frames of a row end together. The band grows by what its lowest object grew.
void ReportPreparer::stretch(const TemplateBand& band, BandLayout& layout) {
    // Take a 20 px band with memo A (top 0, height 20) that grows to 50, and B (top 5, height 10)
    // set to MaxHeight. designBottom is 20 and grownBottom 50, so B becomes 45 high and the band
    // 20 + 30 = 50.
    double designBottom = 0;
    double grownBottom = 0;
    for (Placed& placed : layout.objects) {
        const TemplateObject& object = *placed.object;
        designBottom = std::max(designBottom, object.top + object.height);
        if (object.kind == ObjectKind::Memo && object.stretch == StretchMode::ActualHeight) {
            // The measurer works in millimetres and on the text alone, so the side gaps come off
            // the width first and the top and bottom gaps are added to the height after converting
            // back. The design height is the minimum: a memo never shrinks.
            const double widthMm = mm(std::max(0.0, object.width - 2 * object.gapX));
            const double textMm =
                measurer_.heightMm(memo(object, &band).fontSpec, placed.text, widthMm, object.wordWrap);
            placed.heightPx = std::max(object.height, textMm / kMmPerPixel + 2 * object.gapY);
        }
        // Followers are left out, since their height depends on this value. If a band holds
        // nothing else, grownBottom stays 0 and every height remains as designed.
        if (object.stretch != StretchMode::MaxHeight)
            grownBottom = std::max(grownBottom, object.top + placed.heightPx);
    }
    for (Placed& placed : layout.objects)
        if (placed.object->stretch == StretchMode::MaxHeight)
            placed.heightPx = std::max(placed.heightPx, grownBottom - placed.object->top);
    layout.heightPx = band.height + std::max(0.0, grownBottom - designBottom);
}

void ReportPreparer::place(const BandLayout& layout, double topMm, double clipBottomMm) {
    const double left = page().printable.left();
    for (const Placed& placed : layout.objects) {
        const TemplateObject& object = *placed.object;
        QRectF rect(left + mm(object.left), topMm + mm(object.top), mm(object.width), mm(placed.heightPx));
        // Lines go on before the clip test, so they are neither dropped nor cut at clipBottomMm.
        if (object.kind == ObjectKind::Line) {
            placeLine(object, rect);
            continue;
        }
        // What starts at or below the clip is dropped; what only crosses it is shortened.
        if (rect.top() >= clipBottomMm)
            continue;
        rect.setBottom(std::min(rect.bottom(), clipBottomMm));
        if (object.kind == ObjectKind::Memo)
            placeMemo(placed, rect);
        else
            placePicture(object, rect);
    }
}

void ReportPreparer::placeMemo(const Placed& placed, const QRectF& rect) {
    const TemplateObject& object = *placed.object;
    TextItem item;
    item.rect = rect;
    item.text = placed.text;
    // A memo that prints its data field directly may get its cache entry only here. Without an
    // owner the band font is skipped and the template's default applies.
    item.font = memo(object, owners_.value(&object, nullptr)).font;
    item.hAlign = object.hAlign;
    item.vAlign = object.vAlign;
    item.frames = object.frames;
    item.frameWidth = static_cast<float>(object.frameWidth);
    item.gapPx = static_cast<float>(object.gapX);
    item.fill = object.fill;
    item.frameColor = object.frameColor;
    item.wordWrap = object.wordWrap;
    item.band = placing_;
    page().texts.push_back(std::move(item));
}

void ReportPreparer::placeLine(const TemplateObject& object, const QRectF& rect) {
    // Uses the design height, not the placed one, so a line doesn't stretch. It runs from the top
    // left to the bottom right corner: zero width gives a vertical line, zero height a horizontal
    // one.
    const QRectF design(rect.topLeft(), QSizeF(mm(object.width), mm(object.height)));
    page().lines.push_back({design.topLeft(), design.bottomRight(), static_cast<float>(object.frameWidth),
                            object.frameColor, placing_});
}

void ReportPreparer::placePicture(const TemplateObject& object, const QRectF& rect) {
    if (object.dataSet.isEmpty() || object.dataField.isEmpty())
        return;
    const std::optional<std::uint32_t> index = imageIndex(field(object.dataSet, object.dataField), object);
    if (!index)
        return;
    QRectF target = rect;
    if (object.autoSize) {
        // The picture's own size at its resolution, shrunk to the box when larger so it never
        // runs over its neighbours.
        const QImage& image = out_.images[*index];
        // Without a stored resolution, 96 dots per inch is assumed. A 96 x 48 pixel picture is
        // then 25.4 x 12.7 mm, and a 20 x 20 mm box shrinks it to 20 x 10. Centred, it sits 5 mm
        // below the box's top; otherwise it keeps the top left corner.
        const double dpmX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() : 96 / 0.0254;
        const double dpmY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() : 96 / 0.0254;
        QSizeF natural(image.width() / dpmX * 1000.0, image.height() / dpmY * 1000.0);
        if (natural.width() > rect.width() || natural.height() > rect.height())
            natural.scale(rect.size(), Qt::KeepAspectRatio);
        target.setSize(natural);
        if (object.center)
            target.moveCenter(rect.center());
    }
    page().images.push_back({target, *index, object.center, object.keepAspect, placing_});
}

// Returns a position in out_.images, storing equal pictures once: a logo repeated on every page
// costs one image. The key is the raw bytes, or the cache key for a value that is already a
// QImage.
std::optional<std::uint32_t> ReportPreparer::imageIndex(const QVariant& value, const TemplateObject& object) {
    QByteArray key = value.typeId() == QMetaType::QImage
                         ? QByteArray::number(value.value<QImage>().cacheKey()).prepend("image:")
                         : value.toByteArray();
    if (key.isEmpty())
        return std::nullopt;
    // The colour is part of the key because the stored pixels differ: the same bytes with red as
    // transparent colour get "|t#ff0000" and an entry of their own.
    if (object.transparent)
        key += "|t" + object.transparentColor.name().toLatin1();
    const auto found = images_.constFind(key);
    if (found != images_.cend())
        return *found;
    QImage image =
        value.typeId() == QMetaType::QImage ? value.value<QImage>() : QImage::fromData(value.toByteArray());
    if (image.isNull())
        return std::nullopt; // not a picture: print nothing rather than fail the whole report
    if (object.transparent) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        // Only exact matches of the colour become transparent; slightly different shades, as lossy
        // compression leaves around edges, stay as they are.
        const QImage mask = image.createMaskFromColor(object.transparentColor.rgb(), Qt::MaskOutColor);
        image.setAlphaChannel(mask);
    }
    const auto index = static_cast<std::uint32_t>(out_.images.size());
    out_.images.push_back(std::move(image));
    images_.insert(key, index);
    return index;
}

// The font is settled on the first call, in the order object, band, template default, and kept for
// the whole run. Later calls only compare the text, so an expression is compiled again just when a
// script has changed it.
ReportPreparer::MemoCache& ReportPreparer::memo(const TemplateObject& object, const TemplateBand* band) {
    auto found = memos_.find(&object);
    if (found == memos_.end()) {
        MemoCache entry{object.text, MemoText::compile(object.text, object.name), 0,
                        object.font          ? *object.font
                        : band && band->font ? *band->font
                                             : in_.reportTemplate.defaultFont};
        // Replaces the 0 given above, which could not be the real index before the entry held its
        // font.
        entry.font = out_.fontIndex(entry.fontSpec);
        found = memos_.insert(&object, std::move(entry));
    } else if (found->source != object.text) { // the script changed it
        found->source = object.text;
        found->text = MemoText::compile(object.text, object.name);
    }
    return *found;
}

QString ReportPreparer::memoText(const TemplateObject& object, const TemplateBand* band) {
    if (object.kind != ObjectKind::Memo)
        return {};
    // The data field counts only when the memo has no text of its own; otherwise the text wins and
    // is evaluated as an expression.
    if (object.text.isEmpty() && !object.dataField.isEmpty())
        return in_.formatter.format(field(object.dataSet, object.dataField), object.displayFormat);
    return memo(object, band).text.evaluate(*this, in_.formatter, object.displayFormat);
}

DataSource& ReportPreparer::source(const QString& name) const {
    // The cache is keyed by the name as written, so lower-casing is done once per spelling.
    // in_.sources must have lower-case keys. A missing source is remembered as null too, and
    // throws on every request.
    auto found = sourcesAsNamed_.constFind(name);
    if (found == sourcesAsNamed_.cend())
        found = sourcesAsNamed_.insert(name, in_.sources.value(name.toLower(), nullptr));
    if (*found == nullptr)
        throw platform::Error(QStringLiteral("No hay datos registrados para \"%1\"").arg(name));
    return **found;
}

const TemplateBand* ReportPreparer::bandOfPage(const QString& name) const {
    if (name.isEmpty())
        return nullptr;
    // Unlike the script's lookups, this one respects case and sees only the current template page.
    // An unknown name gives null, which simply ends the chain of children.
    for (const TemplateBand& band : templatePage_->bands)
        if (band.name == name)
            return &band;
    return nullptr;
}

// Reads the row on which the loops of printMasterRows() left the source.
QVariant ReportPreparer::field(const QString& dataSet, const QString& fieldName) {
    return source(dataSet).value(fieldName);
}

// Variables declared in the template come first and so hide Page, Date and Time. The event may
// replace a declared value, but isn't asked about those three built-in names.
QVariant ReportPreparer::variable(const QString& name) {
    if (const ReportVariable* declared = in_.reportTemplate.findVariable(name)) {
        QVariant value = declared->value;
        if (in_.variableEvent)
            in_.variableEvent(name, value);
        return value;
    }
    // startPage() adds the page before anything on it is evaluated, so the first page reads 1.
    // Counting goes on across template pages.
    if (name.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0)
        return static_cast<int>(out_.pages.size());
    if (name.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0)
        return in_.runTime.date();
    if (name.compare(QLatin1String("Time"), Qt::CaseInsensitive) == 0)
        return in_.runTime.time();
    QVariant value;
    if (in_.variableEvent)
        in_.variableEvent(name, value);
    // For an undeclared name the event must supply a valid value; leaving it untouched means the
    // name is unknown.
    if (!value.isValid())
        throw platform::Error(QStringLiteral("Variable desconocida \"%1\"").arg(name));
    return value;
}

namespace {

bool isProperty(const QString& given, const char* name) {
    return given.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Being noreturn, it lets property() end in this call without returning a value.
[[noreturn]] void unsupported(const QString& object, const QString& propertyName) {
    throw platform::Error(QStringLiteral("Propiedad no admitida \"%1.%2\"").arg(object, propertyName));
}

} // namespace

// Objects answer Text and Visible; bands answer Visible.
QVariant ReportPreparer::property(const QString& object, const QString& propertyName) {
    // Objects are searched before bands, so an object hides a band of the same name, and a
    // property it lacks is refused rather than looked for on the band.
    if (const TemplateObject* found = objects_.value(object.toLower(), nullptr)) {
        if (isProperty(propertyName, "Visible"))
            return found->visible;
        if (isProperty(propertyName, "Text"))
            return found->text;
    } else if (const TemplateBand* band = bands_.value(object.toLower(), nullptr)) {
        if (isProperty(propertyName, "Visible"))
            return band->visible;
    } else {
        throw platform::Error(QStringLiteral("Objeto desconocido \"%1\"").arg(object));
    }
    unsupported(object, propertyName);
}

// Writes into the template itself, so a change lasts for all later rows and pages until a script
// sets it again.
void ReportPreparer::setProperty(const QString& object, const QString& propertyName, const QVariant& value) {
    if (TemplateObject* found = objects_.value(object.toLower(), nullptr)) {
        if (isProperty(propertyName, "Visible"))
            return void(found->visible = value.toBool());
        // The value is stored as text; memo() notices the difference at the next layout and
        // compiles it.
        if (isProperty(propertyName, "Text"))
            return void(found->text = in_.formatter.format(value));
    } else if (TemplateBand* band = bands_.value(object.toLower(), nullptr)) {
        if (isProperty(propertyName, "Visible"))
            return void(band->visible = value.toBool());
    } else {
        throw platform::Error(QStringLiteral("Objeto desconocido \"%1\"").arg(object));
    }
    unsupported(object, propertyName);
}

} // namespace report
