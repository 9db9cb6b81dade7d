/*
 * Builds and runs the window that lists resource setups and opens the setup form on them.
 * Browsesetup collects the fields, sort order, filter and button numbers, builds the window from
 * browse_description, and hands both to the browse parts, which do the list work. SetupBrowse adds
 * the window-level behaviour: the files in use, the control that comes first, and the call into
 * Updatesetup. Requests and answers pass between the browse and the form through a shared request
 * state, not through arguments.
 */
#include "booking/browsesetup.h"

#include "booking/updatesetup.h"
#include "data/files.h"
#include "data/records.h"
#include "platform/classlib/browse_setup.h"
#include "platform/classlib/window_controller.h"
#include "platform/ui/window.h"
#include "shell/procedures.h"

#include <memory>
#include <string>

namespace halvorin::booking {

namespace {

namespace cl = platform::classlib;
namespace ui = platform::ui;
using cl::Level;
using namespace setup_browse;

constexpr int name_width = 52;
constexpr int date_width = 36;
constexpr int time_width = 48;
constexpr int day_width = 7;
// With the widths above, days_x comes to 6 + 52 + 2 * 36 + 2 * 48 = 226. Changing a width here
// moves both the column and the starting position of the texts.
constexpr int list_x = 6;
// Where the day columns would start without the cells' padding; the texts over them follow
// the columns themselves.
constexpr int days_x = list_x + name_width + 2 * date_width + 2 * time_width;

// The header's enum follows the order of declaration here: prompt 1, entry 2, sheet 3, tab 4, the
// two texts 5 and 6, list 7, then the buttons. A control put in the middle needs the same step in
// the enum, or the later numbers name the wrong controls.
ui::WindowDesc browse_description() {
    ui::WindowDesc d;
    d.title = title;
    d.kind = ui::WindowKind::child;
    d.at = {0, 0, 370, 201};
    d.icon = "Clkcal.ico";
    d.font = ui::font("MS Sans Serif", 8);
    d.help_topic = procedure;
    std::vector<ui::ColumnDesc> columns = {
        ui::column("Resource Name", name_width, "@S30"),
        ui::column("From Date", date_width, "@D2"),
        ui::column("To Date", date_width, "@D2"),
        ui::column("Daily Start Time", time_width, "@T3"),
        ui::column("Daily End Time", time_width, "@T3"),
    };
    // Columns 0 to 4 hold the name, dates and times, so the first day is column 5, the one both
    // texts are tied to. Sunday comes first, as in the field list in Browsesetup.
    for (const char* day : {"S", "M", "T", "W", "T", "F", "S"}) {
        columns.push_back(ui::column(day, day_width, "@s1").fixed_());
    }
    columns.push_back(ui::column("Posted?", 20, "@s1"));
    d.controls = {
        ui::prompt("&Find By Resource Name:").at_(8, 9, 80, 10),
        ui::entry("@s30")
            .at_(90, 8, 120, 11)
            .use_(ui::Variable::text(data::setups_record().resourcename)),
        ui::sheet(
            {ui::tab("Set Up Records",
                     {
                         ui::string("Days of Week").at_(days_x, 39, 0, 9).over_column_(list, 5),
                         ui::string("Eliminated").at_(days_x, 48, 0, 9).over_column_(list, 5),
                         ui::list(std::move(columns)).at_(list_x, 58, 358, 114),
                     })})
            .at_(4, 22, 362, 156),
        ui::button("&Insert").at_(8, 182, 36, 14),
        ui::button("&Change").at_(46, 182, 36, 14),
        ui::button("&Delete -This will also delete corresponding schedule dates.")
            .at_(84, 182, 190, 14)
            .tip_("Use this button to delete a single record|"
                  "and all of its appointment dates and times."),
        ui::button("Close").at_(278, 182, 40, 14),
        ui::button("Help").at_(320, 182, 42, 14),
    };
    return d;
}

class SetupBrowse : public cl::WindowController {
public:
    SetupBrowse(ui::Window& window, cl::ListBrowserCompanion& list)
        : WindowController(window, setup_browse::procedure)
        , list_(list) {}

    Level setup() override {
        first_field = find_entry;
        add_close_button(close_button, cl::responses::cancelled);
        // The slots file's relation registers the setups file for use.
        use_file(*data::DatesRelations);
        add_companion(list_);
        return WindowController::setup();
    }

    void after_open() override { data::SetupsAccess->use_file(); }

    // Insert, change and delete all go to the setup form, whatever form number is asked.
    std::uint8_t call_form(int, std::uint8_t form_request) override {
        // The form takes its request from this shared state and leaves its answer there. Clearing
        // the response first keeps an earlier window's answer from being returned as this form's.
        cl::RequestRefs state = cl::request_state();
        state.request = form_request;
        state.response = cl::responses::none;
        Updatesetup();
        return state.response;
    }

private:
    cl::ListBrowserCompanion& list_;
};

} // namespace

void Browsesetup() {
    cl::BrowseSetup setup;
    setup.list = list;
    // Thirteen fields for the thirteen columns of browse_description, matched by position: five
    // for name, dates and times, seven for the days, one for the posted mark. Add or move one in
    // both places.
    for (const char* field :
         {"SET:RESOURCENAME", "SET:FROMDATE", "SET:TODATE", "SET:DAILYSTARTTIME",
          "SET:DAILYENDTIME", "SET:ELIMINATESUNDAY", "SET:ELIMINATEMONDAY", "SET:ELIMINATETUESDAY",
          "SET:ELIMINATEWEDNESDAY", "SET:ELIMINATETHURSDAY", "SET:ELIMINATEFRIDAY",
          "SET:ELIMINATESATURDAY", "SET:POSTEDTODATEFILE"}) {
        setup.columns.push_back({field});
    }
    setup.orders = {{.order = {data::SET_RESOURCE_NAME_SETUPS, {"SET:FROMDATE"}},
                     .thumb = "SET:RESOURCENAME",
                     .seeker = [] {
                         return std::make_unique<cl::EntrySeeker>("SET:RESOURCENAME", find_entry,
                                                                  "@s30");
                     }}};
    setup.filter = filter;
    setup.buttons.insert = insert_button;
    setup.buttons.change = change_button;
    setup.buttons.erase = delete_button;
    setup.buttons.help = help_button;
    setup.help_button = help_button;

    const ui::WindowDesc description = browse_description();
    ui::Window window(description);
    // The window keeps its size: the parts' resizer is not its companion.
    cl::BrowseParts<> parts(window, description, data::setups_file(), setup);
    // The browse keeps a reference to parts.companion, so parts must be declared before it and
    // outlive it.
    SetupBrowse browse(window, parts.companion);
    browse.run();
}

void register_setup_procedures() {
    shell::register_procedure(setup_browse::procedure, Browsesetup);
}

} // namespace halvorin::booking
