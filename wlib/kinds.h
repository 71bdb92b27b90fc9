// What the widget painters share: the lines and cells of item texts, sizes
// derived from the theme's metrics, aligned text, the text trace lines, the
// paint state and focus ring, the vertical scrollbar, list row pitch and
// baselines, and the focus holder.
//
// Item lists are one UTF-8 text with the items separated by newlines; table
// lines and two-line list rows are cut into cells by tabs:
//
//     for (u64 i = 0; const char* line = wlib::list_line(items, i); ++i) {
//         u64 n = wlib::line_len(line);
//         const char* cell = wlib::cell_at(line, n, 1);   // null: no such cell
//         ...
//     }
//
// Every size is read from the theme on each call, so a theme change shows at
// the next repaint. A size reduced by a constant or another size never goes
// below 0 (sat_sub).
#pragma once
#include <cstdint>

#include "wlib/lib.h"

namespace wlib {

using u32 = std::uint32_t;

// Widget words beyond the common record that painters and helpers read.
inline constexpr u64 D_SB_TOTAL = 9, D_SB_VISIBLE = 10; // scrollbar (position in D_VALUE)
inline constexpr u64 D_ROW_ICONS = 16;                  // list: per-row icon array
inline constexpr u64 D_TWO_LINE = 29;                   // list: rows of two lines

// The paint state handed to widget faces.
enum PaintState : u64 { STATE_NORMAL = 0, STATE_HOVER = 1, STATE_PRESSED = 2, STATE_DISABLED = 3 };

// Text alignment of draw_text_aligned.
enum Align : u64 { ALIGN_LEFT = 0, ALIGN_CENTRE = 1, ALIGN_RIGHT = 2 };

// A row-icon entry with this bit carries an icon-font code point below.
inline constexpr u64 ROW_ICON_FLAG = u64(1) << 63;
inline constexpr u64 ROW_ICON_CODE = 0xFFFF;

// The smallest scrollbar thumb, unless the track is shorter.
inline constexpr u64 THUMB_MIN = 12;
// The centre offset of rows that are not taller than the row height.
inline constexpr u64 ROW_TEXT_OFFSET = 3;

// ---- lines and cells -----------------------------------------------------------

// Item n of an item list; null when the text ends before it or item n is
// an empty last item. An empty item in the middle is returned (length 0).
const char* list_line(const char* text, u64 n);
// Bytes up to the next newline or NUL.
u64 line_len(const char* p);
// Cell k of a line of len bytes; null when it has fewer than k tabs. The
// last cell may start right at the line's end (an empty cell).
const char* cell_at(const char* line, u64 len, u64 k);
// Bytes up to the first tab within len, or len.
u64 cell_len(const char* cell, u64 len);

// ---- sizes from the theme --------------------------------------------------------

u64 row_height();
u64 control_height();
u64 check_size();
u64 half_pad();
u64 text_inset();
u64 scrollbar_width();
u64 scrollbar_thumb_width();

// ---- text --------------------------------------------------------------------------

// Draws a text at x (left), centred in width, or right-aligned; a text wider
// than width starts at x. Never cuts the text. The x after it.
u64 draw_text_aligned(u64 font, u64 size, u64 x, u64 baseline, u64 width, const char* text, u64 len,
                      u32 colour, u64 align);
// Where draw_text_aligned last started a text.
u64 last_text_x();
// top + (height - line height) / 2 + ascent, in font 0 at the UI font size.
u64 text_baseline_in(u64 top, u64 height);
// The background a window's widgets stand on.
u32 window_bg_colour(u64 window);

// ---- lists ---------------------------------------------------------------------------

u64 list_row_pitch(u64 widget);
u64 centre_offset(u64 pitch, u64 item_h);
u64 list_icon_x(u64 widget);
// The icon-font code point of a row, 0 for none.
u32 row_icon(u64 widget, u64 row);

// ---- paint state and focus --------------------------------------------------------------

u64 widget_state(u64 widget);
void paint_focus_ring(u64 widget);
void paint_focus_ring_at(u64 widget, u64 x, u64 y, u64 w, u64 h);
// A vertical scrollbar: the track, and a thumb when not everything shows.
void paint_scrollbar(u64 x, u64 y, u64 length, u64 position, u64 visible, u64 total);
// The focus holder, MAXWD for none: the widget that took the focus last.
u64 focused_widget();
// A window's own focus holder, MAXWD for none. Every window keeps one: a
// key the server delivers to a window goes to it, and a press moves only
// the focus of the window it came for.
u64 window_focused_widget(u64 slot);
// Moves the focus: old and new holder damaged, the caret restarted, traced;
// the new holder is also its window's. A widget outside the table leaves
// no holder, in the old holder's window neither.
void set_focus(u64 widget);

// ---- trace of painted text ----------------------------------------------------------------

void trace_text(u64 window, u64 kind, u64 baseline, u32 fg, u32 bg, const char* text, u64 len);
void trace_text_cut(u64 window, u64 kind, u64 baseline, u32 fg, u32 bg, const char* text, u64 len, u64 kept,
                    u64 total);
// "text win=" (or "text2 win=" for the small second line of a row) with
// the colours, widths, positions and the text, its control bytes escaped.
void trace_text_line(u64 window, u64 kind, u64 baseline, u32 fg, u32 bg, const char* text, u64 len, u64 kept,
                     u64 total, u64 px, bool small);

// Forgets the last text x (reset()).
void kinds_reset();

} // namespace wlib
