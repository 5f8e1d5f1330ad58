// kreport_list_run ROWS FILE.pdf: the list report of ListRows.h laid out by KReport's pre-renderer and
// written to a PDF by its print renderer, as an application of KReport does it.
#include "ListRows.h"

#include <KReportDataSource>
#include <KReportPreRenderer>
#include <KReportRenderObjects>
#include <KReportRendererBase>

#include <QApplication>
#include <QDomDocument>
#include <QPainter>
#include <QPrinter>
#include <QTextStream>
#include <cstdio>
#include <memory>

namespace {

/// The rows made on demand, as a KReport data source.
class ListRowsSource : public KReportDataSource {
public:
    // Rows are numbered from 0 to rows - 1. The cursor at_ already stands on row 0 before any
    // move, and no row is stored.
    explicit ListRowsSource(int rows)
        : rows_(rows) {}
    bool open() override { return true; }
    bool close() override { return true; }
    // Steps first and tests afterwards. With 3 rows the cursor goes 0, 1, 2; the next call reaches
    // 3, fails the test, puts the cursor back on 2 and returns false. With no rows it ends at -1,
    // which value() turns into a null QVariant.
    bool moveNext() override { return ++at_ < rows_ || (at_ = rows_ - 1, false); }
    // On row 0 it returns false and leaves the cursor where it is.
    bool movePrevious() override { return at_ > 0 && (--at_, true); }
    // The assignment is part of the test, so the cursor is reset even when there are no rows and
    // the result is false.
    bool moveFirst() override { return (at_ = 0) < rows_; }
    // With no rows the cursor becomes -1 and the result is false.
    bool moveLast() override { return (at_ = rows_ - 1) >= 0; }
    qint64 at() const override { return at_; }
    qint64 recordCount() const override { return rows_; }
    int fieldNumber(const QString& field) const override {
        // The comparison ignores case. The index returned is the column number that value(int)
        // passes on to listrows::value.
        for (int f = 0; f < listrows::kFields; ++f)
            if (field.compare(QLatin1String(listrows::kFieldNames[f]), Qt::CaseInsensitive) == 0)
                return f;
        // An unknown name gives -1, which value(int) answers with a null QVariant, so
        // value(QString) needs no test of its own.
        return -1;
    }
    QStringList fieldNames() const override {
        QStringList names;
        for (const char* name : listrows::kFieldNames)
            names << QLatin1String(name);
        return names;
    }
    QVariant value(int pos) const override {
        // Guards the cursor at both ends, since it can be -1 or 0 in an empty list. A position is
        // tested for being negative but not against kFields, so callers pass one obtained from
        // fieldNumber().
        return at_ >= 0 && at_ < rows_ && pos >= 0 ? listrows::value(int(at_), pos) : QVariant();
    }
    QVariant value(const QString& field) const override { return value(fieldNumber(field)); }
    QStringList dataSourceNames() const override { return {}; }

private:
    int rows_;
    qint64 at_ = 0;
};

QString mm(double value) {
    // Measures come in as millimetres and go out as centimetres with the unit attached: 7 becomes
    // "0.7000cm". The 'f' format keeps small values from being written with an exponent.
    return QString::number(value / 10.0, 'f', 4) + QLatin1String("cm");
}

QString textStyle(int points, bool bold) {
    // Gives two sibling elements that box() places inside the item. The line style has no pen and
    // zero weight, so no frame is drawn. The bare % of the opacity is followed by a quote and not
    // by a digit, so arg() leaves it alone.
    return QStringLiteral(
               "<report:text-style fo:font-family=\"Arial\" fo:font-size=\"%1\" fo:font-weight=\"%2\" "
               "fo:foreground-color=\"#000000\" fo:background-color=\"#ffffff\" "
               "fo:background-opacity=\"0%\"/>"
               "<report:line-style report:line-style=\"nopen\" report:line-weight=\"0\" "
               "report:line-color=\"#000000\"/>")
        .arg(points)
        .arg(bold ? QStringLiteral("bold") : QStringLiteral("normal"));
}

QString box(const QString& kind, const QString& name, const QString& attribute, const QString& value,
            double x, double y, double w, double h, int points, bool bold) {
    // All nine values go in through one arg() call, which replaces the markers in a single pass,
    // so a %1 inside a caption stays as text. The value is escaped for XML; kind, name and
    // attribute are not and must already be valid there. The style goes in unescaped because it is
    // markup.
    return QStringLiteral("<report:%1 report:name=\"%2\" %3=\"%4\" report:horizontal-align=\"left\" "
                          "report:vertical-align=\"top\" report:z-index=\"0\" svg:x=\"%5\" svg:y=\"%6\" "
                          "svg:width=\"%7\" svg:height=\"%8\">%9</report:%1>")
        .arg(kind, name, attribute, value.toHtmlEscaped(), mm(x), mm(y), mm(w), mm(h),
             textStyle(points, bold));
}

QString label(const QString& name, const QString& caption, double x, double y, double w, double h, int points,
              bool bold) {
    return box(QStringLiteral("label"), name, QStringLiteral("report:caption"), caption, x, y, w, h, points,
               bold);
}

QString field(const QString& name, const QString& source, double x, double y, double w, double h) {
    // The source is a column name from kFieldNames or an expression that begins with "=". Fields
    // take the normal row font, never bold.
    return box(QStringLiteral("field"), name, QStringLiteral("report:item-data-source"), source, x, y, w, h,
               listrows::kFontPoints, false);
}

/// The same layout as the module's template: title and captions in the page header, a line a row,
/// the page number in the footer.
QString design() {
    using namespace listrows;
    // Positions are millimetres within the section. The title fills 0 to 7 down the page, and the
    // captions start at 10, below it.
    QString header = label(QStringLiteral("titulo"), title(), 0, 0, 190, 7, kTitlePoints, true);
    QString detail;
    for (int f = 0; f < kFields; ++f) {
        header += label(QStringLiteral("cap%1").arg(f), QString::fromUtf8(kCaptions[f]), kFieldLeft[f], 10,
                        kFieldWidth[f], kRowHeight, kFontPoints, true);
        // Each field repeats the left edge and width of its caption, so the columns line up. It
        // starts at 0 because the detail section is one row high.
        detail += field(QStringLiteral("f%1").arg(f), QLatin1String(kFieldNames[f]), kFieldLeft[f], 0,
                        kFieldWidth[f], kRowHeight);
    }
    // The word takes 150 to 164 and the number 165 to 190, which ends at the right edge of the
    // title. The number comes from a script expression, not from a column of the data source.
    const QString footer =
        label(QStringLiteral("pagina"), QString::fromUtf8("Página"), 150, 1, 14, kRowHeight, kFontPoints,
              false) +
        field(QStringLiteral("numero"), QStringLiteral("=constants.PageNumber()"), 165, 1, 25, kRowHeight);
    // The three sections share this pattern. The detail one is later wrapped in report:detail,
    // while the header and footer stand directly in the body.
    const QString section =
        QStringLiteral("<report:section svg:height=\"%1\" fo:background-color=\"#ffffff\" "
                       "report:section-type=\"%2\">%3</report:section>");
    // The sections go in with the same arg() call as the title and margin, so nothing inside them
    // is read as a marker. %2 is used four times, giving equal margins on every side.
    return QStringLiteral("<!DOCTYPE kexireport><kexireport>"
                          "<report:content xmlns:report=\"http://kexi-project.org/report/2.0\" "
                          "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
                          "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\">"
                          "<report:title>%1</report:title>"
                          "<report:script report:script-interpreter=\"javascript\"></report:script>"
                          "<report:page-style report:print-orientation=\"portrait\" fo:margin-bottom=\"%2\" "
                          "fo:margin-top=\"%2\" fo:margin-left=\"%2\" fo:margin-right=\"%2\" "
                          "report:page-size=\"Letter\">predefined</report:page-style>"
                          "<report:body>%3<report:detail>%4</report:detail>%5</report:body>"
                          "</report:content></kexireport>")
        .arg(title().toHtmlEscaped(), mm(kMargin),
             section.arg(mm(kHeaderHeight), QStringLiteral("header-page-any"), header),
             section.arg(mm(kRowHeight), QStringLiteral("detail"), detail),
             section.arg(mm(kFooterHeight), QStringLiteral("footer-page-any"), footer));
}

} // namespace

