// Window slots: the library's table of MAXWIN windows, each bound to one
// window of the window server, with its size and position, up to four
// damage rectangles still to repaint, its title, and an optional shared
// pixel buffer that the server reads directly.
//
// Use:
//
//     wlib::set_shared_surfaces(true);
//     u64 w = wlib::window_open_layered(0, 1040, 1920, 40, "bar", wm::LAYER_TOP);
//     wlib::set_shared_surfaces(false);
//     if (w >= wlib::MAXWIN) return false;
//     auto* px = reinterpret_cast<std::uint32_t*>(wlib::window_surface(w)); // may be null
//     wlib::damage_add(w, 10, 0, 50, 40);
//
// Slots are handed out from a high-water count and not reused, except that
// window_give_back returns the last slot handed out (the popup menu and the
// drag ghost close that way). A dead slot (server id 0) stays dead; every
// query on it, or on an index of MAXWIN or more, answers 0 or false and
// every change does nothing.
#pragma once
#include <cstdint>

#include "wlib/lib.h"

namespace wlib {

// Words of a slot (win_get / win_set).
enum WindowWord : u64 {
    W_SERVER_ID = 0, // 0 = no live window
    W_WIDTH = 1,
    W_HEIGHT = 2,
    W_TYPE = 3,
    W_MENU_ROW = 4,   // popup menu: highlighted row + 1
    W_MENU_ITEMS = 5, // popup menu: the caller's item text
    W_MENU_COUNT = 6,
    W_DAMAGE_COUNT = 7, // 0..4
    W_SURFACE = 8,      // shared buffer address (stride = width), 0 = none
    W_SURFACE_BYTES = 9,
    W_SPARE = 10,
    W_OWNER = 11, // popup menu: the id its choice is reported for
    W_X = 12,
    W_Y = 13,
    W_FOCUS = 14, // the window's own focus holder + 1, 0 = none
    WINDOW_WORDS = 15
};

enum WindowType : u64 { WIN_ORDINARY = 0, WIN_MENU = 1, WIN_DIALOG = 2, WIN_GHOST = 3 };

inline constexpr u64 DAMAGE_RECTS = 4;
inline constexpr u64 TITLE_BYTES = 40; // 39 characters and a NUL
// The smallest window that gets a shared buffer.
inline constexpr u64 SURFACE_MIN_W = 32, SURFACE_MIN_H = 16;
// Client offsets assumed when the server cannot say.
inline constexpr u64 DEFAULT_CLIENT_X = 2, DEFAULT_CLIENT_Y = 22;

// In window pixels; x1 and y1 exclusive.
struct DamageRect {
    u64 x0, y0, x1, y1;
};

// ---- slots ---------------------------------------------------------------

// A window of a type at a screen position: the slot, or MAXWIN. The
// position is signed carried in an unsigned word (a monitor may lie left
// of or above the primary one); window_x/window_y give it back the same way.
u64 window_create(u64 x, u64 y, u64 w, u64 h, const char* title, u64 type);
// An ordinary window given in logical units, kept on the screen.
u64 window_open_scaled(u64 x, u64 y, u64 w, u64 h, const char* title);
// An ordinary window without a frame on a server layer (1 normal, 2 on top).
u64 window_open_layered(u64 x, u64 y, u64 w, u64 h, const char* title, u64 layer);
void window_destroy(u64 slot);
// Gives the slot back when it is the last one handed out.
void window_give_back(u64 slot);
u64 window_count();

u64 window_server_id(u64 slot);
u64 window_width(u64 slot);
u64 window_height(u64 slot);
// The position, first refreshed from the server.
u64 window_x(u64 slot);
u64 window_y(u64 slot);
// Asks the server for the position; stores and traces it when it moved.
void window_refresh_position(u64 slot);
// The client area's screen position.
u64 window_client_x(u64 slot);
u64 window_client_y(u64 slot);
void window_set_takes_keys(u64 slot, bool flag);
bool window_set_caret_pos(u64 slot, u64 x, u64 y);
bool window_is_focused(u64 slot);
// The window's size changed: stored, every region laid out again, the
// whole window damaged, the resize counted.
void window_resized(u64 slot, u64 w, u64 h);
void set_window_title(u64 slot, const char* text);
const char* window_title(u64 slot); // "" outside the table
u64 win_get(u64 slot, u64 word);
void win_set(u64 slot, u64 word, u64 value);
// The window trace line (while tracing).
void trace_window(u64 slot);

// ---- shared surfaces -----------------------------------------------------

// Windows created while it is on get a shared buffer (when big enough).
void set_shared_surfaces(bool on);
bool shared_surfaces();
u64 window_surface(u64 slot);
bool window_surface_ok(u64 slot);
// A new buffer of w x h pixels in place of the old: the new buffer, or 0
// (the window then has none and is painted through the paint strip).
u64 window_surface_resize(u64 slot, u64 w, u64 h);

// ---- damage --------------------------------------------------------------

void damage_add(u64 slot, u64 x0, u64 y0, u64 x1, u64 y1);
// Rectangle i of the slot's damage; all 0 outside.
DamageRect damage_rect(u64 slot, u64 i);
void invalidate_window(u64 slot);
void invalidate_widget(u64 id);
void invalidate_widget_checked(u64 id);
void invalidate_widget_rect(u64 id, u64 x0, u64 y0, u64 x1, u64 y1);

// Forgets every slot after destroying the live windows (reset()).
void window_reset();

} // namespace wlib
