#pragma once
// Report engine, renderers: XlsxExporter.

#include "platform/report/layout/PreparedReport.h"
#include "platform/report/render/ExportSettings.h"
#include "platform/report/render/ReportExporter.h"
#include "platform/runtime/Export.h"

#include <QString>

namespace report {

/// Writes a prepared report as an .xlsx sheet that looks like its pages: the text boxes placed in rows
/// and columns cut at their edges (a box over several columns of one row whose text fits on one line is a
/// cell per column, framed on its outer sides, its text shown over the blanks beside it; other boxes
/// spanning several cells are merged), their fills, frames, fonts and
/// alignment kept, texts that are plain numbers written as numbers (as texts where one must show over blank
/// cells), pictures placed over their cells and a page break after each page. Rows stream to disk as they are
/// written (libxlsxwriter's constant-memory mode), so memory stays flat however long the report. A report of
/// more rows than a sheet holds goes on in the next sheet ("Hoja2", ...), each page whole in one sheet.
class WX_EXPORT XlsxExporter : public ReportExporter {
public:
    explicit XlsxExporter(XlsxExportSettings settings = {});

    const XlsxExportSettings& settings() const { return settings_; }
    void setSettings(const XlsxExportSettings& settings) { settings_ = settings; }

    /// As ReportExporter::exportTo; also throws platform::Error when one page has more rows than a sheet
    /// holds.
    bool exportTo(const PreparedReport& report, const QString& path,
                  const ProgressFn& progress = {}) const override;

    /// The number a cell text stands for, when it is a plain number: optional sign, digits without a
    /// leading zero (codes such as "007" stay texts), optional point and decimals, at most 15 digits.
    static bool numberOf(const QString& text, double& value);

    /// What the clerk is told of a failure the spreadsheet library reports by its code: the library's
    /// own words are English.
    static QString libraryFailureText(int error);

    /// Rows of a sheet: the format's limit, unless set lower.
    static constexpr int kSheetRows = 1048576;
    void setSheetRows(int rows) { sheetRows_ = rows; }

    /// Edges closer than this (millimetres) share a row or column.
    static constexpr double kEdgeTolerance = 0.5;

private:
    XlsxExportSettings settings_;
    int sheetRows_ = kSheetRows;
};

} // namespace report
