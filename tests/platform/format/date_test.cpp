/*
 * Pins date and time arithmetic to known values: month, day and year become a day serial and come
 * back as calendar parts, weekday and packed bytes, while clock readings become hundredths of a
 * second counted from 1 at midnight. Out-of-range input must give the no-date or no-time value, or
 * an empty struct in the other direction. Tests run from fixed tables and a walk over the whole
 * date range to limits and storage. Those that pin the clock share one process-wide setting, so
 * they use a fixture that releases it.
 */
#include "platform/format/clock.h"
#include "platform/format/date.h"
#include "platform/format/time.h"

#include <ctime>
#include <gtest/gtest.h>

namespace platform::format {
namespace {

TEST(DaySerial, KnownDatesAndWeekdays) {
    struct Case {
        int month, day, year;
        DaySerial serial;
        int weekday;
    };
    // The weekday is the serial modulo 7 with Sunday as 0: 72687 = 7 * 10383 + 6, a Saturday, and
    // 81454 = 7 * 11636 + 2, a Tuesday. Each row is checked in both directions, so an error in one
    // conversion can't hide behind the same error in the other.
    const Case cases[] = {
        {1, 1, 1801, 4, 4},        // the first valid date, a Thursday
        {12, 31, 1801, 368, 4},    // 1801 is a common year
        {1, 1, 2000, 72687, 6},    // a Saturday
        {1, 2, 2024, 81454, 2},    // a Tuesday
        {12, 31, 9999, 2994626, 5} // the last valid date
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(date_from_mdy(c.month, c.day, c.year), c.serial);
        EXPECT_EQ(civil_from_serial(c.serial), (CivilDate{c.year, c.month, c.day}));
        EXPECT_EQ(year_of(c.serial), c.year);
        EXPECT_EQ(month_of(c.serial), c.month);
        EXPECT_EQ(day_of(c.serial), c.day);
        EXPECT_EQ(weekday_of(c.serial), c.weekday);
    }
    EXPECT_EQ(weekday_name(weekday_of(4)), "Thursday");
    EXPECT_EQ(weekday_abbreviation(weekday_of(81454)), "Tue");
    EXPECT_EQ(month_name(9), "September");
    EXPECT_EQ(month_abbreviation(1), "Jan");
    // A month number outside 1 to 12 gives an empty name instead of reading past the table.
    EXPECT_EQ(month_name(13), "");
}

// The % operator keeps the sign of the dividend, so -1 % 7 is -1 and can't serve as a weekday. The
// result must be brought back into 0 to 6, which makes the day before serial 0 a 6.
TEST(DaySerial, NegativeRemainderGivesAWeekdayToo) {
    EXPECT_EQ(weekday_of(-1), 6);
    EXPECT_EQ(weekday_of(-7), 0);
    EXPECT_EQ(weekday_of(0), 0);
}

TEST(DaySerial, EveryDayFollowsTheDayBefore) {
    // Walks the whole valid range once: the calendar parts and weekday advance one day each.
    CivilDate previous = civil_from_serial(first_valid_date);
    for (DaySerial serial = first_valid_date + 1; serial <= last_valid_date; ++serial) {
        const CivilDate now = civil_from_serial(serial);
        const bool next_day =
            now.year == previous.year && now.month == previous.month && now.day == previous.day + 1;
        const bool next_month =
            now.day == 1 && previous.day == days_in_month(previous.year, previous.month) &&
            ((now.month == previous.month + 1 && now.year == previous.year) ||
             (now.month == 1 && previous.month == 12 && now.year == previous.year + 1));
        // ASSERT stops at the first bad day; with EXPECT, one calendar error could print a failure
        // for each of nearly three million serials.
        ASSERT_TRUE(next_day || next_month) << serial;
        ASSERT_EQ(date_from_mdy(now.month, now.day, now.year), serial);
        previous = now;
    }
}

TEST(DaySerial, LeapYears) {
    EXPECT_FALSE(is_leap_year(1900));
    EXPECT_TRUE(is_leap_year(2000));
    EXPECT_TRUE(is_leap_year(2024));
    EXPECT_FALSE(is_leap_year(2023));
    EXPECT_EQ(days_in_month(1900, 2), 28);
    EXPECT_EQ(days_in_month(2000, 2), 29);
    EXPECT_EQ(days_in_month(2024, 2), 29);
    EXPECT_EQ(days_in_month(2024, 13), 0);
    // The day of the month isn't checked against its month here: 29 February 1900 simply counts on
    // to 1 March. The next line shows the opposite case, where 2000 has a real 29 February and so
    // two days lie between the 28th and 1 March.
    EXPECT_EQ(date_from_mdy(2, 29, 1900), date_from_mdy(3, 1, 1900));
    EXPECT_EQ(date_from_mdy(3, 1, 2000) - date_from_mdy(2, 28, 2000), 2);
    EXPECT_EQ(date_from_mdy(1, 1, 2025) - date_from_mdy(1, 1, 2024), 366);
}

TEST(DaySerial, RolloverByAnyAmount) {
    struct Case {
        std::int64_t month, day, year;
        int want_month, want_day, want_year;
    };
    // Months are carried into years before days are added. Month 25 is 24 months after January, so
    // two years on; month -11 is 12 months before it, so one year back. Days then count from the
    // first of the resulting month, so day 0 is the day before it and day -30 is 31 days before
    // it.
    const Case cases[] = {
        {13, 1, 1999, 1, 1, 2000},    // month 13 is January of the next year
        {0, 15, 2000, 12, 15, 1999},  // month 0 is December of the year before
        {-11, 1, 2000, 1, 1, 1999},   //
        {25, 1, 2000, 1, 1, 2002},    //
        {4, 31, 2023, 5, 1, 2023},    // day 31 of a 30-day month
        {2, 31, 2024, 3, 2, 2024},    // 31 February in a leap year
        {2, 31, 2023, 3, 3, 2023},    // and in a common year
        {2, 30, 1900, 3, 2, 1900},    // 1900 has no 29 February
        {3, 0, 2024, 2, 29, 2024},    // day 0 is the last day of the month before
        {1, -30, 2000, 12, 1, 1999},  //
        {1, 366, 2024, 12, 31, 2024}, // a leap year's 366th day
        {12, 32, 2024, 1, 1, 2025},   // past the year's end
        {2, 29, 2023, 3, 1, 2023},    // one year back from 29 February
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.month << "/" << c.day << "/" << c.year);
        EXPECT_EQ(date_from_mdy(c.month, c.day, c.year),
                  date_from_mdy(c.want_month, c.want_day, c.want_year));
        EXPECT_EQ(civil_from_serial(date_from_mdy(c.month, c.day, c.year)),
                  (CivilDate{c.want_year, c.want_month, c.want_day}));
    }
}

// Range is judged on the final day, not on the arguments: 1/0/1801 is one day before the first
// valid date, and 13/1/9999 carries into year 10000.
TEST(DaySerial, OutsideTheValidRangeIsNoDate) {
    EXPECT_EQ(date_from_mdy(12, 31, 1800), no_date);
    EXPECT_EQ(date_from_mdy(1, 1, 10000), no_date);
    EXPECT_EQ(date_from_mdy(1, 0, 1801), no_date);
    EXPECT_EQ(date_from_mdy(13, 1, 9999), no_date);
    // Huge amounts neither overflow nor wrap into range.
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(date_from_mdy(huge, 1, 2000), no_date);
    EXPECT_EQ(date_from_mdy(1, huge, 2000), no_date);
    EXPECT_EQ(date_from_mdy(1, 1, -huge), no_date);
    EXPECT_EQ(date_from_mdy(-huge, -huge, -huge), no_date);
    // A large day offset that lands in range is still honoured.
    EXPECT_EQ(date_from_mdy(1, 1 + 72687 - 4, 1801), 72687);
    EXPECT_EQ(date_from_mdy(1 + 12 * 199, 1, 1801), 72687);
    EXPECT_FALSE(is_valid_date(3));
    EXPECT_TRUE(is_valid_date(4));
    EXPECT_TRUE(is_valid_date(last_valid_date));
    EXPECT_FALSE(is_valid_date(last_valid_date + 1));
}

TEST(StoredDate, ConvertsWithinTheValidRange) {
    // StoredDate lists day, month, year, unlike the month-first arguments of date_from_mdy.
    // Serials outside the valid range become the all-zero struct, which reads back as no_date.
    EXPECT_EQ(to_stored_date(72687), (StoredDate{1, 1, 2000}));
    EXPECT_EQ(to_stored_date(4), (StoredDate{1, 1, 1801}));
    EXPECT_EQ(to_stored_date(last_valid_date), (StoredDate{31, 12, 9999}));
    EXPECT_EQ(to_stored_date(0), StoredDate{});
    EXPECT_EQ(to_stored_date(3), StoredDate{});
    EXPECT_EQ(to_stored_date(-5), StoredDate{});
    EXPECT_EQ(to_stored_date(last_valid_date + 1), StoredDate{});

    EXPECT_EQ(from_stored_date(StoredDate{1, 1, 2000}), 72687);
    EXPECT_EQ(from_stored_date(StoredDate{}), no_date);
    // Reading a stored date is strict, where date_from_mdy rolls over: 31 April is rejected here
    // instead of becoming 1 May.
    EXPECT_EQ(from_stored_date(StoredDate{31, 4, 2023}), no_date);
    EXPECT_EQ(from_stored_date(StoredDate{29, 2, 1900}), no_date);
    EXPECT_EQ(from_stored_date(StoredDate{29, 2, 2000}), date_from_mdy(2, 29, 2000));
    EXPECT_EQ(from_stored_date(StoredDate{31, 12, 1800}), no_date);
    EXPECT_EQ(from_stored_date(StoredDate{1, 13, 2000}), no_date);

    const auto bytes = pack_date(StoredDate{5, 1, 1999});
    // The year takes two bytes, low byte first: 1999 is 0x07CF, stored as CF 07 after day and
    // month.
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{5, 1, 0xCF, 0x07}));
    EXPECT_EQ(unpack_date(bytes), (StoredDate{5, 1, 1999}));
    for (DaySerial serial : {4, 72687, 81454, last_valid_date})
        EXPECT_EQ(from_stored_date(unpack_date(pack_date(to_stored_date(serial)))), serial);
}

