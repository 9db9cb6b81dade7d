#include "booking/browsedates.h"

#include "booking/slot_lists.h"
#include "booking/updateintdate.h"
#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "maintenance/record_form.h"
#include "platform/classlib/browse_setup.h"
#include "platform/classlib/window_controller.h"
#include "platform/ui/window.h"
#include "platform/views/view.h"
#include "shell/calendar.h"
#include "shell/procedures.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvorin::booking {

namespace {

namespace cl = platform::classlib;
namespace ui = platform::ui;
namespace views = platform::views;
using cl::Level;

// A slot is open while its last name is empty, so filling in that field is what takes it out of
// both lists.
constexpr std::string_view open_slot_filter = "(dat:lastname = '' and dat:date = > today())";

// The refusals of a slot that is no longer as the list showed it.
constexpr std::string_view stale_caption = "Slot Not Available";
constexpr std::string_view stale_booked =
    "This slot has been booked by another operator since the list was read.|"
    "The list now shows the open slots as they are.";
constexpr std::string_view stale_deleted =
    "This slot has been deleted by another operator since the list was read.|"
    "The list now shows the open slots as they are.";
constexpr std::string_view stale_changed =
    "This slot has been changed by another operator since the list was read.|"
    "The list now shows the open slots as they are.";

std::function<void()>& form_stand_in() {
    static std::function<void()> form;
    return form;
}

void call_booking_form() {
    if (form_stand_in()) {
        form_stand_in()();
    } else {
        Updateintdate();
    }
}

// What tells the two browses apart.
struct Family {
    std::string procedure;
    views::Order order;
    // The field the locator entry searches: the date in one window, the resource name in the
    // other.
    std::string locator_field;
    std::string locator_picture;
    std::vector<std::string> columns;
    // Each entry is an expression, the label shown for it and its picture.
    std::vector<cl::QueryField> query_fields;
    std::string calendar_title;
    // When false, a date picked in the calendar is dropped, because that window's locator holds a
    // resource name.
    bool calendar_fills_locator = false;
    // Decides whether the delete button is among the controls SlotBrowse is given to guard.
    bool deletes = false;
    // The buttons are kept per window because the numbers shift: without a hidden Delete,
    // OpenResources has its calendar button at 11 instead of 12. Zero stands for a button the
    // window lacks.
    int calendar_button = 0;
    int delete_button = 0;
    int schedule_button = 0;
    int close_button = 0;
    int help_button = 0;
    int select_button = 0;
};

// The entry is bound to the caller's buffer itself, so the buffer must outlive any window made
// from this description.
ui::WindowDesc browsedates_description(char (&locator)[40]) {
    ui::WindowDesc d =
        maintenance::child_window(browsedates_window::title, "Browsedates", 358, 171);
    // The control numbers in the header match the order of declaration here, counted from one and
    // going into containers: sheet 6, its tab 7, the list 8, and on to Help at 16. A control added
    // or moved in the middle shifts the ones after it, and the header has to follow.
    d.controls = {
        ui::prompt("Date:").at_(8, 8, 22, 10),
        ui::entry("@d2")
            .at_(32, 7, 56, 12)
            .use_(ui::Variable::text(locator))
            .hint_("Enter date and press tab key."),
        ui::string("Enter date and press TAB key").at_(96, 4, 150, 9),
        ui::string("to see first available time in that date.").at_(96, 13, 160, 9),
        ui::button("Find Combinations of Date, Day, Time, Resources.")
            .at_(8, 26, 190, 14)
            .hint_("Finds combinations of data easily."),
        ui::sheet(
            {ui::tab(
                "Open Dates",
                {ui::list({ui::column("Date", 57, "@d2"), ui::column("Day", 18, "@s3"),
                           ui::column("Time", 37, "@t03"), ui::column("Duration", 39, "@T1"),
                           ui::column("Resource", 108, "@s30"), ui::column("Holiday", 33, "@s1")})
                     .icons_()
                     .at_(8, 60, 342, 86),
                 ui::button("&Insert").at_(180, 130, 40, 12).hidden_().disabled_(),
                 ui::button("&Select").at_(224, 130, 40, 12).hidden_(),
                 ui::button("Delete").at_(268, 130, 24, 12).hidden_()})})
            .at_(4, 44, 350, 106),
        ui::button("Pop-Up Calendar").at_(8, 153, 80, 14).icon_("Clkcal.ico"),
        ui::button("&Delete").at_(150, 153, 46, 14),
        ui::button("Schedule").at_(200, 153, 46, 14),
        ui::button("Close").at_(254, 153, 46, 14),
        ui::button("Help").at_(304, 153, 46, 14),
    };
    return d;
}

ui::WindowDesc openresources_description(char (&locator)[40]) {
    ui::WindowDesc d =
        maintenance::child_window(openresources_window::title, "OpenResources", 358, 193);
    // Same numbering as above. Select stands outside the sheet here but still comes tenth, since
    // the tab holds just the list and Insert.
    d.controls = {
        ui::prompt("&Resource Name").at_(8, 8, 54, 10),
        ui::entry("@s30")
            .at_(64, 7, 120, 12)
            .use_(ui::Variable::text(locator))
            .hint_("Can be the name of a person, thing, or place."),
        ui::string("Enter Resource and press TAB key").at_(192, 4, 160, 9),
        ui::string("to see first available date/time for resource.").at_(192, 13, 164, 9),
        ui::button("Find Combinations ")
            .at_(8, 26, 80, 14)
            .hint_("This will find combinations of data."),
        ui::sheet(
            {ui::tab("Schedule An Appointment",
                     {ui::list({ui::column("Date", 57, "@d2"), ui::column("Day", 18, "@s3"),
                                ui::column("Time", 37, "@t03"), ui::column("Resource", 80, "@s30")})
                          .icons_()
                          .at_(8, 60, 342, 92),
                      ui::button("&Insert").at_(180, 136, 40, 12).hidden_().disabled_()})})
            .at_(4, 44, 350, 112),
        ui::button("&Select").at_(8, 159, 46, 14).hidden_(),
        ui::button("Pop-Up Calendar").at_(8, 175, 80, 14).icon_("Clkcal.ico"),
        ui::button("&Schedule")
            .at_(200, 175, 46, 14)
            .hint_("Press This Button to Setup an Appointment "),
        ui::button("Close").at_(254, 175, 46, 14),
        ui::button("Help").at_(304, 175, 46, 14),
    };
    return d;
}

class OpenSlotBrowse : public SlotBrowse {
public:
    // Both family and locator are kept as references and must outlive the browse; the families are
    // statics and the buffer belongs to run_browse.
    OpenSlotBrowse(ui::Window& window, const Family& family, cl::BrowseParts<SlotIconList>& parts,
                   char (&locator)[40])
        : SlotBrowse(
              window, parts.list,
              {family.procedure,
               locator_control,
               family.close_button,
               {stale_caption, stale_changed, stale_deleted, stale_booked},
               {list_control, family.schedule_button, family.deletes ? family.delete_button : 0}},
              {&parts.companion, &parts.resizer})
        , family_(family)
        , locator_(locator) {}

