/*
 * Works out which scroll bars a viewport needs, how much of it stays visible and how far it can
 * scroll, from the sizes, offset and bar thickness in ScrollState. None of this is cached, so each
 * question is answered afresh from the fields. Keys, reveal, bar presses and thumb drags move the
 * view through set_offset, which drops a pending target and clamps, while set_target and the
 * rubber band keep fields of their own and leave the offset alone. Bars become temporary
 * scroll-bar elements, whose thumb geometry the widget functions supply. The line-list helpers at
 * the end use no ScrollState.
 */
#include "zel/scene/scroll.h"

#include <cmath>

#include "zel/draw/canvas.h"
#include "zel/draw/painter.h"
#include "zel/draw/rect.h"
#include "zel/scene/element.h"
#include "zel/scene/uictx.h"
#include "zel/scene/widget.h"

namespace scroll {
namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

constexpr double PER_MILLE = 1000;
constexpr i64 POSITION_END = 1000;
// List thumbs, in logical pixels times the scale: thickness at rest and
// wide, the gap to the right edge and the shortest thumb.
constexpr double LIST_THUMB = 4, LIST_THUMB_WIDE = 6, LIST_THUMB_MARGIN = 2, LIST_THUMB_MIN = 24;
// The baseline rule of a row: half the row plus 0.318 of the text size.
constexpr u64 BASELINE_HALF = 500, BASELINE_SIZE_SHARE = 318;

// NaN gives 0 too, since a comparison with NaN is false.
double at_least_zero(double v) {
    return v > 0 ? v : 0;
}

// A pixel length as an unsigned integer, truncated; negative and NaN give 0.
u64 to_u64(double v) {
    if (!(v > 0)) return 0;
    // The bound lies just below 2^64, because converting a double that does not fit the integer is
    // undefined; infinity ends at UINT64_MAX.
    return v < 1.8e19 ? u64(v) : UINT64_MAX;
}

// An offset kept in 0 .. most (a NaN offset starts again at 0).
double clamp(double v, double most) {
    if (!(v > 0)) return 0;
    // most comes from max_x or max_y and is never negative; without room to scroll it is 0, and so
    // is the result.
    return v > most ? most : v;
}

// Truncates, so that 1000 appears only at the very end: offset 50 of 150 gives 333 and 149.9 of
// 150 gives 999.
i64 position(double offset, double most) {
    if (!(most > 0)) return 0;
    const double p = std::trunc(offset / most * PER_MILLE);
    // The limit is applied while p is still a double, so a huge quotient never reaches the integer
    // cast.
    return p > 0 ? i64(p < double(POSITION_END) ? p : double(POSITION_END)) : 0;
}

// The visible share of the content, at most 1: 300 of 1200 gives 0.25. Empty content counts as
// fully visible, which also avoids dividing by zero.
double ratio(double visible, double content) {
    if (!(content > 0)) return 1;
    const double r = visible / content;
    return r < 1 ? r : 1;
}

double offset_of(const ScrollState* s, bool vertical) {
    return vertical ? s->offset_y : s->offset_x;
}

// The thumb's rectangle of a bar at a position, in doubles.
void thumb_at(const uictx::UiContext* ctx, const ScrollState* s, bool vertical, i64 value, double* x,
              double* y, double* w, double* h) {
    // The position is a parameter, not read from the offset, so thumb_travel can ask for both ends
    // without scrolling.
    element::Element bar;
    bar_element(&bar, s, vertical, value);
    widget::scroll_thumb_geometry(ctx, &bar, x, y, w, h);
}

} // namespace

// ---- geometry and offset ----

void set_viewport(ScrollState* s, double x, double y, double w, double h) {
    s->x = x, s->y = y, s->w = w, s->h = h;
    // A larger viewport shortens the range, so the old offset may lie past the end: with content
    // 1000 high, growing h from 300 to 600 lowers the maximum from 700 to 400.
    clamp_offset(s);
}

void set_content_size(ScrollState* s, double w, double h) {
    s->content_w = w, s->content_h = h;
    clamp_offset(s);
}

