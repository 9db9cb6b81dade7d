/*
 * Lets an operator pick a booked slot, edit its data, or empty it so that the slot becomes open
 * again. The three windows share one slot buffer: changeappts lists the rows and re-reads the
 * chosen one into it, chgappt2 binds its entries straight to it, and erasedata blanks fields in
 * it. A blank last name is the signal that ties them together: the erase window only sets it, and
 * releaseappt acts on it when the form is completed. The same blank name takes the slot out of the
 * list, whose filter asks for a name.
 */
#include "booking/changeappts.h"

#include "booking/slot_lists.h"
#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "maintenance/record_form.h"
#include "platform/classlib/browse_setup.h"
#include "platform/classlib/seekers.h"
#include "platform/classlib/toolbar_router.h"
#include "platform/classlib/window_controller.h"
#include "platform/classlib/window_resizer.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"
#include "platform/views/view.h"
#include "shell/globals.h"
#include "shell/procedures.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace halvorin::booking {

namespace {

namespace cl = platform::classlib;
namespace ui = platform::ui;
namespace views = platform::views;
using cl::Level;

// A slot is listed by its last name, not by its booked mark. Once a release is saved with the name
// blank, the row no longer meets the first condition. Today's slots are included.
constexpr std::string_view booked_filter = "(dat:lastname > '' and dat:date = > today())";

constexpr std::string_view stale_caption = "Appointment Changed";
constexpr std::string_view stale_text =
    "This appointment has been changed by another operator since the list was read.|"
    "The list now shows the appointments as they are.";

// --- the browse ----------------------------------------------------------------------------

ui::WindowDesc browse_description() {
    // The enum in the header follows this order: sheet 1, tab 2, list 3, then the buttons from 4
    // to 8. The hidden select button still takes number 5, so removing it would shift change,
    // close and help.
    ui::WindowDesc d = maintenance::child_window(changeappts_window::title,
                                                 changeappts_window::procedure, 358, 188);
    d.controls = {
        ui::sheet(
            {ui::tab(
                "Change An Appointment",
                {ui::list({ui::column("Date", 57, "@d2"), ui::column("Day", 16, "@s3"),
                           ui::column("Time", 38, "@t03"), ui::column("Last Name", 79, "@s20"),
                           ui::column(" First Name", 64, "@s16"),
                           ui::column("Resource", 80, "@s30"), ui::column("Reason", 70, "@s30"),
                           ui::column("Acct Num", 60, "@s14")})
                     .icons_()
                     .at_(8, 20, 342, 140)
                     .tip_("Browsing Appointment Records")
                     .hint_("This window is for changing appointments.")})})
            .at_(4, 4, 350, 162),
        ui::button("&Find By...").at_(8, 170, 50, 14),
        ui::button("&Select").at_(150, 170, 46, 14).hidden_(),
        ui::button("&Change")
            .at_(200, 170, 46, 14)
            .hint_("Press this button to CHANGE a previously made appointment."),
        ui::button("Close").at_(254, 170, 46, 14).hint_("Press This Button To Close The Window."),
        ui::button("Help").at_(304, 170, 46, 14),
    };
    return d;
}

// A character typed in the list moves to the first date at or after it in key order.
class DateCharSeeker : public cl::ListSeeker {
public:
    using ListSeeker::ListSeeker;
    bool on_list_key(cl::ListBrowser& browser, ui::KeyCode key) override {
        // Zero means the key stands for no character, such as a cursor key. Returning false leaves
        // it to the list's ordinary handling.
        char c = typed_char(key);
        if (c == 0) {
            return false;
        }
        // Each character starts a new search, since nothing typed earlier is kept. Typing 1 and
        // then 2 looks for "2", not "12".
        browser.locate(platform::db::Value(std::string(1, c)));
        return true;
    }
};

// Adds two things to the plain browse: the check that a listed row is still current before it is
// edited, and the fixed route to the change form. It holds parts by reference, so the parts must
// outlive it.
class ChangeBrowse : public cl::WindowController {
public:
    ChangeBrowse(ui::Window& window, cl::BrowseParts<SlotIconList>& parts)
        : WindowController(window, changeappts_window::procedure)
        , parts_(parts) {}

    Level setup() override {
        first_field = changeappts_window::list;
        add_close_button(changeappts_window::close_button, cl::responses::cancelled);
        add_update_file(*data::DatesAccess);
        use_file(*data::DatesRelations);
        // Both the list and the resizer are attached before the base setup runs, so they are in
        // place when it does.
        add_companion(parts_.companion);
        add_companion(parts_.resizer);
        return WindowController::setup();
    }

