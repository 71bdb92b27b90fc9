// Window repaint and present: once per frame, after all input, every
// damaged rectangle of every live window is repainted. A window with a
// shared pixel buffer has been drawn by the toolkit already, so its
// rectangle is only announced to the window server (a commit). Every other
// window, and any window while a drop highlight or a drag ghost shows, is
// painted through the paint strip one band of rows at a time: background,
// then the popup menu or the window's widgets, then the band is copied to
// the window.
//
//     u64 pixels = wlib::paint_timed();   // once per frame
//     wlib::paint_all_now();              // everything, now
//
// The widget kinds' painters and the drag state are reached through
// dispatch points that their modules fill; until then a widget of such a
// kind paints nothing and no drag is under way.
#pragma once
#include <cstdint>

#include "wlib/lib.h"

namespace wlib {

// Pixel widths of the drop highlight's outline.
inline constexpr u64 DROP_OUTLINE = 2;
// Kinds a painter can be registered for: 0 .. PAINTER_KINDS - 1.
inline constexpr u64 PAINTER_KINDS = 32;

// One painting pass over every live window: the pixels painted or announced.
// The palette is pinned for the pass; when it changed meanwhile, every live
// window is painted again, whole.
u64 paint_timed();
u64 paint_windows();
// One window's damage, taken from its list.
u64 paint_window(u64 slot);
// One rectangle (x1, y1 exclusive): announced, or painted band by band.
u64 paint_damage_rect(u64 slot, u64 x0, u64 y0, u64 x1, u64 y1);
// One widget by its kind, inside the band the repaint has set up.
void paint_widget(u64 id);
// Every live window damaged whole, then painted.
u64 paint_all_now();

// A widget kind's painter. Registering a kind taken already is refused
// (false, with a message); null gives the kind back to painting nothing.
using WidgetPainter = void (*)(u64 id);
bool set_widget_painter(u64 kind, WidgetPainter fn);

// What the drag and drop of widgets tells the repaint: the widget under a
// drop (MAXWD for none), the drag ghost's window while the ghost shows
// (MAXWIN for none), and the ghost's painter. Null members keep the
// defaults: no highlight, no ghost.
struct DragPaint {
    u64 (*drop_highlight)();
    u64 (*ghost_window)();
    void (*paint_ghost)(u64 slot);
};
void set_drag_paint(const DragPaint* calls); // null restores the defaults

// Forgets the registered painters and the drag calls (tests).
void repaint_reset();

} // namespace wlib
