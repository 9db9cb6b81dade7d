#pragma once
// The setups browse: the resource setups whose to date is today or later, by resource, to
// date and from date, with the setup form for insert and change and the delete that takes a
// setup's open slots and markers with it.

namespace halvorin::booking {

void Browsesetup();

// Registers "Browsesetup" in the procedure registry, where the administrative menu finds it.
void register_setup_procedures();

namespace setup_browse {
inline constexpr const char* title = "Browse the Resource Setup File";
inline constexpr const char* procedure = "Browsesetup";
inline constexpr const char* filter = "(set:todate => today())";
enum : int {
    find_prompt = 1,
    find_entry,
    sheet,
    records_tab,
    days_text,
    eliminated_text,
    list,
    insert_button,
    change_button,
    delete_button,
    close_button,
    help_button,
};
} // namespace setup_browse

} // namespace halvorin::booking
