// The frame loop: one run_frame reads the window server's input events of
// every live window and hands them to the pointer, key and window
// handlers, turns a choice in the popup menu into the frame's result, polls
// the theme, advances animations and the caret, repaints what is damaged,
// publishes the accessibility tree, and backs off when nothing happens.
//
//     wlib::set_idle_sleep(true);                  // may sleep when idle
//     while (wlib::windows_alive()) {
//         u64 id = wlib::run_frame();              // MAXWD: no result
//         if (id != wlib::MAXWD) handle(id, wlib::result_kind(), wlib::frame_result().value);
//     }
//
// At most FRAME_EVENTS events per window are read in one frame, and no more
// than the canvas event ring has room for, so that none is dropped; the
// rest wait in the server for the next. A quiet frame yields the processor, and once idle
// sleep is allowed sleeps IDLE_SHORT_MS after IDLE_YIELD_FRAMES quiet
// frames and IDLE_LONG_MS after IDLE_SHORT_FRAMES.
#pragma once
#include <cstdint>

#include "wlib/lib.h"

namespace wlib {

inline constexpr u64 FRAME_EVENTS = 64;
inline constexpr u64 IDLE_YIELD_FRAMES = 200, IDLE_SHORT_FRAMES = 500;
inline constexpr i64 IDLE_SHORT_MS = 8, IDLE_LONG_MS = 40;
// The theme is asked at most once per this many clock ticks (10 ms each).
inline constexpr u64 THEME_POLL_TICKS = 25;

// One frame: the widget that produced the frame's result (for a popup-menu
// choice the menu's owner), MAXWD when there is none.
u64 run_frame();
// The theme poll of a frame: at most once per THEME_POLL_TICKS; true when
// the theme changed (every live window is then damaged whole).
bool periodic_refresh();
// Quiet frames in a row.
u64 idle_count();
// True while run_frame runs.
bool frame_running();
// A menu choice made by a key outside a frame: the next frame reports it.
void frame_carry_menu_choice(const FrameResult& r);

// Forgets the idle count, the theme poll's time and a carried choice
// (reset()).
void frame_reset();

} // namespace wlib
