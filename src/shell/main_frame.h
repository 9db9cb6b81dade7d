#pragma once
// `Main`: the program's multi-document frame, with the menu bar that reaches every
// function, the toolbar whose buttons act on the active child window, and the clock. It
// keeps the slots and operators files open for its whole life, so a missing operators file
// ends the program before the frame is shown. Menu items start their procedures by name
// through the procedure registry (shell/procedures.h), each on a thread of its own.

#include "platform/format/date.h"
#include "platform/format/time.h"
#include "platform/ui/description.h"

#include <string>
#include <string_view>

namespace halvorin::shell {

// The toolbar's two clock prompts, upper and lower.
inline constexpr int frame_date_prompt = 2013;
inline constexpr int frame_time_prompt = 2014;

// The installation setting naming the external report printer program that "Special
// Reports, Labels" starts, and the arguments it gets.
inline constexpr std::string_view report_printer_setting = "ReportPrinterProgram";
inline constexpr std::string_view report_printer_switch = "-W";
inline constexpr std::string_view report_library = "pack1.txr";

// The frame's window: title, icon, font, background picture, menus and toolbar.
platform::ui::WindowDesc main_frame_description();

// The clock's texts: "Thursday, January 1, 1801" and " 9:05AM".
std::string clock_date_text(platform::format::DaySerial day);
std::string clock_time_text(platform::format::StandardTime time);

// Starts the external report printer without waiting; false when it could not start (no
// program set, or it would not run). Nothing is shown either way.
bool start_report_printer();

// Runs the frame on the calling thread until it is closed. Leaves PendingResponse set.
void Main();

} // namespace halvorin::shell
