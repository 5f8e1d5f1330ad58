#pragma once
// Report engine, renderers: PdfInfoDictionary.

#include "platform/report/render/ExportSettings.h"

#include <QByteArray>
#include <QString>

class QIODevice;

namespace report {

/// Appends an incremental update to a complete PDF in `pdf` (open for reading and writing) that gives
/// the document a new information dictionary with the title, author, subject and creator of
/// `settings`. Qt's writer has no author and subject of its own. Throws platform::Error when the
/// document's trailer cannot be read.
void appendPdfInfoDictionary(QIODevice& pdf, const PdfExportSettings& settings);

/// A PDF text string: UTF-16BE with its byte-order mark, hex-encoded, so every character survives.
QByteArray pdfTextString(const QString& text);

} // namespace report
