#pragma once
// The complete-access slot browse: every slot of the slots file in date order (masterdate,
// reached from the administrative menu), and the form that inserts, changes and deletes
// single slots (UpdateintdateM).
//
//     booking::register_masterdate();       // at start-up, before the frame opens
//     shell::run_procedure("masterdate");   // the administrative menu, on its own thread
//
// A row read before another station changed or deleted its slot never reaches the form:
// Change and Delete re-read the slot first, refuse with a message when it is no longer as
// listed, and reload the list.

#include "booking/datehistory.h"

namespace halvorin::booking {

void masterdate();
// Answers PendingRequest (1 insert, 2 change, 3 delete) with PendingResponse.
void UpdateintdateM();

// Registers "masterdate" in the procedure registry for the administrative menu.
void register_masterdate();

namespace master_window {
inline constexpr const char* title = "Keymarshal Inquiry, Complete Access: Appointments";
inline constexpr const char* procedure = "masterdate";
// The history's refusals: both browses list every slot.
using date_history_window::stale_caption;
using date_history_window::stale_changed;
using date_history_window::stale_deleted;
enum : int {
    list = 1,
    insert_button,
    change_button,
    delete_button,
    sheet,
    dates_tab,
    close_button,
    help_button,
};
} // namespace master_window

namespace master_form {
inline constexpr const char* title = "Set An Appointment";
inline constexpr const char* procedure = "UpdateintdateM";
inline constexpr const char* insert_title = "Adding An Appointment  Record";
enum : int {
    sheet = 1,
    general_tab,
    date_prompt,
    date_entry,
    day_entry,
    time_prompt,
    time_entry,
    duration_prompt,
    duration_entry,
    resource_prompt,
    resource_entry,
    reason_prompt,
    reason_list,
    lastname_prompt,
    lastname_list,
    firstname_prompt,
    firstname_entry,
    middleinit_prompt,
    middleinit_entry,
    salutation_prompt,
    salutation_entry,
    address1_prompt,
    address1_entry,
    address2_prompt,
    address2_entry,
    city_prompt,
    city_entry,
    state_prompt,
    state_entry,
    zipcode_prompt,
    zipcode_entry,
    dayphone_prompt,
    dayphone_entry,
    evephone_prompt,
    evephone_entry,
    lastdate_prompt,
    lastdate_entry,
    acctnum_prompt,
    acctnum_entry,
    ssnum_prompt,
    ssnum_entry,
    resourceused_prompt,
    resourceused_entry,
    memo_prompt,
    memo_box,
    ok_button,
    cancel_button,
    help_button,
};
} // namespace master_form

} // namespace halvorin::booking
