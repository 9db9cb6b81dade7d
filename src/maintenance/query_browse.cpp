#include "maintenance/query_browse.h"

#include "platform/classlib/window_controller.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"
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

namespace {

class QueryBrowse final : public cl::WindowController {
public:
    QueryBrowse(platform::ui::Window& window, const QueryBrowseSetup& setup,
                cl::FileRelations& file, cl::ListBrowserCompanion& list, cl::WindowResizer& resizer)
        : WindowController(window, setup.procedure)
        , setup_(setup)
        , file_(file)
        , list_(list)
        , resizer_(resizer) {}

    Level setup() override {
        first_field = setup_.first_field != 0 ? setup_.first_field : setup_.list.list;
        add_close_button(setup_.close_button, cl::responses::cancelled);
        use_file(file_);
        add_companion(list_);
        add_companion(resizer_);
        return WindowController::setup();
    }

    Level on_selected(int control) override {
        Level level = WindowController::on_selected(control);
        if (control == print_button()) {
            shell::set_query_filter_text(list_.browser().filter_text());
        }
        return level;
    }

    Level on_accepted(int control) override {
        if (control != 0 && control == setup_.help_button) {
            platform::ui::show_help(setup_.help_topic);
            return Level::notice;
        }
        Level level = WindowController::on_accepted(control);
        if (control != print_button()) {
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
        run_listing(setup_.listing, filter);
        return Level::notice;
    }

    void sync_from_view() override { list_.browser().reload(); }

private:
    int print_button() const { return setup_.list.buttons.print; }

    const QueryBrowseSetup& setup_;
    cl::FileRelations& file_;
    cl::ListBrowserCompanion& list_;
    cl::WindowResizer& resizer_;
};

} // namespace

void run_query_browse(const platform::ui::WindowDesc& description, platform::db::File& file,
                      cl::FileRelations& relations, const QueryBrowseSetup& setup) {
    platform::ui::Window window(description);
    cl::BrowseParts<> parts(window, description, file, setup.list);
    QueryBrowse browse(window, setup, relations, parts.companion, parts.resizer);
    if (setup.form) {
        browse.add_form(1, setup.form);
    }
    browse.run();
}

} // namespace halvorin::maintenance
