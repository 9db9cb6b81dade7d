/*
 * Runs a browse whose print button passes the current filter to a listing found by name. Listings
 * live in one map for the whole program, filled by set_listing and read by run_listing. Focus on
 * the print button publishes the filter through the shell; pressing it reloads the browse, takes a
 * fresh copy of the filter and calls the listing with that.
 */
#include "maintenance/query_browse.h"

#include "maintenance/record_browse.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"
#include "shell/globals.h"

#include <map>
#include <utility>

namespace halvorin::maintenance {

namespace cl = platform::classlib;
using cl::Level;

namespace {

// Built on first use, so a listing can be registered at any point of start-up. The transparent
// comparison lets find take a string_view without making a string.
std::map<std::string, Listing, std::less<>>& listings() {
    static std::map<std::string, Listing, std::less<>> l;
    return l;
}

// Empty text counts as blank, and so does "   "; a tab does not.
bool blank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

} // namespace

// Registering a name again replaces its listing; removing an unknown name does nothing.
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

class QueryBrowse final : public RecordBrowse {
public:
    QueryBrowse(platform::ui::Window& window, cl::BrowseParts<>& parts,
                const QueryBrowseSetup& setup, cl::FileRelations& file)
        : RecordBrowse(
              window, setup.procedure, file, parts,
              {setup.first_field != 0 ? setup.first_field : setup.list.list, setup.close_button})
        , setup_(setup) {
        // Without a form, number 1 is simply not added.
        if (setup.form) {
            add_form(1, setup.form);
        }
    }

    Level on_selected(int control) override {
        Level level = RecordBrowse::on_selected(control);
        if (control == print_button()) {
            shell::set_query_filter_text(browser().filter_text());
        }
        return level;
    }

    Level on_accepted(int control) override {
        // The test for 0 keeps an unset help button from matching control 0. The base class never
        // sees this press.
        if (control != 0 && control == setup_.help_button) {
            platform::ui::show_help(setup_.help_topic);
            return Level::notice;
        }
        Level level = RecordBrowse::on_accepted(control);
        if (control != print_button()) {
            return level;
        }
        // Reload before reading the filter, so the copy below belongs to the refreshed list.
        sync_from_view();
        // The listing's own copy, whole: what this browse lists now, whatever another browse
        // has put into QueryFilterText since.
        const std::string filter = browser().filter_text();
        if (blank(filter)) {
            platform::ui::message(no_query_text);
            return Level::notice;
        }
        // The result is dropped: with no listing registered, the press ends quietly.
        run_listing(setup_.listing, filter);
        return Level::notice;
    }

    void sync_from_view() override { browser().reload(); }

private:
    int print_button() const { return setup_.list.buttons.print; }

    const QueryBrowseSetup& setup_;
};

} // namespace

void run_query_browse(const platform::ui::WindowDesc& description, platform::db::File& file,
                      cl::FileRelations& relations, const QueryBrowseSetup& setup) {
    run_record_browse<QueryBrowse>(description, file, setup.list, setup, relations);
}

} // namespace halvorin::maintenance
