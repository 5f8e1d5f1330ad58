// report_list_run module|plain ROWS FILE.pdf: the list report of ListRows.h written to a PDF by the
// module's report engine (template, preparation, PDF export) or drawn straight onto a QPdfWriter, in a
// process of its own so that its peak memory is its alone.
#include "ListRows.h"
#include "platform/report/Report.h"
#include "platform/report/data/DataSource.h"
#include "platform/report/render/PdfExporter.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTextOption>
#include <cstdio>

namespace {

/// The rows made on demand, as a data source of the report engine.
class ListRowsSource : public report::DataSource {
public:
    // The name must match the dataSet name in listTemplate() and the prefix of its field
    // expressions.
    explicit ListRowsSource(int rows)
        : DataSource(QStringLiteral("Lista"))
        , rows_(rows) {}
    void first() override { at_ = 0; }
    void next() override { ++at_; }
    // True at once for an empty list, since at_ starts at 0. The cursor may stop one past the last
    // row.
    bool eof() const override { return at_ >= rows_; }
    bool isEmpty() const override { return rows_ == 0; }

protected:
    int fieldIndex(const QString& field) const override {
        for (int f = 0; f < listrows::kFields; ++f)
            if (field.compare(QLatin1String(listrows::kFieldNames[f]), Qt::CaseInsensitive) == 0)
                return f;
        // Marks a name that is not in the list; the comparison above ignores case.
        return -1;
    }
    // Reads the row under the cursor without testing it, so it is meant for use while eof() is
    // false.
    QVariant valueAt(int index) const override { return listrows::value(at_, index); }

private:
    int rows_;
    int at_ = 0;
};

// The template speaks pixels at 96 dpi.
QString px(double mm) {
    // An inch is 25.4 mm, so 25.4 gives "96.0000" and the title height of 7 gives "26.4567".
    return QString::number(mm * 96.0 / 25.4, 'f', 4);
}

QString memo(const QString& name, double x, double y, double w, double h, int points, bool bold,
             const QString& text) {
    // The text goes in with the last arg() call, so a % inside it is not taken for a marker. It is
    // also escaped, unlike the name. The font height is whole-number arithmetic that drops the
    // fraction: 9 points give -12 and 10 give -13.
    return QStringLiteral("<memo name=\"%1\" left=\"%2\" top=\"%3\" width=\"%4\" height=\"%5\">"
                          "<font name=\"Arial\" height=\"%6\"%7/><text>%8</text></memo>")
        .arg(name, px(x), px(y), px(w), px(h))
        .arg(-points * 96 / 72)
        .arg(bold ? QStringLiteral(" style=\"bold\"") : QString(), text.toHtmlEscaped());
}

/// Title and captions in the page header, a band a row, the page number in the footer.
QByteArray listTemplate() {
    using namespace listrows;
    QString header = memo(QStringLiteral("Titulo"), 0, 0, 190, 7, kTitlePoints, true, title());
    QString detail;
    for (int f = 0; f < kFields; ++f) {
        // Captions start at 10 mm, below the title that ends at 7, and share left edge and width
        // with the row's memos.
        header += memo(QStringLiteral("Cap%1").arg(f), kFieldLeft[f], 10, kFieldWidth[f], kRowHeight,
                       kFontPoints, true, QString::fromUtf8(kCaptions[f]));
        // The quotes around the field name are escaped by memo() and come back when the XML is
        // read, so the engine sees [Lista."name"].
        detail +=
            memo(QStringLiteral("F%1").arg(f), kFieldLeft[f], 0, kFieldWidth[f], kRowHeight, kFontPoints,
                 false, QStringLiteral("[Lista.\"%1\"]").arg(QLatin1String(kFieldNames[f])));
    }
    const QString footer = memo(QStringLiteral("Pagina"), 150, 1, 40, kRowHeight, kFontPoints, false,
                                QStringLiteral("Página [Page]"));
    // The fourth marker takes an optional attribute. Its text brings its own leading space, so the
    // header and footer can pass an empty string.
    const QString band = QStringLiteral("<band kind=\"%1\" name=\"%2\" height=\"%3\"%4>%5</band>");
    // Paper size and margins are written in millimetres as they are, while bands and memos have
    // gone through px(). The finished bands go in with the last call, so their contents are not
    // searched for markers.
    return QStringLiteral(
               "<report name=\"lista\"><dataSet name=\"Lista\"/>"
               "<page name=\"Page1\" paperWidth=\"%1\" paperHeight=\"%2\" orientation=\"portrait\" "
               "leftMargin=\"%3\" topMargin=\"%3\" rightMargin=\"%3\" bottomMargin=\"%3\">%4%5%6</page>"
               "</report>")
        .arg(kPageWidth)
        .arg(kPageHeight)
        .arg(kMargin)
        .arg(band.arg(QStringLiteral("pageHeader"), QStringLiteral("Cabecera"), px(kHeaderHeight), QString(),
                      header),
             band.arg(QStringLiteral("masterData"), QStringLiteral("Filas"), px(kRowHeight),
                      QStringLiteral(" dataSet=\"Lista\""), detail),
             band.arg(QStringLiteral("pageFooter"), QStringLiteral("Pie"), px(kFooterHeight), QString(),
                      footer))
        .toUtf8();
}

int runModule(int rows, const QString& path) {
    // Declared before the report, so it is destroyed after it; the report is given its address.
    ListRowsSource source(rows);
    report::Report report;
    report.loadFromData(listTemplate(), QStringLiteral("lista"));
    report.setDataSource(&source);
    const report::PreparedReport prepared = report.prepare();
    // A failed export gives exit code 1 and prints no page count.
    if (!report::PdfExporter().exportTo(prepared, path))
        return 1;
    std::printf("%zu pages\n", prepared.pages.size());
    return 0;
}

QFont arial(double points, bool bold) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

int runPlain(int rows, const QString& path) {
    using namespace listrows;
    QPdfWriter writer(path);
    // Resolution, page size and margins are set before the painter is opened, so that it starts
    // with the final coordinates.
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    // The writer's own margins are zero, so the origin is the corner of the paper; box() adds the
    // margin itself.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Dots per millimetre, about 47.24 at 1200 dpi.
    const double k = 1200 / 25.4;
    const QFont titleFont = arial(kTitlePoints, true), captionFont = arial(kFontPoints, true),
                rowFont = arial(kFontPoints, false);
    const QTextOption topLeft(Qt::AlignLeft | Qt::AlignTop);
    // Turns millimetres measured from the margin into dots measured from the corner of the paper.
    const auto box = [k](double x, double y, double w, double h) {
        return QRectF((kMargin + x) * k, (kMargin + y) * k, w * k, h * k);
    };
    // Declared after the writer, so it ends before the writer is destroyed when the function
    // returns.
    QPainter painter(&writer);
    const int perPage = rowsPerPage();
    // Rounds up, and keeps one page with title and captions when there are no rows. If 40 rows
    // fitted a page, 1000 rows would give 25 pages and 1001 would give 26.
    const int pages = std::max(1, (rows + perPage - 1) / perPage);
    for (int page = 0; page < pages; ++page) {
        // The writer already starts on a first page, so a new one is asked for from the second on.
        if (page > 0)
            writer.newPage();
        painter.setFont(titleFont);
        painter.drawText(box(0, 0, 190, 7), title(), topLeft);
        painter.setFont(captionFont);
        for (int f = 0; f < kFields; ++f)
            painter.drawText(box(kFieldLeft[f], 10, kFieldWidth[f], kRowHeight),
                             QString::fromUtf8(kCaptions[f]), topLeft);
        painter.setFont(rowFont);
        // The last page stops at the end of the list and not at a full page.
        const int end = std::min(rows, (page + 1) * perPage);
        for (int row = page * perPage; row < end; ++row) {
            // The row's place within its own page, counted from below the header.
            const double y = kHeaderHeight + (row - page * perPage) * kRowHeight;
            for (int f = 0; f < kFields; ++f)
                painter.drawText(box(kFieldLeft[f], y, kFieldWidth[f], kRowHeight), value(row, f).toString(),
                                 topLeft);
        }
        // Page height less both margins is the usable height. Taking off the footer height finds
        // the top of the footer, and the extra 1 mm matches the template's footer memo.
        painter.drawText(box(150, kPageHeight - 2 * kMargin - kFooterHeight + 1, 40, kRowHeight),
                         QStringLiteral("Página %1").arg(page + 1), topLeft);
    }
    std::printf("%d pages\n", pages);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Needed before any font or painter is used. It also takes Qt's own options out of argv, so
    // argc is tested afterwards.
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "uso: report_list_run module|plain FILAS ARCHIVO.pdf\n");
        return 2;
    }
    const QString engine = QString::fromLocal8Bit(argv[1]);
    // Text that is not a number gives 0, which the plain engine draws as a single page without
    // rows.
    const int rows = QString::fromLocal8Bit(argv[2]).toInt();
    const QString path = QString::fromLocal8Bit(argv[3]);
    if (engine == QLatin1String("module"))
        return runModule(rows, path);
    if (engine == QLatin1String("plain"))
        return runPlain(rows, path);
    // An unknown engine ends with the same code 2 as a wrong number of arguments; code 1 is left
    // for a failed export.
    std::fprintf(stderr, "motor desconocido: %s\n", argv[1]);
    return 2;
}
