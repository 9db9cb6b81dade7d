#pragma once
// The user-selected appointment report: `usersel` browses every slot of the slots file (open,
// booked, lunch and holiday markers) in date order with a query by example; its print button
// runs `prtselday`, which prints the slots the browse's filter selects, by resource, date and
// time, through the print preview.
//
//     halvorin::reports::register_usersel(); // once, before the frame opens
//     shell::start_procedure("usersel", 25000); // the Reports menu, the administrative menu
//
// The print button hands the browse's whole filter over when it receives the focus
// (QueryFilterText, cut to its 1999 characters); when it is pressed, the report gets its own
// uncut copy of the filter taken at that moment, so a query browse on another thread cannot
// change what it prints. A filter that cannot be evaluated stops the report with a message
// and prints nothing, never every slot.

#include "platform/report/layout.h"
#include "platform/report/page.h"

#include <functional>
#include <string>
#include <string_view>

namespace halvorin::reports {

namespace usersel_window {
inline constexpr std::string_view title = "User Selected Data For Report";
enum : int {
    query_button = 1,
    print_button,
    sheet,
    tab,
    list,
    close_button,
    help_button,
};
} // namespace usersel_window

inline constexpr std::string_view prtselday_name = "prtselday";
inline constexpr std::string_view date_stamp_text = "<-- Date Stamp -->";

platform::report::Layout prtselday_layout();

// The browse (a window procedure, on a thread of its own).
void usersel();
// The report over QueryFilterText, on the calling thread.
void prtselday();
// The report over `filter`, on the calling thread. PendingResponse: 1 printed to the
// preview, 2 cancelled, nothing selected or a filter that cannot be evaluated.
void run_prtselday(const std::string& filter);

// Registers "usersel" with the procedure registry and "prtselday" with the query browses'
// print buttons (maintenance::set_listing).
void register_usersel();

// Tests: sees every finished report just before its preview opens.
using SelectedObserver = std::function<void(const platform::report::Document&)>;
void set_usersel_document_observer(SelectedObserver observer);

} // namespace halvorin::reports
