/*
 * Runs the form on which a resource's setup is entered and posted: date range, appointment times,
 * interval, lunch hours and the weekdays to leave out. Updatesetup builds the window, combo and
 * controller, then hands control to the controller's run. The screen controls are bound straight
 * to the fields of the shared setups record, so the handlers read and write that record and then
 * redraw. Ticking the post box starts the posting at once, before OK is pressed. The posting text
 * lives in shell-wide variables, which the form clears before it shows them.
 */
#include "booking/updatesetup.h"

#include "booking/postsetup.h"
#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "maintenance/resources.h"
#include "platform/classlib/drop_list.h"
#include "platform/classlib/drop_list_companion.h"
#include "platform/classlib/toolbar_router.h"
#include "platform/classlib/window_controller.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"
#include "shell/calendar.h"
#include "shell/globals.h"

#include <array>
#include <string>
#include <utility>

namespace halvorin::booking {

namespace {

namespace cl = platform::classlib;
namespace ui = platform::ui;
using cl::Level;
using namespace setup_form;

// The function object is created on first use and stays empty until set_resource_form fills it.
// call_form tests for that and then falls back to maintenance::updresfile.
std::function<void()>& resource_form() {
    static std::function<void()> form;
    return form;
}

// The seven weekday flags, Sunday first, as the check boxes show them.
std::array<char*, 7> weekday_flags(data::Setups& s) {
    // These pointers lead into the record itself, so a write through one changes the setup. The
    // order must match day_names and the run of ids from sunday_box to saturday_box.
    return {s.eliminatesunday,   s.eliminatemonday, s.eliminatetuesday, s.eliminatewednesday,
            s.eliminatethursday, s.eliminatefriday, s.eliminatesaturday};
}

// Paired by index with weekday_flags: entry 0 labels the Sunday flag, entry 6 the Saturday flag.
constexpr std::array<const char*, 7> day_names = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// One entry is one drawn line, 9 units apart from y = 10. The fifteenth starts at 10 + 14 * 9 =
// 136 and ends at 145, just clear of the image at 150; a longer note needs the image moved.
constexpr std::array<const char*, 15> note_lines = {
    "Note: No one else should", "be using Halvorin",           "when you are posting",
    "new records, or deleting", "previous setup records.",     "On some networks, the ",
    "cache may not actually",   "allow the posting to finish", "properly, and records may",
    "NOT be posted.",           "Therefore it is safer to",    "be sure that all other users",
    "have properly exited the", "program before beginning",    "any of these operations."};

// No control is given an id here, while the handlers address controls through the setup_form
// constants. Check the two against each other when adding, removing or moving a control.
ui::WindowDesc form_description() {
    data::Setups& s = data::setups_record();
    ui::WindowDesc d;
    d.title = title;
    d.kind = ui::WindowKind::child;
    d.at = {0, 0, 331, 217};
    d.icon = "Clkcal.ico";
    d.font = ui::font("MS Sans Serif", 8);
    d.help_topic = procedure;

    // Rows are 14 units apart: row(0) is 22 and row(7), the last one used, is 120, which leaves
    // room for the weekday text at 138.
    auto row = [](int n) { return 22 + n * 14; };
    auto label = [&](std::string text, int n) {
        return ui::prompt(std::move(text)).at_(10, row(n) + 1, 84, 10);
    };
    std::vector<ui::ControlDesc> setup_controls = {
        label("Resource Name:", 0),
        ui::drop_combo("@s20", {ui::column("Name", 80, "@s20")})
            .at_(96, row(0), 110, 11)
            .drop_(5)
            .use_(ui::Variable::text(s.resourcename)),
        label("&From Date:", 1),
        ui::entry("@D2").at_(96, row(1), 56, 11).use_(ui::Variable::number(s.fromdate)),
        label("&To Date:", 2),
        ui::entry("@D2").at_(96, row(2), 56, 11).use_(ui::Variable::number(s.todate)),
        label("First Appointment Time:", 3),
        ui::entry("@T3").at_(96, row(3), 56, 11).use_(ui::Variable::number(s.dailystarttime)),
        label("Last Appointment Time:", 4),
        ui::entry("@T3").at_(96, row(4), 56, 11).use_(ui::Variable::number(s.dailyendtime)),
        label("Time Interval:", 5),
        ui::entry("@t1")
            .at_(96, row(5), 40, 11)
            .use_(ui::Variable::number(s.timeinterval))
            .tip_("Enter appointment time intervals (20, 30 , 45, 60 min)|"
                  "HH:MM format (30 minutes is 00:30 or 0030)")
            .hint_("Enter appointment time intervals (20, 30 , 45, 60 min)"),
        label("Lunch Hour Start:", 6),
        ui::entry("@T3B").at_(96, row(6), 56, 11).use_(ui::Variable::text(s.lunchtimestart)),
        label("Lunch Hour End:", 7),
        ui::entry("@T3B").at_(96, row(7), 56, 11).use_(ui::Variable::text(s.lunchtimeend)),
        ui::string("Check each day you wish to ").at_(10, 138, 92, 10),
        ui::string("ELIMINATE").at_(102, 138, 42, 10).font_(ui::font("", 0, true)),
        ui::string("from schedule:").at_(146, 138, 60, 10),
    };
    auto flags = weekday_flags(s);
    for (std::size_t i = 0; i < flags.size(); ++i) {
        // Each box is bound to one character of its flag, which is why settle_flags tidies only
        // the first character. The boxes step by 31: Sunday is at x = 10 and Saturday at 10 + 6 *
        // 31 = 196, ending at 226 inside the sheet.
        setup_controls.push_back(ui::check(day_names[i])
                                     .at_(10 + static_cast<int>(i) * 31, 152, 30, 10)
                                     .values_("Y", "N")
                                     .use_(ui::Variable::fixed_text(flags[i], 1)));
    }
    setup_controls.push_back(ui::entry("@s20")
                                 .at_(10, 180, 90, 11)
                                 .read_only_()
                                 .use_(ui::Variable::text(shell::PostingStatus)));
    // Placed at notice_x, notice_y, the same point where post() draws its notice text.
    setup_controls.push_back(ui::check("Post This To Schedule File?")
                                 .at_(notice_x, notice_y, 112, 11)
                                 .values_("Y", "N")
                                 .use_(ui::Variable::text(s.post_this))
                                 .tip_("Creates resource's schedule per data entered|"
                                       "Posts set up dates and times, only once.")
                                 .hint_("Creates resource's schedule per data entered"));

    std::vector<ui::ControlDesc> note;
    for (std::size_t i = 0; i < note_lines.size(); ++i) {
        note.push_back(ui::string(note_lines[i])
                           .at_(246, 10 + static_cast<int>(i) * 9, 80, 9)
                           .font_(ui::font("MS Sans Serif", 7)));
    }
    note.push_back(ui::image("Timer.bmp").at_(270, 150, 32, 32));

    d.controls = {
        ui::sheet({ui::tab("Set Up Resource Time Periods", std::move(setup_controls)),
                   ui::tab("Posting Information",
                           {
                               ui::prompt("&Posted To Dates File:").at_(10, row(0) + 1, 84, 10),
                               ui::entry("@s1")
                                   .at_(96, row(0), 14, 11)
                                   .use_(ui::Variable::text(s.postedtodatefile)),
                               ui::prompt("&Setup Date:").at_(10, row(1) + 1, 84, 10),
                               ui::entry("@D2")
                                   .at_(96, row(1), 56, 11)
                                   .use_(ui::Variable::number(s.setupdate)),
                               ui::prompt("&Setup Time:").at_(10, row(2) + 1, 84, 10),
                               ui::entry("@T3")
                                   .at_(96, row(2), 56, 11)
                                   .use_(ui::Variable::number(s.setuptime)),
                           })})
            .at_(4, 4, 234, 194),
        ui::panel(std::move(note)).at_(242, 4, 85, 186),
        ui::button("Pop-Up Calendar").at_(4, 200, 64, 14),
        ui::button("OK").at_(142, 200, 44, 14).default_(),
        ui::button("Cancel").at_(190, 200, 44, 14),
        ui::button("Help").at_(283, 200, 44, 14),
    };
    return d;
}

// Only a clipped value of exactly "Y" counts as ticked; an empty field, "N" or "y" does not. The
// parameter takes a 20-character array, so the weekday flags, handled as plain pointers, are
// tested by their first character instead.
bool ticked(const char (&flag)[20]) {
    return data::clipped(flag) == "Y";
}

class SetupForm : public cl::WindowController {
public:
    SetupForm(ui::Window& window, cl::DropListCompanion& combo)
        : WindowController(window, setup_form::procedure)
        , combo_(combo) {}

