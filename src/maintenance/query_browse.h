#pragma once
// What the query browses share (people, reasons, resources, and the report browses of the
// setups and the slots): a browse window whose print button hands the view's filter over to
// a listing, and the listings themselves by name.
//
// The print button hands the filter over twice: QueryFilterText (cut to its 1999
// characters) when the button receives the focus, and, when it is pressed, the listing's own
// copy of the whole filter, taken at that moment. A query browse on another thread can then
// change QueryFilterText before or while the listing runs without changing what it prints.

#include "platform/classlib/browse_setup.h"
#include "platform/classlib/file_relations.h"
#include "platform/db/file.h"
#include "platform/ui/description.h"

#include <functional>
#include <string>
#include <string_view>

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

// What a query browse is: its list, whose query's saved queries go under the procedure's
// name; "Close" closes cancelled, and the list's print button hands the filter over.
struct QueryBrowseSetup {
    platform::classlib::BrowseSetup list;
    std::string procedure;
    std::string listing; // what the print button runs
    int close_button = 0;
    int first_field = 0; // the control with the focus when the window opens; 0: the list
    // A help button that opens its own topic, not the window's (0: none).
    int help_button = 0;
    std::string help_topic = {};
    std::function<void()> form = {}; // the update form, form number 1
};

// Builds the browse over `file` and runs it on the calling thread.
void run_query_browse(const platform::ui::WindowDesc& description, platform::db::File& file,
                      platform::classlib::FileRelations& relations, const QueryBrowseSetup& setup);

} // namespace halvorin::maintenance
