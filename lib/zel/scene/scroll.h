// Scroll views: the state of one scrolled viewport (its content size and
// offset, the scroll bars that appear when the content does not fit, a
// thumb drag, a pending smooth-scroll target and the rubber band that lets
// the content overshoot an edge under the wheel), drawn as scroll-bar
// elements; and small helpers for line lists that draw their own thumb.
//
//     scroll::ScrollState sv{};                    // zeroed by its owner
//     sv.bar_thickness = 10;
//     scroll::set_viewport(&sv, x, y, w, h);       // layout, every pass
//     scroll::set_content_size(&sv, cw, ch);
//     scroll::key_command(&sv, scroll::CMD_PAGE_DOWN);
//     if (scroll::push_clip(&ui, &sv)) { /* the content at content_x, content_y */ scroll::pop_clip(&ui,
//     &sv); } scroll::paint_bars(&ui, &sv);
//
// The scene's layout pass sets the viewport and the content size, its paint
// pass clips and draws the bars, and the scene runner hands it wheel
// steps, navigation keys, presses and drags. Coordinates are device pixels
// in doubles.
#pragma once
#include <cstdint>

namespace element {
struct Element;
}
namespace uictx {
struct UiContext;
}
namespace painter {
struct Painter;
}
namespace rect {
struct Rect;
}

