/*
 * Draws a line of text and hit-tests elements under the matrix on top of a transform stack. Text
 * is laid out in untransformed coordinates, then its glyphs are rendered through the matrix into
 * one mask, which is filled with the colour at the end. Font access goes through a replaceable
 * table of functions shared by the whole program, so a change to it affects later draws
 * everywhere. Hit tests refuse disabled elements and pass the element's rectangle and the stack on
 * to the point test.
 */
#include "zel/scene/xform_element.h"

#include "runtime/rt.h"
#include "zel/draw/geom.h"
#include "zel/draw/painter.h"
#include "zel/scene/element.h"
#include "zel/text/glyph.h"
#include "zel/text/text.h"
#include "zel/text/ttf.h"

namespace xform {

namespace {

constexpr std::uint64_t SCRATCH_BYTES = painter::GLYPH_SCRATCH_BYTES;

bool render_glyph_default(ttf::FontFace* face, std::uint32_t glyph, raster::Raster* r, std::uint8_t* scratch,
                          std::uint64_t bytes, std::uint32_t depth, double ox, double oy, double scale,
                          double xx, double yx, double xy, double yy, double dx, double dy) {
    return ttf::render_glyph(face, glyph, r, scratch, bytes, depth, ox, oy, scale, xx, yx, xy, yy, dx, dy);
}

// The entries are matched by position, so their order must follow the members of FontOps.
const FontOps DEFAULT_OPS = {
    ttf::face_is_loaded, ttf::units_per_em,    ttf::glyph_index,  render_glyph_default, ttf::advance_px,
    ttf::kern_px,        text::plain_index_at, text::plain_width, text::plain_ascent,   text::plain_descent,
};
FontOps g_ops = DEFAULT_OPS;

} // namespace

void set_font_ops(const FontOps* ops) {
    // Starting from the defaults means a partly filled table replaces only its own entries and
    // nothing lingers from an earlier call. Null restores all defaults.
    g_ops = DEFAULT_OPS;
    if (!ops) return;
    if (ops->face_is_loaded) g_ops.face_is_loaded = ops->face_is_loaded;
    if (ops->units_per_em) g_ops.units_per_em = ops->units_per_em;
    if (ops->glyph_index) g_ops.glyph_index = ops->glyph_index;
    if (ops->render_glyph) g_ops.render_glyph = ops->render_glyph;
    if (ops->advance_px) g_ops.advance_px = ops->advance_px;
    if (ops->kern_px) g_ops.kern_px = ops->kern_px;
    if (ops->plain_index_at) g_ops.plain_index_at = ops->plain_index_at;
    if (ops->plain_width) g_ops.plain_width = ops->plain_width;
    if (ops->plain_ascent) g_ops.plain_ascent = ops->plain_ascent;
    if (ops->plain_descent) g_ops.plain_descent = ops->plain_descent;
}

// Returns the untransformed x where the text ends, or x itself when there is nothing to lay out.
double draw_text(painter::Painter* p, const XformStack* s, std::uint32_t colour, const char* text,
                 std::uint64_t len, std::uint32_t align, double x, double baseline, double max_width,
                 double size) {
    // The negated comparisons also turn away a NaN size or width.
    if (!p || !text || len == 0 || !(size > 0.0) || !(max_width > 0.0)) return x;
    ttf::FontFace* face = painter::font(p);
    if (!g_ops.face_is_loaded(face)) return x;
    geom::Affine top_matrix;
    const geom::Affine* m = top(&top_matrix, s);
    // A matrix with determinant 0 flattens the text to a line or a point, so nothing would be
    // visible.
    if (geom::affine_determinant(m) == 0.0) return x;
    // Text too long for max_width is cut at this byte count, without an ellipsis.
    std::uint64_t n = g_ops.plain_index_at(p, text, len, size, max_width);
    if (n > len) n = len;
    if (n == 0) return x;
    const double tw = g_ops.plain_width(p, text, n, size);
    double xs = x;
    // With x 10, max_width 100 and text 40 wide, centred text starts at 40 and right-aligned text
    // at 70.
    if (align == align_centre)
        xs = x + (max_width - tw) / 2.0;
    else if (align == align_right)
        xs = x + max_width - tw;
    const double asc = g_ops.plain_ascent(p, size), desc = g_ops.plain_descent(p, size);
    MaskRaster mr;
    // The text's box is grown by one unit on each side, leaving room for edges that spill a little
    // past the measured size.
    mask_begin_rect(&mr, p, m, xs - 1.0, baseline - asc - 1.0, tw + 2.0, asc + desc + 2.0);
    // From here on a failure still returns the text's end, so a caller placing something after it
    // gets the same position as if it had been drawn.
    if (!mr.ok) return xs + tw;
    auto* scratch = static_cast<std::uint8_t*>(rt::mem_alloc(SCRATCH_BYTES));
    if (!scratch) {
        mask_free(&mr);
        return xs + tw;
    }
    const double scale = size / g_ops.units_per_em(face);
    double pen = xs;
    for (std::uint64_t i = 0; i < n;) {
        std::uint64_t L = 1;
        const std::uint32_t cp = utf8_decode(text, n, i, &L);
        // A default-ignorable character draws nothing and takes no room,
        // whatever the face maps it to.
        if (glyph::is_zero_width(cp)) {
            i += L;
            continue;
        }
        const std::uint32_t glyph = g_ops.glyph_index(face, cp);
        const double ox = geom::affine_apply_x(m, pen, baseline);
        const double oy = geom::affine_apply_y(m, pen, baseline);
        // The origin is transformed, and the glyph's shape gets the matrix without its
        // translation. The two mixed terms change sign because font outlines have y pointing up,
        // while here the top of the text is at baseline - asc, so y points down.
        g_ops.render_glyph(face, glyph, &mr.raster, scratch, SCRATCH_BYTES, 0, ox, oy, scale, m->a,
                           0.0 - m->b, 0.0 - m->c, m->d, 0.0, 0.0);
        double advance = g_ops.advance_px(face, cp, size);
        // Kerning needs a following character within the part that is drawn; the last one gets its
        // plain advance.
        if (i + L < n) {
            std::uint64_t L2 = 1;
            const std::uint32_t next = utf8_decode(text, n, i + L, &L2);
            advance += g_ops.kern_px(face, cp, next, size);
        }
        pen += advance;
        i += L;
    }
    // One fill for the whole line, so the colour is applied once even where glyphs overlap.
    mask_fill(p, &mr, colour);
    rt::mem_free(scratch, SCRATCH_BYTES);
    return xs + tw;
}

bool hit_rect(const XformStack* s, const element::Element* e, double px, double py) {
    if (!e || element::is_disabled(e)) return false;
    return point_in_rect(s, element::x(e), element::y(e), element::w(e), element::h(e), px, py);
}

bool hit_callback(const XformHitContext* ctx, const element::Element* e, double px, double py) {
    if (!e) return false;
    // The context describes one element only. For other elements, or without a context, the plain
    // untransformed test applies.
    if (!ctx || ctx->element != e) return element::contains(e, px, py);
    return hit_rect(ctx->stack, e, px, py);
}

} // namespace xform
