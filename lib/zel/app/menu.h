// The in-window menu of a toolkit window: a card of item rows drawn over the
// scene inside the window's own canvas, one row lit, following the pointer
// and Up and Down. While it is open the window's frame gives it every event
// (an open dialog comes first); a press on a row or Enter picks the row and
// the frame returns zel::RESULT_MENU_ROW, after which menu::result() holds
// the picked item + 1. Any press, Escape or Enter closes it.
//
//     menu::open(x, y, 200, "Open\0Rename\0Delete", 3, 0);
//     if (zel::run_window(slot) == zel::RESULT_MENU_ROW) act(menu::result() - 1);
//
// Geometry (s the UI scale): rows 28s high from y + 4s, 4s in from either
// side; the card is count * 28s + 8s high.
//
// The module also holds drawing every overlay shares: one line of text as a
// label element in a palette role, a menu row and the accent bar of a lit
// row (lists draw their selected rows with it too).
//
//     menu::draw_text_run(x, y, width, "51 %", palette::text_secondary);
#pragma once
#include <cstdint>

namespace painter {
struct Painter;
}

namespace menu {

using u64 = std::uint64_t;
using i64 = std::int64_t;

// Logical sizes: a row, the card's inset around the rows, a text run.
inline constexpr i64 ROW_H = 28, INSET = 4, RUN_H = 24;

// Opens the live window's menu with the card's top-left at (x, y) and the
// given width (window pixels) over count item texts laid end to end, each
// NUL-terminated; highlighted is the row lit first (the last row when it
// lies beyond). The texts are copied; items past the menu's 1024 bytes are
// left out. False, and nothing opens, without an item.
bool open(i64 x, i64 y, i64 width, const char* items, u64 count, u64 highlighted);
void close();
bool is_open();
// 0 until an item was picked, then the item + 1 (kept after closing).
u64 result();

// One event of the open menu (AppEvent kind, position, flags, key code):
// zel::RESULT_MENU_ROW when it picked a row, else 0.
u64 input(u64 kind, i64 x, i64 y, i64 flags, u64 key);
// The row under a window point, 0xFFFFFFFF outside the rows.
u64 row_at(i64 x, i64 y);
// The i-th item text ("" beyond the items).
const char* item_text(u64 i);
i64 row_height();
i64 list_height(u64 count);
// Draws the open menu over the scene (nothing while closed).
void paint();

// One row at (x, y, w, h): a lit row on the selection colour with the
// accent bar, its text in the selection's text colour.
void draw_row(i64 x, i64 y, i64 w, i64 h, const char* text, bool highlighted);
// The accent bar at the left of a lit row h pixels high, drawn only where
// the selection colour differs from the accent.
void draw_accent_bar(painter::Painter* p, i64 x, i64 y, i64 h);
// One line at (x, y, width) and 24 x the UI scale high, in the role's colour.
void draw_text_run(i64 x, i64 y, i64 width, const char* text, u64 role);

} // namespace menu
