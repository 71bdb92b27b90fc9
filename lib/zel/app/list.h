// List and table widgets of a toolkit window: up to eight lists, each one
// scene node showing rows of up to six columns, with an optional header
// band, section rows, icons, a selection or marked rows, hover, resizable
// columns, a scroll bar, drag-selection, dragging a row out and taking a
// drop. The settings live in the window's state (zel_internal.h, field
// by field); the program fills them, binds each list to the node its scene
// builder adds, and the frame of the window drives the input calls here.
// All lengths are device pixels: a program gives a list its row height
// already scaled (zel::scale_px(28) at any scale).
//
//     zel::ListTable& t = zel::live().lists;         // once the window is open
//     t.count = 1; t.key[0] = 77; t.rows[0] = 1000; t.text_source[0] = text;
//     t.row_height[0] = u64(zel::scale_px(28));
//     list::add_node(zel::content_root(), 0, 400, 300); // in the builder
//     // run_window then answers 77 for a double press on a row
#pragma once
#include <cstdint>

namespace uictx {
struct UiContext;
}
namespace element {
struct Element;
}

namespace list {

using u64 = std::uint64_t;
using i64 = std::int64_t;
using u32 = std::uint32_t;

// A list's cell texts when it has no text source: row NONE asks for the
// column's header title. The text must live until the next call.
struct RowText {
    const char* (*fn)(u64 row, u64 column, void* env);
    void* env;
};
// Whether a row of its list accepts a drop.
struct RowPredicate {
    bool (*fn)(u64 row, void* env);
    void* env;
};

// Frame results of the lists besides a list's key.
inline constexpr u64 RESULT_DRAG_OUT = 0xFFFFFFFB;
// Pointer shapes.
inline constexpr u64 SHAPE_ARROW = 0, SHAPE_TEXT = 1, SHAPE_HAND = 2, SHAPE_RESIZE = 3;
inline constexpr u64 POINTER_SHAPES = 16;

// Draws the NUL-terminated UTF-8 text character by character from x on
// the baseline at its kerned offsets, each character only when it starts
// before x + width, in the sans face (the bold face when bold); colour is
// a painter colour word. A text of a right-to-left or joining script is
// drawn whole by the text engine instead, cut to the width and standing at
// its right when it reads right to left. 1 for an empty text, else 0.
u64 draw_text_clipped(i64 x, i64 baseline, i64 width, const char* text, i64 size, bool bold, u32 colour);
// The width draw_text_clipped draws the whole text in, in whole pixels: a
// caller that centres or right-aligns the text passes it as the width.
i64 drawn_width(const char* text, i64 size, bool bold);
// The pointer shape for the point (text over fields and editor views, a
// hand over hoverable rows, resize over column borders, the shape table).
void update_pointer_shape(i64 x, i64 y);

// Lookups and geometry of the live window's lists.
u64 index_of_key(u64 key);   // the list index, or 0xFFFFFFFF
u64 index_of_node(u64 node); // 0..7, or 0xFFFFFFFF
i64 header_height();
u64 visible_rows(u64 list, i64 height);
i64 column_width(u64 list, u64 column, i64 list_width);
u64 row_at(u64 key, i64 x, i64 y); // 0xFFFFFFFF outside the rows
bool is_separator(u64 list, u64 row);
u64 row_indent(u64 list, u64 row);
const char* cell_text(u64 list, u64 row, u64 column); // row NONE: header title
// Lines of text sources stepped over so far to find cells: the reading a
// test bounds where a time would vary with the machine's load.
u64 scanned_lines();
bool marked(u64 list, u64 row);

// Adds the node of list index l (its settings filled in the window's
// ListTable) under parent, w x h logical units, with the list's key and
// painter, and binds it; the node, or 0xFFFFFFFF.
u64 add_node(u64 parent, u64 l, i64 w, i64 h);
// The node painter of a list's node (scene::set_painter with value 0).
void paint(u64 value, uictx::UiContext* ctx, element::Element* e, void* closure);
// A row's icon cell. The icon word: 0 none; bit 63 a symbol (bits 0..15
// its code point; with bit 56, bytes 4..6 its red, green and blue); the
// address of a symbol image registered with icon::static_symbol_add; any
// other word a swatch of bytes 0..2 (red, green, blue) with the first
// byte of the row's first cell on it.
void paint_icon_cell(u64 word, i64 x, i64 row_y, i64 row_h, const char* first_cell, bool selected);
i64 icon_cell_width(u64 list);
// The "wlib: text2" line of a drawn text (palette colours, red low).
void trace_text(i64 x, i64 baseline, u32 fg, u32 bg, i64 size, const char* text);
// Symbol items: an element whose value is a symbol's code point, drawn
// with the item text of its painter value (texts 0.. are values 2..).
inline constexpr u64 ITEM_TEXTS = 32;
void set_item_text(u64 item, const char* text); // the text must outlive its use
void paint_symbol_item(u64 value, uictx::UiContext* ctx, element::Element* e, void* closure);
// The text, or a copy cut with "..." to fit the width at the size (font
// 0); the copy lives until the next call.
const char* ellipsize(const char* text, i64 width, i64 size);

// Input, called by the frame of the window.
u64 press(u64 list, i64 x, i64 y, i64 flags);
u64 drag(i64 x, i64 y, i64 flags);
u64 key(u64 list, u64 key);
void update_hover(i64 x, i64 y);
void update_drop_target(i64 x, i64 y);
void end_column_resize();

// Process-wide settings: resizable header borders per list index, the
// pointer shape shown over nodes of a user key (false when the table is
// full), and the list whose cells show progress.
void set_resizable_columns(u64 list, bool on);
bool add_pointer_shape(u64 user_key, u64 shape);
void set_progress(u64 list_key, u64 column_a, u64 column_b, bool bars);
void set_row_progress(u64 row, u64 slot, u64 value); // rows below 64, slot 0 or 1
// Back to the initial process-wide state (no resize, empty tables).
void reset_shared();

} // namespace list
