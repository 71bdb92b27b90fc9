// Repaint bookkeeping of a window: the dirty set collects the rectangles
// that must be painted again (at most four, merged wherever they overlap
// or touch, collapsed into one when a fifth would be needed, or the whole
// area); the frame clock keeps a frame cadence, moving its deadline on by
// whole intervals while frames come near it and re-synchronising when one
// comes early or late.
//
//     scene::DirtySet d;
//     scene::dirty_init(&d);
//     scene::dirty_add_rect(&d, 0, 0, 10, 10);
//     if (!scene::dirty_empty(&d)) { /* paint d.x0[i] .. d.x1[i] or everything when d.full */ }
//     scene::FrameClock clock;
//     scene::clock_init(&clock, 60);
//     scene::clock_tick(&clock, now_ms);            // once per painted frame
#pragma once
#include <cstdint>

namespace scene {

inline constexpr std::uint64_t DIRTY_MAX = 4;

struct DirtySet {
    double x0[DIRTY_MAX], y0[DIRTY_MAX], x1[DIRTY_MAX], y1[DIRTY_MAX]; // left, top, right, bottom
    std::uint64_t count;
    std::uint8_t full; // the whole area is dirty
};

// Rates a clock takes; others leave the interval as it is.
inline constexpr std::uint32_t CLOCK_MIN_HZ = 30;
inline constexpr std::uint32_t CLOCK_MAX_HZ = 240;
// The interval of a fresh clock (a rounded 60 Hz).
inline constexpr std::int64_t CLOCK_DEFAULT_INTERVAL_US = 16667;

struct FrameClock {
    std::int64_t interval_us;
    std::int64_t next_us; // deadline of the next frame
    std::uint32_t valid;  // next_us has been set
};

DirtySet* dirty_init(DirtySet* d);
void dirty_clear(DirtySet* d);
void dirty_mark_full(DirtySet* d);
bool dirty_empty(const DirtySet* d);
// Rectangle i and the given one overlap or touch.
bool dirty_overlaps(const DirtySet* d, double x0, double y0, double x1, double y1, std::uint64_t i);
// Empty rectangles are ignored.
void dirty_add_rect(DirtySet* d, double x0, double y0, double x1, double y1);

FrameClock* clock_init(FrameClock* c, std::uint32_t hz);
// False (the interval unchanged) outside CLOCK_MIN_HZ .. CLOCK_MAX_HZ.
bool clock_set_rate(FrameClock* c, std::uint32_t hz);
void clock_tick(FrameClock* c, std::uint64_t now_ms);

} // namespace scene
