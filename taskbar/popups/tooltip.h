// Tooltip and toast windows: the tip naming the bar element under the
// pointer, and notifications shown as toasts.
//
// Both are toolkit windows on the server's tooltip layer, created hidden at
// the bar's start-up; the bar's tip and toast driving shows, fills and hides
// them. They never take keys and are never raised.
//
//     if (!tooltip::init()) taskbar::trace("taskbar: ...");
//     if (tooltip::show(x, y, w, h, "Clock") != tooltip::SHOWN) ...
//     tooltip::hide();
#pragma once
#include <cstdint>

namespace tooltip {

using u64 = std::uint64_t;
using i64 = std::int64_t;
using u32 = std::uint32_t;

// Answers of show and show_toast.
inline constexpr u64 SHOWN = 0, NO_WINDOW = 1, RESIZE_FAILED = 2;
// Text kept per window: at most these bytes, cut at a character boundary.
inline constexpr u64 TEXT_KEEP = 98;
// Created sizes and size limits, logical units.
inline constexpr u64 TIP_W = 480, TIP_H = 40, TOAST_W = 640, TOAST_H = 64;

// Creates the tooltip and toast windows, hidden; false when either could
// not be made (the tooltip stays usable when only the toast failed).
bool init();
// Shows the tooltip with its top-left at screen (x, y), w x h device pixels.
u64 show(i64 x, i64 y, u64 w, u64 h, const char* text);
void hide();
// The toast: level above 1 gives the accent stripe.
u64 show_toast(i64 x, i64 y, u64 w, u64 h, const char* text, u64 level);
void hide_toast();
// Moves the shown toast's window, as it is, to screen (x, y).
void move_toast(i64 x, i64 y);

// The painters' inputs (tests and pictures).
const char* tip_text();
const char* toast_text();
u64 toast_level();
// The toolkit slot of each window, or zel::NONE.
u64 tip_slot();
u64 toast_slot();
// The background of both windows, device pixels of the live window.
void paint_bubble(i64 x, i64 y, i64 w, i64 h);

} // namespace tooltip
