// Compositing finished coverage onto the canvas: the SSE2 row blender with
// its memo of the last blended pixel, a row's runs of one coverage, and
// fill_coverage, which walks a raster's rows (the clip's edges plotted,
// repeated band rows from their first row's runs) or hands the whole
// shape to the AVX2 row blender where the processor has it.
#include <cstring>
#include <emmintrin.h>

#include "zel/draw/canvas.h"
#include "zel/draw/canvas_internal.h"
#include "zel/draw/raster.h"

namespace canvas {

using namespace detail;

namespace {

// The memo's coverage before its first blend: no real coverage matches it.
constexpr double NO_COVERAGE = -1.0;

// Stores word from i on while the coverage is at least FULL; returns where
// it stopped. One pass, four pixels to a store.
inline std::uint64_t fill_full(std::uint32_t* px, const double* cov, std::uint64_t i, std::uint64_t n,
                               std::uint32_t word) {
    const __m128d full = _mm_set1_pd(FULL);
    const __m128i w4 = _mm_set1_epi32(std::int32_t(word));
    while (i + 4 <= n) {
        const __m128d a = _mm_cmpge_pd(_mm_loadu_pd(cov + i), full);
        const __m128d b = _mm_cmpge_pd(_mm_loadu_pd(cov + i + 2), full);
        if (_mm_movemask_pd(_mm_and_pd(a, b)) != 3) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px + i), w4);
        i += 4;
    }
    while (i < n && cov[i] >= FULL)
        px[i++] = word;
    return i;
}

// First index from i on (below n) with coverage above 0, or n.
inline std::uint64_t zero_run_end(const double* cov, std::uint64_t i, std::uint64_t n) {
    const __m128d zero = _mm_setzero_pd();
    while (i + 4 <= n) {
        __m128d a = _mm_cmpgt_pd(_mm_loadu_pd(cov + i), zero);
        __m128d b = _mm_cmpgt_pd(_mm_loadu_pd(cov + i + 2), zero);
        if (_mm_movemask_pd(_mm_or_pd(a, b)) != 0) break;
        i += 4;
    }
    while (i < n && !(cov[i] > 0.0))
        ++i;
    return i;
}

} // namespace

void blend_row(const Canvas* c, std::uint32_t* px, const double* cov, std::uint64_t n, std::uint32_t colour,
               std::uint32_t word, bool fast) {
    // The memo remembers the last (destination, coverage) -> result: along
    // a row over a plain background most pixels repeat it, and a repeat is
    // a plain store. The inner loops run while the repeat lasts.
    std::uint32_t memo_in = 0, memo_out = 0;
    double memo_cov = NO_COVERAGE;
    const __m128d rg = _mm_set_pd(UNIT.v[green_of(colour)], UNIT.v[red_of(colour)]);
    const __m128d b1 = _mm_set_pd(1.0, UNIT.v[blue_of(colour)]);
    // A translucent colour in normal mode takes blend_px's float path
    // inline: alpha times coverage, mixed as the opaque one.
    const std::uint32_t as = colour >> 24;
    const bool plain = !fast && normal_mode(c->blend_mode);
    const double ua = UNIT.v[as];
    std::uint64_t i = 0;
    while (i < n) {
        double v = cov[i];
        if (fast && v >= FULL) {
            // Whole words across the covered stretch.
            px[i] = word;
            i = fill_full(px, cov, i + 1, n, word);
            continue;
        }
        if (!(v > 0.0)) {
            i = zero_run_end(cov, i + 1, n);
            continue;
        }
        std::uint32_t old = px[i];
        if (old == memo_in && v == memo_cov) {
            do
                px[i++] = memo_out;
            while (i < n && px[i] == memo_in && cov[i] == memo_cov);
            continue;
        }
        if (fast) {
            mix_unit_over2(px + i, rg, b1, v);
        } else if (plain && v < FULL) {
            const double a = ua * v; // v lies in (0, FULL)
            if (a > 0.0) mix_unit_over2(px + i, rg, b1, a);
        } else {
            blend_px(c, reinterpret_cast<std::uint8_t*>(px + i), colour, v);
        }
        memo_in = old;
        memo_cov = v;
        memo_out = px[i];
        ++i;
    }
}

void coverage_runs(CoverageRuns* runs, const double* cov, std::uint64_t start, std::uint64_t end,
                   bool merge_full) {
    runs->count = 0;
    std::uint64_t x = start;
    while (x < end) {
        double v = cov[x];
        if (!(v > 0.0)) {
            ++x;
            continue;
        }
        if (runs->count == MAX_RUNS) {
            runs->count = RUNS_INVALID;
            return;
        }
        std::uint64_t e = x + 1;
        if (merge_full && v >= FULL) {
            while (e < end && cov[e] >= FULL)
                ++e;
        } else {
            while (e < end && cov[e] == v)
                ++e;
        }
        runs->run_start[runs->count] = std::uint32_t(x);
        runs->run_end[runs->count] = std::uint32_t(e);
        runs->run_value[runs->count] = v;
        runs->count += 1;
        x = e;
    }
}

