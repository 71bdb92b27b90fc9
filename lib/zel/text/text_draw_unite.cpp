// The glyph union: a run assembled from cached glyphs made into the cells
// the raster route would give, without the raster. Into a new run-cache
// entry, or, for a text drawn once, straight onto the canvas: over a plain
// ground through its ground table, over any other as coverage bytes through
// the compositor's row blender.
#include <cstring>
#include <emmintrin.h>

#include "runtime/rt.h"
#include "zel/draw/canvas.h"
#include "zel/draw/geom.h"
#include "zel/draw/painter.h"
#include "zel/draw/raster.h"
#include "zel/text/text.h"
#include "zel/text/text_draw_internal.h"
#include "zel/text/text_state.h"
#include "zel/text/textcache.h"

namespace text {

using namespace draw_internal;

namespace {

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

// blend_glyph_rows' step in uniting a glyph's row; the marks are followed
// by as many spare bytes for its steps at the box's last cells.
constexpr std::uint64_t WORD_BYTES = 16;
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

// Cells gathered for one call of the row blender: a pixel's result
// depends on its ground and coverage alone.
constexpr std::uint64_t SHARED_PIECE = 64;
struct SharedPiece {
    std::uint32_t ground[SHARED_PIECE];
    double cov[SHARED_PIECE];
    std::uint32_t* at[SHARED_PIECE];
    std::uint64_t count = 0;
};

// The gathered cells blended and put back.
void blend_piece(const canvas::Canvas* c, SharedPiece* s, std::uint32_t colour) {
    canvas::blend_row_whole(c, s->ground, s->cov, s->count, colour);
    for (std::uint64_t j = 0; j < s->count; ++j)
        *s->at[j] = s->ground[j];
    s->count = 0;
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

// The box's cells as blend_glyph_rows makes them: a byte a cell (w a row);
// the united marks, a row of them cleared at its first united cell; which
// rows have one.
struct ByteBox {
    std::uint8_t *bytes, *united, *rows;
    double* cells;
    std::uint64_t w;
};

// WORD_BYTES bytes v of a glyph's row (those past the block's 0) united
// into the box's row y at j, as unite_corrected unites them: a cell one
// byte covers keeps that byte (or'ed in where it meets nothing); a second
// makes it a united cell, its fractions united in cells[j] and its byte 0
// (the blender passes it by), and a third unites with that. src holds the
// bytes that v holds.
inline void unite_word(const ByteBox* x, std::uint64_t y, std::uint64_t j, __m128i v, const std::uint8_t* src,
                       const double* fraction) {
    const __m128i zero = _mm_setzero_si128();
    auto* q = reinterpret_cast<__m128i*>(x->bytes + j);
    const __m128i d = _mm_loadu_si128(q);
    // A row's united marks are cleared at its first united cell: before
    // that they are not read.
    const __m128i u = x->rows[y] ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(x->united + j)) : zero;
    const __m128i taken = _mm_cmpeq_epi8(_mm_or_si128(d, u), zero);
    const __m128i meet = _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi8(v, zero), taken), _mm_set1_epi8(-1));
    _mm_storeu_si128(q, _mm_or_si128(d, _mm_andnot_si128(meet, v)));
    unsigned m = unsigned(_mm_movemask_epi8(meet));
    if (m == 0) return;
    if (!x->rows[y]) {
        std::memset(x->united + y * x->w, 0, x->w);
        x->rows[y] = 1;
    }
    // Each byte that meets another glyph's byte or a united cell, in the
    // lanes' order: the fraction it meets is the cell's or the byte's.
    for (; m != 0; m &= m - 1) {
        const unsigned k = unsigned(__builtin_ctz(m));
        std::uint8_t* byte = x->bytes + j + k;
        const double* met = x->united[j + k] ? x->cells + j + k : fraction + *byte;
        const double p = *met, f = fraction[src[k]];
        x->cells[j + k] = p + f - p * f;
        x->united[j + k] = 1;
        *byte = 0;
    }
}

// A glyph's block united into the box, WORD_BYTES bytes a step
// (unite_word). A step that would read past the glyph's coverage reads
// its bytes through a copy.
void unite_glyph(const ByteBox* x, const Block& b, const textcache::GlyphCoverageEntry* g,
                 const double* fraction) {
    const std::uint64_t gw = g->width, size = gw * g->height, n = std::uint64_t(b.c1 - b.c0);
    const std::uint8_t* cov = textcache::glyph_coverage(g);
    std::uint64_t from = std::uint64_t(b.r0 - b.cy) * gw + std::uint64_t(b.c0 - b.cx);
    const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i all = _mm_set1_epi8(-1);
    // The last step's mask (the only one when the row is one step).
    const std::uint64_t last = n - (n - 1) / WORD_BYTES * WORD_BYTES;
    const __m128i tail = _mm_cmpgt_epi8(_mm_set1_epi8(char(last)), lane);
    alignas(16) std::uint8_t copy[WORD_BYTES];
    std::uint64_t y = std::uint64_t(b.r0), at = y * x->w + std::uint64_t(b.c0);
    if (n <= WORD_BYTES) {
        // A row a step (the usual glyph): the rows whose step stays inside
        // the coverage read it there, the last few through the copy.
        for (; y < std::uint64_t(b.r1) && size - from >= WORD_BYTES; ++y, from += gw, at += x->w)
            unite_word(x, y, at,
                       _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cov + from)), tail),
                       cov + from, fraction);
        for (; y < std::uint64_t(b.r1); ++y, from += gw, at += x->w) {
            std::memset(copy, 0, sizeof copy);
            std::memcpy(copy, cov + from, n);
            unite_word(x, y, at, _mm_load_si128(reinterpret_cast<const __m128i*>(copy)), copy, fraction);
        }
        return;
    }
    for (; y < std::uint64_t(b.r1); ++y, from += gw, at += x->w) {
        for (std::uint64_t k = 0; k < n; k += WORD_BYTES) {
            const std::uint64_t m = n - k < WORD_BYTES ? n - k : WORD_BYTES;
            const std::uint8_t* src = cov + from + k;
            if (size - from - k < WORD_BYTES) {
                std::memset(copy, 0, sizeof copy);
                std::memcpy(copy, src, m);
                src = copy;
            }
            const __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)),
                                            m < WORD_BYTES ? tail : all);
            unite_word(x, y, at + k, v, src, fraction);
        }
    }
}

