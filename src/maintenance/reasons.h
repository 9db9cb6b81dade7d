#pragma once
// The reasons file's browse and its update form. A calling form's reason combo runs the
// form to add a reason with the typed text already filled in.

namespace halvorin::maintenance {

void BrowseReasons();
void UpdateKeywords();

namespace reasons_browse {
inline constexpr const char* title = "Browse the Reasons File";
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
    query_button,
    print_button,
};
} // namespace reasons_browse

namespace reasons_form {
inline constexpr const char* title = "Update the Reasons File";
enum : int {
    sheet = 1,
    general_tab,
    reason_prompt,
    reason_entry,
    description_prompt,
    description_box,
    ok_button,
    cancel_button,
    help_button,
};
} // namespace reasons_form

} // namespace halvorin::maintenance
