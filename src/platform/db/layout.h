#pragma once
// Record layouts: a field table that describes a plain record struct once, so that the
// engine, the views and the expression evaluator read and write any record generically.
//
// A record struct holds fixed-width text as `char name[N]` (blank padded, no terminator),
// dates as `std::int32_t` day serials, times as `std::int32_t` standard times, and small
// numbers as `std::uint8_t`, `std::int16_t` or `std::int32_t`. Memos are text arrays too.
//
//     struct Holiday { char name[20]; std::int32_t date; };
//     const Layout holiday_layout = make_layout<Holiday>("HOL", {
//         string_field("HOL:NAME", &Holiday::name),
//         date_field("HOL:DATE", &Holiday::date)});

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace platform::db {

enum class FieldType {
    String, // STRING(n): fixed width, blank padded, compared without trailing blanks
    Memo,   // memo text of n characters, stored with the record, never part of a key
    Date,   // day serial (int32), 0 = no date
    Time,   // standard time (int32), 0 = no time
    Byte,   // unsigned 8-bit
    Short,  // signed 16-bit
    Long,   // signed 32-bit
};

struct Field {
    std::string name; // full name with prefix, e.g. "DAT:LASTNAME"
    FieldType type = FieldType::String;
    std::size_t size = 0;   // bytes in the record; the width for String and Memo
    std::size_t offset = 0; // byte offset in the record struct
};

// A field value outside a record: numbers for numeric fields, text (without trailing
// blanks) for String and Memo fields.
using Value = std::variant<std::int64_t, std::string>;

class Layout {
public:
    // Throws std::invalid_argument when a name is not PREFIX:NAME with letters, digits and
    // underscores, when two fields share a name, or a field lies outside the record.
    Layout(std::string prefix, std::size_t record_size, std::vector<Field> fields);

    const std::string& prefix() const { return prefix_; }
    std::size_t record_size() const { return record_size_; }
    const std::vector<Field>& fields() const { return fields_; }
    const Field& field(int index) const { return fields_.at(static_cast<std::size_t>(index)); }

    // Index of a field by full name ("DAT:DATE") or bare name ("DATE"), ignoring case;
    // -1 when the layout has no such field.
    int find(std::string_view name) const;

    // The field's name without its prefix ("DATE"): the column name in the data file.
    static std::string_view bare_name(std::string_view full_name);

    // Text blank, numbers, dates and times zero.
    void clear(void* record) const;

    // Text of a String or Memo field without its trailing blanks (a NUL also ends it).
    std::string_view text(int field, const void* record) const;
    // Numeric value of a numeric field (0 for text fields).
    std::int64_t number(int field, const void* record) const;
    // Text stored cut (never inside a character) or blank-padded to the width; numbers
    // stored as the field's type (out-of-range values wrap as the C++ conversion does).
    void set_text(int field, void* record, std::string_view value) const;
    void set_number(int field, void* record, std::int64_t value) const;

    Value get(int field, const void* record) const;
    // A text for a numeric field is read as a leading integer; a number for a text field
    // is written as its decimal digits.
    void set(int field, void* record, const Value& value) const;

    bool is_text(int field) const;
    // Same value in both records (text compared without trailing blanks).
    bool same(int field, const void* a, const void* b) const;
    bool same_record(const void* a, const void* b) const;

private:
    std::string prefix_;
    std::size_t record_size_;
    std::vector<Field> fields_;
};

namespace detail {
template <class R, class M>
std::size_t member_offset(M R::*member) {
    static_assert(std::is_standard_layout_v<R>, "record types are plain structs");
    union Probe {
        char none;
        R record;
        Probe()
            : none() {}
        ~Probe() {}
    } probe;
    return static_cast<std::size_t>(reinterpret_cast<const char*>(&(probe.record.*member)) -
                                    reinterpret_cast<const char*>(&probe.record));
}
} // namespace detail

template <class R, std::size_t N>
Field string_field(std::string name, char (R::*member)[N]) {
    return {std::move(name), FieldType::String, N, detail::member_offset(member)};
}
template <class R, std::size_t N>
Field memo_field(std::string name, char (R::*member)[N]) {
    return {std::move(name), FieldType::Memo, N, detail::member_offset(member)};
}
template <class R>
Field date_field(std::string name, std::int32_t R::*member) {
    return {std::move(name), FieldType::Date, 4, detail::member_offset(member)};
}
template <class R>
Field time_field(std::string name, std::int32_t R::*member) {
    return {std::move(name), FieldType::Time, 4, detail::member_offset(member)};
}
template <class R>
Field byte_field(std::string name, std::uint8_t R::*member) {
    return {std::move(name), FieldType::Byte, 1, detail::member_offset(member)};
}
template <class R>
Field short_field(std::string name, std::int16_t R::*member) {
    return {std::move(name), FieldType::Short, 2, detail::member_offset(member)};
}
template <class R>
Field long_field(std::string name, std::int32_t R::*member) {
    return {std::move(name), FieldType::Long, 4, detail::member_offset(member)};
}

template <class R>
Layout make_layout(std::string prefix, std::vector<Field> fields) {
    return Layout(std::move(prefix), sizeof(R), std::move(fields));
}

// Text helpers shared by the engine and its callers.
std::string_view clip(std::string_view text); // without trailing blanks
bool equal_nocase(std::string_view a, std::string_view b);

} // namespace platform::db