// The assembled glyphs composited as composite_glyphs places them, over
// any ground: the box's cells made as unite_corrected makes them, as
// bytes where one glyph byte covers a cell (its corrected coverage the
// byte's), and the few cells more cover united in the glyphs' order and
// corrected after. The bytes go through the compositor's row blender for
// coverage bytes, the united cells gathered through the row blender: each
// pixel blended as the cells' fill would blend it. Kept out of line: its
// caller's plain-ground route is compiled the better for it.
__attribute__((noinline)) void blend_glyph_rows(canvas::Canvas* c, std::uint32_t colour, std::uint64_t cls,
                                                std::int64_t x, std::int64_t y, const Scratch* t,
                                                std::uint64_t w, std::uint64_t h, const Block* blocks,
                                                const textcache::GlyphCoverageEntry* const* glyphs,
                                                std::uint64_t count) {
    // The box's bytes, then its united marks, where the marks would lie.
    auto* bytes = reinterpret_cast<std::uint8_t*>(t->marks);
    // Then the spare bytes and the row flags.
    const ByteBox box{bytes, bytes + w * h, bytes + 2 * w * h + WORD_BYTES, t->cells, w};
    for (std::uint64_t k = 0; k < w * h; k += WORD_BYTES)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + k), _mm_setzero_si128());
    std::memset(box.rows, 0, h);
    const double* fraction = textcache::byte_fractions();
    for (std::uint64_t i = 0; i < count; ++i)
        if (glyphs[i]) unite_glyph(&box, blocks[i], glyphs[i], fraction);
    const std::uint64_t stride = std::uint64_t(canvas::width(c));
    std::uint32_t* const origin =
        reinterpret_cast<std::uint32_t*>(canvas::pixels(c)) + std::uint64_t(y) * stride + std::uint64_t(x);
    canvas::blend_byte_rows(c, origin, stride, bytes, w, w, h, colour, gamma_bytes(cls));
    SharedPiece piece;
    // A united row's marks looked through WORD_BYTES at a time, in
    // order; the marks past the row's end (the next row's, or the spare
    // bytes) are masked off.
    const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (std::uint64_t row = 0; row < h; ++row) {
        if (!box.rows[row]) continue;
        for (std::uint64_t k = 0; k < w; k += WORD_BYTES) {
            const std::uint64_t m = w - k < WORD_BYTES ? w - k : WORD_BYTES;
            const __m128i marks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(box.united + row * w + k));
            const __m128i in_row = _mm_cmpgt_epi8(_mm_set1_epi8(char(m)), lane);
            const __m128i set = _mm_andnot_si128(_mm_cmpeq_epi8(marks, _mm_setzero_si128()), in_row);
            for (unsigned bits = unsigned(_mm_movemask_epi8(set)); bits != 0; bits &= bits - 1) {
                const std::uint64_t col = k + unsigned(__builtin_ctz(bits)), j = row * w + col;
                gamma_apply_cells(t->cells + j, 1, cls);
                std::uint32_t* p = origin + row * stride + col;
                piece.ground[piece.count] = *p;
                piece.cov[piece.count] = t->cells[j];
                piece.at[piece.count] = p;
                if (++piece.count == SHARED_PIECE) blend_piece(c, &piece, colour);
            }
        }
    }
    if (piece.count != 0) blend_piece(c, &piece, colour);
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

} // namespace

// The assembled glyphs united and corrected in place of the raster: the
// cells the raster route would fill, blit, correct and copy, without
// clearing and marking the painter's raster. They go into a new run-cache
// entry when the text was missed lately, else into scratch cells (a text
// drawn once takes no entry), and are composited from there. False
// (nothing drawn) when the raster would not start or nothing is covered,
// or no cells are had; the raster route then runs.
bool draw_internal::unite_into_run_cache(painter::Painter* p, const TextStyle* s, std::uint32_t colour,
                                         const char* text, std::uint64_t len, bool clip_test, double x,
                                         double y, const RunBox* box, const textcache::TextRunKey* key,
                                         std::uint64_t count, std::int64_t baseline) {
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
    // Value cells, the column counts and places, the marks and their spare
    // bytes, then the row flags.
    const std::uint64_t cell_bytes = w * h * sizeof(double), span_bytes = (3 * w + 1) * sizeof(std::uint32_t);
    const std::uint64_t mark_bytes = w * h * sizeof(std::uint16_t) + WORD_BYTES;
    auto* scratch = static_cast<std::uint8_t*>(unite_scratch(cell_bytes + span_bytes + mark_bytes + h));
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
        // a plain ground by its table, over any other by the row blender.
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

} // namespace text