void blend_runs(const Canvas* c, std::uint32_t* px, std::uint64_t base, const CoverageRuns* runs,
                std::uint32_t colour, std::uint32_t word, bool fast) {
    if (runs->count > MAX_RUNS) return;
    const __m128d rg = _mm_set_pd(UNIT.v[green_of(colour)], UNIT.v[red_of(colour)]);
    const __m128d b1 = _mm_set_pd(1.0, UNIT.v[blue_of(colour)]);
    std::uint32_t memo_in = 0, memo_out = 0;
    double memo_cov = NO_COVERAGE;
    for (std::uint64_t k = 0; k < runs->count; ++k) {
        std::uint32_t* p = px + (runs->run_start[k] - base);
        const std::uint64_t n = runs->run_end[k] - runs->run_start[k];
        const double v = runs->run_value[k];
        if (fast && v >= FULL) {
            fill_words(p, n, word);
            continue;
        }
        std::uint64_t i = 0;
        while (i < n) {
            std::uint32_t old = p[i];
            if (old == memo_in && v == memo_cov) {
                i = fill_repeats(p, i, n, memo_in, memo_out);
                continue;
            }
            if (fast)
                mix_unit_over2(p + i, rg, b1, v);
            else
                blend_px(c, reinterpret_cast<std::uint8_t*>(p + i), colour, v);
            memo_in = old;
            memo_cov = v;
            memo_out = p[i];
            ++i;
        }
    }
}

namespace {

// One stretch of n pixels under the single coverage v, as blend_runs
// blends it.
void blend_stretch(const Canvas* c, std::uint32_t* px, std::uint64_t n, double v, std::uint32_t colour,
                   std::uint32_t word, bool fast) {
    if (v <= 0.0) return;
    CoverageRuns one;
    one.count = 1;
    one.run_start[0] = 0;
    one.run_end[0] = std::uint32_t(n);
    one.run_value[0] = v;
    blend_runs(c, px, 0, &one, colour, word, fast);
}

// blend_row over columns lo..hi of raster row ry (px at column lo), with
// the row's stretch of one coverage, when long, blended as a single run
// without reading its cells.
void blend_row_runs(const Canvas* c, const raster::Raster* r, std::uint64_t ry, std::uint32_t* px,
                    const double* cov, std::int64_t lo, std::int64_t hi, std::uint32_t colour,
                    std::uint32_t word, bool fast) {
    std::uint64_t u0 = 0, u1 = 0;
    std::int64_t s = hi, e = hi;
    double v = 0.0;
    if (hi - lo >= LONG_RUN && raster::row_run(r, ry, &u0, &u1, &v)) {
        s = std::int64_t(u0) > lo ? std::int64_t(u0) : lo;
        e = std::int64_t(u1) < hi ? std::int64_t(u1) : hi;
    }
    if (e - s < LONG_RUN) {
        blend_row(c, px, cov + lo, std::uint64_t(hi - lo), colour, word, fast);
        return;
    }
    blend_row(c, px, cov + lo, std::uint64_t(s - lo), colour, word, fast);
    blend_stretch(c, px + (s - lo), std::uint64_t(e - s), v, colour, word, fast);
    blend_row(c, px + (e - lo), cov + e, std::uint64_t(hi - e), colour, word, fast);
}

} // namespace

