/*
 * Checks how plan_slots turns a setup into a list of slots, and which setups refuse_reason turns
 * down beforehand. The tests start from worked_example, one day from 08:00 to 17:00 with lunch at
 * noon, change the fields they care about and compare the times, kinds and resource names that
 * come out. Holidays come from a lookup passed as the second argument, or {} where none are
 * needed. An accepted setup can still give an empty plan, so refusal and emptiness are checked as
 * separate results.
 */
#include "booking/slot_plan.h"
#include "platform/format/date.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace halvorin::booking {
namespace {

// Dates are day serials whose remainder by 7 is the weekday, Sunday being 0: 81454 = 7 * 11636 +
// 2, a Tuesday.
constexpr std::int32_t tue_2_jan_2024 = 81454;
// A standard time is hundredths of a second since midnight plus one, so 08:00 is 8 * 360000 + 1 =
// 2880001.
constexpr std::int32_t t0800 = 2880001, t1200 = 4320001, t1300 = 4680001, t1700 = 6120001;
// Used as a step, its extra one is added again for each slot, which is where the drift of a
// hundredth per step comes from.
constexpr std::int32_t min15 = 90001; // 00:15 as a standard time

SetupPlanInput worked_example() {
    SetupPlanInput in;
    // Padded with blanks like a fixed-width field; the plan must clip it, as the tests expect "Dr.
    // Smith" alone.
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

// Drops lunch markers and holidays but keeps the plan's order, so a test can compare the times as
// a plain list.
std::vector<std::int32_t> open_times(const SlotPlan& plan) {
    std::vector<std::int32_t> times;
    for (const auto& s : plan.slots)
        if (s.kind == SlotKind::open)
            times.push_back(s.time);
    return times;
}

TEST(SlotPlan, WorkedExampleDriftsAHundredthPerStep) {
    SlotPlan plan = plan_slots(worked_example(), {});
    // Sixteen morning slots, the lunch marker and sixteen afternoon slots. A seventeenth morning
    // slot would fall at 2880001 + 16 * 90001 = 4320017, past the lunch start at 4320001.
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
    // The limits are inclusive: with start and end both at 12:00 the morning still gives 4320001,
    // while the afternoon gives nothing because 13:00 is past the end. Where lunch is on, its
    // marker appears even if it lies before the first slot. The evening case gives 8459998 and
    // 8549999; the next step, 8640000, is beyond the end at 8634001.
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
        // The planner is meant to run only on setups that pass this check, so each case proves
        // that first.
        ASSERT_FALSE(refuse_reason(in));
        SlotPlan plan = plan_slots(in, {});
        EXPECT_EQ(open_times(plan), c.expected_open);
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
    in.end_time = t0800;               // one slot a day
    in.from_date = tue_2_jan_2024 - 2; // Sunday 31 December 2023
    in.to_date = in.from_date + 6;     // to Saturday 6 January 2024
    // One holiday falls on a working day and one on an excluded day, to show that exclusion wins:
    // Saturday yields nothing, not even a holiday entry.
    std::map<std::int32_t, std::string> holidays = {
        {tue_2_jan_2024 - 1, "New Year"},     // Monday: a working weekday
        {tue_2_jan_2024 + 4, "Excluded Sat"}, // Saturday, left out below
    };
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
    // A holiday replaces the whole day with one entry that carries the holiday's name as resource
    // and 12 as its time. Wednesday and Saturday are missing because they are excluded.
    const std::vector<std::string> expected = {"Sun:Dr. Smith:2880001", "Mon:New Year:12",
                                               "Tue:Dr. Smith:2880001", "Thu:Dr. Smith:2880001",
                                               "Fri:Dr. Smith:2880001"};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(plan.slots[1].kind, SlotKind::holiday);
}

// A reversed date range is accepted and simply plans no days, unlike the setups refuse_reason
// rejects.
TEST(SlotPlan, ToDateBeforeFromDateGivesNothing) {
    SetupPlanInput in = worked_example();
    in.to_date = in.from_date - 1;
    EXPECT_FALSE(refuse_reason(in));
    EXPECT_TRUE(plan_slots(in, {}).slots.empty());
}

TEST(SlotPlan, LongResourceNameCutsTheLunchMarker) {
    SetupPlanInput in = worked_example();
    in.resource = "Conference Room Number Twenty"; // 29 characters
    SlotPlan plan = plan_slots(in, {});
    // "LUNCH:" takes 6 of the 30 characters, so only the first 24 of the name's 29 remain.
    EXPECT_EQ(plan.slots[16].resource, "LUNCH:Conference Room Number T");
    EXPECT_EQ(plan.slots[16].resource.size(), 30u);
}

TEST(SlotPlan, LunchEndBeforeStartLeavesOutTheClashingSlots) {
    SetupPlanInput in = worked_example();
    // Morning steps 0 to 15 and an afternoon starting at step 12 share steps 12 to 15, so four
    // slots are left out and counted in clashes_within.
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
    // Each change spoils one field of a setup that is otherwise accepted, so a refusal can only
    // come from that field. A step of zero or less would never reach the end time.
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

} // namespace
} // namespace halvorin::booking
