// Text drawing: a run's outlines go into the painter's raster and the
// finished coverage is composited; shadow, outline and body are separate
// passes over the same run. Plain runs come from the run cache, or are
// assembled from cached glyphs, before any outline is read; shaped lines,
// and plain runs at the canvas's edge, come from the run cache under their
// exact pen when drawn again there.
#include <algorithm>
#include <cstring>

#include "runtime/rt.h"
#include "zel/draw/canvas.h"
#include "zel/draw/geom.h"
#include "zel/draw/gpu.h"
#include "zel/draw/painter.h"
#include "zel/draw/palette.h"
#include "zel/draw/raster.h"
#include "zel/text/outlinecache.h"
#include "zel/text/shape.h"
#include "zel/text/text.h"
#include "zel/text/text_state.h"
#include "zel/text/textcache.h"
#include "zel/text/ttf.h"

namespace text {
namespace {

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
// Style bits of the cache keys.
constexpr int KEY_ITALIC_SHIFT = 16, KEY_KERNING_SHIFT = 24, KEY_DIRECTION_SHIFT = 32, KEY_GAMMA_SHIFT = 40,
              PHASE_Y_SHIFT = 8;

std::uint32_t decode(const char* text, std::uint64_t len, std::uint64_t pos, std::uint64_t* n) {
    return painter::utf8_decode(reinterpret_cast<const std::uint8_t*>(text), len, pos, n);
}

bool loaded(const painter::Painter* p) {
    return ttf::face_is_loaded(painter::font(p));
}

double round_pen(double v) {
    return double(geom::sat_i64(v + 0.5));
}

std::int64_t whole(double v) {
    return geom::sat_i64(v);
}

std::uint64_t bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

bool box_outside_clip(const canvas::Canvas* c, double x0, double y0, double x1, double y1) {
    return canvas::clip_x0(c) >= x1 || x0 >= canvas::clip_x1(c) || canvas::clip_y0(c) >= y1 ||
           y0 >= canvas::clip_y1(c);
}

bool begin_box(painter::Painter* p, const TextStyle* s, const RunBox* b, bool clip_test, double* ox,
               double* oy) {
    return painter::begin_shape_ex(p, ox, oy, clip_test, b->x0, b->y0, b->w, b->h, s->size);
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
bool draw_shaped_via_run_cache(painter::Painter* p, const TextStyle* s, std::uint32_t colour, double x,
                               double y, const RunBox* b) {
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
    raster::finish(r);
    gamma_apply(r, cls);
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
bool draw_placed_via_run_cache(painter::Painter* p, const TextStyle* s, std::uint32_t colour,
                               const char* text, std::uint64_t len, double x, double y, const RunBox* b) {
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
    raster::finish(r);
    gamma_apply(r, cls);
    textcache::run_insert(&key, key_text, key_len, r, 0, 0, ox, oy);
    composite(p, colour, ox, oy);
    return true;
}

// Room for a run's coverage cells and its column counts, null when it
// cannot be had.
void* unite_scratch(std::uint64_t bytes) {
    if (bytes > g_text.unite_scratch_bytes) {
        if (g_text.unite_scratch) rt::mem_free(g_text.unite_scratch, g_text.unite_scratch_bytes);
        g_text.unite_scratch_bytes = 0;
        g_text.unite_scratch = rt::mem_alloc(bytes);
        if (!g_text.unite_scratch) return nullptr;
        g_text.unite_scratch_bytes = bytes;
    }
    return g_text.unite_scratch;
}

// A glyph's block on the run's cells: its cell (0, 0) at (cx, cy), cut to
// the cells [c0, c1) x [r0, r1).
struct Block {
    std::int64_t cx, cy, c0, r0, c1, r1;
};

// Glyph bytes united with a row of cells as glyph_unite unites them.
void unite_bytes(const double* fraction, const std::uint8_t* src, double* row, std::uint64_t n) {
    for (std::uint64_t k = 0; k < n; ++k) {
        const std::uint8_t v = src[k];
        if (v == 0) continue;
        const double q = fraction[v], p = row[k];
        row[k] = p == 0.0 ? q : p + q - p * q;
    }
}

// How many blocks span each of the w columns, in spans[0..w).
void count_spans(std::uint32_t* spans, std::uint64_t w, const Block* blocks,
                 const textcache::GlyphCoverageEntry* const* glyphs, std::uint64_t count) {
    std::memset(spans, 0, (w + 1) * sizeof(std::uint32_t));
    for (std::uint64_t i = 0; i < count; ++i)
        if (glyphs[i]) ++spans[blocks[i].c0], --spans[blocks[i].c1];
    std::uint32_t open = 0;
    for (std::uint64_t x = 0; x < w; ++x)
        spans[x] = open += spans[x];
}

// The direct route's working memory, in the run's scratch: value cells and
// marks for the shared columns (at least w x h of each), the column counts
// (w + 1) and the shared columns' places (w of each).
struct Scratch {
    double* cells;
    std::uint16_t* marks;
    std::uint32_t *spans, *slots, *cols;
};

// Marks a ground result had in the ground table.
constexpr std::uint64_t GROUND_KNOWN = std::uint64_t(1) << 32;
// A shared cell that two or more glyph bytes cover.
constexpr std::uint16_t CELL_UNITED = 0x100;

// The ground blended under byte b's corrected coverage, into the table.
std::uint64_t ground_blend(const canvas::Canvas* c, GroundTable* t, const double* corrected, std::uint8_t b) {
    std::uint32_t v = t->pixel;
    canvas::blend_px(c, reinterpret_cast<std::uint8_t*>(&v), t->colour, corrected[b]);
    return t->out[b] = v | GROUND_KNOWN;
}

// The ground table for this colour, class and ground pixel, a new one in
// place of the one used longest ago when none is kept. Its results are
// made as pixels need them; the second run drawn with the same look has
// the rest made at once, so that from then on no look-up needs asking
// whether its result is there.
GroundTable* ground_table(const canvas::Canvas* c, std::uint32_t colour, std::uint64_t cls,
                          std::uint32_t ground, const double* corrected) {
    GroundTable* t = nullptr;
    GroundTable* oldest = &g_text.grounds[0];
    for (GroundTable& k : g_text.grounds) {
        if (k.kept && k.colour == colour && k.cls == cls && k.pixel == ground) {
            t = &k;
            break;
        }
        if (!k.kept || (oldest->kept && k.used < oldest->used)) oldest = &k;
    }
    if (!t) {
        t = oldest;
        std::memset(t->out, 0, sizeof t->out);
        t->colour = colour;
        t->cls = cls;
        t->pixel = ground;
        t->kept = true;
        t->whole = false;
    } else if (!t->whole) {
        for (std::uint64_t b = 0; b < BYTE_VALUES; ++b)
            if (!(t->out[b] & GROUND_KNOWN)) ground_blend(c, t, corrected, std::uint8_t(b));
        t->whole = true;
    }
    t->used = ++g_text.ground_uses;
    return t;
}

// A pixel of the ground blended under glyph byte b's corrected coverage,
// by the ground table.
void blend_byte(const canvas::Canvas* c, GroundTable* t, std::uint32_t* px, std::uint8_t b,
                const double* corrected) {
    const std::uint64_t out = t->out[b];
    *px = std::uint32_t(out & GROUND_KNOWN ? out : ground_blend(c, t, corrected, b));
}

// px[k] = out[src[k]] for k < n, four at a time while four remain.
void look_up(std::uint32_t* px, const std::uint8_t* src, std::uint64_t n, const std::uint64_t* out) {
    std::uint64_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const std::uint32_t a = std::uint32_t(out[src[k]]), b = std::uint32_t(out[src[k + 1]]);
        const std::uint32_t c = std::uint32_t(out[src[k + 2]]), d = std::uint32_t(out[src[k + 3]]);
        px[k] = a, px[k + 1] = b, px[k + 2] = c, px[k + 3] = d;
    }
    for (; k < n; ++k)
        px[k] = std::uint32_t(out[src[k]]);
}

// Whether the w x h pixels from px (rows stride apart) are all ground.
bool all_ground(const std::uint32_t* px, std::uint64_t stride, std::uint64_t w, std::uint64_t h,
                std::uint32_t ground) {
    // Two pixels a word, a pair at a time: the loop the compiler widens.
    const std::uint64_t pair = std::uint64_t(ground) << 32 | ground;
    for (std::uint64_t row = 0; row < h; ++row, px += stride) {
        std::uint64_t differ = 0, k = 0;
        for (; k + 2 <= w; k += 2) {
            std::uint64_t v;
            std::memcpy(&v, px + k, sizeof v);
            differ |= v ^ pair;
        }
        if (k < w) differ |= px[k] ^ ground;
        if (differ != 0) return false;
    }
    return true;
}

// The assembled glyphs composited onto the canvas with the run's cell
// (0, 0) on pixel (x, y), inside what canvas::blends_whole admits: each
// pixel is blended once, with the coverage unite_corrected gives its
// cell. A column that one block alone spans is blended straight from the
// glyph's bytes. In the columns blocks share, a cell that one glyph byte
// covers is blended from that byte too (its union is the byte's own
// fraction, corrected as the byte is); a cell that more cover has the
// bytes' fractions united, in the glyphs' order as unite_corrected unites
// them, and corrected after. The shared columns' cells are packed side by
// side: slots gives a column's place among them, cols a place's column.
// Only a box that is all one ground goes this way (every pixel a result
// of its ground table; once the table is whole, a look-up); false, with
// nothing drawn, for any other, which the caller blends row by row.
bool composite_glyphs(canvas::Canvas* c, std::uint32_t colour, std::uint64_t cls, std::int64_t x,
                      std::int64_t y, const Scratch* t, std::uint64_t w, std::uint64_t h, const Block* blocks,
                      const textcache::GlyphCoverageEntry* const* glyphs, std::uint64_t count) {
    const std::uint64_t stride = std::uint64_t(canvas::width(c));
    std::uint32_t* const origin =
        reinterpret_cast<std::uint32_t*>(canvas::pixels(c)) + std::uint64_t(y) * stride + std::uint64_t(x);
    if (!all_ground(origin, stride, w, h, *origin)) return false;
    const double* corrected = gamma_bytes(cls);
    GroundTable* table = ground_table(c, colour, cls, *origin, corrected);
    const std::uint64_t* out = table->out;
    const bool plain = table->whole;
    count_spans(t->spans, w, blocks, glyphs, count);
    std::uint64_t shared = 0;
    for (std::uint64_t k = 0; k < w; ++k)
        if (t->spans[k] >= 2) t->cols[shared] = std::uint32_t(k), t->slots[k] = std::uint32_t(shared++);
    std::memset(t->marks, 0, shared * h * sizeof(std::uint16_t));
    const double* fraction = textcache::byte_fractions();
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!glyphs[i]) continue;
        const Block& b = blocks[i];
        const std::uint64_t gw = glyphs[i]->width;
        const std::uint8_t* cov = textcache::glyph_coverage(glyphs[i]) + std::uint64_t(b.r0 - b.cy) * gw;
        for (std::uint64_t l = std::uint64_t(b.c0); l < std::uint64_t(b.c1);) {
            const bool own = t->spans[l] == 1;
            std::uint64_t r = l + 1;
            while (r < std::uint64_t(b.c1) && (t->spans[r] == 1) == own)
                ++r;
            const std::uint64_t n = r - l;
            const std::uint8_t* src = cov + (l - std::uint64_t(b.cx));
            if (own) {
                std::uint32_t* px = origin + std::uint64_t(b.r0) * stride + l;
                for (std::int64_t row = b.r0; row < b.r1; ++row, px += stride, src += gw) {
                    if (plain)
                        look_up(px, src, n, out);
                    else
                        for (std::uint64_t k = 0; k < n; ++k)
                            blend_byte(c, table, px + k, src[k], corrected);
                }
            } else {
                for (std::int64_t row = b.r0; row < b.r1; ++row, src += gw) {
                    const std::uint64_t j = std::uint64_t(row) * shared + t->slots[l];
                    std::uint16_t* mark = t->marks + j;
                    double* cell = t->cells + j;
                    for (std::uint64_t k = 0; k < n; ++k) {
                        const std::uint8_t v = src[k];
                        if (v == 0) continue;
                        const double q = fraction[v];
                        if (mark[k] == 0) {
                            mark[k] = v;
                            cell[k] = q;
                        } else {
                            const double p = cell[k];
                            cell[k] = p + q - p * q;
                            mark[k] = CELL_UNITED;
                        }
                    }
                }
            }
            l = r;
        }
    }
    for (std::uint64_t row = 0; row < h; ++row) {
        std::uint32_t* px = origin + row * stride;
        const std::uint16_t* mark = t->marks + row * shared;
        double* cell = t->cells + row * shared;
        for (std::uint64_t k = 0; k < shared; ++k) {
            if (mark[k] == 0) continue;
            std::uint32_t* p = px + t->cols[k];
            if (mark[k] == CELL_UNITED) {
                gamma_apply_cells(cell + k, 1, cls);
                canvas::blend_px(c, reinterpret_cast<std::uint8_t*>(p), colour, cell[k]);
            } else if (plain) {
                *p = std::uint32_t(out[mark[k]]);
            } else {
                blend_byte(c, table, p, std::uint8_t(mark[k]), corrected);
            }
        }
    }
    return true;
}

// The first stretch [*a, *z) of columns in [c0, c1) that one block alone
// spans; whether it is the only one.
bool own_stretch(const std::uint32_t* spans, std::uint64_t c0, std::uint64_t c1, std::uint64_t* a,
                 std::uint64_t* z) {
    std::uint64_t k = c0;
    while (k < c1 && spans[k] != 1)
        ++k;
    *a = k;
    while (k < c1 && spans[k] == 1)
        ++k;
    *z = k;
    while (k < c1 && spans[k] != 1)
        ++k;
    return k == c1;
}

// A shared cell's glyph byte united in: the first byte's fraction is kept
// with the byte as its mark, a second makes it a united cell.
inline void unite_marked(const double* fraction, std::uint8_t v, double* cell, std::uint16_t* mark) {
    if (v == 0) return;
    const double q = fraction[v];
    if (*mark == 0) {
        *mark = v;
        *cell = q;
    } else {
        const double p = *cell;
        *cell = p + q - p * q;
        *mark = CELL_UNITED;
    }
}

// The assembled glyphs composited as composite_glyphs places them, over
// any ground: each row's cells made as unite_corrected makes them in one
// row of scratch (a block's own columns by look-up; in shared ones a cell
// one byte covers by look-up too, one that more cover united in the
// glyphs' order and corrected after), and blended by the compositor's row
// blender, as the cells' fill would blend them. A block whose own columns
// are one stretch (the usual run, neighbours overlapping at their edges)
// writes them at once.
void blend_glyph_rows(canvas::Canvas* c, std::uint32_t colour, std::uint64_t cls, std::int64_t x,
                      std::int64_t y, const Scratch* t, std::uint64_t w, std::uint64_t h, const Block* blocks,
                      const textcache::GlyphCoverageEntry* const* glyphs, std::uint64_t count) {
    count_spans(t->spans, w, blocks, glyphs, count);
    const std::uint32_t* spans = t->spans;
    std::uint64_t shared = 0;
    for (std::uint64_t k = 0; k < w; ++k)
        if (spans[k] >= 2) t->cols[shared++] = std::uint32_t(k);
    // Each block's own stretch [slots[2i], slots[2i + 1]), empty when its
    // own columns are not one stretch.
    std::uint32_t* own = t->slots;
    std::uint64_t stretches = 0;
    for (std::uint64_t i = 0; i < count && 2 * i + 1 < w; ++i, ++stretches) {
        own[2 * i] = own[2 * i + 1] = 0;
        if (!glyphs[i]) continue;
        std::uint64_t a = 0, z = 0;
        if (own_stretch(spans, std::uint64_t(blocks[i].c0), std::uint64_t(blocks[i].c1), &a, &z))
            own[2 * i] = std::uint32_t(a), own[2 * i + 1] = std::uint32_t(z);
    }
    const double* fraction = textcache::byte_fractions();
    const double* corrected = gamma_bytes(cls);
    double* cells = t->cells;
    std::uint16_t* marks = t->marks;
    // Columns no block spans stay 0; every other is written on every row.
    std::memset(cells, 0, w * sizeof(double));
    std::memset(marks, 0, w * sizeof(std::uint16_t));
    const std::uint64_t stride = std::uint64_t(canvas::width(c));
    std::uint32_t* px =
        reinterpret_cast<std::uint32_t*>(canvas::pixels(c)) + std::uint64_t(y) * stride + std::uint64_t(x);
    for (std::uint64_t row = 0; row < h; ++row, px += stride) {
        for (std::uint64_t k = 0; k < shared; ++k)
            marks[t->cols[k]] = 0;
        for (std::uint64_t i = 0; i < count; ++i) {
            if (!glyphs[i]) continue;
            const Block& b = blocks[i];
            const std::uint64_t c0 = std::uint64_t(b.c0), c1 = std::uint64_t(b.c1);
            const bool stretch = i < stretches && own[2 * i + 1] > own[2 * i];
            const std::uint64_t a = stretch ? own[2 * i] : c1, z = stretch ? own[2 * i + 1] : c1;
            if (std::int64_t(row) < b.r0 || std::int64_t(row) >= b.r1) {
                if (stretch) {
                    std::fill(cells + a, cells + z, 0.0);
                    continue;
                }
                for (std::uint64_t k = c0; k < c1; ++k)
                    if (spans[k] == 1) cells[k] = 0.0;
                continue;
            }
            // Byte k - c0 of src lies under column k.
            const std::uint8_t* src = textcache::glyph_coverage(glyphs[i]) +
                                      std::uint64_t(std::int64_t(row) - b.cy) * glyphs[i]->width +
                                      std::uint64_t(b.c0 - b.cx);
            if (stretch) {
                for (std::uint64_t k = c0; k < a; ++k)
                    unite_marked(fraction, src[k - c0], cells + k, marks + k);
                for (std::uint64_t k = a; k < z; ++k)
                    cells[k] = corrected[src[k - c0]];
                for (std::uint64_t k = z; k < c1; ++k)
                    unite_marked(fraction, src[k - c0], cells + k, marks + k);
                continue;
            }
            for (std::uint64_t k = c0; k < c1; ++k) {
                if (spans[k] == 1)
                    cells[k] = corrected[src[k - c0]];
                else
                    unite_marked(fraction, src[k - c0], cells + k, marks + k);
            }
        }
        for (std::uint64_t j = 0; j < shared; ++j) {
            const std::uint32_t k = t->cols[j];
            if (marks[k] == CELL_UNITED)
                gamma_apply_cells(cells + k, 1, cls);
            else
                cells[k] = corrected[marks[k]];
        }
        canvas::blend_row_whole(c, px, cells, w, colour);
    }
}

// The assembled glyphs' coverage in w x h cells, corrected as
// gamma_apply_cells corrects their union: a column that one block alone
// spans takes each glyph byte's corrected cell by look-up; the others are
// united as glyph_unite unites them, in the same order, and corrected after.
void unite_corrected(double* cells, std::uint32_t* spans, std::uint64_t w, std::uint64_t h, std::uint64_t cls,
                     const Block* blocks, const textcache::GlyphCoverageEntry* const* glyphs,
                     std::uint64_t count) {
    std::memset(cells, 0, w * h * sizeof(double));
    count_spans(spans, w, blocks, glyphs, count);
    const double* fraction = textcache::byte_fractions();
    const double* corrected = gamma_bytes(cls);
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!glyphs[i]) continue;
        const Block& b = blocks[i];
        const std::uint8_t* cov = textcache::glyph_coverage(glyphs[i]);
        const std::uint64_t gw = glyphs[i]->width;
        // The block's own columns, when they are one stretch (as between
        // neighbours that overlap at their edges); else each column is asked.
        const std::uint64_t e = std::uint64_t(b.c1);
        std::uint64_t a = 0, z = 0;
        const bool one_stretch = own_stretch(spans, std::uint64_t(b.c0), e, &a, &z);
        // Offsets from the block's first column.
        const std::uint64_t c0 = std::uint64_t(b.c0), n = e - c0, own0 = a - c0, own1 = z - c0;
        const std::uint32_t* span = spans + c0;
        for (std::int64_t y = b.r0; y < b.r1; ++y) {
            const std::uint8_t* src = cov + std::uint64_t(y - b.cy) * gw + std::uint64_t(b.c0 - b.cx);
            double* row = cells + std::uint64_t(y) * w + c0;
            if (one_stretch) {
                unite_bytes(fraction, src, row, own0);
                for (std::uint64_t x = own0; x < own1; ++x)
                    row[x] = corrected[src[x]];
                unite_bytes(fraction, src + own1, row + own1, n - own1);
                continue;
            }
            for (std::uint64_t x = 0; x < n; ++x) {
                if (span[x] == 1)
                    row[x] = corrected[src[x]];
                else
                    unite_bytes(fraction, src + x, row + x, 1);
            }
        }
    }
    for (std::uint64_t x = 0; x < w;) {
        if (spans[x] < 2) {
            ++x;
            continue;
        }
        std::uint64_t e = x + 1;
        while (e < w && spans[e] >= 2)
            ++e;
        gamma_apply_rect(cells + x, w, e - x, h, cls);
        x = e;
    }
}

