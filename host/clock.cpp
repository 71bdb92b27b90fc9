#include "host/clock.h"

#include <ctime>
#include <time.h>

#include "host/gateway.h"
#include "host/scenario.h"

namespace host::clock {
namespace {

// Virtual time starts one second after boot so that no timer sees 0.
std::int64_t g_mono_ns = 1000000000;
// 2026-03-02 10:00:00 unless the scenario sets the clock.
std::int64_t g_wall_base_ms = 1772445600000;
std::int64_t g_wall_base_mono = 1000000000;
bool g_real = false;
bool g_local = false;

std::int64_t real_ns(clockid_t id) {
    struct timespec ts;
    ::clock_gettime(id, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

std::int64_t call_1002(const std::uint64_t a[6]) { return field(a[0]); }
[[maybe_unused]] const bool g_reg = gateway::add(1002, call_1002);

} // namespace

void set_real(bool real) { g_real = real; }
bool is_real() { return g_real; }

std::int64_t monotonic_ns() { return g_real ? real_ns(CLOCK_MONOTONIC) : g_mono_ns; }

std::int64_t ticks() { return monotonic_ns() / 10000000; }

std::int64_t wall_ms() {
    if (g_real) return real_ns(CLOCK_REALTIME) / 1000000;
    return g_wall_base_ms + floor_div(g_mono_ns - g_wall_base_mono, 1000000);
}

void set_wall_ms(std::int64_t ms) {
    g_wall_base_ms = ms;
    g_wall_base_mono = g_mono_ns;
}

void set_wall_civil(const Civil& c) { set_wall_ms(ms_from_civil(c)); }

void set_local_time(bool on) { g_local = on; }

std::int64_t days_from_civil(int y, int m, int d) {
    // Days since 1970-01-01, counting years from March so that the leap day
    // falls at the end of a year.
    std::int64_t yy = std::int64_t(y) - (m <= 2);
    std::int64_t era = floor_div(yy, 400);
    std::int64_t yoe = yy - era * 400;
    std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(std::int64_t z, int* y, int* m, int* d) {
    z += 719468;
    std::int64_t era = floor_div(z, 146097);
    std::int64_t doe = z - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    int dd = int(doy - (153 * mp + 2) / 5 + 1);
    int mm = int(mp < 10 ? mp + 3 : mp - 9);
    *y = int(yoe + era * 400 + (mm <= 2));
    *m = mm;
    *d = dd;
}

Civil civil_from_ms(std::int64_t ms) {
    Civil c{};
    std::int64_t days = floor_div(ms, 86400000);
    std::int64_t rest = ms - days * 86400000;
    civil_from_days(days, &c.year, &c.month, &c.day);
    c.hour = int(rest / 3600000);
    c.minute = int(rest / 60000 % 60);
    c.second = int(rest / 1000 % 60);
    c.ms = int(rest % 1000);
    return c;
}

std::int64_t ms_from_civil(const Civil& c) {
    return days_from_civil(c.year, c.month, c.day) * 86400000 + std::int64_t(c.hour) * 3600000 +
           std::int64_t(c.minute) * 60000 + std::int64_t(c.second) * 1000 + c.ms;
}

Civil civil_now() { return civil_from_ms(wall_ms()); }

void advance_ns(std::int64_t ns) {
    if (ns < 0) return;
    std::int64_t target = g_mono_ns + ns;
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
    if (g_real) {
        struct timespec ts{time_t(ns / 1000000000), long(ns % 1000000000)};
        while (::nanosleep(&ts, &ts) != 0) {
        }
        return;
    }
    advance_ns(ns);
}

void yield() {
    // Virtual time does not move on a yield.
}

std::int64_t field(std::uint64_t f) {
    if (f == 0) return ticks();
    if (f == 1) return wall_ms();
    if (f == 18) return g_local ? 1 : 0;
    if (f < 12 || f > 17) return gateway::E_INVAL;
    Civil c = civil_now();
    switch (f) {
    case 12: return c.year;
    case 13: return c.month;
    case 14: return c.day;
    case 15: return c.hour;
    case 16: return c.minute;
    default: return c.second;
    }
}

} // namespace host::clock
