// The window library's own widget kinds: labels, buttons, check boxes and
// text fields; lists and tables; tabs, the menu bar, the choice, separators
// and cards; preview tiles, charts, image views and sliders; the drag ghost
// and drop target; and what a press, a release, a drag and a key do to each
// kind. Programs build forms from them with widget_create; every painter
// re-reads the widget's record and the caller-owned texts and arrays on each
// paint, so a change shows at the next repaint.
//
//     wlib::widgets_install();                 // wlib::init does it
//     u64 ok = wlib::widget_create(wlib::K_BUTTON, u64("OK"), 80, 0, true);
//     u64 name = wlib::widget_create(wlib::K_TEXT_FIELD, u64(buf), 200, 0, true);
//     wlib::wd_set(name, wlib::D_CAPACITY, sizeof buf);
//     ...
//     if (wlib::frame_result().widget_plus_1 == ok + 1) ...
//
// The pointer and key handling hand every kind but the pixel canvas and the
// code editor to the kind steps below (kind_press, kind_release, ...). They
// reach the hit test and the pressed widget through one table of calls
// (set_pointer_calls) and the text editing through the toolkit's edit
// buffer (set_field_editor); until those are installed nothing is under the
// pointer, the pressed widget is kept here, and text fields ignore editing
// keys.
#pragma once
#include <cstddef>
#include <cstdint>

#include "wlib/lib.h"

