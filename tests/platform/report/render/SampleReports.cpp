/*
 * Builds the input of the render tests and runs the outside tools that read their output. Prepared
 * pages are assembled in memory from fixed millimetre positions, so tests can count on exact
 * texts, numbers and edges. Picture files are made by writing a report with tiny placeholders and
 * then swapping their bytes for a PNG built chunk by chunk. Tool runs share one temporary home
 * directory for the life of the process.
 */
#include "SampleReports.h"

#include "platform/report/layout/PreparedReportFile.h"

#include <QBuffer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace sample {

report::PreparedPage letterPage() {
    report::PreparedPage page;
    page.size = QSizeF(215.9, 279.4);
    page.printable = QRectF(10, 10, 195.9, 259.4);
    return page;
}

report::TextItem box(const QRectF& rect, const QString& text, std::uint8_t frames, const QColor& fill) {
    report::TextItem item;
    item.rect = rect;
    item.text = text;
    item.frames = frames;
    item.fill = fill;
    return item;
}

report::PreparedReport chainLikeReport(int pages) {
    report::PreparedReport prepared;
    // Items refer to fonts by index, so the order counts: the plain font is 0 and the bold one,
    // which the captions ask for, is 1.
    prepared.fonts.push_back(report::FontSpec{});
    report::FontSpec bold;
    bold.bold = true;
    prepared.fonts.push_back(bold);
    const QColor caption(147, 179, 238);
    for (int p = 0; p < pages; ++p) {
        report::PreparedPage page = letterPage();
        page.texts.push_back(
            box({34.15, 18.74, 108, 4}, QStringLiteral("Cadena de Traslados"), report::FrameNone));
        page.texts.push_back(box({190.62, 18.67, 15, 4}, QString::number(p + 1), report::FrameNone));
        page.texts[0].band = page.texts[1].band = report::PageBand::Header;
        page.lines.push_back(
            {QPointF(10, 32), QPointF(205.9, 32), 2.0f, Qt::black, report::PageBand::Header});
        // A chain takes 24 mm: captions at y, values at y + 4, a 2 mm gap, three lines from y + 10
        // to y + 22, and 2 mm before the next chain. The gaps become the empty rows of a sheet.
        double y = 34;
        for (int chain = 0; chain < 4; ++chain, y += 24) {
            auto cadena = box({14, y, 21, 4}, QStringLiteral("Cadena"), report::FrameAll, caption);
            auto descripcion = box({35, y, 150, 4}, QStringLiteral("Descripción"), report::FrameAll, caption);
            cadena.font = descripcion.font = 1;
            page.texts.push_back(cadena);
            page.texts.push_back(descripcion);
            const int number = 100 * p + 345 + chain;
            page.texts.push_back(box({14, y + 4, 21, 4}, QString::number(number)));
            page.texts.push_back(
                box({35, y + 4, 150, 4}, QStringLiteral("Traslado de Peñalolén nº %1").arg(number)));
            for (int line = 0; line < 3; ++line) {
                const double ly = y + 10 + 4 * line;
                page.texts.push_back(box({25, ly, 15, 4}, QString::number(line + 1)));
                // The leading zeros make this a code, 0070 to 0072, which an export has to keep as
                // text.
                page.texts.push_back(box({40, ly, 27, 4}, QStringLiteral("007%1").arg(line)));
                page.texts.push_back(box({67, ly, 106, 4}, QStringLiteral("Muñoz José")));
            }
        }
        report::TextItem footer = box({11.91, 262, 11, 4}, QStringLiteral("Wendax:"), report::FrameNone);
        footer.band = report::PageBand::Footer;
        page.texts.push_back(footer);
        prepared.pages.push_back(std::move(page));
    }
    return prepared;
}

QByteArray blackPng(quint32 width, quint32 height, bool data) {
    const auto crc32 = [](const QByteArray& bytes) {
        quint32 crc = 0xFFFFFFFFu;
        for (const char byte : bytes) {
            crc ^= quint8(byte);
            // Bitwise CRC-32 with the reflected polynomial. When the low bit is 1, 0u - 1u is all
            // ones and the polynomial is mixed in; when it is 0 the mask is 0 and the step is a
            // plain shift.
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    const auto chunk = [&](const char* type, const QByteArray& body) -> QByteArray {
        QByteArray out(4, '\0');
        // The length counts the body alone, while the checksum below covers the type and the body;
        // a PNG reader rejects a chunk that mixes these up.
        qToBigEndian<quint32>(quint32(body.size()), out.data());
        const QByteArray typed = QByteArray(type) + body;
        out += typed;
        QByteArray crc(4, '\0');
        qToBigEndian<quint32>(crc32(typed), crc.data());
        return out + crc;
    };
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8; // bits per sample
    header[9] = 2; // RGB
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += chunk("IHDR", header);
    if (data) {
        // A row is one filter byte plus three bytes a pixel, so a 2 x 2 picture takes (1 + 6) * 2
        // = 14 bytes. Zero means no filter and black.
        const QByteArray rows(qsizetype(1 + 3 * width) * height, '\0'); // filter byte and pixels
        png += chunk("IDAT", qCompress(rows, 9).mid(4));                // zlib stream without Qt's prefix
    }
    return png + chunk("IEND", {});
}

QByteArray reportWithPictures(int count, const QByteArray& png, double shown) {
    report::PreparedReport prepared = chainLikeReport(1);
    QImage placeholder(1, 1, QImage::Format_RGB32);
    placeholder.fill(Qt::white);
    // Every picture gets an image entry of its own, so `count` copies of the data end up in the
    // file even though they are all alike.
    for (int i = 0; i < count; ++i) {
        prepared.images.push_back(placeholder);
        prepared.pages[0].images.push_back({QRectF(10, 10, shown, shown), std::uint32_t(i), true, true});
    }
    QByteArray tiny;
    QBuffer buffer(&tiny);
    buffer.open(QIODevice::WriteOnly);
    placeholder.save(&buffer, "PNG");
    QByteArray bytes;
    QBuffer file(&bytes);
    file.open(QIODevice::WriteOnly);
    report::PreparedReportFile::write(prepared, file);
    // Replaces every occurrence of the placeholder's bytes. This works only while the writer
    // encodes an image exactly as QImage::save does above; otherwise nothing matches and the file
    // keeps its white pixels.
    return bytes.replace(tiny, png);
}

QString runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    // LibreOffice wants a profile of its own; a throwaway home keeps runs apart.
    static QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << "tool not available: " << program.toStdString();
        return {};
    }
    process.waitForFinished(180000);
    // The failure is recorded without stopping the test, so the caller still gets whatever the
    // tool wrote to standard output.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace sample
