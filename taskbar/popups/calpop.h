// Calendar popup: the month around today, opened from the clock.
//
// A six-week, Monday-first month grid with "<" and ">" between the month's
// title, weekday names and a button back to today. Picking a day rings it;
// a day of a neighbouring month moves the grid there. Created hidden at the
// bar's start-up; the clock's click toggles it; the main loop polls it once
// per turn. Its log lines are always written.
//
//     if (!calpop::init()) taskbar::trace("taskbar: ...");
//     calpop::toggle(clock_x, clock_y, clock_w, clock_h);   // screen pixels
//     bool acted = calpop::poll();
#pragma once
#include <cstdint>

#include "taskbar/popups/popcard.h"

namespace calpop {

using u64 = std::uint64_t;
using i64 = std::int64_t;
using u32 = std::uint32_t;

// User keys of the scene.
inline constexpr u64 KEY_PREV = 601, KEY_NEXT = 602, KEY_TODAY = 603, KEY_HEAD = 620, KEY_CELL = 640;
inline constexpr u64 CELLS = 42, WEEKDAYS = 7;
// The arrows stop inside these years.
inline constexpr u64 YEAR_MIN = 1971, YEAR_MAX = 2999;

struct Date {
    u64 y, m, d;
};

// Creates the popup's window, hidden; false when it could not be made.
bool init();
// Stores the anchor (screen pixels) and opens or shuts ("toggle").
void toggle(i64 x, i64 y, i64 w, i64 h);
void shut_toggle();
// Shuts when open, the log line naming the reason in one word.
void shut(const char* reason);
bool is_open();
// The card's screen rectangle while it is open; an empty area (0 wide)
// while closed.
popcard::Area open_area();
// One turn while open: true when it acted (a click handled, closed).
bool poll();
// A click on a control of the popup; false when the key is none of its.
bool on_click(u64 key);

// Dates (Gregorian; weekday 0 Monday .. 6 Sunday; 0 for a bad date).
bool is_leap_year(u64 year);
u64 days_in_month(u64 year, u64 month);
u64 weekday(u64 year, u64 month, u64 day);
// The date of grid cell i (0..41) of month (y, m).
Date cell_date_of(u64 y, u64 m, u64 i);
Date cell_date(u64 cell); // of the shown month
// Field n of a '|'-separated list into buf: at most 46 bytes, cut at a
// character boundary, and a NUL.
bool pick_field(const char* list, u64 n, char* buf);

// What the popup shows (tests and pictures).
Date today();
Date shown();
Date picked();
const char* title_text();
// The popup's screen rectangle x, y, w, h as last placed.
void rect(i64* out);
u64 slot();
// The place of a w x h popup against an anchor on the bar (screen
// pixels): beside the bar on its screen side, never over it, its right
// edge at the anchor's on a bottom or top bar, its bottom at the anchor's
// on a side bar, and on the bar's monitor.
void place(i64 ax, i64 ay, i64 aw, i64 ah, u64 w, u64 h, u64 scale, i64* x, i64* y);

} // namespace calpop
