/*
 * Checks how picture strings are parsed and how they turn values into text of a fixed width. A
 * picture goes through Picture::parse first; the format tests then run tables of picture, value
 * and expected text through expect_formats, which compares the text and also its length with the
 * picture's width. Dates and times are built with mdy and hms, since both are plain numbers to a
 * picture and share the table's double column. The last two tests cover parsing alone: which texts
 * are refused, and which kind, width and blank flag the accepted ones report.
 */
#include "platform/format/date.h"
#include "platform/format/picture.h"
#include "platform/format/time.h"

#include <gtest/gtest.h>
#include <string>

namespace platform::format {
namespace {

Picture picture(const std::string& text) {
    // A failed parse is recorded without ending the test, so a usable picture must still be
    // returned; "@s1" stands in and the remaining cases run on.
    const Outcome<Picture> parsed = Picture::parse(text);
    EXPECT_TRUE(parsed.ok()) << text << ": " << parsed.error();
    return parsed.ok() ? parsed.value() : Picture::parse("@s1").value();
}

struct FormatCase {
    const char* picture;
    double value;
    const char* shown;
};

void expect_formats(const std::vector<FormatCase>& cases) {
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture << " " << c.value);
        const Picture p = picture(c.picture);
        // A zero date gives eighteen blanks under @D4, which is why the width check below still
        // applies to it. The longest date, "September 30, 2024", is what sets that width of 18.
        EXPECT_EQ(p.format(c.value), c.shown);
        // @D4 is as long as its month's name; every other picture fills its width.
        const bool long_date = p.kind() == PictureKind::date && p.width() == 18;
        if (!long_date || c.value == 0) {
            EXPECT_EQ(static_cast<int>(p.format(c.value).size()), p.width());
        }
    }
}

double mdy(int month, int day, int year) {
    return date_from_mdy(month, day, year);
}
// A time is never 0 when it is valid, because 0 means no time and prints blank. Midnight therefore
// needs a value of its own, which the cases below show as 0:00.
double hms(int hours, int minutes, int seconds = 0, int hundredths = 0) {
    return time_from_hms(hours, minutes, seconds, hundredths);
}

// A 0 before the picture's number replaces the leading blank with a zero, and a trailing mark
// replaces the slash. Zero, negative and too large dates all print as blanks of the full width,
// with or without the B.
TEST(DatePictures, Format) {
    expect_formats({
        {"@D1", mdy(1, 5, 1999), " 1/05/99"},
        {"@d1", mdy(1, 5, 1999), " 1/05/99"},
        {"@D01", mdy(1, 5, 1999), "01/05/99"},
        {"@D1", mdy(10, 31, 2026), "10/31/26"},
        {"@D1", mdy(1, 1, 2000), " 1/01/00"},
        {"@D1", 0, "        "},
        {"@D1B", 0, "        "},
        {"@D1B", mdy(12, 5, 1999), "12/05/99"},
        {"@D2", mdy(1, 5, 1999), " 1/05/1999"},
        {"@D2", mdy(10, 31, 2026), "10/31/2026"},
        {"@D2", 4, " 1/01/1801"},
        {"@D2", last_valid_date, "12/31/9999"},
        {"@D2", mdy(2, 29, 2024), " 2/29/2024"},
        {"@D02", mdy(1, 5, 1999), "01/05/1999"},
        {"@d02", mdy(1, 5, 1999), "01/05/1999"},
        {"@D2B", 0, "          "},
        {"@D2", 0, "          "},
        {"@D2", -1, "          "},
        {"@D2", last_valid_date + 1, "          "},
        {"@D2-", mdy(1, 5, 1999), " 1-05-1999"},
        {"@D02.", mdy(1, 5, 1999), "01.05.1999"},
        {"@D4", mdy(1, 5, 1999), "January 5, 1999"},
        {"@d4", 4, "January 1, 1801"},
        {"@D4", mdy(9, 30, 2024), "September 30, 2024"},
        {"@D4", mdy(12, 25, 2026), "December 25, 2026"},
        {"@D4", 0, "                  "},
        {"@D4B", 0, "                  "},
    });
}

