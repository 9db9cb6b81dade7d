#pragma once
// The people file's browse and its update form.
//
// BrowsePeople lists every person by last name, queries by example and hands its filter to
// the people listing. UpdatePeople edits one person in the people buffer that all threads
// share; the browse runs it, and so does a calling form's person combo to add a person with
// the typed last name already filled in (insert request, record primed by the caller).

#include <string>

namespace halvorin::maintenance {

void BrowsePeople();
void UpdatePeople();

namespace people_browse {
inline constexpr const char* title = "Browse the People File";
enum : int {
    list = 1,
    print_button,
    insert_button,
    change_button,
    delete_button,
    sheet,
    tab,
    close_button,
    help_button,
    query_button,
};
} // namespace people_browse

namespace people_form {
inline constexpr const char* title = "Update the People File";
enum : int {
    sheet = 1,
    general_tab,
    id_entry = 4,
    dayphone_entry = 6,
    evephone_entry = 8,
    salutation_spin = 10,
    firstname_entry = 12,
    middleinitial_entry = 14,
    lastname_entry = 16,
    namesuffix_entry = 18,
    companyname_entry = 20,
    title_entry = 22,
    address1_entry = 24,
    faxnumber_entry = 26,
    address2_entry = 28,
    city_entry = 30,
    state_entry = 32,
    zipcode_entry = 34,
    optional_group = 35,
    birthdate_entry = 37,
    sex_spin = 39,
    ssnum_entry = 41,
    lastappointment_entry = 43,
    resourceused_entry = 45,
    notes_tab = 46,
    notes_box,
    notes_firstname_entry,
    notes_lastname_entry,
    ok_button,
    cancel_button,
    help_button,
};
} // namespace people_form

} // namespace halvorin::maintenance
