/*
 * Prints one day's appointments in a full and a short form, and runs the windows that ask for the
 * day. A finished date entry puts the day in shell::FltDates and calls the report directly; the
 * report copies the global at setup, selects through a filter name that reads the copy, and sets
 * the global back to 0 at teardown. The global must therefore be set before the report starts.
 * Both forms share one report class, one window class and one page frame, and a Form value picks
 * what differs.
 */
#include "reports/daily_schedules.h"

#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/previewed_report.h"
#include "platform/classlib/thumb_scale.h"
#include "platform/classlib/window_controller.h"
#include "platform/expr/binding.h"
#include "platform/format/date.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"
#include "shell/globals.h"
#include "shell/procedures.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace halvorin::reports {

namespace {

namespace cl = platform::classlib;
namespace fmt = platform::format;
namespace rp = platform::report;
namespace ui = platform::ui;
using cl::Level;
using namespace date_window;

enum class Form { full, brief };

// A function-local static is built on first use and keeps one address until the program ends, so a
// report can be given a pointer to it. It is an empty function until one is set.
DocumentObserver& document_observer() {
    static DocumentObserver observer;
    return observer;
}

// --- layouts -------------------------------------------------------------------------------

constexpr rp::Rect body_rect{1000, 2083, 6000, 6917};
constexpr int page_width = 6000;

// The header is created here without items, so callers can fill l.header->items directly. The body
// starts at 2083 and is 6917 high, ending at 9000 where the footer starts; a header of 1083 placed
// at 1000 ends just where the body begins.
rp::Layout frame_layout(int header_height) {
    rp::Layout l;
    l.job_title = "Daily Schedules";
    l.default_font = rp::Font{"Arial", 10, false};
    l.body = body_rect;
    l.header = rp::PageArea{{1000, 1000, page_width, header_height}, {}};
    l.footer = rp::PageArea{
        {1000, 9000, page_width, 219},
        {rp::page_number("@pPage <<<#p", {5250, 31, 698, 135}).sized(8)},
    };
    return l;
}

// The group footer ends each resource's page; page numbers run on.
rp::Group resource_break(int footer_height) {
    rp::Group g;
    // The break follows a change in this field, so the rows of one resource must arrive together;
    // the reports read in DAT_RESOURCES order.
    g.field = "DAT:RESOURCENAME";
    g.footer = rp::Band{footer_height, {}, 0};
    g.page_break_after = true;
    return g;
}

rp::Item heading(int x, int y, std::string text) {
    return rp::text({x, y}, std::move(text));
}

// A line downwards from (x, y).
rp::Item down(int x, int y, int length) {
    // The last two arguments are extents, not an end point: down(1552, 281, 813) ends at y 1094.
    return rp::line(x, y, 0, length);
}

} // namespace

rp::Layout full_form_layout() {
    rp::Layout l = frame_layout(1083);
    l.header->items = {
        rp::field("DAT:DATE", "@d2", {63, 21}),
        rp::field("DAT:DAY", "@s3", {917, 10}),
        rp::text({0, 21, page_width, 229}, "Daily Schedule:").bold().aligned(rp::Align::Center),
        rp::field("DAT:RESOURCENAME", "@s30", {3604, 10}),
        down(0, 0, 813),
        rp::box({10, 281, page_width, 823}),
        heading(219, 323, "Time"),
        heading(219, 604, "Reason"),
        heading(1802, 302, "Last Name"),
        heading(1813, 521, "First Name"),
        heading(2958, 333, "Acct Number"),
        heading(2948, 542, "Social Security Number"),
        heading(4646, 344, "Daytime Phone"),
        heading(4635, 760, "Evening Phone"),
        down(1552, 281, 813),
        rp::line(2885, 1073, 0, -802),
        down(4406, 281, 792),
    };
    // An appointment takes two rows of fields in a band of 448, so the body's 6917 units have room
    // for 15 bands (6720). The dividers at 1552 and 4406 stand at the same x as in the header; a
    // column has to be moved in both places.
    l.details = {rp::Band{448,
                          {
                              rp::field("DAT:TIME", "@t03", {83, 31, 698, 167}),
                              rp::field("DAT:REASON", "@s30", {83, 219, 1427, 208}),
                              rp::field("DAT:LASTNAME", "@s20", {1740, 63, 1104, 167}),
                              rp::field("DAT:FIRSTNAME", "@s16", {1740, 250, 1104, 167}),
                              rp::field("DAT:ACCTNUM", "@s14", {3073, 31, 1104, 167}),
                              rp::field("DAT:SSNUM", "@p###-##-####p", {3146, 208, 1031, 208}),
                              rp::field("DAT:DAYPHONE", "@P(###)###-####P", {4615, 31}),
                              rp::field("DAT:EVEPHONE", "@P(###)###-####P", {4615, 219}),
                              rp::line(281, 10, 5927, 0),
                              rp::line(31, 438, 5917, 0),
                              down(1552, 10, 417),
                              down(2896, 10, 417),
                              down(4406, 10, 417),
                              rp::box({1188, 0, 10, 10}),
                          },
                          0}};
    l.groups = {resource_break(333)};
    return l;
}