TEST(DatePictures, ShortDateFollowsTheLocale) {
    // The tests run in the C locale, whose short date is %m/%d/%y: two-digit month and day,
    // no leading blank.
    EXPECT_EQ(short_date_format(), "%m/%d/%y");
    EXPECT_EQ(short_date_order(), DateOrder::month_day_year);
    const Picture p = picture("@D17");
    EXPECT_EQ(p.format(mdy(1, 5, 1999)), "01/05/99");
    EXPECT_EQ(p.format(mdy(10, 31, 2026)), "10/31/26");
    // Day 4 is January 1, 1801, so the two-digit year hides the century.
    EXPECT_EQ(p.format(4), "01/01/01");
    EXPECT_EQ(p.format(0), "        ");
    EXPECT_EQ(p.width(), 8);
    // Reading back has to choose a century for the two-digit year; 99 must come out as 1999.
    EXPECT_EQ(p.deformat("01/05/99").value(), mdy(1, 5, 1999));
    EXPECT_EQ(picture("@d17").format(mdy(1, 5, 1999)), "01/05/99");
}

// Smaller units are cut off and not rounded, so 23:59:59.99 stays 23:59 instead of running over
// into the next day. On the 12-hour clock, hours 0 and 12 both show as 12, and only AM or PM tells
// them apart.
TEST(TimePictures, Format) {
    expect_formats({
        // @T1: 24-hour hh:mm
        {"@T1", hms(9, 5), " 9:05"},
        {"@T1", hms(0, 30), " 0:30"},
        {"@T1", hms(1, 30), " 1:30"},
        {"@T1", hms(23, 59, 59, 99), "23:59"},
        {"@T1", midnight, " 0:00"},
        {"@T1", 12, " 0:00"}, // the holiday marker's time
        {"@T1", 0, "     "},
        {"@t1", hms(8, 15, 0, 1), " 8:15"},
        {"@T01", hms(0, 30), "00:30"},
        {"@T01", hms(0, 15), "00:15"},
        {"@T1", last_valid_time + 1, "     "},
        {"@T1", -5, "     "},
        // @T3: 12-hour hh:mmAM
        {"@T3", hms(9, 5), " 9:05AM"},
        {"@T3", hms(12, 0), "12:00PM"},
        {"@T3", midnight, "12:00AM"},
        {"@T3", 12, "12:00AM"},
        {"@T3", hms(0, 30), "12:30AM"},
        {"@T3", hms(11, 59), "11:59AM"},
        {"@T3", hms(12, 30), "12:30PM"},
        {"@T3", hms(13, 5), " 1:05PM"},
        {"@T3", hms(23, 59), "11:59PM"},
        {"@T3", 0, "       "},
        {"@T3B", 0, "       "},
        {"@t3b", hms(14, 0), " 2:00PM"},
        {"@T03", hms(9, 5), "09:05AM"},
        {"@t03", hms(21, 5), "09:05PM"},
        {"@T03", midnight, "12:00AM"},
        {"@T3-", hms(9, 5), " 9-05AM"},
        {"@T3-", hms(12, 0), "12-00PM"},
        {"@T3-", hms(13, 0), " 1-00PM"},
        {"@T3-B", 0, "       "},
        // @T4: 24-hour hh:mm:ss, hundredths dropped
        {"@T4", hms(9, 5, 30), " 9:05:30"},
        {"@T4", hms(8, 15, 0, 99), " 8:15:00"},
        {"@T4", hms(23, 59, 59, 99), "23:59:59"},
        {"@T4", midnight, " 0:00:00"},
        {"@T04", hms(7, 0, 5), "07:00:05"},
        {"@T4B", 0, "        "},
        {"@T4", 0, "        "},
    });
}

TEST(NumberPictures, Format) {
    expect_formats({
        {"@n-6", 5, "     5"},
        {"@n-6", -5, "    -5"},
        {"@n6", -5, "     5"}, // without the minus no sign is shown
        {"@n-6", 0, "     0"},
        {"@n-6B", 0, "      "},
        {"@N-6", 123456, "123456"},
        {"@n-6", 1234567, "######"},
        {"@n-6", -99999, "-99999"},
        {"@n-6", -100000, "######"},
        {"@n-14", 123, "           123"},
        {"@n-14", 12345678901234.0, "12345678901234"},
        {"@n3", 2.5, "  3"}, // rounded half away from zero
        {"@n3", 2.49, "  2"},
        {"@n-3", -2.5, " -3"},
        {"@n3", 999.5, "###"},
        {"@n-6", -0.4, "     0"},
        {"@n3B", 0.4, "   "},
        {"@n6.2", 1.005, "  1.01"},
        {"@n6.2", 0, "  0.00"},
        {"@n6.2B", 0, "      "},
        {"@n-6.2", -1.5, " -1.50"},
        {"@n5.1", 9.96, " 10.0"},
        {"@n5.1", 999.96, "#####"},
    });
}

