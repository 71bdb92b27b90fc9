// The widget table and layout regions. Every control of a window is one
// record of D_FIELDS words in a table of MAXWD, addressed by its id; layout
// regions place widgets in a column, a row or a grid of a window, in
// creation order. Widgets are never freed; destroying their window flags
// them dead, which takes them out of placement.
//
// The toolkit gives each of its windows one pixel canvas over the whole
// client area:
//
//     wlib::region_create_column(win, 0, 0, w, h, 0, 0);
//     wlib::set_next_widget_size(w, h);
//     u64 canvas = wlib::canvas_create(pixels, w, h);
//     wlib::region_clear_current();
//     // on a resize:
//     wlib::region_move(region, 0, 0, w, h);
//     wlib::widget_set_pref_size(canvas, w, h);
//     wlib::canvas_rebind(canvas, pixels, w, h, w);
//     wlib::relayout_all();
//
// Positions and sizes are whole pixels; placed boxes start and end on
// multiples of 4 as the rules in widget.cpp say.
#pragma once
#include <cstdint>

#include "wlib/lib.h"

namespace wlib {

// Words of a widget record (wd_get / wd_set); kind words by kind follow.
enum WidgetWord : u64 {
    D_KIND = 0,
    D_X = 1,
    D_Y = 2,
    D_W = 3,
    D_H = 4,
    D_FLAGS = 5,
    D_DATA = 6,  // text, item list or pixels
    D_VALUE = 7, // ticked state, selected row, tab, position
    D_WINDOW = 8,
    D_P1 = 9,
    D_P2 = 10,
    D_P3 = 11,
    D_CAPACITY = 12,
    D_PREF_W = 13,
    D_PREF_H = 14,
    D_REGION = 15
};
// Pixel canvas words.
inline constexpr u64 D_CANVAS_W = D_P1, D_CANVAS_H = D_P2, D_CANVAS_STRIDE = D_P3;

enum WidgetKind : u64 {
    K_LABEL = 1,
    K_BUTTON = 2,
    K_CHECK = 3,
    K_TEXT_FIELD = 4,
    K_LIST = 5,
    K_TABLE = 6,
    K_TABS = 7,
    K_MENU_BAR = 8,
    K_CHOICE = 9,
    K_SEPARATOR = 10,
    K_SCROLLBAR = 11,
    K_TILE = 12,
    K_CARD = 13,
    K_CHART = 14,
    K_CANVAS = 15,
    K_IMAGE = 16,
    K_SLIDER = 17,
    K_EDITOR = 20
};

enum WidgetFlag : u64 {
    F_FOCUSABLE = 0x001,
    F_PRESSED = 0x002,
    F_HOVERED = 0x004,
    F_DISABLED = 0x008,
    F_DEAD = 0x010,
    F_SINGLE_CLICK = 0x020, // list or table: a single click activates
    F_MASKED = 0x040,       // text field: shown masked
    F_WRAP = 0x080,         // label: wraps into a second line
    F_SECRET = 0x100,       // text field: secret, with a reveal button
    F_ACCENT = 0x200        // button: accent look
};

// Region records (region_get / region_set).
inline constexpr u64 MAXREGION = 24; // region 24 is none
enum RegionWord : u64 {
    R_MODE = 0, // 1 column, 2 row, anything else grid
    R_X = 1,
    R_Y = 2,
    R_W = 3,
    R_H = 4,
    R_PAD = 5,
    R_GAP = 6,
    R_COLUMNS = 7,
    R_CURSOR_X = 8,
    R_CURSOR_Y = 9,
    R_COLUMN = 10,
    R_ROW_HEIGHT = 11,
    R_WINDOW = 12,
    REGION_WORDS = 13
};
enum RegionMode : u64 { REGION_COLUMN = 1, REGION_ROW = 2, REGION_GRID = 3 };

// The height a widget gets when it has no preferred height.
inline constexpr u64 DEFAULT_WIDGET_H = 24;
// The cell width of a grid without columns.
inline constexpr u64 DEFAULT_CELL_W = 40;

// ---- widgets -------------------------------------------------------------

// Creates and places a widget in the current window and region: its id, or
// MAXWD when the table is full (every accessor ignores MAXWD).
u64 widget_create(u64 kind, u64 data, u64 w, u64 h, bool focusable);
// A focusable pixel canvas of w x h pixels, stride w.
u64 canvas_create(std::uint32_t* pixels, u64 w, u64 h);
// New pixels and size for a canvas; its box is damaged.
void canvas_rebind(u64 id, std::uint32_t* pixels, u64 w, u64 h, u64 stride);
// The preferred size of the next widget created (used once).
void set_next_widget_size(u64 w, u64 h);
void widget_set_pref_size(u64 id, u64 w, u64 h);
u64 widget_count();
u64 wd_get(u64 id, u64 word);
void wd_set(u64 id, u64 word, u64 value);
// Flags every widget of the window dead.
void widgets_kill_window(u64 slot);

// ---- regions -------------------------------------------------------------

u64 region_create(u64 window, u64 mode, u64 x, u64 y, u64 w, u64 h, u64 pad, u64 gap, u64 columns);
u64 region_create_column(u64 window, u64 x, u64 y, u64 w, u64 h, u64 pad, u64 gap);
void region_clear_current();
void region_move(u64 region, u64 x, u64 y, u64 w, u64 h);
u64 region_count();
u64 region_get(u64 region, u64 word);
void region_set(u64 region, u64 word, u64 value);

// Places one widget at its region's cursor.
void place_widget(u64 id);
// Restarts every region and places every live widget again, in id order.
void relayout_all();

// Heights of kinds that measure themselves, asked by placement in a column:
// a tab strip's height for a width, a wrapping label's preferred height.
// Their modules install the real measures; until then a tab strip is one
// row of the theme's control height and a label one line of the UI font.
using MeasureFn = u64 (*)(u64 id, u64 width);
void set_tabs_height_for(MeasureFn fn);   // null restores the default
void set_label_pref_height(MeasureFn fn); // null restores the default
u64 tabs_height_for(u64 id, u64 width);
u64 label_pref_height(u64 id, u64 width);

// Forgets every widget and region (reset()).
void widget_reset();

} // namespace wlib