rp::Layout short_form_layout() {
    rp::Layout l = frame_layout(1115);
    l.header->items = {
        rp::text({10, 406, page_width, 229}, "Daily Schedule:").bold().aligned(rp::Align::Center),
        rp::field("DAT:DATE", "@d2", {73, 417}),
        rp::field("DAT:DAY", "@s3", {896, 396}),
        rp::field("DAT:RESOURCENAME", "@s30", {3594, 406}),
        rp::box({31, 729, page_width, 354}),
        heading(323, 865, "Time"),
        heading(1052, 833, "Last Name"),
        heading(2333, 833, "First Name"),
    };
    // With one row of fields a band needs only 260, so 26 of them (6760) fit the same body.
    l.details = {rp::Band{260,
                          {
                              rp::field("DAT:TIME", "@t03", {52, 31, 698, 167}),
                              rp::field("DAT:LASTNAME", "@s20", {1052, 31, 1104, 167}),
                              rp::field("DAT:FIRSTNAME", "@s16", {2333, 31, 1104, 167}),
                              rp::check_box("DAT:KEPTAPPT", "Kept Appt", {4469, 21, 1146, 208}),
                              rp::box({1188, 0, 10, 10}),
                          },
                          0}};
    l.groups = {resource_break(156)};
    return l;
}

namespace {

// --- the report procedures -----------------------------------------------------------------

class DailyReport final : public cl::PreviewedReport {
public:
    DailyReport(ui::Window& window, Form form)
        : PreviewedReport(window, form == Form::full ? "PRTDAILY" : "makekeys1",
                          *data::DatesRelations, data::DAT_RESOURCES,
                          std::make_unique<cl::TextThumbScale>(
                              "DAT:RESOURCENAME", cl::TextThumbScale::Alphabet::letters_and_digits),
                          form == Form::full ? full_form_layout() : short_form_layout()) {
        // The closure reads date_ whenever it is called, so the name can be added while date_ is
        // still 0. It holds this object's address, so the report must stay where it was built.
        names_.add(
            "FltDates", [this] { return platform::expr::Value::number(date_); }, false);
        // Names are bound before the filter is set, because daily_filter mentions FltDates and has
        // to find it.
        bind(&names_);
        set_filter(std::string(daily_filter));
        set_zoom(75);
        observe(&document_observer());
    }

    Level setup() override {
        // The report selects by the date it started with, whatever FltDates holds later.
        date_ = shell::FltDates;
        // The copy is made before the base class sets up, so a filter evaluated from there on sees
        // the chosen day and not the initial 0.
        return PreviewedReport::setup();
    }

    Level read_next() override {
        // Date 0 would select the slots whose date is blank.
        if (date_ == fmt::no_date) {
            // The pass is finished without calling the base class, so no record is read at all for
            // this date.
            pass().finish();
            return Level::notice;
        }
        return PreviewedReport::read_next();
    }