    // Everything is registered before the base setup runs at the end, so the base class starts
    // with the files, history fields, close button and combo already known.
    Level setup() override {
        first_field = resource_combo;
        add_update_file(data::SetupsAccess->file());
        history_key = ui::keys::ctrl + ui::keys::apostrophe;
        std::vector<int> history = {resource_combo,    from_entry,       to_entry,
                                    start_entry,       end_entry,        interval_entry,
                                    lunch_start_entry, lunch_end_entry,  post_box,
                                    posted_entry,      setup_date_entry, setup_time_entry};
        // Counts through the ids, so the seven weekday constants must stay consecutive.
        for (int box = sunday_box; box <= saturday_box; ++box) {
            history.push_back(box);
        }
        add_history_fields(std::move(history));
        shell::assign(shell::PostingStatus, "");
        add_close_button(cancel_button, cl::responses::cancelled);
        use_file(*data::DatesRelations);
        use_file(*data::HolidayRelations);
        use_file(*data::ResourcesRelations);
        set_primary(*data::SetupsRelations, ok_button);
        add_companion(combo_);
        return WindowController::setup();
    }

    // The flags as their boxes will show them, before the form takes its copy: an untouched
    // form then closes without asking.
    Level prepare_request() override {
        // Only a change settles the flags here; a record that is being prefilled has it done in
        // prefill_fields.
        if (request == cl::requests::change) {
            settle_flags();
        }
        return WindowController::prepare_request();
    }
    void prefill_fields() override {
        settle_flags();
        shell::assign(shell::PostingStatus, "");
    }

