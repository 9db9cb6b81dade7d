/*
 * Checks the conversions between numbers and plain text: number_to_text writes digits,
 * text_to_integer and text_to_real read them back, and deformat_plain strips decoration from a
 * text. The two readers run over one shared table, so they have to agree on where reading stops.
 * Results outside the range of the target type have a test of their own; they are clamped to its
 * nearest limit, or to zero when they are too small.
 */
#include "platform/format/number.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace platform::format {
namespace {

constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();

// Reals come out without an exponent, so 1e20 is a one and twenty zeros. 1.005 has no exact
// double, yet the text must be the short form and not the long digits of the stored value. NaN and
// negative zero both give "0".
TEST(NumberToText, LeftAlignedDigits) {
    EXPECT_EQ(number_to_text(std::int64_t{72687}), "72687");
    EXPECT_EQ(number_to_text(std::int64_t{0}), "0");
    EXPECT_EQ(number_to_text(std::int64_t{-5}), "-5");
    EXPECT_EQ(number_to_text(int64_min), "-9223372036854775808");
    EXPECT_EQ(number_to_text(1.5), "1.5");
    EXPECT_EQ(number_to_text(72687.0), "72687");
    EXPECT_EQ(number_to_text(-0.25), "-0.25");
    EXPECT_EQ(number_to_text(1e20), "100000000000000000000");
    EXPECT_EQ(number_to_text(9e35), "9" + std::string(35, '0'));
    EXPECT_EQ(number_to_text(1.005), "1.005");
    EXPECT_EQ(number_to_text(0.001), "0.001");
    EXPECT_EQ(number_to_text(-123.25), "-123.25");
    EXPECT_EQ(number_to_text(5e-324).substr(0, 6), "0.0000");
    EXPECT_EQ(number_to_text(std::nan("")), "0");
    EXPECT_EQ(number_to_text(-0.0), "0");
}

// The exponent applies before the fraction is cut off: "1.5E2" is 150 as an integer, while "2e-1"
// is 0.2 and becomes 0. The cut goes toward zero, so "-1.9" gives -1.
TEST(TextToNumber, ReadsUpToTheFirstCharacterThatDoesNotFit) {
    struct Case {
        const char* text;
        std::int64_t integer;
        double real;
    };
    const Case cases[] = {
        {"00123", 123, 123},
        {"12AB", 12, 12},
        {"A12", 0, 0},
        {"", 0, 0},
        {"     ", 0, 0},
        {"  -42", -42, -42},
        {"+7", 7, 7},
        {"- 7", 0, 0}, // no blank between sign and digits
        {"-", 0, 0},
        {"1.9", 1, 1.9},
        {"-1.9", -1, -1.9},
        {"1,5", 1, 1.5}, // a comma is a decimal point too
        {".5", 0, 0.5},
        {"5.", 5, 5},
        {"1.2.3", 1, 1.2},
        {"1e3", 1000, 1000},
        {"1.5E2", 150, 150},
        {"2e-1", 0, 0.2},
        {"1e+2", 100, 100},
        {"1e", 1, 1}, // an exponent without digits is not read
        {"1e-", 1, 1},
        {"E5", 0, 0},
        {"4320001   ", 4320001, 4320001},
        {"72687     ", 72687, 72687},
        {"000000000000000000000000000001", 1, 1},
        {"0.000", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(text_to_integer(c.text), c.integer);
        EXPECT_DOUBLE_EQ(text_to_real(c.text), c.real);
    }
}

TEST(TextToNumber, SixtyFourBitRangeSaturates) {
    EXPECT_EQ(text_to_integer("9223372036854775807"), int64_max);
    EXPECT_EQ(text_to_integer("9223372036854775808"), int64_max);
    EXPECT_EQ(text_to_integer("99999999999999999999999"), int64_max);
    EXPECT_EQ(text_to_integer("-9223372036854775808"), int64_min);
    EXPECT_EQ(text_to_integer("-9223372036854775809"), int64_min);
    EXPECT_EQ(text_to_integer("1e400"), int64_max);
    EXPECT_EQ(text_to_integer("-1e19"), int64_min);
    EXPECT_EQ(text_to_integer("9.223372036854775807e18"), int64_max);
    EXPECT_EQ(text_to_integer("1e-400"), 0);
    // The exponent itself has twenty digits and exceeds 64 bits, so reading it must saturate as
    // well.
    EXPECT_EQ(text_to_integer("1e99999999999999999999"), int64_max);
    // Reals stop at the largest finite double; infinity would fail here.
    EXPECT_EQ(text_to_real("1e400"), std::numeric_limits<double>::max());
    EXPECT_EQ(text_to_real("-1e400"), -std::numeric_limits<double>::max());
    EXPECT_EQ(text_to_real("1e-400"), 0.0);
}

// A comma is dropped here, whereas the readers above take it for a decimal point. Dropped
// characters leave no gap, so the digits around them join up: "1e5e-6" becomes "1e56".
TEST(DeformatPlain, KeepsOnlyWhatANumberNeeds) {
    struct Case {
        const char* text;
        const char* plain;
    };
    const Case cases[] = {
        {"123-45-6789", "123456789"},
        {"(555) 123-4567", "5551234567"},
        {"-12-3", "-123"}, // only a minus in first position stays
        {" -5", "-5"},
        {"1.2.3", "1.23"},  // only the first period
        {"1e-5", "1e-5"},   // a sign right after the E stays
        {"1e5e-6", "1e56"}, // a second E and the sign after it go
        {"1,234", "1234"},
        {"+5", "5"},
        {"abc", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(deformat_plain(c.text), c.plain) << c.text;
}

} // namespace
} // namespace platform::format
