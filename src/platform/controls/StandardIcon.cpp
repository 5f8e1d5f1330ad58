#include "platform/controls/StandardIcon.h"

#include <QApplication>
#include <QVariant>

namespace platform {

// Kept as properties of the application object, so they go with it and never outlive it in a library
// that a host may unload before the application ends. The value is made by the type's number, so its
// type information is Qt's own: one made with fromValue points into this library, which the
// application's destructor had called after the host unloaded it.
QIcon standardIcon(QStyle::StandardPixmap which) {
    QStyle* style = QApplication::style();
    if (qApp == nullptr || style == nullptr)
        return {};
    const QByteArray key =
        "wxStandardIcon/" + style->name().toLatin1() + '/' + QByteArray::number(int(which));
    const QVariant kept = qApp->property(key.constData());
    if (kept.isValid())
        return kept.value<QIcon>();
    const QIcon icon = style->standardIcon(which);
    qApp->setProperty(key.constData(), QVariant(QMetaType(QMetaType::QIcon), &icon));
    return icon;
}

} // namespace platform
