/*
 * Prints the holiday file in the order of its HOL_DATES key as a ruled two-column report with a
 * preview. printholidays opens a progress window and runs HolidayListing, whose setup connects the
 * view, the record pass, the report engine and the preview before the standard setup starts. For
 * each record the pass calls back into the listing to print one detail line. A process-wide
 * observer, if set, receives the preview's document at most once per run.
 */
#include "maintenance/holiday_listing.h"

#include "data/files.h"
#include "data/records.h"
#include "platform/classlib/batch_process.h"
#include "platform/classlib/preview_window.h"
#include "platform/classlib/report_controller.h"
#include "platform/classlib/thumb_scale.h"
#include "platform/report/engine.h"
#include "platform/ui/window.h"
#include "platform/views/view.h"

#include <utility>
#include <vector>

namespace halvorin::maintenance {

namespace {

namespace cl = platform::classlib;
namespace rp = platform::report;
namespace ui = platform::ui;
namespace views = platform::views;
using cl::Level;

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

namespace {

class HolidayListing;

// The record step: the standard step, then the holiday's line.
class HolidayPass final : public cl::BatchProcess {
public:
    // Set by the listing's constructor and not owned; on_record uses it without a null check.
    HolidayListing* listing = nullptr;
    Level on_record() override;
};

class HolidayListing final : public cl::ReportController {
public:
    explicit HolidayListing(ui::Window& window)
        : ReportController(window, "printholidays")
        , view_(data::holiday_file(), views::Order{data::HOL_DATES, {}})
        , engine_(holiday_listing_layout()) {
        pass_.listing = this;
    }

    Level setup() override {
        add_close_button(cl::progress::cancel, cl::responses::cancelled);
        use_file(*data::HolidayRelations);
        pass_.set_up(view_, *data::HolidayRelations);
        pass_.set_step(scale_);
        set_process(pass_, cl::progress::bar, cl::progress::lower);
        set_report(engine_, &preview_);
        preview_.set_settings(cl::frame_context().settings);
        preview_.allow_zoom();
        // The sink ignores the page arguments and passes on the whole document. The flag is set
        // before the call, so further pages do not notify the observer again.
        preview_.set_page_sink([this](const std::vector<int>&, const std::vector<QImage>&, int) {
            if (!observed_ && observer()) {
                observed_ = true;
                observer()(preview_.document());
            }
        });

        // The standard setup may leave the window closed, so the steps that follow are taken only
        // while it is open; its level is returned either way.
        Level level = ReportController::setup();
        if (window().is_open()) {
            window().set_text(cl::progress::upper, "");
            data::holiday_file().send("QUICKSCAN=on");
        }
        return level;
    }

private:
    HolidayPass pass_;
    views::View view_;
    // Progress is measured on the holiday's day serial, a number, and not on its name.
    cl::NumberThumbScale scale_{"HOL:DATE"};
    rp::Engine engine_;
    cl::PreviewWindow preview_;
    bool observed_ = false;
};

// The line is printed whatever level the standard step returns, and that level is passed on
// unchanged.
Level HolidayPass::on_record() {
    Level level = BatchProcess::on_record();
    listing->print();
    return level;
}

} // namespace

// The window is declared first because the listing refers to it until the run ends.
void printholidays() {
    ui::Window window(cl::progress_window());
    HolidayListing listing(window);
    listing.run();
}

// Replaces any earlier observer; an empty one switches the notification off.
void set_holiday_listing_observer(HolidayListingObserver observer_function) {
    observer() = std::move(observer_function);
}

} // namespace halvorin::maintenance