// Content that fits exactly needs no bar. With a viewport of 100 by 100, thickness 10 and content
// of 95 by 200, the vertical bar leaves 90 across, so the horizontal one is needed as well.
void bars_needed(const ScrollState* s, bool* horizontal, bool* vertical) {
    const double t = double(s->bar_thickness);
    bool v = s->content_h > s->h, hb = s->content_w > s->w;
    // One bar takes room from the other axis, which may then need its own.
    if (v && !hb)
        hb = s->content_w > s->w - t;
    else if (hb && !v)
        v = s->content_h > s->h - t;
    *horizontal = hb;
    *vertical = v;
}

bool has_h_bar(const ScrollState* s) {
    bool hb, v;
    bars_needed(s, &hb, &v);
    return hb;
}

bool has_v_bar(const ScrollState* s) {
    bool hb, v;
    bars_needed(s, &hb, &v);
    return v;
}

double visible_w(const ScrollState* s) {
    // A viewport narrower than its bar would give a negative width here: 6 less 10 becomes 0.
    return at_least_zero(has_v_bar(s) ? s->w - double(s->bar_thickness) : s->w);
}

double visible_h(const ScrollState* s) {
    return at_least_zero(has_h_bar(s) ? s->h - double(s->bar_thickness) : s->h);
}

// Measured against the visible width, so the content's right end can scroll clear of the vertical
// bar: content 500 in a viewport of 300 with a bar of 10 gives 210.
double max_x(const ScrollState* s) {
    return at_least_zero(s->content_w - visible_w(s));
}

double max_y(const ScrollState* s) {
    return at_least_zero(s->content_h - visible_h(s));
}

// A positive overscroll belongs to the far edge and moves the content the same way as a larger
// offset.
double content_x(const ScrollState* s) {
    return s->x - s->offset_x - s->overscroll_x;
}

double content_y(const ScrollState* s) {
    return s->y - s->offset_y - s->overscroll_y;
}

// The maxima do not depend on the offset, so clamping one axis cannot change the range of the
// other.
void clamp_offset(ScrollState* s) {
    s->offset_x = clamp(s->offset_x, max_x(s));
    s->offset_y = clamp(s->offset_y, max_y(s));
}

void stop_motion(ScrollState* s) {
    // Only the flag goes; the old target values stay behind, and set_target ignores them while the
    // flag is 0.
    s->target_pending = 0;
}

// The pending target is dropped even when the clamped offset turns out unchanged.
void set_offset(ScrollState* s, double ox, double oy) {
    stop_motion(s);
    s->offset_x = ox;
    s->offset_y = oy;
    clamp_offset(s);
}

void scroll_by(ScrollState* s, double dx, double dy) {
    set_offset(s, s->offset_x + dx, s->offset_y + dy);
}

// Compares the offset before and after, so a page down at the end returns false although it still
// ends a pending target. An unknown command touches nothing.
bool key_command(ScrollState* s, std::uint32_t command) {
    const double ox = s->offset_x, oy = s->offset_y;
    switch (command) {
    case CMD_UP:
        scroll_by(s, 0, -KEY_STEP);
        break;
    case CMD_DOWN:
        scroll_by(s, 0, KEY_STEP);
        break;
    case CMD_LEFT:
        scroll_by(s, -KEY_STEP, 0);
        break;
    case CMD_RIGHT:
        scroll_by(s, KEY_STEP, 0);
        break;
    case CMD_PAGE_UP:
        scroll_by(s, 0, -visible_h(s));
        break;
    case CMD_PAGE_DOWN:
        scroll_by(s, 0, visible_h(s));
        break;
    case CMD_TOP:
        set_offset(s, s->offset_x, 0);
        break;
    case CMD_BOTTOM:
        set_offset(s, s->offset_x, max_y(s));
        break;
    default:
        return false;
    }
    return s->offset_x != ox || s->offset_y != oy;
}

// Steps add up on the target: from offset 100, two steps of 40 give 140 and then 180 while the
// offset stays at 100.
void set_target(ScrollState* s, std::uint64_t, double dx, double dy) {
    double sx = s->offset_x, sy = s->offset_y;
    i64 tag = -1;
    if (s->target_pending) sx = s->target_x, sy = s->target_y, tag = s->target_tag;
    // Must follow the test of target_pending above, which it clears; the flag is raised again once
    // the new target is complete.
    stop_motion(s);
    // Clamping at each step keeps no surplus past the edge, so a step back takes effect at once.
    s->target_x = clamp(sx + dx, max_x(s));
    s->target_y = clamp(sy + dy, max_y(s));
    s->target_tag = tag;
    s->target_pending = 1;
}

