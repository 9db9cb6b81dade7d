#include "maintenance/holiday_listing.h"

#include "data/files.h"
#include "data/records.h"
#include "platform/classlib/previewed_report.h"
#include "platform/classlib/thumb_scale.h"
#include "platform/ui/window.h"

#include <memory>
#include <utility>

namespace halvorin::maintenance {

namespace {

namespace cl = platform::classlib;
namespace rp = platform::report;
namespace ui = platform::ui;

constexpr int page_width = 6000;

// Holds the one observer shared by all runs; it is empty until set, and the listing tests it
// before calling.
HolidayListingObserver& observer() {
    static HolidayListingObserver o;
    return o;
}

// Zero width makes the line vertical.
rp::Item down(int x, int y, int length) {
    return rp::line(x, y, 0, length);
}

} // namespace

// Header and body share the left edge 1000 and the same width, so the column rule at 3000 in the
// header meets the one in the detail lines. The body ends at 1540 + 7458 = 8998, just above the
// footer at 9000.
rp::Layout holiday_listing_layout() {
    rp::Layout l;
    l.job_title = holiday_listing_title;
    l.default_font = rp::Font{"Arial", 10, false};
    l.body = {1000, 1540, page_width, 7458};
    l.header = rp::PageArea{{1000, 1000, page_width, 542},
                            {
                                rp::text({0, 20, page_width, 220}, holiday_listing_title).bold(),
                                rp::box({0, 260, page_width, 280}),
                                down(3000, 260, 280),
                                rp::text({50, 310, 2900, 170}, "Name"),
                                rp::text({3050, 310, 2900, 170}, "Date"),
                            }};
    l.footer = rp::PageArea{
        {1000, 9000, page_width, 219},
        {rp::page_number("@pPage <<<#p", {5250, 30, 700, 135}).sized(8)},
    };
    // The vertical rules are as long as the band is high, 281, so those of consecutive records
    // join into unbroken columns.
    l.details = {rp::Band{281,
                          {
                              rp::field("HOL:NAME", "@s20", {50, 50, 2900, 170}),
                              rp::field("HOL:DATE", "@D02", {3050, 50, 2900, 170}),
                              down(0, 0, 281),
                              down(3000, 0, 281),
                              down(page_width, 0, 281),
                              rp::line(50, 280, 5900, 0),
                          },
                          0}};
    return l;
}

namespace {} // namespace

void printholidays() {
    ui::Window window(cl::progress_window());
    cl::PreviewedReport listing(window, "printholidays", *data::HolidayRelations, data::HOL_DATES,
                                std::make_unique<cl::NumberThumbScale>("HOL:DATE"),
                                holiday_listing_layout());
    listing.observe(&observer());
    listing.run();
}

// Replaces any earlier observer; an empty one switches the notification off.
void set_holiday_listing_observer(HolidayListingObserver observer_function) {
    observer() = std::move(observer_function);
}

} // namespace halvorin::maintenance