// The assembled glyphs united and corrected in place of the raster: the
// cells the raster route would fill, blit, correct and copy, without
// clearing and marking the painter's raster. They go into a new run-cache
// entry when the text was missed lately, else into scratch cells (a text
// drawn once takes no entry), and are composited from there. False
// (nothing drawn) when the raster would not start or nothing is covered,
// or no cells are had; the raster route then runs.
bool unite_into_run_cache(painter::Painter* p, const TextStyle* s, std::uint32_t colour, const char* text,
                          std::uint64_t len, bool clip_test, double x, double y, const RunBox* box,
                          const textcache::TextRunKey* key, std::uint64_t count, std::int64_t baseline) {
    double ox = 0, oy = 0;
    std::uint64_t bw = 0, bh = 0;
    if (!painter::shape_box(p, &ox, &oy, &bw, &bh, clip_test, box->x0, box->y0, box->w, box->h, s->size))
        return false;
    const raster::Raster* r = &p->shape_raster;
    if (!r->cells || raster::bytes_needed(bw, bh) > r->capacity) return false;
    const std::int64_t ix = whole(ox), iy = whole(oy), W = std::int64_t(bw), H = std::int64_t(bh);
    // Each glyph's block on the raster, cut to it; their union is the box.
    Block blocks[GLYPH_ROUTE_MAX_BYTES];
    const textcache::GlyphCoverageEntry* glyphs[GLYPH_ROUTE_MAX_BYTES];
    std::int64_t x0 = W, y0 = H, x1 = 0, y1 = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const textcache::GlyphCoverageEntry* e = g_text.glyphs[i];
        Block& b = blocks[i];
        glyphs[i] = nullptr;
        if (e->width == 0 || e->height == 0) continue;
        b.cx = g_text.glyph_x[i] + e->offset_x - ix;
        b.cy = baseline + e->offset_y - iy;
        b.c0 = b.cx < 0 ? 0 : b.cx;
        b.r0 = b.cy < 0 ? 0 : b.cy;
        b.c1 = b.cx + std::int64_t(e->width) < W ? b.cx + std::int64_t(e->width) : W;
        b.r1 = b.cy + std::int64_t(e->height) < H ? b.cy + std::int64_t(e->height) : H;
        if (b.c1 <= b.c0 || b.r1 <= b.r0) continue;
        glyphs[i] = e;
        x0 = b.c0 < x0 ? b.c0 : x0;
        y0 = b.r0 < y0 ? b.r0 : y0;
        x1 = b.c1 > x1 ? b.c1 : x1;
        y1 = b.r1 > y1 ? b.r1 : y1;
    }
    if (x1 <= x0 || y1 <= y0) return false;
    const std::uint64_t w = std::uint64_t(x1 - x0), h = std::uint64_t(y1 - y0);
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!glyphs[i]) continue;
        Block& b = blocks[i];
        b.cx -= x0, b.c0 -= x0, b.c1 -= x0;
        b.cy -= y0, b.r0 -= y0, b.r1 -= y0;
    }
    // Value cells, the column counts and places, then the marks.
    const std::uint64_t cell_bytes = w * h * sizeof(double), span_bytes = (3 * w + 1) * sizeof(std::uint32_t);
    auto* scratch =
        static_cast<std::uint8_t*>(unite_scratch(cell_bytes + span_bytes + w * h * sizeof(std::uint16_t)));
    if (!scratch) return false;
    auto* spans = reinterpret_cast<std::uint32_t*>(scratch + cell_bytes);
    const Scratch direct{reinterpret_cast<double*>(scratch),
                         reinterpret_cast<std::uint16_t*>(scratch + cell_bytes + span_bytes), spans,
                         spans + w + 1, spans + 2 * w + 1};
    double* cells = reinterpret_cast<double*>(scratch);
    const std::uint32_t ink = painter::default_alpha(colour);
    if (textcache::run_seen(key, text, len)) {
        cells = textcache::run_insert_cells(key, text, len, w, h, x0 + ix - whole(geom::floor(x)),
                                            y0 + iy - whole(geom::floor(y)));
        if (!cells) return false;
    } else if (canvas::Canvas* c = painter::canvas(p);
               painter::is_ok(p) && c && canvas::blends_whole(c, ix + x0, iy + y0, ix + x1, iy + y1)) {
        // A text drawn once keeps no cells: its glyphs go straight on, over
        // a plain ground by its table, over any other row by row.
        if (!composite_glyphs(c, ink, gamma_class(colour), ix + x0, iy + y0, &direct, w, h, blocks, glyphs,
                              count))
            blend_glyph_rows(c, ink, gamma_class(colour), ix + x0, iy + y0, &direct, w, h, blocks, glyphs,
                             count);
        return true;
    }
    unite_corrected(cells, spans, w, h, gamma_class(colour), blocks, glyphs, count);
    raster::Raster view;
    raster::clear_record(&view);
    raster::wrap_coverage(&view, cells, w, h);
    painter::fill_raster(p, &view, ix + x0, iy + y0, colour);
    return true;
}

} // namespace

