/*
 * Asks for the SQLite file in an open dialog and keeps the last one in QSettings. The default
 * QSettings object finds its store by the organization and application names, so both must be set
 * before either function runs.
 */
#include "DatabaseChooser.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString kLastDatabase = QStringLiteral("ultimaBaseDeDatos");

} // namespace

QString chooseDatabase() {
    const QString last = QSettings().value(kLastDatabase).toString();
    return QFileDialog::getOpenFileName(
        nullptr, QStringLiteral("Abrir la base de datos de cadenas de traslados"), last,
        QStringLiteral("Bases de datos SQLite (*.db *.sqlite *.sqlite3);;"
                       "Todos los archivos (*)"));
}

void rememberDatabase(const QString& file) {
    // Stored as an absolute path, so that it still points to the same file when the next run
    // starts in another directory.
    QSettings().setValue(kLastDatabase, QFileInfo(file).absoluteFilePath());
}
