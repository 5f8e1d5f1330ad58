#pragma once
// The rows and the layout of the list report that the benchmark draws with each engine: made on
// demand from the row number, so no engine holds them, and written for Qt 5 and Qt 6 alike (the
// KReport runner under bench/peer_kreport builds against Qt 5).

#include <QString>
#include <QVariant>

namespace listrows {

constexpr int kFields = 4;
inline const char* const kFieldNames[kFields] = {"COD_EMPL", "APE_EMPL", "NOM_EMPL", "NRO_CONT"};
inline const char* const kCaptions[kFields] = {"Identificación", "Apellidos", "Nombres", "Contrato"};

// Millimetres on a Letter page with 10 mm margins: caption row under the title, one 4 mm line a row,
// the footer at the bottom of the printable area.
constexpr double kPageWidth = 215.9;
constexpr double kPageHeight = 279.4;
constexpr double kMargin = 10;
constexpr double kHeaderHeight = 16;
constexpr double kRowHeight = 4;
constexpr double kFooterHeight = 6;
constexpr double kFieldLeft[kFields] = {0, 30, 100, 170};
constexpr double kFieldWidth[kFields] = {28, 68, 68, 25};
constexpr int kFontPoints = 9; // Arial
constexpr int kTitlePoints = 12;

inline int rowsPerPage() {
    return int((kPageHeight - 2 * kMargin - kHeaderHeight - kFooterHeight) / kRowHeight);
}

inline QString title() {
    return QString::fromUtf8("Listado de empleados activos");
}

inline QVariant value(int row, int field) {
    static const char* const surnames[] = {"Muñoz Pérez", "Echeverría Díaz", "Gómez Ñáñez",
                                           "Rodríguez Álvarez", "Fernández Ortúzar"};
    static const char* const names[] = {"José Ángel", "María Inés", "Ana Lucía", "Raúl Andrés", "Sofía"};
    switch (field) {
    case 0:
        return 10000000 + row;
    case 1:
        return QString(QString::fromUtf8(surnames[row % 5]) + QLatin1Char(' ') + QString::number(row % 997));
    case 2:
        return QString::fromUtf8(names[(row / 5) % 5]);
    default:
        return 1 + row % 3;
    }
}

} // namespace listrows
