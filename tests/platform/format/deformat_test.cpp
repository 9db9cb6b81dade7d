/*
 * Checks how typed text becomes a stored value and how stored values are shown again, for date,
 * time, number and pattern pictures. Reading goes through read_date, read_time or a picture's
 * deformat, which yields a number, and deformat_text, which yields the text to store; format and
 * format_text go the other way. The tests use a fixture that pins the program clock, since
 * two-digit years are read relative to today. Large tables of typed entries cover the accepted and
 * refused forms, and round-trip loops check that what is shown reads back as the same value.
 */
#include "platform/format/clock.h"
#include "platform/format/number.h"
#include "platform/format/picture.h"

#include <gtest/gtest.h>
#include <string>

namespace platform::format {
namespace {

// Typed dates with two-digit years depend on today's year: pin it.
class Deformat : public testing::Test {
protected:
    // With the year at 2026, two-digit years fall between 1947 and 2046; the expected values below
    // depend on that.
    void SetUp() override { set_fixed_clock(date_from_mdy(6, 15, 2026), time_from_hms(10, 0)); }
    // Runs after a failed test too, and also undoes a clock that a test has set for itself.
    void TearDown() override { use_system_clock(); }

    // A function that returns a value cannot use ASSERT, so a bad picture is recorded as a failure
    // and @s1 stands in for it. The test can then go on without asking a failed outcome for its
    // value.
    static Picture picture(const std::string& text) {
        const Outcome<Picture> parsed = Picture::parse(text);
        EXPECT_TRUE(parsed.ok()) << text;
        return parsed.ok() ? parsed.value() : Picture::parse("@s1").value();
    }
};

TEST_F(Deformat, TypedDates) {
    struct Case {
        const char* typed;
        DaySerial serial; // no_date with ok = the blank entry
        bool ok;
    };
    const DaySerial jan5 = date_from_mdy(1, 5, 1999);
    // Several rows mark an edge. 1/1/1801 is serial 4, and the day before it is refused. A month
    // name may be shortened to "jan" or "Sept" but not to "Ja". A year of three digits is refused
    // rather than expanded. The very long month checks that a number too big for an integer is
    // turned down instead of wrapping round to a valid one.
    const Case cases[] = {
        {"1/5/99", jan5, true},
        {"01/05/1999", jan5, true},
        {"1-5-1999", jan5, true},
        {"1.5.1999", jan5, true},
        {" 1/05/1999", jan5, true}, // what @D2 shows
        {" 1/05/99 ", jan5, true},
        {"1 5 1999", jan5, true},
        {"January 5, 1999", jan5, true},
        {"jan 5 1999", jan5, true},
        {"5 JANUARY 1999", jan5, true},
        {"Sept 30, 2024", date_from_mdy(9, 30, 2024), true},
        {"1/1/1801", 4, true},
        {"12/31/9999", last_valid_date, true},
        {"2/29/2024", date_from_mdy(2, 29, 2024), true},
        {"2/29/2000", date_from_mdy(2, 29, 2000), true},
        {"", no_date, true},
        {"     ", no_date, true},
        // two-digit years: from 79 years back to 20 years ahead of 2026
        {"1/1/00", date_from_mdy(1, 1, 2000), true},
        {"1/1/0", date_from_mdy(1, 1, 2000), true},
        {"1/1/46", date_from_mdy(1, 1, 2046), true},
        {"1/1/47", date_from_mdy(1, 1, 1947), true},
        {"1/1/26", date_from_mdy(1, 1, 2026), true},
        // invalid
        {"2/29/2023", no_date, false},
        {"2/29/1900", no_date, false},
        {"4/31/2024", no_date, false},
        {"13/1/1999", no_date, false},
        {"0/1/1999", no_date, false},
        {"1/0/1999", no_date, false},
        {"1/32/1999", no_date, false},
        {"12/31/1800", no_date, false},
        {"1/1/10000", no_date, false},
        {"1/5/199", no_date, false},
        {"1/5", no_date, false},
        {"1/5/99/3", no_date, false},
        {"abc", no_date, false},
        {"Foo 5, 1999", no_date, false},
        {"Ja 5 1999", no_date, false},
        {"1/5/99x", no_date, false},
        {"1/5/1999!", no_date, false},
        {"99999999999999999999/1/1999", no_date, false},
    };
    const Picture d2 = picture("@D2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const Outcome<DaySerial> read = read_date(c.typed);
        // Has to be an ASSERT, as the value is taken below only when reading succeeded.
        ASSERT_EQ(read.ok(), c.ok) << read.error();
        // The picture must agree with read_date on each entry, in what it accepts as well as in
        // the value.
        const Outcome<double> through_picture = d2.deformat(c.typed);
        ASSERT_EQ(through_picture.ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(read.value(), c.serial);
            EXPECT_EQ(through_picture.value(), c.serial);
        } else {
            EXPECT_FALSE(read.error().empty());
            // The picture's refusal quotes the entry as typed, so the user can see which text was
            // meant.
            EXPECT_NE(through_picture.error().find(c.typed), std::string::npos);
        }
    }
}

// The window reaches 20 years ahead and 79 back, a hundred years in all, so each two-digit year
// has one meaning. In 2026, 46 is 2046, but 47 would lie 21 years ahead and becomes 1947. In 2080,
// 0 is 2100, exactly 20 ahead, and 1 falls back to 2001.
TEST_F(Deformat, TwoDigitYearWindowSlidesWithToday) {
    EXPECT_EQ(expand_two_digit_year(99, 2026), 1999);
    EXPECT_EQ(expand_two_digit_year(46, 2026), 2046);
    EXPECT_EQ(expand_two_digit_year(47, 2026), 1947);
    EXPECT_EQ(expand_two_digit_year(99, 2080), 2099);
    EXPECT_EQ(expand_two_digit_year(0, 2080), 2100);
    EXPECT_EQ(expand_two_digit_year(1, 2080), 2001);
    // The calls above are given the year; this moves the clock to show that read_date takes it
    // from there.
    set_fixed_clock(date_from_mdy(1, 1, 2080), midnight);
    EXPECT_EQ(read_date("1/5/99").value(), date_from_mdy(1, 5, 2099));
    EXPECT_EQ(read_date("1/5/00").value(), date_from_mdy(1, 5, 2100));
}

TEST_F(Deformat, DateOrdersOtherThanMonthFirst) {
    // Read day first, 5/1 is January 5 and not May 1.
    EXPECT_EQ(read_date("5/1/1999", DateOrder::day_month_year).value(), date_from_mdy(1, 5, 1999));
    EXPECT_EQ(read_date("1999-01-05", DateOrder::year_month_day).value(),
              date_from_mdy(1, 5, 1999));
    // A leading four-digit year is recognized even though the order asked for puts the month
    // first.
    EXPECT_EQ(read_date("1999 Jan 5", DateOrder::month_day_year).value(),
              date_from_mdy(1, 5, 1999));
    // The first 13 is a valid day, but the second is no month, and the parts are not swapped to
    // make the entry fit.
    EXPECT_FALSE(read_date("13/13/1999", DateOrder::day_month_year).ok());
}

TEST_F(Deformat, TypedTimes) {
    struct Case {
        const char* typed;
        StandardTime time;
        bool ok;
    };
    // Digits without separators are split by their count: 9 is an hour, 930 and 0930 are hour and
    // minutes, 090530 adds seconds, and seven digits are refused. With AM or PM the hour has to be
    // 1 to 12, so 12am is midnight while 0:30PM and 13:00PM fail. A blank entry gives no_time and
    // is not an error, unlike "AM" with no hour.
    const Case cases[] = {
        {"9:05AM", time_from_hms(9, 5), true},
        {"9:05 pm", time_from_hms(21, 5), true},
        {"9:05PM", time_from_hms(21, 5), true},
        {" 9:05AM", time_from_hms(9, 5), true}, // what @T3 shows
        {" 9-05AM", time_from_hms(9, 5), true}, // what @T3- shows
        {"09:05 a", time_from_hms(9, 5), true},
        {"00:30", time_from_hms(0, 30), true},
        {"0030", time_from_hms(0, 30), true},
        {"930", time_from_hms(9, 30), true},
        {"0930", time_from_hms(9, 30), true},
        {"9", time_from_hms(9, 0), true},
        {"17", time_from_hms(17, 0), true},
        {"9:5", time_from_hms(9, 5), true},
        {"9:05:30", time_from_hms(9, 5, 30), true},
        {"090530", time_from_hms(9, 5, 30), true},
        {"12:00AM", midnight, true},
        {"12am", midnight, true},
        {"12:30AM", time_from_hms(0, 30), true},
        {"12:00PM", time_from_hms(12, 0), true},
        {"12 PM", time_from_hms(12, 0), true},
        {"12", time_from_hms(12, 0), true},
        {"0:00", midnight, true},
        {"0", midnight, true},
        {"23:59", time_from_hms(23, 59), true},
        {"", no_time, true},
        {"  ", no_time, true},
        // invalid
        {"24:00", no_time, false},
        {"13:00PM", no_time, false},
        {"0:30PM", no_time, false},
        {"9:60", no_time, false},
        {"9:05:60", no_time, false},
        {"2460", no_time, false},
        {"1234567", no_time, false},
        {"abc", no_time, false},
        {"AM", no_time, false},
        {"9:05XM", no_time, false},
        {"9::05", no_time, false},
        {"9:05:00:00", no_time, false},
        {"123:00", no_time, false},
        {"-5", no_time, false},
    };
    const Picture t3 = picture("@T3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const Outcome<StandardTime> read = read_time(c.typed);
        ASSERT_EQ(read.ok(), c.ok) << read.error();
        // As with dates, the picture and the plain reader must accept the same entries.
        const Outcome<double> through_picture = t3.deformat(c.typed);
        ASSERT_EQ(through_picture.ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(read.value(), c.time);
            EXPECT_EQ(through_picture.value(), c.time);
        } else {
            EXPECT_FALSE(read.error().empty());
        }
    }
}

TEST_F(Deformat, WhatIsShownReadsBackAsTheSameValue) {
    for (const char* text : {"@D1", "@D2", "@D02", "@D2-", "@D4", "@D17"}) {
        const Picture p = picture(text);
        // Two-digit years only round-trip inside the century window.
        const bool two_digit = p.width() == 8;
        // Pictures eight characters wide show a two-digit year, so their loop stays between 1948
        // and 2046, inside the window for 2026. The others run over the whole range of valid
        // dates.
        const DaySerial from = two_digit ? date_from_mdy(1, 1, 1948) : first_valid_date;
        const DaySerial to = two_digit ? date_from_mdy(12, 31, 2046) : last_valid_date;
        // A step of 37 days samples the range instead of trying each day, and being longer than a
        // month it keeps changing both day and month.
        for (DaySerial serial = from; serial <= to; serial += 37) {
            const Outcome<double> back = p.deformat(p.format(serial));
            ASSERT_TRUE(back.ok()) << text << " " << p.format(serial);
            ASSERT_EQ(back.value(), serial) << text << " " << p.format(serial);
        }
    }
    for (const char* text : {"@T1", "@T01", "@T3", "@T03", "@T3-", "@T4"}) {
        const Picture p = picture(text);
        // The time pictures eight characters wide show seconds and are stepped by 100 hundredths,
        // one second. The rest show minutes, so they step by 6000: a time with odd seconds would
        // lose them on display and could not read back as itself.
        const StandardTime step = p.width() == 8 ? 100 : 6000;
        for (StandardTime time = midnight; time <= last_valid_time; time += step) {
            const Outcome<double> back = p.deformat(p.format(time));
            ASSERT_TRUE(back.ok()) << text << " " << p.format(time);
            ASSERT_EQ(back.value(), time) << text << " " << p.format(time);
        }
    }
}

TEST_F(Deformat, DatePictureOnATextOfSerialDigits) {
    const Picture p = picture("@d02");
    // The blanks that pad a stored field are ignored when its digits are read.
    EXPECT_EQ(p.format_text("72687     "), "01/01/2000");
    // @D2 puts a blank where @d02 puts a leading zero; the width stays the same.
    EXPECT_EQ(picture("@D2").format_text("72687     "), " 1/01/2000");
    EXPECT_EQ(p.format_text(""), "          ");
    // Text that is no serial shows as blanks of the picture's width, not as an error or some odd
    // date.
    EXPECT_EQ(p.format_text("abc"), "          ");
    EXPECT_EQ(p.deformat_text("1/1/2000").value(), "72687");
    EXPECT_EQ(p.deformat_text("01/02/2024").value(), "81454");
    // An emptied entry is accepted and stored as empty text, not as "0".
    EXPECT_EQ(p.deformat_text("").value(), "");
    const Outcome<std::string> bad = p.deformat_text("2/30/2024");
    EXPECT_FALSE(bad.ok());
    EXPECT_NE(bad.error().find("2/30/2024"), std::string::npos);
}

TEST_F(Deformat, TimePictureOnATextOfStandardTimeDigits) {
    const Picture start = picture("@T3B");
    // Standard time counts hundredths of a second from 1 at midnight: 12 hours of 360000 each,
    // plus 1, make 4320001. One o'clock adds another 360000.
    EXPECT_EQ(start.deformat_text("12:00PM").value(), "4320001");
    EXPECT_EQ(start.format_text("4320001 "), "12:00PM");
    EXPECT_EQ(start.deformat_text("1:00 pm").value(), "4680001");
    // An emptied entry stores blank text, and blank text shows as blanks, B or not.
    EXPECT_EQ(start.deformat_text("").value(), "");
    EXPECT_EQ(start.format_text("        "), "       ");
    EXPECT_EQ(picture("@T3").format_text(""), "       ");
    // The dash after the picture's number replaces the colon in the display.
    EXPECT_EQ(picture("@T3-").format_text("4320001"), "12-00PM");
    EXPECT_EQ(picture("@T3-").format_text("4680001"), " 1-00PM");
    EXPECT_FALSE(start.deformat_text("25:00").ok());
}

TEST_F(Deformat, NumberPictureOnATextOfDigits) {
    const Picture p = picture("@n-14");
    EXPECT_EQ(p.format_text("00123"), "           123");
    // Unlike the date and time pictures, a number picture shows blank text as a 0 at the right
    // edge.
    EXPECT_EQ(p.format_text(""), "             0");
    // Showing is lenient and stops at the first character that is no digit; reading typed text is
    // strict, as "abc" is refused below.
    EXPECT_EQ(p.format_text("12AB"), "            12");
    // The grouping comma is accepted when typed but is not stored.
    EXPECT_EQ(p.deformat_text("1,234").value(), "1234");
    EXPECT_EQ(p.deformat_text("-42").value(), "-42");
    EXPECT_EQ(p.deformat_text("").value(), "");
    EXPECT_FALSE(p.deformat_text("abc").ok());
    EXPECT_FALSE(p.deformat_text("123456789012345").ok()); // fifteen places do not fit
    // Wider than 64 bits: kept as a number, not squeezed into an integer.
    EXPECT_EQ(picture("@n40").deformat_text("9e35").value(), "9" + std::string(35, '0'));
    EXPECT_FALSE(picture("@n6").deformat("-5").ok()); // no sign without the minus
    // The nearest double to 1.005 lies slightly below it, so rounding the bare binary value would
    // give 1.00; the result has to follow the digits as typed.
    EXPECT_EQ(picture("@n6.2").deformat("1.005").value(), 1.01);
    // Stored without padding to two decimals, so the text is 2.5 and not 2.50.
    EXPECT_EQ(picture("@n6.2").deformat_text("2.5").value(), "2.5");
    // A half goes up to 3; rounding halves to the even digit would give 2.
    EXPECT_EQ(picture("@n6").deformat("2.5").value(), 3);
    // As a number a blank entry is 0, while deformat_text above keeps it as empty text.
    EXPECT_EQ(picture("@n6").deformat("").value(), 0);
}

TEST_F(Deformat, PatternPictureOnATextStoresTheFormattedText) {
    const Picture phone = picture("@P(###)###-####P");
    // What is stored is the picture's own layout. The punctuation typed between the digits does
    // not matter, so these three entries give the same text.
    EXPECT_EQ(phone.deformat_text("5551234567").value(), "(555)123-4567");
    EXPECT_EQ(phone.deformat_text("(555) 123-4567").value(), "(555)123-4567");
    EXPECT_EQ(phone.deformat_text("555.123.4567").value(), "(555)123-4567");
    EXPECT_EQ(phone.deformat_text("").value(), "");
    EXPECT_FALSE(phone.deformat_text("555-123-45678").ok());
    EXPECT_FALSE(phone.deformat_text("none").ok());
    EXPECT_EQ(phone.format_text("(555)123-4567"), "(555)123-4567");
    EXPECT_EQ(phone.format_text(""), "             ");

    const Picture fax = picture("@p(###) ###-####p");
    // Showing picks out the digits and lays them out afresh, so a number stored without the space
    // gets this picture's space.
    EXPECT_EQ(fax.format_text("(555)123-4567 "), "(555) 123-4567");

    const Picture ssn = picture("@p###-##-####p");
    EXPECT_EQ(ssn.deformat_text("012345678").value(), "012-34-5678"); // a leading 0 stays
    EXPECT_EQ(ssn.deformat_text("012-34-5678").value(), "012-34-5678");
    // On a number the punctuation is dropped altogether and just the nine digits remain.
    EXPECT_EQ(ssn.deformat("123-45-6789").value(), 123456789);
    // The export removes the formatting again without a picture.
    EXPECT_EQ(deformat_plain(ssn.deformat_text("123 45 6789").value()), "123456789");
}

TEST_F(Deformat, PatternPicturesRefuseWhatTheyCannotHoldAndSayWhatTheyTake) {
    // The program's pattern pictures, and one with places that may stay blank.
    struct Case {
        const char* picture;
        const char* typed;
        const char* stored;  // nullptr: refused
        const char* message; // the refusal, whole
    };
    const char* refused = nullptr;
    // A # needs a digit, while a < may stay blank, so <<<# takes one to four digits and 42 is
    // shown after two blanks. Characters that are not digits are reported before the count is
    // checked: 678O is refused for its letter, not for being a digit short. The pattern's own
    // characters are not held against the entry, so "Page" alone counts as 0 digits. The leading 1
    // of 1-555-123-4567 is accepted because the pattern prints it, but the extra 0 in 05551234567
    // is one digit too many.
    const Case cases[] = {
        {"@P(###) ###-####P", "555-CALL", refused,
         "\"555-CALL\" holds characters that are not digits. Type 10 digits, as (###) ###-####."},
        {"@P(###) ###-####P", "555-123-45678", refused,
         "\"555-123-45678\" has 11 digits, more than this entry holds. Type 10 digits, as "
         "(###) ###-####."},
        {"@P(###) ###-####P", "123-4567", refused,
         "\"123-4567\" has 7 digits, too few for this entry. Type 10 digits, as (###) ###-####."},
        {"@P(###) ###-####P", "(555) 123-4567", "(555) 123-4567", ""},
        {"@P(###) ###-####P", "555.123.4567", "(555) 123-4567", ""},
        {"@P(###) ###-####P", "  ", "", ""},
        {"@P(###)###-####P", "1-800-FLOWERS", refused,
         "\"1-800-FLOWERS\" holds characters that are not digits. Type 10 digits, as "
         "(###)###-####."},
        {"@P(###)###-####P", "05551234567", refused,
         "\"05551234567\" has 11 digits, more than this entry holds. Type 10 digits, as "
         "(###)###-####."},
        {"@p(###) ###-####p", "555 12", refused,
         "\"555 12\" has 5 digits, too few for this entry. Type 10 digits, as (###) ###-####."},
        {"@p###-##-####p", "123-45-678O", refused, // a letter O for a nought
         "\"123-45-678O\" holds characters that are not digits. Type 9 digits, as ###-##-####."},
        {"@p###-##-####p", "1234567890", refused,
         "\"1234567890\" has 10 digits, more than this entry holds. Type 9 digits, as "
         "###-##-####."},
        {"@p###-##-####p", "12-34", refused,
         "\"12-34\" has 4 digits, too few for this entry. Type 9 digits, as ###-##-####."},
        {"@p###-##-####p", "012 34 5678", "012-34-5678", ""},
        {"@pPage <<<#p", "Page 42", "Page   42", ""},
        {"@pPage <<<#p", "Page   42", "Page   42", ""},
        // A pattern that prints a digit of its own takes its shown form back.
        {"@P1-###-###-####P", "555 123 4567", "1-555-123-4567", ""},
        {"@P1-###-###-####P", "1-555-123-4567", "1-555-123-4567", ""},
        {"@pPage <<<#p", "7", "Page    7", ""},
        {"@pPage <<<#p", "Page", refused,
         "\"Page\" has 0 digits, too few for this entry. Type 1 to 4 digits, as Page ####."},
        {"@pPage <<<#p", "12345", refused,
         "\"12345\" has 5 digits, more than this entry holds. Type 1 to 4 digits, as Page ####."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " <- " + c.typed);
        const Picture p = picture(c.picture);
        const Outcome<std::string> text = p.deformat_text(c.typed);
        const Outcome<double> number = p.deformat(c.typed);
        // Compares pointers, not texts: a refused row holds a null pointer, which must not reach
        // the comparisons in the other branch.
        if (c.stored == refused) {
            ASSERT_FALSE(text.ok());
            // The whole message is compared, so a change to its wording has to be made in the
            // table too.
            EXPECT_EQ(text.error(), c.message);
            EXPECT_FALSE(number.ok()); // on a numeric variable alike
        } else {
            ASSERT_TRUE(text.ok()) << text.error();
            EXPECT_EQ(text.value(), c.stored);
            EXPECT_TRUE(number.ok());
            // What is stored reads back as itself.
            if (*c.stored != '\0') {
                // Opening a saved entry and leaving it unchanged must not alter it, even where the
                // pattern prints a digit or blanks of its own.
                EXPECT_EQ(p.deformat_text(c.stored).value(), c.stored);
            }
        }
    }
}

TEST_F(Deformat, TextToNumberFeedsDatesAndTimesStoredAsDigits) {
    // A slot's date written as digits and read back.
    const std::string stored = number_to_text(std::int64_t{date_from_mdy(1, 2, 2024)});
    EXPECT_EQ(stored, "81454");
    // The field is wider than the digits, so the reader has to stop at the padding.
    EXPECT_EQ(text_to_integer(stored + "     "), 81454);
    // The setup link: today's serial followed at once by the clock's standard time.
    set_fixed_clock(81454, time_from_hms(14, 30));
    // The two numbers are joined with no separator: 81454, then 5220001 for 14:30, which is 14
    // times 360000 plus 30 times 6000 plus 1.
    EXPECT_EQ(number_to_text(std::int64_t{today()}) + number_to_text(std::int64_t{clock_time()}),
              "814545220001");
}

} // namespace
} // namespace platform::format
