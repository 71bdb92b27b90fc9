// Element text: the text style derived from an element's style, its font
// slot, padding and alignment, masking, measuring and drawing.
#include "zel/draw/painter.h"
#include "zel/scene/element.h"
#include "zel/scene/style.h"
#include "zel/scene/uictx.h"
#include "zel/scene/widget.h"

namespace widget {
namespace {

using u32 = std::uint32_t;
using i64 = std::int64_t;
using u64 = std::uint64_t;

// The values style::direction is compared with; anything else is treated as no direction and
// becomes 0.
constexpr u32 RTL = 2, LTR = 1;
// These must agree with the text::ALIGN values, since text_align returns either one of them or the
// alignment stored in the style.
constexpr u32 ALIGN_LEFT = 0, ALIGN_CENTRE = 1, ALIGN_RIGHT = 2;

const style::Style* style_of(const element::Element* e) {
    return element::style(e);
}

double s(const uictx::UiContext* ctx, i64 v) {
    return uictx::scale(ctx, v);
}

// The default depends on the element's kind and applies only while the flag is unset. A padding
// explicitly set to 0 stays 0, which caption labels rely on.
double pad_x_px(const uictx::UiContext* ctx, const element::Element* e) {
    const style::Style* st = style_of(e);
    return s(ctx,
             style::value_or(st, style::flag::padding_x, st->padding_x, uictx::default_pad_x(ctx, e->kind)));
}

// The element's icon gap, or the gap metric when it has none, in pixels.
double icon_gap_px(const uictx::UiContext* ctx, const element::Element* e) {
    // Zero means "no gap given", so an element cannot ask for a gap of 0 here: it gets the metric
    // instead.
    const u64 g = element::icon_gap(e);
    return g != 0 ? double(palette::scale(ctx->palette, g)) : s(ctx, uictx::default_icon_gap(ctx));
}

// The element as measured and drawn: itself, or a copy whose text is the
// bullets of its masked text (written into buf, MASK_BYTES long).
const element::Element* shown(const element::Element* e, element::Element* copy, char* buf) {
    // An unmasked element is returned as it is, with copy and buf untouched. For a masked one the
    // result is copy, so the caller must keep both copy and buf alive for as long as it uses the
    // returned pointer.
    if (!element::is_masked(e)) return e;
    *copy = *e;
    // A null text counts as length 0 whatever text_len says.
    element::set_text(copy, buf, mask_password(e->text_ptr, e->text_ptr ? e->text_len : 0, buf, MASK_BYTES));
    return copy;
}

} // namespace

// The element's font size in device pixels. Measuring and drawing both take their size from here,
// which keeps them in step.
double font_px(const uictx::UiContext* ctx, const element::Element* e) {
    const style::Style* st = style_of(e);
    return s(ctx, style::value_or(st, style::flag::font_size, st->font_size, uictx::default_font_size(ctx)));
}

double text_x(const uictx::UiContext* ctx, const element::Element* e) {
    return e->x + pad_x_px(ctx, e);
}

double pad_y(const uictx::UiContext* ctx, const element::Element* e) {
    const style::Style* st = style_of(e);
    return s(ctx,
             style::value_or(st, style::flag::padding_y, st->padding_y, uictx::default_pad_y(ctx, e->kind)));
}

double scale_signed(const uictx::UiContext* ctx, std::int64_t n) {
    // Scaling the magnitude and putting the sign back afterwards keeps -3 and 3 equally far from
    // zero.
    if (n >= 0) return s(ctx, n);
    // The magnitude of INT64_MIN does not fit: one less is as good.
    return -s(ctx, n == INT64_MIN ? INT64_MAX : -n);
}

// Builds the text style step by step, each call taking the previous result. A field whose flag is
// unset leaves what style_init chose for this size. The size is already in pixels, while the
// lengths read from the style are logical and scaled here.
text::TextStyle* text_style(text::TextStyle* out, const uictx::UiContext* ctx, const element::Element* e,
                            double size) {
    const style::Style* st = style_of(e);
    const u32 f = st->set_flags;
    text::TextStyle t = text::style_init(size);
    t = text::style_with_weight(
        &t, u64(style::value_or(st, style::flag::font_weight, st->font_weight, i64(text::NORMAL_WEIGHT))));
    t = text::style_with_italic(&t, u64(style::value_or(st, style::flag::italic, st->italic, 0)));
    if ((f & style::flag::letter_spacing) != 0 && st->letter_spacing != 0)
        t = text::style_with_letter_spacing(&t, scale_signed(ctx, st->letter_spacing));
    if ((f & style::flag::word_spacing) != 0 && st->word_spacing != 0)
        t = text::style_with_word_spacing(&t, scale_signed(ctx, st->word_spacing));
    // Unlike the spacings above, a value of 0 matters here: it turns kerning off, so the flag
    // alone decides.
    if ((f & style::flag::kerning) != 0) t = text::style_with_kerning(&t, st->kerning != 0 ? 1 : 0);
    // A height in pixels wins over the per-mille one. The per-mille height is a share of the size,
    // which is already scaled, so it is not scaled again: size 16 at 1500 gives 24.
    if ((f & style::flag::line_height) != 0) {
        const double lh = st->line_height_px != 0 ? s(ctx, st->line_height_px)
                                                  : size * st->line_height_permille / palette::PER_MILLE;
        t = text::style_with_line_height(&t, lh);
    }
    if ((f & style::flag::outline) != 0 && st->outline_width != 0)
        t = text::style_with_outline(&t, uictx::colour(ctx, st->outline_colour), s(ctx, st->outline_width));
    // Shadow offsets may point left or up, so they need the signed scaling.
    if ((f & style::flag::text_shadow) != 0)
        t = text::style_with_shadow(&t, uictx::colour(ctx, st->text_shadow_colour),
                                    scale_signed(ctx, st->text_shadow_dx),
                                    scale_signed(ctx, st->text_shadow_dy));
    if ((f & style::flag::text_gradient) != 0)
        t = text::style_with_gradient(&t, uictx::colour(ctx, st->text_gradient_colour));
    t = text::style_with_direction(&t, direction(e));
    *out = t;
    return out;
}

// Measures with the font the painter holds now; the style's font slot is not selected here.
double line_height(const uictx::UiContext* ctx, const element::Element* e) {
    text::TextStyle t;
    text_style(&t, ctx, e, font_px(ctx, e));
    return text::line_height(ctx->painter, &t);
}

std::uint32_t direction(const element::Element* e) {
    const u32 d = style::direction(style_of(e));
    return d == RTL || d == LTR ? d : 0;
}

bool is_rtl(const element::Element* e) {
    return direction(e) == RTL;
}

std::uint32_t text_align(const element::Element* e) {
    // This placement centres the text even when the style sets another alignment, so it is tested
    // before the flag.
    if (element::has_content(e) && e->icon_placement == element::icon_above_centred) return ALIGN_CENTRE;
    const style::Style* st = style_of(e);
    if ((st->set_flags & style::flag::align) != 0) return st->align;
    // Labels and text fields start at the reading side; other kinds, such as buttons, centre their
    // text.
    if (e->kind == element::label || e->kind == element::text_field)
        return is_rtl(e) ? ALIGN_RIGHT : ALIGN_LEFT;
    return ALIGN_CENTRE;
}

ttf::FontFace* use_style_font(const uictx::UiContext* ctx, const element::Element* e) {
    // The previous font is returned even when nothing changes, so callers can pass it to
    // restore_font without a test.
    ttf::FontFace* was = painter::font(ctx->painter);
    const style::Style* st = style_of(e);
    const i64 slot = style::value_or(st, style::flag::font_slot, st->font_slot, 0);
    if (slot != 0) {
        // An empty slot leaves the current font in place, and the text is still drawn.
        if (ttf::FontFace* face = painter::font_slot(ctx->painter, u64(slot)))
            painter::set_font(ctx->painter, face);
    }
    return was;
}

// Undoes use_style_font. The painter is shared, so a caller that skips this leaves its font set
// for whatever is drawn next.
void restore_font(const uictx::UiContext* ctx, ttf::FontFace* face) {
    painter::set_font(ctx->painter, face);
}

void measure(const uictx::UiContext* ctx, const element::Element* e, double* w, double* h) {
    // The font must be selected before anything is measured, because text widths and line heights
    // come from the painter's current font.
    ttf::FontFace* was = use_style_font(ctx, e);
    element::Element copy;
    char bullets[MASK_BYTES];
    measure_unmasked(ctx, shown(e, &copy, bullets), w, h);
    restore_font(ctx, was);
}

// Works on the element exactly as given: it neither selects the style's font nor masks the text.
// measure does both first, and a direct caller has to see to them itself.
void measure_unmasked(const uictx::UiContext* ctx, const element::Element* e, double* w, double* h) {
    painter::Painter* p = ctx->painter;
    const double px = pad_x_px(ctx, e), py = pad_y(ctx, e), size = font_px(ctx, e);
    const bool has_text = e->text_len != 0 && e->text_ptr != nullptr;
    double tw = 0, th = 0;
    text::TextStyle t;
    // Without text the sizes stay 0 and t is not filled in, so later uses of t must stay behind
    // has_text.
    if (has_text) {
        text_style(&t, ctx, e, size);
        tw = text::width(p, &t, e->text_ptr, e->text_len);
        th = text::line_height(p, &t);
    }
    double W = tw, H = th; // without content: one line, whatever the line count
    if (element::has_content(e)) {
        double iw = 0, ih = 0;
        uictx::icon_size(ctx, e, &iw, &ih);
        // The gap separates image and text, so an image alone gets none.
        const double gap = has_text ? icon_gap_px(ctx, e) : 0;
        switch (e->icon_placement) {
        case element::icon_only:
            W = iw, H = ih;
            break;
        case element::icon_above:
        case element::icon_above_centred:
            W = iw > tw ? iw : tw;
            H = has_text ? ih + gap + th : ih;
            // The first line is already counted in th. An image 32 high, a gap of 8 and two lines
            // of 20 give 32 + 8 + 20 + 20 = 80.
            if (has_text && element::text_lines(e) > 1)
                H += double(element::text_lines(e) - 1) * text::line_height(p, &t);
            break;
        // Image and text side by side: the widths add up and the taller one sets the height.
        default:
            W = iw + gap + tw;
            H = ih > th ? ih : th;
            break;
        }
    }
    *w = W + 2 * px;
    *h = H + 2 * py;
    // The minimum height applies after the padding is added. Labels are exempt, so they can be as
    // low as their text.
    if (e->kind != element::label) {
        const double least = s(ctx, ctx->palette->metrics[palette::min_height]);
        if (*h < least) *h = least;
    }
}

std::uint64_t height_for_width(const uictx::UiContext* ctx, const element::Element* e,
                               std::uint64_t max_lines, double* h, double width) {
    ttf::FontFace* was = use_style_font(ctx, e);
    // Bullets here too: a masked text's clear text is never measured.
    element::Element copy;
    char bullets[MASK_BYTES];
    const element::Element* m = shown(e, &copy, bullets);
    text::TextStyle t;
    text_style(&t, ctx, m, font_px(ctx, m));
    // Lines are wrapped within the width less the padding at both sides, the same span
    // draw_text_in_box gives to an element without an image.
    u64 lines = m->text_ptr ? text::count_lines(ctx->painter, &t, m->text_ptr, m->text_len, max_lines,
                                                width - 2 * pad_x_px(ctx, m))
                            : 0;
    // Empty text still takes the height of one line. Three lines of 20 with a padding of 6 give
    // 72.
    if (lines == 0) lines = 1;
    *h = double(lines) * text::line_height(ctx->painter, &t) + 2 * pad_y(ctx, m);
    restore_font(ctx, was);
    return lines;
}

// The entry point for drawing text: it selects the font, swaps in the bullets, draws and restores
// the font. Empty text returns before the font is touched, so there is nothing to restore.
void draw_text(const uictx::UiContext* ctx, const element::Element* e) {
    if (e->text_len == 0 || e->text_ptr == nullptr) return;
    ttf::FontFace* was = use_style_font(ctx, e);
    element::Element copy;
    char bullets[MASK_BYTES];
    draw_text_in_box(ctx, shown(e, &copy, bullets));
    restore_font(ctx, was);
}

// Expects the font already selected and a masked text already replaced by bullets, as draw_text
// does.
void draw_text_in_box(const uictx::UiContext* ctx, const element::Element* e) {
    if (e->text_len == 0 || e->text_ptr == nullptr) return;
    painter::Painter* p = ctx->painter;
    const u32 state = element::visual_state(e);
    const palette::ColourRef fallback =
        palette::ref_role(state == element::state_disabled ? palette::text_disabled : palette::text_primary);
    const palette::ColourRef ref = style::text_colour_for_state(style_of(e), state, fallback);
    // A colour reference that cannot be painted, such as "none", hides the text.
    if (!palette::ref_paintable(ref)) return;
    const u32 colour = uictx::colour(ctx, ref);

    const double x = e->x, y = e->y, w = e->w, h = e->h;
    const double size = font_px(ctx, e), px = pad_x_px(ctx, e);
    u64 align = text_align(e);
    // The baseline that centres a single line in the full height; the cases with an image above or
    // with several lines work out their own.
    const double b0 = text::plain_baseline(p, y, h, size);
    text::TextStyle t;
    text_style(&t, ctx, e, size);
    // A label or field of no set direction or alignment stands where its
    // text starts: at the right when the text reads right to left.
    if (align == ALIGN_LEFT && direction(e) == 0 && (style_of(e)->set_flags & style::flag::align) == 0 &&
        text::reads_rtl(p, &t, e->text_ptr, e->text_len))
        align = ALIGN_RIGHT;
    double tx = x + px, tw = w - 2 * px;
    const u64 n = element::text_lines(e);

    if (element::has_content(e)) {
        // The text of such an element may still be set, but it is not drawn, which matches the
        // size measure_unmasked gives.
        if (e->icon_placement == element::icon_only) return;
        const double py = pad_y(ctx, e);
        double ix = 0, iy = 0, iw = 0, ih = 0;
        double lx = 0, lw = 0;
        uictx::layout_content(ctx, e, &ix, &iy, &iw, &ih, x + px, y + py, w - 2 * px, h - 2 * py, &lx, &lw);
        if (e->icon_placement == element::icon_above || e->icon_placement == element::icon_above_centred) {
            // The text box runs from below the image and its gap to the
            // element's bottom.
            const double off = ih + icon_gap_px(ctx, e);
            // No room across: nothing (an unlimited line would spill out).
            if (!(tw > 0)) return;
            // One line is centred in the space below the image. With height 100 and an offset of
            // 40, its middle lies at y + 70.
            if (n <= 1) {
                text::draw_ellipsized(p, &t, colour, e->text_ptr, e->text_len, align, tx,
                                      text::plain_baseline(p, y + off, h - off, size), tw);
            } else {
                // The space below the image is shortened by the lines after the first. With height
                // 100, offset 40 and two lines of 20, the line middles fall at y + 60 and y + 80,
                // so the block is centred on y + 70.
                const double lh = text::line_height(p, &t);
                text::draw_wrapped(p, &t, colour, e->text_ptr, e->text_len, align, tx,
                                   text::plain_baseline(p, y + off, h - off - double(n - 1) * lh, size), tw,
                                   lh, n);
            }
            return;
        }
        // With the image beside the text, only the horizontal span changes; vertically the text is
        // still centred in the whole element.
        tx = lx;
        tw = lw;
    }
    // Tested after the layout, because an image can use up the width that the padding left.
    if (!(tw > 0)) return;
    if (n <= 1) {
        text::draw_ellipsized(p, &t, colour, e->text_ptr, e->text_len, align, tx, b0, tw);
        return;
    }
    // The first baseline centres one line in the element shortened by the
    // other lines, which centres the block.
    const double lh = text::line_height(p, &t);
    // With height 100 and three lines of 20, the first line is centred in 60 pixels, at y + 30;
    // the others follow at y + 50 and y + 70, so the middle of the block is y + 50.
    text::draw_wrapped(p, &t, colour, e->text_ptr, e->text_len, align, tx,
                       text::plain_baseline(p, y, h - double(n - 1) * lh, size), tw, lh, n);
}

} // namespace widget
