#include "booking/slot_plan.h"

#include "platform/format/date.h"
#include "platform/format/utf8.h"

#include <set>
#include <tuple>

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

class Planner {
public:
    explicit Planner(SlotPlan& plan)
        : plan_(plan) {}

    void add(std::int32_t date, std::int32_t time, SlotKind kind, std::string resource) {
        // The first entry to claim a date, time and resource wins; a later one is counted and
        // dropped. This happens when lunch_end lies at or before a morning slot's time and the
        // second run lands on that time again.
        if (!seen_.emplace(date, time, key_text(resource)).second) {
            ++plan_.clashes_within;
            return;
        }
        plan_.slots.push_back({date, time, kind, std::move(resource)});
    }

private:
    SlotPlan& plan_;
    std::set<std::tuple<std::int32_t, std::int32_t, std::string>> seen_;
};

} // namespace

// Cut to the slot's resource field, never inside a character.
std::string fitted(const std::string& text) {
    return std::string(platform::format::utf8_prefix(text, resource_width));
}

std::string lunch_marker_name(const std::string& resource) {
    return fitted("LUNCH:" + clipped(resource));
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
    std::int64_t days = 0;
    for (std::int32_t date = input.from_date; date <= input.to_date; ++date) {
        if (!input.excluded[static_cast<std::size_t>(platform::format::weekday_of(date))])
            ++days;
    }
    // An estimate per day: with an interval of 30000 this is 288 + 2 = 290, so the limit of
    // 2000000 allows 6896 days. Holidays count as full days because no lookup is passed in here.
    const std::int64_t per_day = last_time_of_day / input.interval + 2;
    if (days * per_day > max_slots_per_posting)
        return "The setup would make more than " + std::to_string(max_slots_per_posting) +
               " slots. Shorten its date range or lengthen its interval. Nothing was posted.";
    return std::nullopt;
}

SlotPlan plan_slots(const SetupPlanInput& input, const HolidayLookup& holiday_on) {
    SlotPlan plan;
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