// Digits fill the places from the right. Unused # places show zeros and unused < places show
// blanks, so 12345678 becomes 012-34-5678 but 5 becomes "Page    5". 12345 has five digits for
// four places, and the whole width of nine turns into number signs.
TEST(PatternPictures, Format) {
    expect_formats({
        {"@P(###)###-####P", 5551234567, "(555)123-4567"},
        {"@p(###) ###-####p", 5551234567, "(555) 123-4567"},
        {"@P(###)###-####P", 1234567, "(000)123-4567"},
        {"@p###-##-####p", 123456789, "123-45-6789"},
        {"@p###-##-####p", 12345678, "012-34-5678"},
        {"@pPage <<<#p", 5, "Page    5"},
        {"@pPage <<<#p", 0, "Page    0"},
        {"@pPage <<<#p", 100, "Page  100"},
        {"@pPage <<<#p", 1234, "Page 1234"},
        {"@pPage <<<#p", 12345, "#########"},
        {"@PPage <<<#P", 42, "Page   42"},
    });
}

TEST(TextPictures, Format) {
    const Picture p = picture("@s5");
    EXPECT_EQ(p.format_text("abcdefg"), "abcde");
    EXPECT_EQ(p.format_text("ab"), "ab   ");
    EXPECT_EQ(p.format_text(""), "     ");
    // The text is eight bytes but six characters, as each accented letter takes two bytes in
    // UTF-8. Five characters are kept, which are seven bytes.
    EXPECT_EQ(p.format_text("\xC3\xA9t\xC3\xA9s!!"), "\xC3\xA9t\xC3\xA9s!"); // counts characters
    EXPECT_EQ(p.format(42), "42   ");
    EXPECT_EQ(picture("@S20").width(), 20);
    EXPECT_EQ(p.deformat_text("abcdefg").value(), "abcde");
    // Trailing blanks are padding and do not survive reading back.
    EXPECT_EQ(p.deformat_text("ab  ").value(), "ab");
}

// The refused texts include missing or zero widths, as many decimals as places (@n3.3), unknown
// numbers, a separator on @D4 or @D17, repeated or stray endings, and patterns that are unclosed
// or hold no digit place.
TEST(Pictures, ParseRejectsWhatIsNoPicture) {
    for (const char* text :
         {"",     "@",     "D1",    "@x5", "@s",  "@s0",   "@s5x",   "@n",   "@n-", "@n3.3",
          "@n3.", "@nx",   "@n3X",  "@D",  "@D3", "@D5",   "@T",     "@T2",  "@T5", "@D1X",
          "@D4-", "@D17-", "@T3--", "@p",  "@pp", "@p###", "@pabcp", "@T3BB"}) {
        const Outcome<Picture> parsed = Picture::parse(text);
        EXPECT_FALSE(parsed.ok()) << text;
        // EXPECT_FALSE lets the test go on, so the error is asked for only when there is one.
        if (!parsed.ok()) {
            EXPECT_FALSE(parsed.error().empty());
        }
    }
}

TEST(Pictures, ParseKnowsTheFamilies) {
    struct Case {
        const char* text;
        PictureKind kind;
        int width;
        bool blank;
    };
    const Case cases[] = {
        {"@s20", PictureKind::text, 20, false},   {"@n-14", PictureKind::number, 14, false},
        {"@n6.2b", PictureKind::number, 6, true}, {"@D1", PictureKind::date, 8, false},
        {"@D2B", PictureKind::date, 10, true},    {"@d02", PictureKind::date, 10, false},
        {"@D4", PictureKind::date, 18, false},    {"@T1", PictureKind::time, 5, false},
        {"@T3B", PictureKind::time, 7, true},     {"@T3-", PictureKind::time, 7, false},
        {"@T4b", PictureKind::time, 8, true},     {"@pPage <<<#p", PictureKind::pattern, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Picture p = picture(c.text);
        EXPECT_EQ(p.kind(), c.kind);
        EXPECT_EQ(p.width(), c.width);
        EXPECT_EQ(p.blank_when_zero(), c.blank);
        // The source must come back exactly as written, including the case of its letters.
        EXPECT_EQ(p.source(), c.text);
    }
}

} // namespace
} // namespace platform::format
