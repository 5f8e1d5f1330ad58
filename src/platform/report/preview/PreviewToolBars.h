#pragma once
// Report engine, preview: PreviewCommands, PreviewToolBars.

#include <QList>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolBar;
class QToolButton;
class QWidget;

namespace report {

/// What the preview's buttons and boxes do; each runs guarded (an error shows, the window stays).
struct PreviewCommands {
    std::function<void()> print, pageSetup, open, save, exportPdf, exportXlsx, quickExport, close;
    std::function<void()> zoomWholePage, zoomPageWidth, zoomIn, zoomOut, findPrior, findNext, toggleOutline;
    std::function<void()> firstPage, priorPage, nextPage, lastPage;
    std::function<void(int percent)> zoomPercent;
    std::function<void(int page)> goToPage; // 0-based
};

/// The preview's two rows of commands: printing, files and exports above; zoom, find, the outline and
/// the pages below. Two rows, so that every button shows in the default window, also at 200 % scale: at
/// one row the last ones sat behind the overflow arrow.
class PreviewToolBars {
public:
    PreviewToolBars(QWidget& window, PreviewCommands commands);

    QToolBar* files = nullptr; // printing, files and exports
    QToolBar* view = nullptr;  // zoom, find and pages
    QComboBox* zoomBox = nullptr;
    QToolButton* outlineButton = nullptr;
    QLineEdit* findEdit = nullptr;
    QLineEdit* pageEdit = nullptr;
    QLabel* pageCount = nullptr;

    /// Enables what needs pages to work on.
    void setPagesShown(bool shown);
    /// Shows the zoom as a mode (0 whole page, 1 page width) or a percentage.
    void showZoom(int mode, int percent);

    static const QList<int>& zoomSteps();

private:
    static QString accessibleNameOf(const QString& text, const QString& tip);
    QToolButton* button(QToolBar& bar, const char* name, const QString& text, const QString& tip,
                        const std::function<void()>& command, bool needsPages = true);
    void buildFiles();
    void buildView();
    void buildToolsMenu(QToolButton& tools);

    QWidget& window_;
    PreviewCommands commands_;
    QList<QWidget*> needPages_;
};

} // namespace report
