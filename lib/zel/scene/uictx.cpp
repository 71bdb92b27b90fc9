/*
 * Turns an element's style, kind and visual state into painter calls. A field the style sets is
 * used as it is; an unset one falls back to the KINDS table, whose rows name palette roles and
 * metrics instead of fixed colours and lengths. Colours stay references until colour() resolves
 * them in the context's palette, and lengths stay logical until scale() makes them device pixels.
 * Painting goes from back to front: paint_box, then paint_content, then paint_focus. The painting
 * functions check the context through can_paint, but the small getters read the palette unchecked,
 * so their callers must supply one.
 */
#include "zel/scene/uictx.h"

#include "zel/draw/effect.h"
#include "zel/draw/image.h"
#include "zel/draw/painter.h"
#include "zel/scene/element.h"
#include "zel/scene/style.h"
#include "zel/scene/widget.h"

namespace uictx {
namespace {

using palette::ref_none;
using palette::ref_role;
using u8 = std::uint8_t;
using u32 = std::uint32_t;
using i64 = std::int64_t;
using u64 = std::uint64_t;

// How a kind's background follows the visual state.
enum BackgroundFamily : u8 {
    BG_FIXED,  // the same in every state
    BG_BUTTON, // hover, pressed and selected faces
    BG_FIELD,  // a focused text field lightens
};

// A radius column entry that is no metric: square corners.
constexpr u8 SQUARE = 0xFF;

// What an unset style field means for one element kind.
struct KindDefaults {
    ColourRef background; // resting state
    // Any value other than BG_BUTTON or BG_FIELD ends in default_background's default branch and
    // keeps the resting colour.
    u8 family;            // BackgroundFamily
    u8 bordered;          // border role at the border-width metric
    // An index into the palette's metrics, not a length. default_radius tests for SQUARE before it
    // looks the metric up.
    u8 radius;            // palette metric, or SQUARE
    u8 elevation;         // level of the elevation shadow
    u8 centred;           // text centred
    u8 padded;            // pad_x and pad_y around the content
};

constexpr ColourRef NONE = ref_none();

// By ElementKind; the one table behind every default below.
constexpr KindDefaults KINDS[] = {
    {NONE, BG_FIXED, 0, palette::radius_control, 0, 1, 1},                           // plain
    {NONE, BG_FIXED, 0, SQUARE, 0, 0, 0},                                            // label
    {ref_role(palette::control_bg), BG_BUTTON, 1, palette::radius_control, 0, 1, 1}, // button
    {NONE, BG_FIXED, 0, palette::radius_control, 0, 1, 1},                           // toggle
    {NONE, BG_FIXED, 0, palette::radius_control, 0, 1, 1},                           // check_box
    {NONE, BG_FIXED, 0, palette::radius_control, 0, 1, 1},                           // radio
    {ref_role(palette::input_bg), BG_FIELD, 1, palette::radius_input, 0, 0, 1},      // text_field
    {NONE, BG_FIXED, 0, palette::radius_control, 0, 1, 1},                           // slider
    {ref_role(palette::input_bg), BG_FIXED, 0, palette::radius_control, 0, 1, 1},    // progress_bar
    {ref_role(palette::control_bg), BG_FIXED, 0, palette::radius_control, 0, 1, 1},  // dropdown
    {ref_role(palette::control_bg), BG_FIXED, 0, palette::radius_control, 0, 1, 1},  // list_box
    {ref_role(palette::control_bg), BG_BUTTON, 0, palette::radius_control, 0, 1, 1}, // tab
    {ref_role(palette::panel_bg), BG_FIXED, 0, palette::radius_control, 0, 1, 1},    // ruled_band
    {ref_role(palette::card_bg), BG_FIXED, 0, palette::radius_card, 2, 1, 1},        // card
    {ref_role(palette::panel_bg), BG_FIXED, 0, palette::radius_control, 0, 1, 1},    // scroll_bar
    {ref_role(palette::divider), BG_FIXED, 0, SQUARE, 0, 1, 1},                      // separator
    {ref_role(palette::control_bg), BG_FIXED, 0, palette::radius_control, 0, 1, 1},  // group_box
    {ref_role(palette::control_bg), BG_FIXED, 0, palette::radius_control, 0, 1, 1},  // input_box
    {ref_role(palette::control_bg), BG_FIXED, 0, palette::radius_control, 0, 1, 1},  // input_box_b
    {ref_role(palette::control_bg), BG_BUTTON, 0, palette::radius_control, 0, 1, 1}, // flat_button
    {ref_role(palette::card_bg), BG_FIXED, 0, palette::radius_card, 1, 1, 1},        // titled_panel
    {NONE, BG_FIXED, 0, palette::radius_control, 0, 1, 1},                           // badge
    {NONE, BG_FIXED, 0, palette::radius_control, 2, 1, 1},                           // frosted_chip
};
constexpr u32 KIND_COUNT = sizeof KINDS / sizeof KINDS[0];
// Row order must follow the ElementKind values, because row() indexes by the raw kind. This
// assertion catches a missing or extra row, but not two rows that changed places.
static_assert(KIND_COUNT == element::frosted_chip + 1, "one row per element kind");

// Bounds the index so that no caller has to check a kind first: with 23 rows, kind 22 is the last
// one found directly and 23 already falls back. The reference points into the constant table and
// stays valid.
const KindDefaults& row(u32 kind) {
    return KINDS[kind < KIND_COUNT ? kind : u32(element::dropdown)];
}

// The value is logical and unscaled. Neither the index nor the context is checked here.
i64 metric(const UiContext* ctx, u32 index) {
    return ctx->palette->metrics[index];
}

// Run this before anything that reads through the palette, such as metric() or radius(). The
// context is tested before its members, so a null one answers false.
bool can_paint(const UiContext* ctx) {
    return ctx && ctx->palette && ctx->painter;
}

const style::Style* style_of(const element::Element* e) {
    return element::style(e);
}

// An unsigned logical length (icon sizes and gaps) in device pixels.
double scale_len(const UiContext* ctx, u64 v) {
    return double(palette::scale(ctx->palette, v));
}

// Metrics are signed but icon sizes are unsigned; without the clamp a metric of -1 would convert
// to the largest u64.
u64 non_negative(i64 v) {
    return v > 0 ? u64(v) : 0;
}

// An alpha byte in 0..255 taken from a per-mille strength, rounded.
u32 permille_to_alpha(u64 permille) {
    // Adding half the divisor rounds to the nearest step. With PER_MILLE at 1000, 500 gives
    // (127500 + 500) / 1000 = 128, while 1 gives 755 / 1000 = 0, a result paint_box has to handle.
    const u64 m = (permille * 255 + palette::PER_MILLE / 2) / palette::PER_MILLE;
    return u32(m < 255 ? m : 255);
}

} // namespace

// ---- the context ----

UiContext* init(UiContext* ctx, palette::Palette* p, painter::Painter* pt) {
    // Every field is written, so the context may start as raw storage. The palette and painter are
    // kept as pointers and must outlive its use.
    ctx->palette = p;
    ctx->painter = pt;
    ctx->animator = nullptr;
    ctx->prepaint_hook = prepaint_noop;
    ctx->prepaint_closure = nullptr;
    ctx->time_ms = 0;
    ctx->suppress = 0;
    return ctx;
}

// Gives the hook a callable target from the start, so attaching an animator alone does not require
// installing a hook as well.
std::int64_t prepaint_noop(Animator*, UiContext*, const element::Element*, std::uint64_t, void*) {
    return 0;
}

std::int64_t prepaint(UiContext* ctx, const element::Element* e) {
    if (!ctx || !ctx->animator || !ctx->prepaint_hook) return 0;
    // The hook sees whatever time_ms and the closure hold at this moment, so both must be up to
    // date before painting begins.
    return ctx->prepaint_hook(ctx->animator, ctx, e, ctx->time_ms, ctx->prepaint_closure);
}

std::uint32_t colour(const UiContext* ctx, ColourRef ref) {
    return palette::resolve_colour(ctx->palette, ref);
}

double scale(const UiContext* ctx, std::int64_t v) {
    // The sign is tested before the cast, since palette::scale receives an unsigned length and a
    // negative one would wrap to a huge value.
    return v <= 0 ? 0.0 : double(palette::scale(ctx->palette, u64(v)));
}

// ---- defaults ----

ColourRef default_background(std::uint32_t kind, std::uint32_t visual_state) {
    const KindDefaults& d = row(kind);
    // States a family does not list keep the resting face. A selected tab turns accent, for
    // example, while a hovered text field stays input_bg, because BG_FIELD reacts to focus alone.
    switch (d.family) {
    case BG_BUTTON:
        if (visual_state == element::state_hover) return ref_role(palette::control_hover);
        if (visual_state == element::state_pressed) return ref_role(palette::control_pressed);
        if (visual_state == element::state_selected) return ref_role(palette::accent);
        return d.background;
    case BG_FIELD:
        return visual_state == element::state_focused ? ref_role(palette::input_focus_bg) : d.background;
    default:
        return d.background;
    }
}

// Skips the state switch, so the hover, pressed, selected and focused faces cannot come out of
// here.
ColourRef default_background_of_kind(std::uint32_t kind) {
    return row(kind).background;
}

ColourRef default_border(std::uint32_t kind) {
    return row(kind).bordered ? ref_role(palette::border) : ref_none();
}

// The kind makes no difference to the answer.
ColourRef default_text_colour(std::uint32_t) {
    return ref_role(palette::text_primary);
}

std::int64_t default_radius(const UiContext* ctx, std::uint32_t kind) {
    const u8 m = row(kind).radius;
    return m == SQUARE ? 0 : metric(ctx, m);
}

// Reads the same bordered flag as default_border, so by default a kind has both a border colour
// and a width, or neither.
std::int64_t default_border_width(const UiContext* ctx, std::uint32_t kind) {
    return row(kind).bordered ? metric(ctx, palette::border_width) : 0;
}

std::int64_t default_pad_x(const UiContext* ctx, std::uint32_t kind) {
    return row(kind).padded ? metric(ctx, palette::pad_x) : 0;
}

std::int64_t default_pad_y(const UiContext* ctx, std::uint32_t kind) {
    return row(kind).padded ? metric(ctx, palette::pad_y) : 0;
}

std::int64_t default_font_size(const UiContext* ctx) {
    return metric(ctx, palette::font_size);
}

// Icons follow the text: this is the font size metric, so a change of font size also resizes icons
// that set no size.
std::int64_t default_icon_size(const UiContext* ctx) {
    return metric(ctx, palette::font_size);
}

std::int64_t default_icon_gap(const UiContext* ctx) {
    return metric(ctx, palette::gap);
}

bool centres_text(std::uint32_t kind) {
    return row(kind).centred != 0;
}

bool has_elevation(std::uint32_t kind) {
    return row(kind).elevation != 0;
}

std::uint32_t elevation_level(std::uint32_t kind) {
    return row(kind).elevation;
}

// ---- element boxes ----

std::uint32_t background_colour(const UiContext* ctx, const element::Element* e) {
    // One reading of the state serves both the style's override and the kind's default, so the two
    // cannot disagree about it.
    const u32 s = element::visual_state(e);
    return colour(ctx, style::background_for_state(style_of(e), s, default_background(e->kind, s)));
}

double radius(const UiContext* ctx, const element::Element* e) {
    const style::Style* st = style_of(e);
    // The style's radius and the default are both logical, so the choice is made first and the
    // result is scaled once.
    return scale(ctx, style::value_or(st, style::flag::radius, st->radius, default_radius(ctx, e->kind)));
}

std::uint32_t with_alpha(std::uint32_t c, std::uint32_t alpha) {
    // Alpha 0 becomes 1 because the painter draws alpha byte 0 as opaque. The mask below drops any
    // alpha already in the colour: 0x123456 with alpha 128 gives 0x80123456.
    const u32 a = alpha > 255 ? 255 : alpha == 0 ? 1 : alpha;
    return a << 24 | (c & 0xFFFFFFu);
}

std::int64_t elevation_shadow_alpha(const UiContext* ctx, std::uint64_t level, std::uint32_t alpha, double x,
                                    double y, double w, double h, double r) {
    // can_paint has to come first, since metric() reads through the palette.
    if (!can_paint(ctx) || level == 0 || metric(ctx, palette::elevation) == 0) return 1;
    const u64 l = level < ELEVATION_MAX ? level : ELEVATION_MAX;
    u32 a = palette::elevation_alpha(l);
    // Dark grounds swallow shadows: half as strong again.
    if (palette::is_dark(ctx->palette)) a = a * 3 / 2;
    // The cap applies before the caller's alpha, so a fading box fades its shadow in proportion
    // from the capped value. If a is 40 on a dark palette it becomes 60; alpha 128 then gives 60 *
    // 128 / 255 = 30, which is 5 for each of the six layers.
    if (a > ELEVATION_ALPHA_CAP) a = ELEVATION_ALPHA_CAP;
    const u32 t = a * (alpha < 255 ? alpha : 255) / 255;
    // Must leave before the layer minimum below, which would otherwise give a fully faded box a
    // faint shadow.
    if (t == 0) return 1;
    const double spread = scale(ctx, palette::elevation_spread(l));
    const double drop = scale(ctx, palette::elevation_drop(l));
    // The layers overlap, so the shadow is darkest under the box and fades
    // over the spread.
    u32 q = t / ELEVATION_LAYERS;
    // A total smaller than the number of layers divides to 0, and a layer with alpha byte 0 would
    // be drawn as opaque black.
    if (q == 0) q = 1;
    const u32 layer = q << 24;
    // With a spread of 12 the layers reach 12, 10, 8, 6, 4 and 2 pixels beyond the box. The radius
    // grows by the same amount to keep the corners concentric, and the drop moves only y.
    for (int k = ELEVATION_LAYERS; k >= 1; --k) {
        const double e = spread * k / ELEVATION_LAYERS;
        painter::fill_round_rect(ctx->painter, layer, x - e, y - e + drop, w + 2 * e, h + 2 * e, r + e);
    }
    return 1;
}

void elevation_shadow(const UiContext* ctx, std::uint64_t level, double x, double y, double w, double h,
                      double r) {
    // Alpha 255 leaves the level's own strength unchanged.
    elevation_shadow_alpha(ctx, level, 255, x, y, w, h, r);
}

void paint_elevation(const UiContext* ctx, const element::Element* e) {
    // Level 0 draws nothing. The radius is worked out before the callee checks the context, so the
    // context must already have a palette.
    elevation_shadow(ctx, elevation_level(e->kind), e->x, e->y, e->w, e->h, radius(ctx, e));
}

void paint_box(const UiContext* ctx, const element::Element* e) {
    // Suppression stops only the box; paint_content and paint_focus do not look at it.
    if (!can_paint(ctx) || ctx->suppress != 0) return;
    painter::Painter* p = ctx->painter;
    const style::Style* st = style_of(e);
    const u32 k = e->kind, s = element::visual_state(e);
    // Kept as a reference because ref_paintable has to judge it before it is resolved to a colour.
    const ColourRef bg = style::background_for_state(st, s, default_background(k, s));
    const double r = radius(ctx, e);
    const double x = e->x, y = e->y, w = e->w, h = e->h;

    // Does not depend on the background, so an element without a fill can still cast a drop
    // shadow. The offset goes through scale_signed because scale() would turn a negative one into
    // 0.
    if ((st->set_flags & style::flag::drop_shadow) != 0 && st->drop_alpha != 0) {
        effect::shadow_round_rect(p, with_alpha(colour(ctx, st->drop_colour), st->drop_alpha), x, y, w, h, r,
                                  widget::scale_signed(ctx, st->drop_offset), scale(ctx, st->drop_blur));
    }
    if (palette::ref_paintable(bg)) {
        // Goes before the fill, since the shadow layers also cover the area of the box itself. A
        // frosted_chip has level 2 but no default background, so its elevation shows only once the
        // style supplies a paintable one.
        if (has_elevation(k)) paint_elevation(ctx, e);
        // The gradient runs from the background to gradient_colour. Both ends pass through
        // with_alpha, so an alpha of 0 comes out nearly transparent instead of opaque.
        if ((st->set_flags & style::flag::gradient) != 0) {
            const double per_mille = palette::PER_MILLE;
            painter::fill_round_rect_gradient(
                p, with_alpha(colour(ctx, bg), st->gradient_alpha_from),
                with_alpha(colour(ctx, st->gradient_colour), st->gradient_alpha_to), x, y, w, h, r,
                st->gradient_dx / per_mille, st->gradient_dy / per_mille);
        } else {
            painter::fill_round_rect(p, colour(ctx, bg), x, y, w, h, r);
        }
    }
    if ((st->set_flags & style::flag::glow) != 0 && st->glow_intensity != 0) {
        const u32 m = permille_to_alpha(st->glow_intensity);
        // A tiny intensity can round to 0, which with_alpha would raise to 1, so it is skipped
        // here.
        if (m != 0) {
            const double per_mille = palette::PER_MILLE;
            // Centre and radii are per-mille shares of the box. With PER_MILLE at 1000, x 10, w
            // 200 and glow_cx 500 put the centre at 10 + 100 = 110.
            painter::glow(p, with_alpha(colour(ctx, st->glow_colour), m), x, y, w, h, r,
                          x + w * st->glow_cx / per_mille, y + h * st->glow_cy / per_mille,
                          w * st->glow_rx / per_mille, h * st->glow_ry / per_mille);
        }
    }
    // The border is drawn last so that neither the fill nor the glow covers it.
    const ColourRef b = style::border_for_state(st, s, default_border(k));
    const double bw = scale(
        ctx, style::value_or(st, style::flag::border_width, st->border_width, default_border_width(ctx, k)));
    // Colour and width are both required. A style that sets only a border colour on a card still
    // gets the default width 0, and no border appears.
    if (palette::ref_paintable(b) && bw > 0) painter::stroke_round_rect(p, colour(ctx, b), x, y, w, h, r, bw);
}

namespace {
// Disabled wins over focused, for the ring and the underline alike.
bool shows_focus(const element::Element* e) {
    return element::is_focused(e) && !element::is_disabled(e);
}
} // namespace

void focus_ring_around(const UiContext* ctx, const element::Element* e, double x, double y, double w,
                       double h, double r) {
    if (!can_paint(ctx) || !shows_focus(e)) return;
    // The gap widens the rectangle on all four sides: with a gap of 2 pixels, a 16 by 16 indicator
    // at (10, 10) gets a 20 by 20 ring at (8, 8).
    const double g = scale(ctx, FOCUS_RING_GAP);
    const double width = scale(ctx, metric(ctx, palette::focus_width));
    painter::stroke_round_rect(ctx->painter, palette::role_colour(ctx->palette, palette::accent), x - g,
                               y - g, w + 2 * g, h + 2 * g, r + g, width);
}

void paint_focus(const UiContext* ctx, const element::Element* e) {
    if (!can_paint(ctx) || !shows_focus(e)) return;
    const double r = radius(ctx, e);
    const double t = scale(ctx, metric(ctx, palette::focus_width));
    const u32 accent = palette::role_colour(ctx->palette, palette::accent);
    // The underline is inset by the radius at both ends to stay on the straight part of the bottom
    // edge, and starts t above that edge so that it lies within the box.
    if (e->kind == element::text_field)
        painter::fill_round_rect(ctx->painter, accent, e->x + r, e->y + e->h - t, e->w - 2 * r, t, 0);
    else
        painter::stroke_round_rect(ctx->painter, accent, e->x, e->y, e->w, e->h, r, t);
}

// ---- content image ----

void icon_size(const UiContext* ctx, const element::Element* e, double* w, double* h) {
    // Missing sides are settled in logical units before scaling: 24 by 0 becomes 24 by 24,
    // whatever the image's proportions. draw_content_image later fits the image into that area.
    u64 iw = e->icon_w, ih = e->icon_h;
    if (iw == 0 && ih == 0)
        iw = ih = non_negative(default_icon_size(ctx));
    else if (iw == 0)
        iw = ih;
    else if (ih == 0)
        ih = iw;
    *w = scale_len(ctx, iw);
    *h = scale_len(ctx, ih);
}

void layout_content(const UiContext* ctx, const element::Element* e, double* image_x, double* image_y,
                    double* image_w, double* image_h, double x, double y, double w, double h, double* text_x,
                    double* text_w) {
    double iw = 0, ih = 0;
    icon_size(ctx, e, &iw, &ih);
    double g = 0;
    // The gap separates image from text, so an element without text gets none, even if it sets
    // icon_gap.
    if (e->text_len != 0) {
        const u64 gap = e->icon_gap != 0 ? e->icon_gap : non_negative(default_icon_gap(ctx));
        g = scale_len(ctx, gap);
    }
    const bool rtl = style::direction(style_of(e)) == 2;
    *image_w = iw;
    *image_h = ih;
    *image_y = y + (h - ih) / 2;
    // Only the horizontal text range is reported. Take a box 100 wide at x 0, an image 16 wide and
    // a gap of 4: the default branch puts the image at 0 and the text at 20, 80 wide;
    // right-to-left puts the image at 84 and the text at 0.
    switch (e->icon_placement) {
    case element::icon_only:
        *image_x = x + (w - iw) / 2;
        *text_x = x;
        *text_w = 0;
        break;
    // Overrides the vertical centring set above the switch: the image sits at the top and the text
    // keeps the full width.
    case element::icon_above:
    case element::icon_above_centred:
        *image_x = x + (w - iw) / 2;
        *image_y = y;
        *text_x = x;
        *text_w = w;
        break;
    case element::icon_end:
        // The end side is the left in right-to-left text.
        *image_x = rtl ? x : x + w - iw;
        *text_x = rtl ? x + iw + g : x;
        *text_w = w - iw - g;
        break;
    // Every placement not named above counts as an image on the start side.
    default:
        *image_x = rtl ? x + w - iw : x;
        *text_x = rtl ? x : x + iw + g;
        *text_w = w - iw - g;
        break;
    }
}

std::uint32_t tint_colour(const UiContext* ctx, const element::Element* e) {
    // Tested before the disabled state, so an untinted image keeps its own colours when its
    // element is disabled.
    if (e->tint == 0) return 0;
    if (element::visual_state(e) == element::state_disabled)
        return palette::role_colour(ctx->palette, palette::text_disabled);
    return colour(ctx, e->tint);
}

void draw_content_image(const UiContext* ctx, const element::Element* e, double x, double y, double w,
                        double h) {
    // Written as a negated comparison so that a NaN size is rejected along with zero and negative
    // ones.
    if (!can_paint(ctx) || !element::has_content(e) || !(w > 0) || !(h > 0)) return;
    image::Pixmap pm;
    // content is an untyped pointer and content_kind decides the cast, so the two must be set
    // together. An unknown kind draws nothing.
    if (e->content_kind == element::content_pixmap)
        pm = *static_cast<const image::Pixmap*>(e->content);
    else if (e->content_kind == element::content_image_buffer)
        image::from_buffer(&pm, static_cast<const image::ImageBuffer*>(e->content));
    else
        return;
    image::draw_fit(ctx->painter, &pm, image::FIT_CONTAIN, tint_colour(ctx, e), x, y, w, h);
}

void paint_content(const UiContext* ctx, const element::Element* e) {
    if (!can_paint(ctx) || !element::has_content(e)) return;
    const style::Style* st = style_of(e);
    const double px =
        scale(ctx, style::value_or(st, style::flag::padding_x, st->padding_x, default_pad_x(ctx, e->kind)));
    const double py = widget::pad_y(ctx, e);
    // Padding that leaves no room leaves no room for the image either.
    if (!(e->w - 2 * px > 0) || !(e->h - 2 * py > 0)) return;
    double ix = 0, iy = 0, iw = 0, ih = 0, tx = 0, tw = 0;
    // The text range is computed but not used, as only the image is drawn here.
    layout_content(ctx, e, &ix, &iy, &iw, &ih, e->x + px, e->y + py, e->w - 2 * px, e->h - 2 * py, &tx, &tw);
    draw_content_image(ctx, e, ix, iy, iw, ih);
}

} // namespace uictx
