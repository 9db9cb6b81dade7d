/*
 * Turns picture strings such as "@N-9.2B" or "@P###-##-####P" into a parsed Picture, and uses it
 * to show stored values and to read typed text back. Parsing fills kind, size, places, sign,
 * separator and pattern; the later calls switch on that kind and change nothing in the object.
 * Numbers are rounded on their decimal text in both directions, so what is shown and what is read
 * back agree. Dates and times go through free parsers that the deformatting methods share. The
 * date form of the environment's locale is read on first use and kept for the life of the process.
 * Typed text that does not fit comes back as a message for the operator.
 */
#include "platform/format/picture.h"

#include "platform/format/clock.h"
#include "platform/format/number.h"

#include <array>
#include <cmath>
#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <vector>

namespace platform::format {

namespace {

// Folds ASCII letters only, so the result does not depend on the locale and the bytes of UTF-8
// characters pass through unchanged.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// What may stand between the digits typed into a pattern: blanks and ASCII punctuation.
bool is_separator(char c) {
    return c == ' ' || c == '\t' || (c > ' ' && c < 0x7F && !is_digit(c) && !is_letter(c));
}

// The result is a view into the caller's text and lives no longer than that text. Line breaks are
// not trimmed.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool is_blank(std::string_view text) {
    return trim(text).empty();
}

// Characters of a UTF-8 text (continuation bytes do not count).
int characters(std::string_view text) {
    int count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

// Cut to `width` characters, then blank-padded to it.
std::string fit(std::string_view text, int width) {
    std::string result;
    int count = 0;
    for (const char c : text) {
        const bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        // The cut comes where a new character starts, not as soon as the count is reached, so the
        // continuation bytes of the last kept character are still copied.
        if (starts && count == width)
            break;
        count += starts ? 1 : 0;
        result += c;
    }
    // The loop stops at `width` characters, so the difference cannot go below zero for a width of
    // zero or more.
    result.append(static_cast<std::size_t>(width - count), ' ');
    return result;
}

// Keeps the last two digits, so 1999 gives "99" and 5 gives "05". The value must not be negative,
// as the remainder would then yield characters below '0'.
std::string two_digits(std::int64_t value) {
    const auto v = static_cast<int>(value % 100);
    return {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

// Reads a small unsigned number made only of digits; fails for anything else.
bool read_digits(std::string_view text, std::int64_t& value) {
    // Nine digits at most keep the result within an int, which the callers rely on when they
    // narrow it.
    if (text.empty() || text.size() > 9)
        return false;
    // From here on a failure can leave part of the number in `value`, so callers must look at the
    // return value first.
    value = 0;
    for (const char c : text) {
        if (!is_digit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Accepts a month's name or its beginning from three letters up, in either case: with "September"
// as the name, "sep" and "Sept" both give 9, while "Septembers" is too long. Returns 0 when
// nothing matches.
int month_from_name(std::string_view word) {
    if (word.size() < 3)
        return 0;
    for (int month = 1; month <= 12; ++month) {
        const std::string_view name = month_name(month);
        if (word.size() > name.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < word.size(); ++i)
            same = same && lower(word[i]) == lower(name[i]);
        if (same)
            return month;
    }
    return 0;
}

// Built on the first call and kept until the process ends, so callers must not free it. The
// process-wide locale set by setlocale stays as it is. The result can be null if even the "C"
// locale cannot be made, which is why the callers test for it.
locale_t environment_time_locale() {
    static const locale_t locale = [] {
        locale_t made = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
        if (made == static_cast<locale_t>(nullptr))
            made = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
        return made;
    }();
    return locale;
}

// Writes the date through strftime with the locale's own pattern. The tm fields have their own
// origins: years count from 1900, months from 0 and days of the year from 0.
std::string format_short_date(DaySerial serial) {
    const CivilDate civil = civil_from_serial(serial);
    std::tm tm{};
    tm.tm_year = static_cast<int>(civil.year - 1900);
    tm.tm_mon = civil.month - 1;
    tm.tm_mday = civil.day;
    tm.tm_wday = weekday_of(serial);
    // January 1 must give 0, hence the distance from the serial of that day in the same year.
    tm.tm_yday = static_cast<int>(serial - date_from_mdy(1, 1, civil.year));
    const std::string pattern = short_date_format();
    std::array<char, 128> buffer{};
    const locale_t locale = environment_time_locale();
    std::size_t written = 0;
    if (locale != static_cast<locale_t>(nullptr))
        written = strftime_l(buffer.data(), buffer.size(), pattern.c_str(), &tm, locale);
    else
        written = std::strftime(buffer.data(), buffer.size(), pattern.c_str(), &tm);
    // strftime returns 0 when the text and its terminator do not fit the buffer, and the result is
    // then an empty string.
    return std::string(buffer.data(), written);
}

// The text in quotation marks, for messages. Built by appending: "literal" + std::string
// trips a false -Wrestrict in g++ 12 at -O2.
std::string quoted(std::string_view text) {
    std::string result;
    result.reserve(text.size() + 2);
    result += '"';
    result.append(text);
    result += '"';
    return result;
}

// The width must not be negative: cast to an unsigned size it would become an enormous length.
std::string blanks(int width) {
    return std::string(static_cast<std::size_t>(width), ' ');
}

// The decimal digits of |value| rounded half away from zero to `places` decimals:
// integer part and exactly `places` fraction digits.
struct Rounded {
    // May gain a digit through rounding: 9.995 to two places gives integer "10" and fraction "00".
    std::string integer;
    std::string fraction;
    bool zero() const {
        return integer.find_first_not_of('0') == std::string::npos &&
               fraction.find_first_not_of('0') == std::string::npos;
    }
};

// Works on the digits of the text, not on the binary value. The magnitude must not be negative,
// since a minus sign would be taken for one of the digits.
Rounded round_decimal(double magnitude, int places) {
    // The shortest text of the value is the decimal the user sees, so 1.005 rounds to 1.01.
    const std::string text = number_to_text(magnitude);
    const std::size_t point = text.find('.');
    Rounded result;
    // Without a point, `point` is npos and the whole text becomes the integer part.
    result.integer = text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    const auto wanted = static_cast<std::size_t>(places);
    // The first dropped digit alone decides: 0.4999 to no places looks at the 4 and stays 0, while
    // 1.005 to two places looks at the 5 and goes up.
    const bool round_up = fraction.size() > wanted && fraction[wanted] >= '5';
    // Cuts a long fraction and fills a short one with zeros, so 1.5 to three places becomes "500".
    // It has to follow the test above, which needs the digit cut off here.
    fraction.resize(wanted, '0');
    if (round_up) {
        // Integer and fraction are joined so that a carry can cross the point. For 9.995 to two
        // places, "999" turns into "000" from the right, and a "1" is put in front to give "1000".
        std::string all = result.integer + fraction;
        std::size_t i = all.size();
        while (i > 0) {
            --i;
            if (all[i] == '9') {
                all[i] = '0';
                // The carry has run past the first digit, so the number grows by one place.
                if (i == 0)
                    all.insert(all.begin(), '1');
            } else {
                ++all[i];
                break;
            }
        }
        // The split is counted from the right because the front may have grown: "1000" with two
        // places gives "10" and "00".
        result.integer = all.substr(0, all.size() - wanted);
        fraction = all.substr(all.size() - wanted);
    }
    result.fraction = fraction;
    return result;
}

// Rounds the magnitude and puts the sign back afterwards, so halves move away from zero on both
// sides: 1.005 gives 1.01 and -1.005 gives -1.01.
double rounded_value(double value, int places) {
    const Rounded rounded = round_decimal(std::fabs(value), places);
    const double magnitude = text_to_real(rounded.integer + "." + rounded.fraction);
    return value < 0 ? -magnitude : magnitude;
}

// `family` is the size number of a date picture; 17 falls to the default, as its form depends on
// the locale.
std::string date_example(int family, bool zero_lead) {
    switch (family) {
    case 1:
        return zero_lead ? "mm/dd/yy" : "m/dd/yy";
    case 2:
        return zero_lead ? "mm/dd/yyyy" : "m/dd/yyyy";
    case 4:
        return "January 5, 1999";
    default:
        return "the short date form";
    }
}

} // namespace

std::string short_date_format() {
    // The locale is read once; a running program does not change it.
    static const std::string format = [] {
        // This locale may be null, and D_FMT may be empty; both cases fall back to "%m/%d/%y". The
        // text is copied into a string because the C library owns the original.
        const locale_t locale = environment_time_locale();
        const char* text =
            locale != static_cast<locale_t>(nullptr) ? nl_langinfo_l(D_FMT, locale) : nullptr;
        return std::string(text == nullptr || *text == '\0' ? "%m/%d/%y" : text);
    }();
    return format;
}

// Derives the typing order from the strftime pattern: the first day, month or year field decides.
// "%d.%m.%Y" collects d, m, y and gives day first. Patterns with fewer than three fields count as
// month first, unless %D or %F settles the order directly.
DateOrder short_date_order() {
    const std::string format = short_date_format();
    std::vector<char> fields;
    for (std::size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        // Moving past the character after the percent sign keeps the second half of "%%" from
        // being taken for the start of a field.
        char c = format[++i];
        // A modifier or flag may stand between the percent sign and the field letter, as in "%-d"
        // or "%Ey"; one such character is stepped over.
        if (c == 'E' || c == 'O' || c == '-' || c == '_' || c == '0' || c == '^' || c == '#') {
            if (i + 1 >= format.size())
                break;
            c = format[++i];
        }
        switch (c) {
        case 'd':
        case 'e':
            fields.push_back('d');
            break;
        case 'm':
        case 'b':
        case 'B':
        case 'h':
            fields.push_back('m');
            break;
        case 'y':
        case 'Y':
        case 'C':
            fields.push_back('y');
            break;
        case 'D':
            return DateOrder::month_day_year;
        case 'F':
            return DateOrder::year_month_day;
        default:
            break;
        }
    }
    if (fields.size() >= 3 && fields[0] == 'd')
        return DateOrder::day_month_year;
    if (fields.size() >= 3 && fields[0] == 'y')
        return DateOrder::year_month_day;
    return DateOrder::month_day_year;
}

// Picks the one year with these last two digits in the hundred years that end 20 years from now.
// With 2024 as this year the range is 1945 to 2044, so 44 gives 2044, 45 gives 1945 and 99 gives
// 1999.
std::int64_t expand_two_digit_year(int two_digit_year, std::int64_t this_year) {
    const std::int64_t latest = this_year + 20;
    // Adding 100 before the second remainder keeps the step back between 0 and 99 even if the
    // first remainder is negative.
    std::int64_t year = latest - ((latest - two_digit_year) % 100 + 100) % 100;
    return year;
}

// Splits the text into three tokens, decides which is which by `order` or by a month's name, then
// checks the ranges. Blank input is a success that carries no_date, so callers must not treat it
// as an error.
Outcome<DaySerial> read_date(std::string_view typed, DateOrder order) {
    const std::string_view text = trim(typed);
    if (text.empty())
        return Outcome<DaySerial>::success(no_date);
    const std::string invalid = quoted(text) + " is not a valid date.";
    // Tokens are views into the typed text, so nothing is copied.
    struct Token {
        std::string_view text;
        bool word;
    };
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '/' || c == '-' || c == '.' || c == ',' || c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        // A token also ends where digits meet letters, so "5Jan1999" splits into 5, Jan and 1999
        // without separators.
        std::size_t j = i;
        if (is_digit(c)) {
            while (j < text.size() && is_digit(text[j]))
                ++j;
            tokens.push_back({text.substr(i, j - i), false});
        } else if (is_letter(c)) {
            while (j < text.size() && is_letter(text[j]))
                ++j;
            tokens.push_back({text.substr(i, j - i), true});
        } else {
            return Outcome<DaySerial>::failure(invalid);
        }
        i = j;
    }
    // Digits typed without separators, such as "010599", make a single token and are refused here.
    if (tokens.size() != 3)
        return Outcome<DaySerial>::failure(invalid);

    std::int64_t month = 0;
    std::int64_t day = 0;
    std::string_view year_text;
    std::size_t words = 0;
    for (const Token& token : tokens)
        words += token.word ? 1 : 0;
    // After this test a text with a month's name has exactly two numbers, which makes the indexing
    // of `numbers` below valid.
    if (words > 1)
        return Outcome<DaySerial>::failure(invalid);
    if (words == 1) {
        // A month's name settles which number is the month; day and year keep their order,
        // except that a leading four-digit number is a year.
        std::vector<std::string_view> numbers;
        for (const Token& token : tokens) {
            if (token.word)
                month = month_from_name(token.text);
            else
                numbers.push_back(token.text);
        }
        const bool year_first = order == DateOrder::year_month_day || numbers[0].size() == 4;
        if (month == 0 || !read_digits(numbers[year_first ? 1 : 0], day))
            return Outcome<DaySerial>::failure(invalid);
        year_text = numbers[year_first ? 0 : 1];
    } else {
        // These positions are for month, day, year; the other two orders move them.
        std::size_t month_at = 0, day_at = 1, year_at = 2;
        if (order == DateOrder::day_month_year) {
            day_at = 0;
            month_at = 1;
        } else if (order == DateOrder::year_month_day) {
            year_at = 0;
            month_at = 1;
            day_at = 2;
        }
        if (!read_digits(tokens[month_at].text, month) || !read_digits(tokens[day_at].text, day))
            return Outcome<DaySerial>::failure(invalid);
        year_text = tokens[year_at].text;
    }

    std::int64_t year = 0;
    if (!read_digits(year_text, year))
        return Outcome<DaySerial>::failure(invalid);
    // The count of typed digits matters, not the value: "05" is expanded to a full year, "0005" is
    // taken as the year 5, and one of three digits is refused.
    if (year_text.size() <= 2) {
        std::int64_t this_year = year_of(today());
        // If the clock gives no valid date, 2000 stands in for the current year, which puts
        // two-digit years between 1921 and 2020.
        if (!is_valid_date(today()))
            this_year = 2000;
        year = expand_two_digit_year(static_cast<int>(year), this_year);
    } else if (year_text.size() != 4) {
        return Outcome<DaySerial>::failure(invalid);
    }
    // The month is tested first, so days_in_month is called with 1 to 12 only. A day that does not
    // exist is reported here, before the message about the range of years can apply.
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, static_cast<int>(month)))
        return Outcome<DaySerial>::failure(invalid);
    const DaySerial serial = date_from_mdy(month, day, year);
    if (serial == no_date)
        return Outcome<DaySerial>::failure(quoted(text) + " is outside the dates 1801 to 9999.");
    return Outcome<DaySerial>::success(serial);
}

// Takes off AM or PM, splits the rest at colons, hyphens or periods, and converts the hours to the
// 24-hour clock. Blank input succeeds with no_time.
Outcome<StandardTime> read_time(std::string_view typed) {
    std::string_view text = trim(typed);
    if (text.empty())
        return Outcome<StandardTime>::success(no_time);
    const std::string invalid = quoted(text) + " is not a valid time.";

    // AM or PM at the end, in either case, with or without a blank before it.
    int meridiem = 0; // 1 AM, 2 PM
    {
        // Works on a copy, since an "m" counts only after an "a" or "p": "530m" stays whole and is
        // refused later. The "m" itself may be left out, so "5p" means 17:00.
        std::string_view rest = text;
        if (!rest.empty() && lower(rest.back()) == 'm')
            rest.remove_suffix(1);
        if (!rest.empty() && (lower(rest.back()) == 'a' || lower(rest.back()) == 'p')) {
            meridiem = lower(rest.back()) == 'a' ? 1 : 2;
            rest.remove_suffix(1);
            text = trim(rest);
        }
    }
    if (text.empty())
        return Outcome<StandardTime>::failure(invalid);

    std::int64_t hours = 0, minutes = 0, seconds = 0;
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The loop goes one step past the last character to store the last part too. There is thus at
    // least one part, and "5:" yields an empty second one that read_digits refuses.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ':' || text[i] == '-' || text[i] == '.') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (parts.size() == 1) {
        const std::string_view digits = parts[0];
        std::int64_t value = 0;
        if (!read_digits(digits, value) || digits.size() > 6)
            return Outcome<StandardTime>::failure(invalid);
        // The number of digits shows which units were typed: "12" is an hour, "930" is 9:30 and
        // "93015" is 9:30:15. Leading zeros count, so "0012" is twelve minutes past midnight.
        switch (digits.size()) {
        case 1:
        case 2:
            hours = value;
            break;
        case 3:
        case 4:
            hours = value / 100;
            minutes = value % 100;
            break;
        default:
            hours = value / 10000;
            minutes = value / 100 % 100;
            seconds = value % 100;
            break;
        }
    } else {
        if (parts.size() > 3)
            return Outcome<StandardTime>::failure(invalid);
        for (const std::string_view part : parts)
            if (part.size() > 2)
                return Outcome<StandardTime>::failure(invalid);
        if (!read_digits(parts[0], hours) || !read_digits(parts[1], minutes) ||
            (parts.size() == 3 && !read_digits(parts[2], seconds)))
            return Outcome<StandardTime>::failure(invalid);
    }
    if (meridiem != 0) {
        // Twelve-hour input ends at 12, so "13 PM" is refused, and so is "0 PM"; "0 AM" passes as
        // midnight.
        if (hours > 12 || (hours == 0 && meridiem == 2))
            return Outcome<StandardTime>::failure(invalid);
        // Twelve becomes 0 before the afternoon's 12 hours are added, so 12 AM gives 0 and 12 PM
        // gives 12.
        if (hours == 12)
            hours = 0;
        if (meridiem == 2)
            hours += 12;
    }
    const StandardTime time = time_from_hms(static_cast<int>(hours), static_cast<int>(minutes),
                                            static_cast<int>(seconds));
    if (time == no_time)
        return Outcome<StandardTime>::failure(invalid);
    return Outcome<StandardTime>::success(time);
}

// Reads the picture from left to right with one shared position `i`. The family letter and the
// closing letters may be in either case. Apart from patterns, which keep their inner text as it
// is, each family must use up the whole text, so stray characters at the end make the picture
// fail.
Outcome<Picture> Picture::parse(std::string_view text) {
    const std::string bad = quoted(text) + " is not a picture.";
    if (text.size() < 2 || text[0] != '@')
        return Outcome<Picture>::failure(bad);
    Picture picture;
    picture.source_ = std::string(text);
    const char family = lower(text[1]);
    std::size_t i = 2;
    // Advances `i` over the digits and fails if there are none or the value passes 100000. The
    // loop stops at the first value above that limit, at most 1000009, so the cast to int cannot
    // overflow.
    auto read_number = [&](int& out) {
        const std::size_t begin = i;
        std::int64_t value = 0;
        while (i < text.size() && is_digit(text[i]) && value <= 100000)
            value = value * 10 + (text[i++] - '0');
        out = static_cast<int>(value);
        return i > begin && value <= 100000;
    };
    // Takes an optional B and then demands the end of the text, so it also serves as the check for
    // trailing characters.
    auto read_blank_suffix = [&] {
        if (i < text.size() && lower(text[i]) == 'b') {
            picture.blank_when_zero_ = true;
            ++i;
        }
        return i == text.size();
    };

    switch (family) {
    case 's':
        picture.kind_ = PictureKind::text;
        if (!read_number(picture.size_) || picture.size_ == 0 || i != text.size())
            return Outcome<Picture>::failure(bad);
        break;
    case 'n':
        picture.kind_ = PictureKind::number;
        if (i < text.size() && text[i] == '-') {
            picture.signed_ = true;
            ++i;
        }
        if (!read_number(picture.size_) || picture.size_ == 0 || picture.size_ > 64)
            return Outcome<Picture>::failure(bad);
        if (i < text.size() && text[i] == '.') {
            ++i;
            // The places are part of the size, so they must be fewer: "@N9.2" is accepted and
            // "@N2.2" is not. A point with no digits after it fails.
            if (!read_number(picture.places_) || picture.places_ >= picture.size_)
                return Outcome<Picture>::failure(bad);
        }
        if (!read_blank_suffix())
            return Outcome<Picture>::failure(bad);
        break;
    case 'd':
    case 't': {
        picture.kind_ = family == 'd' ? PictureKind::date : PictureKind::time;
        // A zero is a flag only when another digit follows: "@D01" is form 1 with a leading zero.
        // In "@D0" it is the form number itself, which the list below refuses.
        if (i + 1 < text.size() && text[i] == '0' && is_digit(text[i + 1])) {
            picture.zero_lead_ = true;
            ++i;
        }
        if (!read_number(picture.size_))
            return Outcome<Picture>::failure(bad);
        const bool known = family == 'd'
                               ? (picture.size_ == 1 || picture.size_ == 2 || picture.size_ == 4 ||
                                  picture.size_ == 17)
                               : (picture.size_ == 1 || picture.size_ == 3 || picture.size_ == 4);
        if (!known)
            return Outcome<Picture>::failure(bad);
        // A separator is accepted for times and for dates written as digits. Forms 4 and 17 have
        // their own punctuation, so a "-" after them makes the picture fail.
        const bool numeric_form = family == 't' || picture.size_ == 1 || picture.size_ == 2;
        if (numeric_form && i < text.size() && (text[i] == '-' || text[i] == '.'))
            picture.separator_ = text[i++];
        if (!read_blank_suffix())
            return Outcome<Picture>::failure(bad);
        break;
    }
    case 'p':
        picture.kind_ = PictureKind::pattern;
        if (text.size() < 4 || lower(text.back()) != 'p')
            return Outcome<Picture>::failure(bad);
        // Leaves out the "@P" in front and the closing P, three characters in all; a P further
        // inside stays part of the pattern.
        picture.pattern_ = std::string(text.substr(2, text.size() - 3));
        // A pattern without a single digit place could hold no value.
        if (picture.pattern_.find_first_of("#<") == std::string::npos)
            return Outcome<Picture>::failure(bad);
        break;
    default:
        return Outcome<Picture>::failure(bad);
    }
    return Outcome<Picture>::success(std::move(picture));
}

// Counts characters, not bytes. It is also the length of the blanks or "#" signs shown when there
// is no value to print.
int Picture::width() const {
    switch (kind_) {
    case PictureKind::text:
    case PictureKind::number:
        return size_;
    case PictureKind::date:
        if (size_ == 1)
            return 8;
        if (size_ == 2)
            return 10;
        if (size_ == 4)
            return 18; // "September 30, 1999"
        // Measured on one sample date whose month and day both have two digits.
        return characters(format_short_date(date_from_mdy(12, 28, 2000)));
    case PictureKind::time:
        // Room for "hh:mm", "hh:mmPM" and "hh:mm:ss", in that order.
        return size_ == 1 ? 5 : size_ == 3 ? 7 : 8;
    case PictureKind::pattern:
        return characters(pattern_);
    }
    return 0;
}

// Values that cannot be shown as a date, time or pattern give blanks of the full width, while a
// number leaves that decision to format_number.
std::string Picture::format(double value) const {
    switch (kind_) {
    case PictureKind::text:
        return fit(number_to_text(value), size_);
    case PictureKind::number:
        return format_number(value);
    case PictureKind::pattern: {
        if (!std::isfinite(value))
            return blanks(width());
        const Rounded rounded = round_decimal(std::fabs(value), 0);
        return format_pattern_digits(rounded.integer);
    }
    case PictureKind::date: {
        // The test is written as a negation so that NaN, which fails both comparisons, also gives
        // blanks. It must come before the cast, which needs a value in range.
        if (!(value >= 1 && value <= last_valid_date))
            return blanks(width());
        const auto serial = static_cast<DaySerial>(value);
        const CivilDate civil = civil_from_serial(serial);
        // This form is not padded: "January 5, 1999" has 15 characters while width() gives 18.
        if (size_ == 4) {
            return std::string(month_name(civil.month)) + " " + std::to_string(civil.day) + ", " +
                   std::to_string(civil.year);
        }
        if (size_ == 17)
            return format_short_date(serial);
        const char separator = separator_ != 0 ? separator_ : '/';
        // Without the zero flag only the month loses its leading zero, and a blank keeps the
        // length: January 5, 1999 shows as " 1/05/99" in form 1.
        std::string month = two_digits(civil.month);
        if (!zero_lead_ && month[0] == '0')
            month[0] = ' ';
        std::string year = size_ == 1 ? two_digits(civil.year) : std::to_string(civil.year);
        return month + separator + two_digits(civil.day) + separator + year;
    }
    case PictureKind::time: {
        // Zero, negative values and NaN all show as blanks, so midnight needs a stored value of at
        // least 1.
        if (!(value >= 1 && value <= last_valid_time))
            return blanks(width());
        const ClockTime clock = clock_from_time(static_cast<std::int64_t>(value));
        int hours = clock.hours;
        // Hour 0 shows as 12 and hour 13 as 1.
        if (size_ == 3)
            hours = hours % 12 == 0 ? 12 : hours % 12;
        const char separator = separator_ != 0 ? separator_ : ':';
        std::string text = two_digits(hours);
        if (!zero_lead_ && text[0] == '0')
            text[0] = ' ';
        text += separator + two_digits(clock.minutes);
        if (size_ == 4)
            text += separator + two_digits(clock.seconds);
        // The suffix looks at the hour of the clock, because `hours` has already been reduced to 1
        // to 12 and no longer tells morning from afternoon.
        if (size_ == 3)
            text += clock.hours < 12 ? "AM" : "PM";
        return text;
    }
    }
    return {};
}

// Right-aligns the number in size_ characters; the sign and the point take up room too. A number
// that does not fit fills the field with "#", and deformat relies on that sign to detect it.
std::string Picture::format_number(double value) const {
    if (!std::isfinite(value))
        return std::string(static_cast<std::size_t>(size_), '#');
    const Rounded rounded = round_decimal(std::fabs(value), places_);
    // The test is on the rounded digits, so with two places 0.004 counts as zero and is blanked.
    if (rounded.zero() && blank_when_zero_)
        return blanks(size_);
    std::string text = rounded.integer;
    if (places_ > 0)
        text += "." + rounded.fraction;
    // A small negative value that rounds to zero gets no minus sign: -0.004 shows as "0.00".
    if (signed_ && value < 0 && !rounded.zero())
        text.insert(text.begin(), '-');
    // With size 6 and two places 999.99 just fits, while -999.99 needs seven characters and gives
    // "######".
    if (static_cast<int>(text.size()) > size_)
        return std::string(static_cast<std::size_t>(size_), '#');
    return blanks(size_ - static_cast<int>(text.size())) + text;
}

// Places the digits from the right into the "#" and "<" positions and copies the other pattern
// characters as they are.
std::string Picture::format_pattern_digits(std::string_view digits) const {
    std::size_t positions = 0;
    for (const char c : pattern_)
        positions += c == '#' || c == '<' ? 1 : 0;
    // Surplus zeros in front do not count as overflow: "0012" in three places becomes "012".
    while (digits.size() > positions && digits.front() == '0')
        digits.remove_prefix(1);
    if (digits.size() > positions)
        return std::string(static_cast<std::size_t>(width()), '#');
    // After padding there is exactly one digit for each place, so `next` cannot run past the end
    // in the loop.
    std::string filled = std::string(positions - digits.size(), '0') + std::string(digits);
    std::string result;
    std::size_t next = 0;
    bool leading = true;
    for (const char c : pattern_) {
        if (c != '#' && c != '<') {
            result += c;
            continue;
        }
        const char digit = filled[next++];
        // A zero is blanked only at "<" and only before the first printed digit. A "#" prints its
        // zero and ends the leading part: 5 in "<#:##" gives " 0:05".
        if (leading && digit == '0' && c == '<') {
            result += ' ';
            continue;
        }
        leading = false;
        result += digit;
    }
    return result;
}

// Gives the typed digits without the pattern's own characters. It tries an exact match with the
// pattern first, then a loose reading that collects digits. Blank input gives an empty text,
// whereas a pattern matched with every place blank gives "0".
Outcome<std::string> Picture::read_pattern(std::string_view typed) const {
    if (is_blank(typed))
        return Outcome<std::string>::success(std::string());
    // Leading "<" places may stay blank; every other place needs its digit.
    int positions = 0;
    int optional = 0;
    bool leading = true;
    std::string form;
    for (const char c : pattern_) {
        if (c == '#' || c == '<') {
            ++positions;
            // The first "#" ends the optional part, so a "<" after it needs its digit: "<<#<" has
            // four places, of which two are required.
            leading = leading && c == '<';
            optional += leading ? 1 : 0;
        }
        form += c == '<' ? '#' : c;
    }
    const int needed = positions - optional;
    auto count = [](int n) { return std::to_string(n) + (n == 1 ? " digit" : " digits"); };
    const std::string expected =
        " Type " +
        (needed == positions ? count(positions)
         : needed == 0       ? "up to " + count(positions)
                             : std::to_string(needed) + " to " + count(positions)) +
        ", as " + form + ".";
    const std::string shown = quoted(trim(typed));

    // Text in the pattern's own form, as the entry shows it, gives the digits of its places,
    // also when the pattern prints digits of its own ("@P1-###-###-####P").
    {
        // Leading blanks are kept, since they may stand for blank "<" places; only blanks at the
        // end are dropped.
        std::string_view t = typed;
        while (!t.empty() && t.back() == ' ')
            t.remove_suffix(1);
        std::string placed;
        // For "@P1-##P" the text "1-23" matches here and gives "23". The loose reading below would
        // count the printed 1 as well and find three digits for two places.
        bool fits = t.size() <= pattern_.size();
        for (std::size_t i = 0; fits && i < pattern_.size(); ++i) {
            const char p = pattern_[i];
            // Positions beyond the typed text count as blanks, so a missing digit or printed
            // character makes the match fail.
            const char c = i < t.size() ? t[i] : ' ';
            if (p == '#' || p == '<') {
                if (is_digit(c))
                    placed += c;
                else
                    fits = p == '<' && c == ' ' && placed.empty();
            } else {
                fits = c == p;
            }
        }
        // Every place left blank is the form a zero shows in.
        if (fits && static_cast<int>(placed.size()) >= needed)
            return Outcome<std::string>::success(placed.empty() ? std::string("0") : placed);
    }

    // The loose reading skips separators and the pattern's own characters, so "123456789" and "123
    // 45 6789" both fill "###-##-####".
    std::string digits;
    for (const char c : typed) {
        if (is_digit(c)) {
            digits += c;
        } else if (!is_separator(c) && pattern_.find(c) == std::string::npos) {
            return Outcome<std::string>::failure(shown + " holds characters that are not digits." +
                                                 expected);
        }
    }
    const int got = static_cast<int>(digits.size());
    if (got > positions)
        return Outcome<std::string>::failure(shown + " has " + count(got) + ", more than this " +
                                             "entry holds." + expected);
    if (got < needed)
        return Outcome<std::string>::failure(shown + " has " + count(got) + ", too few for " +
                                             "this entry." + expected);
    // There may be fewer digits than places; format_pattern_digits fills up with zeros on the
    // left.
    return Outcome<std::string>::success(digits);
}

// Stored text is turned into the value that format() expects, except for text and patterns, which
// are laid out directly so that long digit strings do not pass through a double.
std::string Picture::format_text(std::string_view stored) const {
    switch (kind_) {
    case PictureKind::text:
        return fit(stored, size_);
    case PictureKind::pattern: {
        if (is_blank(stored))
            return blanks(width());
        // Stored pattern text may carry its punctuation, so the digits are picked out before they
        // are placed again.
        std::string digits;
        for (const char c : stored)
            if (is_digit(c))
                digits += c;
        return format_pattern_digits(digits);
    }
    case PictureKind::date:
    case PictureKind::time:
        return format(static_cast<double>(text_to_integer(stored)));
    case PictureKind::number:
        return format(text_to_real(stored));
    }
    return {};
}

// Gives the numeric value of typed text. Blank input is a success for each kind, and for numbers
// and patterns it gives 0.
Outcome<double> Picture::deformat(std::string_view typed) const {
    switch (kind_) {
    case PictureKind::text:
        return Outcome<double>::success(text_to_real(typed));
    case PictureKind::date: {
        // Only form 17 follows the order of the locale; the other date forms are read as month,
        // day, year.
        const DateOrder order = size_ == 17 ? short_date_order() : DateOrder::month_day_year;
        const Outcome<DaySerial> date = read_date(typed, order);
        if (!date)
            return Outcome<double>::failure(date.error() + " Type it as " +
                                            date_example(size_, zero_lead_) + ".");
        return Outcome<double>::success(date.value());
    }
    case PictureKind::time: {
        const Outcome<StandardTime> time = read_time(typed);
        if (!time)
            return Outcome<double>::failure(time.error());
        return Outcome<double>::success(time.value());
    }
    case PictureKind::number: {
        if (is_blank(typed))
            return Outcome<double>::success(0);
        const std::string plain = deformat_plain(typed);
        const std::string shown = quoted(trim(typed));
        // Without this test a text such as "abc" would read as 0 and be stored as if it had been
        // typed.
        if (plain.find_first_of("0123456789") == std::string::npos)
            return Outcome<double>::failure(shown + " is not a number.");
        // Rounding to the picture's places comes first, so the sign and size checks judge the
        // number that will be kept.
        const double value = rounded_value(text_to_real(plain), places_);
        // A negative entry that rounds to zero passes: with two places "-0.001" is accepted.
        if (value < 0 && !signed_)
            return Outcome<double>::failure(shown + ": the number cannot be negative.");
        // A trial formatting finds numbers that are too wide, so a number accepted here can also
        // be shown by the same picture.
        if (format_number(value).find('#') != std::string::npos)
            return Outcome<double>::failure(shown + " does not fit in " + std::to_string(size_) +
                                            " places.");
        return Outcome<double>::success(value);
    }
    case PictureKind::pattern: {
        const Outcome<std::string> digits = read_pattern(typed);
        if (!digits)
            return Outcome<double>::failure(digits.error());
        return Outcome<double>::success(text_to_real(digits.value()));
    }
    }
    return Outcome<double>::failure("unknown picture");
}

// Gives the text to store. Patterns keep their punctuation, dates and times become the digits of
// their serial, and numbers become plain decimal text.
Outcome<std::string> Picture::deformat_text(std::string_view typed) const {
    switch (kind_) {
    case PictureKind::text: {
        // Cuts to the picture's size in characters, then drops the blanks at the end, including
        // the padding fit() added. Leading blanks stay.
        std::string text = fit(typed, size_);
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return Outcome<std::string>::success(text);
    }
    case PictureKind::pattern: {
        const Outcome<std::string> digits = read_pattern(typed);
        if (!digits)
            return Outcome<std::string>::failure(digits.error());
        // Digits are laid out in the pattern before storing, so "123456789" is stored as
        // "123-45-6789" however it was typed.
        const std::string formatted =
            digits.value().empty() ? std::string() : format_pattern_digits(digits.value());
        // A zero in places that are all blank while leading stores as blank text.
        return Outcome<std::string>::success(is_blank(formatted) ? std::string() : formatted);
    }
    case PictureKind::date:
    case PictureKind::time:
    case PictureKind::number: {
        // This must come before deformat, which turns a blank number into 0; stored text keeps an
        // empty entry apart from a typed zero.
        if (is_blank(typed))
            return Outcome<std::string>::success(std::string());
        const Outcome<double> value = deformat(typed);
        if (!value)
            return Outcome<std::string>::failure(value.error());
        // Serials and standard times are small integers; a number may have any size.
        if (kind_ == PictureKind::number)
            return Outcome<std::string>::success(number_to_text(value.value()));
        return Outcome<std::string>::success(
            number_to_text(static_cast<std::int64_t>(value.value())));
    }
    }
    return Outcome<std::string>::failure("unknown picture");
}

} // namespace platform::format