namespace scroll {

struct ScrollState {
    double x, y, w, h; // viewport
    double content_w, content_h;
    double offset_x, offset_y; // kept in 0 .. max_x, 0 .. max_y
    std::int64_t bar_thickness;
    double edge_inset; // margin left out of clipping and hit testing
    double target_x, target_y;
    std::int64_t target_tag; // -1: started from the current offset
    std::uint32_t target_pending;
    std::uint32_t drag_axis; // DragAxis
    double drag_start;       // pointer y or x where the drag began
    double drag_start_offset;
    std::uint32_t rubber_on;
    double overscroll_x, overscroll_y;
};

enum DragAxis : std::uint32_t { AXIS_NONE = 0, AXIS_VERTICAL = 1, AXIS_HORIZONTAL = 2 };

// Keyboard commands of key_command.
enum KeyCommand : std::uint32_t {
    CMD_UP = 1,
    CMD_DOWN = 2,
    CMD_LEFT = 3,
    CMD_RIGHT = 4,
    CMD_PAGE_UP = 5,
    CMD_PAGE_DOWN = 6,
    CMD_TOP = 7,
    CMD_BOTTOM = 8,
};
// Device pixels a line command moves.
inline constexpr double KEY_STEP = 24;
// How far the rubber band may pull, as a share of the viewport.
inline constexpr double RUBBER_LIMIT = 0.3;

// ---- geometry and offset ----

void set_viewport(ScrollState* s, double x, double y, double w, double h);
void set_content_size(ScrollState* s, double w, double h);
inline double viewport_w(const ScrollState* s) {
    return s->w;
}
inline double viewport_h(const ScrollState* s) {
    return s->h;
}
inline double content_w(const ScrollState* s) {
    return s->content_w;
}
inline double content_h(const ScrollState* s) {
    return s->content_h;
}
inline double offset_x(const ScrollState* s) {
    return s->offset_x;
}
inline double offset_y(const ScrollState* s) {
    return s->offset_y;
}
inline double bar_thickness(const ScrollState* s) {
    return double(s->bar_thickness);
}
inline double overscroll_x(const ScrollState* s) {
    return s->overscroll_x;
}
inline double overscroll_y(const ScrollState* s) {
    return s->overscroll_y;
}
void bars_needed(const ScrollState* s, bool* horizontal, bool* vertical);
bool has_h_bar(const ScrollState* s);
bool has_v_bar(const ScrollState* s);
// The viewport less the bar across it.
double visible_w(const ScrollState* s);
double visible_h(const ScrollState* s);
double max_x(const ScrollState* s);
double max_y(const ScrollState* s);
// Where the content's origin lies: the viewport moved by the offset and
// the overscroll.
double content_x(const ScrollState* s);
double content_y(const ScrollState* s);

void clamp_offset(ScrollState* s);
// Ends a pending smooth-scroll target.
void stop_motion(ScrollState* s);
void set_offset(ScrollState* s, double ox, double oy);
void scroll_by(ScrollState* s, double dx, double dy);
// True when the command moved the offset.
bool key_command(ScrollState* s, std::uint32_t command);
// Moves the pending target (or one started from the offset) by dx, dy,
// kept in range; the offset does not move. The time is not used.
void set_target(ScrollState* s, std::uint64_t time_ms, double dx, double dy);
// Scrolls the least that shows the content rectangle (its start when it
// does not fit); true when the offset changed.
bool reveal(ScrollState* s, double rx, double ry, double rw, double rh);
// A point of the inset visible area in content coordinates.
bool to_content(const ScrollState* s, double* cx, double* cy, double px, double py);

// ---- rubber band ----

void set_rubber_band(ScrollState* s, bool on);
// Applies a wheel delta to the overscroll while the band is on: pulling
// past an edge meets growing resistance, a move back releases it. The
// overscroll stays until a later step releases it; the time is not used.
void rubber_band(ScrollState* s, std::uint64_t time_ms, double dx, double dy);
// One axis of the band: the new overscroll.
double rubber(bool at_start, bool at_end, double over, double delta, double limit);

// ---- bars ----

double v_thumb_ratio(const ScrollState* s);
double h_thumb_ratio(const ScrollState* s);
// The offset in per mille of its range; 0 without room to scroll.
std::int64_t v_position(const ScrollState* s);
std::int64_t h_position(const ScrollState* s);
bool v_bar_rect(const ScrollState* s, double* x, double* y, double* w, double* h);
bool h_bar_rect(const ScrollState* s, double* x, double* y, double* w, double* h);
// A scroll-bar element (kind 14) for the axis at a position; a zero box
// when the bar is not needed.
element::Element* bar_element(element::Element* out, const ScrollState* s, bool vertical, std::int64_t value);
void paint_bars(uictx::UiContext* ctx, const ScrollState* s);
// AXIS_VERTICAL, AXIS_HORIZONTAL or AXIS_NONE under the point.
std::uint32_t bar_at(const ScrollState* s, double px, double py);
rect::Rect* thumb_rect(rect::Rect* out, const uictx::UiContext* ctx, const ScrollState* s,
                       std::uint32_t axis);
// How far the thumb moves along the axis from the start to the end.
double thumb_travel(const uictx::UiContext* ctx, const ScrollState* s, std::uint32_t axis);
// A press on a bar: a thumb drag starts on the thumb, elsewhere the view
// pages toward the point. False off the bars.
bool press(const uictx::UiContext* ctx, ScrollState* s, double px, double py);
bool drag(const uictx::UiContext* ctx, ScrollState* s, double px, double py);
void end_drag(ScrollState* s);
inline std::uint32_t drag_axis(const ScrollState* s) {
    return s->drag_axis;
}
// Clips the canvas to the inset visible area; false when the clip stack
// is full (then nothing is pushed).
bool push_clip(uictx::UiContext* ctx, const ScrollState* s);
void pop_clip(uictx::UiContext* ctx, const ScrollState* s);

// ---- line lists ----

std::uint64_t thumb_length(std::uint64_t track, std::uint64_t visible, std::uint64_t total,
                           std::uint64_t min);
std::uint64_t thumb_offset(std::uint64_t track, std::uint64_t thumb, std::uint64_t first, std::uint64_t total,
                           std::uint64_t visible);
// A list's thumb at the right edge of (x, y, w, h); scale is the UI scale
// factor.
void draw_list_thumb(painter::Painter* p, std::uint64_t total, std::uint64_t visible, std::uint64_t first,
                     std::uint32_t colour, bool wide, double x, double y, double w, double h, double scale);
// The baseline of a line of text of a pixel size centred in a row.
std::uint64_t baseline_y(std::uint64_t top, std::uint64_t h, std::uint64_t size);

} // namespace scroll