    // The list has just re-read the highlighted slot into the buffer: a slot that is no
    // longer as listed is refused, and the cancelled answer reloads the list.
    std::uint8_t call_form(int, std::uint8_t form_request) override {
        // Two copies of the same slot are compared: the row as it was when the list was filled,
        // and the file buffer as it was just re-read. Without this, an operator could edit data
        // other than what the list showed. With no current row there is nothing to compare, and an
        // insert has no listed original, so both skip the check.
        const views::Row* row = parts_.list.current();
        if (row != nullptr && form_request != cl::requests::insert &&
            !data::dates_layout().same_record(row->data(), data::dates_file().record())) {
            ui::message(stale_text, stale_caption, ui::Icon::exclamation);
            return cl::responses::cancelled;
        }
        // The form number asked for is ignored. Number 1 is the one changeappts gives to chgappt2
        // through add_form, and the two must stay equal.
        return WindowController::call_form(1, form_request);
    }

private:
    cl::BrowseParts<SlotIconList>& parts_;
};

// --- the change form -----------------------------------------------------------------------

ui::WindowDesc form_description(data::Dates& s) {
    using ui::Variable;
    using namespace chgappt2_form;
    // The entries are bound to the fields of s itself, so typing changes the slot buffer directly
    // and s must stay valid while the window is open. This is also why erasedata and releaseappt
    // can work on the buffer and need only a refresh to show the result.
    ui::WindowDesc d = maintenance::child_window("Change An Appointment or Enter Additional Data",
                                                 procedure, 355, 200);
    d.icon = "Clkcal.ico";
    // Two columns of label and entry: labels start at 10 and 176, entries at 62 and 258.
    constexpr int px = 10, ex = 62, rpx = 176, rex = 258;
    // Rows are 13 units apart and entries 11 high, which leaves a gap of 2. Row 0 is at 22, row 8
    // at 126 and row 10 at 152. The row number alone sets the place on screen: city and state are
    // declared after the phones but sit above them in rows 6 and 7. Declaration order has to match
    // the enum, so move a field by its row, not by its place in the list.
    auto row = [](int n) { return 22 + 13 * n; };
    // The last and first names show their whole fields: a shorter picture would cut a
    // longer stored name on every OK.
    d.controls = {
        ui::sheet(
            {ui::tab(
                "Change Data or Add",
                {
                    ui::prompt("&Last Name:").at_(px, row(0) + 1, 50, 10),
                    ui::entry("@s25")
                        .at_(ex, row(0), 104, 11)
                        .hint_("Enter LAST Name")
                        .use_(Variable::text(s.lastname)),
                    ui::prompt("&First Name:").at_(px, row(1) + 1, 50, 10),
                    ui::entry("@s20").at_(ex, row(1), 84, 11).use_(Variable::text(s.firstname)),
                    ui::prompt("MiddleInit:").at_(px, row(2) + 1, 50, 10),
                    ui::entry("@s1").at_(ex, row(2), 14, 11).use_(Variable::text(s.middleinit)),
                    ui::prompt("SALUTATION:").at_(px, row(3) + 1, 50, 10),
                    ui::entry("@s20").at_(ex, row(3), 84, 11).use_(Variable::text(s.salutation)),
                    ui::prompt("Address1:").at_(px, row(4) + 1, 50, 10),
                    ui::entry("@s35").at_(ex, row(4), 110, 11).use_(Variable::text(s.address1)),
                    ui::prompt("Address2:").at_(px, row(5) + 1, 50, 10),
                    ui::entry("@s35").at_(ex, row(5), 110, 11).use_(Variable::text(s.address2)),
                    ui::prompt("ZipCode:").at_(px, row(8) + 1, 50, 10),
                    ui::entry("@s10").at_(ex, row(8), 50, 11).use_(Variable::text(s.zipcode)),
                    ui::prompt("Day Phone:").at_(px, row(9) + 1, 50, 10),
                    ui::entry("@P(###)###-####P")
                        .at_(ex, row(9), 64, 11)
                        .use_(Variable::text(s.dayphone)),
                    ui::prompt("Eve Phone:").at_(px, row(10) + 1, 50, 10),
                    ui::entry("@P(###)###-####P")
                        .at_(ex, row(10), 64, 11)
                        .use_(Variable::text(s.evephone)),
                    ui::prompt("City:").at_(px, row(6) + 1, 50, 10),
                    ui::entry("@s25").at_(ex, row(6), 100, 11).use_(Variable::text(s.city)),
                    ui::prompt("State:").at_(px, row(7) + 1, 50, 10),
                    ui::entry("@s2").at_(ex, row(7), 16, 11).use_(Variable::text(s.state)),
                    ui::prompt("&Account .Number:").at_(rpx, row(0) + 1, 80, 10),
                    ui::entry("@s14")
                        .at_(rex, row(0), 64, 11)
                        .upper_()
                        .use_(Variable::text(s.acctnum)),
                    ui::prompt("&Kept Appt?").at_(rpx, row(1) + 1, 80, 10),
                    ui::entry("@S1")
                        .at_(rex, row(1), 14, 11)
                        .upper_()
                        .hint_("Did the applicant keep the appointment? (Y/N)")
                        .use_(Variable::text(s.keptappt)),
                    ui::prompt("Last Updated By:").at_(rpx, row(7) + 1, 80, 10),
                    ui::entry("@s30")
                        .at_(rex, row(7), 88, 11)
                        .read_only_()
                        .hint_("This is who updated this record last.")
                        .use_(Variable::text(s.opid)),
                    ui::prompt("&Social Security Number:").at_(rpx, row(2) + 1, 80, 10),
                    ui::entry("@p###-##-####p")
                        .at_(rex, row(2), 56, 11)
                        .use_(Variable::text(s.ssnum)),
                    ui::entry("@s3")
                        .at_(rex + 54, row(3), 22, 11)
                        .read_only_()
                        .use_(Variable::text(s.day)),
                    ui::prompt("Memo:").at_(rpx, row(8) + 1, 80, 10),
                    ui::text_box()
                        .at_(rex, row(8), 88, 36)
                        .hint_("Add comments or memos as needed.")
                        .use_(Variable::text(s.memo)),
                    ui::prompt("&Date:").at_(rpx, row(3) + 1, 80, 10),
                    ui::entry("@d2")
                        .at_(rex, row(3), 50, 11)
                        .read_only_()
                        .hint_("This field cannot be changed.")
                        .use_(Variable::text(s.date)),
                    ui::prompt("&Time:").at_(rpx, row(4) + 1, 80, 10),
                    ui::entry("@t03")
                        .at_(rex, row(4), 40, 11)
                        .read_only_()
                        .use_(Variable::number(s.time)),
                    ui::prompt("&Resource:").at_(rpx, row(5) + 1, 80, 10),
                    ui::entry("@s30")
                        .at_(rex, row(5), 88, 11)
                        .read_only_()
                        .use_(Variable::text(s.resourcename)),
                    ui::prompt("Reason:").at_(rpx, row(6) + 1, 80, 10),
                    ui::entry("@s30").at_(rex, row(6), 88, 11).use_(Variable::text(s.reason)),
                })})
            .at_(4, 4, 347, 170),
        ui::button("Erase Appointment Data?")
            .at_(8, 180, 96, 14)
            .hint_("This will erase data, and open date and time for someone else."),
        ui::button("OK")
            .at_(200, 180, 46, 14)
            .default_()
            .hint_("Press this button to save your entries."),
        ui::button("Cancel").at_(252, 180, 46, 14),
        ui::button("Help").at_(302, 180, 46, 14),
    };
    return d;
}

// Handles a change request only. Its own work is to refuse other requests, open the erase window,
// and make sure releaseappt has run on the buffer by the time the form completes.
class ChangeForm : public cl::WindowController {
public:
    ChangeForm(ui::Window& window, cl::WindowResizer& resizer)
        : WindowController(window, chgappt2_form::procedure)
        , resizer_(resizer) {}

