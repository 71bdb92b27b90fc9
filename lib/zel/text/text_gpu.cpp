// Text on a canvas with a GPU renderer: each glyph is rasterised once into
// the renderer's atlas, at quarter-pixel phases in both directions, and
// drawn as a quad; a gradient is applied per quad by the renderer. The
// outline pass is still rasterised here and sent as one coverage quad. No
// renderer is attached in this system, so this path is never taken there.
#include <cstring>

#include "zel/draw/canvas.h"
#include "zel/draw/geom.h"
#include "zel/draw/gpu.h"
#include "zel/draw/painter.h"
#include "zel/draw/palette.h"
#include "zel/draw/raster.h"
#include "zel/text/shape.h"
#include "zel/text/text.h"
#include "zel/text/ttf.h"

namespace text {

namespace {

// Draws a text run as quads cut from the glyph atlas. gpu_draw_run drops a run outside the clip,
// then lays down shadow, outline and body in that order. Each glyph pass goes through
// gpu_run_glyphs, which walks shaped glyphs or code points and hands gpu_glyph one pen at a time.
// Glyph misses and the outline pass share the painter's shape_raster, so one use must be finished
// before the next begins.
std::uint32_t decode(const char* text, std::uint64_t len, std::uint64_t pos, std::uint64_t* n) {
    return painter::utf8_decode(reinterpret_cast<const std::uint8_t*>(text), len, pos, n);
}

// The size enters the atlas key as its exact bit pattern, so two sizes share a glyph only when
// their bits are identical. The copy through memcpy avoids reading a double through an integer
// pointer.
std::uint64_t bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// A pen coordinate as a whole pixel and a quarter-pixel phase; a phase that
// rounds up to a whole step moves to the next pixel.
void quarter(double v, double* whole_px, std::uint64_t* q) {
    *whole_px = geom::floor(v);
    *q = std::uint64_t((v - *whole_px) * double(gpu::ATLAS_PHASES) + 0.5);
    // With four phases, 10.3 gives 10 and phase 1, while 10.9 scales to 4.1 and so becomes 11 and
    // phase 0.
    if (*q >= gpu::ATLAS_PHASES) {
        *q = 0;
        *whole_px += 1.0;
    }
}

} // namespace

// Draws one glyph, rasterising it first if the atlas lacks it. When the raster or the atlas
// refuses, this glyph is left out and the caller goes on with the next.
void gpu_glyph(gpu::GpuRenderer* g, painter::Painter* p, const TextStyle* s, ttf::FontFace* face,
               std::uint32_t glyph, std::uint32_t colour, double x, double y, double scale, double y_top,
               double y_bottom, bool gradient, std::uint32_t bottom_colour) {
    double fx = 0, fy = 0;
    std::uint64_t qx = 0, qy = 0;
    quarter(x, &fx, &qx);
    quarter(y, &fy, &qy);
    gpu::GlyphAtlasKey key;
    gpu::glyph_key_clear(&key);
    // Colour reaches the key only through its gamma class, so colours of one class share a copy. A
    // gradient has no single colour and takes class 0.
    const std::uint64_t cls = gradient ? 0 : gamma_class(colour);
    key.w[0] = gpu::GLYPH_KEY_KIND;
    key.w[1] = std::uint64_t(reinterpret_cast<std::uintptr_t>(face));
    key.w[2] = glyph;
    key.w[3] = bits(s->size);
    // The shifts bind tighter than the ors, so italic and class are moved to their places before
    // the fields are joined.
    key.w[4] = s->weight | s->italic << gpu::KEY_ITALIC_SHIFT | cls << gpu::KEY_GAMMA_SHIFT;
    key.w[5] = qy << gpu::KEY_PHASE_Y_SHIFT | qx;
    const std::int64_t pen_x = geom::sat_i64(fx), pen_y = geom::sat_i64(fy);
    const gpu::AtlasEntry* e = gpu::atlas_find(g, &key);
    if (!e) {
        // At size 16 the cell is 70 by 54 pixels. Its origin lies 18 left of and 34 above the pen,
        // leaving 52 to the right and 20 below.
        std::uint64_t cw = std::uint64_t(4.0 * s->size + 6.0);
        std::uint64_t ch = std::uint64_t(3.0 * s->size + 6.0);
        if (cw > p->max_w) cw = p->max_w;
        if (ch > p->max_h) ch = p->max_h;
        // Whole-pixel cell origin, so the atlas copy lands where it was drawn.
        const double ox = geom::floor(fx - s->size - 2.0);
        const double oy = geom::floor(fy - 2.0 * s->size - 2.0);
        raster::Raster* r = &p->shape_raster;
        if (!raster::begin(r, cw, ch, ox, oy)) return;
        // The glyph is drawn at the rounded phase, not at the exact pen (10.3 is drawn at 10.25),
        // so the copy suits every later pen with the same key.
        raster_glyph(p, s, face, glyph, fx + double(qx) / double(gpu::ATLAS_PHASES),
                     fy + double(qy) / double(gpu::ATLAS_PHASES), scale, false);
        // The correction is baked into the stored coverage, which is why the class is part of the
        // key.
        gamma_finish(r, cls);
        // Both the cell origin and the pen are handed over, because a later hit gives draw_glyph
        // only its own pen.
        e = gpu::atlas_insert(g, &key, r, geom::sat_i64(ox), geom::sat_i64(oy), pen_x, pen_y);
        if (!e) return;
    }
    gpu::draw_glyph(g, e, pen_x, pen_y, colour, gradient, y_top, y_bottom, bottom_colour);
}

void gpu_run_glyphs(gpu::GpuRenderer* g, painter::Painter* p, const TextStyle* s, bool shaped,
                    const char* text, std::uint64_t len, double x, double y, double dx, double dy,
                    double y_top, double y_bottom, std::uint32_t colour, bool gradient,
                    std::uint32_t bottom_colour) {
    ttf::FontFace* face = painter::font(p);
    const double scale = s->size / ttf::units_per_em(face);
    x += dx;
    y += dy;
    if (shaped) {
        const shape::ShapingArena* a = p->shaping->arena;
        // The shaped route reads the glyphs and positions left in the painter's arena, not the
        // text, so this run must be the one shaped last.
        for (std::uint64_t v = 0; v < p->shaping->visual_count; ++v) {
            const std::uint32_t c = a->visible[v];
            gpu_glyph(g, p, s, face, a->glyphs[c], colour, x + a->x_positions[c], y, scale, y_top, y_bottom,
                      gradient, bottom_colour);
        }
        return;
    }
    double pen = x;
    for (std::uint64_t pos = 0; pos < len;) {
        std::uint64_t n = 1;
        const std::uint32_t cp = decode(text, len, pos, &n);
        gpu_glyph(g, p, s, face, ttf::glyph_index(face, cp), colour, pen, y, scale, y_top, y_bottom, gradient,
                  bottom_colour);
        // The following code point is looked up from pos and n, so this must come before pos moves
        // on.
        pen += advance(p, s, cp, next_code_point(text, len, pos, n));
        pos += n;
    }
}

void gpu_draw_run(gpu::GpuRenderer* g, painter::Painter* p, const TextStyle* s, std::uint32_t colour,
                  const char* text, std::uint64_t len, double x, double y, double, const RunBox* box,
                  bool shaped) {
    const canvas::Canvas* c = painter::canvas(p);
    // The box grows by one font size on each side, so ink hanging slightly over it is not culled.
    // At size 16, a box from 100 to 150 is tested as 84 to 166.
    const double x0 = box->x0 - s->size, y0 = box->y0 - s->size;
    const double x1 = box->x0 + box->w + s->size, y1 = box->y0 + box->h + s->size;
    if (canvas::clip_x0(c) >= x1 || x0 >= canvas::clip_x1(c) || canvas::clip_y0(c) >= y1 ||
        y0 >= canvas::clip_y1(c))
        return;
    const std::uint32_t body = painter::default_alpha(colour);
    if (!s->shadow_on && !s->outline_on && !s->gradient_on) {
        gpu_run_glyphs(g, p, s, shaped, text, len, x, y, 0.0, 0.0, 0.0, 0.0, body, false, 0);
        return;
    }
    if (s->shadow_on)
        gpu_run_glyphs(g, p, s, shaped, text, len, x, y, s->shadow_dx, s->shadow_dy, 0.0, 0.0,
                       painter::default_alpha(s->shadow_colour), false, 0);
    if (s->outline_on && s->outline_width > 0.0) {
        double ox = 0, oy = 0;
        if (painter::begin_shape_ex(p, &ox, &oy, true, box->x0, box->y0, box->w, box->h, s->size)) {
            // The eight shifted copies gather in one raster and go out as one coverage, so where
            // they overlap the outline colour is not blended repeatedly.
            for (std::uint64_t k = 0; k < 8; ++k)
                raster_text(p, s, shaped, text, len, x, y, outline_dx(k) * s->outline_width,
                            outline_dy(k) * s->outline_width);
            raster::finish(&p->shape_raster);
            gpu::draw_coverage(g, &p->shape_raster, geom::sat_i64(ox), geom::sat_i64(oy), s->outline_colour);
        }
    }
    if (s->gradient_on) {
        ttf::FontFace* f = painter::font(p);
        // The colour range spans the line from ascent to descent and is the same for each glyph,
        // so the gradient does not restart with the glyph's height.
        gpu_run_glyphs(g, p, s, shaped, text, len, x, y, 0.0, 0.0, y - ttf::ascent_px(f, s->size),
                       y + ttf::descent_px(f, s->size), palette::opaque(colour), true,
                       palette::opaque(s->gradient_colour));
    } else {
        gpu_run_glyphs(g, p, s, shaped, text, len, x, y, 0.0, 0.0, 0.0, 0.0, body, false, 0);
    }
}

} // namespace text
