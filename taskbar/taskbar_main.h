// The program: start-up, the main loop, keyboard mode and the bar's pixel
// buffer. Part of the bar module's public declarations, which taskbar.h
// gathers.
//
// The program: start-up, then one turn of the main loop every 25 ms (50 ms
// after more than QUIET_TURNS quiet turns) until the bar window is closed.
// The bar window's toolkit frame runs first in a turn (input_poll); its
// event hook takes every button and motion event of the bar:
//
//     return taskbar::main(args);   // the program's entry: 0 or 1
//
// Keyboard mode lets the keys reach the bar's scene, whose focus moves over
// the automation elements; it ends on Esc, an activation or a fresh press.
#pragma once
#include <cstddef>
#include <cstdint>

#include "taskbar/taskbar_types.h"

namespace taskbar {

// Schedule marks in counts of about 25 ms each.
inline constexpr u64 EVERY_FOLLOW = 8, EVERY_WINDOWS = 5, EVERY_PERIODIC = 10;
inline constexpr u64 STATS_EVERY = 200;
// More quiet turns in a row than this double the sleep and the count.
inline constexpr u64 QUIET_TURNS = 80;
inline constexpr std::int64_t TURN_MS = 25, QUIET_TURN_MS = 50;
// A turn's activity flags ("qw=" of the statistics line).
inline constexpr u64 ACT_CHANGED = 1, ACT_POPUP = 2, ACT_DRAG = 4, ACT_POWER = 8, ACT_POINTER = 16;

int main(const start::StartupArgs* args);
// Start-up alone: 0 when the bar stands (the loop may follow), else the
// exit status 1. The once flag comes back in *once.
int start_up(const start::StartupArgs* args, bool* once);
// One turn of the main loop; false once the loop is to end after it.
bool turn();
// The loop's exit, whichever way it ended (the app asked to quit, the bar
// window closed, a "--head" instance's screen gone): a save still pending
// gets its last try (setfile::last_try) before the program returns.
void end_loop();
u64 idle_turns();
u64 schedule_count();

// Per turn, first thing: the window library's frame and the bar window's.
void input_poll();
// The bar window's event hook (kind as AppEvent's; bar pixels).
void on_event(u64 kind, i64 x, i64 y, i64 flags, u64 key);
void keys_mode(bool on);
void keys_watch();
bool keys_on();

// The bar's pixel buffer: rows packed at the width of the bar window's
// rectangle, sized once for the largest bar the screen can carry, never
// reallocated. The band painter stores the strip's rows into it; the
// present hook copies it over the bar window's canvas.
//
//     taskbar::pixels_alloc(head_w, head_h);   // start-up, once
//     taskbar::band_store(row, count);         // after a band was painted
bool pixels_alloc(u64 head_w, u64 head_h);
std::uint32_t* pixels();
u64 pixels_bytes();
// Rows of a buffer for a head of w x h: at least 128 x max(h, 2160)
// pixels and max(w, 3840) x the largest thickness.
u64 pixel_rows(u64 head_w, u64 head_h);
u64 band_store(u64 row, u64 count);
void present();
void on_present();
void copy(void* dst, const void* src, std::size_t n);

// Puts the whole module back as a new process has it (tests).
void reset();

} // namespace taskbar
