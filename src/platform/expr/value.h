#pragma once
// The values an expression works on: text or number. Dates are day serials and times standard
// times, both numbers. An error value carries why an evaluation failed.

#include <string>
#include <string_view>

namespace platform::expr {

class Value {
public:
    enum class Kind { Number, Text, Error };

    Value() = default;
    static Value number(double n) {
        Value v;
        v.number_ = n;
        return v;
    }
    static Value text(std::string t) {
        Value v;
        v.kind_ = Kind::Text;
        v.text_ = std::move(t);
        return v;
    }
    static Value error(std::string message) {
        Value v;
        v.kind_ = Kind::Error;
        v.text_ = std::move(message);
        return v;
    }

    Kind kind() const { return kind_; }
    bool is_number() const { return kind_ == Kind::Number; }
    bool is_text() const { return kind_ == Kind::Text; }
    bool is_error() const { return kind_ == Kind::Error; }

    // A text reads as the number it spells (blanks around it allowed, blank is 0); a text
    // that spells no number reads as 0.
    double as_number() const;
    // A number is written without trailing zeros ("72687", "1.5").
    std::string as_text() const;
    // Only for text and error values.
    const std::string& raw_text() const { return text_; }
    // Numbers: not zero. Texts: not blank.
    bool is_true() const;

private:
    Kind kind_ = Kind::Number;
    double number_ = 0;
    std::string text_;
};

// The number a text spells, or false when it spells none (blank spells 0).
bool parse_number(std::string_view text, double& out);
std::string format_number(double n);
std::string_view clip(std::string_view text);

} // namespace platform::expr
