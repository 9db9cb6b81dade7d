#include "maintenance/reasons.h"

#include "data/files.h"
#include "data/records.h"
#include "maintenance/query_browse.h"
#include "maintenance/record_form.h"
#include "platform/classlib/example_query.h"
#include "platform/classlib/list_browser.h"
#include "platform/classlib/list_browser_companion.h"
#include "platform/ui/window.h"
#include "platform/views/view.h"

#include <memory>

namespace halvorin::maintenance {

namespace cl = platform::classlib;
namespace ui = platform::ui;
namespace views = platform::views;

namespace {

ui::WindowDesc browse_description() {
    using namespace reasons_browse;
    ui::WindowDesc d;
    d.title = title;
    d.kind = ui::WindowKind::child;
    d.at = {0, 0, 253, 228};
    d.font = ui::font("MS Sans Serif", 8);
    d.help_topic = "Browse Reasons";
    d.resizable = true;
    d.min_width = 253;
    d.min_height = 228;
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

ui::WindowDesc form_description() {
    data::Reasons& r = data::reasons_record();
    ui::WindowDesc d;
    d.title = reasons_form::title;
    d.kind = ui::WindowKind::child;
    d.at = {0, 0, 359, 118};
    d.font = ui::font("MS Sans Serif", 8);
    d.help_topic = "Update Reasons";
    d.resizable = true;
    d.min_width = 359;
    d.min_height = 118;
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

std::string form_title(std::uint8_t request) {
    switch (request) {
    case cl::requests::insert:
        return "Adding a Reasons Record";
    case cl::requests::change:
        return "Changing a Reasons Record";
    default:
        return {};
    }
}

} // namespace

void BrowseReasons() {
    using namespace reasons_browse;
    const ui::WindowDesc description = browse_description();
    ui::Window window(description);
    platform::db::File& file = data::reasons_file();
    views::View view(file);
    cl::ListBrowser browser(window, list, file, view);
    browser.add_column("KEY:REASON", "Reason", "@s30");
    browser.add_column("KEY:DESCRIPTION", "Description", "@s255");
    browser.add_order(views::Order{data::KEY_REASON_KEY, {}},
                      std::make_unique<cl::FirstCharSeeker>("KEY:REASON"),
                      std::make_unique<cl::TextThumbScale>("KEY:REASON"));
    browser.set_sheet(sheet);
    cl::BrowseButtons buttons;
    buttons.insert = insert_button;
    buttons.change = change_button;
    buttons.erase = delete_button;
    buttons.select = select_button;
    buttons.print = print_button;
    buttons.query = query_button;
    buttons.help = help_button;
    browser.set_buttons(buttons);
    browser.set_form(1);

    cl::ExampleQuery query;
    query.set_up("BrowseReasons", cl::frame_context().settings, true, "QkQBE.ico", "QkLoad.ico");
    browser.query_fields_from_columns(query);
    browser.set_query(&query);

    cl::ListBrowserCompanion companion(browser, help_button);
    cl::WindowResizer resizer(description);
    QueryBrowse browse(window, "BrowseReasons", "printreasons", *data::ReasonsRelations, companion,
                       resizer, print_button, close_button);
    browse.add_form(1, UpdateKeywords);
    browse.run();
}

void UpdateKeywords() {
    const ui::WindowDesc description = form_description();
    ui::Window window(description);
    cl::WindowResizer resizer(description);
    RecordForm form(window, "UpdateKeywords", *data::ReasonsRelations, resizer,
                    {reasons_form::reason_entry, reasons_form::ok_button,
                     reasons_form::cancel_button, reasons_form::help_button},
                    form_title);
    RecordForm::run_form(form, reasons_form::help_button);
}

} // namespace halvorin::maintenance