TEST(StandardTime, PartsAndArithmetic) {
    EXPECT_EQ(time_from_hms(0, 0), midnight);
    // A time is hundredths since midnight plus one: 8 * 360000 + 1 = 2880001. The extra one keeps
    // midnight apart from no_time.
    EXPECT_EQ(time_from_hms(8, 0), 2880001);
    EXPECT_EQ(time_from_hms(12, 0), 4320001);
    EXPECT_EQ(time_from_hms(23, 59, 59, 99), last_valid_time);
    EXPECT_EQ(time_from_hms(24, 0), no_time);
    // Times don't roll over as dates do; minute 60 is rejected, not carried into the hour.
    EXPECT_EQ(time_from_hms(8, 60), no_time);
    EXPECT_EQ(time_from_hms(-1, 0), no_time);

    EXPECT_EQ(clock_from_time(2880001), (ClockTime{8, 0, 0, 0}));
    EXPECT_EQ(clock_from_time(last_valid_time), (ClockTime{23, 59, 59, 99}));
    EXPECT_EQ(clock_from_time(12), (ClockTime{0, 0, 0, 11})); // the holiday marker's time
    // An invalid time and midnight both give all-zero clock parts, so callers that must tell them
    // apart have to check the time value itself.
    EXPECT_EQ(clock_from_time(0), ClockTime{});
    EXPECT_EQ(clock_from_time(last_valid_time + 1), ClockTime{});

    // Adding the interval 00:15 adds a hundredth each step.
    const StandardTime interval = time_from_hms(0, 15);
    // The interval carries its own plus one: 15 * 6000 + 1. Added to 2880001 it gives 2970002,
    // which is 8:15 and one hundredth, and a second addition leaves two.
    EXPECT_EQ(interval, 90001);
    EXPECT_EQ(clock_from_time(2880001 + interval), (ClockTime{8, 15, 0, 1}));
    EXPECT_EQ(clock_from_time(2880001 + 2 * interval), (ClockTime{8, 30, 0, 2}));

    EXPECT_EQ(normalize_time(2880001), 2880001);
    // Values outside the day become no_time; they don't wrap round into the next or previous day.
    EXPECT_EQ(normalize_time(last_valid_time + 1), no_time);
    EXPECT_EQ(normalize_time(-3), no_time);
}

