#pragma once
// The schedule export: every booked slot dated today or later goes to "appts.csv" in the
// working folder, one line per slot in the slots file's record order.
//
//     halvorin::reports::register_exchange_procedures(); // once, before the frame opens
//     shell::start_procedure("WindowExportFile", 25000); // the administrative menu
//
// `WindowExportFile` tells the operator where the data goes; "Export File" runs
// `ProcessExportFile` on the same thread and then closes the window. The process writes
// into a temporary file next to "appts.csv" and puts it in place of "appts.csv" when its
// progress window closes, whether it completed, was cancelled or found nothing: a reader
// never sees a half-written export, and the file always holds exactly the lines written.

#include "data/records.h"

#include <cstdint>
#include <string_view>

namespace halvorin::reports {

// Control numbers of the export window, in description order.
namespace export_window {
inline constexpr int upper_panel = 1;
inline constexpr int heading = 2;
inline constexpr int destination = 3;
inline constexpr int lower_panel = 4;
inline constexpr int cancel_button = 5;
inline constexpr int export_button = 6;
inline constexpr int help_button = 7;
} // namespace export_window

inline constexpr std::string_view export_window_title = "Appointment Data Export Information";
inline constexpr std::string_view export_destination_text = "APPTS.CSV, in halvorin folder";
inline constexpr std::string_view export_help_topic = "Exporting Data";
inline constexpr std::string_view export_progress_title = "Processing Records";
inline constexpr std::string_view export_progress_text = "Copying data to ASCII file";
inline constexpr std::string_view export_filter = "dat:date => today() and dat:lastname > ''";

// The window procedure of the administrative menu's "Export Schedule Data".
void WindowExportFile();
// The export pass with its progress window, on the calling thread.
void ProcessExportFile();

// The export record of one slot: its fields by name, with the date, time, duration, last
// date and social-security number converted.
void fill_export_record(const data::Dates& slot, data::AppointmentsExport& out);
// `DAT:IDNUM` read as a number; values beyond the 32-bit range give its nearest end.
std::int32_t export_identity_number(std::string_view text);

// Registers "WindowExportFile" and "preimportpeople" with the procedure registry.
void register_exchange_procedures();

} // namespace halvorin::reports