    Level on_accepted(int control) override {
        // The base class goes first, and a result other than benign ends the handling, so the
        // steps below never run on an event it has stopped.
        Level l = SlotBrowse::on_accepted(control);
        if (l != Level::benign) {
            return l;
        }
        if (control == family_.calendar_button) {
            pop_up_calendar();
            return Level::notice;
        }
        if (control == locator_control) {
            // The entry was accepted in the normal way, so the search left over from the calendar
            // is no longer needed.
            locate_pending_ = false;
        }
        return Level::benign;
    }

    Level on_selected(int control) override {
        // A date put in by the calendar counts as typed: leaving the entry locates.
        if (locate_pending_ && control != locator_control) {
            // Cleared before the search so that one pick in the calendar locates once.
            locate_pending_ = false;
            if (window().update(locator_control)) {
                if (cl::ListSeeker* s = list().seeker()) {
                    // Hands the seeker the event it would get had the operator typed the date and
                    // pressed Tab. A picked date thus travels from the locator buffer to the
                    // entry, and moving on to the list, control 8, starts the search.
                    s->on_event(list(), ui::Event{ui::EventKind::accepted, locator_control});
                }
            }
        }
        return Level::benign;
    }

private:
    // Taken from one window but used for both; the assertions further down keep the numbers equal.
    static constexpr int locator_control = browsedates_window::locator;
    static constexpr int list_control = browsedates_window::list;

    void pop_up_calendar() {
        // Loads a fresh copy of the highlighted slot into the file's record before the calendar
        // opens. With an empty list, or a slot that can no longer be read, the record is left as
        // it is.
        if (const views::Row* row = list().current()) {
            if (auto now = list().view().reread(*row)) {
                list().file().load(now->data(), now->position);
            }
        }
        const platform::format::DaySerial date = shell::calendarpicker(0, family_.calendar_title);
        if (!family_.calendar_fills_locator) {
            return;
        }
        // Zero means no date was picked, and it empties the locator instead of storing a 0 there.
        // A real date is stored as digits, which the entry's @d2 picture formats.
        if (date != 0) {
            data::assign_digits(locator_, date);
        } else {
            data::blank(locator_);
        }
        window().display(locator_control);
        window().select(locator_control);
        // Selecting the locator does not search yet, as on_selected skips that control; the search
        // waits for the next one.
        locate_pending_ = true;
    }

