// The code editor's two front ends over the document core (editor_doc.h):
// the window library's editor widget (kind 20, its word 7 naming widget
// document 0 or 1) and the toolkit's editor view, a scene node of a toolkit
// window hosting view document 0 or 1 (at most two hosts per window, kept
// in the window's record, EditorHosts). Both take keys with Shift and Ctrl
// (read from the window library's key decoder), clicks, drags and, in the
// view, presses on the vertical scroll bar; both paint a gutter of line
// numbers, the current line, the selection, coloured tokens, the caret and
// two scroll bars.
//
//     u64 w = editor::widget_create(0, text, n);   // in a window-library window
//     static void build(void*) {                    // a toolkit scene builder
//         editor::add_view(zel::content_root(), 0, 400, 300);
//     }
//     editor::view_set_text(0, text, n);            // any time
//
// zel::init_once installs the widget's input and painter into the window
// library; the toolkit frame routes input to the views.
#pragma once
#include <cstdint>

namespace uictx {
struct UiContext;
}
namespace element {
struct Element;
}
namespace painter {
struct Painter;
}

namespace editor {

using u64 = std::uint64_t;
using i64 = std::int64_t;
using u32 = std::uint32_t;

// ---- input ----------------------------------------------------------------

// A key on the widget's document (word 7); the widget is damaged when the
// key changed what shows. Always 0 (no frame result).
u64 widget_key(u64 widget, u64 key);
// A key on view document 0 or 1; the host repaints.
void view_key(u64 document, u64 key);
// The caret to a pointer position (window coordinates); the anchor stays.
void widget_click(u64 widget, u64 x, u64 y);
void view_place_caret(u64 document, i64 view_x, i64 view_y, i64 x, i64 y);
// The caret to the pointer; the anchor follows unless keep_anchor.
void view_click(u64 document, i64 view_x, i64 view_y, i64 x, i64 y, bool keep_anchor);
// The caret to the pointer with the anchor kept (selection by dragging).
void view_drag(u64 document, i64 view_x, i64 view_y, i64 x, i64 y);
// True when the press lies on the vertical scroll bar and set the first line.
bool view_scrollbar_drag(u64 document, i64 view_x, i64 view_y, i64 w, i64 h, i64 x, i64 y);

// ---- painting ---------------------------------------------------------------

// The widget, inside the band the window library's repaint has set up; the
// screen clip it found is set again before it returns.
void widget_paint(u64 widget);
void widget_hscrollbar(u64 x, u64 y, u64 length, u64 first_column, u64 visible, u64 longest);
// The view with the live UI context's painter and palette; the caller has
// set rows and columns (view_set_viewport).
void view_paint(u64 document, i64 x, i64 y, i64 w, i64 h, bool focused, bool caret_on);
// The same with the painter and palette of a given UI context.
void view_paint_on(uictx::UiContext* ctx, u64 document, i64 x, i64 y, i64 w, i64 h, bool focused,
                   bool caret_on);
// Longest visible line in characters (0 for an unbound widget document).
u64 widget_longest_line(u64 document);
u64 view_longest_line(u64 document);
// Decimal digits of n into out (room for 12), most significant first; the count.
u64 number_text(u64 n, char* out);
// The end of the part of the token bytes [from, to), starting at character
// column `column`, whose columns end at `limit` at the latest: always a
// character start (from when nothing fits).
u64 view_token_fit(const std::uint8_t* bytes, u64 from, u64 to, u64 column, u64 limit);
void view_fill(painter::Painter* p, i64 x, i64 y, i64 w, i64 h, u32 colour);
void view_text(painter::Painter* p, i64 x, i64 baseline, i64 max_w, const char* text, u64 n, u32 colour);

// ---- hosts -----------------------------------------------------------------

// The host entry bound to the node / under the point, 0xFFFFFFFF when none.
u64 view_host_index(u64 node);
u64 view_host_at(i64 x, i64 y);
// The node painter of a host node.
void view_host_paint(u64 value, uictx::UiContext* ctx, element::Element* e, void* closure);
// In a scene builder: a focusable node w x h (logical units) showing view
// document 0 or 1 with the user key; the node id, 0xFFFFFFFF when the scene
// or the host table (two entries) is full. A later build binds the same
// entry again.
u64 add_view(u64 parent, u64 document, std::uint32_t key, i64 w, i64 h);
// Loads a view document (one empty line for n = 0) with a fresh undo
// history; false, the document as it was, when memory runs out.
bool view_set_text(u64 document, const void* text, u64 n);

// In the current window and region of the window library: an editor widget
// w x h showing widget document 0 or 1 with the text (loaded with a fresh
// undo history); its id, or the library's MAXWD when the table is full, the
// document is not 0 or 1 or the text gets no memory (the document as it was).
u64 widget_create(u64 document, const void* text, u64 n, u64 w, u64 h);
// Installs the widget's input and painter into the window library (once).
void install_widget();

} // namespace editor
