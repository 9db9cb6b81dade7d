/*
 * Shows the resource records in a list with buttons to insert, change, delete, print and query,
 * and edits one record in a form with a single tab. Each window has a description that lays out
 * its controls and a procedure that passes it to a shared runner with the control ids and the
 * file's relations. The two meet in the browse's setup, which names the form procedure. The form's
 * entries are bound to the fields of the file's record itself, not to a copy.
 */
#include "maintenance/resources.h"

#include "data/files.h"
#include "data/records.h"
#include "maintenance/query_browse.h"
#include "maintenance/record_form.h"
#include "platform/ui/window.h"

namespace halvorin::maintenance {

namespace ui = platform::ui;

namespace {

// Controls stand in the order of the ids in resources_browse, with the tab counted right after its
// sheet: list 1, the record buttons 2 to 4, sheet 5, tab 6, Close 7. A control added or moved here
// needs the same change in the enum.
ui::WindowDesc browse_description() {
    using namespace resources_browse;
    ui::WindowDesc d = child_window(title, "updateresources", 284, 216);
    auto col = [](std::string header, int width) {
        return ui::column(std::move(header), width, "@s20").indent_(0, 2);
    };
    d.controls = {
        ui::list({col("Name", 80), col("Type of Resource", 62), col("General Purpose", 80)})
            .at_(8, 20, 268, 140),
        ui::button("&Insert").at_(144, 166, 42, 14),
        ui::button("&Change").at_(188, 166, 42, 14),
        ui::button("&Delete").at_(232, 166, 42, 14),
        ui::sheet({ui::tab("By Resource Name", {})}).at_(4, 4, 276, 158),
        ui::button("Close").at_(188, 184, 42, 14),
        ui::button("Help").at_(232, 184, 42, 14),
        ui::button("Then Print Report")
            .at_(82, 198, 76, 14)
            .icon_("PRINT.ICO")
            .hint_("Left click to print completed query"),
        ui::button("&Select Records First").at_(4, 198, 76, 14),
    };
    return d;
}

// Prompts take up a number too, so the entry ids go in steps of two: sheet 1, tab 2, first prompt
// 3, name_entry 4. Help is hidden but still listed, in the place of id 15.
ui::WindowDesc form_description() {
    data::Resources& r = data::resources_record();
    ui::WindowDesc d = child_window(resources_form::title, "updresfile", 168, 108);
    // Rows are 13 units apart: row(0) is 22 and row(4) is 74, so the last entry, 11 high, ends at
    // 85, within the sheet's end at 88. Another row would need a taller sheet.
    auto row = [](int n) { return 22 + n * 13; };
    d.controls = {
        ui::sheet(
            {ui::tab("General",
                     {
                         ui::prompt("Name:").at_(10, row(0) + 1, 60, 10),
                         ui::entry("@s20").at_(74, row(0), 84, 11).use_(ui::Variable::text(r.name)),
                         ui::prompt("Type of Resource:").at_(10, row(1) + 1, 60, 10),
                         ui::entry("@s20")
                             .at_(74, row(1), 84, 11)
                             .use_(ui::Variable::text(r.typeofresource)),
                         ui::prompt("General Purpose:").at_(10, row(2) + 1, 60, 10),
                         ui::entry("@s20")
                             .at_(74, row(2), 84, 11)
                             .use_(ui::Variable::text(r.generalpurpose)),
                         ui::prompt("Lunch Hour Start:").at_(10, row(3) + 1, 60, 10),
                         ui::entry("@T3B")
                             .at_(74, row(3), 50, 11)
                             .use_(ui::Variable::text(r.lunchhourstart))
                             .hint_("Enter the starting time of the lunch break."),
                         ui::prompt("Lunch Hour End:").at_(10, row(4) + 1, 60, 10),
                         ui::entry("@T3")
                             .at_(74, row(4), 50, 11)
                             .use_(ui::Variable::text(r.lunchhourend))
                             .hint_("Enter the ending time of the lunch braek."),
                     })})
            .at_(4, 4, 160, 84),
        ui::button("OK").at_(72, 90, 44, 14).default_(),
        ui::button("Cancel").at_(120, 90, 44, 14),
        ui::button("Help").at_(24, 90, 44, 14).hidden_(),
    };
    return d;
}

} // namespace

void updateresources() {
    using namespace resources_browse;
    QueryBrowseSetup setup;
    setup.procedure = "updateresources";
    setup.listing = "printresources";
    setup.list.list = list;
    setup.list.columns = {{"RES:NAME", "Name", "@s20"},
                          {"RES:TYPEOFRESOURCE", "Type of Resource", "@s20"},
                          {"RES:GENERALPURPOSE", "General Purpose", "@s20"}};
    // One order for the one tab. The first RES:NAME lets a typed character jump to a name, the
    // second places the scroll thumb by name.
    setup.list.orders = {{{data::RES_RESOURCES, {}}, "RES:NAME", "RES:NAME"}};
    setup.list.sheet = sheet;
    setup.list.buttons.insert = insert_button;
    setup.list.buttons.change = change_button;
    setup.list.buttons.erase = delete_button;
    setup.list.buttons.print = print_button;
    setup.list.buttons.query = query_button;
    setup.list.buttons.help = help_button;
    setup.list.help_button = help_button;
    // A family that is not blank turns the query on; no query fields are given, so they come from
    // the three columns.
    setup.list.query.family = setup.procedure;
    setup.close_button = close_button;
    setup.form = updresfile;
    run_query_browse(browse_description(), data::resources_file(), *data::ResourcesRelations,
                     setup);
}

void updresfile() {
    run_record_form(form_description(), "updresfile", *data::ResourcesRelations,
                    FormButtons{resources_form::name_entry, resources_form::ok_button,
                                resources_form::cancel_button, resources_form::help_button},
                    request_titles("Adding a Resources Record", "Changing a Resources Record"));
}

} // namespace halvorin::maintenance