double effect_margin(const TextStyle* s) {
    double m = 0.0;
    if (s->outline_on) m += s->outline_width + 1.0;
    if (s->italic) m += ITALIC_SHEAR * s->size;
    if (s->weight >= BOLD_WEIGHT) m += double(BOLD_PASSES) * BOLD_STEP_EM * s->size;
    return m;
}

RunBox run_box(const TextStyle* s, double x, double y, double width) {
    const double m = effect_margin(s);
    const double sx = s->shadow_on ? (s->shadow_dx < 0 ? -s->shadow_dx : s->shadow_dx) : 0.0;
    const double sy = s->shadow_on ? (s->shadow_dy < 0 ? -s->shadow_dy : s->shadow_dy) : 0.0;
    return {x - m - sx, y - BOX_ABOVE_EM * s->size - m - sy, width + 2 * m + 2 * sx,
            (BOX_ABOVE_EM + BOX_BELOW_EM) * s->size + 2 * m + 2 * sy};
}

double outline_dx(std::uint64_t k) {
    return k < 8 ? OUTLINE_DIRS[k][0] : 0.0;
}
double outline_dy(std::uint64_t k) {
    return k < 8 ? OUTLINE_DIRS[k][1] : 0.0;
}

double draw(painter::Painter* p, const TextStyle* s, std::uint32_t colour, const char* text,
            std::uint64_t len, std::uint64_t align, double x, double y, double max_width) {
    if (!painter::is_ok(p) || !loaded(p) || len == 0 || !size_usable(s->size)) return x;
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
        len = index_at(p, s, text, len, max_width);
        if (len == 0) return x;
    }
    const double w = width(p, s, text, len);
    if (align == ALIGN_CENTRE)
        x += (max_width - w) / 2.0;
    else if (align == ALIGN_RIGHT)
        x += max_width - w;
    return draw_run(p, s, colour, text, len, false, round_pen(x), y, w);
}

