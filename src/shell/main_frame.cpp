/*
 * Builds the program's main window and turns its menu choices into procedures started by name.
 * Main makes the description, the window and the controller in that order; the controller resolves
 * menu texts to control numbers once, and later events look the chosen number up in that map.
 * Opening the window starts the logon, and the frame learns its result by reading OperatorAdmin
 * whenever it needs the flag. Timer events refresh the date and time prompts, while toolbar
 * buttons are handed on to the toolbar router.
 */
#include "shell/main_frame.h"

#include "data/files.h"
#include "data/installation.h"
#include "platform/classlib/toolbar_router.h"
#include "platform/classlib/window_controller.h"
#include "platform/format/clock.h"
#include "platform/format/picture.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"
#include "shell/globals.h"
#include "shell/procedures.h"

#include <cstddef>
#include <map>
#include <vector>

namespace halvorin::shell {

namespace {

namespace ui = platform::ui;
namespace cl = platform::classlib;
namespace fmt = platform::format;

// What a menu item of the frame does when chosen.
enum class Action { start, report_printer, admin_menu };

// Ties a menu item to its action. The text is the key by which the item is found in the window, so
// it must equal the menu's text to the letter, including the tab and the key name. The procedure
// is a registry name, null for the report printer, which starts an outside program and needs no
// stack size.
struct ItemAction {
    const char* text;
    Action action;
    const char* procedure;
    std::size_t stack;
};

// Items handled by the frame itself; every other item is one of the platform's standard
// actions and never reaches the frame.
constexpr ItemAction item_actions[] = {
    {"Open Dates and Times\tF5 Key", Action::start, "opendatesgate", 50000},
    {"Open Dates By Resources\tF6 Key", Action::start, "openresourcesgate", 25000},
    {"Change Appointments\tF7 Key", Action::start, "changeapptsgate", 25000},
    {"View Past Appointments\tF8 Key", Action::start, "historygate", 25000},
    {"Print Daily Resource Schedules By Date", Action::start, "askdate", 25000},
    {"Daily Schedule By User Selected Criteria", Action::start, "usersel", 25000},
    {"Daily Schedule - Short Form", Action::start, "ShortForm", 25000},
    {"Special Reports, Labels", Action::report_printer, nullptr, 0},
    {"Print Post Card Labels", Action::start, "prepostcards", 25000},
    {"Go To Admin Menu", Action::admin_menu, "adminmenugate", 25000},
    {"&About", Action::start, "aboutproc", 25000},
};

// Used both to build the menu and to find its control number, so the two cannot drift apart.
constexpr const char* administration_menu = "&Administration";

// Seven names in 9-character slots, Sunday first.
constexpr std::string_view day_names =
    "Sunday   Monday   Tuesday  WednesdayThursday Friday   Saturday ";

// A text of blanks alone gives an empty view. The view points into the caller's text, which must
// outlive it.
std::string_view clip(std::string_view s) {
    const auto end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

// A picture that does not parse gives an empty text instead of an error, so a mistake in a picture
// shows up as a missing date or time.
std::string format_with(std::string_view picture, double value) {
    auto p = fmt::Picture::parse(picture);
    return p ? p.value().format(value) : std::string();
}

// Items given a StandardAction are carried out by the platform. The others do something only if
// item_actions holds the same text, so renaming, adding or removing such an item means changing
// both places.
std::vector<ui::MenuDesc> frame_menus() {
    using ui::item;
    using ui::menu;
    using ui::StandardAction;
    namespace keys = ui::keys;
    ui::MenuDesc window_menu =
        menu("&Window",
             {item("T&ile", StandardAction::tile, "Make all open windows visible"),
              item("&Cascade", StandardAction::cascade, "Stack all open windows"),
              item("&Arrange Icons", StandardAction::arrange_icons, "Align all window icons")},
             "Create and Arrange windows");
    // This flag is set on the finished menu, which is why the Window menu is built apart from the
    // list below.
    window_menu.window_list = true;
    return {
        menu("&File", {item("&Print Setup ...", StandardAction::print_setup, "Setup printer"),
                       ui::separator(),
                       item("E&xit", StandardAction::close_window, "Exit this application")}),
        menu("&Edit",
             {item("Cu&t", StandardAction::cut, "Remove item to Windows Clipboard"),
              item("&Copy", StandardAction::copy, "Copy item to Windows Clipboard"),
              item("&Paste", StandardAction::paste, "Paste contents of Windows Clipboard")}),
        menu("&Scheduler",
             {item("Open Dates and Times\tF5 Key", "Find Open Dates & Times", keys::f(5)),
              item("Open Dates By Resources\tF6 Key", "View Resources by Dates and Times",
                   keys::f(6)),
              item("Change Appointments\tF7 Key", "Change Previously Scheduled Appointments",
                   keys::f(7)),
              item("View Past Appointments\tF8 Key", "View Previous Appointments", keys::f(8))},
             "Start Scheduling From HERE"),
        menu("&Reports",
             {item("Print Daily Resource Schedules By Date", "Prints Daily Resource Schedules"),
              item("Daily Schedule By User Selected Criteria",
                   "Prints appointment data by your selections"),
              item("Daily Schedule - Short Form", "Less information, daily schedule"),
              item("Special Reports, Labels", "A variety of special reports, labels"),
              item("Print Post Card Labels", "Special dual labels for postcards")},
             "Report data"),
        menu(administration_menu, {item("Go To Admin Menu")}, "Go to program administration menu"),
        window_menu,
        menu(
            "&Help",
            {item("&Contents", StandardAction::help_contents, "View the contents of the help file"),
             item("&Search for Help On...", StandardAction::help_search,
                  "Search for help on a subject"),
             item("&How to Use Help", StandardAction::help_on_help, "How to use Windows Help"),
             item("&About", "About Halvorin")},
            "Windows Help"),
    };
}

ui::ToolbarDesc frame_toolbar() {
    ui::ToolbarDesc t;
    // The number names the action and not the place in the row: the first entry is 2005, while
    // 2000, Insert, comes ninth. Reordering the entries must leave each number with its own icon
    // and tip.
    t.buttons = {
        {2005, "VCRFIRST.ICO", "Go to the First Page"},
        {2007, "VCRPRIOR.ICO", "Go to the Prior Page"},
        {2009, "VCRUP.ICO", "Go to the Prior Record"},
        {2010, "FIND.ICO", "Locate record"},
        {2008, "VCRDOWN.ICO", "Go to the Next Record"},
        {2006, "VCRNEXT.ICO", "Go to the Next Page"},
        {2004, "VCRLAST.ICO", "Go to the Last Page"},
        {2003, "MARK.ICO", "Select This Record"},
        {2000, "INSERT.ICO", "Insert a New Record"},
        {2001, "EDIT.ICO", "Edit This Record"},
        {2002, "DELETE.ICO", "Delete This Record"},
        {2011, "DITTO.ICO", "Previous value"},
        {2012, "HELP.ICO", "Get Help"},
    };
    // show_clock writes into these two prompts by the same constants.
    t.prompts = {frame_date_prompt, frame_time_prompt};
    return t;
}

// Controller of the frame window. It keeps the control numbers found at construction and answers
// events with them; the operator's flag is not kept but read afresh each time, because the logon
// runs on another thread and sets it later.
class MainFrame : public cl::WindowController {
public:
    MainFrame(ui::Window& window, const ui::ToolbarDesc& toolbar)
        : WindowController(window, "Main") {
        save_geometry = false;
        first_field = 0;
        use_frame_toolbar(toolbar);
        // Open for the frame's thread until it closes; a missing operators file ends the
        // program here, before the window is shown.
        use_file(*data::DatesRelations);
        use_file(*data::OperatorsRelations);
        administration_ = window.find(administration_menu);
        for (const ItemAction& a : item_actions) {
            // A text that is not found gives 0 and is left out of the map, so choosing that item
            // would start nothing. The stored pointers stay valid because the table is a constant
            // that lasts as long as the program.
            if (int id = window.find(a.text); id != 0) {
                actions_[id] = &a;
                if (a.action == Action::admin_menu) {
                    // Remembered apart from the map because on_field_event has to disable this
                    // item when the event concerns its parent menu.
                    admin_item_ = id;
                }
            }
        }
    }

    void after_open() override { ui::set_default_icon("Clkcal.ico"); }

    cl::Level run_events() override {
        // Only a timer outside 1 to 100 is replaced: 0 and 250 both become 100, while 50 is kept.
        if (int t = window().timer(); t < 1 || t > 100) {
            window().set_timer(100);
        }
        // Fills the prompts now, so that they do not stay empty until the first timer event.
        show_clock();
        return WindowController::run_events();
    }

    cl::Level on_window_event(const ui::Event& event) override {
        // The base class handles the event first, and its level is returned unchanged whatever is
        // started below.
        cl::Level level = WindowController::on_window_event(event);
        if (event.kind == ui::EventKind::open_window) {
            // The logon gets a thread of its own, so the frame goes on handling events while the
            // password window is open. The name must have been registered by then.
            start_procedure("hvsplash", 0);
        } else if (event.kind == ui::EventKind::timer) {
            show_clock();
        }
        return level;
    }

    cl::Level on_field_event(const ui::Event& event) override {
        // Checked when an event reaches the Administration menu, so the flag set by the logon
        // takes effect without any notice to the frame. A blank flag or "Y" leaves the item as it
        // is.
        if (event.control == administration_ && admin_flag() == 'N') {
            window().disable(admin_item_);
        }
        return WindowController::on_field_event(event);
    }

    cl::Level on_accepted(int control) override {
        // Tested before the menu map, and returns without calling the base class, so a toolbar
        // press is not handled a second time in the frame.
        if (cl::toolbar_button::is_button(control)) {
            // The child's own router acts on it, on the child's thread.
            toolbar().take_accepted(control);
            return cl::Level::notice;
        }
        if (auto it = actions_.find(control); it != actions_.end()) {
            const ItemAction& a = *it->second;
            switch (a.action) {
            case Action::start:
                start_procedure(a.procedure, a.stack);
                break;
            case Action::report_printer:
                start_report_printer();
                break;
            case Action::admin_menu:
                // The flag may have changed since the menu was last looked at, so the item's state
                // is brought up to date here. A blank flag changes nothing, and the gate is
                // started in all three cases.
                if (admin_flag() == 'N') {
                    window().disable(control);
                } else if (admin_flag() == 'Y') {
                    window().enable(control);
                }
                // The gate decides what to show.
                start_procedure(a.procedure, a.stack);
                break;
            }
        }
        // Menu choices go on to the base class as well, after their procedure has been started.
        return WindowController::on_accepted(control);
    }

private:
    static char admin_flag() { return OperatorAdmin[0]; }

    void show_clock() {
        window().set_text(frame_date_prompt, clock_date_text(fmt::today()));
        window().set_text(frame_time_prompt, clock_time_text(fmt::clock_time()));
    }

    // Both numbers stay 0 if the text is not found in the window.
    int administration_ = 0;
    int admin_item_ = 0;
    std::map<int, const ItemAction*> actions_;
};

} // namespace

ui::WindowDesc main_frame_description() {
    ui::WindowDesc d;
    d.title = "Halvorin";
    d.kind = ui::WindowKind::frame;
    d.icon = "Clkcal.ico";
    d.font = ui::font("Times New Roman", 8);
    d.background = "hvlogo2.bmp";
    d.resizable = true;
    d.maximize_box = true;
    d.menus = frame_menus();
    // Main passes this same toolbar description to the controller, so the window and the router
    // work from one list of buttons.
    d.toolbar = frame_toolbar();
    return d;
}

std::string clock_date_text(fmt::DaySerial day) {
    // Serials divisible by 7 are Sundays, so the remainder is the index into day_names. Serial 10
    // gives 3, offset 27, "Wednesday". The remainder of a negative serial is negative in C++: -1
    // gives -1, and adding 7 makes it 6, "Saturday".
    int weekday = static_cast<int>(day % 7);
    if (weekday < 0) {
        weekday += 7;
    }
    // Each slot is 9 characters wide, and "Wednesday" fills its slot completely. Shorter names
    // lose their padding here, so the comma follows the name directly.
    std::string text(clip(day_names.substr(static_cast<std::size_t>(weekday) * 9, 9)));
    text += ", ";
    text += format_with("@D4", day);
    return text;
}

std::string clock_time_text(fmt::StandardTime time) {
    return format_with("@T3", time);
}

bool start_report_printer() {
    std::optional<std::string> program = data::installation_setting(report_printer_setting);
    // A setting that is absent or holds just blanks means no report printer is set up: nothing is
    // started and the result is false.
    if (!program || clip(*program).empty()) {
        return false;
    }
    // An argument list, not a command line: nothing in the setting is read by a shell.
    return ui::start_program(std::string(clip(*program)),
                             {std::string(report_printer_switch), std::string(report_library)}, {},
                             {data::operators_password_variable, data::built_in_logon_variable});
}

void Main() {
    // Kept in a variable because the window and the controller both read it.
    const ui::WindowDesc description = main_frame_description();
    ui::Window window(description);
    // Declared after the window it refers to, so it is destroyed before it.
    MainFrame frame(window, description.toolbar);
    // Blocks until the frame closes, then leaves the response in this thread's own request state.
    PendingResponse() = frame.run();
}

} // namespace halvorin::shell
