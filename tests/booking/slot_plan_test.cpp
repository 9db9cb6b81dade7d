/*
 * Checks plan_slots, which turns one SetupPlanInput into a list of dated slots, and the functions
 * that judge or count a setup without planning it. The tests start from one worked day, Tuesday
 * 08:00 to 17:00 by the quarter hour with lunch from 12:00 to 13:00, and alter only the fields
 * under test. Where a test calls both, refuse_reason comes before plan_slots, and an empty result
 * means the setup is accepted. No data file is opened; holidays come in through a lookup argument.
 */
#include "booking/slot_plan.h"
#include "platform/format/date.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace halvorin::booking {
namespace {

constexpr std::int32_t tue_2_jan_2024 = 81454;
// Times are hundredths of a second since midnight plus one, so 08:00 is 8 * 360000 + 1 = 2880001.
// An interval carries the extra one too, which is why each step lands a hundredth later than the
// clock time.
constexpr std::int32_t t0800 = 2880001, t1200 = 4320001, t1300 = 4680001, t1700 = 6120001;
constexpr std::int32_t min15 = 90001; // 00:15 as a standard time

SetupPlanInput worked_example() {
    SetupPlanInput in;
    // The trailing blanks are deliberate: the planned slots are expected to carry the name without
    // them, also behind the lunch prefix.
    in.resource = "Dr. Smith                     ";
    in.from_date = tue_2_jan_2024;
    in.to_date = tue_2_jan_2024;
    in.start_time = t0800;
    in.end_time = t1700;
    in.interval = min15;
    in.has_lunch = true;
    in.lunch_start = t1200;
    in.lunch_end = t1300;
    return in;
}

// Keeps the plan's order and drops lunch and holiday entries, so expected lists can name bookable
// times alone.
std::vector<std::int32_t> open_times(const SlotPlan& plan) {
    std::vector<std::int32_t> times;
    for (const auto& s : plan.slots)
        if (s.kind == SlotKind::open)
            times.push_back(s.time);
    return times;
}

TEST(SlotPlan, WorkedExampleDriftsAHundredthPerStep) {
    SlotPlan plan = plan_slots(worked_example(), {});
    // 16 morning slots, one lunch marker and 16 afternoon slots. The morning ends at step 15
    // because step 16 would be 2880001 + 16 * 90001 = 4320017, past the lunch start 4320001. The
    // assertion also guards the indexing of slot 16 below.
    ASSERT_EQ(plan.slots.size(), 33u);
    auto times = open_times(plan);
    ASSERT_EQ(times.size(), 32u);
    EXPECT_EQ(times.front(), t0800);
    EXPECT_EQ(times[1], t0800 + min15);          // 08:15:00.01
    EXPECT_EQ(times[15], t0800 + 15 * min15);    // 11:45:00.15
    EXPECT_EQ(times[16], t1300);                 // afternoon starts at the lunch end
    EXPECT_EQ(times.back(), t1300 + 15 * min15); // 16:45:00.15; 17:00 is a hundredth late
    const PlannedSlot& lunch = plan.slots[16];
    EXPECT_EQ(lunch.kind, SlotKind::lunch);
    EXPECT_EQ(lunch.time, t1200);
    EXPECT_EQ(lunch.resource, "LUNCH:Dr. Smith");
    for (const auto& s : plan.slots) {
        EXPECT_EQ(s.date, tue_2_jan_2024);
        if (s.kind == SlotKind::open) {
            EXPECT_EQ(s.resource, "Dr. Smith");
        }
    }
}

TEST(SlotPlan, BoundariesOfTheDay) {
    struct Case {
        const char* name;
        std::int32_t start, end;
        bool lunch;
        double lunch_start, lunch_end;
        std::vector<std::int32_t> expected_open;
        std::optional<std::int32_t> lunch_time;
    };
    // Both ends of a stretch are inclusive: a slot falling exactly on the end time or on the lunch
    // start is kept. The lunch marker is an entry of its own, so an open slot at 12:00 and the
    // marker at 12:00 can stand side by side.
    const Case cases[] = {
        {"no lunch runs start to end",
         t0800,
         t0800 + 2 * min15,
         false,
         0,
         0,
         {t0800, t0800 + min15, t0800 + 2 * min15},
         std::nullopt},
        {"start equal to lunch start keeps its slot",
         t1200,
         t1200,
         true,
         t1200,
         t1300,
         {t1200},
         t1200},
        {"lunch end equal to end time keeps its slot",
         t1200 + 1,
         t1300,
         true,
         t1200,
         t1300,
         {t1300},
         t1200},
        {"lunch before start: no morning, marker still there",
         t1300,
         t1300,
         true,
         t1200,
         t1300,
         {t1300},
         t1200},
        {"end before start gives nothing", t1300, t1200, false, 0, 0, {}, std::nullopt},
        {"evening up to 23:59 stops at midnight",
         8640000 - 2 * min15,
         8634001,
         false,
         0,
         0,
         {8640000 - 2 * min15, 8640000 - min15},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupPlanInput in = worked_example();
        in.start_time = c.start;
        in.end_time = c.end;
        in.has_lunch = c.lunch;
        in.lunch_start = c.lunch_start;
        in.lunch_end = c.lunch_end;
        ASSERT_FALSE(refuse_reason(in));
        SlotPlan plan = plan_slots(in, {});
        EXPECT_EQ(open_times(plan), c.expected_open);
        // Stays empty when the plan has no marker, so the comparison below also proves that a day
        // without lunch gets none.
        std::optional<std::int32_t> lunch;
        for (const auto& s : plan.slots)
            if (s.kind == SlotKind::lunch)
                lunch = s.time;
        EXPECT_EQ(lunch, c.lunch_time);
    }
}

TEST(SlotPlan, WeekdayFlagsAndHolidays) {
    SetupPlanInput in = worked_example();
    in.has_lunch = false;
    // The end time is inclusive, so start equal to end leaves exactly one open slot. Lunch is
    // switched off because its marker would add a second entry to each day.
    in.end_time = t0800;               // one slot a day
    in.from_date = tue_2_jan_2024 - 2; // Sunday 31 December 2023
    in.to_date = in.from_date + 6;     // to Saturday 6 January 2024
    std::map<std::int32_t, std::string> holidays = {
        {tue_2_jan_2024 - 1, "New Year"},     // Monday: a working weekday
        {tue_2_jan_2024 + 4, "Excluded Sat"}, // Saturday, left out below
    };
    // The flags are indexed by weekday from Sunday as 0, the same numbering that date serial
    // modulo 7 gives: 81454 % 7 = 2, a Tuesday.
    in.excluded[6] = true; // Saturday
    in.excluded[3] = true; // Wednesday
    auto lookup = [&](std::int32_t d) -> std::optional<std::string> {
        auto it = holidays.find(d);
        if (it == holidays.end())
            return std::nullopt;
        return it->second;
    };
    SlotPlan plan = plan_slots(in, lookup);
    std::vector<std::string> got;
    for (const auto& s : plan.slots)
        got.push_back(std::string(platform::format::weekday_abbreviation(
                          platform::format::weekday_of(s.date))) +
                      ":" + s.resource + ":" + std::to_string(s.time));
    // A holiday replaces the day's open slots with a single entry that bears the holiday's name as
    // its resource. Wednesday and Saturday are absent: an excluded weekday wins even when the
    // lookup knows a holiday on it.
    const std::vector<std::string> expected = {"Sun:Dr. Smith:2880001", "Mon:New Year:12",
                                               "Tue:Dr. Smith:2880001", "Thu:Dr. Smith:2880001",
                                               "Fri:Dr. Smith:2880001"};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(plan.slots[1].kind, SlotKind::holiday);
}

TEST(SlotPlan, ToDateBeforeFromDateGivesNothing) {
    SetupPlanInput in = worked_example();
    in.to_date = in.from_date - 1;
    // A reversed date range is accepted and simply yields an empty plan; it is not a reason to
    // refuse.
    EXPECT_FALSE(refuse_reason(in));
    EXPECT_TRUE(plan_slots(in, {}).slots.empty());
}

TEST(SlotPlan, LongResourceNameCutsTheLunchMarker) {
    SetupPlanInput in = worked_example();
    in.resource = "Conference Room Number Twenty"; // 29 characters
    SlotPlan plan = plan_slots(in, {});
    // The marker is held to 30 characters: the six of "LUNCH:" leave room for the first 24 of the
    // name.
    EXPECT_EQ(plan.slots[16].resource, "LUNCH:Conference Room Number T");
    EXPECT_EQ(plan.slots[16].resource.size(), 30u);
}

TEST(SlotPlan, LunchEndBeforeStartLeavesOutTheClashingSlots) {
    SetupPlanInput in = worked_example();
    // The afternoon starts at step 12 of the morning, 2880001 + 12 * 90001 = 3960013, so steps 12
    // to 15 come up twice. Each repeated time must appear once in the plan and be counted in
    // clashes_within.
    in.lunch_end = t0800 + 12 * min15; // the afternoon repeats four morning times exactly
    SlotPlan plan = plan_slots(in, {});
    EXPECT_GT(plan.clashes_within, 0u);
    std::set<std::int32_t> times;
    for (const auto& s : plan.slots) {
        if (s.kind == SlotKind::open) {
            EXPECT_TRUE(times.insert(s.time).second) << s.time;
        }
    }
    EXPECT_EQ(plan.clashes_within, 4u);
}

TEST(SlotPlan, RefusesSetupsThatCouldNotEnd) {
    struct Case {
        const char* name;
        void (*change)(SetupPlanInput&);
    };
    // Each case spoils one field of a setup that is otherwise accepted, as the last check of this
    // test confirms, so the refusal must come from that field. The value -1e12 does not fit 32
    // bits, so the lunch start must not be narrowed before it is checked.
    const Case cases[] = {
        {"blank from date", [](SetupPlanInput& in) { in.from_date = 0; }},
        {"serial below 4", [](SetupPlanInput& in) { in.from_date = 3; }},
        {"zero interval", [](SetupPlanInput& in) { in.interval = 0; }},
        {"negative interval", [](SetupPlanInput& in) { in.interval = -5; }},
        {"a mistyped year 9999", [](SetupPlanInput& in) { in.to_date = 2994626; }},
        {"lunch start, blank end", [](SetupPlanInput& in) { in.lunch_end = 0; }},
        {"lunch end past midnight", [](SetupPlanInput& in) { in.lunch_end = 9000000; }},
        {"lunch start no time", [](SetupPlanInput& in) { in.lunch_start = 0; }},
        {"lunch start negative", [](SetupPlanInput& in) { in.lunch_start = -1e12; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupPlanInput in = worked_example();
        c.change(in);
        EXPECT_TRUE(refuse_reason(in));
    }
    EXPECT_FALSE(refuse_reason(worked_example()));
}

// The count of a day's slots and of a range's working days, worked out without planning,
// against the plan itself.
TEST(SlotPlan, CountsOfADayAndOfTheWorkingDaysAgreeWithThePlan) {
    constexpr std::int32_t min5 = 30001, t2330 = 8460001;
    struct Case {
        const char* name;
        void (*change)(SetupPlanInput&);
    };
    const Case cases[] = {
        {"the worked example", [](SetupPlanInput&) {}},
        {"no lunch", [](SetupPlanInput& in) { in.has_lunch = false; }},
        {"every 5 minutes", [](SetupPlanInput& in) { in.interval = min5; }},
        {"lunch before the start", [](SetupPlanInput& in) { in.start_time = t1300; }},
        {"lunch end before the lunch start, on the morning's steps",
         [](SetupPlanInput& in) { in.lunch_end = t0800 + 12 * min15; }},
        {"lunch end before the first time, on its steps",
         [](SetupPlanInput& in) { in.lunch_end = t0800 - 2 * min15; }},
        {"lunch end before the lunch start, off the steps",
         [](SetupPlanInput& in) { in.lunch_end = t0800 + 7 * min15 + 5; }},
        {"end before start", [](SetupPlanInput& in) { in.end_time = t0800 - 1; }},
        {"afternoon stepping past midnight",
         [](SetupPlanInput& in) {
             // From 23:30 the second step is 8460001 + 2 * 90001 = 8640003, beyond the 8640000
             // hundredths of a day. The count must stop where the plan stops.
             in.lunch_end = t2330;
             in.end_time = last_time_of_day;
         }},
        {"morning stepping past midnight",
         [](SetupPlanInput& in) {
             in.start_time = t2330;
             in.lunch_start = last_time_of_day;
             in.interval = 3600001;
         }},
        {"end past midnight",
         [](SetupPlanInput& in) {
             in.has_lunch = false;
             in.start_time = t2330;
             in.end_time = 99999999;
         }},
        {"a start with no time",
         [](SetupPlanInput& in) {
             in.has_lunch = false;
             in.start_time = 0;
         }},
        {"a week and a half without weekends",
         [](SetupPlanInput& in) {
             // Eleven days, Tuesday 2 to Friday 12 January, less one Saturday and one Sunday: 9
             // working days of 33 slots, 297 in all.
             in.to_date = in.from_date + 10;
             in.excluded[0] = in.excluded[6] = true;
         }},
        {"three weeks without Tuesdays",
         [](SetupPlanInput& in) {
             in.to_date = in.from_date + 20;
             in.excluded[2] = true;
         }},
        {"every weekday left out",
         [](SetupPlanInput& in) {
             in.to_date = in.from_date + 9;
             in.excluded.fill(true);
         }},
        {"to date before from date", [](SetupPlanInput& in) { in.to_date = in.from_date - 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupPlanInput in = worked_example();
        c.change(in);
        ASSERT_FALSE(refuse_reason(in));
        // The empty holiday lookup matters: a holiday would give its day a single entry, and the
        // product of slots per day and working days would no longer match the plan.
        SlotPlan plan = plan_slots(in, {});
        std::map<std::int32_t, std::int64_t> per_day;
        for (const auto& s : plan.slots)
            ++per_day[s.date];
        const std::int64_t day = slots_per_working_day(in);
        for (const auto& [date, n] : per_day)
            EXPECT_EQ(n, day) << date;
        std::int64_t days = 0;
        for (std::int32_t d = in.from_date; d <= in.to_date; ++d)
            days += in.excluded[static_cast<std::size_t>(platform::format::weekday_of(d))] ? 0 : 1;
        EXPECT_EQ(working_days(in), days);
        // Days without slots never enter per_day, so only this total catches a nonzero daily count
        // for a plan that came out empty.
        EXPECT_EQ(static_cast<std::int64_t>(plan.slots.size()), day * days);
    }
}

TEST(SlotPlan, TheSlotLimitCountsTheSlotsTheSetupMakes) {
    constexpr std::int32_t min5 = 30001;
    struct Case {
        const char* name;
        std::int32_t years;
        std::int32_t interval;
        bool lunch;
        bool weekends;
        bool refused;
    };
    // The 08:00 to 17:00 day holds 108 five-minute slots. Fifty years make 18262 * 108 = 1972296
    // slots and pass; sixty make 21915 * 108 = 2366820 and are refused, so the limit must lie
    // between these totals.
    const Case cases[] = {
        {"20 years, 08:00 to 17:00 every 5 minutes", 20, min5, false, true, false},
        {"50 years of weekdays, the same", 50, min5, false, false, false},
        {"50 years, every day, the same", 50, min5, false, true, false},
        {"60 years, every day, the same", 60, min5, false, true, true},
        {"600 years by the quarter hour with lunch", 600, min15, true, false, true},
    };
    SetupPlanInput twenty_years = worked_example();
    twenty_years.interval = min5;
    twenty_years.has_lunch = false;
    twenty_years.to_date = twenty_years.from_date + 7305 - 1;
    EXPECT_EQ(slots_per_working_day(twenty_years) * working_days(twenty_years), 788940);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupPlanInput in = worked_example();
        in.interval = c.interval;
        in.has_lunch = c.lunch;
        // 365.25 days a year in whole-number arithmetic, rounded down: 20 years give 7305 days.
        // One is taken off because the to date itself is planned.
        in.to_date = in.from_date + static_cast<std::int32_t>(c.years * 36525 / 100) - 1;
        in.excluded[0] = in.excluded[6] = !c.weekends;
        const auto why = refuse_reason(in);
        EXPECT_EQ(why.has_value(), c.refused) << why.value_or("");
    }
}

} // namespace
} // namespace halvorin::booking
