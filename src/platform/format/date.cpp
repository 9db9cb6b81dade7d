/*
 * Converts between day serials, calendar dates and a four-byte stored form. Calendar arithmetic
 * runs on a count of days from 1970-01-01, which serial_epoch shifts to and from serials.
 * date_from_mdy rolls surplus months and days over, while from_stored_date refuses them; both
 * answer no_date outside the valid range. The functions that split a serial into year, month and
 * day do not check its range.
 */
#include "platform/format/date.h"

#include <array>

namespace platform::format {

namespace {

// Days from 1970-01-01 to year/month/day in the proleptic Gregorian calendar.
constexpr std::int64_t days_from_civil(std::int64_t y, int m, int d) {
    // Years are counted from March, so a leap day comes last and January and February belong to
    // the year before.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Day of the March-based year, 0 for 1 March. For 1970-01-01, y is 1969, era 4, yoe 369, doy
    // 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

constexpr CivilDate civil_from_days(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. Without the last term, the final day of an
    // era (146096) would give year 400 instead of 399.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months since March: 0 is March, 10 is January.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return CivilDate{yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

// Serial 0 falls on 28 December 1800.
constexpr std::int64_t serial_epoch = days_from_civil(1801, 1, 1) - 4;

// Stops the build if the epoch and last_valid_date no longer agree.
static_assert(days_from_civil(9999, 12, 31) - serial_epoch == last_valid_date);

constexpr std::array<std::string_view, 12> month_names = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> weekday_names = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Far beyond any valid date, small enough that the arithmetic below cannot overflow.
constexpr std::int64_t rollover_limit = 1'000'000'000'000;

// Rounds down where plain division rounds toward zero: -1 by 12 gives -1, not 0.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace

bool is_leap_year(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(std::int64_t year, int month) {
    static constexpr std::array<int, 12> lengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && is_leap_year(year) ? 29 : lengths[static_cast<std::size_t>(month - 1)];
}

DaySerial date_from_mdy(std::int64_t month, std::int64_t day, std::int64_t year) {
    // Must come before the multiplication by 12, which could overflow on unchecked input.
    if (month < -rollover_limit || month > rollover_limit || day < -rollover_limit ||
        day > rollover_limit || year < -rollover_limit || year > rollover_limit)
        return no_date;
    // Month 14 of 2023 makes 24289 months, which split into year 2024 and month 2.
    const std::int64_t months = year * 12 + (month - 1);
    const std::int64_t y = floor_div(months, 12);
    const int m = static_cast<int>(months - y * 12) + 1;
    // Outside this band no day offset within the limit can bring the date back in range.
    if (y < -20'000'000'000 || y > 20'000'000'000)
        return no_date;
    // The day is added as an offset from the first of the month, so day 0 is the last day of the
    // month before.
    const std::int64_t serial = days_from_civil(y, m, 1) - serial_epoch + (day - 1);
    if (serial < first_valid_date || serial > last_valid_date)
        return no_date;
    return static_cast<DaySerial>(serial);
}

bool is_valid_date(DaySerial serial) {
    return serial >= first_valid_date && serial <= last_valid_date;
}

CivilDate civil_from_serial(DaySerial serial) {
    return civil_from_days(serial + serial_epoch);
}

std::int64_t year_of(DaySerial serial) {
    return civil_from_serial(serial).year;
}
int month_of(DaySerial serial) {
    return civil_from_serial(serial).month;
}
int day_of(DaySerial serial) {
    return civil_from_serial(serial).day;
}

int weekday_of(DaySerial serial) {
    // Serial 0 is a Sunday, so the remainder is the weekday: 72687 (1 January 2000) leaves 6,
    // Saturday. A negative serial leaves a negative remainder, hence the added 7.
    const int remainder = serial % 7;
    return remainder < 0 ? remainder + 7 : remainder;
}

std::string_view month_name(int month) {
    if (month < 1 || month > 12)
        return {};
    return month_names[static_cast<std::size_t>(month - 1)];
}

std::string_view month_abbreviation(int month) {
    // An invalid month gives an empty name, and substr from 0 on that is still empty.
    return month_name(month).substr(0, 3);
}

std::string_view weekday_name(int weekday) {
    if (weekday < 0 || weekday > 6)
        return {};
    return weekday_names[static_cast<std::size_t>(weekday)];
}

std::string_view weekday_abbreviation(int weekday) {
    return weekday_name(weekday).substr(0, 3);
}

StoredDate to_stored_date(DaySerial serial) {
    if (!is_valid_date(serial))
        return {};
    const CivilDate civil = civil_from_serial(serial);
    return StoredDate{static_cast<std::uint8_t>(civil.day), static_cast<std::uint8_t>(civil.month),
                      static_cast<std::uint16_t>(civil.year)};
}

DaySerial from_stored_date(const StoredDate& stored) {
    // 31 April is refused here, whereas date_from_mdy would turn it into 1 May.
    if (stored.month < 1 || stored.month > 12 || stored.day < 1 ||
        stored.day > days_in_month(stored.year, stored.month))
        return no_date;
    const std::int64_t serial =
        days_from_civil(stored.year, stored.month, stored.day) - serial_epoch;
    // A 16-bit year can lie beyond 9999, so a real calendar date may still be out of range.
    if (serial < first_valid_date || serial > last_valid_date)
        return no_date;
    return static_cast<DaySerial>(serial);
}

// The year goes low byte first: 2024 is stored as 0xE8, 0x07.
std::array<std::uint8_t, 4> pack_date(const StoredDate& stored) {
    return {stored.day, stored.month, static_cast<std::uint8_t>(stored.year & 0xFF),
            static_cast<std::uint8_t>(stored.year >> 8)};
}

// Does no checking of its own; from_stored_date rejects impossible dates.
StoredDate unpack_date(const std::array<std::uint8_t, 4>& bytes) {
    return StoredDate{
        bytes[0], bytes[1],
        static_cast<std::uint16_t>(bytes[2] | (static_cast<unsigned>(bytes[3]) << 8))};
}

} // namespace platform::format
