#pragma once
// The booking form and the booking stamp.
//
// Updateintdate shows the slot in this thread's slot buffer, lets the operator pick the
// person and the reason from their files, and on completion stamps and writes the slot. The
// open-slot browses call it with the request change or delete; it answers through
// PendingResponse. stampbooking marks the slot in the buffer as booked by the logged-on
// operator; the history and complete-access forms run it too.

#include "maintenance/memo_stamp.h"

#include <string>

namespace halvorin::booking {

void Updateintdate();
void stampbooking();

// The text a blank memo gets when it receives the focus, as a person's notes get it.
using maintenance::memo_stamp;

// Registers "Updateintdate" in the procedure registry, where the open-slot browses find it.
void register_booking_form();

namespace booking_form {
inline constexpr const char* title = "Set An Appointment";
inline constexpr const char* procedure = "Updateintdate";
inline constexpr const char* increased_text =
    "You have increased the appointment time. You must delete the records whose time will be "
    "overlapped by this appointment.";
inline constexpr const char* increased_caption = "NOTICE";
enum : int {
    sheet = 1,
    general_tab,
    reason_prompt,
    reason_combo,
    lastname_prompt,
    lastname_combo,
    firstname_prompt,
    firstname_entry,
    middleinit_prompt,
    middleinit_entry,
    salutation_prompt,
    salutation_entry,
    companyname_prompt,
    companyname_entry,
    title_prompt,
    title_entry,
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
    faxnumber_prompt,
    faxnumber_entry,
    acctnum_prompt,
    acctnum_entry,
    ssnum_prompt,
    ssnum_entry,
    date_prompt,
    date_entry,
    day_entry,
    memo_prompt,
    memo_box,
    time_prompt,
    time_entry,
    duration_prompt,
    duration_entry,
    resource_prompt,
    resource_entry,
    ok_button,
    cancel_button,
    help_button,
    lastdate_prompt,
    lastdate_entry,
    resourceused_prompt,
    resourceused_entry,
};
} // namespace booking_form

} // namespace halvorin::booking
