#pragma once
// The holidays file's browse and its update form. The slot generator writes a holiday
// marker slot on every day this file lists, so the browse is where those days are kept.
//
//     shell::start_procedure("brwholiday", 25000); // the administrative menu
//
// The form recalls with Ctrl+' the last holiday saved with OK in this run, on any thread.

namespace halvorin::maintenance {

void brwholiday();
void UpdateHoliday();

namespace holidays_browse {
inline constexpr const char* title = "Browse the Holiday File";
enum : int {
    list = 1,
    insert_button,
    change_button,
    delete_button,
    sheet,
    tab,
    print_button,
    close_button,
    help_button,
};
} // namespace holidays_browse

namespace holidays_form {
inline constexpr const char* title = "Update the Holiday File";
inline constexpr const char* insert_title = "Adding a Holiday Record";
inline constexpr const char* change_title = "Changing a Holiday Record";
enum : int {
    sheet = 1,
    general_tab,
    name_prompt,
    name_entry,
    date_prompt,
    date_entry,
    ok_button,
    cancel_button,
    help_button,
};
} // namespace holidays_form

} // namespace halvorin::maintenance
