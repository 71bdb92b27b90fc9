// Quick settings: the panel of tiles (network, dark mode, power profile,
// tile switch, do-not-disturb), the brightness and volume sliders, the
// mute button, a media row, a battery line and two program buttons. The
// bar opens it from its network field, its volume field, its grouped tray
// area or with the global hot key 'a'; it sits in the screen's work area
// at the corner nearest the bar and closes on Escape, a press outside it,
// the hot key or the bar's toggle.
//
//     if (!qs::init()) taskbar::trace("taskbar: ...");   // start-up
//     bool acted = qs::poll();                            // every turn
//     qs::toggle();                                       // the bar's click
//     if (qs::dnd_active()) ...                           // no toasts now
//
// Trace lines start with "qs: " and are written only while /etc/uitrace
// exists, except "qs: win id=" at start-up.
#pragma once
#include <cstdint>

#include "taskbar/popups/popcard.h"

namespace qs {

using u64 = std::uint64_t;
using i64 = std::int64_t;
using u32 = std::uint32_t;

// ---- the window, its placement and its poll ----

// Creates the popup's window, hidden; false when it could not be made
// (every later call is then a no-op, the hot key is still followed).
bool init();
// Runs the popup's frame; true only when it acted in this call (opened,
// closed, handled a control or a key, changed its view).
bool poll();
// The theme changed: the panel takes the new colours; true when it was
// open and was drawn again.
bool retheme();
void init_trace();
bool tracing();
void trace(const char* text);
void trace_num(i64 n);
void trace_end();
// The bar's edge (0 bottom, 1 top, 2 left, 3 right) and the work area in
// screen pixels.
void set_anchor(u64 edge, i64 x, i64 y, i64 w, i64 h);
void place();
bool contains(i64 x, i64 y);
void refresh_sliders();
void run_frames();
void open(i64 request_ns);
void close(const char* reason);
void toggle();
bool is_open();
// The card's screen rectangle while it is open; an empty area (0 wide)
// while closed.
popcard::Area open_area();
i64 window_sysid();
void select_window();
void select_bar();
i64 now_ns();
// The panel's position in screen pixels.
i64 panel_x();
i64 panel_y();
// How far the panel gives way to a work area too short for it (placing
// it decides): whole, without the media row, or also with tile labels of
// one line; what still does not fit is cut at the work area's edge.
inline constexpr u64 SQUEEZE_NONE = 0, SQUEEZE_NO_MEDIA = 1, SQUEEZE_ONE_LINE = 2;
u64 squeeze();
// Back to the state at process start (tests).
void reset();

// ---- tiles and controls ----

// Tile types, in place order 0..4.
enum TileType : u64 { TILE_NET = 1, TILE_DARK = 3, TILE_POWER = 4, TILE_SWITCH = 5, TILE_DND = 6 };
// User keys of the panel's controls.
enum Key : u32 {
    KEY_TILE0 = 10,
    KEY_BRIGHT_ICON = 20,
    KEY_BRIGHT = 21,
    KEY_MUTE = 22,
    KEY_VOLUME = 23,
    KEY_BATTERY = 24,
    KEY_MEDIA = 25,
    KEY_TASKMGR = 30,
    KEY_SETTINGS = 31,
};
inline constexpr u64 TILE_PLACES = 5;

bool dnd_active();
u64 tile_type_at(u64 place);
bool tile_state(u64 type);
const char* tile_label(u64 type);
u32 tile_icon(u64 type);
const char* tile_text(u64 type);
const char* tile_state_text(u64 type);
i64 tile_action(u64 type);
u32 volume_icon();
u32 brightness_icon();
u32 battery_icon();
const char* battery_text();
void on_click(u64 key);
void spawn_app(const char* path);
// Readings: the call's answer, 0 on a system error.
i64 power_query(u64 op);
i64 display_query(u64 op);
i64 tiling_query(u64 op);
bool power_available();
// Brightness clamped to 20..200; the sliders' values from it and from the volume.
i64 brightness();
bool audio_present();
i64 volume();
bool muted();
u64 brightness_slider_value();
u64 volume_slider_value();

// ---- layout and painting ----

void build_scene(void* env);
void paint_tile(u64 value, i64 x, i64 y, i64 w, i64 h, u32 flags, void* env);
void paint_media(i64 x, i64 y, i64 w, i64 h, u32 flags);
void paint_status_icon(u64 key, i64 x, i64 y, i64 w, i64 h, void* env);
// Fills the two line buffers (read them with label_line right after).
void wrap_label(const char* text, i64 room);
// A tile's label in the line buffers: wrapped, or on one line cut with
// "..." while the panel is squeezed so far.
void tile_label(const char* text);
const char* label_line(u64 i); // 0 or 1
const char* ellipsize(const char* text, i64 room);
void dump_layout();

i64 icon_px();
i64 tile_width();
i64 tile_width_logical();
i64 tile_label_room();
i64 tile_icon_band();
i64 tile_label_top();
i64 icon_offset();
i64 line_height();
i64 label_lines();
i64 tile_height();
i64 tile_rows();
i64 panel_width_logical();
i64 panel_width();
i64 panel_height_logical();
i64 panel_height();
i64 icon_size();
i64 slider_width();
i64 px14();
i64 px8();
i64 unscale(i64 px);

} // namespace qs
