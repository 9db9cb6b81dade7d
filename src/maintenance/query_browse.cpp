#include "maintenance/query_browse.h"

#include "platform/ui/dialogs.h"
#include "shell/globals.h"

#include <map>
#include <utility>

namespace halvorin::maintenance {

namespace cl = platform::classlib;
using cl::Level;

namespace {

std::map<std::string, Listing, std::less<>>& listings() {
    static std::map<std::string, Listing, std::less<>> l;
    return l;
}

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

} // namespace halvorin::maintenance