namespace {
// The least move along one axis that shows start .. start + len.
double reveal_axis(double offset, double visible, double start, double len) {
    // First brings the end into view, then lets the start win if that would hide it. From offset 0
    // with 100 visible, an item at 150 of length 30 gives 80; of length 200 it gives 150.
    const double candidate = start + len > offset + visible ? start + len - visible : offset;
    return start < candidate ? start : candidate;
}
} // namespace

bool reveal(ScrollState* s, double rx, double ry, double rw, double rh) {
    const double ox = s->offset_x, oy = s->offset_y;
    set_offset(s, reveal_axis(ox, visible_w(s), rx, rw), reveal_axis(oy, visible_h(s), ry, rh));
    return s->offset_x != ox || s->offset_y != oy;
}

bool to_content(const ScrollState* s, double* cx, double* cy, double px, double py) {
    const double m = s->edge_inset;
    // The near edges belong to the area and the far ones do not; a NaN point is a miss. On a miss
    // cx and cy are not written.
    if (!(px >= s->x + m && px < s->x + visible_w(s) - m && py >= s->y + m && py < s->y + visible_h(s) - m))
        return false;
    *cx = px - s->x + s->offset_x;
    *cy = py - s->y + s->offset_y;
    return true;
}

// ---- rubber band ----

void set_rubber_band(ScrollState* s, bool on) {
    if (on) {
        s->rubber_on = 1;
        return;
    }
    s->rubber_on = 0;
    // rubber_band does nothing while the band is off, so an overscroll left here could not be
    // released by it.
    s->overscroll_x = s->overscroll_y = 0;
}

void rubber_band(ScrollState* s, std::uint64_t, double dx, double dy) {
    if (!s->rubber_on) return;
    const double across = RUBBER_LIMIT * s->w, down = RUBBER_LIMIT * s->h;
    const double mx = max_x(s), my = max_y(s);
    // An axis that cannot scroll takes no overscroll, and a zero delta leaves its axis as it was.
    if (dx != 0 && mx > 0)
        s->overscroll_x = rubber(s->offset_x <= 0, s->offset_x >= mx, s->overscroll_x, dx, across);
    if (dy != 0 && my > 0)
        s->overscroll_y = rubber(s->offset_y <= 0, s->offset_y >= my, s->overscroll_y, dy, down);
}

double rubber(bool at_start, bool at_end, double over, double delta, double limit) {
    // An existing overscroll keeps pulling in its own direction even when the offset is not at
    // that edge.
    const bool pulls = (delta < 0 && at_start) || (delta > 0 && at_end) || (over < 0 && delta < 0) ||
                       (over > 0 && delta > 0);
    double next;
    if (pulls) {
        // The further out, the harder it pulls.
        double e = limit != 0 ? 1 - std::fabs(over) / limit : 0;
        // The overscroll can exceed the limit after the viewport shrinks; a negative factor would
        // then turn the pull around.
        if (!(e > 0)) e = 0;
        // With limit 120 a delta of 20 adds 10 from rest, but only 5 at an overscroll of 60.
        next = over + delta * e * 0.5;
    } else if (over != 0) {
        next = over + delta;
        // The way back stops at the edge: 10 out with a delta of -30 gives 0, not 20 out on the
        // other side.
        if ((over > 0 && next < 0) || (over < 0 && next > 0)) next = 0;
    } else {
        next = 0;
    }
    // One large step can pass the limit, as the resistance is taken from the overscroll before the
    // step.
    if (next < -limit) next = -limit;
    if (next > limit) next = limit;
    return next;
}

// ---- bars ----

double v_thumb_ratio(const ScrollState* s) {
    return ratio(visible_h(s), s->content_h);
}

double h_thumb_ratio(const ScrollState* s) {
    return ratio(visible_w(s), s->content_w);
}

std::int64_t v_position(const ScrollState* s) {
    return position(s->offset_y, max_y(s));
}

std::int64_t h_position(const ScrollState* s) {
    return position(s->offset_x, max_x(s));
}

