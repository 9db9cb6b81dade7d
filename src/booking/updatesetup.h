#pragma once
// The setup form: one resource's schedule description, posted into open slots from its post
// box and saved with its posting stamp on OK.
//
// Updatesetup edits the setup in this thread's setups buffer with the request in
// PendingRequest (insert, change or delete) and answers through PendingResponse. A delete is
// asked about and carried out without the window opening; the slots that still carry the
// setup's link go with it.

#include <functional>

namespace halvorin::booking {

void Updatesetup();

// The form the resource combo runs to add a resource it does not list, with the insert
// request and the typed name in the resources buffer; the resources form unless replaced.
// An empty function puts the resources form back.
void set_resource_form(std::function<void()> form);

namespace setup_form {
inline constexpr const char* title = "Scheduler Setup File";
inline constexpr const char* procedure = "Updatesetup";
inline constexpr const char* insert_title = "Adding a Setup Record";
inline constexpr const char* change_title = "Changing a Setup Record";
inline constexpr const char* to_before_from = "The \"TO\" Date is earlier than the \"FROM\" Date";
inline constexpr const char* end_before_start =
    "The \"End\" Time is earlier than the \"Start\" Time";
inline constexpr const char* fix_caption = "Please Fix";
inline constexpr const char* please_wait = "Please Wait...";
inline constexpr int notice_x = 113;
inline constexpr int notice_y = 180;
enum : int {
    sheet = 1,
    setup_tab,
    resource_prompt,
    resource_combo,
    from_prompt,
    from_entry,
    to_prompt,
    to_entry,
    start_prompt,
    start_entry,
    end_prompt,
    end_entry,
    interval_prompt,
    interval_entry,
    lunch_start_prompt,
    lunch_start_entry,
    lunch_end_prompt,
    lunch_end_entry,
    check_text,
    eliminate_text,
    schedule_text,
    sunday_box, // Sunday to Saturday: 22 to 28
    monday_box,
    tuesday_box,
    wednesday_box,
    thursday_box,
    friday_box,
    saturday_box,
    status_entry,
    post_box,
    posting_tab,
    posted_prompt,
    posted_entry,
    setup_date_prompt,
    setup_date_entry,
    setup_time_prompt,
    setup_time_entry,
    note_panel,
    first_note_line, // fifteen lines: 39 to 53
    last_note_line = first_note_line + 14,
    timer_image,
    calendar_button,
    ok_button,
    cancel_button,
    help_button,
};
} // namespace setup_form

} // namespace halvorin::booking
