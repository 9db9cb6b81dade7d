#pragma once
// Fixed-width, blank-padded text fields of the record types, and the numbers some of them
// hold as digits (a slot's date, the lunch times).

#include "platform/format/date.h"
#include "platform/format/time.h"
#include "platform/format/utf8.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace halvorin::data {

// Stores `value` cut (never inside a character) or blank-padded to the field's width.
template <std::size_t N>
void assign(char (&field)[N], std::string_view value) {
    const std::size_t n = platform::format::utf8_fit(value, N);
    std::memcpy(field, value.data(), n);
    std::memset(field + n, ' ', N - n);
}

template <std::size_t N>
void blank(char (&field)[N]) {
    std::memset(field, ' ', N);
}

// The field's text without its trailing blanks.
template <std::size_t N>
std::string_view clipped(const char (&field)[N]) {
    std::string_view s(field, N);
    const auto end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

template <std::size_t N>
bool is_blank(const char (&field)[N]) {
    return clipped(field).empty();
}

// A number written as its decimal digits, left-aligned and blank-padded ("72687     ").
void assign_digits(char* field, std::size_t width, std::int64_t value);
template <std::size_t N>
void assign_digits(char (&field)[N], std::int64_t value) {
    assign_digits(field, N, value);
}

// The number that a digits field holds, read as the runtime reads text (0 when blank).
std::int64_t digits_value(const char* field, std::size_t width);
template <std::size_t N>
std::int64_t digits_value(const char (&field)[N]) {
    return digits_value(field, N);
}

} // namespace halvorin::data