int main(int argc, char** argv) {
    // Must exist before fonts, printer or painter are used. It also removes the options Qt
    // recognises from argc and argv, so the count below sees what is left.
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "uso: kreport_list_run FILAS ARCHIVO.pdf\n");
        return 2;
    }
    // Text that is not a number gives 0.
    const int rows = QString::fromLocal8Bit(argv[1]).toInt();
    QDomDocument document;
    if (!document.setContent(design())) {
        std::fprintf(stderr, "diseño no válido\n");
        return 1;
    }
    // The pre-renderer is given the report:content element, not the kexireport root that surrounds
    // it.
    KReportPreRenderer preRenderer(
        document.documentElement().firstChildElement(QStringLiteral("report:content")));
    preRenderer.setDataSource(new ListRowsSource(rows));
    // The design is checked before the document is generated, and generation needs the data source
    // set above.
    if (!preRenderer.isValid() || !preRenderer.generateDocument()) {
        std::fprintf(stderr, "KReport no preparó el informe\n");
        return 1;
    }
    // Borrowed from the pre-renderer, which stays in scope until the page count is read at the
    // end.
    ORODocument* prepared = preRenderer.document();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromLocal8Bit(argv[2]));
    // Declared after the printer and so destroyed before it, on the error returns too. A painter
    // must not outlive the device it paints on.
    QPainter painter;
    KReportRendererContext context;
    context.setPrinter(&printer);
    context.setPainter(&painter);
    KReportRendererFactory factory;
    std::unique_ptr<KReportRendererBase> renderer(factory.createInstance(QStringLiteral("print")));
    // A missing "print" renderer and a failed rendering end alike, with exit code 1; code 2 is
    // kept for wrong usage.
    if (!renderer || !renderer->render(context, prepared)) {
        std::fprintf(stderr, "KReport no escribió el PDF\n");
        return 1;
    }
    QTextStream(stdout) << prepared->pageCount() << " pages\n";
    return 0;
}
