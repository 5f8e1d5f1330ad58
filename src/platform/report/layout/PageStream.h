#pragma once
// Report engine, layout and prepared pages: writing pages and fonts to a data stream, reading back spilled
// pages.

#include "platform/report/layout/PreparedPage.h"

#include <QDataStream>

namespace report {

/// The data stream version of prepared-report files and of pages kept in a temporary file.
constexpr auto kPageStreamVersion = QDataStream::Qt_6_4;

QDataStream& operator<<(QDataStream& out, const FontSpec& font);
QDataStream& operator<<(QDataStream& out, const TextItem& item);
QDataStream& operator<<(QDataStream& out, const LineItem& item);
QDataStream& operator<<(QDataStream& out, const ImageItem& item);

/// A count, then each item.
template <typename T> void writeList(QDataStream& out, const std::vector<T>& items) {
    out << quint32(items.size());
    for (const T& item : items)
        out << item;
}

/// A page as the prepared-report file (version 2) stores it: size, printable area, texts, lines, images.
void writePage(QDataStream& out, const PreparedPage& page);
/// Reads back a page that writePage wrote in this process, without the checks a file from elsewhere
/// needs (PreparedReportFile reads those).
void readWrittenPage(QDataStream& in, PreparedPage& page);

} // namespace report
