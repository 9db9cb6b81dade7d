#pragma once
// The one clock that everything reading today's date or the time of day goes through, so that
// tests can pin it. Without a fixed clock it reads the machine's local time.

#include "platform/format/date.h"
#include "platform/format/time.h"

namespace platform::format {

// Today's day serial.
DaySerial today();

// The time of day as a standard time (hundredths of a second since midnight plus one).
StandardTime clock_time();

// From now on today() and clock_time() answer `date` and `time` until changed again.
void set_fixed_clock(DaySerial date, StandardTime time);

// Back to the machine's local time.
void use_system_clock();

} // namespace platform::format
