// The popup menu: a small window of its own that lists text items in rows,
// follows the pointer and the arrow keys and reports the chosen row. At most
// one is open at a time. The bar opens it for its context menus:
//
//     u64 slot = wlib::menu_open(0, px, py, "Settings\nTask manager\nQuit", 3);
//     while (wlib::menu_result() == wlib::MENU_PENDING) run_frame();
//     u64 row = wlib::menu_result();          // MENU_CANCELLED or 0-based
//     wlib::menu_close();
//
// The item text is the caller's (rows separated by newlines) and must stay
// alive while the menu is open. Keys reach the menu from the key routing
// whatever window they came for; pointer input of the menu's window comes
// from the pointer handling; its bands are painted by the repaint. A choice
// is posted as the frame's result (kind RESULT_MENU) for the menu's slot;
// the frame loop turns it into the menu result and closes the menu. A key
// routed outside a frame (inject_key) sets the menu result at once, and the
// next frame reports the choice and closes the menu.
#pragma once
#include <cstdint>

#include "wlib/lib.h"

namespace wlib {

inline constexpr u64 MENU_PENDING = ~u64(0); // no choice made yet
inline constexpr u64 MENU_CANCELLED = 0xFFFF;
inline constexpr const char* MENU_TITLE = "Menu";

// Geometry: rows of row_height() + MENU_ROW_EXTRA pixels start MENU_TOP
// below the window's top; the window is MENU_PAD_H taller than its rows and
// MENU_PAD_W wider than its widest item, at least MENU_MIN_W; item texts
// start MENU_TEXT_X from the left.
inline constexpr u64 MENU_ROW_EXTRA = 2, MENU_TOP = 2, MENU_PAD_H = 4;
inline constexpr u64 MENU_PAD_W = 24, MENU_MIN_W = 60, MENU_TEXT_X = 8;
// The room kept between the menu and the screen's edge, and the work
// area's bottom.
inline constexpr u64 MENU_SCREEN_GAP = 4, MENU_WORK_GAP = 8;

// Opens the menu with its top-left corner at screen point (x, y), which
// may be negative on a monitor left of or above the primary one, moved so
// that it stays on that monitor and above a bottom strip: the window slot,
// or MAXWIN when a menu is open already, the point or the list lies past
// the positions the server takes, or no window was made.
u64 menu_open(u64 owner, i64 x, i64 y, const char* items, u64 count);
u64 menu_result();
// Destroys the open menu's window and gives its slot back when it is the
// last one handed out; the result stays.
void menu_close();
// The open menu's slot, MAXWIN when none is open.
u64 menu_window();
// The frame loop's word on the menu: a choice taken over, or the server
// closed the menu's window (MENU_CANCELLED).
void menu_set_result(u64 result);

// The pitch of the menu's rows.
u64 menu_row_pitch();
// The size the menu takes for an item list.
u64 menu_width_for(const char* items, u64 count);
u64 menu_height_for(u64 count);

// Input while a menu is open. A key: Up and Down move the highlight, Enter
// chooses the highlighted row, Escape cancels; false when no menu is open.
bool menu_key(u64 key);
// Pointer at (x, y) in the menu window: a press on a row chooses it; a
// motion highlights the row under the pointer.
void menu_press(u64 x, u64 y);
void menu_motion(u64 x, u64 y);
// The pointer at screen point (x, y), looked at once a turn by the menu's
// owner: the server sends the menu's window no motion once the pointer has
// left it, so a highlight the pointer put there is dropped here when the
// pointer is off the window; one the keys moved stays.
void menu_pointer_at(i64 x, i64 y);

// Paints the menu window of a slot into the current band (the repaint has
// set the strip's origin and the clip).
void menu_paint(u64 slot);

// Forgets the menu (reset()).
void menu_reset();

} // namespace wlib
