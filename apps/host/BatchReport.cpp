/*
 * Asks the module's own report object to write the chain report, calling its exportChainReport
 * method through Qt's meta-object system. All three ways to fail end in the same exception type:
 * no such object, no such method, or a non-empty error text returned.
 */
#include "BatchReport.h"

#include "platform/runtime/Application.h"

#include <QMetaObject>
#include <QObject>
#include <stdexcept>

void writeChainReport(const QString& path) {
    QObject* reports = nullptr;
    for (QObject* object : platform::application().ownedObjects())
        if (object->objectName() == u"DtmReporte")
            reports = object;
    if (reports == nullptr)
        throw std::runtime_error("el módulo no tiene su módulo de informes");
    // Reached by name: the module exports only its entry points.
    QString error;
    // A direct connection runs the method before invokeMethod returns, so `error` is already
    // filled when it is tested below. A false result means that no method matched this name and
    // these argument types.
    if (!QMetaObject::invokeMethod(reports, "exportChainReport", Qt::DirectConnection,
                                   Q_RETURN_ARG(QString, error), Q_ARG(QString, path)))
        throw std::runtime_error("el módulo de informes no puede exportar");
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
}