    Level setup() override {
        using namespace chgappt2_form;
        first_field = lastname_entry; // the entry after the "&Last Name:" prompt
        add_update_file(*data::DatesAccess);
        history_key = ui::keys::ctrl + ui::keys::apostrophe;
        add_history_fields();
        add_close_button(cancel_button, cl::responses::cancelled);
        use_file(*data::DatesRelations);
        // Names the slots file as the one this form saves and the OK button as the control that
        // does it. Like the settings around it, this comes before the base setup, which works from
        // them.
        set_primary(*data::DatesRelations, ok_button);
        insert_action = 1;
        delete_action = 1; // a delete request is refused, not carried out
        add_companion(resizer_);
        return WindowController::setup();
    }

    Level run_events() override {
        // The check comes before the event loop, so a refused request never reaches editing or
        // saving. The cancelled response tells the calling browse that nothing was done.
        if (request == cl::requests::insert || request == cl::requests::erase) {
            ui::message(request == cl::requests::insert ? chgappt2_form::insert_refused
                                                        : chgappt2_form::delete_refused,
                        chgappt2_form::refused_caption);
            response = cl::responses::cancelled;
            return Level::benign;
        }
        // The window is created under a longer, general title, which is replaced once the request
        // is known to be a change.
        if (request == cl::requests::change) {
            window().set_title(chgappt2_form::title);
        }
        return WindowController::run_events();
    }

