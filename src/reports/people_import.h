#pragma once
// The people import: every line of "People.CSV" in the working folder becomes a person in
// the people file.
//
//     shell::start_procedure("preimportpeople", 25000); // the administrative menu
//
// "Import Now" imports the whole file inside that button's handling and closes the window.
// The import is all or nothing: when a line cannot be added (its identity number is already
// in the people file or earlier in the same file, which the people file's unique key does
// not allow), holds text that is not UTF-8, opens a quotation mark it never closes, or the
// import file cannot be read to its end, nothing is kept, the operator is told why (naming
// the line as an editor counts it), and the people file is as it was. A byte-order mark at
// the start of the file is no part of the first person.

#include "data/records.h"

#include <string_view>

namespace halvorin::reports {

// Control numbers of the import window, in description order.
namespace import_window {
inline constexpr int first_text = 1; // texts 1 to 7, then the two footnote lines
inline constexpr int status_entry = 10;
inline constexpr int import_button = 11;
inline constexpr int help_button = 12;
inline constexpr int cancel_button = 13;
} // namespace import_window

inline constexpr std::string_view import_window_title = "Import ASCII People Data File";
inline constexpr std::string_view import_help_topic = "preimportpeople";
inline constexpr std::string_view import_status_text = "Importing. Please wait...";
inline constexpr std::string_view import_error_caption = "Import Error";

// The window procedure of the administrative menu's "Import Data To People File".
void preimportpeople();

// The person of one import line: every field copied, cut or blank-padded to its target;
// the fields the import does not set are blank or zero.
void fill_person(const data::PeopleImport& line, data::People& person);

} // namespace halvorin::reports
