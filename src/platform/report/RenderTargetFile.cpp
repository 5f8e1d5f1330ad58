/*
 * Output gathers in a temporary file beside the target and takes its name only in commit(), so a
 * run dropped earlier leaves an existing file untouched.
 */
#include "platform/report/RenderTargetFile.h"

#include "platform/Errors.h"

#include <QDir>
#include <QFileInfo>

namespace report {

RenderTargetFile::RenderTargetFile(const QString& target, const QString& what)
    : target_(target)
    , what_(what)
    , partial_(QFileInfo(target).absoluteDir().filePath(QStringLiteral(".export-XXXXXX"))) {
    if (!partial_.open())
        fail(partial_.errorString());
}

void RenderTargetFile::commit() {
    partial_.close();
    if (QFileInfo::exists(target_) && !QFile::remove(target_))
        fail(QStringLiteral("no se puede reemplazar el archivo existente"));
    if (!partial_.rename(target_))
        fail(partial_.errorString());
    // After the rename the temporary file object stands for the target, so auto-removal would
    // delete the finished output.
    partial_.setAutoRemove(false);
}

void RenderTargetFile::fail(const QString& reason) const {
    throw platform::Error(QStringLiteral("No se pudo escribir %1: %2").arg(target_, reason), what_);
}

} // namespace report
