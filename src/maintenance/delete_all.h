#pragma once
// The delete-all functions: each empties one data file from a small confirmation window of
// its own ("OK" deletes at once, "Cancel" closes with nothing changed). `cleanopid` keeps
// the built-in operator and deletes the other operators; the rest empty their file.
//
//     shell::start_procedure("cleanints1", 25000); // the administrative menu
//
// A failure shows the stop box with the file driver's text: Abort ends the program, Ignore
// closes the window with the file as it was. Nothing reports success.

namespace halvorin::maintenance {

void cleanints1();     // the slots file, "dates.tps"
void cleansetup();     // the setups file, "RSetup.tps"
void cleanopid();      // the operators file, "opid.tps", keeping the built-in operator
void cleanpeople();    // the people file, "people.tps"
void cleanreason();    // the reasons file, "reasons.tps"
void clearresources(); // the resources file, "resources.tps"

namespace delete_all {
inline constexpr const char* please_wait = "Please Wait...";
inline constexpr const char* ok_hint = "Begins Deletion Process";
inline constexpr const char* cancel_hint = "Cancels Window";
// cleanopid without the installation's built-in logon deletes nothing.
inline constexpr const char* no_built_in_caption = "Operators Not Deleted";
inline constexpr const char* no_built_in_text =
    "The built-in operator's logon is not set in the installation settings.|No operator was "
    "deleted, so that someone can still log on.";
// Controls: the text lines from 1, then OK, Cancel and the status entry.
inline constexpr int ok_button(int text_lines) {
    return text_lines + 1;
}
inline constexpr int cancel_button(int text_lines) {
    return text_lines + 2;
}
inline constexpr int status_entry(int text_lines) {
    return text_lines + 3;
}
} // namespace delete_all

} // namespace halvorin::maintenance
