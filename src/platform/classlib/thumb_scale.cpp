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
    , alphabet_(alphabet == Alphabet::letters  ? "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                : alphabet == Alphabet::digits ? "0123456789"
                                               : "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ") {}

namespace {
// Leading blanks dropped, upper case, trailing blanks dropped.
std::string normal(std::string_view text) {
    std::string out;
    for (char ch : text) {
        if (ch == ' ' && out.empty()) {
            continue;
        }
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}
} // namespace

double TextThumbScale::place(std::string_view text, std::size_t skip) const {
    const double base = static_cast<double>(alphabet_.size());
    double fraction = 0;
    double scale = 1;
    for (std::size_t i = skip; i < text.size() && i < skip + significant; ++i) {
        // The first alphabet character at or after this one; past the end counts as the last.
        auto it = std::lower_bound(alphabet_.begin(), alphabet_.end(), text[i]);
        std::size_t at = it == alphabet_.end() ? alphabet_.size() - 1
                                               : static_cast<std::size_t>(it - alphabet_.begin());
        scale /= base;
        fraction += static_cast<double>(at) * scale;
    }
    return fraction;
}

void TextThumbScale::set_range(std::string_view low, std::string_view high) {
    std::string lo = normal(low);
    std::string hi = normal(high);
    std::size_t same = 0;
    while (same < lo.size() && same < hi.size() && lo[same] == hi[same]) {
        ++same;
    }
    prefix_ = lo.substr(0, same);
    low_ = place(lo, same);
    high_ = place(hi, same);
    ranged_ = true;
}

int TextThumbScale::percent_of_text(std::string_view raw) const {
    const std::string text = normal(raw);
    if (ranged_) {
        if (!(high_ > low_)) {
            return 0;
        }
        double at = 0;
        if (text.compare(0, prefix_.size(), prefix_) == 0) {
            at = place(text, prefix_.size());
        } else {
            at = text < prefix_ ? low_ : high_;
        }
        double p = (at - low_) / (high_ - low_) * 100.0;
        return std::clamp(static_cast<int>(std::floor(p + 1e-9)), 0, 100);
    }
    // The last place of the alphabet reaches 100.
    const double base = static_cast<double>(alphabet_.size());
    double top = 1.0 - std::pow(1.0 / base, significant);
    return std::clamp(static_cast<int>(std::floor(place(text, 0) / top * 100.0)), 0, 100);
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
    if (percent <= 0) {
        return ranged_ ? prefix_ : std::string();
    }
    double fraction = std::clamp(percent, 0, 100) / 100.0;
    std::string text;
    int digits = significant - 1;
    if (ranged_) {
        fraction = low_ + (high_ - low_) * fraction;
        text = prefix_;
        digits = significant;
    }
    // Each character rounded down: the text lies at or before the place.
    for (int i = 0; i < digits; ++i) {
        double scaled = fraction * static_cast<double>(base);
        std::size_t at = std::min(base - 1, static_cast<std::size_t>(std::floor(scaled + 1e-9)));
        text += alphabet_[at];
        fraction = std::max(0.0, scaled - static_cast<double>(at));
    }
    // The first place counts as nothing: "82" rather than "8200", which sorts after "820".
    const std::size_t keep = ranged_ ? prefix_.size() : 0;
    while (text.size() > keep && text.back() == alphabet_.front()) {
        text.pop_back();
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
