/*
 * Converts between numbers and decimal text, with the same result whatever locale the program runs
 * in. Reading has two steps: scan splits the text into a sign, a digit string and the place of the
 * decimal point, then text_to_real or text_to_integer builds the value from these parts, so both
 * accept the same texts. Writing a double takes the shortest digits from std::to_chars and sets
 * the point by hand. Nothing is remembered between calls, and text without a number reads as 0
 * rather than as an error.
 */
#include "platform/format/number.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace platform::format {

namespace {

// Compares against the ASCII digits, so unlike std::isdigit it accepts a negative char, such as a
// UTF-8 byte, without undefined behaviour.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The number at the start of a text, split into its parts. Digits are kept as text so that
// no reading overflows.
struct Scanned {
    bool negative = false;
    // The magnitude is 0.digits times 10^point: "1.5e3" gives "15" with point 4. Zeros after the
    // decimal point stay, so "0.05" gives "05" with point 0. Empty means zero or no number.
    std::string digits;     // integer digits then fraction digits, leading zeros removed
    std::int64_t point = 0; // number of integer digits in `digits` (after the exponent)
};

Scanned scan(std::string_view text) {
    Scanned result;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        result.negative = text[i] == '-';
        ++i;
    }
    std::string digits;
    std::int64_t integer_digits = 0;
    bool any_digit = false;
    while (i < text.size() && is_digit(text[i])) {
        digits += text[i++];
        ++integer_digits;
        any_digit = true;
    }
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        std::size_t j = i + 1;
        while (j < text.size() && is_digit(text[j])) {
            digits += text[j++];
            any_digit = true;
        }
        // ".5" and "5." both count as numbers, but a lone "." has no digit and falls to the test
        // below.
        if (any_digit)
            i = j;
    }
    if (!any_digit)
        return Scanned{};
    std::int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        std::size_t j = i + 1;
        bool exponent_negative = false;
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) {
            exponent_negative = text[j] == '-';
            ++j;
        }
        // An E without digits after it is not an exponent: "12E" reads as 12.
        if (j < text.size() && is_digit(text[j])) {
            while (j < text.size() && is_digit(text[j])) {
                // Anything past a million digits of shift is out of range either way.
                if (exponent < 1'000'000)
                    exponent = exponent * 10 + (text[j] - '0');
                ++j;
            }
            exponent = exponent_negative ? -exponent : exponent;
        }
    }
    // Stops at the decimal point, since zeros behind it carry place value. "00123" drops two
    // zeros, and the point moves from 5 to 3 with them.
    std::size_t leading = 0;
    while (leading < digits.size() && digits[leading] == '0' &&
           static_cast<std::int64_t>(leading) < integer_digits) {
        ++leading;
    }
    result.digits = digits.substr(leading);
    result.point = integer_digits - static_cast<std::int64_t>(leading) + exponent;
    // Zero in any spelling takes the same form as no number, so callers need one test for empty
    // digits and "-0" reads as plain 0.
    if (result.digits.find_first_not_of('0') == std::string::npos) {
        result.digits.clear();
        result.point = 0;
    }
    return result;
}

} // namespace

std::string number_to_text(std::int64_t value) {
    return std::to_string(value);
}

std::string number_to_text(double value) {
    // Zero is handled here for both signs, so negative zero gets no minus.
    if (!std::isfinite(value) || value == 0)
        return "0";
    // The shortest digits that read back as the value, then written out without exponent, so
    // that 9e35 gives a 9 and 35 zeros rather than the binary value's exact expansion.
    char buffer[64];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    if (written.ec != std::errc{})
        return "0";
    const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const std::size_t e = text.find('e');
    std::string digits;
    // Skips the minus and the point of the scientific form; the sign is put back from the value
    // itself.
    for (const char c : text.substr(0, e))
        if (is_digit(c))
            digits += c;
    int exponent = 0;
    // std::from_chars accepts a minus but not a plus, so the plus of "e+04" is stepped over.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    exponent);
    // `digits` is d.ddd times 10^exponent: the point stands after exponent + 1 digits.
    const int point = exponent + 1;
    std::string result = value < 0 ? "-" : "";
    // 0.05 arrives as 5e-02, so the point is -1 and one zero goes between "0." and the 5.
    if (point <= 0) {
        result += "0.";
        result.append(static_cast<std::size_t>(-point), '0');
        result += digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        result += digits;
        result.append(static_cast<std::size_t>(point) - digits.size(), '0');
    } else {
        result += digits.substr(0, static_cast<std::size_t>(point));
        result += '.';
        result += digits.substr(static_cast<std::size_t>(point));
    }
    return result;
}

double text_to_real(std::string_view text) {
    const Scanned scanned = scan(text);
    if (scanned.digits.empty())
        return 0.0;
    // Putting the point before the first digit makes scanned.point the exponent as it stands:
    // "12.5" becomes "0.125e2".
    std::string normal = "0." + scanned.digits + "e" + std::to_string(scanned.point);
    double value = 0;
    const auto read = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    // std::from_chars leaves the value untouched here, so the sign of the exponent decides between
    // the largest double and 0.
    if (read.ec == std::errc::result_out_of_range)
        value = scanned.point > 0 ? std::numeric_limits<double>::max() : 0.0;
    return scanned.negative ? -value : value;
}

std::int64_t text_to_integer(std::string_view text) {
    const Scanned scanned = scan(text);
    if (scanned.digits.empty() || scanned.point <= 0)
        return 0;
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // Clamping here also keeps the loop below to 19 rounds at most.
    if (scanned.point > 19)
        return scanned.negative ? std::numeric_limits<std::int64_t>::min() : max;
    // Up to 19 digits: accumulate as unsigned, which cannot overflow below 10^19 < 2^64.
    std::uint64_t magnitude = 0;
    for (std::int64_t k = 0; k < scanned.point; ++k) {
        const auto index = static_cast<std::size_t>(k);
        // Places past the last digit count as zero: "12e3" has digits "12" and point 5, giving
        // 12000.
        const char digit = index < scanned.digits.size() ? scanned.digits[index] : '0';
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(digit - '0');
    }
    // The lowest value has a magnitude one above the highest, so it is returned directly; negating
    // it after the cast would overflow.
    if (scanned.negative) {
        constexpr std::uint64_t min_magnitude = static_cast<std::uint64_t>(max) + 1;
        if (magnitude >= min_magnitude)
            return std::numeric_limits<std::int64_t>::min();
        return -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > static_cast<std::uint64_t>(max))
        return max;
    return static_cast<std::int64_t>(magnitude);
}

// Unlike scan, this drops a comma instead of taking it as the decimal point: "1,234.50" becomes
// "1234.50".
std::string deformat_plain(std::string_view text) {
    std::string result;
    bool have_period = false;
    bool have_exponent = false;
    bool after_exponent = false;
    for (const char c : text) {
        // The flag lasts for one character, so a sign is kept only directly behind the E.
        const bool was_after_exponent = after_exponent;
        after_exponent = false;
        if (is_digit(c)) {
            result += c;
        } else if (c == '-' && result.empty()) {
            result += c;
        } else if (c == '.' && !have_period) {
            have_period = true;
            result += c;
        } else if ((c == 'E' || c == 'e') && !have_exponent) {
            have_exponent = true;
            after_exponent = true;
            result += c;
        } else if ((c == '+' || c == '-') && was_after_exponent) {
            result += c;
        }
    }
    return result;
}

} // namespace platform::format
