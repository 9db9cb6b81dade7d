/*
 * Turns one field of a record into a place from 0 to 100, and a place back into a field value.
 * percent finds the field in the layout and hands its value to the scale's own percent_of: the
 * text scale reads characters as digits of a fraction, the number scale measures between two
 * bounds. value_at goes the other way and gives a value near that place, which need not be one a
 * record holds.
 */
#include "platform/classlib/thumb_scale.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <variant>

namespace platform::classlib {

namespace {
// Characters of a text that count for its place; more are below one percent.
constexpr int significant = 3;
} // namespace

int ThumbScale::percent(const db::Layout& layout, const void* record) const {
    int f = layout.find(field_);
    if (f < 0) {
        return 0;
    }
    return percent_of(layout.get(f, record));
}

TextThumbScale::TextThumbScale(std::string field, Alphabet alphabet)
    : ThumbScale(std::move(field))
    , alphabet_(alphabet == Alphabet::letters ? "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              : "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ") {}

// Characters count like digits after a point: "M" over the letters is 12/26 = 0.4615, so 46. An
// empty or blank text is 0.
int TextThumbScale::percent_of_text(std::string_view text) const {
    const double base = static_cast<double>(alphabet_.size());
    double fraction = 0;
    double scale = 1;
    std::size_t taken = 0;
    for (char ch : text) {
        if (taken == significant) {
            break;
        }
        if (ch == ' ' && taken == 0) {
            continue; // leading blanks
        }
        // The search needs alphabet_ in ascending order, as both alphabets are. A "7" over the
        // letters lands on A, place 0.
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // The first alphabet character at or after c; past the end counts as the last.
        auto it = std::lower_bound(alphabet_.begin(), alphabet_.end(), c);
        std::size_t place = it == alphabet_.end()
                                ? alphabet_.size() - 1
                                : static_cast<std::size_t>(it - alphabet_.begin());
        scale /= base;
        fraction += static_cast<double>(place) * scale;
        ++taken;
    }
    // The last place of the alphabet reaches 100.
    double top = 1.0 - std::pow(1.0 / base, significant);
    return std::clamp(static_cast<int>(std::floor(fraction / top * 100.0)), 0, 100);
}

int TextThumbScale::percent_of(const db::Value& value) const {
    if (const auto* s = std::get_if<std::string>(&value)) {
        return percent_of_text(*s);
    }
    // A number is ranked by its digits as text, not by its size: 42 and 420 share a place.
    return percent_of_text(std::to_string(std::get<std::int64_t>(value)));
}

db::Value TextThumbScale::value_at(int percent) const {
    const std::size_t base = alphabet_.size();
    double fraction = std::clamp(percent, 0, 100) / 100.0;
    if (percent <= 0) {
        return std::string();
    }
    std::string text;
    for (int i = 0; i < significant - 1; ++i) {
        double scaled = fraction * static_cast<double>(base);
        // At 50 over the letters, 0.5 * 26 = 13 is N with nothing left over, so the text is "NA".
        // At 100 scaled equals base, past the end; the limit gives Z and the remainder of 1 gives
        // Z again.
        std::size_t place = std::min(base - 1, static_cast<std::size_t>(std::floor(scaled)));
        text += alphabet_[place];
        fraction = scaled - static_cast<double>(place);
    }
    return text;
}

NumberThumbScale::NumberThumbScale(std::string field, double low, double high)
    : ThumbScale(std::move(field))
    , low_(low)
    , high_(high) {}

void NumberThumbScale::set_range(double low, double high) {
    low_ = std::min(low, high);
    high_ = std::max(low, high);
}

int NumberThumbScale::percent_of_number(double value) const {
    // An empty range, such as the default 0 to 0, would divide by zero.
    if (!(high_ > low_) || !std::isfinite(value)) {
        return 0;
    }
    double p = (value - low_) / (high_ - low_) * 100.0;
    return std::clamp(static_cast<int>(std::floor(p)), 0, 100);
}

int NumberThumbScale::percent_of(const db::Value& value) const {
    if (const auto* n = std::get_if<std::int64_t>(&value)) {
        return percent_of_number(static_cast<double>(*n));
    }
    // stod throws when the text starts with no number or one out of range; both count as 0.
    try {
        return percent_of_number(std::stod(std::get<std::string>(value)));
    } catch (const std::exception&) {
        return 0;
    }
}

db::Value NumberThumbScale::value_at(int percent) const {
    double v = low_ + (high_ - low_) * std::clamp(percent, 0, 100) / 100.0;
    return static_cast<std::int64_t>(std::llround(v));
}

} // namespace platform::classlib
