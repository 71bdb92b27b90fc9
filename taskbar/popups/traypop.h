// Tray popup: opens beside the bar at its chevron (above a bottom bar)
// with a network line, a sound line (mute button, volume slider), a
// microphone line while a microphone is known, and the items other
// programs declare in /etc/tray.items, each with its menu. The items
// live in the tray item model (traymodel.h); the icons are vector shapes
// painted here. Every log line ("traypop: ...") is written whether tracing
// is on or not.
//
// Created hidden at the bar's start-up; the bar's main loop polls it once
// per turn and its click dispatch toggles it from the chevron. Without a
// window every call is a no-op and the popup never opens.
//
//     if (!traypop::init()) taskbar::trace("taskbar: ...");
//     traypop::toggle(x, y, w, h, net_present, net_state); // the chevron, screen pixels
//     bool acted = traypop::poll();
#pragma once
#include <cstdint>

#include "taskbar/popups/popcard.h"

namespace traypop {

using u64 = std::uint64_t;
using i64 = std::int64_t;
using u32 = std::uint32_t;

// ---- the popup ----

// Creates the model, its system items and the hidden window; false when
// the window could not be made.
bool init();
// Runs the popup's frame; true only when it acted in this call (opened,
// closed, handled a control or a key, changed its view).
bool poll();
// Keeps the anchor (the chevron, screen pixels) and the network state,
// then shuts the popup when open ("toggle") and opens it otherwise.
void toggle(i64 x, i64 y, i64 w, i64 h, bool net_present, u64 net_state);
bool is_open();
// The card's screen rectangle while it is open; an empty area (0 wide)
// while closed.
popcard::Area open_area();
// Shuts with the reason "toggle" (the bar's clock was clicked).
void shut_toggle();
// Shuts when open, the log line naming the reason in one word.
void shut(const char* reason);
// Open, and the screen point lies in the popup.
bool contains(i64 x, i64 y);
// Back to the state at process start: no window, no model (tests).
void reset();

// ---- icons ----
// Vector icons in the square (x, y, s, s) of the current toolkit window,
// scaled from s alone. Colours are 0xRRGGBB; the canvas takes them with
// an alpha as rgba() packs them.

inline constexpr u32 MARK_RED = 0xE5484D;
inline constexpr u32 OPAQUE = 255;
u32 rgba(u32 rgb, u32 alpha);
// The stroke width of an icon of side s: s / 11, at least 1.5.
double stroke_width(double s);
// A thick line of square stamps, two per pixel of length; the stamps drawn.
u64 dotted_line(u32 rgb, double x0, double y0, double x1, double y1, double width);
void draw_slash(u32 rgb, double x, double y, double s);
void draw_badge_dot(u32 circle, u32 mark, double x, double y, double s);
// States: 0 no carrier, 1 no address, 2 no route, 3 and up online.
void draw_net_icon(double x, double y, double s, u64 state, u32 fg, u32 mark, u32 background);
void draw_signal_icon(double x, double y, double s, u64 strength, u32 fg, u32 mark);
void draw_speaker_icon(double x, double y, double s, u64 level, bool muted, u32 fg);
void draw_mic_icon(double x, double y, double s, bool muted, u32 fg, u32 mark);
void draw_chevron(double x, double y, double s, bool down, u32 fg);
// A rounded square in the accent colour with the text's first byte,
// upper case when a letter a-z.
void draw_letter_badge(i64 x, i64 y, i64 s, const char* text);
// Every icon state side by side, three rows, at the UI scale.
void draw_gallery(double x, double y);
// The gallery at a given scale (what the UI scale gives draw_gallery);
// its width and height in pixels.
void draw_gallery_scaled(double x, double y, u64 scale);
u64 gallery_width(u64 scale);
u64 gallery_height(u64 scale);
// 0 at volume 0, 1 for 1 to 39, 2 from 40 on.
u64 volume_level();
// The drawn-button painter of the popup's window.
void paint_icon(u64 key, i64 x, i64 y, i64 w, i64 h);

} // namespace traypop
