// The paint dispatch by element kind, the default painter, what the kind
// painters share (part elements, side labels), painting through a
// transform, popup placement and password masking.
#include "zel/scene/widget.h"

#include "zel/draw/image.h"
#include "zel/draw/xform.h"
#include "zel/scene/element.h"
#include "zel/scene/style.h"
#include "zel/scene/uictx.h"
#include "zel/scene/xform_element.h"
#include "zel/text/text.h"

namespace widget {
namespace {

using u32 = std::uint32_t;
using i64 = std::int64_t;
using u64 = std::uint64_t;

// One instance serves the whole program, so a watcher set here applies to every context.
struct State {
    PaintFn watcher; // replaces the dispatch while set
};
State g{};

// The only place that binds kinds to painters; null: the default painter.
constexpr PaintFn KIND_PAINTERS[] = {
    nullptr,          // plain
    nullptr,          // label
    nullptr,          // button
    paint_toggle,     // toggle
    paint_check_box,  // check_box
    paint_radio,      // radio
    nullptr,          // text_field
    paint_slider,     // slider
    paint_progress,   // progress_bar
    paint_dropdown,   // dropdown
    nullptr,          // list_box
    paint_tab,        // tab
    paint_ruled_band, // ruled_band
    paint_card,       // card
    paint_scroll_bar, // scroll_bar
    paint_separator,  // separator
    paint_group_box,  // group_box
    nullptr,          // input_box
    nullptr,          // input_box_b
    nullptr,          // flat_button
    nullptr,          // titled_panel
    nullptr,          // badge
    paint_chip,       // frosted_chip
};
constexpr u32 KIND_COUNT = sizeof KIND_PAINTERS / sizeof KIND_PAINTERS[0];
// Entries are found by the raw kind, so their order must match ElementKind; the assertion checks
// the count only.
static_assert(KIND_COUNT == element::frosted_chip + 1, "one painter entry per element kind");

// The flags that pass from an element to the temporary ones built for its parts. Any other flag
// stays behind.
constexpr u32 STATE_BITS = element::bit::hover | element::bit::pressed | element::bit::focused |
                           element::bit::disabled | element::bit::selected;

double s(const uictx::UiContext* ctx, i64 v) {
    return uictx::scale(ctx, v);
}

bool can_paint(const uictx::UiContext* ctx, const element::Element* e) {
    return ctx && ctx->palette && ctx->painter && e;
}

// The padding across in pixels: the style's, or the kind's default.
double pad_x_px(const uictx::UiContext* ctx, const element::Element* e) {
    const style::Style* st = element::style(e);
    return s(ctx,
             style::value_or(st, style::flag::padding_x, st->padding_x, uictx::default_pad_x(ctx, e->kind)));
}

// Resolved palette colours have alpha byte 0. Everything paint_transformed fills or writes goes
// through here or through palette::opaque directly, so the alpha is explicit.
u32 opaque_colour(const uictx::UiContext* ctx, palette::ColourRef ref) {
    return palette::opaque(uictx::colour(ctx, ref));
}

// The element's content as a Pixmap; false when it has none.
bool content_pixmap(const element::Element* e, image::Pixmap* out) {
    // The output is written only when the answer is true; content of an unknown kind counts as
    // none.
    if (!element::has_content(e)) return false;
    if (e->content_kind == element::content_pixmap) {
        *out = *static_cast<const image::Pixmap*>(e->content);
        return true;
    }
    if (e->content_kind == element::content_image_buffer) {
        image::from_buffer(out, static_cast<const image::ImageBuffer*>(e->content));
        return true;
    }
    return false;
}

} // namespace

// ---- dispatch ----

void paint(uictx::UiContext* ctx, element::Element* e) {
    if (!can_paint(ctx, e)) return;
    // The watcher takes over completely. To get the usual drawing it can call paint_by_kind and
    // paint_default; calling paint again would come straight back to it.
    if (g.watcher) {
        g.watcher(ctx, e);
        return;
    }
    if (!paint_by_kind(ctx, e)) paint_default(ctx, e);
}

void set_painter(PaintFn fn) {
    // Null brings the normal dispatch back.
    g.watcher = fn;
}

bool paint_by_kind(uictx::UiContext* ctx, element::Element* e) {
    // The range test must precede the table lookup. False means nothing was drawn, which is
    // paint's cue to use the default painter, also for kinds beyond the table.
    if (!can_paint(ctx, e) || e->kind >= KIND_COUNT || !KIND_PAINTERS[e->kind]) return false;
    KIND_PAINTERS[e->kind](ctx, e);
    return true;
}

void paint_default(uictx::UiContext* ctx, element::Element* e) {
    // A label goes straight to paint_label and so never runs the pre-paint hook on this path.
    if (e->kind == element::label)
        paint_label(ctx, e);
    else
        paint_box_and_text(ctx, e);
}

void paint_label(uictx::UiContext* ctx, element::Element* e) {
    if (!can_paint(ctx, e)) return;
    // Back to front: the content and the text cover the box, and the focus mark ends up on top.
    uictx::paint_box(ctx, e);
    uictx::paint_content(ctx, e);
    draw_text(ctx, e);
    uictx::paint_focus(ctx, e);
}

void paint_box_and_text(uictx::UiContext* ctx, element::Element* e) {
    if (!can_paint(ctx, e)) return;
    // The hook has to run before the box is drawn; its answer is not used.
    uictx::prepaint(ctx, e);
    paint_label(ctx, e);
}

void paint_any(uictx::UiContext* ctx, element::Element* e) {
    // The extra kinds are tried first because their entries in KIND_PAINTERS are null and paint
    // would give them the default look. They are therefore drawn without consulting the watcher.
    if (!paint_extra_kind(ctx, e)) paint(ctx, e);
}

void paint_element_node(uictx::UiContext* ctx, element::Element* e, const xform::XformStack* xf) {
    // Without a transform stack, or for a kind that cannot be transformed, the element is painted
    // at its plain rectangle. The null test on e must precede the reading of its kind.
    if (xf && e && kind_transformable_ext(e->kind))
        paint_transformed(ctx, e, xf);
    else
        paint_any(ctx, e);
}

bool paint_extra_kind(uictx::UiContext* ctx, element::Element* e) {
    // False here also covers null arguments; paint, which paint_any calls next, rejects them
    // again.
    if (!can_paint(ctx, e)) return false;
    switch (e->kind) {
    case element::list_box:
        paint_list_box(ctx, e);
        return true;
    case element::input_box:
        paint_input_box(ctx, e);
        return true;
    case element::input_box_b:
        paint_input_box_b(ctx, e);
        return true;
    case element::titled_panel:
        paint_titled_panel(ctx, e);
        return true;
    case element::badge:
        paint_badge(ctx, e);
        return true;
    default:
        return false;
    }
}

bool kind_transformable(std::uint32_t kind) {
    return kind == element::plain || kind == element::label || kind == element::button ||
           kind == element::tab || kind == element::flat_button;
}

// The wider test, used by paint_element_node. It adds two kinds that paint_extra_kind draws when
// there is no transform.
bool kind_transformable_ext(std::uint32_t kind) {
    return kind == element::titled_panel || kind == element::badge || kind_transformable(kind);
}

// ---- shared ----

std::uint32_t state_flags(const element::Element* e) {
    return e->flags & STATE_BITS;
}

element::Element* part_element(element::Element* out, const uictx::UiContext*, const element::Element* source,
                               std::uint32_t kind, palette::ColourRef background, bool has_radius, double x,
                               double y, double w, double h, std::uint16_t radius) {
    // Built in a local and copied out at the end, so out may be the same element as source.
    element::Element part;
    element::init(&part, kind);
    element::set_rect(&part, x, y, w, h);
    // Focus is dropped so that a part does not show a focus mark of its own; hover, pressed,
    // disabled and selected still carry over.
    element::set_flags(&part, state_flags(source) & ~element::bit::focused);
    style::with_background(&part.style, &part.style, background);
    // Without has_radius the field stays unset and the kind's default applies, which differs from
    // passing a radius of 0 for square corners.
    if (has_radius) style::with_radius(&part.style, &part.style, radius);
    *out = part;
    return out;
}

void side_label(uictx::UiContext* ctx, const element::Element* e, double x, double w) {
    const bool has_text = e->text_len != 0;
    // An element with neither text nor image has no label to draw.
    if (!has_text && !element::has_content(e)) return;
    element::Element l;
    element::init(&l, element::label);
    element::set_rect(&l, x, e->y, w, e->h);
    element::set_text(&l, e->text_ptr, e->text_len);
    // The element's style goes in first because the overrides further down have to replace its
    // background, padding and alignment.
    element::set_style(&l, &e->style);
    if (element::has_content(e)) {
        l.content = e->content;
        l.content_kind = e->content_kind;
        l.icon_placement = e->icon_placement;
        l.icon_w = e->icon_w;
        l.icon_h = e->icon_h;
        l.icon_gap = e->icon_gap;
        l.tint = e->tint;
    }
    style::Style* st = &l.style;
    style::with_background(st, st, palette::ref_none());
    // Set explicitly, since the copied style may carry padding meant for the whole element, while
    // x and w already bound the label.
    style::with_padding(st, st, 0, 0);
    style::with_align(st, st, text::ALIGN_LEFT);
    element::set_flags(&l, state_flags(e) & ~element::bit::focused);
    // Calls the two content steps directly instead of paint_label, so no box and no focus mark are
    // drawn.
    uictx::paint_content(ctx, &l);
    draw_text(ctx, &l);
}

// ---- through a transform ----

void paint_transformed(uictx::UiContext* ctx, const element::Element* e, const xform::XformStack* xf) {
    if (!can_paint(ctx, e) || !xf) return;
    painter::Painter* p = ctx->painter;
    // Takes the place of the hook call in paint_box_and_text, which this path bypasses.
    uictx::prepaint(ctx, e);
    const style::Style* st = element::style(e);
    const u32 k = e->kind, vs = element::visual_state(e);
    const double x = e->x, y = e->y, w = e->w, h = e->h;
    const double r =
        s(ctx, style::value_or(st, style::flag::radius, st->radius, uictx::default_radius(ctx, k)));
    const palette::ColourRef bg = style::background_for_state(st, vs, uictx::default_background(k, vs));
    const bool has_bg = palette::ref_paintable(bg);
    if (has_bg) xform::fill_round_rect(p, xf, opaque_colour(ctx, bg), x, y, w, h, r);

    // The border and the focus band are a ring of one colour filled over
    // the whole box with the background laid back inside it.
    const palette::ColourRef bc = style::border_for_state(st, vs, uictx::default_border(k));
    const double bw = s(ctx, style::value_or(st, style::flag::border_width, st->border_width,
                                             uictx::default_border_width(ctx, k)));
    // The ring needs a paintable background to lay back inside it; without one, its colour would
    // flood the box. For a box 100 wide and a border of 2, the inner fill starts at x + 2 and is
    // 96 wide.
    if (has_bg && palette::ref_paintable(bc) && bw > 0) {
        xform::fill_round_rect(p, xf, opaque_colour(ctx, bc), x, y, w, h, r);
        xform::fill_round_rect(p, xf, opaque_colour(ctx, bg), x + bw, y + bw, w - 2 * bw, h - 2 * bw,
                               r - bw > 0 ? r - bw : 0);
    }
    // Comes after the border and refills the whole box, so the focus band replaces the border
    // instead of sitting beside it. The inner radius stops at 0 when the band is wider than the
    // corner radius.
    if (has_bg && element::is_focused(e) && !element::is_disabled(e)) {
        const double f = s(ctx, ctx->palette->metrics[palette::focus_width]);
        xform::fill_round_rect(p, xf, palette::opaque(palette::role_colour(ctx->palette, palette::accent)), x,
                               y, w, h, r);
        xform::fill_round_rect(p, xf, opaque_colour(ctx, bg), x + f, y + f, w - 2 * f, h - 2 * f,
                               r - f > 0 ? r - f : 0);
    }

    // The content image is not drawn here; content_transformed does that separately.
    if (e->text_len == 0 || !e->text_ptr) return;
    const palette::ColourRef fallback =
        palette::ref_role(vs == element::state_disabled ? palette::text_disabled : palette::text_primary);
    const palette::ColourRef tc = style::text_colour_for_state(st, vs, fallback);
    if (!palette::ref_paintable(tc)) return;
    const double size = font_px(ctx, e), pad = pad_x_px(ctx, e);
    // Baseline and text range are worked out in the untransformed box, and the stack is applied
    // when the text is drawn.
    const double baseline = text::plain_baseline(p, y, h, size);
    xform::draw_text(p, xf, opaque_colour(ctx, tc), e->text_ptr, e->text_len, text_align(e), x + pad,
                     baseline, w - 2 * pad, size);
}

void content_transformed(uictx::UiContext* ctx, const element::Element* e, const xform::XformStack* xf) {
    // A null stack is not tested here because image_transformed turns it away.
    if (!can_paint(ctx, e) || !element::has_content(e)) return;
    const double px = pad_x_px(ctx, e), py = pad_y(ctx, e);
    double ix = 0, iy = 0, iw = 0, ih = 0, tx = 0, tw = 0;
    uictx::layout_content(ctx, e, &ix, &iy, &iw, &ih, e->x + px, e->y + py, e->w - 2 * px, e->h - 2 * py, &tx,
                          &tw);
    image_transformed(ctx, e, xf, ix, iy, iw, ih);
}

void image_transformed(uictx::UiContext* ctx, const element::Element* e, const xform::XformStack* xf,
                       double x, double y, double w, double h) {
    if (!can_paint(ctx, e) || !xf || !(w > 0) || !(h > 0)) return;
    image::Pixmap pm;
    if (!content_pixmap(e, &pm)) return;
    const u32 tint = uictx::tint_colour(ctx, e);
    double dx = 0, dy = 0, dw = 0, dh = 0;
    // The image is fitted in untransformed coordinates first, so its proportions are settled
    // before the stack acts on the resulting rectangle.
    image::fit_rect(&pm, image::FIT_CONTAIN, &dx, &dy, &dw, &dh, x, y, w, h);
    xform::draw_pixmap_tinted(ctx->painter, xf, &pm, tint, dx, dy, dw, dh, 1.0);
}

// ---- placement and masking ----

void place_popup(double* out_x, double* out_y, double anchor_x, double, double w, double h, double area_w,
                 double area_h, double anchor_top, double anchor_bottom, double band_left, double band_right,
                 double gap) {
    // Above the anchor is tried first, then below; if neither fits, the popup is held to the
    // area's edge on the roomier side. With h 100, gap 4, anchor 50 to 70 and area_h 200, above
    // gives -54, so y is 74. With area_h 160 that would end at 174; there is more room below (90
    // against 50), so y becomes 60.
    double y = anchor_top - h - gap;
    if (y < 0) {
        y = anchor_bottom + gap;
        if (y + h > area_h) y = anchor_top >= area_h - anchor_bottom ? 0 : area_h - h;
    }
    double x = anchor_x - w / 2;
    // A popup wider than the area is aligned to its right edge, which makes x negative.
    if (x < 0)
        x = w > area_w ? area_w - w : 0;
    else if (x + w > area_w)
        x = area_w - w;
    // An empty band, with left not below right, switches this step off, and merely touching the
    // band is no overlap. In an area 400 wide with a band from 200 to 260, a popup 100 wide at 180
    // moves left to 100, because 200 pixels are free there against 140 on the right. If neither
    // side can hold it, x stays.
    if (band_left < band_right && band_right > x && band_left < x + w) {
        if (band_left >= area_w - band_right && w <= band_left)
            x = band_left - w;
        else if (w <= area_w - band_right)
            x = band_right;
        // The right-edge test comes second and wins, so a popup wider than the area ends up
        // right-aligned, as before.
        if (x < 0) x = 0;
        if (x + w > area_w) x = area_w - w;
    }
    *out_x = x;
    *out_y = y;
}

std::uint64_t mask_password(const char* text, std::uint64_t length, char* out, std::uint64_t capacity) {
    // With a null text or buffer the answer is 0 and nothing is written.
    return text && out ? text::password_mask(text, length, out, capacity) : 0;
}

} // namespace widget