namespace wlib {

using u32 = std::uint32_t;

// ---- kind words ------------------------------------------------------------------

// Text field: caret and anchor byte offsets (capacity in D_CAPACITY); the
// button's icon-font code point.
inline constexpr u64 D_CARET = 10, D_ANCHOR = 11;
inline constexpr u64 D_BUTTON_ICON = 28;
// List and table: row count (a table's counts its header), first visible
// row, a table's column count, the per-row avatar or per-column width array
// (D_CAPACITY), the selection bit set, its size in bits and its anchor.
inline constexpr u64 D_ROWS = 9, D_FIRST_ROW = 10, D_COLUMNS = 11, D_ROW_ARRAY = 12;
inline constexpr u64 D_SEL_BITS = 25, D_SEL_SIZE = 26, D_SEL_ANCHOR = 27;
// Tile and chart: the style or data record.
inline constexpr u64 D_RECORD = 9;
// Image view.
inline constexpr u64 D_IMAGE_PIXELS = 17, D_IMAGE_W = 18, D_IMAGE_H = 19, D_IMAGE_ZOOM = 20;
inline constexpr u64 D_IMAGE_PAN_X = 21, D_IMAGE_PAN_Y = 22, D_IMAGE_TURNS = 23, D_IMAGE_MODE = 24;
inline constexpr u64 IMAGE_MODE_SELECT = 1;
// Slider: key step, minimum and maximum (value in D_VALUE, label in D_DATA).
inline constexpr u64 D_SLIDER_STEP = 9, D_SLIDER_MIN = 17, D_SLIDER_MAX = 18;

// ---- labels, buttons, check boxes, text fields --------------------------------

inline constexpr std::size_t SHOWN_TEXT = 384; // masked copy of the field being painted
// The reveal button's glyphs in the icon font.
inline constexpr u32 EYE_SHOWN = 0xE0AB, EYE_MASKED = 0xE0AA;

void paint_label(u64 id);
void paint_button(u64 id);
void paint_checkbox(u64 id);
void paint_text_field(u64 id);
// Two line heights for a wrapping label whose text is wider than width.
u64 measure_label_height(u64 widget, u64 width);
// The text as shown: the buffer, or its masked copy.
const char* field_display_text(u64 widget);
u64 field_display_index(u64 widget, u64 i);
u64 field_x_of_index(u64 widget, u64 i);
// The reveal button: a square of the field's height at its right end.
u64 field_eye_width(u64 widget);
bool field_eye_hit(u64 widget, u64 px);
bool field_revealed(u64 widget);
void field_set_revealed(u64 widget, bool shown);
void paint_field_eye(u64 widget);
void trace_button(u64 window, u64 x, u64 y, u64 w, u64 h, u64 radius);

// ---- lists and tables ---------------------------------------------------------

// Columns of a table without a width array.
inline constexpr u64 DEFAULT_COLUMN_W = 100;

void paint_list(u64 id);
void paint_table(u64 id);
u64 column_width(u64 widget, u64 k);
u64 list_icon_column(u64 widget);
u64 table_icon_inset(u64 widget);
// Rows (a table's without its header), the top of the first row, the
// pitch and the rows that fit.
u64 list_rows(u64 widget);
u64 list_first_top(u64 widget);
u64 list_pitch(u64 widget);
u64 list_visible_rows(u64 widget);
// The selection bit set; every change damages the widget.
bool sel_test(u64 widget, u64 row);
void sel_set(u64 widget, u64 row, bool on);
void sel_clear(u64 widget);
void sel_range(u64 widget, u64 row);
void sel_set_anchor(u64 widget, u64 row);
u64 sel_anchor(u64 widget);

// ---- tabs, menu bar, choice, separator, card ----------------------------------

inline constexpr u64 MAX_TABS = 16, MAX_MENU_TITLES = 8;

void paint_tabs(u64 id);
void paint_menubar(u64 id);
void paint_choice(u64 id);
void paint_separator(u64 id);
void paint_card(u64 id);
// The tab strip's layout, measured once per strip into one shared cache.
void tabs_measure(u64 widget);
u64 tab_natural_width(u64 widget, u64 i);
u64 tabs_total_width(u64 widget);
u64 tab_count(u64 widget);
u64 tab_rows_for(u64 widget, u64 avail);
u64 tab_rows(u64 widget);
u64 tab_split(u64 widget);
u64 tab_row_of(u64 widget, u64 i);
u64 tab_row_first(u64 widget, u64 r);
u64 tab_row_width(u64 widget, u64 r);
u64 tab_width(u64 widget, u64 i);
u64 tab_row_height_for(u64 widget, u64 avail);
u64 tab_row_height(u64 widget);
// Row height times rows: what placement gives a strip of that width.
u64 measure_tabs_height(u64 widget, u64 avail);
u64 tab_x(u64 widget, u64 i);
u64 tab_y(u64 widget, u64 i);
// Natural widths measured so far (tests see the cache work).
u64 tabs_measured();
void trace_tab(u64 window, u64 i, u64 x, u64 y, u64 w, u64 h, const char* text, u64 kept, u64 total);

// ---- tile, chart, image view, slider -------------------------------------------

// Words of a tile's style record.
enum TileStyleWord : u64 {
    TS_BG = 0,
    TS_WINDOW = 1,
    TS_TITLE_BAR = 2,
    TS_TITLE_MARK = 3,
    TS_CONTENT = 4,
    TS_FRAME = 5,
    TS_BAR = 6,
    TS_BUTTON = 8,
    TS_WINDOW_RADIUS = 9,
    TS_BUTTON_RADIUS = 10,
    TS_SHADOW = 11,
    TS_EDGE = 12, // 1 top, 2 left, 3 right, else bottom
    TS_CENTRED = 13,
    TS_TITLE = 14,
    TS_TITLE_OVERRIDE = 15,
    TS_TITLE_COLOUR = 16,
    TILE_STYLE_WORDS = 17
};
enum TileEdge : u64 { EDGE_TOP = 1, EDGE_LEFT = 2, EDGE_RIGHT = 3 };
// Words of a chart's data record.
enum ChartWord : u64 {
    CH_COUNT = 0,
    CH_DIVISOR = 1,
    CH_SERIES_A = 2,
    CH_SERIES_B = 3,
    CH_MAX = 4,
    CHART_WORDS = 5
};

void paint_tile(u64 id);
void paint_chart(u64 id);
void paint_image_view(u64 id);
void paint_slider(u64 id);
u64 tile_style(u64 widget, u64 i);
u64 chart_info(u64 widget, u64 i);
u64 series_value(const u64* series, u64 i);
u64 chart_x(u64 widget, u64 i);
u64 chart_y(u64 widget, u64 v);
void paint_chart_series(u64 widget, const u64* series, u32 colour, bool solid);
// The zoom in per cent, at least 1.
u64 image_zoom(u64 widget);
u64 image_shown_width(u64 widget);
u64 image_shown_height(u64 widget);
u64 image_left(u64 widget);
u64 image_top(u64 widget);
u64 image_col_at(u64 widget, u64 px);
u64 image_row_at(u64 widget, u64 py);
// The one selection all image views share: its corners ordered, and
// whether any press has made one.
u64 image_sel_x0();
u64 image_sel_y0();
u64 image_sel_x1();
u64 image_sel_y1();
bool image_sel_present();
void image_sel_start(u64 col, u64 row);
void image_sel_end(u64 col, u64 row);
void image_pan(u64 widget, u64 dx, u64 dy);
u64 slider_percent(u64 widget);
void slider_set_from_x(u64 widget, u64 px);
u64 slider_track_x(u64 widget);
u64 slider_track_width(u64 widget);
void trace_tile_bar(u64 window, u64 x, u64 y, u64 w, u64 h, u64 tx, u64 ty, u64 tw, u64 th, u64 inset);

// ---- drag ghost and drop target ----------------------------------------------------

inline constexpr u64 GHOST_OFFSET = 14; // right of and below the pointer
inline constexpr u64 GHOST_TEXT_MAX = 94;
inline constexpr u64 GHOST_NO_TEXT_W = 96, GHOST_MIN_W = 48, GHOST_MAX_W = 320;
inline constexpr u64 GHOST_PAD = 10; // text inset; the width adds twice this
inline constexpr u64 GHOST_EXTRA_H = 8;

// Dragging rows out of lists and tables; off by default, and then dragging
// over rows extends the selection and no drop is ever reported.
void set_drag_and_drop(bool on);
bool drag_and_drop();
// The first cell of a row (a table's below its header), at most 94 bytes,
// in a buffer that the next call overwrites; null when there is none.
const char* drag_text(u64 widget, u64 row);
u64 ghost_width(const char* text);
u64 ghost_window_create(u64 x, u64 y, u64 w, u64 h);
void ghost_open(const char* text, u64 sx, u64 sy);
void ghost_move(u64 sx, u64 sy);
void ghost_close();
void ghost_window_destroy(u64 slot);
void paint_ghost(u64 slot);
// The ghost's window, MAXWIN when none shows; the drop target outlined,
// MAXWD when none.
u64 ghost_window();
u64 drop_highlight();
void set_drop_highlight(u64 widget);
// Where the last drop happened, in the window's pixels.
u64 drop_x();
u64 drop_y();
// Counts: drags started, ghosts opened, drops reported.
u64 drags_started();
u64 ghosts_opened();
u64 drops_reported();

// ---- input by kind ------------------------------------------------------------------

// Two clicks on one row within this many clock ticks (1 s) activate it.
inline constexpr u64 DOUBLE_CLICK_TICKS = 100;
// Lists and tables take the rightmost pixels as their scrollbar zone.
inline constexpr u64 SCROLL_ZONE = 16;
inline constexpr u64 PAGE_ROWS = 10;
// Menu-bar titles are their text's width plus this, from this inset.
inline constexpr u64 MENU_TITLE_PAD = 16, MENU_BAR_INSET = 4;
// The value a menu bar or a choice reports above the title.
inline constexpr u64 MENU_TITLE_BASE = 4096;
// Clipboard amounts: copied or cut at most, pasted at most.
inline constexpr u64 CLIP_COPY_MAX = 4096, CLIP_PASTE_MAX = 127;
// What kind_cursor answers when the kind chooses no shape (the same value
// as the pointer handling's own "no shape").
inline constexpr u64 NO_KIND_SHAPE = ~u64(0);

// What the kind steps need of the pointer handling: the widget under a
// point (MAXWD for none) and the pressed widget word (widget + 1, 0 for
// none). Null members keep the defaults: nothing is under the pointer, and
// the pressed widget is a word of this module.
struct PointerCalls {
    u64 (*hit_test)(u64 slot, u64 x, u64 y);
    u64 (*pressed)();
    void (*set_pressed)(u64 widget_plus_1);
};
void set_pointer_calls(const PointerCalls* calls); // null restores the defaults
u64 pointer_hit(u64 slot, u64 x, u64 y);
// The pressed widget, MAXWD for none; set with MAXWD for none.
u64 pressed_widget();
void set_pressed_widget(u64 widget);

// The list or table row under a window y, MAXWD for none.
u64 row_at_y(u64 widget, u64 y);
void scroll_row_into_view(u64 widget, u64 row);

// A press on a widget (after the focus step), bits the event's pointer bits.
void kind_press(u64 slot, u64 widget, u64 x, u64 y, u64 bits);
// First in every release: the drag ends, and a drop during a system drag is
// reported. True when a drop ended the release.
bool release_drag_steps(u64 slot, u64 x, u64 y);
// The release of the pressed widget, which is no longer pressed.
void kind_release(u64 slot, u64 widget, u64 x, u64 y);
// First in every motion: the ghost follows, the drop target changes.
void motion_drag_steps(u64 slot, u64 x, u64 y);
// The pointer shape over a widget at a window point, NO_KIND_SHAPE when
// the kind chooses none.
u64 kind_cursor(u64 widget, u64 x, u64 y);
// A motion with the primary button held while widget is pressed.
void kind_held_motion(u64 slot, u64 widget, u64 x, u64 y);
// A key for the focused widget of the window it came for.
void kind_key(u64 slot, u64 widget, u64 key);

// ---- text editing -----------------------------------------------------------------

// One edit of a text field's bytes, as the toolkit's edit buffer does it:
// the text (length bytes, room for capacity), caret and anchor going in and
// coming out, copies written to out.
enum FieldEditOp : u64 {
    EDIT_SELECT_ALL,
    EDIT_COPY,
    EDIT_CUT,
    EDIT_BACKSPACE,
    EDIT_DELETE,
    EDIT_LEFT,
    EDIT_RIGHT,
    EDIT_HOME,
    EDIT_END,
    EDIT_INSERT
};
struct FieldEdit {
    std::uint8_t* text;
    u64 length, capacity;
    u64 caret, anchor;
    bool secret;            // copies give nothing
    const std::uint8_t* in; // EDIT_INSERT: the bytes
    u64 in_n;
    std::uint8_t* out; // EDIT_COPY, EDIT_CUT: where the bytes go
    u64 out_cap;
};
// Answers the bytes copied for a copy or cut, else 1 when the edit was
// done and 0 when it was refused (an insert that does not fit).
using FieldEditFn = u64 (*)(FieldEdit* edit, u64 op);
void set_field_editor(FieldEditFn fn); // null: text fields ignore editing keys
// A key other than Enter for a focused text field.
void field_edit_key(u64 widget, u64 key);

// ---- set-up -------------------------------------------------------------------------

// Registers the painters, the measures of placement and the drag state with
// the repaint; again is harmless.
void widgets_install();
// Back to the state at process start (reset()); the installed calls stay.
void widgets_reset();

} // namespace wlib
