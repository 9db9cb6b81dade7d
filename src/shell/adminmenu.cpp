/*
 * Runs a window whose menu items start other procedures by name. The link between an item and its
 * procedure is the caption: admin_menus() puts it on the menu, item_starts pairs it with a
 * procedure name, and the window's constructor looks it up to get the item's number. From then on
 * on_accepted() works with numbers only. A new item therefore needs both a menu entry and a table
 * row with the same text.
 */
#include "shell/adminmenu.h"

#include "platform/classlib/window_controller.h"
#include "platform/ui/window.h"
#include "shell/procedures.h"

#include <map>
#include <string>
#include <vector>

namespace halvorin::shell {

namespace {

namespace ui = platform::ui;
namespace cl = platform::classlib;

// Used both to build the menu and to find the item again, so the two texts cannot drift apart.
constexpr const char* close_item = "&Close THIS Menu";

// The icon every window without one of its own shows from now on.
constexpr const char* default_icon = "~Clkcal.ico";

// Pairs a caption with the registered name of the procedure it starts. The text has to equal the
// menu caption exactly, ampersand included: "R&esource Name File" starts updateresources, while
// "Resource Name File" starts clearresources.
struct ItemStart {
    const char* text;
    const char* procedure;
};

// The items that start a procedure, in the order a chosen item is tested against them.
constexpr ItemStart item_starts[] = {
    {"&Set Up Resource Calendars", "Browsesetup"},
    {"&Operator Passwords", "BrowseOpid"},
    {"&People File", "BrowsePeople"},
    {"&Reason File", "BrowseReasons"},
    {"R&esource Name File", "updateresources"},
    {"&Holiday File", "brwholiday"},
    {"Date File", "masterdate"},
    {"Daily Resource Schedules", "askdate"},
    {"Setups For Resources", "setsels"},
    {"User Selected Criteria", "usersel"},
    {"Dates File", "cleanints1"},
    {"Resource Setups File", "cleansetup"},
    {"Operator Passwords File", "cleanopid"},
    {"People File", "cleanpeople"},
    {"Reasons File", "cleanreason"},
    {"Resource Name File", "clearresources"},
    {"Resource SetUps Index", "buildsetup"},
    {"Dates Index", "builddate"},
    {"Resource Name Index", "buildresnames"},
    {"People Index", "buildpeople"},
    {"Reasons Index", "buildreasons"},
    {"Holiday Index", "buildholiday"},
    {"Import Data To People File", "preimportpeople"},
    {"Export Schedule Data", "WindowExportFile"},
    {"About", "adminabout"},
};

std::vector<ui::MenuDesc> admin_menus() {
    using ui::item;
    using ui::menu;
    using ui::StandardAction;
    // Items with a StandardAction have no row in item_starts, and close_item is handled by the
    // window itself. The others are looked up by caption, so a caption changed here must be
    // changed in the table as well.
    return {
        menu("&File", {item("Printer Setup", StandardAction::print_setup), item(close_item),
                       item("Exit Halvorin Program", StandardAction::close_window)}),
        menu("&Set Up Files",
             {item("&Set Up Resource Calendars", "Set Up Resource Calendars"),
              item("&Operator Passwords", "Set Passwords"),
              item("&People File", "Set Up People File"),
              item("&Reason File", "Set Up Reason File"),
              item("R&esource Name File", "Set up resources names and types"),
              item("&Holiday File", "Set up Holidays")},
             "Create and Maintain Set Up  Files"),
        menu("Keymarshal's Date File", {item("Date File", "Keymarshal's Date File")},
             "Full access for keymarshals"),
        menu("    &Reports", {item("Daily Resource Schedules", "Daily Schedules"),
                              item("Setups For Resources", "Print Resource Setups"),
                              item("User Selected Criteria")}),
        menu("File &Operations",
             {menu("Delete Records        .", {item("Dates File"), item("Resource Setups File"),
                                               item("Operator Passwords File"), item("People File"),
                                               item("Reasons File"), item("Resource Name File")}),
              menu("Rebuild Indexes",
                   {item("Resource SetUps Index"), item("Dates Index"), item("Resource Name Index"),
                    item("People Index"), item("Reasons Index"), item("Holiday Index")}),
              menu("Imports, Exports",
                   {item("Import Data To People File"), item("Export Schedule Data")})}),
        menu(" Help", {item("How To Use Help", StandardAction::help_on_help),
                       item("Contents", StandardAction::help_contents),
                       item("Search Help", StandardAction::help_search), item("About")}),
    };
}

// Holds the item numbers found at construction and turns a chosen number into a started procedure.
class AdminMenuWindow : public cl::WindowController {
public:
    // The window must already have been built from the description with its menus, because the
    // captions are looked up here, once.
    AdminMenuWindow(ui::Window& window, std::string icon)
        : WindowController(window, "AdminMenu")
        , icon_(std::move(icon)) {
        save_geometry = false;
        first_field = 0;
        close_item_ = window.find(close_item);
        for (const ItemStart& s : item_starts) {
            // Zero means the window has no item with that caption; the row is then skipped without
            // a message and its procedure cannot be started from this menu. If two rows led to the
            // same number, emplace would keep the first.
            if (int id = window.find(s.text); id != 0) {
                starts_.emplace(id, s.procedure);
            }
        }
    }

    void after_open() override {
        // This sets the default for windows that bring no icon, so it reaches beyond the menu. The
        // menu's own icon is changed only if it was given none; AdminMenu() passes the
        // description's "Clkcal.ico", so that branch is not taken there.
        ui::set_default_icon(default_icon);
        if (icon_.empty()) {
            window().set_icon(default_icon);
        }
    }

    cl::Level on_accepted(int control) override {
        // close_item_ stays 0 when the caption was not found, so the test for 0 keeps an event
        // without a control from closing the window.
        if (control != 0 && control == close_item_) {
            window().request_close();
        } else if (auto it = starts_.find(control); it != starts_.end()) {
            // Not waited for and not remembered: each choice is a new instance.
            start_procedure(it->second, admin_menu_stack);
        }
        // The base class sees each accepted control, including those already handled above and
        // those, such as the standard actions, that match neither branch.
        return WindowController::on_accepted(control);
    }

private:
    std::string icon_;
    int close_item_ = 0;
    // The names point at string literals in item_starts, which live as long as the program, so
    // nothing here owns or frees them.
    std::map<int, const char*> starts_;
};

} // namespace

ui::WindowDesc admin_menu_description() {
    ui::WindowDesc d;
    d.title = "Administrative Functions";
    d.kind = ui::WindowKind::child;
    d.at = {0, 0, 318, 231};
    d.icon = "Clkcal.ico";
    d.wallpaper = "hvadmin.bmp";
    d.help_topic = "Halvorin Administrative Menu";
    d.menus = admin_menus();
    return d;
}

void AdminMenu() {
    // Kept in a variable because its icon is read again after the window has been built from it.
    const ui::WindowDesc description = admin_menu_description();
    ui::Window window(description);
    AdminMenuWindow menu(window, description.icon);
    menu.run();
}

void register_admin_menu() {
    register_procedure("AdminMenu", AdminMenu);
}

} // namespace halvorin::shell
