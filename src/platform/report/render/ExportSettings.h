#pragma once
// Report engine, renderers: PdfPermissions, PdfExportSettings, XlsxExportSettings, ExportFormat,
// ExportSettings, PreviewSettings.

#include <QString>

namespace report {

/// What a PDF reader is allowed to do with an exported file.
struct PdfPermissions {
    bool print = true;
    bool modify = true;
    bool copy = true;
    bool annotate = true;
};

/// Settings of the PDF export; the report carries them, the PDF renderer reads them.
struct PdfExportSettings {
    bool useFileCache = true;
    bool showProgress = true;
    bool overwritePrompt = false;
    bool dataOnly = false;
    bool background = false;
    bool printOptimized = false;
    bool outline = false;
    bool htmlTags = true;
    int quality = 95;
    bool transparency = false;
    QString title;
    QString author;
    QString subject;
    QString creator;
    PdfPermissions permissions;
    bool hideToolbar = false;
    bool hideMenubar = false;
    bool hideWindowUi = false;
    bool fitWindow = false;
    bool centerWindow = false;
    bool printScaling = false;
    bool pdfA = false;
};

/// Settings of the spreadsheet export; the report carries them, the xlsx renderer reads them.
struct XlsxExportSettings {
    bool useFileCache = true;
    bool showProgress = true;
    bool overwritePrompt = false;
    bool dataOnly = false;
    bool background = true;
    bool exportEmf = true;
    bool asText = false;
    bool fastExport = true;
    bool pageBreaks = true;
    bool emptyLines = true;
    bool suppressPageHeadersFooters = false;
};

/// The formats a prepared report exports to.
enum class ExportFormat { Pdf, Xlsx };

/// The settings of every export of a report, in one place: the report carries them, and the preview
/// and the batch export hand them to the exporter they make.
struct ExportSettings {
    PdfExportSettings pdf;
    XlsxExportSettings xlsx;

    bool showProgress(ExportFormat format) const {
        return format == ExportFormat::Pdf ? pdf.showProgress : xlsx.showProgress;
    }
    bool overwritePrompt(ExportFormat format) const {
        return format == ExportFormat::Pdf ? pdf.overwritePrompt : xlsx.overwritePrompt;
    }
};

/// Settings of the preview window and of printing.
struct PreviewSettings {
    bool allowEdit = false;
    double zoom = 1.0;
    QString printer; // empty: the system's default printer
    int printOnSheet = 0;
};

} // namespace report
