#include "platform/report/preview/PreviewFind.h"

#include "platform/runtime/SearchText.h"

namespace report {

namespace {

// Boxes numbered across the whole report, so one loop can walk and wrap over pages.
struct Cursor {
    const PreparedReport& report;
    int page;
    int item;

    void step(bool forward) {
        if (forward) {
            ++item;
            while (page < int(report.pages.size()) &&
                   item >= int(report.pages[std::size_t(page)].texts.size())) {
                page = (page + 1) % int(report.pages.size());
                item = 0;
                if (page == 0)
                    break;
            }
        } else {
            --item;
            while (item < 0) {
                page = (page + int(report.pages.size()) - 1) % int(report.pages.size());
                item = int(report.pages[std::size_t(page)].texts.size()) - 1;
                if (page == int(report.pages.size()) - 1)
                    break;
            }
        }
    }

    bool valid() const {
        return page >= 0 && page < int(report.pages.size()) && item >= 0 &&
               item < int(report.pages[std::size_t(page)].texts.size());
    }
};

std::size_t boxCount(const PreparedReport& report) {
    std::size_t count = 0;
    for (const PreparedPage& page : report.pages)
        count += page.texts.size();
    return count;
}

} // namespace

PreviewHit findInReport(const PreparedReport& report, const QString& needle, PreviewHit from, bool forward,
                        int startPage) {
    if (needle.isEmpty() || report.pages.empty())
        return {};
    const QString wanted = platform::searchKey(needle);
    Cursor cursor{report, from.page, from.item};
    if (!from.valid()) {
        // Start just before the first box of the page (or after its last one going back).
        cursor.page = std::clamp(startPage, 0, int(report.pages.size()) - 1);
        cursor.item = forward ? -1 : int(report.pages[std::size_t(cursor.page)].texts.size());
    }
    // Every box once, plus the empty pages the walk may pass through.
    const std::size_t steps = boxCount(report) + report.pages.size() + 1;
    for (std::size_t i = 0; i < steps; ++i) {
        cursor.step(forward);
        if (cursor.valid() &&
            platform::searchKey(report.pages[std::size_t(cursor.page)].texts[std::size_t(cursor.item)].text)
                .contains(wanted))
            return {cursor.page, cursor.item};
    }
    return {};
}

} // namespace report