    const Family& family_;
    char (&locator_)[40];
    bool locate_pending_ = false;
};

void run_browse(const Family& family, ui::WindowDesc (*describe)(char (&)[40])) {
    // Declared before the window so that it is destroyed after it, and blanked because a local
    // array starts with indeterminate contents.
    char locator[40];
    data::blank(locator);
    cl::BrowseSetup setup;
    setup.list = browsedates_window::list;
    for (const std::string& field : family.columns) {
        setup.columns.push_back({field});
    }
    // The seeker factory captures family by reference, which holds because both families are
    // function-local statics.
    setup.orders = {{.order = family.order, .seeker = [&family] {
                         return std::make_unique<cl::EntrySeeker>(family.locator_field,
                                                                  browsedates_window::locator,
                                                                  family.locator_picture);
                     }}};
    setup.filter = open_slot_filter;
    setup.buttons.insert = browsedates_window::insert_button;
    // Schedule is wired as the change button: booking fills in an existing slot record and does
    // not add one.
    setup.buttons.change = family.schedule_button;
    // Zero for OpenResources, which offers no deletion.
    setup.buttons.erase = family.delete_button;
    setup.buttons.select = family.select_button;
    setup.buttons.query = browsedates_window::query_button;
    setup.buttons.help = family.help_button;
    setup.help_button = family.help_button;
    setup.query = {family.procedure, family.query_fields};

    const ui::WindowDesc description = describe(locator);
    ui::Window window(description);
    // The order matters: parts are built on the window, and the browse on both, so they are torn
    // down in reverse.
    cl::BrowseParts<SlotIconList> parts(window, description, data::dates_file(), setup);
    OpenSlotBrowse browse(window, family, parts, locator);
    browse.add_form(1, call_booking_form);
    browse.run();
}

const Family& browsedates_family() {
    using namespace browsedates_window;
    // The values are positional and must follow the order of Family's members. The two flags and
    // the six button numbers are the risky part, since swapping two of the same type still
    // compiles.
    static const Family f{
        "Browsedates",
        views::Order{data::DAT_OPENDATES, {"DAT:RESOURCENAME"}},
        "DAT:DATE",
        "@d2",
        {"DAT:DATE", "DAT:DAY", "DAT:TIME", "DAT:DURATION", "DAT:RESOURCENAME", "DAT:HOLIDAY"},
        {{"UPPER(Dat:Date)", "Date", "@D1B"},
         {"UPPER(Dat:ResourceName)", "Resource", "@s20"},
         {"UPPER(Dat:Time)", "Time", "@T3B"},
         {"UPPER(Dat:Day)", "Day of Week", "@s3"}},
        "Pop-Up Calendar",
        true,
        true,
        calendar_button,
        delete_button,
        schedule_button,
        close_button,
        help_button,
        select_button,
    };
    return f;
}

const Family& openresources_family() {
    using namespace openresources_window;
    // The button names resolve to this window's numbers through the using directive. The empty
    // title and the two false flags go with a calendar that is just for looking, and the 0 stands
    // in the delete button's place.
    static const Family f{
        "OpenResources",
        views::Order{data::DAT_RESOURCES, {}},
        "DAT:RESOURCENAME",
        "@s30",
        {"DAT:DATE", "DAT:DAY", "DAT:TIME", "DAT:RESOURCENAME"},
        {{"UPPER(Dat:ResourceName)", "Resource", "@s20"},
         {"UPPER(Dat:Date)", "Date", "@D1B"},
         {"UPPER(Dat:Day)", "Day of Week", "@s3"},
         {"UPPER(Dat:Time)", "Time", "@T4B"}},
        "",
        false,
        false,
        calendar_button,
        0,
        schedule_button,
        close_button,
        help_button,
        select_button,
    };
    return f;
}

// The two windows share the numbers of the controls the browse pieces act on.
static_assert(openresources_window::locator == browsedates_window::locator);
// run_browse takes the locator, list, insert and query numbers from browsedates_window for both
// windows, so a mismatch would wire the wrong control; here it stops the build instead.
static_assert(openresources_window::query_button == browsedates_window::query_button);
static_assert(openresources_window::sheet == browsedates_window::sheet);
static_assert(openresources_window::list == browsedates_window::list);
static_assert(openresources_window::insert_button == browsedates_window::insert_button);

} // namespace

void Browsedates() {
    run_browse(browsedates_family(), browsedates_description);
}

void OpenResources() {
    run_browse(openresources_family(), openresources_description);
}

// The procedures are looked up by these strings, so they must stay the same as the names passed to
// shell::run_procedure.
void register_slot_browses() {
    shell::register_procedure("Browsedates", Browsedates);
    shell::register_procedure("OpenResources", OpenResources);
}

void set_slot_booking_form(std::function<void()> form) {
    // Replaces the form for both browses at once.
    form_stand_in() = std::move(form);
}

} // namespace halvorin::booking
