/*
 * Assembles a browse window from a QueryBrowseSetup and lets its print button pass the current
 * filter to a listing found by name. run_query_browse builds window, view, browser, query and
 * companions as locals, hands the controller references to what it needs and then runs it.
 * Pressing print reloads the list, reads its filter and either shows no_query_text or goes through
 * run_listing. A name is looked up at each press, so a listing may be registered after the browse
 * has opened.
 */
#include "maintenance/query_browse.h"

#include "platform/classlib/example_query.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"
#include "platform/views/view.h"
#include "shell/globals.h"

#include <map>
#include <memory>
#include <utility>

namespace halvorin::maintenance {

namespace cl = platform::classlib;
using cl::Level;

namespace {

// Built on the first call, so set_listing works even during another file's static initialisation.
// std::less<> lets find take a string_view without building a string.
std::map<std::string, Listing, std::less<>>& listings() {
    static std::map<std::string, Listing, std::less<>> l;
    return l;
}

// Only spaces count as blank, so a tab does not; an empty text is blank too, since the search then
// finds nothing.
bool blank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

} // namespace

void set_listing(std::string_view name, Listing listing) {
    if (listing) {
        listings()[std::string(name)] = std::move(listing);
    } else if (auto it = listings().find(name); it != listings().end()) {
        listings().erase(it);
    }
}

bool run_listing(std::string_view name, const std::string& filter) {
    auto it = listings().find(name);
    if (it == listings().end()) {
        return false;
    }
    // A copy: the listing may replace its own registration while it runs.
    Listing listing = it->second;
    listing(filter);
    return true;
}

QueryBrowse::QueryBrowse(platform::ui::Window& window, std::string procedure, std::string listing,
                         cl::FileRelations& file, cl::ListBrowserCompanion& list,
                         cl::WindowResizer& resizer, int print_button, int close_button)
    : WindowController(window, std::move(procedure))
    , listing_(std::move(listing))
    , file_(file)
    , list_(list)
    , resizer_(resizer)
    , print_button_(print_button)
    , close_button_(close_button) {}

// Controls, file and companions are handed over first, so that the base setup, called last,
// already has them.
Level QueryBrowse::setup() {
    first_field = list_.browser().list_control();
    add_close_button(close_button_, cl::responses::cancelled);
    use_file(file_);
    add_companion(list_);
    add_companion(resizer_);
    return WindowController::setup();
}

Level QueryBrowse::on_selected(int control) {
    Level level = WindowController::on_selected(control);
    if (control == print_button_) {
        shell::set_query_filter_text(list_.browser().filter_text());
    }
    return level;
}

// The base class handles the press first, and for other controls its level stands. Print answers
// notice whether the message was shown, a listing ran or none was registered.
Level QueryBrowse::on_accepted(int control) {
    Level level = WindowController::on_accepted(control);
    if (control != print_button_) {
        return level;
    }
    sync_from_view();
    // The listing's own copy, whole: what this browse lists now, whatever another browse
    // has put into QueryFilterText since.
    const std::string filter = list_.browser().filter_text();
    if (blank(filter)) {
        platform::ui::message(no_query_text);
        return Level::notice;
    }
    run_listing(listing_, filter);
    return Level::notice;
}

void QueryBrowse::sync_from_view() {
    list_.browser().reload();
}

void run_query_browse(const platform::ui::WindowDesc& description, platform::db::File& file,
                      cl::FileRelations& relations, const QueryBrowseSetup& setup) {
    namespace views = platform::views;
    platform::ui::Window window(description);
    views::View view(file);
    cl::ListBrowser browser(window, setup.list, file, view);
    for (const QueryBrowseSetup::Column& c : setup.columns) {
        browser.add_column(c.field, c.header, c.picture);
    }
    // Key and seek_field have to agree: rows come in key order while the seeker and the thumb go
    // by the field, as KEY_REASON_KEY does with KEY:REASON.
    browser.add_order(views::Order{setup.key, {}},
                      std::make_unique<cl::FirstCharSeeker>(setup.seek_field),
                      std::make_unique<cl::TextThumbScale>(setup.seek_field));
    browser.set_sheet(setup.sheet);
    browser.set_buttons(setup.buttons);
    browser.set_form(1);

    cl::ExampleQuery query;
    query.set_up(setup.procedure, cl::frame_context().settings, true, "QkQBE.ico", "QkLoad.ico");
    // Has to follow the add_column calls, because the query takes its fields from those columns
    // here; the loop below then adds nothing.
    if (setup.query_fields.empty()) {
        browser.query_fields_from_columns(query);
    }
    for (const QueryBrowseSetup::QueryField& f : setup.query_fields) {
        query.add_field(f.expression, f.title, f.picture);
    }
    browser.set_query(&query);

    cl::ListBrowserCompanion companion(browser, setup.buttons.help);
    cl::WindowResizer resizer(description);
    QueryBrowse browse(window, setup.procedure, setup.listing, relations, companion, resizer,
                       setup.buttons.print, setup.close_button);
    browse.add_form(1, setup.form);
    browse.run();
}

} // namespace halvorin::maintenance
