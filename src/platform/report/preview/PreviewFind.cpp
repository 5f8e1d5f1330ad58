#include "platform/report/preview/PreviewFind.h"

#include "platform/runtime/SearchText.h"

namespace report {

namespace {

// Boxes numbered across the whole report, so one loop can walk and wrap over pages.
struct Cursor {
    const PreparedReport& report;
    int page;
    int item;
    int pagesEntered = 0; // how often the walk moved to another page

    void step(bool forward) {
        if (forward) {
            ++item;
            while (page < int(report.pages.size()) &&
                   item >= int(report.pages[std::size_t(page)].texts.size())) {
                page = (page + 1) % int(report.pages.size());
                item = 0;
                ++pagesEntered;
                if (page == 0)
                    break;
            }
        } else {
            --item;
            while (item < 0) {
                page = (page + int(report.pages.size()) - 1) % int(report.pages.size());
                item = int(report.pages[std::size_t(page)].texts.size()) - 1;
                ++pagesEntered;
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

} // namespace

PreviewHit findInReport(const PreparedReport& report, const QString& needle, PreviewHit from, bool forward,
                        int startPage) {
    if (needle.isEmpty() || report.pages.empty())
        return {};
    const QString wanted = platform::searchKey(needle);
    Cursor cursor{report, from.page, from.item};
    if (!from.valid() || from.page >= int(report.pages.size())) {
        // Start just before the first box of the page (or after its last one going back).
        cursor.page = std::clamp(startPage, 0, int(report.pages.size()) - 1);
        cursor.item = forward ? -1 : int(report.pages[std::size_t(cursor.page)].texts.size());
    }
    // Round the report once, back into the page it started on: every box is seen, and a hit near the
    // start reads no other page (counting the boxes first read every page, from the temporary file
    // past the memory budget, at each press).
    while (cursor.pagesEntered <= int(report.pages.size())) {
        cursor.step(forward);
        if (cursor.valid() &&
            platform::searchKey(report.pages[std::size_t(cursor.page)].texts[std::size_t(cursor.item)].text)
                .contains(wanted))
            return {cursor.page, cursor.item};
    }
    return {};
}

} // namespace report
