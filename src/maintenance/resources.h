#pragma once
// The resources file's browse and its update form. A calling form's resource combo runs the
// form to add a resource with the typed name already filled in.

namespace halvorin::maintenance {

void updateresources();
void updresfile();

namespace resources_browse {
inline constexpr const char* title = "Browse the Resources File";
enum : int {
    list = 1,
    insert_button,
    change_button,
    delete_button,
    sheet,
    tab,
    close_button,
    help_button,
    print_button,
    query_button,
};
} // namespace resources_browse

namespace resources_form {
inline constexpr const char* title = "Update the Resources File";
enum : int {
    sheet = 1,
    general_tab,
    name_entry = 4,
    type_entry = 6,
    purpose_entry = 8,
    lunch_start_entry = 10,
    lunch_end_entry = 12,
    ok_button,
    cancel_button,
    help_button,
};
} // namespace resources_form

} // namespace halvorin::maintenance