// Spans only the visible height, which leaves the corner free when both bars show. Without a bar
// the outputs are not written.
bool v_bar_rect(const ScrollState* s, double* x, double* y, double* w, double* h) {
    if (!has_v_bar(s)) return false;
    const double t = double(s->bar_thickness);
    *x = s->x + s->w - t, *y = s->y, *w = t, *h = visible_h(s);
    return true;
}

bool h_bar_rect(const ScrollState* s, double* x, double* y, double* w, double* h) {
    if (!has_h_bar(s)) return false;
    const double t = double(s->bar_thickness);
    *x = s->x, *y = s->y + s->h - t, *w = visible_w(s), *h = t;
    return true;
}

element::Element* bar_element(element::Element* out, const ScrollState* s, bool vertical,
                              std::int64_t value) {
    element::init(out, element::scroll_bar);
    double x = 0, y = 0, w = 0, h = 0;
    if (!(vertical ? v_bar_rect(s, &x, &y, &w, &h) : h_bar_rect(s, &x, &y, &w, &h))) return out;
    element::set_rect(out, x, y, w, h);
    // Only the extent along the bar's own axis is filled, in per mille: 300 visible of 1200 gives
    // 250.
    if (vertical)
        element::set_extent(out, 0, v_thumb_ratio(s) * PER_MILLE);
    else
        element::set_extent(out, h_thumb_ratio(s) * PER_MILLE, 0);
    element::set_value(out, value);
    return out;
}

void paint_bars(uictx::UiContext* ctx, const ScrollState* s) {
    // One element can serve both bars because bar_element runs init on it first.
    element::Element bar;
    if (has_v_bar(s)) widget::paint_scroll_bar(ctx, bar_element(&bar, s, true, v_position(s)));
    if (has_h_bar(s)) widget::paint_scroll_bar(ctx, bar_element(&bar, s, false, h_position(s)));
}

std::uint32_t bar_at(const ScrollState* s, double px, double py) {
    // Left uninitialised, since the tests below read them only after the rect function returned
    // true.
    double x, y, w, h;
    if (v_bar_rect(s, &x, &y, &w, &h) && px >= x && px < x + w && py >= y && py < y + h) return AXIS_VERTICAL;
    if (h_bar_rect(s, &x, &y, &w, &h) && px >= x && px < x + w && py >= y && py < y + h)
        return AXIS_HORIZONTAL;
    return AXIS_NONE;
}

rect::Rect* thumb_rect(rect::Rect* out, const uictx::UiContext* ctx, const ScrollState* s,
                       std::uint32_t axis) {
    // AXIS_NONE would count as horizontal here and in thumb_travel, so press and drag rule it out
    // first.
    const bool vertical = axis == AXIS_VERTICAL;
    element::Element bar;
    bar_element(&bar, s, vertical, vertical ? v_position(s) : h_position(s));
    return widget::scroll_thumb_rect(out, ctx, &bar);
}

// Takes the difference between the thumb's places at position 0 and at POSITION_END, so the sizing
// rules of the widget need not be repeated here.
double thumb_travel(const uictx::UiContext* ctx, const ScrollState* s, std::uint32_t axis) {
    const bool vertical = axis == AXIS_VERTICAL;
    double x0, y0, x1, y1, w, h;
    thumb_at(ctx, s, vertical, 0, &x0, &y0, &w, &h);
    thumb_at(ctx, s, vertical, POSITION_END, &x1, &y1, &w, &h);
    return vertical ? y1 - y0 : x1 - x0;
}

bool press(const uictx::UiContext* ctx, ScrollState* s, double px, double py) {
    const std::uint32_t axis = bar_at(s, px, py);
    if (axis == AXIS_NONE) return false;
    const bool vertical = axis == AXIS_VERTICAL;
    rect::Rect t;
    thumb_rect(&t, ctx, s, axis);
    const bool on_thumb =
        px >= double(t.x) && px < double(t.x + t.w) && py >= double(t.y) && py < double(t.y + t.h);
    if (on_thumb) {
        // Ends a pending target so that it does not compete with the held thumb.
        stop_motion(s);
        s->drag_axis = axis;
        s->drag_start = vertical ? py : px;
        s->drag_start_offset = offset_of(s, vertical);
        return true;
    }
    // Page toward the point.
    if (vertical)
        scroll_by(s, 0, double(t.y) > py ? -visible_h(s) : visible_h(s));
    else
        scroll_by(s, double(t.x) > px ? -visible_w(s) : visible_w(s), 0);
    // The press counts as handled even if the view was already at its end and did not move.
    return true;
}