    // A stored setup may already have its post box ticked, so Cancel is hidden or shown to match
    // as soon as the window is open.
    void after_open() override { show_post_box_state(); }

    Level on_window_event(const ui::Event& event) override {
        if (event.kind == ui::EventKind::open_window) {
            if (request == cl::requests::insert) {
                window().set_title(insert_title);
            } else if (request == cl::requests::change) {
                window().set_title(change_title);
            }
        }
        return WindowController::on_window_event(event);
    }

    // The base class handles the control first, and any level other than benign ends the matter
    // here. The checks below therefore run only on input the base class let through.
    Level on_accepted(int control) override {
        Level level = WindowController::on_accepted(control);
        if (level != Level::benign) {
            return level;
        }
        data::Setups& s = data::setups_record();
        switch (control) {
        case to_entry:
            // Equal dates pass, giving a one-day range: from the 10th to the 10th is accepted,
            // from the 10th to the 9th is refused.
            if (s.todate < s.fromdate) {
                return please_fix(to_before_from, to_entry);
            }
            break;
        case end_entry:
            // As with the dates, equal times pass: 9:00 to 9:00 is accepted, 9:00 to 8:30 is
            // refused.
            if (s.dailyendtime < s.dailystarttime) {
                return please_fix(end_before_start, end_entry);
            }
            break;
        case post_box:
            post();
            break;
        case calendar_button:
            // The picker starts from the current From date and its result goes into the record, so
            // the entry has to be redrawn to show it. The To date is not touched.
            s.fromdate = shell::calendarpicker(s.fromdate, "Calendar");
            window().display(from_entry);
            return Level::notice;
        case ok_button:
            clearpleasewait(window());
            refresh();
            break;
        case help_button:
            ui::show_help(window().help_topic());
            return Level::notice;
        default:
            break;
        }
        return level;
    }