void fill_coverage(Canvas* c, const raster::Raster* r, std::int64_t dx, std::int64_t dy,
                   std::uint32_t colour) {
    if (!c->ok || c->renderer || !r->ok || r->cells == nullptr) return;
    const std::int64_t sx0 = std::int64_t(raster::span_x0(r)), sx1 = std::int64_t(raster::span_x1(r));
    const std::int64_t sy0 = std::int64_t(raster::span_y0(r)), sy1 = std::int64_t(raster::span_y1(r));
    if (sx1 <= sx0 || sy1 <= sy0) return;
    const std::int64_t W = c->width, H = c->height;
    const std::uint64_t t = c->clip_top;
    std::int64_t cx0 = ceil_index(W, c->clip_x0[t]), cx1 = floor_index(W, c->clip_x1[t]);
    std::int64_t cy0 = ceil_index(H, c->clip_y0[t]), cy1 = floor_index(H, c->clip_y1[t]);
    if (c->clip_mask[t]) cx0 = cx1 = cy0 = cy1 = 0; // every pixel takes the masked plot
    const bool fast = (colour >> 24) == 255 && normal_mode(c->blend_mode);
    const std::uint32_t word = store_word(colour, 255);
    CoverageRuns runs;
    runs.count = RUNS_INVALID;

    // Columns whose pixels lie wholly inside the clip, shared by all inner rows.
    const bool left_clipped = cx0 - dx > sx0;
    const bool right_clipped = cx1 - dx < sx1;
    std::int64_t lo = left_clipped ? cx0 - dx : sx0;
    std::int64_t hi = right_clipped ? cx1 - dx : sx1;
    if (hi < lo) hi = lo;
    if (lo > sx1) lo = hi = sx1;

    auto plot_cols = [&](const double* cov, std::int64_t ty, std::int64_t a, std::int64_t b) {
        for (std::int64_t x = a; x < b; ++x) {
            if (cov[x] > 0.0) {
                std::int64_t tx = dx + x;
                if (tx >= 0 && tx < W) plot(c, std::uint64_t(tx), std::uint64_t(ty), colour, cov[x]);
            }
        }
    };

    const Band band{r->band_start, r->band_end, r->band_source};
    if (g_canvas.avx2_wanted && normal_mode(c->blend_mode) && !c->clip_mask[t]) {
        if ((colour >> 24) != 0) fill_rows_avx2(c, r, dx, dy, colour, Cols{lo, hi, cy0, cy1});
        return;
    }
    for (std::int64_t ry = sy0; ry < sy1; ++ry) {
        const std::int64_t ty = dy + ry;
        if (ty < 0 || ty >= H) continue;
        const bool inner = ty >= cy0 && ty < cy1;
        // The cells themselves are read unless the whole row goes through
        // the run path: an unwritten stretch is written for them first.
        const bool whole = inner && lo == sx0 && hi == sx1 && !band.alias(std::uint64_t(ry + 1));
        const double* cov = whole ? r->cells + band.source_of(std::uint64_t(ry)) * r->stride
                                  : raster::row(r, std::uint64_t(ry));
        if (inner) {
            plot_cols(cov, ty, sx0, lo);
            plot_cols(cov, ty, hi, sx1);
            if (hi > lo) {
                auto* px = reinterpret_cast<std::uint32_t*>(c->pixels) + ty * W + (dx + lo);
                if (band.alias(std::uint64_t(ry)) && runs.count != RUNS_INVALID) {
                    blend_runs(c, px, std::uint64_t(lo), &runs, colour, word, fast);
                } else {
                    blend_row_runs(c, r, std::uint64_t(ry), px, cov, lo, hi, colour, word, fast);
                    if (band.alias(std::uint64_t(ry + 1)))
                        coverage_runs(&runs, cov, std::uint64_t(lo), std::uint64_t(hi), fast);
                }
            }
        } else {
            plot_cols(cov, ty, sx0, sx1);
        }
    }
}

void blend_row_whole(const Canvas* c, std::uint32_t* px, const double* cov, std::uint64_t n,
                     std::uint32_t colour) {
    // As fill_coverage: a colour of alpha 0 draws nothing either way.
    if ((colour >> 24) == 0) return;
    if (g_canvas.avx2_wanted && normal_mode(c->blend_mode)) {
        blend_row_avx2(px, cov, n, colour);
        return;
    }
    blend_row(c, px, cov, n, colour, store_word(colour, 255),
              (colour >> 24) == 255 && normal_mode(c->blend_mode));
}

void blend_byte_rows(const Canvas* c, std::uint32_t* px, std::uint64_t stride, const std::uint8_t* src,
                     std::uint64_t src_stride, std::uint64_t n, std::uint64_t rows, std::uint32_t colour,
                     const double* table) {
    if ((colour >> 24) == 0) return;
    if (g_canvas.avx2_wanted && normal_mode(c->blend_mode)) {
        blend_byte_rows_avx2(px, stride, src, src_stride, n, rows, colour, table);
        return;
    }
    // The bytes' coverages a piece of a row at a time, through the row blender.
    constexpr std::uint64_t PIECE = 64;
    double cov[PIECE];
    const std::uint32_t word = store_word(colour, 255);
    const bool fast = (colour >> 24) == 255 && normal_mode(c->blend_mode);
    for (std::uint64_t y = 0; y < rows; ++y, px += stride, src += src_stride)
        for (std::uint64_t i = 0; i < n; i += PIECE) {
            const std::uint64_t m = n - i < PIECE ? n - i : PIECE;
            for (std::uint64_t k = 0; k < m; ++k)
                cov[k] = table[src[i + k]];
            blend_row(c, px + i, cov, m, colour, word, fast);
        }
}

bool blends_whole(const Canvas* c, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    if (!c->ok || c->renderer || !normal_mode(c->blend_mode) || !(x0 < x1) || !(y0 < y1)) return false;
    const std::uint64_t t = c->clip_top;
    if (c->clip_mask[t]) return false;
    const std::int64_t W = c->width, H = c->height;
    return x0 >= 0 && y0 >= 0 && x0 >= ceil_index(W, c->clip_x0[t]) && x1 <= floor_index(W, c->clip_x1[t]) &&
           y0 >= ceil_index(H, c->clip_y0[t]) && y1 <= floor_index(H, c->clip_y1[t]);
}

} // namespace canvas
