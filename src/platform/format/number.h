#pragma once
// The runtime's conversions between numbers and text, used wherever a record keeps a number
// as digits (a slot's date, the lunch times) and wherever text is read as a number.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::format {

// Decimal digits, left-aligned, no padding; a leading minus for a negative value.
std::string number_to_text(std::int64_t value);
// Shortest text that reads back as the same value, without exponent: 1.5, -0.25, 72687.
// Non-finite values give "0".
std::string number_to_text(double value);

// Reads the number at the start of `text`: leading blanks, an optional sign, digits with an
// optional decimal point (a period or a comma) and further digits, an optional exponent (E or
// e, optional sign, digits). Reading stops at the first character that does not fit; text that
// does not begin with a number reads as 0. So "00123" is 123, "12AB" is 12, "A12" is 0.
double text_to_real(std::string_view text);

// The same reading with the fraction dropped (toward zero). Values beyond the 64-bit range
// give the nearest end of the range.
std::int64_t text_to_integer(std::string_view text);

// Removes the formatting from a text without a picture: only the digits remain, together with
// a minus sign in first position, the first period, the first E or e, and a plus or minus
// sign right after that E. "123-45-6789" gives "123456789".
std::string deformat_plain(std::string_view text);

} // namespace platform::format