    Level teardown() override {
        // The base class tears down first and its level is what the caller gets; clearing the
        // global afterwards does not alter it.
        Level level = PreviewedReport::teardown();
        shell::FltDates = 0;
        return level;
    }

private:
    platform::expr::NameTable names_;
    std::int32_t date_ = 0;
};

void run_report(Form form) {
    ui::Window window(cl::progress_window());
    // The report refers to the window, so it is declared second and destroyed first.
    DailyReport report(window, form);
    report.run();
}

// --- the date windows ----------------------------------------------------------------------

// `entry` is the date entry's variable: ten characters, blank when the window opens.
ui::WindowDesc date_window_description(Form form, char (&entry)[10]) {
    const bool full = form == Form::full;
    ui::WindowDesc d;
    d.title = std::string(full ? full_form_title : short_form_title);
    d.kind = ui::WindowKind::dialog;
    d.at = {0, 0, full ? 185 : 208, 51};
    d.font = ui::font("MS Sans Serif", 8);
    // Leaves 6 units to the right of the 45 wide buttons in both forms: 185 - 134 - 45 and 208 -
    // 157 - 45.
    const int buttons_x = full ? 134 : 157;
    d.controls = {
        ui::button("OK").at_(buttons_x, 4, 45, 14),
        ui::prompt("Enter Date:").at_(6, 8, 40, 10),
        ui::entry("@d02").at_(48, 6, 64, 12).use_(ui::Variable::text(entry)),
        ui::string(full ? "After finishing the report" : "(After finishing the report")
            .at_(6, 26, buttons_x - 10, 10),
        ui::button("Close")
            .at_(buttons_x, full ? 26 : 20, 45, 14)
            .hint_("Use this button to close the window."),
        ui::string(full ? "use Close button to exit this window."
                        : "use Close button to close this window.)")
            .at_(6, 36, buttons_x - 10, 10),
    };
    // Help is appended last, so it becomes control 7 and the numbers 1 to 6 in date_window mean
    // the same controls in both windows.
    if (!full) {
        d.help_topic = std::string(short_form_help_topic);
        d.controls.push_back(ui::button("Help").at_(buttons_x, 36, 45, 14));
    }
    return d;
}

class DateWindow final : public cl::WindowController {
public:
    DateWindow(ui::Window& window, Form form, char (&entry)[10])
        : WindowController(window, form == Form::full ? "askdate" : "ShortForm")
        , form_(form)
        , entry_(entry) {}

    Level setup() override {
        first_field = ok_button;
        // Close gets its cancelled response here, so on_accepted has only the date to clear for
        // it.
        add_close_button(close_button, cl::responses::cancelled);
        return WindowController::setup();
    }

    Level on_accepted(int control) override {
        if (control == date_entry) {
            // The whole report runs inside this call; the base class handles the accepted entry
            // only after the report has ended.
            take_date(data::digits_value(entry_));
        }
        if (control == help_button && form_ == Form::brief) {
            ui::show_help(window().help_topic());
        }
        Level level = WindowController::on_accepted(control);
        if (control == close_button) {
            shell::FltDates = 0;
            window().display();
        }
        return level;
    }

    // Text that is no date counts as no date.
    Level on_rejected(int control) override {
        if (control == date_entry) {
            window().set_edit_text(date_entry, ""); // blanked, not kept for putting right
            // A rejected entry takes the same path as an accepted one, with the global set to 0:
            // the report still starts, but selects nothing.
            take_date(fmt::no_date);
            return Level::notice;
        }
        return WindowController::on_rejected(control);
    }

private:
    void take_date(std::int64_t serial) {
        // The range is tested on the 64-bit value before any cast. Ten digits can exceed 32 bits,
        // as 9999999999 does, and narrowing first could turn such a number into some other day.
        const bool valid = serial >= fmt::first_valid_date && serial <= fmt::last_valid_date &&
                           fmt::is_valid_date(static_cast<fmt::DaySerial>(serial));
        shell::FltDates = valid ? static_cast<std::int32_t>(serial) : 0;
        // The serial was already read from the entry and passed by value, so the buffer can be
        // blanked now. The window is redrawn before the report starts, since the call below does
        // not return until it ends.
        data::blank(entry_);
        window().display();
        // The full form goes through the key rebuild; the short form reads the key as it stands.
        if (form_ == Form::full) {
            rundailyprint();
        } else {
            makekeys1();
        }
    }

    Form form_;
    char (&entry_)[10];
};

void run_date_window(Form form) {
    char entry[10];
    // The entry control is bound to this buffer and the controller keeps a reference to it, so it
    // is declared before both and outlives them.
    data::blank(entry);
    ui::Window window(date_window_description(form, entry));
    DateWindow controller(window, form, entry);
    controller.run();
}

} // namespace

void askdate() {
    run_date_window(Form::full);
}

void ShortForm() {
    run_date_window(Form::brief);
}

// The report reads in the order of this key, so the rebuild has to come before PRTDAILY starts.
void rundailyprint() {
    (void)data::dates_file().build_key(data::DAT_RESOURCES);
    PRTDAILY();
}

void PRTDAILY() {
    run_report(Form::full);
}

void makekeys1() {
    run_report(Form::brief);
}

// Only the windows are registered by name; the reports are called directly from take_date.
void register_daily_reports() {
    shell::register_procedure("askdate", askdate);
    shell::register_procedure("ShortForm", ShortForm);
}

void set_daily_document_observer(DocumentObserver observer) {
    // Assigns to the one shared object whose address the reports are given, so set it while no
    // report is running.
    document_observer() = std::move(observer);
}

} // namespace halvorin::reports
