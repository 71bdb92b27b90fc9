// The cache routes of text drawing: a plain run from the run cache under
// its pen's fraction, or at the canvas's edge under its exact pen (placed);
// a shaped line under its glyph list; and a run assembled from the glyph
// cache, whose glyphs are found or rasterised in their own cells.
#include <cstring>

#include "zel/draw/canvas.h"
#include "zel/draw/geom.h"
#include "zel/draw/painter.h"
#include "zel/draw/raster.h"
#include "zel/text/shape.h"
#include "zel/text/text.h"
#include "zel/text/text_draw_internal.h"
#include "zel/text/text_state.h"
#include "zel/text/textcache.h"
#include "zel/text/ttf.h"

namespace text {

using namespace draw_internal;

namespace {

// Style bits of the cache keys.
constexpr int KEY_ITALIC_SHIFT = 16, KEY_KERNING_SHIFT = 24, KEY_DIRECTION_SHIFT = 32, KEY_GAMMA_SHIFT = 40,
              PHASE_Y_SHIFT = 8;

std::uint64_t bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// A pen fraction in phases of 1/steps, wrapping a full step to the next pixel.
void phase_of(double v, std::uint64_t steps, double* whole_px, std::uint64_t* q) {
    *whole_px = geom::floor(v);
    *q = textcache::phase(v - *whole_px, steps);
    if (*q >= steps) {
        *q = 0;
        *whole_px += 1.0;
    }
}

} // namespace

// A shaped run's cache text, in words: the face's open (its serial, so
// that other bytes opened at its address make another), the raster box
// (origin bits and size) and the glyph count, then each visible glyph with
// the bits of its position. Longer runs are drawn without the cache.
constexpr std::uint64_t SHAPED_HEAD_WORDS = 6, SHAPED_MAX_GLYPHS = 256;

// The painter's shaped line through the run cache: an entry holds exactly
// the coverage this raster box, pen and glyph list give, so a hit
// composites what a fresh rasterisation would. A line takes its entry when
// it is missed again, as a plain run does: one whose text changes at every
// draw would only copy its cells out and evict others.
bool draw_internal::draw_shaped_via_run_cache(painter::Painter* p, const TextStyle* s, std::uint32_t colour,
                                              double x, double y, const RunBox* b) {
    const shape::Shaping* sh = p->shaping;
    if (!sh || sh->visual_count > SHAPED_MAX_GLYPHS) return false;
    double ox = 0, oy = 0;
    std::uint64_t bw = 0, bh = 0;
    if (!painter::shape_box(p, &ox, &oy, &bw, &bh, true, b->x0, b->y0, b->w, b->h, s->size)) return false;
    ttf::FontFace* face = painter::font(p);
    const shape::ShapingArena* a = sh->arena;
    std::uint64_t words[SHAPED_HEAD_WORDS + 2 * SHAPED_MAX_GLYPHS];
    words[0] = face->serial;
    words[1] = bits(ox);
    words[2] = bits(oy);
    words[3] = bw;
    words[4] = bh;
    words[5] = sh->visual_count;
    std::uint64_t* w = words + SHAPED_HEAD_WORDS;
    for (std::uint64_t v = 0; v < sh->visual_count; ++v) {
        const std::uint32_t c = a->visible[v];
        *w++ = a->glyphs[c];
        *w++ = bits(a->x_positions[c]);
    }
    const char* text = reinterpret_cast<const char*>(words);
    const std::uint64_t len = std::uint64_t(w - words) * sizeof words[0];
    const std::uint32_t ink = painter::default_alpha(colour);
    const std::uint64_t cls = gamma_class(ink);
    textcache::TextRunKey key;
    textcache::key_init(&key, textcache::RUN_KIND_SHAPED);
    key.w[1] = std::uint64_t(reinterpret_cast<std::uintptr_t>(face));
    key.w[2] = bits(s->size);
    key.w[3] = s->weight | s->italic << KEY_ITALIC_SHIFT | cls << KEY_GAMMA_SHIFT;
    key.w[6] = bits(x);
    key.w[7] = bits(y);
    canvas::Canvas* c = painter::canvas(p);
    if (const textcache::TextRunEntry* e = textcache::run_find(&key, text, len))
        return textcache::run_blit(c, e, 0, 0, ink);
    raster::Raster* r = &p->shape_raster;
    if (!raster::begin(r, bw, bh, ox, oy)) return false;
    shape::raster_line(p, s, x, y, 0.0, 0.0);
    gamma_finish(r, cls);
    if (textcache::run_seen(&key, text, len)) textcache::run_insert(&key, text, len, r, 0, 0, ox, oy);
    composite(p, colour, ox, oy);
    return true;
}

// A placed run's cache text, in words: the face's open, the gamma settings
// and the raster box (origin bits and size), then the text. Longer texts
// are drawn without the cache.
constexpr std::uint64_t PLACED_HEAD_WORDS = 7, PLACED_MAX_BYTES = 1024;

// A plain run the run cache's own key cannot take, as its padded box
// leaves the canvas (an entry kept relative to the pen could be cut): the
// outline route's coverage under the run's exact pen and raster box, with
// what else its rasterisation reads (face, style, gamma). A hit therefore
// composites exactly what rasterising it again would; the entry is made at
// once, so that a label the bar paints at its edge on every frame is
// composited from its second paint on. False when the box or raster cannot
// be had, or the text is too long: the outline route then runs as before.
bool draw_internal::draw_placed_via_run_cache(painter::Painter* p, const TextStyle* s, std::uint32_t colour,
                                              const char* text, std::uint64_t len, double x, double y,
                                              const RunBox* b) {
    if (len > PLACED_MAX_BYTES) return false;
    double ox = 0, oy = 0;
    std::uint64_t bw = 0, bh = 0;
    if (!painter::shape_box(p, &ox, &oy, &bw, &bh, true, b->x0, b->y0, b->w, b->h, s->size)) return false;
    ttf::FontFace* face = painter::font(p);
    std::uint64_t words[PLACED_HEAD_WORDS + PLACED_MAX_BYTES / sizeof(std::uint64_t)];
    words[0] = face->serial;
    words[1] = bits(gamma());
    words[2] = bits(contrast());
    words[3] = bits(ox);
    words[4] = bits(oy);
    words[5] = bw;
    words[6] = bh;
    std::memcpy(words + PLACED_HEAD_WORDS, text, len);
    const char* key_text = reinterpret_cast<const char*>(words);
    const std::uint64_t key_len = PLACED_HEAD_WORDS * sizeof words[0] + len;
    const std::uint32_t ink = painter::default_alpha(colour);
    const std::uint64_t cls = gamma_class(ink);
    textcache::TextRunKey key;
    textcache::key_init(&key, textcache::RUN_KIND_PLACED);
    key.w[1] = std::uint64_t(reinterpret_cast<std::uintptr_t>(face));
    key.w[2] = bits(s->size);
    key.w[3] = s->weight | s->italic << KEY_ITALIC_SHIFT | s->kerning << KEY_KERNING_SHIFT |
               std::uint64_t(s->direction) << KEY_DIRECTION_SHIFT | cls << KEY_GAMMA_SHIFT;
    key.w[4] = bits(s->letter_spacing);
    key.w[5] = bits(s->word_spacing);
    key.w[6] = bits(x);
    key.w[7] = bits(y);
    canvas::Canvas* c = painter::canvas(p);
    if (const textcache::TextRunEntry* e = textcache::run_find(&key, key_text, key_len))
        return textcache::run_blit(c, e, 0, 0, ink);
    raster::Raster* r = &p->shape_raster;
    if (!raster::begin(r, bw, bh, ox, oy)) return false;
    raster_text(p, s, false, text, len, x, y, 0.0, 0.0);
    gamma_finish(r, cls);
    textcache::run_insert(&key, key_text, key_len, r, 0, 0, ox, oy);
    composite(p, colour, ox, oy);
    return true;
}

bool draw_via_run_cache(painter::Painter* p, const TextStyle* s, std::uint32_t colour, const char* text,
                        std::uint64_t len, double x, double y, const RunBox* box) {
    canvas::Canvas* c = painter::canvas(p);
    // The box padded as the raster would be, so a cached run is never cut.
    const double pl = box->x0 - s->size, pr = box->x0 + box->w + s->size;
    const double pt = box->y0 - s->size, pb = box->y0 + box->h + s->size;
    if (pl < 0.0 || pr > double(canvas::width(c))) return false;
    const std::uint64_t cls = gamma_class(colour);
    textcache::TextRunKey key;
    textcache::key_init(&key, textcache::RUN_KIND_TEXT);
    key.w[1] = std::uint64_t(reinterpret_cast<std::uintptr_t>(painter::font(p)));
    key.w[2] = bits(s->size);
    key.w[3] = s->weight | s->italic << KEY_ITALIC_SHIFT | s->kerning << KEY_KERNING_SHIFT |
               std::uint64_t(s->direction) << KEY_DIRECTION_SHIFT | cls << KEY_GAMMA_SHIFT;
    key.w[4] = bits(s->letter_spacing);
    key.w[5] = bits(s->word_spacing);
    const double fx = geom::floor(x), fy = geom::floor(y);
    key.w[6] = bits(x - fx);
    key.w[7] = bits(y - fy);
    if (const textcache::TextRunEntry* e = textcache::run_find(&key, text, len))
        return textcache::run_blit(c, e, whole(fx), whole(fy), painter::default_alpha(colour));
    if (pt < 0.0 || pb > double(canvas::height(c))) return false;
    if (box_outside_clip(c, pl, pt, pr, pb)) return true;
    if (textcache::glyph_cache_on() && draw_via_glyph_cache(p, s, colour, text, len, false, x, y, box, &key))
        return true;
    double ox = 0, oy = 0;
    if (!begin_box(p, s, box, false, &ox, &oy)) return false;
    raster::Raster* r = &p->shape_raster;
    raster_text(p, s, false, text, len, x, y, 0.0, 0.0);
    gamma_finish(r, cls);
    textcache::run_insert(&key, text, len, r, whole(fx), whole(fy), ox, oy);
    composite(p, colour, ox, oy);
    return true;
}

bool draw_via_glyph_cache(painter::Painter* p, const TextStyle* s, std::uint32_t colour, const char* text,
                          std::uint64_t len, bool clip_test, double x, double y, const RunBox* box,
                          const void* key) {
    std::int64_t baseline = 0;
    const std::uint64_t n = assemble_glyphs(p, s, text, len, x, y, &baseline);
    if (n == 0) return false;
    if (key && unite_into_run_cache(p, s, colour, text, len, clip_test, x, y, box,
                                    static_cast<const textcache::TextRunKey*>(key), n, baseline))
        return true;
    double ox = 0, oy = 0;
    if (!begin_box(p, s, box, clip_test, &ox, &oy)) return false;
    raster::Raster* r = &p->shape_raster;
    for (std::uint64_t i = 0; i < n; ++i)
        textcache::glyph_blit(g_text.glyphs[i], r, whole(ox), whole(oy), g_text.glyph_x[i], baseline);
    gamma_apply(r, gamma_class(colour));
    if (key)
        textcache::run_insert(static_cast<const textcache::TextRunKey*>(key), text, len, r,
                              whole(geom::floor(x)), whole(geom::floor(y)), ox, oy);
    composite(p, colour, ox, oy);
    return true;
}

std::uint64_t assemble_glyphs(painter::Painter* p, const TextStyle* s, const char* text, std::uint64_t len,
                              double x, double y, std::int64_t* baseline) {
    if (!(s->size >= 1.0 && s->size <= GLYPH_ROUTE_MAX_SIZE) || len > GLYPH_ROUTE_MAX_BYTES) return 0;
    double fy = 0;
    std::uint64_t qy = 0;
    phase_of(y, PHASES_Y, &fy, &qy);
    *baseline = whole(fy);
    const std::uint64_t cw = std::uint64_t(4.0 * s->size + 6.0);
    const std::uint64_t ch = std::uint64_t(3.0 * s->size + 6.0);
    if (cw > p->max_w || ch > p->max_h) return 0;
    ttf::FontFace* face = painter::font(p);
    const double scale = s->size / ttf::units_per_em(face);
    const std::uint64_t style_bits = s->weight | s->italic << KEY_ITALIC_SHIFT;
    raster::Raster* r = &p->shape_raster;
    // A flush while assembling frees the glyphs already gathered: the run
    // starts over once, so that a run whose glyphs fit the cache is always
    // assembled, whatever the cache held before it. A second flush means
    // they do not fit; such a run is always drawn directly.
    std::uint64_t flushes = textcache::stats().glyph_flushes;
    bool started_over = false;
    const double* measured = measured_advances(p, s, text, len);
    std::uint64_t count = 0;
    double pen = x;
    for (std::uint64_t pos = 0; pos < len;) {
        std::uint64_t n = 1;
        const std::uint32_t cp = decode(text, len, pos, &n);
        const std::uint32_t glyph = ttf::glyph_index(face, cp);
        double fx = 0;
        std::uint64_t qx = 0;
        phase_of(pen, PHASES_X, &fx, &qx);
        const std::uint64_t phases = qx | qy << PHASE_Y_SHIFT;
        const textcache::GlyphCoverageEntry* e =
            textcache::glyph_find(face, glyph, s->size, style_bits, phases);
        if (!e) {
            // Rasterised in its cell's own coordinates, the pen at the cell
            // offset, so that the coverage kept for the key is the same
            // wherever the glyph happens to be drawn first.
            const double cx = geom::floor(-s->size - 2.0);
            const double cy = geom::floor(-2.0 * s->size - 2.0);
            if (!raster::begin(r, cw, ch, 0.0, 0.0)) return 0;
            raster_glyph(p, s, face, glyph, double(qx) / double(PHASES_X) - cx,
                         double(qy) / double(PHASES_Y) - cy, scale, false);
            raster::finish(r);
            e = textcache::glyph_insert(face, glyph, s->size, style_bits, phases, r, 0.0, 0.0, whole(-cx),
                                        whole(-cy));
            if (!e) return 0;
            if (textcache::stats().glyph_flushes != flushes) {
                flushes = textcache::stats().glyph_flushes;
                if (count > 0) {
                    if (started_over) return 0;
                    started_over = true;
                    count = 0;
                    pen = x;
                    pos = 0;
                    continue;
                }
            }
        }
        g_text.glyphs[count] = e;
        g_text.glyph_x[count] = whole(fx);
        pen += measured ? measured[count] : advance(p, s, cp, next_code_point(text, len, pos, n));
        ++count;
        pos += n;
    }
    return count;
}

} // namespace text
