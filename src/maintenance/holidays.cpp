#include "maintenance/holidays.h"

#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "maintenance/holiday_listing.h"
#include "maintenance/record_browse.h"
#include "maintenance/record_form.h"
#include "platform/classlib/browse_setup.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"

#include <atomic>
#include <memory>
#include <string>

namespace halvorin::maintenance {

namespace cl = platform::classlib;
namespace ui = platform::ui;
using cl::Level;

namespace {

// setup() adds the listing under this number and on_accepted() calls it by the same one. Number 1
// belongs to the update form, which brwholiday() names in set_form(1).
constexpr int listing_form = 2;

ui::WindowDesc browse_description() {
    using namespace holidays_browse;
    ui::WindowDesc d = child_window(title, "", 168, 188);
    d.controls = {
        ui::list({ui::column("Holiday", 80, "@s20").indent_(2, 2),
                  // The last column runs to the list's right edge: at its 25 units the date is cut.
                  ui::column("Date", 60, "@d2").indent_(0, 2)})
            .at_(8, 20, 152, 130)
            .hint_("Browsing Records"),
        ui::button("&Insert").at_(30, 154, 42, 14),
        ui::button("&Change").at_(74, 154, 42, 14),
        ui::button("&Delete").at_(118, 154, 42, 14),
        ui::sheet({ui::tab("By Date", {})}).at_(4, 4, 160, 148),
        ui::button("&Print Listing").at_(16, 170, 56, 14),
        ui::button("Close").at_(74, 170, 42, 14),
        ui::button("Help").at_(118, 170, 42, 14),
    };
    return d;
}

ui::WindowDesc form_description() {
    using namespace holidays_form;
    data::Holiday& h = data::holiday_record();
    ui::WindowDesc d = child_window(title, "", 173, 70);
    d.controls = {
        ui::sheet({ui::tab("General", {ui::prompt("Name:").at_(10, 22, 30, 10),
                                       ui::entry("@s20")
                                           .at_(44, 21, 88, 11)
                                           .use_(ui::Variable::text(h.name))
                                           .hint_("Holiday: Holiday Name"),
                                       ui::prompt("&Date:").at_(10, 36, 30, 10),
                                       ui::entry("@d2")
                                           .at_(44, 35, 50, 11)
                                           .use_(ui::Variable::number(h.date))
                                           .tip_("Date of holiday")
                                           .hint_("Holiday: Date of holiday")})})
            .at_(4, 4, 165, 46),
        ui::button("OK").at_(33, 53, 44, 14).default_(),
        ui::button("Cancel").at_(79, 53, 44, 14),
        ui::button("Help").at_(125, 53, 44, 14),
    };
    return d;
}

// The browse: the list and the resizer are its companions; "&Print Listing" runs the
// listing as form 2 and "Help" shows the help file.
class HolidayBrowse final : public RecordBrowse {
public:
    HolidayBrowse(ui::Window& window, cl::BrowseParts<>& parts)
        : RecordBrowse(window, "brwholiday", *data::HolidayRelations, parts,
                       {holidays_browse::list, holidays_browse::close_button}) {
        add_form(1, UpdateHoliday);
        add_form(listing_form, printholidays);
    }

    Level on_accepted(int control) override {
        Level level = RecordBrowse::on_accepted(control);
        if (control == holidays_browse::print_button) {
            call_form(listing_form, cl::requests::none);
            return Level::notice;
        }
        if (control == holidays_browse::help_button) {
            ui::show_help(window().help_topic());
            return Level::notice;
        }
        return level;
    }
};

// Until a holiday has been saved in this run the history record is blank, so the ditto
// key blanks the field rather than leaving what was typed.
std::atomic<bool>& history_saved() {
    // A local static is initialised once even when two threads arrive together. Nothing sets the
    // flag back to false, so the first saved holiday switches recall over for the rest of the run.
    static std::atomic<bool> saved{false};
    return saved;
}

class HolidayForm final : public RecordForm {
public:
    using RecordForm::RecordForm;

    // The base runs first because completed() is to report the outcome of this pass. A pass that
    // did not complete leaves the flag as it was.
    Level on_completed() override {
        Level level = RecordForm::on_completed();
        if (completed()) {
            history_saved() = true;
        }
        return level;
    }

    // After a save the base does the recall. Before one, the name or date is blanked in the record
    // and that single control is redrawn.
    Level recall_field(int control) override {
        if (history_saved()) {
            return RecordForm::recall_field(control);
        }
        data::Holiday& h = data::holiday_record();
        if (control == holidays_form::name_entry) {
            data::blank(h.name);
        } else if (control == holidays_form::date_entry) {
            // The date is held as a number, so its blank value is 0.
            h.date = 0;
        } else {
            // No other control has a field to blank, so nothing is changed or redrawn.
            return Level::benign;
        }
        window().display(control);
        return Level::notice;
    }
};

} // namespace

void brwholiday() {
    using namespace holidays_browse;
    cl::BrowseSetup setup;
    setup.list = list;
    setup.columns = {{"HOL:NAME", "Holiday", "@s20"}, {"HOL:DATE", "Date", "@d2"}};
    setup.orders = {{.order = {data::HOL_DATES, {}}, .locator = "HOL:DATE", .scale = [] {
                         return std::make_unique<cl::NumberThumbScale>("HOL:DATE");
                     }}};
    setup.sheet = sheet;
    setup.buttons.insert = insert_button;
    setup.buttons.change = change_button;
    setup.buttons.erase = delete_button;
    setup.buttons.print = print_button;
    setup.buttons.help = help_button;
    setup.help_button = help_button;
    run_record_browse<HolidayBrowse>(browse_description(), data::holiday_file(), setup);
}

void UpdateHoliday() {
    // The name entry, which follows the "Name:" prompt, has the focus when the form opens.
    run_record_form<HolidayForm>(
        form_description(), "UpdateHoliday", *data::HolidayRelations,
        FormButtons{holidays_form::name_entry, holidays_form::ok_button,
                    holidays_form::cancel_button, holidays_form::help_button},
        request_titles(holidays_form::insert_title, holidays_form::change_title));
}

} // namespace halvorin::maintenance
