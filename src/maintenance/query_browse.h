#pragma once
// What the people, reasons and resources browses share: a browse window whose print button
// hands the view's filter over to a listing, and the listings themselves by name.
//
// The print button hands the filter over twice: QueryFilterText (cut to its 1999
// characters) when the button receives the focus, and, when it is pressed, the listing's own
// copy of the whole filter, taken at that moment. A query browse on another thread can then
// change QueryFilterText before or while the listing runs without changing what it prints.

#include "platform/classlib/list_browser.h"
#include "platform/classlib/list_browser_companion.h"
#include "platform/classlib/window_controller.h"
#include "platform/classlib/window_resizer.h"
#include "platform/ui/description.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorin::maintenance {

// A listing run by a print button, with the browse's filter (never blank).
using Listing = std::function<void(const std::string& filter)>;

// Registers the listing a print button runs ("PrintPeopleProfile", "printreasons",
// "printresources"); an empty function removes it. Until one is registered, the button
// hands the filter over and stops there.
void set_listing(std::string_view name, Listing listing);
// Runs the listing on the calling thread; false when none is registered under the name.
bool run_listing(std::string_view name, const std::string& filter);

inline constexpr std::string_view no_query_text =
    "No query string to print, Please run query First.";

// The controller of a query browse: "Close" closes cancelled, the list and the resizer are
// its companions, and the print button hands the filter over.
class QueryBrowse : public platform::classlib::WindowController {
public:
    QueryBrowse(platform::ui::Window& window, std::string procedure, std::string listing,
                platform::classlib::FileRelations& file,
                platform::classlib::ListBrowserCompanion& list,
                platform::classlib::WindowResizer& resizer, int print_button, int close_button);

    platform::classlib::Level setup() override;
    platform::classlib::Level on_selected(int control) override;
    platform::classlib::Level on_accepted(int control) override;
    void sync_from_view() override;

private:
    std::string listing_;
    platform::classlib::FileRelations& file_;
    platform::classlib::ListBrowserCompanion& list_;
    platform::classlib::WindowResizer& resizer_;
    int print_button_;
    int close_button_;
};

// What one query browse lists, in which order, and with which buttons.
struct QueryBrowseSetup {
    struct Column {
        std::string field;
        std::string header = {}; // blank: the field's own
        std::string picture = {};
    };
    struct QueryField {
        std::string expression;
        std::string title;
        std::string picture = {};
    };
    std::string procedure; // the query's saved queries go under it too
    std::string listing;
    std::vector<Column> columns;
    int key = 0;            // the one order
    std::string seek_field; // the first-character seeker and the thumb go by it
    int list = 0;
    int sheet = 0;
    int close_button = 0;
    platform::classlib::BrowseButtons buttons; // print and help are the window's too
    std::vector<QueryField> query_fields;      // none: the columns'
    std::function<void()> form;                // the update form, form number 1
};

// Builds the browse over `file` and runs it on the calling thread.
void run_query_browse(const platform::ui::WindowDesc& description, platform::db::File& file,
                      platform::classlib::FileRelations& relations, const QueryBrowseSetup& setup);

} // namespace halvorin::maintenance
