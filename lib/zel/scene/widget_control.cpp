// The value controls: check box, radio, toggle, slider and progress bar,
// drawn from part elements, small vector shapes and the side label, with
// the hooks of the optional animation engine.
#include <cmath>

#include "zel/draw/painter.h"
#include "zel/draw/rect.h"
#include "zel/scene/anim.h"
#include "zel/scene/element.h"
#include "zel/scene/style.h"
#include "zel/scene/uictx.h"
#include "zel/scene/widget.h"

namespace widget {
namespace {

using u32 = std::uint32_t;
using i64 = std::int64_t;
using palette::ref_rgb;
using palette::ref_role;

// Logical sizes of the controls.
constexpr i64 INDICATOR = 20;    // check box and radio side, toggle height
constexpr i64 MARK_STROKE = 2;   // check mark and dash
constexpr i64 ANIM_MARGIN = 4;   // around an animated element
constexpr i64 SLIDER_TRACK = 4;  // track thickness
constexpr i64 SLIDER_THUMB = 20; // largest thumb
constexpr i64 PROGRESS_BAR = 4;  // bar thickness
// Device pixels: an indicator keeps one pixel free above and below, and is
// never smaller than this.
constexpr double INDICATOR_MARGIN = 2, INDICATOR_MIN = 8;
// A radius the box painter clamps to half the shorter side: a pill.
constexpr std::uint16_t PILL = 999;
// Part radii in logical pixels.
constexpr std::uint16_t SLIDER_RADIUS = 2;
// Shares of the indicator or thumb that knobs and dots take.
constexpr double DOT_SHARE = 0.4;
constexpr double KNOB_SHARE = 0.6, KNOB_HOVER_SHARE = 0.7, KNOB_PRESSED_SHARE = 0.5;
constexpr double TRACK_LENGTH = 2; // toggle track, in indicator sizes
// Progress below which a mark or dot is not drawn, and from which an
// indicator loses its border.
constexpr double MARK_VISIBLE = 0.01, BORDER_GONE = 0.5;
constexpr i64 VALUE_MAX = 1000;
constexpr i64 INDETERMINATE = 2;

double s(const uictx::UiContext* ctx, i64 v) {
    return uictx::scale(ctx, v);
}

i64 metric(const uictx::UiContext* ctx, u32 m) {
    return ctx->palette->metrics[m];
}

std::uint16_t metric16(const uictx::UiContext* ctx, u32 m) {
    const i64 v = metric(ctx, m);
    return std::uint16_t(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v);
}

u32 role(const uictx::UiContext* ctx, u32 r) {
    return palette::role_colour(ctx->palette, r);
}

bool is_on(const element::Element* e) {
    return e->value != 0;
}

i64 clamp_value(i64 v) {
    return v < 0 ? 0 : v > VALUE_MAX ? VALUE_MAX : v;
}

bool vertical(const element::Element* e) {
    return e->h > e->w;
}

// Adds the border role at the border-width metric to a part.
void add_border(const uictx::UiContext* ctx, element::Element* part) {
    style::with_border(&part->style, &part->style, ref_role(palette::border),
                       metric16(ctx, palette::border_width));
}

// Fill of an indicator: the accent when on and enabled, else the input face.
u32 indicator_fill(const uictx::UiContext* ctx, const element::Element* e) {
    return role(ctx, is_on(e) && !element::is_disabled(e) ? palette::accent : palette::input_bg);
}

// Integer rectangles truncate toward zero.
i64 trunc(double v) {
    return std::isfinite(v) ? i64(std::trunc(v)) : 0;
}

// The shared start of check box and radio: box, indicator square, the
// animation area, fill colour and check progress.
struct Indicator {
    double d, bx, by;
    u32 fill;
    double t;
};
Indicator indicator_begin(uictx::UiContext* ctx, element::Element* e) {
    uictx::paint_box(ctx, e);
    Indicator in;
    in.d = indicator_size(ctx, e);
    in.bx = e->x;
    in.by = e->y + (e->h - in.d) / 2;
    anim_area(ctx, e);
    const double target = is_on(e) ? 1.0 : 0.0;
    in.fill = anim_colour(ctx, e, ANIM_FILL, indicator_fill(ctx, e), ANIM_CHECK_MS, target);
    in.t = anim::value(ctx, e, ANIM_PROGRESS, ANIM_CHECK_MS, target);
    return in;
}

} // namespace

double indicator_size(const uictx::UiContext* ctx, const element::Element* e) {
    double d = s(ctx, INDICATOR);
    const double room = e->h - INDICATOR_MARGIN;
    if (d > room && room > 0) d = room;
    return d > INDICATOR_MIN ? d : INDICATOR_MIN;
}

std::uint32_t mark_colour(const uictx::UiContext* ctx, const element::Element* e, bool on_accent) {
    if (element::is_disabled(e)) return role(ctx, palette::text_disabled);
    return role(ctx, on_accent ? palette::on_accent : palette::text_primary);
}

std::uint32_t anim_colour(uictx::UiContext* ctx, const element::Element* e, std::uint32_t property,
                          std::uint32_t colour, std::uint64_t duration_ms, double) {
    // Palette colours have no alpha byte: they move as opaque colours.
    const bool plain = (colour >> 24) == 0;
    const u32 c = anim::colour(ctx, e, property, plain ? palette::opaque(colour) : colour, duration_ms);
    return plain ? c & 0xFFFFFFu : c;
}

void anim_area(uictx::UiContext* ctx, const element::Element* e) {
    const double m = s(ctx, ANIM_MARGIN);
    anim::set_paint_rect(ctx, e->x - m, e->y - m, e->x + e->w + m, e->y + e->h + m);
}

double plus_gap(const uictx::UiContext* ctx, double x) {
    return x + s(ctx, metric(ctx, palette::gap));
}

rect::Rect* slider_track_rect(rect::Rect* out, const uictx::UiContext* ctx, const element::Element* e) {
    const double t = s(ctx, SLIDER_TRACK);
    if (vertical(e)) return rect::make(out, trunc(e->x + (e->w - t) / 2), trunc(e->y), trunc(t), trunc(e->h));
    return rect::make(out, trunc(e->x), trunc(e->y + (e->h - t) / 2), trunc(e->w), trunc(t));
}

rect::Rect* slider_thumb_rect(rect::Rect* out, const uictx::UiContext*, const element::Element* e) {
    const double v = double(clamp_value(e->value)) / VALUE_MAX;
    if (vertical(e))
        return rect::make(out, trunc(e->x), trunc(e->y + (e->h - e->w) * v), trunc(e->w), trunc(e->w));
    return rect::make(out, trunc(e->x + (e->w - e->h) * v), trunc(e->y), trunc(e->h), trunc(e->h));
}

void paint_check_box(uictx::UiContext* ctx, element::Element* e) {
    const Indicator in = indicator_begin(ctx, e);
    const bool disabled = element::is_disabled(e);
    element::Element square;
    part_element(&square, ctx, e, element::plain, ref_rgb(in.fill), true, in.bx, in.by, in.d, in.d,
                 metric16(ctx, palette::radius_input));
    if (in.t < BORDER_GONE || disabled) add_border(ctx, &square);
    uictx::paint_box(ctx, &square);
    if (is_on(e) || in.t > MARK_VISIBLE) {
        const u32 colour = mark_colour(ctx, e, !disabled);
        const double stroke = s(ctx, MARK_STROKE);
        if (is_on(e) && e->value == INDETERMINATE)
            icon_dash(ctx->painter, colour, in.bx, in.by, in.d, stroke);
        else
            icon_check_progress(ctx->painter, colour, in.bx, in.by, in.d, stroke, in.t);
    }
    anim::clear_paint_rect(ctx);
    const double lx = in.bx + (plus_gap(ctx, in.d));
    side_label(ctx, e, lx, e->x + e->w - lx);
    uictx::focus_ring_around(ctx, e, in.bx, in.by, in.d, in.d, s(ctx, metric(ctx, palette::radius_input)));
}

void paint_radio(uictx::UiContext* ctx, element::Element* e) {
    const Indicator in = indicator_begin(ctx, e);
    const bool disabled = element::is_disabled(e);
    // The font size as the radius: the box painter clamps it to d / 2,
    // which makes the part round at every default size.
    const style::Style* st = element::style(e);
    const i64 font =
        style::value_or(st, style::flag::font_size, st->font_size, uictx::default_font_size(ctx));
    element::Element circle;
    part_element(&circle, ctx, e, element::plain, ref_rgb(in.fill), true, in.bx, in.by, in.d, in.d,
                 std::uint16_t(font < 0        ? 0
                               : font > 0xFFFF ? 0xFFFF
                                               : font));
    if (in.t < BORDER_GONE || disabled) add_border(ctx, &circle);
    uictx::paint_box(ctx, &circle);
    if (is_on(e) || in.t > MARK_VISIBLE) {
        const double k = in.d * DOT_SHARE * in.t;
        icon_dot(ctx->painter, mark_colour(ctx, e, !disabled), in.bx + (in.d - k) / 2, in.by + (in.d - k) / 2,
                 k);
    }
    anim::clear_paint_rect(ctx);
    const double lx = plus_gap(ctx, in.bx + in.d);
    side_label(ctx, e, lx, e->x + e->w - lx);
    uictx::focus_ring_around(ctx, e, in.bx, in.by, in.d, in.d, in.d / 2);
}

void paint_toggle(uictx::UiContext* ctx, element::Element* e) {
    uictx::paint_box(ctx, e);
    const double d = indicator_size(ctx, e);
    const double tx = e->x, ty = e->y + (e->h - d) / 2, tw = TRACK_LENGTH * d, th = d;
    anim_area(ctx, e);
    const bool on = is_on(e), disabled = element::is_disabled(e);
    const double target = on ? 1.0 : 0.0;
    const double t = anim::value(ctx, e, ANIM_PROGRESS, ANIM_TOGGLE_MS, target);
    const u32 fill = anim_colour(ctx, e, ANIM_FILL, indicator_fill(ctx, e), ANIM_TOGGLE_MS, t);

    element::Element track;
    part_element(&track, ctx, e, element::plain, ref_rgb(fill), true, tx, ty, tw, th, PILL);
    if (t < BORDER_GONE) add_border(ctx, &track);
    uictx::paint_box(ctx, &track);

    const bool hover = element::visual_state(e) == element::state_hover && !disabled;
    const double k =
        anim::value(ctx, e, ANIM_DIAMETER, ANIM_QUICK_MS, d * (hover ? KNOB_HOVER_SHARE : KNOB_SHARE));
    const u32 knob_role = disabled ? palette::text_disabled
                          : on     ? palette::on_accent
                                   : palette::text_secondary;
    const u32 knob = anim_colour(ctx, e, ANIM_KNOB, role(ctx, knob_role), ANIM_TOGGLE_MS, target);
    // The knob's centre travels from tx + d / 2 (off) to tx + tw - d / 2 (on).
    icon_dot(ctx->painter, knob, tx + d / 2 + (tw - d) * t - k / 2, ty + (d - k) / 2, k);
    anim::clear_paint_rect(ctx);

    const double lx = plus_gap(ctx, tx + tw);
    side_label(ctx, e, lx, e->x + e->w - lx);
    uictx::focus_ring_around(ctx, e, tx, ty, tw, th, d / 2);
}

void paint_slider(uictx::UiContext* ctx, element::Element* e) {
    uictx::paint_box(ctx, e);
    rect::Rect track, thumb;
    slider_track_rect(&track, ctx, e);
    slider_thumb_rect(&thumb, ctx, e);
    const bool disabled = element::is_disabled(e);
    const double tx = double(track.x), ty = double(track.y), tw = double(track.w), th = double(track.h);

    element::Element part;
    part_element(&part, ctx, e, element::plain, ref_role(palette::input_bg), true, tx, ty, tw, th,
                 SLIDER_RADIUS);
    uictx::paint_box(ctx, &part);

    // The fill runs from the start of the track to the thumb's centre.
    const palette::ColourRef fill = ref_role(disabled ? palette::divider : palette::accent);
    const double cx = double(thumb.x) + double(thumb.w) / 2, cy = double(thumb.y) + double(thumb.h) / 2;
    if (vertical(e)) {
        if (ty < cy) {
            part_element(&part, ctx, e, element::plain, fill, true, tx, ty, tw, cy - ty, SLIDER_RADIUS);
            uictx::paint_box(ctx, &part);
        }
    } else if (cx > tx) {
        part_element(&part, ctx, e, element::plain, fill, true, tx, ty, cx - tx, th, SLIDER_RADIUS);
        uictx::paint_box(ctx, &part);
    }

    const double side = double(thumb.w), most = s(ctx, SLIDER_THUMB);
    const double D = side < most ? side : most;
    part_element(&part, ctx, e, element::plain, ref_role(palette::card_bg), true, cx - D / 2, cy - D / 2, D,
                 D, PILL);
    add_border(ctx, &part);
    uictx::paint_box(ctx, &part);

    anim_area(ctx, e);
    const u32 vs = element::visual_state(e);
    const double share = vs == element::state_pressed ? KNOB_PRESSED_SHARE
                         : vs == element::state_hover ? KNOB_HOVER_SHARE
                                                      : KNOB_SHARE;
    const double k = anim::value(ctx, e, ANIM_DIAMETER, ANIM_QUICK_MS, D * share);
    anim::clear_paint_rect(ctx);
    icon_dot(ctx->painter, role(ctx, disabled ? palette::text_disabled : palette::accent), cx - k / 2,
             cy - k / 2, k);
    uictx::focus_ring_around(ctx, e, cx - D / 2, cy - D / 2, D, D, D / 2);
}

void paint_progress(uictx::UiContext* ctx, element::Element* e) {
    const double bar = s(ctx, PROGRESS_BAR);
    const double b = bar < e->h ? bar : e->h;
    const double by = e->y + (e->h - b) / 2;
    // A logical radius that the box painter scales back to about b / 2.
    const double one = s(ctx, 1);
    const i64 r = trunc(b / one / 2);
    const std::uint16_t radius = std::uint16_t(r < 0 ? 0 : r > 0xFFFF ? 0xFFFF : r);
    element::Element part;
    part_element(&part, ctx, e, element::plain, ref_role(palette::divider), true, e->x, by, e->w, b, radius);
    uictx::paint_box(ctx, &part);
    const i64 v = clamp_value(e->value);
    if (v != 0) {
        // A small value still shows a round cap b wide.
        const double len = e->w * double(v) / VALUE_MAX;
        const palette::ColourRef fill =
            ref_role(element::is_disabled(e) ? palette::text_disabled : palette::accent);
        part_element(&part, ctx, e, element::plain, fill, true, e->x, by, len > b ? len : b, b, radius);
        uictx::paint_box(ctx, &part);
    }
    uictx::paint_focus(ctx, e);
}

} // namespace widget
