// Text drawing: a run's outlines go into the painter's raster and the
// finished coverage is composited; shadow, outline and body are separate
// passes over the same run. Plain runs and shaped lines try the run and
// glyph caches first (text_draw_cache.cpp, text_draw_unite.cpp); this file
// holds the draw entry points and the outline route they fall back to.
#include "zel/draw/canvas.h"
#include "zel/draw/geom.h"
#include "zel/draw/gpu.h"
#include "zel/draw/painter.h"
#include "zel/draw/palette.h"
#include "zel/draw/raster.h"
#include "zel/text/outlinecache.h"
#include "zel/text/shape.h"
#include "zel/text/text.h"
#include "zel/text/text_draw_internal.h"
#include "zel/text/text_state.h"
#include "zel/text/textcache.h"
#include "zel/text/ttf.h"

namespace text {

using namespace draw_internal;

namespace {

// 1/√2 to four places, so a diagonal copy lands about as far out as a straight one: at outline
// width 2 it moves 1.414 on each axis, a distance of 2.
constexpr double DIAGONAL = 0.7071;
constexpr double OUTLINE_DIRS[8][2] = {
    {1, 0},
    {-1, 0},
    {0, 1},
    {0, -1},
    {DIAGONAL, DIAGONAL},
    {-DIAGONAL, DIAGONAL},
    {DIAGONAL, -DIAGONAL},
    {-DIAGONAL, -DIAGONAL},
};
// Gradient colours mix in per mille.
constexpr double MIX_SCALE = 1000.0;
// Gradient cells below this coverage are left alone.
constexpr double GRADIENT_MIN_COVERAGE = 0.001;

bool loaded(const painter::Painter* p) {
    return ttf::face_is_loaded(painter::font(p));
}

// Snaps the horizontal pen only. The baseline keeps its fraction, which the run and glyph caches
// key on.
double round_pen(double v) {
    return double(geom::sat_i64(v + 0.5));
}

} // namespace

// The terms add up, since a run can be outlined, slanted and bold at once. An outline of width 2
// alone gives 3. The one margin goes on all four sides, though slant and bold steps only move ink
// sideways.
double effect_margin(const TextStyle* s) {
    double m = 0.0;
    if (s->outline_on) m += s->outline_width + 1.0;
    if (s->italic) m += ITALIC_SHEAR * s->size;
    if (s->weight >= BOLD_WEIGHT) m += double(BOLD_PASSES) * BOLD_STEP_EM * s->size;
    return m;
}

// y is the baseline. The shadow offset widens both sides whatever its sign, so one box holds
// shadow and body: with x 10, width 100, no margin and shadow_dx -3, the box starts at 7 and is
// 106 wide.
RunBox run_box(const TextStyle* s, double x, double y, double width) {
    const double m = effect_margin(s);
    const double sx = s->shadow_on ? (s->shadow_dx < 0 ? -s->shadow_dx : s->shadow_dx) : 0.0;
    const double sy = s->shadow_on ? (s->shadow_dy < 0 ? -s->shadow_dy : s->shadow_dy) : 0.0;
    return {x - m - sx, y - BOX_ABOVE_EM * s->size - m - sy, width + 2 * m + 2 * sx,
            (BOX_ABOVE_EM + BOX_BELOW_EM) * s->size + 2 * m + 2 * sy};
}

// An index past the table gives no offset instead of reading beyond it.
double outline_dx(std::uint64_t k) {
    return k < 8 ? OUTLINE_DIRS[k][0] : 0.0;
}
double outline_dy(std::uint64_t k) {
    return k < 8 ? OUTLINE_DIRS[k][1] : 0.0;
}

double draw(painter::Painter* p, const TextStyle* s, std::uint32_t colour, const char* text,
            std::uint64_t len, std::uint64_t align, double x, double y, double max_width) {
    if (!painter::is_ok(p) || !loaded(p) || len == 0 || !size_usable(s->size)) return x;
    // The shaped line stays with the painter, so draw_line is handed a glyph range and not the
    // text. A count of zero sends the text down the unshaped route.
    if (std::uint64_t count = shape::shape_text(p, s, text, len)) {
        if (max_width > 0.0) count = shape::index_at(p, s, 0, count, max_width);
        return shape::draw_line(p, s, colour, 0, count, align, x, y, max_width);
    }
    return draw_unshaped(p, s, colour, text, len, align, x, y, max_width);
}

double plain_draw(painter::Painter* p, std::uint32_t colour, const char* text, std::uint64_t len,
                  std::uint64_t align, double x, double y, double max_width, double size) {
    const TextStyle s = style_init(size);
    return draw(p, &s, colour, text, len, align, x, y, max_width);
}

double draw_unshaped(painter::Painter* p, const TextStyle* s, std::uint32_t colour, const char* text,
                     std::uint64_t len, std::uint64_t align, double x, double y, double max_width) {
    if (!painter::is_ok(p) || !loaded(p) || len == 0 || !size_usable(s->size)) return x;
    if (max_width > 0.0) {
        // Cut before measuring, so that the width, and the alignment worked out from it, belong to
        // the text actually drawn.
        len = index_at(p, s, text, len, max_width);
        if (len == 0) return x;
    }
    const double w = width(p, s, text, len);
    // With max_width 100 and a run 40 wide, centring moves x by 30 and right alignment by 60. With
    // max_width 0 the same sums centre the run on x or end it there.
    if (align == ALIGN_CENTRE)
        x += (max_width - w) / 2.0;
    else if (align == ALIGN_RIGHT)
        x += max_width - w;
    // Rounded after aligning, so plain runs reach the caches at a whole horizontal pen and can
    // share entries across positions.
    return draw_run(p, s, colour, text, len, false, round_pen(x), y, w);
}

double draw_run(painter::Painter* p, const TextStyle* s, std::uint32_t colour, const char* text,
                std::uint64_t len, bool shaped, double x, double y, double width) {
    if (!size_usable(s->size)) return x;
    // Once the size is accepted, every exit returns this pen, drawn or not, so text that follows
    // keeps its place when a run is clipped away or its raster cannot start.
    const double end = x + width;
    const RunBox box = run_box(s, x, y, width);
    canvas::Canvas* c = painter::canvas(p);
    if (!c) return end;
    if (gpu::GpuRenderer* g = gpu::of_canvas(c)) {
        gpu_draw_run(g, p, s, colour, text, len, x, y, width, &box, shaped);
        return end;
    }
    if (box_outside_clip(c, box.x0, box.y0, box.x0 + box.w, box.y0 + box.h)) return end;
    // A cache entry holds a single coverage blended in one ink, so runs with shadow, outline or
    // gradient skip the caches. A false result means nothing was drawn and the outline route takes
    // over.
    if (shaped && !s->shadow_on && !s->outline_on && !s->gradient_on && textcache::run_cache_on() &&
        draw_shaped_via_run_cache(p, s, colour, x, y, &box))
        return end;
    if (!shaped && !s->shadow_on && !s->outline_on && !s->gradient_on) {
        if (textcache::run_cache_on()) {
            // The first route keys on the pen's fraction and refuses runs whose padded box leaves
            // the canvas; the second takes those under their exact pen. The first also tries the
            // glyph cache itself, hence the else below.
            if (draw_via_run_cache(p, s, colour, text, len, x, y, &box) ||
                draw_placed_via_run_cache(p, s, colour, text, len, x, y, &box))
                return end;
        } else if (textcache::glyph_cache_on()) {
            if (draw_via_glyph_cache(p, s, colour, text, len, true, x, y, &box, nullptr)) return end;
        }
    }
    double ox = 0, oy = 0;
    if (!begin_box(p, s, &box, true, &ox, &oy)) return end;
    raster::Raster* r = &p->shape_raster;
    // Passes go from back to front. Each is composited before the raster is begun again; otherwise
    // its coverage would run into the next pass and take that pass's colour.
    if (s->shadow_on) {
        raster_text(p, s, shaped, text, len, x, y, s->shadow_dx, s->shadow_dy);
        raster::finish(r);
        composite(p, s->shadow_colour, ox, oy);
        if (!begin_box(p, s, &box, true, &ox, &oy)) return end;
    }
    if (s->outline_on && s->outline_width > 0.0) {
        // All eight copies gather in one raster and are composited once, so where they overlap the
        // outline colour is not blended repeatedly.
        for (std::uint64_t k = 0; k < 8; ++k)
            raster_text(p, s, shaped, text, len, x, y, outline_dx(k) * s->outline_width,
                        outline_dy(k) * s->outline_width);
        raster::finish(r);
        composite(p, s->outline_colour, ox, oy);
        if (!begin_box(p, s, &box, true, &ox, &oy)) return end;
    }
    raster_text(p, s, shaped, text, len, x, y, 0.0, 0.0);
    if (!s->gradient_on) {
        // Only a solid body is gamma corrected, by the class of its ink; shadow, outline and
        // gradient use the plain finish.
        gamma_finish(r, gamma_class(painter::default_alpha(colour)));
        composite(p, colour, ox, oy);
    } else {
        raster::finish(r);
        ttf::FontFace* f = painter::font(p);
        composite_gradient(p, colour, s->gradient_colour, ox, oy, y - ttf::ascent_px(f, s->size),
                           y + ttf::descent_px(f, s->size));
    }
    return end;
}

// For a shaped run, text and len are ignored: the glyphs come from the painter's current shaped
// line, which must still be the one being drawn.
void raster_text(painter::Painter* p, const TextStyle* s, bool shaped, const char* text, std::uint64_t len,
                 double x, double y, double dx, double dy) {
    if (shaped)
        shape::raster_line(p, s, x, y, dx, dy);
    else
        raster_run(p, s, text, len, x, y, dx, dy);
}

void raster_run(painter::Painter* p, const TextStyle* s, const char* text, std::uint64_t len, double x,
                double y, double dx, double dy) {
    ttf::FontFace* face = painter::font(p);
    // Font units to pixels: size 16 in a face of 2048 units per em gives 0.0078125.
    const double scale = s->size / ttf::units_per_em(face);
    double pen = x + dx;
    const double baseline = y + dy;
    // The advances the run was just measured with, when it was: the very
    // values advance() gives.
    const double* measured = measured_advances(p, s, text, len);
    // pos counts bytes and count code points, because the measured advances hold one value per
    // code point. A two-byte character moves pos by 2 and count by 1.
    for (std::uint64_t pos = 0, count = 0; pos < len; ++count) {
        std::uint64_t n = 1;
        const std::uint32_t cp = decode(text, len, pos, &n);
        raster_glyph(p, s, face, ttf::glyph_index(face, cp), pen, baseline, scale, true);
        pen += measured ? measured[count] : advance(p, s, cp, next_code_point(text, len, pos, n));
        pos += n;
    }
}

// Bold is made by rendering the same outline several times into one raster, each copy a step
// further right; slant is a shear given to the renderer. Runs drawn from outlines pass kept as
// true, glyph-cache cells pass false.
void raster_glyph(painter::Painter* p, const TextStyle* s, ttf::FontFace* face, std::uint32_t glyph, double x,
                  double y, double scale, bool kept) {
    const double shear = s->italic ? ITALIC_SHEAR : 0.0;
    const bool bold = s->weight >= BOLD_WEIGHT;
    const std::uint64_t passes = bold ? BOLD_PASSES : 1;
    const double step = bold ? BOLD_STEP_EM * s->size : 0.0;
    const auto render = kept ? outlinecache::render_kept : outlinecache::render;
    for (std::uint64_t i = 0; i < passes; ++i)
        render(face, glyph, &p->shape_raster, p->glyph_scratch, painter::GLYPH_SCRATCH_BYTES,
               x + double(i) * step, y, scale, shear);
}

// Uses whatever the shape raster holds, so it must be finished first, and ox and oy must come from
// the begin that started it.
void composite(painter::Painter* p, std::uint32_t colour, double ox, double oy) {
    painter::fill_raster(p, &p->shape_raster, whole(ox), whole(oy), colour);
}

void composite_gradient(painter::Painter* p, std::uint32_t top, std::uint32_t bottom, double ox, double oy,
                        double y_top, double y_bottom) {
    canvas::Canvas* c = painter::canvas(p);
    raster::Raster* r = &p->shape_raster;
    const std::int64_t tx = whole(ox), ty = whole(oy);
    const std::uint64_t x0 = raster::span_x0(r), x1 = raster::span_x1(r);
    for (std::uint64_t row = raster::span_y0(r); row < raster::span_y1(r); ++row) {
        const double py = oy + double(row);
        // With y_top 10 and y_bottom 30, a row at 15 gives 0.25, or 250 per mille of the bottom
        // colour. Rows outside the range are clamped to an end colour, and an empty range takes
        // the top colour without dividing by zero.
        double t = y_bottom > y_top ? (py - y_top) / (y_bottom - y_top) : 0.0;
        t = geom::clamp(t, 0.0, 1.0);
        const std::uint32_t k = palette::opaque(palette::mix_rgb(top, bottom, std::uint64_t(t * MIX_SCALE)));
        const double* cov = raster::row(r, row);
        for (std::uint64_t col = x0; col < x1; ++col)
            if (cov[col] > GRADIENT_MIN_COVERAGE)
                canvas::plot(c, std::uint64_t(tx + std::int64_t(col)), std::uint64_t(ty + std::int64_t(row)),
                             k, cov[col]);
    }
}

} // namespace text
