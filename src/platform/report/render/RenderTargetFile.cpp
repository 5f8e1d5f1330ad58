/*
 * Writes an export under a temporary name in the target's own folder, so that commit() only has to
 * rename it within one file system. Until then the temporary file deletes itself when the object
 * goes.
 */
#include "platform/report/render/RenderTargetFile.h"

#include "platform/runtime/Errors.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>

namespace report {

RenderTargetFile::RenderTargetFile(const QString& target, const QString& what)
    : target_(target)
    , what_(what)
    , partial_(QFileInfo(target).absoluteDir().filePath(QStringLiteral(".export-XXXXXX"))) {
    if (!partial_.open())
        fail(partial_.errorString());
}

namespace {

// A temporary file is private to its owner; the export gets what any new file of the user gets.
QFile::Permissions newFilePermissions() {
    // umask() can only be read by setting it, so the old value is put back at once. A mask of 022
    // gives 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = 0666 & ~mask;
    QFile::Permissions p;
    if (mode & S_IRUSR)
        p |= QFile::ReadOwner | QFile::ReadUser;
    if (mode & S_IWUSR)
        p |= QFile::WriteOwner | QFile::WriteUser;
    if (mode & S_IRGRP)
        p |= QFile::ReadGroup;
    if (mode & S_IWGRP)
        p |= QFile::WriteGroup;
    if (mode & S_IROTH)
        p |= QFile::ReadOther;
    if (mode & S_IWOTH)
        p |= QFile::WriteOther;
    return p;
}

} // namespace

void RenderTargetFile::commit() {
    partial_.close();
    partial_.setPermissions(newFilePermissions());
    // QFile's rename() does not overwrite, so an existing target has to go first.
    if (QFileInfo::exists(target_) && !QFile::remove(target_))
        fail(QStringLiteral("no se puede reemplazar el archivo existente"));
    if (!partial_.rename(target_))
        fail(partial_.errorString());
    // The object now bears the target's name, and its automatic removal would delete the finished
    // export.
    partial_.setAutoRemove(false);
}

void RenderTargetFile::fail(const QString& reason) const {
    throw platform::Error(QStringLiteral("No se pudo escribir %1: %2").arg(target_, reason), what_);
}

} // namespace report
