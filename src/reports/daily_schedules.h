#pragma once
// The daily schedules: one day's booked appointments, resource by resource, a page per
// resource. The full form (`PRTDAILY`, reached through `rundailyprint`) prints time, reason,
// names, account and social-security numbers and both phones; the short form (`makekeys1`)
// prints time and names with a "Kept Appt" box.
//
// The operator picks the day in a date window (`askdate` for the full form, `ShortForm`
// for the short one). Completing the date entry runs the report on the window's thread; the
// entry is blanked and the window stays open for the next date until "Close".
//
//     halvorin::reports::register_daily_reports(); // once, before the frame opens
//     shell::start_procedure("askdate", 25000);     // the Reports menu
//
// The date reaches the report through `FltDates`. Each report takes its own copy of it when
// it starts and selects by that copy, so a date accepted in another window (or another
// report ending) meanwhile does not change what it prints. A report of date 0 (a blank or
// unreadable entry) selects nothing and says "No Records".

#include "platform/report/layout.h"
#include "platform/report/page.h"

#include <functional>
#include <string_view>

namespace halvorin::reports {

// Control numbers of the date windows, in description order.
namespace date_window {
inline constexpr int ok_button = 1;
inline constexpr int date_prompt = 2;
inline constexpr int date_entry = 3;
inline constexpr int first_text = 4;
inline constexpr int close_button = 5;
inline constexpr int second_text = 6;
inline constexpr int help_button = 7; // ShortForm only
} // namespace date_window

inline constexpr std::string_view full_form_title = "Select Date For Daily Schedule Report";
inline constexpr std::string_view short_form_title =
    "Select Date For Daily Schedule Report: Short Form";
inline constexpr std::string_view short_form_help_topic = "Select Date for Daily Schedule Report";

// The selection both reports make, in `DAT:RESOURCES` order.
inline constexpr std::string_view daily_filter = "dat:lastname > '' and dat:date = FLTDates";

// The date windows (window procedures, each on a thread of its own).
void askdate();
void ShortForm();

// The full form's run: rebuilds the slots file's `DAT:RESOURCES` key (its outcome is not
// looked at), then runs PRTDAILY.
void rundailyprint();

// The report procedures, on the calling thread: they read the date from FltDates and set
// it back to 0 when they end. PendingResponse: 1 printed to the preview, 2 cancelled or
// nothing selected.
void PRTDAILY();
void makekeys1();

// The report layouts.
platform::report::Layout full_form_layout();
platform::report::Layout short_form_layout();

// Registers "askdate" and "ShortForm" with the procedure registry.
void register_daily_reports();

// Tests and benchmarks: sees every finished schedule just before its preview opens.
using DocumentObserver = std::function<void(const platform::report::Document&)>;
void set_daily_document_observer(DocumentObserver observer);

} // namespace halvorin::reports
