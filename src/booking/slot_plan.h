#pragma once
// The pure half of posting a setup: which slots and markers a setup gives, day by day.
// No file is touched here; postsetup turns the plan into records.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace halvorin::booking {

enum class SlotKind { open, lunch, holiday };

struct PlannedSlot {
    std::int32_t date = 0; // day serial
    std::int32_t time = 0; // standard time
    SlotKind kind = SlotKind::open;
    std::string resource; // what goes into DAT:RESOURCENAME, at most 30 characters
};

struct SetupPlanInput {
    std::string resource; // SET:RESOURCENAME, trailing blanks allowed
    std::int32_t from_date = 0;
    std::int32_t to_date = 0;
    std::int32_t start_time = 0;    // SET:DAILYSTARTTIME
    std::int32_t end_time = 0;      // SET:DAILYENDTIME
    std::int32_t interval = 0;      // SET:TIMEINTERVAL, added as a plain number
    std::array<bool, 7> excluded{}; // by weekday, 0 Sunday ... 6 Saturday
    bool has_lunch = false;         // SET:LUNCHTIMESTART not blank
    double lunch_start = 0;         // the lunch texts read as numbers
    double lunch_end = 0;
};

// The holiday named on a date, first in key order; nullopt on a working day.
using HolidayLookup = std::function<std::optional<std::string>(std::int32_t date)>;

struct SlotPlan {
    std::vector<PlannedSlot> slots; // in the order the posting appends them
    // Slots left out because an earlier slot of this plan has the same unique-key fields.
    std::size_t clashes_within = 0;
};

// Why a setup cannot be posted, or nullopt when it can. Checked before anything is written,
// so that a bad setup never loops or writes slots from midnight on.
std::optional<std::string> refuse_reason(const SetupPlanInput& input);

// How many slots a working day of the setup gets (without a holiday), and how many days
// of its range its weekday flags leave in; both counted without planning a slot, so their
// product bounds a posting cheaply (holidays only make it fewer).
std::int64_t slots_per_working_day(const SetupPlanInput& input);
std::int64_t working_days(const SetupPlanInput& input);

// The slots of a posting. Requires refuse_reason(input) to be nullopt.
SlotPlan plan_slots(const SetupPlanInput& input, const HolidayLookup& holiday_on);

// "LUNCH:" and the clipped resource name, cut to 30 characters.
std::string lunch_marker_name(const std::string& resource);

// Standard time of a holiday marker: sorts before every slot of its date.
inline constexpr std::int32_t holiday_marker_time = 12;
inline constexpr std::int32_t last_time_of_day = 8640000;
// More slots than one posting may plan (about 50 years of every day from 08:00 to 17:00 by
// 5 minutes).
inline constexpr std::int64_t max_slots_per_posting = 2000000;

} // namespace halvorin::booking
