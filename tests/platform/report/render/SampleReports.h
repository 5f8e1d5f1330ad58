#pragma once

#include "platform/report/layout/PreparedReport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace sample {

/// A Letter page with 10 mm margins, like the chain report's.
report::PreparedPage letterPage();

/// A text box at `rect` (millimetres) with the report's first font.
report::TextItem box(const QRectF& rect, const QString& text, std::uint8_t frames = report::FrameAll,
                     const QColor& fill = QColor());

/// `pages` pages that look like the chain report: a header with the page number, a caption row with a
/// fill ("Cadena", "Descripción"), value rows with numbers and accented names, and a footer; the header
/// and footer items carry their band.
report::PreparedReport chainLikeReport(int pages);

/// A PNG of `width` x `height` black RGB pixels, built by hand so a test never holds the decoded picture;
/// with `data` false it has no pixel data at all (its header alone declares the size).
QByteArray blackPng(quint32 width, quint32 height, bool data = true);

/// A prepared-report file whose page shows `count` pictures in boxes `shown` millimetres a side, with
/// `png` as every picture's data.
QByteArray reportWithPictures(int count, const QByteArray& png, double shown = 23);

/// Runs a command-line tool and returns its standard output; a tool that is missing or fails is a
/// test failure, never a skip.
QString runTool(const QString& program, const QStringList& arguments);

} // namespace sample
