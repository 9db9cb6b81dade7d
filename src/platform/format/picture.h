#pragma once
// Pictures: the display formats of entries, list columns and report fields. A picture string
// is parsed once into a Picture, which then formats values for display and reads back what
// the operator types. Letters in a picture may be of either case.
//
//   @sN         text of N characters
//   @nN @n-N    number in N places (with "-" it may carry a sign); @nN.D with D decimals,
//               rounded half away from zero; a value that does not fit shows as N '#'
//   @D1 @D2     mm/dd/yy, mm/dd/yyyy
//   @D4         month name, day, four-digit year: "January 5, 1999"
//   @D17        the machine's short date (the locale's date format; "01/05/99" in the C
//               locale)
//   @T1 @T3 @T4 hh:mm (24-hour), hh:mmAM (12-hour), hh:mm:ss (24-hour)
//   @P...P      pattern: # a digit, < a digit that is blank while leading, anything else
//               printed as it stands ("@P(###)###-####P", "@pPage <<<#p"); typed text
//               gives its digits to the places and may hold blanks, punctuation and the
//               pattern's own characters besides; each "#" place needs a digit
//
// The first position of a date or time is a blank in place of a leading zero unless a 0
// follows the letter (@D02, @T03). A "-" or "." after the number replaces the separator
// (@T3- gives " 9-05AM"). A trailing B shows a zero value as blanks; a zero date or time is
// blank anyway.
//
// A picture may stand on a numeric variable (format, deformat) or on a text variable
// (format_text, deformat_text): a date or time picture on a text holding the digits of a day
// serial or standard time, @n on a text of digits, a pattern on a text that keeps the
// formatted text. Deformatting empty text gives 0 or blank text.

#include "platform/format/date.h"
#include "platform/format/outcome.h"
#include "platform/format/time.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::format {

enum class PictureKind { text, number, date, time, pattern };

class Picture {
public:
    // Fails for a string that is no picture of the families above.
    static Outcome<Picture> parse(std::string_view picture);

    PictureKind kind() const { return kind_; }
    // The picture as it was given.
    const std::string& source() const { return source_; }
    // Characters of formatted text (for @D4 the longest month's).
    int width() const;
    bool blank_when_zero() const { return blank_when_zero_; }

    // A numeric variable (day serial, standard time, number) shown in the picture.
    std::string format(double value) const;
    // A text variable shown in the picture.
    std::string format_text(std::string_view stored) const;

    // Typed text read into a numeric variable. Fails with a message the operator can be
    // shown when the text is no value of this picture.
    Outcome<double> deformat(std::string_view typed) const;
    // Typed text read into a text variable: the digits of the value for date, time and number
    // pictures, the formatted text for patterns and the text itself (cut to N) for @sN.
    Outcome<std::string> deformat_text(std::string_view typed) const;

private:
    Picture() = default;

    std::string format_number(double value) const;
    std::string format_pattern_digits(std::string_view digits) const;
    // The digits typed into a pattern (none for blank text); fails, saying what the pattern
    // takes, for letters and other characters that are not the pattern's own, for more
    // digits than it has places and for fewer than its "#" places ask.
    Outcome<std::string> read_pattern(std::string_view typed) const;

    PictureKind kind_ = PictureKind::text;
    std::string source_;
    int size_ = 0;           // @sN, @nN: N; @D/@T: the number after the letter
    int places_ = 0;         // @nN.D: D
    bool signed_ = false;    // @n-N
    bool zero_lead_ = false; // @D02, @T03
    char separator_ = 0;     // @T3-: '-'; 0 for the family's own
    bool blank_when_zero_ = false;
    std::string pattern_; // @P...P: what stands between the letters
};

// Dates as operators type them: month, day and year separated by "/", "-", "." or blanks
// ("1/5/99", "01/05/1999", "1-5-1999"), or with the month's name ("January 5, 1999",
// "5 Jan 1999"). Blank text gives no_date. A year of one or two digits falls in the hundred
// years from 79 years before this year (today()'s) to 20 years after it; four digits are taken
// as they are. Fails for anything else, for a day or month that does not exist, and for a
// date outside 1 January 1801 .. 31 December 9999.
enum class DateOrder { month_day_year, day_month_year, year_month_day };
Outcome<DaySerial> read_date(std::string_view typed, DateOrder order = DateOrder::month_day_year);

// The century rule for two-digit years, with the year to count from.
std::int64_t expand_two_digit_year(int two_digit_year, std::int64_t this_year);

// Times as operators type them: "9:05AM", "9:05 pm", "00:30", "0030", "930", "9:05:30",
// "12AM". Without AM or PM the hours run 0..23; with it 1..12, 12AM being midnight and
// 12PM noon. Blank text gives no_time; midnight typed is the standard time 1.
Outcome<StandardTime> read_time(std::string_view typed);

// The strftime format of the machine's short date and the order of its fields, from the
// environment's locale (LC_ALL, LC_TIME, LANG). "%m/%d/%y" in the C locale.
std::string short_date_format();
DateOrder short_date_order();

} // namespace platform::format
