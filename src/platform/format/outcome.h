#pragma once
// A value or the reason there is none: what deformatting and picture parsing return, so that
// a caller can show the operator what was wrong instead of storing garbage.

#include <optional>
#include <string>
#include <utility>

namespace platform::format {

template <class T>
class Outcome {
public:
    static Outcome success(T value) {
        Outcome result;
        result.value_ = std::move(value);
        return result;
    }
    static Outcome failure(std::string message) {
        Outcome result;
        result.error_ = std::move(message);
        return result;
    }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    const T& value() const { return *value_; }
    T value_or(T fallback) const { return value_ ? *value_ : std::move(fallback); }

    // Empty when ok().
    const std::string& error() const { return error_; }

private:
    Outcome() = default;
    std::optional<T> value_;
    std::string error_;
};

} // namespace platform::format
