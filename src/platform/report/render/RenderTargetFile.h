#pragma once
// Report engine, renderers: RenderTargetFile.

#include <QString>
#include <QTemporaryFile>

namespace report {

/// The file an export writes: a temporary file next to the target, open for reading and writing, that
/// replaces the target only on commit(); dropped unfinished (cancel, error) it leaves the target as it
/// was. Throws platform::Error, naming `what` (the export), when the folder cannot take the file.
class RenderTargetFile {
public:
    RenderTargetFile(const QString& target, const QString& what);

    QTemporaryFile& file() { return partial_; }
    QString partialPath() const { return partial_.fileName(); }
    /// Closes the partial file and moves it over the target.
    void commit();

private:
    [[noreturn]] void fail(const QString& reason) const;

    QString target_;
    QString what_;
    QTemporaryFile partial_;
};

} // namespace report
