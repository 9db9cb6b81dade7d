/*
 * Builds the reasons browse and the reasons form and runs each on the calling thread.
 * BrowseReasons fills a setup and leaves the window's behaviour to run_query_browse, with
 * UpdateKeywords as its form. UpdateKeywords needs no class of its own: RecordForm, given button
 * numbers and titles, does the work on the record the entries are bound to.
 */
#include "maintenance/reasons.h"

#include "data/files.h"
#include "data/records.h"
#include "maintenance/query_browse.h"
#include "maintenance/record_form.h"
#include "platform/ui/window.h"

namespace halvorin::maintenance {

namespace ui = platform::ui;

namespace {

// The order gives the reasons_browse numbers: list 1, the buttons 2 to 5, sheet 6, tab 7. Print
// Report comes last here, as 11. The hidden Select button still takes number 2, so dropping it
// would shift every later control.
ui::WindowDesc browse_description() {
    using namespace reasons_browse;
    ui::WindowDesc d = child_window(title, "Browse Reasons", 253, 228);
    d.controls = {
        ui::list({ui::column("Reason", 80, "@s30").indent_(0, 2),
                  ui::column("Description", 1020, "@s255").indent_(0, 2)})
            .at_(8, 20, 237, 150),
        ui::button("&Select").at_(8, 176, 42, 14).hidden_(),
        ui::button("&Insert").at_(112, 176, 42, 14),
        ui::button("&Change").at_(156, 176, 42, 14),
        ui::button("&Delete").at_(200, 176, 42, 14),
        ui::sheet({ui::tab("Reason", {})}).at_(4, 4, 245, 168),
        ui::button("Close").at_(156, 194, 42, 14),
        ui::button("Help").at_(200, 194, 42, 14),
        ui::button("&Select Data").at_(4, 210, 56, 14),
        ui::button("Print Report")
            .at_(62, 210, 60, 14)
            .icon_("PRINT.ICO")
            .hint_("Left click to print completed query"),
    };
    return d;
}

// Prompts count too: sheet 1, tab 2, prompt 3, reason entry 4. The description's prompt and box
// follow as 5 and 6, outside the sheet, which ends at x 160 while they start at 166.
ui::WindowDesc form_description() {
    data::Reasons& r = data::reasons_record();
    ui::WindowDesc d = child_window(reasons_form::title, "Update Reasons", 359, 118);
    d.controls = {
        ui::sheet(
            {ui::tab("General",
                     {ui::prompt("Reason:").at_(10, 26, 30, 10),
                      ui::entry("@s30").at_(42, 25, 110, 11).use_(ui::Variable::text(r.reason))})})
            .at_(4, 4, 156, 90),
        ui::prompt("Description:").at_(166, 8, 60, 10),
        ui::text_box().at_(166, 20, 188, 74).use_(ui::Variable::text(r.description)),
        ui::button("OK").at_(214, 100, 44, 14).default_(),
        ui::button("Cancel").at_(262, 100, 44, 14),
        ui::button("Help").at_(310, 100, 44, 14),
    };
    return d;
}

} // namespace

void BrowseReasons() {
    using namespace reasons_browse;
    QueryBrowseSetup setup;
    setup.procedure = "BrowseReasons";
    setup.listing = "printreasons";
    setup.list.list = list;
    // One field for each list column, in the same order.
    setup.list.columns = {{"KEY:REASON", "Reason", "@s30"},
                          {"KEY:DESCRIPTION", "Description", "@s255"}};
    setup.list.orders = {{{data::KEY_REASON_KEY, {}}, "KEY:REASON", "KEY:REASON"}};
    setup.list.sheet = sheet;
    setup.list.buttons.insert = insert_button;
    setup.list.buttons.change = change_button;
    setup.list.buttons.erase = delete_button;
    setup.list.buttons.select = select_button;
    setup.list.buttons.print = print_button;
    setup.list.buttons.query = query_button;
    setup.list.buttons.help = help_button;
    setup.list.help_button = help_button;
    // Only the family is set, from the procedure's name given above; unlike the people browse, no
    // query fields are listed here.
    setup.list.query.family = setup.procedure;
    setup.close_button = close_button;
    setup.form = UpdateKeywords;
    run_query_browse(browse_description(), data::reasons_file(), *data::ReasonsRelations, setup);
}

void UpdateKeywords() {
    // The arguments after the description go on to RecordForm's constructor in this order. A
    // request other than insert or change keeps the title from form_description.
    run_record_form(form_description(), "UpdateKeywords", *data::ReasonsRelations,
                    FormButtons{reasons_form::reason_entry, reasons_form::ok_button,
                                reasons_form::cancel_button, reasons_form::help_button},
                    request_titles("Adding a Reasons Record", "Changing a Reasons Record"));
}

} // namespace halvorin::maintenance
