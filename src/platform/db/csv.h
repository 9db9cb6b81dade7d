#pragma once
// The comma-separated text form of a record, as the export and import files hold it.
//
// Writing: the fields in layout order, separated by commas, the line ended by CR LF, no
// header. Text is written without its trailing blanks, always in double quotation marks,
// a quotation mark inside it doubled. Numbers are written as signed decimal integers.
//
// Reading: a UTF-8 byte-order mark at the start of the text is skipped. Blanks, tabs and
// carriage returns before a field are skipped. A field that begins with a quotation mark
// runs to its closing quotation mark (across line ends; a doubled mark stands for one; a
// mark never closed ends at the end of the text, and decode tells where it opened); any
// other field runs to the next comma or the end of the line. Whatever follows a field before
// the next comma is skipped, a value longer than its field is cut (never inside a UTF-8
// character), fields past the layout's are ignored, and missing fields stay blank. Lines may
// end with CR LF or LF. Bytes are taken as they stand.

#include "platform/db/layout.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::db::csv {

// One line for `record`, ending with CR LF.
std::string encode(const Layout& layout, const void* record);

// Reads the record that starts at `offset` of `text` into `record` (cleared first) and
// returns the offset of the next record. An offset at or past the end reads nothing and
// returns text.size(). When a quotation mark of the record is never closed, `unclosed`
// (if given) gets its offset; otherwise std::string_view::npos.
std::size_t decode(const Layout& layout, std::string_view text, std::size_t offset, void* record,
                   std::size_t* unclosed = nullptr);

// The physical line (from 1) on which `offset` of `text` stands: every line end before it
// counts, also one inside quotation marks.
std::size_t line_at(std::string_view text, std::size_t offset);

} // namespace platform::db::csv