    Level on_accepted(int control) override {
        using namespace chgappt2_form;
        // The base class handles the control first. Its result is kept and returned for the
        // controls that need no special answer below.
        Level l = WindowController::on_accepted(control);
        if (control == help_button) {
            ui::show_help(window().help_topic());
            return Level::notice;
        }
        // The erase window works on the same buffer and returns when it closes, so the refresh
        // shows the blanked fields, or the old ones after a cancel. Nothing is written to the file
        // at this point: the erase still needs the form's OK.
        if (control == erase_button) {
            erasedata();
            refresh();
            return Level::notice;
        }
        // The two conditions limit this to the operator's own press of OK. When the completion
        // pass comes round to the button again, or the form is already complete, the release is
        // not repeated here.
        if (control == ok_button && !in_completion_pass() && !completed()) {
            // Before the pass accepts the controls.
            releaseappt();
            refresh();
        }
        return l;
    }

    Level on_completed() override {
        // The toolbar's navigation buttons complete without OK: they release all the same.
        // releaseappt is safe to run twice on one buffer.
        if (request == cl::requests::change) {
            // After a normal OK this is the second call. It stamps the same operator again, and a
            // link already put back stays, because the first call blanked holdnumber.
            releaseappt();
        }
        return WindowController::on_completed();
    }

private:
    cl::WindowResizer& resizer_;
};

// --- the erase confirmation ----------------------------------------------------------------

ui::WindowDesc erase_description() {
    using namespace erasedata_window;
    // A dialog, not a child window like the other two, with the text as control 1, OK as 2 and
    // Cancel as 3, as in the enum.
    ui::WindowDesc d;
    d.title = title;
    d.kind = ui::WindowKind::dialog;
    d.at = {0, 0, 129, 56};
    d.font = ui::font("MS Sans Serif", 8);
    d.help_topic = procedure;
    d.controls = {
        ui::string("This will erase the appointment data and make this date and time "
                   "available for others.")
            .at_(6, 4, 117, 30),
        ui::button("OK").at_(20, 38, 40, 14).default_(),
        ui::button("Cancel").at_(68, 38, 40, 14),
    };
    return d;
}

// Asks for confirmation and, on OK, blanks the appointment fields in the slot buffer. It leaves
// the booked mark, the parked link and the slot's date, time and resource alone: the first two are
// for releaseappt, and the others describe the slot itself.
class EraseWindow : public cl::WindowController {
public:
    explicit EraseWindow(ui::Window& window)
        : WindowController(window, erasedata_window::procedure) {}

    Level setup() override {
        first_field = erasedata_window::ok_button;
        use_file(*data::DatesRelations);
        return WindowController::setup();
    }

    Level on_accepted(int control) override {
        if (control == erasedata_window::ok_button) {
            // Sets the answer and asks for the window to close, but the rest of this branch still
            // runs, so the fields are blanked before control returns to the form.
            close_with(cl::responses::completed);
            data::Dates& s = data::dates_record();
            // This is the blank that matters most: releaseappt later frees the slot because of it.
            // The address, phone, salutation, memo and reason fields are blanked here because
            // releaseappt does not touch them.
            data::blank(s.lastname);
            data::blank(s.firstname);
            data::blank(s.middleinit);
            data::blank(s.acctnum);
            data::blank(s.keptappt);
            data::blank(s.ssnum);
            data::blank(s.memo);
            data::blank(s.address1);
            data::blank(s.address2);
            data::blank(s.city);
            data::blank(s.state);
            data::blank(s.zipcode);
            data::blank(s.salutation);
            data::blank(s.dayphone);
            data::blank(s.evephone);
            data::blank(s.reason);
            window().display();
            Level l = WindowController::on_accepted(control);
            clearapptperson();
            refresh();
            return l;
        }
        if (control == erasedata_window::cancel_button) {
            // Cancel changes no field, so the form goes on with the data as it was.
            close_with(cl::responses::cancelled);
        }
        return WindowController::on_accepted(control);
    }
};

} // namespace

