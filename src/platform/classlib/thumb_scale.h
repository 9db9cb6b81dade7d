#pragma once
// Thumb scales: where a record lies in its order, as a percentage from 0 to 100, taken from
// one field of the order's key. A browse places its scroll thumb by it (and moves to the
// thumb's place through value_at), a process shows its progress by it.

#include "platform/db/layout.h"

#include <string>
#include <string_view>

namespace platform::classlib {

class ThumbScale {
public:
    explicit ThumbScale(std::string field)
        : field_(std::move(field)) {}
    virtual ~ThumbScale() = default;

    // The field the scale reads ("DAT:RESOURCENAME").
    const std::string& field() const { return field_; }

    // 0 to 100 for the record; 0 when the layout has no such field.
    int percent(const db::Layout& layout, const void* record) const;
    // The field's value that lies at a thumb position, for a locator.
    virtual db::Value value_at(int percent) const = 0;

protected:
    virtual int percent_of(const db::Value& value) const = 0;

private:
    std::string field_;
};

// By the first characters of a text, over an alphabet: letters (A to Z), digits and
// letters, or digits (for keys that hold numbers as digits). Letter case does not count;
// characters outside the alphabet take the nearest place in it.
class TextThumbScale : public ThumbScale {
public:
    enum class Alphabet { letters, letters_and_digits, digits };

    explicit TextThumbScale(std::string field, Alphabet alphabet = Alphabet::letters);

    // The first and last values of a list: the places then spread between them, after the
    // characters both begin with, so that a list whose keys share their first characters
    // still moves its thumb. Without a range the whole alphabet spans the scale.
    void set_range(std::string_view low, std::string_view high);

    int percent_of_text(std::string_view text) const;
    db::Value value_at(int percent) const override;

protected:
    int percent_of(const db::Value& value) const override;

private:
    // 0 to 1 by the first characters after `skip` of a text in upper case.
    double place(std::string_view text, std::size_t skip) const;

    std::string alphabet_;
    bool ranged_ = false;
    std::string prefix_; // what the range's ends begin with, in upper case
    double low_ = 0;
    double high_ = 0;
};

// By a number between a low and a high value (dates, numbers). A browse sets the range from
// the first and last rows of its order.
class NumberThumbScale : public ThumbScale {
public:
    explicit NumberThumbScale(std::string field, double low = 0, double high = 0);

    void set_range(double low, double high);
    double low() const { return low_; }
    double high() const { return high_; }

    int percent_of_number(double value) const;
    db::Value value_at(int percent) const override;

protected:
    int percent_of(const db::Value& value) const override;

private:
    double low_;
    double high_;
};

} // namespace platform::classlib
