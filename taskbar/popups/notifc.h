// Notification centre: up to 8 notifications of the system's store that
// arrived since the user last cleared them, each with a priority mark
// ("! " above level 1, else "- "), under the heading "Notifications", with
// a "Clear all" button. It sits 12 x scale from the work area's corner by
// the bar's edge and follows the store while open (a new notification lays
// it out again) and the bar (a new work area moves it). The bar's notifications field (the bell) toggles it;
// Escape or a new press outside it and the bell closes it; Enter clears.
// Its log lines ("notifc: ...") are always written.
//
// Created hidden at the bar's start-up; the bar's geometry hands it the
// work area, the main loop the bell's rectangle and a poll every turn.
//
//     if (!notifc::init()) taskbar::trace("taskbar: ...");
//     notifc::set_bar_geometry(edge, x, y, w, h);
//     notifc::toggle();                        // from the bar's click
//     notifc::set_bell_rect(x, y, w, h);
//     bool acted = notifc::poll();
#pragma once
#include <cstdint>

#include "taskbar/popups/popcard.h"

namespace notifc {

using u64 = std::uint64_t;
using i64 = std::int64_t;

inline constexpr u64 MAX_ROWS = 8;
// A row: the mark, a blank, at most TEXT_KEEP bytes of the text, a NUL.
inline constexpr u64 TEXT_KEEP = 92, ROW_BYTES = 96;
// The "Clear all" button's frame result.
inline constexpr u64 CLEAR_KEY = 300;
// Logical sizes: width; height per row, around the rows, and with none;
// the height the window is created with (room for every row).
inline constexpr u64 CARD_W = 400, ROW_H = 32, FRAME_H = 84, EMPTY_H = 80, CREATE_H = 340;

// Creates the popup's window, hidden; false when it could not be made
// (every later call is then a no-op).
bool init();
// The bar's edge (0 bottom, 1 top, 2 left, 3 right) and the work area in
// screen pixels.
void set_bar_geometry(u64 edge, i64 x, i64 y, i64 w, i64 h);
// The bell field's rectangle in screen pixels, where a press toggles the
// centre rather than closing it; width 0 = none.
void set_bell_rect(i64 x, i64 y, i64 w, i64 h);
// Shuts the centre ("bell") when open, else opens it.
void toggle();
// Shuts when open, the log line naming the reason in one word.
void shut(const char* reason);
// Runs the centre's frame; true only when it acted in this call (opened,
// closed, handled a control or a key, changed its view).
bool poll();

// Rows to show: none when the store has not changed since the last
// "Clear all", else the store's count, at most the changes since and 8.
u64 visible_count();
// Reads the rows to show from the store: the mark by the level, a blank,
// the text cut to TEXT_KEEP bytes at a character boundary.
void load();
// Dismisses every stored notification, remembers the store's serial as
// cleared and lays the centre out again (it stays open).
void clear_all();
bool contains(i64 x, i64 y);
bool in_bell_rect(i64 x, i64 y);

// Views for the bar and tests.
bool is_open();
// The card's screen rectangle while it is open; an empty area (0 wide)
// while closed.
popcard::Area open_area();
u64 row_count();
const char* row_text(u64 i); // with its mark; "" past the rows
u64 row_level(u64 i);
i64 card_x();
i64 card_y();
// The centre's height in logical units for the current rows.
u64 content_height();
u64 slot();

// The state at process start (tests).
void reset();

} // namespace notifc
