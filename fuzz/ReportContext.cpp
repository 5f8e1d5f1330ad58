/*
 * Answers the names that expressions and scripts look up, mostly with fixed values, so a given
 * input meets the same data each time. Only object properties can change: setProperty() stores
 * them in properties_ and property() reads them back, both guarded by knownObject() so that they
 * accept the same names. Names match without regard to case, and an unknown one raises
 * UnknownName.
 */
#include "ReportContext.h"

#include <QDateTime>
#include <limits>

namespace fuzz {

namespace {

bool is(const QString& name, const char* expected) {
    return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

// Folding the case here lets a value set as "memo1.text" be found as "Memo1.TEXT": both become
// "MEMO1.TEXT".
QString key(const QString& object, const QString& property) {
    return (object + u'.' + property).toUpper();
}

bool knownObject(const QString& object, const QString& property) {
    return (is(object, "Memo1") || is(object, "Band1")) && (is(property, "Text") || is(property, "Visible"));
}

} // namespace

QVariant ReportContext::field(const QString& dataSet, const QString& field) {
    if (!is(dataSet, "DS"))
        throw UnknownName(QStringLiteral("conjunto desconocido"), dataSet);
    if (is(field, "N"))
        return qlonglong(7);
    // The largest signed 64-bit value, so that adding even 1 to it passes the range.
    if (is(field, "BIG"))
        return std::numeric_limits<qlonglong>::max();
    if (is(field, "F"))
        return 2.5;
    if (is(field, "S"))
        return QStringLiteral("texto");
    if (is(field, "NUM"))
        return QStringLiteral(" 12.5 ");
    if (is(field, "D"))
        return QDate(2024, 2, 29);
    if (is(field, "DT"))
        return QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58));
    // A known field that holds null, which is a value and not the UnknownName raised below.
    if (is(field, "Z"))
        return QVariant();
    throw UnknownName(QStringLiteral("campo desconocido"), field);
}

QVariant ReportContext::variable(const QString& name) {
    if (is(name, "Page"))
        return 1;
    if (is(name, "Titulo"))
        return QStringLiteral("Cadenas");
    if (is(name, "Vacia"))
        return QVariant();
    throw UnknownName(QStringLiteral("variable desconocida"), name);
}

QVariant ReportContext::property(const QString& object, const QString& property) {
    if (!knownObject(object, property))
        throw UnknownName(QStringLiteral("propiedad desconocida"), object + u'.' + property);
    // Until a script sets them, Visible reads as true and Text as an empty string.
    return properties_.value(key(object, property),
                             is(property, "Visible") ? QVariant(true) : QVariant(QString()));
}

void ReportContext::setProperty(const QString& object, const QString& property, const QVariant& value) {
    if (!knownObject(object, property))
        throw UnknownName(QStringLiteral("propiedad desconocida"), object + u'.' + property);
    // The value is kept with the type it came with, and replaces any earlier one.
    properties_.insert(key(object, property), value);
}

} // namespace fuzz
