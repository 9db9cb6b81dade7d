#pragma once
// Standard times: hundredths of a second since midnight plus one, so 1 is midnight, 2880001 is
// 08:00 and 8640000 is 23:59:59.99; 0 means no time. Arithmetic adds standard times as plain
// numbers; a time field keeps only valid values (normalize_time).

#include <cstdint>

namespace platform::format {

using StandardTime = std::int32_t;

inline constexpr StandardTime no_time = 0;
inline constexpr StandardTime midnight = 1;
inline constexpr StandardTime last_valid_time = 8640000;

struct ClockTime {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int hundredths = 0;
    bool operator==(const ClockTime&) const = default;
};

bool is_valid_time(std::int64_t time);

// Gives no_time for a field out of range (hours 0..23, minutes and seconds 0..59,
// hundredths 0..99).
StandardTime time_from_hms(int hours, int minutes, int seconds = 0, int hundredths = 0);

// The parts of a valid standard time; all zero for no_time or a value out of range.
ClockTime clock_from_time(std::int64_t time);

// What a time field keeps of a value: the value itself when valid, otherwise no time (a
// running time that steps past midnight becomes 0).
StandardTime normalize_time(std::int64_t time);

} // namespace platform::format
