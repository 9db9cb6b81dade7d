#pragma once
// Day serials: the program's dates. 4 is 1 January 1801, 0 means no date; the weekday is the
// serial modulo 7 with 0 for Sunday. Dates in records are stored packed (day, month, two-byte
// year) and converted to serials for arithmetic.

#include <array>
#include <cstdint>
#include <string_view>

namespace platform::format {

using DaySerial = std::int32_t;

inline constexpr DaySerial no_date = 0;
// 1 January 1801 and 31 December 9999: the dates a stored date can hold.
inline constexpr DaySerial first_valid_date = 4;
inline constexpr DaySerial last_valid_date = 2994626;

struct CivilDate {
    std::int64_t year = 0;
    int month = 0; // 1..12
    int day = 0;   // 1..31
    bool operator==(const CivilDate&) const = default;
};

// The serial of month/day/year. Month and day roll over by any amount in either direction:
// month 13 is January of the next year, month 0 December of the year before, day 31 of a
// 30-day month the 1st of the next month, day 0 the last day of the month before, so 31
// February is 2 or 3 March. Gives no_date when the result lies outside the valid range.
DaySerial date_from_mdy(std::int64_t month, std::int64_t day, std::int64_t year);

// True for first_valid_date..last_valid_date.
bool is_valid_date(DaySerial serial);

// Calendar date of any serial (proleptic Gregorian; serials below 4 fall in December 1800 and
// before). Callers that care about "no date" test for 0 first.
CivilDate civil_from_serial(DaySerial serial);
std::int64_t year_of(DaySerial serial);
int month_of(DaySerial serial);
int day_of(DaySerial serial);

// 0 Sunday .. 6 Saturday; a negative remainder is taken plus 7.
int weekday_of(DaySerial serial);

bool is_leap_year(std::int64_t year);
int days_in_month(std::int64_t year, int month);

// English names: "January", "Jan"; "Sunday", "Sun". Empty outside 1..12 / 0..6.
std::string_view month_name(int month);
std::string_view month_abbreviation(int month);
std::string_view weekday_name(int weekday);
std::string_view weekday_abbreviation(int weekday);

// A date as records store it: day, month, year (little-endian), 4 bytes. All zero is no date.
struct StoredDate {
    std::uint8_t day = 0;
    std::uint8_t month = 0;
    std::uint16_t year = 0;
    bool operator==(const StoredDate&) const = default;
};

// A serial outside the valid range stores as no date (all zero).
StoredDate to_stored_date(DaySerial serial);
// A stored date that is no real calendar date (31 April, month 0, year 1800) reads as 0.
DaySerial from_stored_date(const StoredDate& stored);

std::array<std::uint8_t, 4> pack_date(const StoredDate& stored);
StoredDate unpack_date(const std::array<std::uint8_t, 4>& bytes);

} // namespace platform::format
