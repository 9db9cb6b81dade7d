#pragma once
// The operators file's browse and its update form. An operator's logon is the password typed
// in the logon window, so both windows show each of its characters as an asterisk.
//
// Both protect the built-in operator record (the logon `BuiltInOperatorLogon`): the browse
// refuses to delete it, and the form keeps its logon unchanged. After every press of the
// browse's Delete button the browse starts `builtinoperatorguard` on a thread of its own.

namespace halvorin::maintenance {

void BrowseOpid();
void UpdateOPID();

namespace opid_browse {
inline constexpr const char* title = "Browse the OPID File";
inline constexpr const char* built_in_text = "The \"Keymarshal\" record cannot be deleted.";
inline constexpr const char* built_in_caption = "PROGRAM HALTED!";
enum : int {
    list = 1,
    select_button,
    insert_button,
    change_button,
    delete_button,
    sheet,
    tab,
    close_button,
    help_button,
};
} // namespace opid_browse

namespace opid_form {
inline constexpr const char* title = "Update the OPID File";
inline constexpr const char* change_title = "Changing an OPID Record";
inline constexpr const char* unchangeable_text = "This record cannot be changed.";
inline constexpr const char* blank_logon_text =
    "An operator needs a log on password.|Please type one before pressing OK.";
inline constexpr const char* blank_logon_caption = "No Password";
enum : int {
    sheet = 1,
    general_tab,
    logon_prompt,
    logon_entry,
    name_prompt,
    name_entry,
    admin_check,
    ok_button,
    cancel_button,
    help_button,
};
} // namespace opid_form

} // namespace halvorin::maintenance