    // The resource combo's add action, whatever form number it asks for.
    std::uint8_t call_form(int, std::uint8_t form_request) override {
        cl::RequestRefs state = cl::request_state();
        state.request = form_request;
        // Cleared first, so that an answer left from an earlier form cannot be taken for this
        // one's.
        state.response = cl::responses::none;
        if (resource_form()) {
            resource_form()();
        } else {
            maintenance::updresfile();
        }
        const std::uint8_t answer = state.response;
        // Any answer but completed means no resource was added. The name is then blanked both in
        // the record and in the combo's edit text, since clearing one would leave the other
        // showing or storing the rejected name, and the focus returns to the combo.
        if (answer != cl::responses::completed) {
            data::blank(data::setups_record().resourcename);
            window().set_edit_text(resource_combo, "");
            window().select(resource_combo);
        }
        return answer;
    }

private:
    // Forces every flag to a definite "Y" or "N". Whatever is not a capital Y, such as a blank or
    // a zero byte, becomes N, so a new record starts with no weekday eliminated unless its flag
    // already says Y.
    void settle_flags() {
        data::Setups& s = data::setups_record();
        for (char* flag : weekday_flags(s)) {
            flag[0] = flag[0] == 'Y' ? 'Y' : 'N';
        }
        data::assign(s.post_this, ticked(s.post_this) ? "Y" : "N");
    }

    // A ticked post box hides Cancel: from then on OK or the close box are the ways out.
    void show_post_box_state() {
        data::Setups& s = data::setups_record();
        if (ticked(s.post_this)) {
            data::assign(s.post_this, "Y");
            shell::assign(shell::PostingNotice, please_wait);
            window().hide(cancel_button);
        } else {
            data::assign(s.post_this, "N");
            window().unhide(cancel_button);
        }
    }

    // Shows the message, returns the focus to the control and, if the form is in the middle of
    // completing, abandons that so the record is not saved with the bad value. Callers return the
    // notice level straight away.
    Level please_fix(const char* text, int control) {
        ui::message(text, fix_caption);
        window().select(control);
        if (in_completion_pass()) {
            abandon_completion();
        }
        return Level::notice;
    }

    // Runs whenever the post box is accepted, ticked or not. The notice is drawn and the status
    // cleared before postsetup starts, so the operator sees them while it works.
    void post() {
        // Unticking leaves the notice with the text it had.
        show_post_box_state();
        refresh();
        window().draw_text(notice_x, notice_y, shell::clipped(shell::PostingNotice));
        shell::assign(shell::PostingStatus, "");
        window().display();
        // Read before the posting, because postsetup must be told whether the setup was new when
        // the box was accepted.
        const bool is_new = request == cl::requests::insert;
        aim_at_shown_record();
        const PostingResult result = postsetup(window(), is_new);
        // With any other outcome the form keeps its request and record as they were, so an insert
        // is still an insert.
        if (result.outcome == PostingOutcome::posted) {
            // The posting stored the setup with its slots: saving it again changes that one.
            take_stored_record();
        }
    }

    // Not owned: the companion is a local of Updatesetup and must outlive the form.
    cl::DropListCompanion& combo_;
};

} // namespace

// Replaces any form set earlier. Passing an empty function brings back the default resource form.
void set_resource_form(std::function<void()> form) {
    resource_form() = std::move(form);
}

// The order of the locals matters: each later object refers to earlier ones, and they are
// destroyed in reverse, so the form goes before the combo and the window it uses.
void Updatesetup() {
    const ui::WindowDesc description = form_description();
    ui::Window window(description);
    cl::DropCombo combo(window, resource_combo, data::resources_file(), "RES:NAME");
    combo.add_column("RES:NAME");
    // Besides the name, both lunch hours are paired with the setup's own fields, so a change to
    // these pairs affects more than the column the operator sees.
    combo.add_pair("RES:NAME", data::setups_file(), "SET:RESOURCENAME");
    combo.add_pair("RES:LUNCHHOURSTART", data::setups_file(), "SET:LUNCHTIMESTART");
    combo.add_pair("RES:LUNCHHOUREND", data::setups_file(), "SET:LUNCHTIMEEND");
    combo.set_initial("RES:NAME", data::setups_file(), "SET:RESOURCENAME");
    cl::DropListCompanion combo_companion(combo, 1);
    SetupForm form(window, combo_companion);
    cl::FormToolbarTarget toolbar(form, help_button);
    // The target has to be added before run, which does not return until the form is finished.
    form.toolbar().add_target(toolbar);
    form.run();
}

} // namespace halvorin::booking
