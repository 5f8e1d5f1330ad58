/*
 * Adds an information dictionary to a finished PDF without altering its existing bytes. What the
 * update must refer to (next object number, catalogue, file identifier, old cross-reference table)
 * is first read from the end of the file. The new object, a one-entry table and a trailer are then
 * built in memory and written in one go. Their offsets count from the start of the file, so the
 * device has to hold the whole document.
 */
#include "platform/report/render/PdfInfoDictionary.h"

#include "platform/runtime/Errors.h"

#include <QDateTime>
#include <QIODevice>
#include <QRegularExpression>

namespace report {

namespace {

struct Trailer {
    qint64 startXref = -1;
    qint64 size = -1;
    QByteArray root;
    QByteArray id;
};

// The last trailer of the file: Qt writes a classic cross-reference table and trailer at the end.
Trailer readTrailer(QIODevice& pdf) {
    // Only the last 4096 bytes are searched, or the whole file when it is shorter; the trailer
    // must lie within them.
    const qint64 tailSize = std::min<qint64>(pdf.size(), 4096);
    pdf.seek(pdf.size() - tailSize);
    const QByteArray tail = pdf.read(tailSize);
    // Latin-1 turns each byte into one character, so binary data in the tail cannot upset the
    // search.
    const QString text = QString::fromLatin1(tail);
    Trailer trailer;
    const int trailerAt = text.lastIndexOf(QLatin1String("trailer"));
    const auto startxref =
        QRegularExpression(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$")).match(text);
    if (trailerAt < 0 || !startxref.hasMatch())
        throw platform::Error(QStringLiteral("El PDF generado no tiene un final legible."),
                              QStringLiteral("PDF"));
    const QString dict = text.mid(trailerAt);
    trailer.startXref = startxref.captured(1).toLongLong();
    const auto size = QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(dict);
    const auto root = QRegularExpression(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)")).match(dict);
    const auto id = QRegularExpression(QStringLiteral("/ID\\s*(\\[[^\\]]*\\])")).match(dict);
    if (!size.hasMatch() || !root.hasMatch())
        throw platform::Error(QStringLiteral("El PDF generado no tiene un final legible."),
                              QStringLiteral("PDF"));
    trailer.size = size.captured(1).toLongLong();
    trailer.root = root.captured(1).toLatin1();
    // The identifier is optional: without one, `id` stays empty and the update leaves it out too.
    if (id.hasMatch())
        trailer.id = id.captured(1).toLatin1();
    return trailer;
}

QByteArray pdfDate(const QDateTime& when) {
    // The offset is split into sign, hours and minutes: -12600 seconds are -210 minutes, written
    // as -03'30'.
    const int offset = when.offsetFromUtc() / 60;
    const char sign = offset < 0 ? '-' : '+';
    return "(D:" + when.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + sign +
           QByteArray::number(std::abs(offset) / 60).rightJustified(2, '0') + '\'' +
           QByteArray::number(std::abs(offset) % 60).rightJustified(2, '0') + "')";
}

void addEntry(QByteArray& dict, const char* key, const QString& value) {
    if (!value.isEmpty())
        dict += QByteArray("/") + key + ' ' + pdfTextString(value) + '\n';
}

} // namespace

QByteArray pdfTextString(const QString& text) {
    // The length is explicit and the bytes go out as hex, so parentheses and backslashes need no
    // escaping: "Añ" becomes <feff004100f1>.
    QByteArray utf16be("\xFE\xFF", 2);
    for (const QChar c : text) {
        utf16be += char(c.unicode() >> 8);
        utf16be += char(c.unicode() & 0xFF);
    }
    return '<' + utf16be.toHex() + '>';
}

void appendPdfInfoDictionary(QIODevice& pdf, const PdfExportSettings& settings) {
    const Trailer trailer = readTrailer(pdf);
    // /Size is one more than the highest object number, so it is the first free one: with /Size 42
    // the dictionary becomes object 42 and the new /Size is 43.
    const qint64 infoNumber = trailer.size;

    QByteArray info = "\n" + QByteArray::number(infoNumber) + " 0 obj\n<<\n";
    addEntry(info, "Title", settings.title);
    addEntry(info, "Author", settings.author);
    addEntry(info, "Subject", settings.subject);
    addEntry(info, "Creator", settings.creator);
    addEntry(info, "Producer", QStringLiteral("Qt ") + QString::fromLatin1(qVersion()));
    info += "/CreationDate " + pdfDate(QDateTime::currentDateTime()) + "\n>>\nendobj\n";

    pdf.seek(pdf.size());
    // In a file of 1000 bytes with an `info` of 200, the object starts at 1001 and the table at
    // 1200.
    const qint64 infoOffset = pdf.pos() + 1; // after the leading newline
    const qint64 xrefOffset = pdf.pos() + info.size();
    QByteArray update = info;
    // A table entry must be exactly 20 bytes long, hence the zero padding and the space before the
    // newline.
    update += "xref\n" + QByteArray::number(infoNumber) + " 1\n" +
              QByteArray::number(infoOffset).rightJustified(10, '0') + " 00000 n \n";
    update += "trailer\n<<\n/Size " + QByteArray::number(infoNumber + 1) + "\n/Root " + trailer.root +
              "\n/Info " + QByteArray::number(infoNumber) + " 0 R\n";
    if (!trailer.id.isEmpty())
        update += "/ID " + trailer.id + '\n';
    // /Prev leads readers to the old table, where they find all the other objects.
    update += "/Prev " + QByteArray::number(trailer.startXref) + "\n>>\nstartxref\n" +
              QByteArray::number(xrefOffset) + "\n%%EOF\n";
    if (pdf.write(update) != update.size())
        throw platform::Error(QStringLiteral("No se pudo escribir el PDF: ") + pdf.errorString(),
                              QStringLiteral("PDF"));
}

} // namespace report
