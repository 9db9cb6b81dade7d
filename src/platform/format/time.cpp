/*
 * Packs clock fields into one count of hundredths, offset by one so that zero stays free to mean
 * no time, and unpacks such counts again.
 */
#include "platform/format/time.h"

namespace platform::format {

bool is_valid_time(std::int64_t time) {
    return time >= midnight && time <= last_valid_time;
}

StandardTime time_from_hms(int hours, int minutes, int seconds, int hundredths) {
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59 ||
        hundredths < 0 || hundredths > 99)
        return no_time;
    // 09:05:30 gives (545 * 60 + 30) * 100 + 0 + 1 = 3273001.
    return ((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths + 1;
}

ClockTime clock_from_time(std::int64_t time) {
    if (!is_valid_time(time))
        return {};
    const auto t = static_cast<int>(time - 1);
    return ClockTime{t / 360000, t / 6000 % 60, t / 100 % 60, t % 100};
}

StandardTime normalize_time(std::int64_t time) {
    return is_valid_time(time) ? static_cast<StandardTime>(time) : no_time;
}

} // namespace platform::format
