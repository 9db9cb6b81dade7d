#pragma once
// The booked appointments from today on (changeappts, F7), their change form (chgappt2) and
// the form's erase confirmation (erasedata).
//
//     booking::register_changeappts();      // at start-up, before the frame opens
//     shell::run_procedure("changeappts");  // the F7 gate, on its own thread
//
// The form edits the slot in this thread's slot buffer; OK runs releaseappt, which stamps
// the operator and, when the last name has been blanked, frees the slot and gives it its
// setup link back. A row read before another station changed or deleted its slot is never
// handed to the form: the browse refuses it with a message and reloads.

namespace halvorin::booking {

namespace changeappts_window {
inline constexpr const char* title = "Change An Appointment or Enter Additional Data";
inline constexpr const char* procedure = "changeappts";
enum : int {
    sheet = 1,
    tab,
    list,
    find_button,
    select_button, // hidden: the browse is never opened for selection
    change_button,
    close_button,
    help_button,
};
} // namespace changeappts_window

namespace chgappt2_form {
inline constexpr const char* title = "Change An Appointment";
inline constexpr const char* procedure = "chgappt2";
inline constexpr const char* insert_refused = "This form cannot be used to insert a record";
inline constexpr const char* delete_refused = "This form cannot be used to delete a record";
inline constexpr const char* refused_caption = "Invalid Request";
enum : int {
    sheet = 1,
    tab,
    lastname_prompt,
    lastname_entry,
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
    zipcode_prompt,
    zipcode_entry,
    dayphone_prompt,
    dayphone_entry,
    evephone_prompt,
    evephone_entry,
    city_prompt,
    city_entry,
    state_prompt,
    state_entry,
    acctnum_prompt,
    acctnum_entry,
    keptappt_prompt,
    keptappt_entry,
    opid_prompt,
    opid_entry,
    ssnum_prompt,
    ssnum_entry,
    day_entry,
    memo_prompt,
    memo_box,
    date_prompt,
    date_entry,
    time_prompt,
    time_entry,
    resource_prompt,
    resource_entry,
    reason_prompt,
    reason_entry,
    erase_button,
    ok_button,
    cancel_button,
    help_button,
};
} // namespace chgappt2_form

namespace erasedata_window {
inline constexpr const char* title = "Erase Appointment Data?";
inline constexpr const char* procedure = "erasedata";
enum : int { text = 1, ok_button, cancel_button };
} // namespace erasedata_window

// The window procedures; each returns when its window closes.
void changeappts();
void chgappt2();
void erasedata();

// On this thread's slot buffer. releaseappt stamps the operator and, when the last name is
// blank, frees the slot; clearapptperson blanks the six person fields a release clears.
void releaseappt();
void clearapptperson();

// Registers "changeappts" in the procedure registry for the F7 gate.
void register_changeappts();

} // namespace halvorin::booking
