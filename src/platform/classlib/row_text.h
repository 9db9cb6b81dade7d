#pragma once
// A record's fields as the lists show them and as a typed character looks them up.

#include "platform/db/layout.h"
#include "platform/ui/description.h"

#include <string>
#include <string_view>

namespace platform::classlib {

// The field's text; a number in its digits.
std::string field_text(const db::Layout& layout, int field, const void* record);

// The field as a list cell: a text, or a number the column's picture formats.
ui::Value field_cell(const db::Layout& layout, int field, const void* record);

// Whether `text` begins with `prefix`, letters compared without their case.
bool begins_nocase(std::string_view text, std::string_view prefix);

} // namespace platform::classlib
