#pragma once
// Suite master form: PendingChanges.

#include <QString>
#include <functional>

class MasterDetailSaver;

/// The master form's question about changes not yet saved, asked before its rows are closed or read
/// again: save, discard, or, where the path can refuse, cancel with everything kept as it was.
class PendingChanges {
public:
    /// Whether the path that asks may be called off.
    enum class Close { Refusable, Unrefusable };

    /// `save` saves as the form's save command does and returns false when the save was refused (the
    /// user read why).
    PendingChanges(const MasterDetailSaver& saver, std::function<bool()> save);

    /// Asks `question` when something is pending. True when the path may go on: nothing was pending,
    /// the changes were saved, or discarded (the master is closed then). Cancel, offered only on a
    /// refusable path, and a refused save return false with everything as it was.
    bool resolve(const QString& question, Close close);
    /// As resolve, for a master that is about to close (which drops its own change log); raises
    /// platform::Abort where resolve returns false.
    void resolveBeforeMasterClose(const QString& question);
    /// While a question is open or its answer runs: the master's close then asks nothing more.
    bool asking() const { return asking_; }

private:
    bool ask(const QString& question, Close close, bool closeMaster);
    void discard(bool closeMaster) const;

    const MasterDetailSaver& saver_;
    std::function<bool()> save_;
    bool asking_ = false;
};
