#include "booking/slot_plan.h"

#include "platform/format/date.h"
#include "platform/format/utf8.h"

#include <algorithm>
#include <set>
#include <utility>

namespace halvorin::booking {

namespace {

constexpr std::size_t resource_width = 30;

std::string clipped(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// The unique slot key ignores letter case (of ASCII letters, as the storage engine does) and
// trailing blanks; the weekday follows the date.
std::string key_text(const std::string& resource) {
    std::string key = clipped(resource);
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return key;
}

bool valid_time(double t) {
    return t >= 1 && t <= last_time_of_day;
}

// Times from `from` on, stepping by `step`, that a day loop with this bound appends: the
// first needs only to be within `bound`, the next ones also before midnight.
std::int64_t run_length(std::int64_t from, std::int64_t bound, std::int64_t step) {
    if (from > bound)
        return 0;
    const std::int64_t last = std::min<std::int64_t>(bound, last_time_of_day);
    return from > last ? 1 : (last - from) / step + 1;
}

class Planner {
public:
    explicit Planner(SlotPlan& plan)
        : plan_(plan) {}

    void add(std::int32_t date, std::int32_t time, SlotKind kind, std::string resource) {
        // Dates only grow, so a slot can clash only with one of its own day.
        if (date != day_) {
            seen_.clear();
            day_ = date;
        }
        if (!seen_.emplace(time, key_text(resource)).second) {
            ++plan_.clashes_within;
            return;
        }
        plan_.slots.push_back({date, time, kind, std::move(resource)});
    }

private:
    SlotPlan& plan_;
    std::int32_t day_ = 0;
    std::set<std::pair<std::int32_t, std::string>> seen_;
};

} // namespace

// Cut to the slot's resource field, never inside a character.
std::string fitted(const std::string& text) {
    return std::string(platform::format::utf8_prefix(text, resource_width));
}

std::string lunch_marker_name(const std::string& resource) {
    return fitted("LUNCH:" + clipped(resource));
}

std::int64_t slots_per_working_day(const SetupPlanInput& input) {
    const std::int64_t step = input.interval;
    if (step <= 0)
        return 0;
    const std::int64_t start = input.start_time;
    if (!input.has_lunch)
        return run_length(start, input.end_time, step);
    const std::int64_t lunch_start = static_cast<std::int64_t>(input.lunch_start);
    const std::int64_t morning = start <= lunch_start ? (lunch_start - start) / step + 1 : 0;
    if (morning > 0 && start + morning * step > last_time_of_day)
        return morning; // the morning stepped past midnight: the day ends there
    const std::int64_t lunch_end = static_cast<std::int64_t>(input.lunch_end);
    const std::int64_t afternoon = run_length(lunch_end, input.end_time, step);
    // An afternoon on the morning's steps repeats those times; they are left out.
    std::int64_t repeated = 0;
    if ((lunch_end - start) % step == 0) {
        const std::int64_t offset = (lunch_end - start) / step;
        repeated = std::max<std::int64_t>(0, std::min(morning, offset + afternoon) -
                                                 std::max<std::int64_t>(0, offset));
    }
    return morning + 1 + afternoon - repeated;
}

std::int64_t working_days(const SetupPlanInput& input) {
    const std::int64_t days = std::int64_t{input.to_date} - input.from_date + 1;
    if (days <= 0)
        return 0;
    int per_week = 0;
    for (bool excluded : input.excluded)
        per_week += excluded ? 0 : 1;
    std::int64_t count = days / 7 * per_week;
    const std::int32_t rest_from = static_cast<std::int32_t>(input.to_date - days % 7 + 1);
    for (std::int64_t d = 0; d < days % 7; ++d) {
        const auto weekday = platform::format::weekday_of(static_cast<std::int32_t>(rest_from + d));
        count += input.excluded[static_cast<std::size_t>(weekday)] ? 0 : 1;
    }
    return count;
}

std::optional<std::string> refuse_reason(const SetupPlanInput& input) {
    if (input.from_date < 4)
        return "The setup has no valid From Date. Nothing was posted.";
    if (input.interval <= 0)
        return "The setup has no Time Interval. Nothing was posted.";
    if (input.has_lunch && !valid_time(input.lunch_start))
        return "The setup's Lunch Hour Start is no time of day. Nothing was posted.";
    if (input.has_lunch && !valid_time(input.lunch_end))
        return "The setup has a Lunch Hour Start but no valid Lunch Hour End. Nothing was posted.";
    // A mistyped year must not plan a hundred million slots in memory.
    // A holiday gives its marker also on a day that makes no slot.
    const std::int64_t per_day = std::max<std::int64_t>(slots_per_working_day(input), 1);
    if (working_days(input) > max_slots_per_posting / per_day)
        return "The setup would make more than " + std::to_string(max_slots_per_posting) +
               " slots. Shorten its date range or lengthen its interval. Nothing was posted.";
    return std::nullopt;
}

SlotPlan plan_slots(const SetupPlanInput& input, const HolidayLookup& holiday_on) {
    SlotPlan plan;
    plan.slots.reserve(
        static_cast<std::size_t>(slots_per_working_day(input) * working_days(input)));
    Planner planner(plan);
    const std::string resource = fitted(clipped(input.resource));
    const std::string lunch_name = lunch_marker_name(resource);

    for (std::int32_t date = input.from_date; date <= input.to_date; ++date) {
        if (input.excluded[static_cast<std::size_t>(platform::format::weekday_of(date))])
            continue;
        if (auto holiday = holiday_on ? holiday_on(date) : std::nullopt) {
            planner.add(date, holiday_marker_time, SlotKind::holiday, clipped(*holiday));
            continue;
        }
        // Each step adds the interval as a plain number, so times drift by a hundredth a
        // step; a time stepping past midnight ends the day.
        std::int64_t time = input.start_time;
        bool day_over = false;
        if (input.has_lunch) {
            while (time <= input.lunch_start) {
                planner.add(date, static_cast<std::int32_t>(time), SlotKind::open, resource);
                time += input.interval;
                if (time > last_time_of_day) {
                    day_over = true;
                    break;
                }
            }
            if (day_over)
                continue;
            time = static_cast<std::int64_t>(input.lunch_end);
            planner.add(date, static_cast<std::int32_t>(input.lunch_start), SlotKind::lunch,
                        lunch_name);
        }
        while (time <= input.end_time) {
            planner.add(date, static_cast<std::int32_t>(time), SlotKind::open, resource);
            time += input.interval;
            if (time > last_time_of_day)
                break;
        }
    }
    return plan;
}

} // namespace halvorin::booking
