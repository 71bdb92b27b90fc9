#include "host/clock.h"

#include <cstdint>
#include <ctime>
#include <time.h>

#include "abi/calls.h"
#include "abi/errors.h"
#include "abi/services.h"
#include "host/gateway.h"
#include "host/scenario.h"
#include "host/screen.h"

namespace host::clock {
namespace {

constexpr std::int64_t NS_PER_S = 1000000000, NS_PER_MS = 1000000;
constexpr std::int64_t MS_PER_S = 1000, MS_PER_MIN = 60 * MS_PER_S, MS_PER_HOUR = 60 * MS_PER_MIN,
                       MS_PER_DAY = 24 * MS_PER_HOUR;
constexpr std::int64_t NS_PER_TICK = kabi::clock::TICK_MS * NS_PER_MS;
// Virtual time starts one second after boot so that no timer sees 0.
constexpr std::int64_t BOOT_NS = NS_PER_S;
// 2026-03-02 10:00:00 unless the scenario sets the clock.
constexpr std::int64_t DEFAULT_WALL_MS = 1772445600000;
// The proleptic Gregorian calendar repeats every 400 years ("era") of
// 146097 days; day 0 of the count below is 0000-03-01, 719468 days before
// 1970-01-01.
constexpr std::int64_t YEARS_PER_ERA = 400, DAYS_PER_ERA = 146097, DAYS_0000_03_01_TO_EPOCH = 719468;

// A sleep or a timeline time past the end of the clock (some 292 years)
// ends there instead of wrapping round to the past.
constexpr std::int64_t CLOCK_END_NS = INT64_MAX;

std::int64_t g_mono_ns = BOOT_NS;
std::int64_t g_wall_base_ms = DEFAULT_WALL_MS;
std::int64_t g_wall_base_mono = BOOT_NS;
bool g_real = false;
bool g_local = false;
RealSleepHook g_real_sleep = nullptr;

std::int64_t real_ns(clockid_t id) {
    struct timespec ts;
    ::clock_gettime(id, &ts);
    return std::int64_t(ts.tv_sec) * NS_PER_S + ts.tv_nsec;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

std::int64_t clock_get(const std::uint64_t a[6]) {
    return field(a[0]);
}

} // namespace

bool install() {
    return gateway::add(kabi::SYS_CLOCK_GET, clock_get);
}

void reset() {
    g_mono_ns = BOOT_NS;
    g_wall_base_ms = DEFAULT_WALL_MS;
    g_wall_base_mono = BOOT_NS;
    g_real = false;
    g_local = false;
}

void set_real(bool real) {
    g_real = real;
}
bool is_real() {
    return g_real;
}

std::int64_t monotonic_ns() {
    return g_real ? real_ns(CLOCK_MONOTONIC) : g_mono_ns;
}

std::int64_t ticks() {
    return monotonic_ns() / NS_PER_TICK;
}

std::int64_t wall_ms() {
    if (g_real) return real_ns(CLOCK_REALTIME) / NS_PER_MS;
    return g_wall_base_ms + floor_div(g_mono_ns - g_wall_base_mono, NS_PER_MS);
}

void set_wall_ms(std::int64_t ms) {
    g_wall_base_ms = ms;
    g_wall_base_mono = g_mono_ns;
}

void set_wall_civil(const Civil& c) {
    set_wall_ms(ms_from_civil(c));
}

void set_local_time(bool on) {
    g_local = on;
}

std::int64_t days_from_civil(int y, int m, int d) {
    // Days since 1970-01-01, counting years from March so that the leap day
    // falls at the end of a year. A year of the era has 365 days plus the
    // leap days of the 4-, 100- and 400-year rules; March to February runs in
    // five-month cycles of 153 days.
    std::int64_t yy = std::int64_t(y) - (m <= 2);
    std::int64_t era = floor_div(yy, YEARS_PER_ERA);
    std::int64_t yoe = yy - era * YEARS_PER_ERA;
    std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * DAYS_PER_ERA + doe - DAYS_0000_03_01_TO_EPOCH;
}

void civil_from_days(std::int64_t z, int* y, int* m, int* d) {
    z += DAYS_0000_03_01_TO_EPOCH;
    std::int64_t era = floor_div(z, DAYS_PER_ERA);
    std::int64_t doe = z - era * DAYS_PER_ERA;
    // The leap days before day doe of the era, taken away, leave 365-day years.
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    int dd = int(doy - (153 * mp + 2) / 5 + 1);
    int mm = int(mp < 10 ? mp + 3 : mp - 9);
    *y = int(yoe + era * YEARS_PER_ERA + (mm <= 2));
    *m = mm;
    *d = dd;
}

Civil civil_from_ms(std::int64_t ms) {
    Civil c{};
    std::int64_t days = floor_div(ms, MS_PER_DAY);
    std::int64_t rest = ms - days * MS_PER_DAY;
    civil_from_days(days, &c.year, &c.month, &c.day);
    c.hour = int(rest / MS_PER_HOUR);
    c.minute = int(rest / MS_PER_MIN % 60);
    c.second = int(rest / MS_PER_S % 60);
    c.ms = int(rest % MS_PER_S);
    return c;
}

std::int64_t ms_from_civil(const Civil& c) {
    return days_from_civil(c.year, c.month, c.day) * MS_PER_DAY + std::int64_t(c.hour) * MS_PER_HOUR +
           std::int64_t(c.minute) * MS_PER_MIN + std::int64_t(c.second) * MS_PER_S + c.ms;
}

Civil civil_now() {
    return civil_from_ms(wall_ms());
}

std::int64_t later_ns(std::int64_t ns) {
    std::int64_t now = monotonic_ns();
    if (ns <= 0) return now;
    return ns > CLOCK_END_NS - now ? CLOCK_END_NS : now + ns;
}

void advance_ns(std::int64_t ns) {
    if (ns < 0) return;
    std::int64_t target = ns > CLOCK_END_NS - g_mono_ns ? CLOCK_END_NS : g_mono_ns + ns;
    // Run every action that falls due on the way, at its own instant.
    std::int64_t due;
    while (scenario::next_due(&due) && due <= target) {
        if (due > g_mono_ns) g_mono_ns = due;
        scenario::run_next();
    }
    if (target > g_mono_ns) g_mono_ns = target;
}

void sleep_ns(std::int64_t ns) {
    if (ns <= 0) return;
    // A sleep ends the program's turn. Not a yield: the live display takes
    // input in a yield, amid a turn whose later polls must still see it.
    screen::program_waits();
    if (g_real && g_real_sleep && g_real_sleep(ns)) return;
    if (g_real) {
        struct timespec ts {
            time_t(ns / NS_PER_S), long(ns % NS_PER_S)
        };
        while (::nanosleep(&ts, &ts) != 0) {
        }
        return;
    }
    advance_ns(ns);
}

void yield() {
    // Virtual time does not move on a yield.
    if (g_real && g_real_sleep) g_real_sleep(0);
}

void set_real_sleep_hook(RealSleepHook fn) {
    g_real_sleep = fn;
}

std::int64_t field(std::uint64_t f) {
    namespace ck = kabi::clock;
    if (f == ck::TICKS) return ticks();
    if (f == ck::WALL_MS) return wall_ms();
    if (f == ck::LOCAL_TIME) return g_local ? 1 : 0;
    if (f < ck::YEAR || f > ck::SECOND) return kabi::E_INVAL;
    Civil c = civil_now();
    switch (f) {
    case ck::YEAR:
        return c.year;
    case ck::MONTH:
        return c.month;
    case ck::DAY:
        return c.day;
    case ck::HOUR:
        return c.hour;
    case ck::MINUTE:
        return c.minute;
    default:
        return c.second;
    }
}

} // namespace host::clock