class ClockTest : public testing::Test {
protected:
    // The fixed clock outlives the test that set it, so it's released even when an assertion ends
    // the test early.
    void TearDown() override { use_system_clock(); }
};

TEST_F(ClockTest, FixedClockAnswersUntilReleased) {
    set_fixed_clock(81454, 5220001);
    EXPECT_EQ(today(), 81454);
    EXPECT_EQ(clock_time(), 5220001);
    set_fixed_clock(4, midnight);
    EXPECT_EQ(today(), 4);
    EXPECT_EQ(clock_time(), midnight);

    use_system_clock();
    // The tests run with TZ=UTC: the system clock must agree with the C library's date.
    const std::time_t before = std::time(nullptr);
    const DaySerial date = today();
    const std::time_t after = std::time(nullptr);
    std::tm first{}, second{};
    gmtime_r(&before, &first);
    gmtime_r(&after, &second);
    const DaySerial expected_first =
        date_from_mdy(first.tm_mon + 1, first.tm_mday, first.tm_year + 1900);
    const DaySerial expected_second =
        date_from_mdy(second.tm_mon + 1, second.tm_mday, second.tm_year + 1900);
    EXPECT_TRUE(date == expected_first || date == expected_second);
    EXPECT_TRUE(is_valid_time(clock_time()));
}

} // namespace
} // namespace platform::format
