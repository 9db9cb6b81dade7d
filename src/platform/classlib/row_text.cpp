/*
 * Turns a record's field into text or a list cell and compares a text with a prefix. Fields are
 * taken as strings or 64-bit integers.
 */
#include "platform/classlib/row_text.h"

#include <cctype>
#include <cstdint>
#include <variant>

namespace platform::classlib {

std::string field_text(const db::Layout& layout, int field, const void* record) {
    db::Value v = layout.get(field, record);
    if (const auto* s = std::get_if<std::string>(&v)) {
        return *s;
    }
    return std::to_string(std::get<std::int64_t>(v));
}

ui::Value field_cell(const db::Layout& layout, int field, const void* record) {
    db::Value v = layout.get(field, record);
    if (const auto* s = std::get_if<std::string>(&v)) {
        return ui::Value(*s);
    }
    return ui::Value(static_cast<double>(std::get<std::int64_t>(v)));
}

// An empty prefix matches any text. The casts matter: std::toupper() is undefined for most
// negative values, which bytes above 127 can have as plain char.
bool begins_nocase(std::string_view text, std::string_view prefix) {
    if (prefix.size() > text.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(text[i])) !=
            std::toupper(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

} // namespace platform::classlib
