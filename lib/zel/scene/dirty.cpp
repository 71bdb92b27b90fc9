// Dirty set and frame clock: small value records, no module state.
#include "zel/scene/dirty.h"

#include <algorithm>

namespace scene {

namespace {
constexpr std::int64_t US_PER_S = 1000000;
constexpr std::int64_t US_PER_MS = 1000;
} // namespace

DirtySet* dirty_init(DirtySet* d) {
    *d = DirtySet{};
    return d;
}

void dirty_clear(DirtySet* d) {
    d->count = 0;
    d->full = 0;
}

void dirty_mark_full(DirtySet* d) {
    d->full = 1;
}

bool dirty_empty(const DirtySet* d) {
    return d->full == 0 && d->count == 0;
}

bool dirty_overlaps(const DirtySet* d, double x0, double y0, double x1, double y1, std::uint64_t i) {
    if (i >= d->count) return false;
    return !(x1 < d->x0[i] || d->x1[i] < x0 || y1 < d->y0[i] || d->y1[i] < y0);
}

void dirty_add_rect(DirtySet* d, double x0, double y0, double x1, double y1) {
    if (!(x1 > x0) || !(y1 > y0)) return; // empty (or not a number)
    if (d->count > DIRTY_MAX) d->count = DIRTY_MAX;
    // Merging can make the new rectangle reach one it missed before, so
    // passes repeat until one merges nothing.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::uint64_t i = 0; i < d->count;) {
            if (!dirty_overlaps(d, x0, y0, x1, y1, i)) {
                ++i;
                continue;
            }
            x0 = std::min(x0, d->x0[i]), y0 = std::min(y0, d->y0[i]);
            x1 = std::max(x1, d->x1[i]), y1 = std::max(y1, d->y1[i]);
            const std::uint64_t last = --d->count;
            d->x0[i] = d->x0[last], d->y0[i] = d->y0[last];
            d->x1[i] = d->x1[last], d->y1[i] = d->y1[last];
            merged = true;
        }
    }
    if (d->count == DIRTY_MAX) {
        for (std::uint64_t i = 0; i < d->count; ++i) {
            x0 = std::min(x0, d->x0[i]), y0 = std::min(y0, d->y0[i]);
            x1 = std::max(x1, d->x1[i]), y1 = std::max(y1, d->y1[i]);
        }
        d->count = 0;
    }
    const std::uint64_t n = d->count++;
    d->x0[n] = x0, d->y0[n] = y0, d->x1[n] = x1, d->y1[n] = y1;
}

FrameClock* clock_init(FrameClock* c, std::uint32_t hz) {
    c->interval_us = CLOCK_DEFAULT_INTERVAL_US;
    c->next_us = 0;
    c->valid = 0;
    clock_set_rate(c, hz);
    return c;
}

bool clock_set_rate(FrameClock* c, std::uint32_t hz) {
    if (hz < CLOCK_MIN_HZ || hz > CLOCK_MAX_HZ) return false;
    c->interval_us = US_PER_S / std::int64_t(hz);
    return true;
}

void clock_tick(FrameClock* c, std::uint64_t now_ms) {
    // Host milliseconds stay far below this; a larger stamp is clamped so
    // that the microseconds cannot overflow.
    constexpr std::uint64_t MAX_MS = std::uint64_t(1) << 52;
    const std::int64_t now = std::int64_t(std::min(now_ms, MAX_MS)) * US_PER_MS;
    const bool late = now >= c->next_us + c->interval_us;
    const bool early = now < c->next_us - c->interval_us / 4;
    if (c->valid == 0 || late || early) {
        c->next_us = now + c->interval_us;
        c->valid = 1;
    } else {
        c->next_us += c->interval_us;
    }
}

} // namespace scene