void releaseappt() {
    data::Dates& s = data::dates_record();
    // The stamp comes before the test on the name, so an ordinary edit records its operator as
    // well as a release does.
    data::assign(s.opid, shell::clipped(shell::OperatorRealName));
    // A slot with a last name is still booked and keeps everything else. Clearing the name by hand
    // and using the erase window both get past this test.
    if (!data::is_blank(s.lastname)) {
        return;
    }
    data::blank(s.firstname);
    data::blank(s.middleinit);
    data::blank(s.booked);
    data::blank(s.acctnum);
    data::blank(s.keptappt);
    // lastdate is a number, so zero stands for empty where the text fields are blanked.
    s.lastdate = 0;
    data::blank(s.ssnum);
    // Only a parked link comes back: a second release, or a slot named without the booking
    // stamp, keeps the link it has instead of taking a blank one.
    if (!data::is_blank(s.holdnumber)) {
        // Copies raw bytes, as many as setuprecnumber holds, so holdnumber must be at least that
        // long. With "1234" parked, the first release puts "1234" in the link and blanks
        // holdnumber. A second release finds it blank and leaves "1234" in place. Blanking before
        // copying would lose the link.
        std::memcpy(s.setuprecnumber, s.holdnumber, sizeof s.setuprecnumber);
        data::blank(s.holdnumber);
    }
}

// Clears the person only. The booked mark, the last date and the setup link stay as they are, so
// this alone does not free a slot.
void clearapptperson() {
    data::Dates& s = data::dates_record();
    data::blank(s.firstname);
    data::blank(s.lastname);
    data::blank(s.middleinit);
    data::blank(s.acctnum);
    data::blank(s.keptappt);
    data::blank(s.ssnum);
}

void changeappts() {
    namespace w = changeappts_window;
    cl::BrowseSetup setup;
    setup.list = w::list;
    // The eight entries match the columns of browse_description in order, heading and picture. A
    // change to one list belongs in the other too.
    setup.columns = {{"DAT:DATE", "Date", "@d2"},
                     {"DAT:DAY", "Day", "@s3"},
                     {"DAT:TIME", "Time", "@t03"},
                     {"DAT:LASTNAME", "Last Name", "@s20"},
                     {"DAT:FIRSTNAME", " First Name", "@s16"},
                     {"DAT:RESOURCENAME", "Resource", "@s30"},
                     {"DAT:REASON", "Reason", "@s30"},
                     {"DAT:ACCTNUM", "Acct Num", "@s14"}};
    // The key sets the main order, and the resource name orders slots that are equal in it. The
    // seeker works on the date, so a typed character is looked up there and not in the names.
    setup.orders = {{.order = {data::DAT_OPENDATES, {"DAT:RESOURCENAME"}},
                     .seeker = [] { return std::make_unique<DateCharSeeker>("DAT:DATE"); }}};
    setup.filter = booked_filter;
    setup.buttons.change = w::change_button;
    setup.buttons.select = w::select_button;
    setup.buttons.query = w::find_button;
    setup.buttons.help = w::help_button;
    setup.help_button = w::help_button;
    setup.query.family = w::procedure;

    const ui::WindowDesc description = browse_description();
    // Each object below uses the ones above it: the parts take the window, and the browse keeps a
    // reference to the parts. They are destroyed in reverse, so keep this order.
    ui::Window window(description);
    cl::BrowseParts<SlotIconList> parts(window, description, data::dates_file(), setup);
    ChangeBrowse browse(window, parts);
    // Must come before run, since the change button reaches the form through this number.
    browse.add_form(1, chgappt2);
    browse.run();
}

void chgappt2() {
    // The description is bound to this thread's slot buffer, which the browse has filled with the
    // chosen slot before calling. The form does not load the slot itself here.
    const ui::WindowDesc description = form_description(data::dates_record());
    ui::Window window(description);
    cl::WindowResizer resizer(description);
    ChangeForm form(window, resizer);
    cl::FormToolbarTarget toolbar(form, chgappt2_form::help_button);
    // Connects the toolbar to this form before it runs. Its navigation buttons can then complete
    // the form without OK, the case on_completed provides for.
    form.toolbar().add_target(toolbar);
    form.run();
}

void erasedata() {
    const ui::WindowDesc description = erase_description();
    ui::Window window(description);
    EraseWindow erase(window);
    // Returns no answer to the form. The outcome is seen in the slot buffer, which is either
    // blanked or unchanged.
    erase.run();
}

void register_changeappts() {
    shell::register_procedure(changeappts_window::procedure, changeappts);
}

} // namespace halvorin::booking
