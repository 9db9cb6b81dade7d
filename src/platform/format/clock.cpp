/*
 * Answers the date and the time of day from the machine's local time or from a pinned pair. Each
 * call checks the flag first, then unpacks the pinned word or reads the system clock afresh. A
 * caller that asks for both around midnight can therefore get a date and a time from different
 * days.
 */
#include "platform/format/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>

namespace platform::format {

namespace {

// Date and time go in one word so that a reader never sees the date of one setting with the
// time of another.
std::atomic<std::uint64_t> fixed_clock{0};
std::atomic<bool> clock_is_fixed{false};

struct LocalNow {
    DaySerial date = no_date;
    StandardTime time = no_time;
};

LocalNow local_now() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto since_second = now - std::chrono::system_clock::from_time_t(seconds);
    auto hundredths =
        std::chrono::duration_cast<std::chrono::milliseconds>(since_second).count() / 10;
    // to_time_t may round up instead of truncating, which makes the remainder negative.
    if (hundredths < 0 || hundredths > 99)
        hundredths = 0;
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr)
        return {};
    // A leap second shows as :59.
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    return LocalNow{
        date_from_mdy(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900),
        time_from_hms(local.tm_hour, local.tm_min, second, static_cast<int>(hundredths))};
}

LocalNow fixed_now() {
    const std::uint64_t word = fixed_clock.load();
    return LocalNow{static_cast<DaySerial>(static_cast<std::uint32_t>(word >> 32)),
                    static_cast<StandardTime>(static_cast<std::uint32_t>(word))};
}

} // namespace

DaySerial today() {
    return clock_is_fixed.load() ? fixed_now().date : local_now().date;
}

StandardTime clock_time() {
    return clock_is_fixed.load() ? fixed_now().time : local_now().time;
}

void set_fixed_clock(DaySerial date, StandardTime time) {
    // Both halves pass through uint32_t, since a negative time widened directly would overwrite
    // the date bits.
    fixed_clock.store((static_cast<std::uint64_t>(static_cast<std::uint32_t>(date)) << 32) |
                      static_cast<std::uint32_t>(time));
    // Raised after the word is stored, so a thread that sees the flag also finds a pinned value.
    clock_is_fixed.store(true);
}

void use_system_clock() {
    clock_is_fixed.store(false);
}

} // namespace platform::format