// Works from the pointer and offset saved by press, not from the last move, so clamping and
// rounding do not add up. With a range of 900 and a travel of 90, 10 pixels scroll 100.
bool drag(const uictx::UiContext* ctx, ScrollState* s, double px, double py) {
    if (s->drag_axis == AXIS_NONE) return false;
    const bool vertical = s->drag_axis == AXIS_VERTICAL;
    const double travel = thumb_travel(ctx, s, s->drag_axis);
    // Avoids dividing by zero when the thumb fills its track; the drag itself stays active.
    if (!(travel > 0)) return false;
    const double before = offset_of(s, vertical);
    if (vertical)
        set_offset(s, s->offset_x, s->drag_start_offset + (py - s->drag_start) * max_y(s) / travel);
    else
        set_offset(s, s->drag_start_offset + (px - s->drag_start) * max_x(s) / travel, s->offset_y);
    return offset_of(s, vertical) != before;
}

void end_drag(ScrollState* s) {
    s->drag_axis = AXIS_NONE;
}

bool push_clip(uictx::UiContext* ctx, const ScrollState* s) {
    canvas::Canvas* c = painter::canvas(ctx->painter);
    if (!c) return false;
    const double m = s->edge_inset;
    return canvas::push_clip(c, s->x + m, s->y + m, s->x + visible_w(s) - m, s->y + visible_h(s) - m);
}

// Call it only after push_clip returned true, or it takes off a clip that other code pushed.
void pop_clip(uictx::UiContext* ctx, const ScrollState*) {
    if (canvas::Canvas* c = painter::canvas(ctx->painter)) canvas::pop_clip(c);
}

// ---- line lists ----

std::uint64_t thumb_length(std::uint64_t track, std::uint64_t visible, std::uint64_t total,
                           std::uint64_t min) {
    if (total == 0 || visible >= total) return track;
    // visible < total, so the quotient is below track and fits.
    u64 len = u64((unsigned __int128)track * visible / total);
    // The track limit comes last, so it beats the minimum: 10 of 400 lines on a track of 200 gives
    // 5, raised to 24, but a track of 16 gives 16.
    if (len < min) len = min;
    if (len > track) len = track;
    return len;
}

std::uint64_t thumb_offset(std::uint64_t track, std::uint64_t thumb, std::uint64_t first, std::uint64_t total,
                           std::uint64_t visible) {
    // Also keeps the unsigned total - visible below from wrapping or being 0.
    if (visible >= total) return 0;
    const u64 room = track > thumb ? track - thumb : 0;
    // At first == total - visible the thumb reaches the end: with room 150, total 100 and visible
    // 20, first 40 gives 75 and first 80 gives 150.
    const unsigned __int128 off = (unsigned __int128)room * first / (total - visible);
    // A first far beyond the last position could give more than 64 bits, which a bare cast would
    // cut off.
    return off < UINT64_MAX ? u64(off) : UINT64_MAX;
}

void draw_list_thumb(painter::Painter* p, std::uint64_t total, std::uint64_t visible, std::uint64_t first,
                     std::uint32_t colour, bool wide, double x, double y, double w, double h, double scale) {
    if (visible >= total || visible == 0) return;
    const double thick = (wide ? LIST_THUMB_WIDE : LIST_THUMB) * scale;
    const u64 track = to_u64(h);
    const u64 thumb = thumb_length(track, visible, total, to_u64(LIST_THUMB_MIN * scale));
    const u64 off = thumb_offset(track, thumb, first, total, visible);
    // Half the thickness as radius makes the ends round. At scale 2 a resting thumb is 8 wide and
    // starts 12 left of the right edge.
    painter::fill_round_rect(p, colour, x + w - thick - LIST_THUMB_MARGIN * scale, y + double(off), thick,
                             double(thumb), thick / 2);
}

// Integer per mille arithmetic, where the added 500 rounds to the nearest pixel: h 20 and size 14
// give (10000 + 4452 + 500) / 1000 = 14 below top.
std::uint64_t baseline_y(std::uint64_t top, std::uint64_t h, std::uint64_t size) {
    return top + (h * BASELINE_HALF + size * BASELINE_SIZE_SHARE + 500) / 1000;
}

} // namespace scroll
