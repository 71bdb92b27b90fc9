// Host stand-in: the one clock of the simulated machine. One instant serves
// the monotonic clock, the 10-ms ticks, wall-clock milliseconds and the
// calendar fields of private call 1002. Virtual by default: a sleep advances
// it at once and runs the scenario actions that fall due on the way.
#pragma once
#include <cstdint>

namespace host::clock {

// Registers the clock call (SYS_CLOCK_GET).
bool install();

struct Civil {
    int year, month, day, hour, minute, second, ms;
};

// Back to the clock of a fresh machine: virtual, at boot, the default date
// (tests).
void reset();
void set_real(bool real);
bool is_real();

std::int64_t monotonic_ns();
std::int64_t ticks(); // 10-ms ticks of the monotonic clock
std::int64_t wall_ms();
Civil civil_now();

// Sets the wall clock (milliseconds since 1970-01-01 00:00 of the kernel's
// clock) without moving the monotonic clock.
void set_wall_ms(std::int64_t ms);
void set_wall_civil(const Civil& c);
// Field 18 of call 1002: the kernel clock already runs in local time.
void set_local_time(bool on);

void sleep_ns(std::int64_t ns);
void yield();
// On the real clock, sleeps and yields go to fn first (the live display
// serves its window while the program waits); fn answers true when it slept.
using RealSleepHook = bool (*)(std::int64_t ns);
void set_real_sleep_hook(RealSleepHook fn);
// The virtual instant ns from now; the clock's end when that lies beyond it.
std::int64_t later_ns(std::int64_t ns);
// Advances virtual time to now + ns (at most to the clock's end), running
// due scenario actions.
void advance_ns(std::int64_t ns);

// Calendar conversions (proleptic Gregorian).
std::int64_t days_from_civil(int y, int m, int d);
void civil_from_days(std::int64_t days, int* y, int* m, int* d);
Civil civil_from_ms(std::int64_t ms);
std::int64_t ms_from_civil(const Civil& c);

// Answer of the clock call for a field (kabi::clock); E_INVAL for an
// unknown field.
std::int64_t field(std::uint64_t f);

} // namespace host::clock
