// The box-like kinds: scroll bar (with the thumb geometry that scroll views
// hit-test and drag with), dropdown, tab, ruled band, card, frosted chip,
// separator, group box, list and input boxes, titled panel and badge.
// Each writes the look of its kind into the style fields still unset, then
// draws with the generic box painter.
#include <cmath>

#include "zel/draw/effect_frost.h"
#include "zel/draw/painter.h"
#include "zel/draw/rect.h"
#include "zel/scene/anim.h"
#include "zel/scene/element.h"
#include "zel/scene/style.h"
#include "zel/scene/uictx.h"
#include "zel/scene/widget.h"
#include "zel/text/text.h"

namespace widget {
namespace {

using u32 = std::uint32_t;
using i64 = std::int64_t;
using palette::ref_role;

// Logical sizes.
constexpr i64 THUMB_MIN = 24;                 // shortest scroll thumb
// Thumb thickness across the bar for the two looks; scroll_thumb_geometry picks one by state and
// cuts it to the bar's own thickness.
constexpr i64 THUMB_THIN = 2, THUMB_WIDE = 6; // at rest; hovered or pressed
constexpr i64 CHEVRON = 12;                   // dropdown triangle width
constexpr i64 TAB_BAR = 2;                    // selected tab's indicator
constexpr i64 RULE = 1;                       // ruled band's bottom rule
constexpr i64 CHIP_RIM = 1;                   // frosted chip's outline
constexpr std::uint16_t CHIP_FONT = 12;
// Device pixels a scroll thumb keeps free at each end of its bar.
constexpr double THUMB_END = 2;
// A thumb whose fraction is unknown takes this share of the bar.
constexpr double THUMB_SHARE_DEFAULT = 0.333;
constexpr double PER_MILLE = palette::PER_MILLE;
// Far above half the thickness of a thumb, so the ends are meant to come out fully round.
constexpr std::uint16_t PILL = 999;
constexpr std::uint16_t TAB_BAR_RADIUS = 1;
// The frosted chip's backdrop slot and preset.
constexpr std::uint64_t CHIP_FROST_SLOT = 4;
constexpr std::int64_t CHIP_FROST_KIND = 0;
constexpr std::uint64_t CHIP_ELEVATION = 2;
// The strip that hides a group box's top border behind its caption.
constexpr double CAPTION_STRIP = 3;

double s(const uictx::UiContext* ctx, i64 v) {
    return uictx::scale(ctx, v);
}

// The raw metric in logical units. Drawing code passes it through s() before using it as a length,
// while style fields take it unscaled.
i64 metric(const uictx::UiContext* ctx, u32 m) {
    return ctx->palette->metrics[m];
}

// Style fields are 16 bits wide, so the metric is clamped first: -3 gives 0 and 70000 gives 65535,
// where a bare cast would wrap 70000 to 4464.
std::uint16_t metric16(const uictx::UiContext* ctx, u32 m) {
    const i64 v = metric(ctx, m);
    return std::uint16_t(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v);
}

bool has(const element::Element* e, u32 flag) {
    return (e->style.set_flags & flag) != 0;
}

// The style writes that fill unset fields; the element keeps them.
void default_background(element::Element* e, palette::ColourRef ref) {
    // The test goes by the set flag and not by the value, so a background explicitly set to "none"
    // also counts as set and is left alone.
    if (!has(e, style::flag::background)) style::with_background(&e->style, &e->style, ref);
}
void default_border(const uictx::UiContext* ctx, element::Element* e) {
    if (!has(e, style::flag::border_colour))
        style::with_border(&e->style, &e->style, ref_role(palette::border),
                           metric16(ctx, palette::border_width));
}
void default_radius(const uictx::UiContext* ctx, element::Element* e, u32 m) {
    if (!has(e, style::flag::radius)) style::with_radius(&e->style, &e->style, metric16(ctx, m));
}

// Paints a detail such as a thumb, tab bar or rule as a separate plain element, so e's own
// rectangle and style stay untouched. The rectangle is expected in device pixels: callers scale
// their sizes before the call.
void paint_part(uictx::UiContext* ctx, const element::Element* e, palette::ColourRef bg, double x, double y,
                double w, double h, std::uint16_t radius) {
    element::Element part;
    part_element(&part, ctx, e, element::plain, bg, true, x, y, w, h, radius);
    uictx::paint_box(ctx, &part);
}

// A fresh label over a rectangle with the given text, no padding.
element::Element caption_label(const char* text, std::uint64_t len, double x, double y, double w, double h) {
    element::Element l;
    element::init(&l, element::label);
    element::set_rect(&l, x, y, w, h);
    element::set_text(&l, text, len);
    // The callers have already inset the rectangle. With the padding left unset, draw_text would
    // apply the label kind's default padding on top of that and narrow the text a second time.
    style::with_padding(&l.style, &l.style, 0, 0);
    return l;
}

// visual_state yields one state per element, so an element that reports itself as disabled is not
// hot even with the pointer over it.
bool hot(const element::Element* e) {
    const u32 vs = element::visual_state(e);
    return vs == element::state_hover || vs == element::state_pressed;
}

// Floor of v + 0.5, kept inside the 64-bit range.
i64 round_px(double v) {
    // Halves go up: 2.5 gives 3 and -2.5 gives -2.
    const double r = std::floor(v + 0.5);
    // The negated comparison also catches NaN, which becomes 0. Casting a double outside the
    // 64-bit range is undefined behaviour, so values beyond 9.0e18 either way go to the end of the
    // range instead.
    if (!(r > -9.0e18)) return r != r ? 0 : INT64_MIN;
    return r < 9.0e18 ? i64(r) : INT64_MAX;
}

} // namespace

// ---- scroll bar ----

void scroll_thumb_geometry(const uictx::UiContext* ctx, const element::Element* e, double* x, double* y,
                           double* w, double* h) {
    // The longer side decides the axis; a square bar counts as horizontal. paint_scroll_bar
    // repeats this test and must agree with it, or it would animate the wrong side of the thumb.
    const bool vert = e->h > e->w;
    const double permille = vert ? e->extent_h : e->extent_w;
    // The extent along the bar's axis is the thumb's share in thousandths: 250 gives a quarter of
    // the run. Zero, negative or above 1000 counts as unknown and takes the default third.
    const double fraction =
        permille > 0 && permille <= PER_MILLE ? permille / PER_MILLE : THUMB_SHARE_DEFAULT;
    // The scroll position in thousandths, clamped so that an out-of-range value cannot push the
    // thumb past either end of its run.
    const i64 v = e->value < 0 ? 0 : e->value > 1000 ? 1000 : e->value;
    const double least = s(ctx, THUMB_MIN);
    double thick = s(ctx, hot(e) ? THUMB_WIDE : THUMB_THIN);
    const double cross = vert ? e->w : e->h;
    // A bar thinner than the wanted thumb limits it, which keeps the centring offset below from
    // going negative.
    if (thick > cross) thick = cross;
    // The run the thumb moves in: the bar's length less the free pixels at both ends. These pixels
    // are not scaled.
    const double L = (vert ? e->h : e->w) - 2 * THUMB_END;
    double len = L * fraction;
    // The shortest length wins over the share, but not over the run. At scale 1, a 204-pixel bar
    // has a run of 200; an extent of 100 gives 20, raised to 24. A 16-pixel bar has a run of 12,
    // so its thumb fills those 12.
    if (least > len) len = least < L ? least : L;
    if (len > L) len = L;
    // Only the part of the run not covered by the thumb is spread over the scroll range. With a
    // run of 200 and a thumb of 24, value 500 gives 2 + 176 * 0.5 = 90, and value 1000 gives 178,
    // so the thumb ends at 202 of 204.
    const double along = THUMB_END + (L - len) * double(v) / PER_MILLE;
    if (vert) {
        *x = e->x + (e->w - thick) / 2, *y = e->y + along, *w = thick, *h = len;
    } else {
        *x = e->x + along, *y = e->y + (e->h - thick) / 2, *w = len, *h = thick;
    }
}

// The same geometry in whole pixels. Position and size are rounded separately, so the far edge can
// lie a pixel away from the rounded sum of the two.
rect::Rect* scroll_thumb_rect(rect::Rect* out, const uictx::UiContext* ctx, const element::Element* e) {
    double x = 0, y = 0, w = 0, h = 0;
    scroll_thumb_geometry(ctx, e, &x, &y, &w, &h);
    return rect::make(out, round_px(x), round_px(y), round_px(w), round_px(h));
}

void paint_scroll_bar(uictx::UiContext* ctx, element::Element* e) {
    // The track shows only under the pointer or while pressed.
    if (hot(e)) uictx::paint_box(ctx, e);
    const u32 vs = element::visual_state(e);
    // Only the pressed state gets the stronger colour; hovering widens the thumb but leaves its
    // colour as it is at rest.
    const palette::ColourRef colour =
        ref_role(vs == element::state_pressed ? palette::text_primary : palette::text_secondary);
    double x = 0, y = 0, w = 0, h = 0;
    scroll_thumb_geometry(ctx, e, &x, &y, &w, &h);
    // Keep this order: anim_area before the animated read, clear_paint_rect after it and before
    // the thumb is painted.
    anim_area(ctx, e);
    const bool vert = e->h > e->w;
    const double thick = vert ? w : h;
    // The geometry gives the final thickness at once, and only the painted one moves gradually
    // towards it, so code that hit-tests with the geometry does not follow the animation. In a
    // 10-pixel bar at 0 the wide thumb is at 2 with width 6; while 4 is shown it is painted at 3
    // with width 4, and the centre stays at 5.
    const double shown = anim::value(ctx, e, ANIM_THICKNESS, ANIM_QUICK_MS, thick);
    // Re-centred across the bar.
    if (vert)
        x += (thick - shown) / 2, w = shown;
    else
        y += (thick - shown) / 2, h = shown;
    anim::clear_paint_rect(ctx);
    paint_part(ctx, e, colour, x, y, w, h, PILL);
    uictx::paint_focus(ctx, e);
}

// ---- dropdown, tab, band, card, separator ----

void paint_dropdown(uictx::UiContext* ctx, element::Element* e) {
    default_border(ctx, e);
    uictx::paint_box(ctx, e);
    // The row is laid out from the right: padding, chevron, gap, then the label takes what is
    // left. With x 0, width 200, padding 10, chevron 12 and gap 8, the chevron starts at 178 and
    // the label runs from 10 for 160 pixels.
    const double pr = s(ctx, metric(ctx, palette::pad_x)), cs = s(ctx, CHEVRON);
    const double chevron_x = e->x + e->w - pr - cs;
    // The vertical centring takes the chevron to be half as high as it is wide.
    icon_chevron_down(ctx->painter, mark_colour(ctx, e, false), chevron_x, e->y + (e->h - cs / 2) / 2, cs);
    const double lx = e->x + pr;
    side_label(ctx, e, lx, chevron_x - s(ctx, metric(ctx, palette::gap)) - lx);
    uictx::paint_focus(ctx, e);
}

void paint_tab(uictx::UiContext* ctx, element::Element* e) {
    const bool selected = element::is_selected(e), disabled = element::is_disabled(e);
    // A background set by the caller switches off both the selected look and the hover look below.
    if (!has(e, style::flag::background)) {
        if (selected) {
            style::with_background(&e->style, &e->style, ref_role(palette::card_bg));
        } else {
            style::with_background(&e->style, &e->style, palette::ref_none());
            style::StyleState hover;
            // Starts from the hover override the style already has, so its other fields are
            // carried over and only the background is replaced.
            style::state_with_background(&hover, style::state_override(&e->style, element::state_hover),
                                         ref_role(palette::control_hover));
            style::set_state_override(&e->style, element::state_hover, &hover);
        }
    }
    uictx::paint_box(ctx, e);
    if (selected) {
        // The indicator lies inside the tab's bottom edge, shortened by one gap at each side. A
        // disabled tab that is selected keeps it, in the divider colour instead of the accent.
        const double g = s(ctx, metric(ctx, palette::gap)), t = s(ctx, TAB_BAR);
        paint_part(ctx, e, ref_role(disabled ? palette::divider : palette::accent), e->x + g, e->y + e->h - t,
                   e->w - 2 * g, t, TAB_BAR_RADIUS);
    }
    const double pad = s(ctx, metric(ctx, palette::pad_x));
    element::Element l = caption_label(e->text_ptr, e->text_len, e->x + pad, e->y, e->w - 2 * pad, e->h);
    // The label stands in for the tab when content is painted, so it needs the image and its
    // layout fields too; paint_content and draw_text then work from the same element.
    if (element::has_content(e)) {
        l.content = e->content;
        l.content_kind = e->content_kind;
        l.icon_placement = e->icon_placement;
        l.icon_w = e->icon_w;
        l.icon_h = e->icon_h;
        l.icon_gap = e->icon_gap;
        l.tint = e->tint;
    }
    style::with_align(&l.style, &l.style, text::ALIGN_CENTRE);
    // Only an enabled, unselected tab is muted. The others get no colour here, so draw_text falls
    // back to the primary or the disabled text colour according to the state flags copied below.
    if (!selected && !disabled)
        style::with_text_colour(&l.style, &l.style, ref_role(palette::text_secondary));
    // The label takes over the tab's state so that its text is coloured to match. Focus is left
    // out, since the ring belongs to the whole tab and is painted for e at the end.
    element::set_flags(&l, state_flags(e) & ~element::bit::focused);
    uictx::paint_content(ctx, &l);
    draw_text(ctx, &l);
    uictx::paint_focus(ctx, e);
}

void paint_ruled_band(uictx::UiContext* ctx, element::Element* e) {
    uictx::paint_box(ctx, e);
    const double t = s(ctx, RULE);
    // The rule lies within the band, over its lowest pixels, so the band's height does not grow.
    paint_part(ctx, e, ref_role(palette::divider), e->x, e->y + e->h - t, e->w, t, 0);
}

void paint_card(uictx::UiContext* ctx, element::Element* e) {
    default_border(ctx, e);
    uictx::paint_box(ctx, e);
}

void paint_separator(uictx::UiContext* ctx, element::Element* e) {
    uictx::paint_box(ctx, e);
}

// ---- chip and group box ----

void paint_chip(uictx::UiContext* ctx, element::Element* e) {
    // The defaults are filled in before the frost test because both fallbacks below paint e as an
    // ordinary box and need them.
    default_background(e, ref_role(palette::card_bg));
    default_border(ctx, e);
    default_radius(ctx, e, palette::radius_input);
    const double x = e->x, y = e->y, w = e->w, h = e->h;
    if (effect::palette_frost_level(ctx->palette) != 0) {
        const double r = s(ctx, metric(ctx, palette::radius_input));
        uictx::elevation_shadow(ctx, CHIP_ELEVATION, x, y, w, h, r);
        // A backdrop that reports success replaces the box, so only the outline is added and the
        // style's background is not painted. On failure the ordinary box is painted over the
        // shadow already drawn.
        if (effect::frost_backdrop(ctx->painter, ctx->palette, CHIP_FROST_SLOT, CHIP_FROST_KIND, x, y, w, h,
                                   r))
            painter::stroke_round_rect(ctx->painter, palette::role_colour(ctx->palette, palette::border), x,
                                       y, w, h, r, s(ctx, CHIP_RIM));
        else
            uictx::paint_box(ctx, e);
    } else {
        uictx::paint_box(ctx, e);
    }
    const double pad = s(ctx, metric(ctx, palette::gap));
    element::Element l = caption_label(e->text_ptr, e->text_len, x + pad, y, w - 2 * pad, h);
    // The label is a fresh element and inherits nothing from the chip, so a font size set on the
    // chip has to be handed over.
    const std::uint16_t size = has(e, style::flag::font_size) ? e->style.font_size : CHIP_FONT;
    style::with_font(&l.style, &l.style, 0, size);
    draw_text(ctx, &l);
}

void paint_group_box(uictx::UiContext* ctx, element::Element* e) {
    default_border(ctx, e);
    // Without a fill, whatever lies beneath the group box stays visible inside its border.
    default_background(e, palette::ref_none());
    uictx::paint_box(ctx, e);
    // With no caption the border stays unbroken, so this has to come before the strip is painted.
    if (e->text_len == 0 || !e->text_ptr) return;
    const style::Style* st = &e->style;
    const double size =
        s(ctx, style::value_or(st, style::flag::font_size, st->font_size, metric(ctx, palette::font_size)));
    const double tw = text::plain_width(ctx->painter, e->text_ptr, e->text_len, size);
    const double pad = s(ctx, metric(ctx, palette::gap));
    const double cx = e->x + s(ctx, metric(ctx, palette::inset));
    // The border stops pad / 2 short of the caption on both sides.
    const palette::ColourRef bg = st->background;
    // The strip must match what surrounds the border line: the box's own fill when that can be
    // painted, otherwise the window background, which assumes the box stands directly on the
    // window.
    const u32 gap_colour = has(e, style::flag::background) && palette::ref_paintable(bg)
                               ? uictx::colour(ctx, bg)
                               : palette::role_colour(ctx->palette, palette::window_bg);
    // The strip covers the rows from y - 1 to y + 2. With the caption at 112, 50 wide, and a gap
    // of 8, it runs from 108 to 166, 4 pixels beyond the text at each end.
    painter::fill_rect(ctx->painter, gap_colour, cx - pad / 2, e->y - 1, tw + pad, CAPTION_STRIP);
    // Centred on the top border line. The label keeps the default font
    // size: the strip is measured at the style's size, the caption drawn
    // at the metric's.
    element::Element l = caption_label(e->text_ptr, e->text_len, cx, e->y - size / 2, tw + 2, size);
    style::with_text_colour(&l.style, &l.style, ref_role(palette::text_secondary));
    draw_text(ctx, &l);
}

// ---- list and input boxes, titled panel, badge ----

void paint_list_box(uictx::UiContext* ctx, element::Element* e) {
    // The look shared by the list box and both input kinds, which forward here; a change made here
    // shows in all three.
    default_background(e, ref_role(palette::input_bg));
    default_border(ctx, e);
    default_radius(ctx, e, palette::radius_input);
    uictx::paint_box(ctx, e);
    uictx::paint_focus(ctx, e);
}

void paint_input_box(uictx::UiContext* ctx, element::Element* e) {
    paint_list_box(ctx, e);
}

void paint_input_box_b(uictx::UiContext* ctx, element::Element* e) {
    paint_list_box(ctx, e);
}

void paint_titled_panel(uictx::UiContext* ctx, element::Element* e) {
    default_background(e, ref_role(palette::card_bg));
    default_border(ctx, e);
    default_radius(ctx, e, palette::radius_card);
    uictx::paint_box(ctx, e);
    if (e->text_len != 0 && e->text_ptr) {
        const double i = s(ctx, metric(ctx, palette::inset)), t = s(ctx, metric(ctx, palette::gap));
        const palette::ColourRef colour =
            ref_role(element::is_disabled(e) ? palette::text_disabled : palette::text_primary);
        // The title is one line, set in by the inset metric at both sides and by the gap metric
        // from the top. The size argument is ignored because with_size is false, so the default
        // font size applies.
        draw_text_run(ctx, e->text_ptr, e->text_len, colour, text::ALIGN_LEFT, false, e->x + i, e->y + t,
                      e->w - 2 * i, caption_height(ctx), 0);
    }
    uictx::paint_focus(ctx, e);
}

void paint_badge(uictx::UiContext* ctx, element::Element* e) {
    const i64 tone = e->value;
    default_background(e, badge_background(tone));
    default_radius(ctx, e, palette::radius_control);
    uictx::paint_box(ctx, e);
    if (e->text_len != 0 && e->text_ptr) {
        const palette::ColourRef colour =
            element::is_disabled(e) ? ref_role(palette::text_disabled) : badge_text_colour(tone);
        // The text box is the badge's full rectangle without padding, so centring works on the
        // badge itself.
        draw_text_run(ctx, e->text_ptr, e->text_len, colour, text::ALIGN_CENTRE, true, e->x, e->y, e->w, e->h,
                      metric16(ctx, palette::font_size));
    }
}

void draw_text_run(uictx::UiContext* ctx, const char* text, std::uint64_t length, palette::ColourRef colour,
                   std::uint32_t align, bool with_size, double x, double y, double w, double h,
                   std::uint16_t size) {
    if (length == 0 || !text) return;
    element::Element l = caption_label(text, length, x, y, w, h);
    style::with_text_colour(&l.style, &l.style, colour);
    style::with_align(&l.style, &l.style, align);
    // The size is used only on request; otherwise the label's style has none and font_px falls
    // back to the default.
    if (with_size) style::with_font(&l.style, &l.style, 0, size);
    draw_text(ctx, &l);
}

// Height of one title line in pixels: ascent, descent and the caption padding above and below.
// With an ascent of 11, a descent of 3 and padding of 2 that is 18.
double caption_height(const uictx::UiContext* ctx) {
    const double size = s(ctx, metric(ctx, palette::font_size));
    return text::plain_ascent(ctx->painter, size) + text::plain_descent(ctx->painter, size) +
           2 * s(ctx, metric(ctx, palette::caption_pad));
}

palette::ColourRef badge_background(std::int64_t tone) {
    // Tones other than 1 to 4, including 0, take the neutral control background.
    switch (tone) {
    case 1:
        return ref_role(palette::accent);
    case 2:
        return ref_role(palette::danger);
    case 3:
        return ref_role(palette::warning);
    case 4:
        return ref_role(palette::success);
    default:
        return ref_role(palette::control_bg);
    }
}

palette::ColourRef badge_text_colour(std::int64_t tone) {
    return ref_role(tone != 0 ? palette::on_accent : palette::text_primary);
}

} // namespace widget
