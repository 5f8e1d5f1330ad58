#pragma once
// Report engine, layout and prepared pages: writing pages and fonts to a data stream.

#include "platform/report/layout/PreparedPage.h"

#include <QDataStream>

namespace report {

/// The data stream version of prepared-report files.
constexpr auto kPageStreamVersion = QDataStream::Qt_6_4;

QDataStream& operator<<(QDataStream& out, const FontSpec& font);
QDataStream& operator<<(QDataStream& out, const TextItem& item);
QDataStream& operator<<(QDataStream& out, const LineItem& item);
QDataStream& operator<<(QDataStream& out, const ImageItem& item);

/// A count, then each item.
template <typename List> void writeList(QDataStream& out, const List& items) {
    out << quint32(items.size());
    for (const auto& item : items)
        out << item;
}

/// A page as the prepared-report file (version 2) stores it: size, printable area, texts, lines, images,
/// the items it shares with other pages written out in full.
void writePage(QDataStream& out, const PreparedPage& page);

} // namespace report
