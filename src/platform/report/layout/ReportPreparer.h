#pragma once
// Report engine, layout and prepared pages: PreparerInput, ReportPreparer.

#include "platform/report/data/DataSource.h"
#include "platform/report/layout/PreparedReport.h"
#include "platform/report/layout/TextMeasurer.h"
#include "platform/report/script/MemoText.h"
#include "platform/report/script/Script.h"
#include "platform/report/script/ValueFormatter.h"
#include "platform/report/template/ReportTemplate.h"

#include <QDateTime>
#include <QHash>
#include <functional>

namespace report {

/// Everything one preparation run reads; the template is the run's own copy, which the script changes.
struct PreparerInput {
    ReportTemplate reportTemplate;
    QHash<QString, DataSource*> sources; // lower-case name -> source
    std::function<void(const QString&, QVariant&)> variableEvent;
    ValueFormatter formatter;
    QDateTime runTime;
    ProgressFn progress;
    std::size_t pageMemoryBudget = PageList::kDefaultBudget;
};

/// One preparation run: walks the bands over the data sources and lays them out into pages. Page
/// header and page objects open every page, the page footer closes it at the bottom of the
/// printable area, and a band that does not fit above the footer moves to the next page.
class ReportPreparer final : public ScriptContext {
public:
    explicit ReportPreparer(PreparerInput input);
    ~ReportPreparer() override;

    PreparedReport run();

    QVariant field(const QString& dataSet, const QString& fieldName) override;
    QVariant variable(const QString& name) override;
    QVariant property(const QString& object, const QString& propertyName) override;
    void setProperty(const QString& object, const QString& propertyName, const QVariant& value) override;

private:
    struct Placed {
        const TemplateObject* object;
        QString text;
        double heightPx;
    };
    struct BandLayout {
        std::vector<Placed> objects;
        double heightPx = 0;
    };
    /// The last run of items pages shared at their start or their end, each kind.
    struct LastRuns {
        std::shared_ptr<const std::vector<TextItem>> texts;
        std::shared_ptr<const std::vector<LineItem>> lines;
        std::shared_ptr<const std::vector<ImageItem>> images;
    };
    struct MemoCache {
        QString source;
        MemoText text;
        std::uint16_t font = 0;
        FontSpec fontSpec;
    };

    void preparePage(const TemplatePage& page);
    void printMasterRows(const TemplateBand& master, const std::vector<const TemplateBand*>& details);
    void printBand(const TemplateBand& band, int depth = 0);
    void startPage();
    void finishPage();

    BandLayout layoutBand(const TemplateBand& band);
    void stretch(const TemplateBand& band, BandLayout& layout);
    void place(const BandLayout& layout, double topMm, double clipBottomMm);
    void placeMemo(const Placed& placed, const QRectF& rect);
    void placePicture(const TemplateObject& object, const QRectF& rect);
    void placeLine(const TemplateObject& object, const QRectF& rect);

    MemoCache& memo(const TemplateObject& object, const TemplateBand* band);
    QString memoText(const TemplateObject& object, const TemplateBand* band);
    std::optional<std::uint32_t> imageIndex(const QVariant& value, const TemplateObject& object);
    DataSource& source(const QString& name) const;
    const TemplateBand* bandOfPage(const QString& name) const;
    PreparedPage& page() { return out_.pages.back(); }

    PreparerInput in_;
    Script script_;
    TextMeasurer measurer_;
    PreparedReport out_;
    const TemplatePage* templatePage_ = nullptr;
    double cursorMm_ = 0;
    double footerTopMm_ = 0;
    bool bodyOnPage_ = false;
    bool inPageHeader_ = false;
    PageBand placing_ = PageBand::Body; // the band the objects being placed belong to
    LastRuns headers_;
    LastRuns footers_;
    QHash<QString, TemplateObject*> objects_; // lower-case name -> object of the run's template
    QHash<QString, TemplateBand*> bands_;
    QHash<const TemplateObject*, const TemplateBand*> owners_;
    QHash<const TemplateObject*, MemoCache> memos_;
    QHash<QByteArray, std::uint32_t> images_;
    mutable QHash<QString, DataSource*> sourcesAsNamed_; // as the template names them, any case
};

} // namespace report
