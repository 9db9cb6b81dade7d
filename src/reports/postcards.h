#pragma once
// Reminder post cards: one card per booked slot, a mailing half (name, address, card number)
// and a message half (day, date, time, resource, reason, the same card number). The browse
// `prepostcards` lists the booked slots and narrows them with a query; its print button runs
// `postcards` over the whole filter of its list, the browse's own condition included.
//
//     halvorin::reports::register_postcards(); // once, before the frame opens
//     shell::start_procedure("prepostcards", 25000); // the Reports menu
//
// The browse hands the filter over as the listings' browses do: QueryFilterText (cut to its
// 1999 characters) when the print button receives the focus, and the report's own uncut copy
// when it is pressed. A filter that cannot be evaluated stops the report with a message and
// prints no card.

#include "data/records.h"
#include "platform/report/layout.h"
#include "platform/report/page.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace halvorin::reports {

// The card variables of one run; cleared when a run starts.
struct CardLines {
    std::string name_line;      // 40: salutation, first name, last name
    std::string second_address; // 45: address line 2, or the city line without one
    std::string third_address;  // 35: the city line after an address line 2, else blank
    std::string reason_line;    // 40: "For: " and the reason, or blank
    std::string greeting;       // 20: the first name and a comma
    std::int64_t card_number = 0;
};

// Fills the card variables for `slot`: the next card number and the lines it prints.
void build_card(const data::Dates& slot, CardLines& card);

// The cards' layout; its variable items read `card` when each card is printed.
platform::report::Layout postcards_layout(const CardLines& card);

// The selection before any query: booked slots of any date.
inline constexpr std::string_view postcards_browse_filter = "(dat:lastname > '')";

// Runs the report on the calling thread over the slots `filter` selects, in last name,
// first name and date order. PendingResponse: 1 shown in the preview, 2 cancelled or nothing
// selected.
void run_postcards(const std::string& filter);

// The report procedure: its filter is QueryFilterText.
void postcards();

// The browse of the booked slots (a window procedure, on a thread of its own).
void prepostcards();

namespace prepostcards_window {
inline constexpr std::string_view title = "Select Dates For Post Card Labels";
inline constexpr std::string_view help_button_topic = "Makeselection";
enum : int {
    list = 1,
    sheet,
    tab,
    query_button,
    print_button,
    help_button,
    close_button,
};
} // namespace prepostcards_window

// Registers "prepostcards" with the procedure registry and "postcards" with the query
// browses' print buttons (maintenance::set_listing).
void register_postcards();

// Tests: sees every finished run of cards just before its preview opens.
using PostcardsObserver = std::function<void(const platform::report::Document&)>;
void set_postcards_document_observer(PostcardsObserver observer);

} // namespace halvorin::reports
