/*
 * Converts values between text and number and decides which count as true. Reading goes through
 * parse_number, which trims blanks with clip and then scans strictly; writing goes through
 * format_number. A text that spells no number reads as 0, so callers of as_number cannot tell it
 * from a real zero.
 */
#include "platform/expr/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace platform::expr {

// The result points into the caller's characters and must not outlive them. Only spaces are cut,
// not tabs.
std::string_view clip(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ')
        --end;
    return text.substr(0, end);
}

bool parse_number(std::string_view text, double& out) {
    std::size_t begin = 0;
    while (begin < text.size() && text[begin] == ' ')
        ++begin;
    text = clip(text.substr(begin));
    if (text.empty()) {
        out = 0;
        return true;
    }
    // Only [sign] digits [. digits]: no exponents, hex or "inf", so that a number is what
    // an operator would read it as.
    std::size_t i = 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    std::size_t digits = 0;
    std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
            ++digits;
        }
    }
    // At least one digit is needed and nothing may follow, so "5." and ".5" pass while "-", "."
    // and "12a" fail.
    if (digits == 0 || i != text.size())
        return false;
    double value = 0;
    // Starts after the sign because from_chars does not accept a leading plus.
    auto [ptr, ec] = std::from_chars(text.data() + start, text.data() + i, value);
    if (ec != std::errc() || ptr != text.data() + i)
        return false;
    out = negative ? -value : value;
    return true;
}

std::string format_number(double n) {
    if (!std::isfinite(n))
        return "0";
    if (n == 0)
        return "0"; // also for -0
    if (std::fabs(n) < 1e15 && n == std::trunc(n)) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.0f", n);
        return buffer;
    }
    char buffer[40];
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 comes out as "0.3".
    std::snprintf(buffer, sizeof buffer, "%.15g", n);
    return buffer;
}

double Value::as_number() const {
    if (kind_ == Kind::Number)
        return number_;
    double n = 0;
    if (kind_ == Kind::Text && parse_number(text_, n))
        return n;
    return 0;
}

std::string Value::as_text() const {
    if (kind_ == Kind::Number)
        return format_number(number_);
    return text_;
}

bool Value::is_true() const {
    switch (kind_) {
    case Kind::Number:
        return number_ != 0;
    case Kind::Text:
        // The text "0" is therefore true, although the number 0 is false.
        return !clip(text_).empty();
    case Kind::Error:
        return false;
    }
    return false;
}

} // namespace platform::expr
