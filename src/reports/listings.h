#pragma once
// The file listings: the records of one data file each, one detail band per record, through
// the print preview. prtsetups, printreasons, PrintPeopleProfile and printresources print
// what a query browse's filter selects, in the order of their file's key; setsels is the
// setups file's query browse that feeds prtsetups.
//
//     halvorin::reports::register_listings(); // once, before the frame opens
//     shell::start_procedure("setsels", 25000); // the administrative menu
//
// The people, reasons and resources browses run their listing by name with their own copy
// of the whole filter (maintenance::set_listing); the procedures without an argument read
// QueryFilterText. A filter that cannot be evaluated stops the listing with a message and
// prints nothing, never every record.

#include "platform/report/layout.h"
#include "platform/report/page.h"
#include "reports/filtered_report.h"

#include <functional>
#include <string>
#include <string_view>

namespace halvorin::reports {

enum class ListingKind { setups, reasons, people, resources };

// The listing's procedure name ("prtsetups" ...).
std::string_view listing_name(ListingKind kind);
platform::report::Layout listing_layout(ListingKind kind);

// Runs a listing on the calling thread over the records `filter` selects. PendingResponse: 1
// printed to the preview, 2 cancelled or nothing selected.
void run_listing(ListingKind kind, const std::string& filter);

// The report procedures: their filter is QueryFilterText.
void prtsetups();
void printreasons();
void PrintPeopleProfile();
void printresources();

// The setups file's query browse (a window procedure, on a thread of its own).
void setsels();

namespace setsels_window {
inline constexpr std::string_view title = "Browse the Setup File";
enum : int {
    list = 1,
    sheet,
    tab,
    query_button,
    print_button,
    close_button,
    help_button,
};
} // namespace setsels_window

// Registers "setsels" with the procedure registry and the four listings with the query
// browses' print buttons (maintenance::set_listing).
void register_listings();

// Tests: sees every finished listing just before its preview opens.
using ListingObserver =
    std::function<void(std::string_view listing, const platform::report::Document&)>;
void set_listing_document_observer(ListingObserver observer);

} // namespace halvorin::reports
