#pragma once
// The open-slot browses: the open slots from today on, by date and time (Browsedates, F5)
// and by resource (OpenResources, F6). Both book the highlighted slot through the booking
// form Updateintdate with the change request; Browsedates also deletes slots through it.
//
//     booking::register_slot_browses();   // at start-up, before the frame opens
//     shell::run_procedure("Browsedates"); // the F5 gate, on its own thread
//
// A row read before another station booked, changed or deleted its slot is never handed to
// the form: Schedule and Delete re-read the slot first, refuse with a message when it is no
// longer as listed, and reload the list.

#include <functional>

namespace halvorin::booking {

// Control numbers of the two windows.
namespace browsedates_window {
inline constexpr const char* title = "Schedule Appointments";
inline constexpr int locator = 2; // the date entry
inline constexpr int query_button = 5;
inline constexpr int sheet = 6;
inline constexpr int list = 8;
inline constexpr int insert_button = 9; // hidden and disabled
inline constexpr int select_button = 10;
inline constexpr int hidden_delete = 11;
inline constexpr int calendar_button = 12;
inline constexpr int delete_button = 13;
inline constexpr int schedule_button = 14;
inline constexpr int close_button = 15;
inline constexpr int help_button = 16;
} // namespace browsedates_window

namespace openresources_window {
inline constexpr const char* title = "Schedule Appointments";
inline constexpr int locator = 2; // the resource name entry
inline constexpr int query_button = 5;
inline constexpr int sheet = 6;
inline constexpr int list = 8;
inline constexpr int insert_button = 9; // hidden and disabled
inline constexpr int select_button = 10;
inline constexpr int calendar_button = 11;
inline constexpr int schedule_button = 12;
inline constexpr int close_button = 13;
inline constexpr int help_button = 14;
} // namespace openresources_window

// The window procedures; each returns when its window closes.
void Browsedates();
void OpenResources();

// Registers "Browsedates" and "OpenResources" in the procedure registry for the gates.
void register_slot_browses();

// The booking form both browses call on their own thread (Updateintdate). Tests set a
// stand-in; an empty function puts the program's form back.
void set_slot_booking_form(std::function<void()> form);

} // namespace halvorin::booking
