#pragma once
// Report engine, preview: PreviewRun.

namespace report {

/// What the preview is running that the user may stop (preparing the pages, exporting them) and whether
/// they asked it to stop. The run's progress callback answers with it, the one way a run is stopped:
/// Esc or closing the window ask, the callback's next answer stops.
class PreviewRun {
public:
    enum class Kind { None, Preparing, Exporting };

    void start(Kind kind);
    /// The run ended; whether it was asked to stop stays known until the next start.
    void finish();
    bool is(Kind kind) const { return kind_ == kind; }
    /// Asks the run to stop; nothing when none runs.
    void stop();
    /// The answer for the run's progress callback: true to go on.
    bool goOn() const { return !stopAsked_; }
    /// Whether the last preparation was stopped before its pages were ready.
    bool preparationStopped() const { return last_ == Kind::Preparing && stopAsked_; }

private:
    Kind kind_ = Kind::None;
    Kind last_ = Kind::None;
    bool stopAsked_ = false;
};

} // namespace report
