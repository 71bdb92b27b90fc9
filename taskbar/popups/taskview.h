// Task view popup: a card in the middle of the working screen listing the
// open application windows (every one the window list holds, in its order;
// a card taller than the room beside the bar scrolls) under the
// heading "Task view", one button per window; picking one raises that
// window and closes the card. The bar's task-view button toggles it;
// Escape or a new press outside the card (and outside the button) closes
// it. Its log lines ("taskview: ...") are always written.
//
// Created hidden at the bar's start-up; the main loop hands it the
// button's screen rectangle and polls it once per turn.
//
//     if (!taskview::init()) taskbar::trace("taskbar: ...");
//     taskview::toggle();                      // from the bar's click
//     taskview::set_button_rect(x, y, w, h);
//     bool acted = taskview::poll();
#pragma once
#include <cstdint>

#include "taskbar/popups/popcard.h"

#include "sys/wm.h"

namespace taskview {

using u64 = std::uint64_t;
using i64 = std::int64_t;

// A row for every slot of the window list: a window whose bar button had
// no room is still reached here.
inline constexpr u64 MAX_ROWS = wm::LIST_SLOTS;
// A row keeps at most this many bytes of a window's title.
inline constexpr u64 TITLE_KEEP = 31;
inline constexpr u64 TITLE_BYTES = 40;
// The frame result of row i is ROW_KEY + i.
inline constexpr u64 ROW_KEY = 200;
// Logical sizes: the card's width, a row's and the heading's share of its
// height, and the height it is created with (room for a dozen rows; it is
// sized to its rows on opening).
inline constexpr u64 CARD_W = 360, ROW_H = 40, HEAD_H = 44, CREATE_H = 524;

// Creates the popup's window, hidden; false when it could not be made
// (every later call is then a no-op).
bool init();
// Shuts the card ("button") when open, else opens it.
void toggle();
// Shuts when open, the log line naming the reason in one word.
void shut(const char* reason);
// Runs the card's frame; true only when it acted in this call (opened,
// closed, handled a control or a key, changed its view).
bool poll();
// Open, and the screen point inside the card.
bool contains(i64 x, i64 y);
// The task-view button's rectangle in screen pixels (width 0: none): a
// press there is the button's toggle, not a press outside.
void set_button_rect(i64 x, i64 y, i64 w, i64 h);

// Reads the window list into the rows: the ordinary windows but the
// card's own, at most MAX_ROWS, titles cut at a character boundary; a
// list that cannot be read ends the scan with what it found.
void collect_windows();

// Views for the bar and tests.
bool is_open();
// The card's screen rectangle while it is open; an empty area (0 wide)
// while closed.
popcard::Area open_area();
u64 row_count();
u64 row_id(u64 i);
const char* row_title(u64 i); // "" past the rows
i64 card_x();
i64 card_y();
// The card's height in logical units for the current rows.
u64 content_height();
// The card's toolkit slot (zel::NONE without a window).
u64 slot();

// The state at process start (tests).
void reset();

} // namespace taskview
