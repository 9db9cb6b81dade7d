/*
 * Reads and writes typed field values in raw record structs, using a table of byte offsets, sizes
 * and types that the constructor checks once. Reads go from get() to text() or number() by the
 * field's type. Writes go from set() to set_text() or set_number(), which pass the value to each
 * other when its kind and the field's differ. Numbers are copied with memcpy, so a field need not
 * be aligned. A Layout holds no record: callers pass memory of at least record_size bytes, and a
 * field index out of range throws from field().
 */
#include "platform/db/layout.h"

#include "platform/format/utf8.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace platform::db {

namespace {

bool is_identifier(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s) {
        // std::isalnum is defined only for unsigned char values and EOF, so a negative plain char
        // has to be converted first.
        auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '_')
            return false;
    }
    return true;
}

const char* at(const void* record, const Field& f) {
    return static_cast<const char*>(record) + f.offset;
}
char* at(void* record, const Field& f) {
    return static_cast<char*>(record) + f.offset;
}

bool text_type(FieldType t) {
    return t == FieldType::String || t == FieldType::Memo;
}

// Skips blanks and tabs, takes one sign, then reads digits up to the first other character: "
// -12abc" gives -12 and "abc" gives 0.
std::int64_t leading_integer(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    std::int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        // The limit leaves room for one more digit of up to 9, so the multiplication cannot
        // overflow; the digits that follow are ignored.
        if (v > (INT64_MAX - 9) / 10)
            break;
        v = v * 10 + (s[i] - '0');
    }
    return negative ? -v : v;
}

} // namespace

// The result is a view into the caller's storage and lives no longer than it; text of blanks only
// gives an empty view.
std::string_view clip(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ')
        --n;
    return text.substr(0, n);
}

bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view Layout::bare_name(std::string_view full_name) {
    auto colon = full_name.find(':');
    return colon == std::string_view::npos ? full_name : full_name.substr(colon + 1);
}

Layout::Layout(std::string prefix, std::size_t record_size, std::vector<Field> fields)
    : prefix_(std::move(prefix))
    , record_size_(record_size)
    , fields_(std::move(fields)) {
    if (!is_identifier(prefix_))
        throw std::invalid_argument("record prefix must be letters, digits or _: " + prefix_);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const Field& f = fields_[i];
        auto colon = f.name.find(':');
        // is_identifier rejects an empty name before front() is called on it. A leading underscore
        // is refused because describe_schema adds a column "_pos" of its own beside the fields.
        if (colon == std::string::npos || !equal_nocase(f.name.substr(0, colon), prefix_) ||
            !is_identifier(bare_name(f.name)) || bare_name(f.name).front() == '_')
            throw std::invalid_argument("field name must be " + prefix_ + ":NAME: " + f.name);
        if (f.size == 0 || f.offset + f.size > record_size_)
            throw std::invalid_argument("field outside the record: " + f.name);
        // Case is ignored here because find() ignores it too: two names differing only in case
        // would leave the second out of reach.
        for (std::size_t j = 0; j < i; ++j)
            if (equal_nocase(fields_[j].name, f.name))
                throw std::invalid_argument("field named twice: " + f.name);
    }
}

int Layout::find(std::string_view name) const {
    bool full = name.find(':') != std::string_view::npos;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        std::string_view candidate =
            full ? std::string_view(fields_[i].name) : bare_name(fields_[i].name);
        if (equal_nocase(candidate, name))
            return static_cast<int>(i);
    }
    return -1;
}

void Layout::clear(void* record) const {
    // Zeroing the whole record also covers the padding between members; text fields are then
    // blanked over the zeros.
    std::memset(record, 0, record_size_);
    for (const Field& f : fields_)
        if (text_type(f.type))
            std::memset(at(record, f), ' ', f.size);
}

bool Layout::is_text(int field) const {
    return text_type(this->field(field).type);
}

std::string_view Layout::text(int index, const void* record) const {
    const Field& f = field(index);
    if (!text_type(f.type))
        return {};
    const char* p = at(record, f);
    std::size_t n = 0;
    while (n < f.size && p[n] != '\0')
        ++n;
    return clip(std::string_view(p, n));
}

std::int64_t Layout::number(int index, const void* record) const {
    const Field& f = field(index);
    const char* p = at(record, f);
    switch (f.type) {
    case FieldType::Byte: {
        std::uint8_t v;
        std::memcpy(&v, p, 1);
        return v;
    }
    case FieldType::Short: {
        std::int16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::Long: {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    default:
        return 0;
    }
}

void Layout::set_text(int index, void* record, std::string_view value) const {
    const Field& f = field(index);
    if (!text_type(f.type)) {
        set_number(index, record, leading_integer(value));
        return;
    }
    char* p = at(record, f);
    // The count must not exceed the width, as the padding below fills f.size - n bytes: "Abc" in a
    // width of 5 is 3 bytes and 2 blanks.
    const std::size_t n = format::utf8_fit(value, f.size);
    std::memcpy(p, value.data(), n);
    std::memset(p + n, ' ', f.size - n);
}

void Layout::set_number(int index, void* record, std::int64_t value) const {
    const Field& f = field(index);
    char* p = at(record, f);
    switch (f.type) {
    case FieldType::Byte: {
        // Only the low 8 bits are kept: 300 is stored as 44.
        auto v = static_cast<std::uint8_t>(value);
        std::memcpy(p, &v, 1);
        break;
    }
    case FieldType::Short: {
        auto v = static_cast<std::int16_t>(value);
        std::memcpy(p, &v, 2);
        break;
    }
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::Long: {
        auto v = static_cast<std::int32_t>(value);
        std::memcpy(p, &v, 4);
        break;
    }
    default:
        // Only text types get here, and set_text() calls back only for the other types, so the two
        // cannot recurse endlessly.
        set_text(index, record, std::to_string(value));
    }
}

Value Layout::get(int index, const void* record) const {
    if (is_text(index))
        return std::string(text(index, record));
    return number(index, record);
}

void Layout::set(int index, void* record, const Value& value) const {
    if (const auto* s = std::get_if<std::string>(&value))
        set_text(index, record, *s);
    else
        set_number(index, record, std::get<std::int64_t>(value));
}

bool Layout::same(int index, const void* a, const void* b) const {
    if (is_text(index))
        return text(index, a) == text(index, b);
    return number(index, a) == number(index, b);
}

// Compares field by field instead of with memcmp, so padding bytes and the kind of text filler
// make no difference.
bool Layout::same_record(const void* a, const void* b) const {
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (!same(static_cast<int>(i), a, b))
            return false;
    return true;
}

} // namespace platform::db