double draw_run(painter::Painter* p, const TextStyle* s, std::uint32_t colour, const char* text,
                std::uint64_t len, bool shaped, double x, double y, double width) {
    if (!size_usable(s->size)) return x;
    const double end = x + width;
    const RunBox box = run_box(s, x, y, width);
    canvas::Canvas* c = painter::canvas(p);
    if (!c) return end;
    if (gpu::GpuRenderer* g = gpu::of_canvas(c)) {
        gpu_draw_run(g, p, s, colour, text, len, x, y, width, &box, shaped);
        return end;
    }
    if (box_outside_clip(c, box.x0, box.y0, box.x0 + box.w, box.y0 + box.h)) return end;
    if (shaped && !s->shadow_on && !s->outline_on && !s->gradient_on && textcache::run_cache_on() &&
        draw_shaped_via_run_cache(p, s, colour, x, y, &box))
        return end;
    if (!shaped && !s->shadow_on && !s->outline_on && !s->gradient_on) {
        if (textcache::run_cache_on()) {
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
    if (s->shadow_on) {
        raster_text(p, s, shaped, text, len, x, y, s->shadow_dx, s->shadow_dy);
        raster::finish(r);
        composite(p, s->shadow_colour, ox, oy);
        if (!begin_box(p, s, &box, true, &ox, &oy)) return end;
    }
    if (s->outline_on && s->outline_width > 0.0) {
        for (std::uint64_t k = 0; k < 8; ++k)
            raster_text(p, s, shaped, text, len, x, y, outline_dx(k) * s->outline_width,
                        outline_dy(k) * s->outline_width);
        raster::finish(r);
        composite(p, s->outline_colour, ox, oy);
        if (!begin_box(p, s, &box, true, &ox, &oy)) return end;
    }
    raster_text(p, s, shaped, text, len, x, y, 0.0, 0.0);
    raster::finish(r);
    if (!s->gradient_on) {
        gamma_apply(r, gamma_class(painter::default_alpha(colour)));
        composite(p, colour, ox, oy);
    } else {
        ttf::FontFace* f = painter::font(p);
        composite_gradient(p, colour, s->gradient_colour, ox, oy, y - ttf::ascent_px(f, s->size),
                           y + ttf::descent_px(f, s->size));
    }
    return end;
}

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
    const double scale = s->size / ttf::units_per_em(face);
    double pen = x + dx;
    const double baseline = y + dy;
    for (std::uint64_t pos = 0; pos < len;) {
        std::uint64_t n = 1;
        const std::uint32_t cp = decode(text, len, pos, &n);
        raster_glyph(p, s, face, ttf::glyph_index(face, cp), pen, baseline, scale);
        pen += advance(p, s, cp, next_code_point(text, len, pos, n));
        pos += n;
    }
}

void raster_glyph(painter::Painter* p, const TextStyle* s, ttf::FontFace* face, std::uint32_t glyph, double x,
                  double y, double scale) {
    const double shear = s->italic ? ITALIC_SHEAR : 0.0;
    const bool bold = s->weight >= BOLD_WEIGHT;
    const std::uint64_t passes = bold ? BOLD_PASSES : 1;
    const double step = bold ? BOLD_STEP_EM * s->size : 0.0;
    for (std::uint64_t i = 0; i < passes; ++i)
        outlinecache::render(face, glyph, &p->shape_raster, p->glyph_scratch, painter::GLYPH_SCRATCH_BYTES,
                             x + double(i) * step, y, scale, shear);
}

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
    raster::finish(r);
    gamma_apply(r, cls);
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
                         double(qy) / double(PHASES_Y) - cy, scale);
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
