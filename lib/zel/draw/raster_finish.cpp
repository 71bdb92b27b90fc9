// Finishing: each dirty row's deltas summed into coverage, the long stretch
// of one value left unwritten until read, and bands of identical rows
// finished once.
#include <cmath>
#include <cstring>
#include <immintrin.h>

#include "zel/draw/raster.h"
#include "zel/draw/raster_band.h"
#include "zel/draw/raster_internal.h"

namespace raster {

using namespace detail;

namespace {

// An open winding below this past the dirty box is dropped: it is under half
// of one 8-bit coverage step (1/510).
constexpr double TAIL_EPS = 1.0 / 512.0;

// The first cell of [a, b) that is not zero (NaN counts as not zero), or b.
inline std::uint64_t first_nonzero(const double* c, std::uint64_t a, std::uint64_t b) {
    const __m128d zero = _mm_setzero_pd();
    for (; a + 4 <= b; a += 4) {
        const int m = _mm_movemask_pd(_mm_cmpneq_pd(_mm_loadu_pd(c + a), zero)) |
                      _mm_movemask_pd(_mm_cmpneq_pd(_mm_loadu_pd(c + a + 2), zero)) << 2;
        if (m != 0) return a + std::uint64_t(__builtin_ctz(unsigned(m)));
    }
    while (a < b && c[a] == 0.0)
        ++a;
    return a;
}

// Scanning down from b, never below floor: one past the last cell that is
// not zero, or floor.
inline std::uint64_t last_nonzero_end(const double* c, std::uint64_t floor, std::uint64_t b) {
    const __m128d zero = _mm_setzero_pd();
    for (; b >= floor + 4; b -= 4) {
        const int m = _mm_movemask_pd(_mm_cmpneq_pd(_mm_loadu_pd(c + b - 4), zero)) |
                      _mm_movemask_pd(_mm_cmpneq_pd(_mm_loadu_pd(c + b - 2), zero)) << 2;
        if (m != 0) return b - 4 + 32 - std::uint64_t(__builtin_clz(unsigned(m)));
    }
    while (b > floor && c[b - 1] == 0.0)
        --b;
    return b;
}

// The longest stretch of one value a row's scan found so far; unwritten
// while pend.
struct Stretch {
    std::uint64_t x0 = 0, x1 = 0;
    double v = 0.0;
    bool pend = false;
};

// Notes a scanned row's stretch in the run table and bounds its coverage
// over [x0, x), where scanning stopped. An unwritten stretch reads 0 but
// is covered: from the left the first cell not zero, or the stretch's
// start; from the right past the last such cell, or the stretch's end.
inline RowScan close_row(Raster* r, std::uint64_t row, const double* c, std::uint64_t x0, std::uint64_t x,
                         const Stretch& run) {
    if (row < RUN_ROWS) {
        r->run_x0[row] = std::uint32_t(run.x0);
        r->run_x1[row] = std::uint32_t(run.x1);
        r->run_value[row] = run.v;
        r->run_pending[row] = run.pend ? 1 : 0;
    }
    RowScan s;
    s.scan_end = x;
    std::uint64_t a = x0, b = x;
    a = first_nonzero(c, a, (run.pend && run.x0 >= a && run.x0 < b) ? run.x0 : b);
    b = last_nonzero_end(c, (run.pend && run.x1 > a && run.x1 <= b) ? run.x1 : a, b);
    s.first = a < b ? a : 0;
    s.end = a < b ? b : 0;
    return s;
}

// accumulate_row's walk along a row's columns to stop, for a caller built
// for other instructions: the columns between the edges' spans hold no
// delta, so each row's winding carries across them unchanged, without a
// look at their cells (skip); the spans are summed (scan). Without spans
// the whole row is one. x is where the walk stands; skip is called only
// past it. scan is called at one place, so that the caller still gets it
// inlined.
template <typename Skip, typename Scan>
__attribute__((always_inline)) inline void walk_spans(const Raster* r, const std::uint64_t& x,
                                                      std::uint64_t stop, Skip skip, Scan scan) {
    const bool spans = r->col_n > 1 && r->col_n <= COL_SPANS;
    const std::uint64_t n = spans ? r->col_n : 1;
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t a = spans ? max_u(r->col_x0[i], x) : x;
        const std::uint64_t b = spans ? min_u(r->col_x1[i], stop) : stop;
        if (a >= b) continue;
        if (a > x) skip(a);
        scan(b);
    }
    if (stop > x) skip(stop);
}

// Finishing's row loop: rows a..b-1 (band) read row a, which is
// accumulated once.
template <typename Accumulate>
void finish_rows(Raster* r, std::uint64_t a2, std::uint64_t b2, bool band, Accumulate accumulate) {
    std::uint64_t cx0 = UINT64_MAX, cx1 = 0, cy0 = UINT64_MAX, cy1 = 0;
    std::uint64_t scanned = r->dirty_x1;
    for (std::uint64_t y = r->dirty_y0; y < r->dirty_y1;) {
        RowScan s = accumulate(y);
        if (s.scan_end > scanned) scanned = s.scan_end;
        if (s.end > s.first) {
            if (s.first < cx0) cx0 = s.first;
            if (s.end > cx1) cx1 = s.end;
            if (y < cy0) cy0 = y;
            std::uint64_t through = (band && y == a2) ? b2 : y + 1;
            if (through > cy1) cy1 = through;
        }
        y = (band && y == a2) ? b2 : y + 1;
    }
    if (cx0 == UINT64_MAX) {
        r->cov_x0 = r->cov_y0 = r->cov_x1 = r->cov_y1 = 0;
    } else {
        r->cov_x0 = cx0;
        r->cov_x1 = cx1;
        r->cov_y0 = cy0;
        r->cov_y1 = cy1;
    }
    r->dirty_x1 = scanned;
    if (band) {
        r->band_start = a2 + 1;
        r->band_end = b2;
        r->band_source = a2;
    } else {
        r->band_start = r->band_end = r->band_source = 0;
    }
    r->cov_valid = 1;
    // Run bounds fit the table's 32 bits only for rows that narrow.
    r->runs_valid = r->width < UINT32_MAX ? 1 : 0;
}

} // namespace

RowScan accumulate_row(Raster* r, std::uint64_t row) {
    double* c = r->cells + row * r->stride;
    const std::uint64_t w = r->width;
    const std::uint64_t x0 = r->dirty_x0;
    const std::uint64_t stop = min_u(r->dirty_x1, w);
    std::uint64_t x = x0;
    double sum = 0.0, v = 0.0;
    // The longest stretch of one value so far; unwritten while pend.
    std::uint64_t run0 = 0, run1 = 0;
    double run_v = 0.0;
    bool pend = false;
    const bool lazy = row < RUN_ROWS && w < UINT32_MAX;
    auto settle = [&](std::uint64_t from, std::uint64_t to, double val, bool written) {
        if (lazy && to - from > run1 - run0) {
            if (pend) fill_cells(c, run0, run1, run_v);
            run0 = from, run1 = to, run_v = val, pend = !written;
            return;
        }
        if (!written) fill_cells(c, from, to, val);
    };
    const __m128i magnitude = _mm_set1_epi64x(0x7FFFFFFFFFFFFFFF);
    const __m128i zero = _mm_setzero_si128();
    // True when the four cells from i hold no delta (either zero).
    auto empty4 = [&](std::uint64_t i) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i + 2));
        const __m128i m = _mm_and_si128(_mm_or_si128(a, b), magnitude);
        return _mm_movemask_epi8(_mm_cmpeq_epi32(m, zero)) == 0xFFFF;
    };
    const __m128d magnitude_pd = _mm_castsi128_pd(magnitude);
    const __m128d one = _mm_set1_pd(1.0);
    auto cover = [](double sum_so_far) {
        const double a = std::fabs(sum_so_far);
        return a < 1.0 ? a : 1.0;
    };
    // Sums the cells of [x, to).
    auto scan = [&](std::uint64_t to) __attribute__((always_inline)) {
        while (x + 4 <= to) {
            // Untouched cells leave the running sum alone: four at a time they
            // only take the current coverage, off the chain of dependent adds.
            if (empty4(x)) {
                const double cv = cover(sum);
                const std::uint64_t from = x;
                do
                    x += 4;
                while (x + 4 <= to && empty4(x));
                // Zero coverage is in the cells already; any other is written
                // unless the stretch becomes the row's longest.
                settle(from, x, cv, cv == 0.0);
                continue;
            }
            // The sums in order, one add after another; |sum| capped at 1 two
            // lanes at a time (minpd picks 1 for NaN as the scalar test does).
            const double s0 = sum + c[x], s1 = s0 + c[x + 1], s2 = s1 + c[x + 2], s3 = s2 + c[x + 3];
            sum = s3;
            _mm_storeu_pd(c + x, _mm_min_pd(_mm_and_pd(_mm_set_pd(s1, s0), magnitude_pd), one));
            _mm_storeu_pd(c + x + 2, _mm_min_pd(_mm_and_pd(_mm_set_pd(s3, s2), magnitude_pd), one));
            x += 4;
        }
        for (; x < to; ++x) {
            sum += c[x];
            c[x] = cover(sum);
        }
    };
    // Columns between the edges' spans hold no delta: each row's winding
    // carries across them unchanged, without a look at their cells.
    auto skip = [&](std::uint64_t to) {
        if (to <= x) return;
        const double cv = cover(sum);
        settle(x, to, cv, cv == 0.0);
        x = to;
    };
    if (r->col_n > 1 && r->col_n <= COL_SPANS) {
        for (std::uint64_t i = 0; i < r->col_n; ++i) {
            const std::uint64_t a = max_u(r->col_x0[i], x);
            const std::uint64_t b = min_u(r->col_x1[i], stop);
            if (a >= b) continue;
            skip(a);
            scan(b);
        }
        skip(stop);
    } else {
        scan(stop);
    }
    v = cover(sum);
    // An open winding carries past the dirty box (where every cell is 0):
    // keep going while it matters.
    if (x < w && std::fabs(sum) >= TAIL_EPS) {
        const std::uint64_t from = x;
        for (; x < w; ++x)
            c[x] = v;
        settle(from, x, v, true);
    }
    if (pend && run1 - run0 < LAZY_RUN) {
        fill_cells(c, run0, run1, run_v);
        pend = false;
    }
    return close_row(r, row, c, x0, x, Stretch{run0, run1, run_v, pend});
}

void finish(Raster* r) {
    finish_band_trusted(r, 0, 0);
}

namespace {

// 8-bit coverage of a capped sum (0..1): coverage_bytes' clamp leaves such
// a value as it is, so only its scaling and rounding remain.
inline std::uint8_t byte_of(double cover) {
    return std::uint8_t(cover * 255.0 + 0.5);
}

inline void fill_bytes(std::uint8_t* o, std::uint64_t from, std::uint64_t to, std::uint8_t v) {
    for (; from < to; ++from)
        o[from] = v;
}

// One row of deltas summed into bytes, as accumulate_row and coverage_bytes
// would make them, its cells zeroed on the way.
void row_bytes(const Raster* r, double* c, std::uint8_t* o) {
    const std::uint64_t w = r->width;
    const std::uint64_t x0 = min_u(r->dirty_x0, w);
    const std::uint64_t stop = min_u(r->dirty_x1, w);
    fill_bytes(o, 0, x0, 0);
    std::uint64_t x = x0;
    double sum = 0.0;
    const __m128i magnitude = _mm_set1_epi64x(0x7FFFFFFFFFFFFFFF);
    const __m128d magnitude_pd = _mm_castsi128_pd(magnitude);
    const __m128d one = _mm_set1_pd(1.0), k = _mm_set1_pd(255.0), half = _mm_set1_pd(0.5);
    const __m128d zero = _mm_setzero_pd();
    auto cover = [](double sum_so_far) {
        const double a = std::fabs(sum_so_far);
        return a < 1.0 ? a : 1.0;
    };
    auto scan = [&](std::uint64_t to) __attribute__((always_inline)) {
        while (x + 4 <= to) {
            const __m128d a = _mm_loadu_pd(c + x), b = _mm_loadu_pd(c + x + 2);
            _mm_storeu_pd(c + x, zero);
            _mm_storeu_pd(c + x + 2, zero);
            const __m128i m = _mm_and_si128(_mm_castpd_si128(_mm_or_pd(a, b)), magnitude);
            std::uint32_t four;
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(m, _mm_setzero_si128())) == 0xFFFF) {
                // No delta: the four take the running coverage.
                four = std::uint32_t(byte_of(cover(sum))) * 0x01010101u;
            } else {
                // The sums in order, one add after another, capped and scaled
                // two lanes at a time.
                const double s0 = sum + _mm_cvtsd_f64(a), s1 = s0 + _mm_cvtsd_f64(_mm_unpackhi_pd(a, a));
                const double s2 = s1 + _mm_cvtsd_f64(b), s3 = s2 + _mm_cvtsd_f64(_mm_unpackhi_pd(b, b));
                sum = s3;
                const __m128d v01 = _mm_min_pd(_mm_and_pd(_mm_set_pd(s1, s0), magnitude_pd), one);
                const __m128d v23 = _mm_min_pd(_mm_and_pd(_mm_set_pd(s3, s2), magnitude_pd), one);
                const __m128i i = _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(v01, k), half)),
                                                     _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(v23, k), half)));
                const __m128i p = _mm_packs_epi32(i, i);
                four = std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(p, p)));
            }
            std::memcpy(o + x, &four, sizeof four);
            x += 4;
        }
        for (; x < to; ++x) {
            sum += c[x];
            c[x] = 0.0;
            o[x] = byte_of(cover(sum));
        }
    };
    // Columns between the edges' spans hold no delta: the winding carries.
    // Clearing would zero them too: the cells are left zero whatever they
    // held.
    auto skip = [&](std::uint64_t to) {
        if (to <= x) return;
        fill_bytes(o, x, to, byte_of(cover(sum)));
        zero_cells(c + x, (to - x) * CELL_BYTES);
        x = to;
    };
    if (r->col_n > 1 && r->col_n <= COL_SPANS) {
        for (std::uint64_t i = 0; i < r->col_n; ++i) {
            const std::uint64_t a = max_u(r->col_x0[i], x);
            const std::uint64_t b = min_u(r->col_x1[i], stop);
            if (a >= b) continue;
            skip(a);
            scan(b);
        }
        skip(stop);
    } else {
        scan(stop);
    }
    // Past the dirty box an open winding below TAIL_EPS was left as zero
    // cells (NaN too).
    fill_bytes(o, x, w, std::fabs(sum) >= TAIL_EPS ? byte_of(cover(sum)) : 0);
    if (r->dirty_x1 > x) zero_cells(c + x, (r->dirty_x1 - x) * CELL_BYTES);
}

// Two rows at once, one in each lane: two independent chains of the adds
// row_bytes makes one after another. Here every cell is added, also one
// without a delta, where row_bytes skips four such: adding a zero changes
// no sum, only maybe the sign of a zero sum, which the coverage drops.
void rows_bytes2(const Raster* r, double* ca, double* cb, std::uint8_t* oa, std::uint8_t* ob) {
    const std::uint64_t w = r->width;
    const std::uint64_t x0 = min_u(r->dirty_x0, w);
    const std::uint64_t stop = min_u(r->dirty_x1, w);
    fill_bytes(oa, 0, x0, 0);
    fill_bytes(ob, 0, x0, 0);
    std::uint64_t x = x0;
    __m128d sum = _mm_setzero_pd();
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m128d one = _mm_set1_pd(1.0), k = _mm_set1_pd(255.0), half = _mm_set1_pd(0.5);
    const __m128d zero = _mm_setzero_pd();
    // Capped (|sum| at most 1, NaN taking 1), scaled and truncated: the
    // byte of each lane in its low 32 bits.
    auto bytes = [&](__m128d v) {
        return _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_min_pd(_mm_and_pd(v, magnitude), one), k), half));
    };
    auto lane_byte = [](double v) {
        const double a = std::fabs(v);
        return byte_of(a < 1.0 ? a : 1.0);
    };
    auto scan = [&](std::uint64_t to) __attribute__((always_inline)) {
        for (; x + 4 <= to; x += 4) {
            const __m128d a01 = _mm_loadu_pd(ca + x), a23 = _mm_loadu_pd(ca + x + 2);
            const __m128d b01 = _mm_loadu_pd(cb + x), b23 = _mm_loadu_pd(cb + x + 2);
            _mm_storeu_pd(ca + x, zero);
            _mm_storeu_pd(ca + x + 2, zero);
            _mm_storeu_pd(cb + x, zero);
            _mm_storeu_pd(cb + x + 2, zero);
            const __m128d s0 = _mm_add_pd(sum, _mm_unpacklo_pd(a01, b01));
            const __m128d s1 = _mm_add_pd(s0, _mm_unpackhi_pd(a01, b01));
            const __m128d s2 = _mm_add_pd(s1, _mm_unpacklo_pd(a23, b23));
            const __m128d s3 = _mm_add_pd(s2, _mm_unpackhi_pd(a23, b23));
            sum = s3;
            const __m128i i01 = _mm_unpacklo_epi32(bytes(s0), bytes(s1)); // a0 a1 b0 b1
            const __m128i i23 = _mm_unpacklo_epi32(bytes(s2), bytes(s3)); // a2 a3 b2 b3
            const __m128i p = _mm_packs_epi32(_mm_unpacklo_epi64(i01, i23), _mm_unpackhi_epi64(i01, i23));
            const __m128i q = _mm_packus_epi16(p, p);
            const std::uint32_t fa = std::uint32_t(_mm_cvtsi128_si32(q));
            const std::uint32_t fb = std::uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(q, 4)));
            std::memcpy(oa + x, &fa, sizeof fa);
            std::memcpy(ob + x, &fb, sizeof fb);
        }
        for (; x < to; ++x) {
            sum = _mm_add_pd(sum, _mm_set_pd(cb[x], ca[x]));
            ca[x] = cb[x] = 0.0;
            const __m128i i = bytes(sum);
            oa[x] = std::uint8_t(_mm_cvtsi128_si32(i));
            ob[x] = std::uint8_t(_mm_cvtsi128_si32(_mm_srli_si128(i, 4)));
        }
    };
    auto skip = [&](std::uint64_t to) {
        if (to <= x) return;
        fill_bytes(oa, x, to, lane_byte(_mm_cvtsd_f64(sum)));
        fill_bytes(ob, x, to, lane_byte(_mm_cvtsd_f64(_mm_unpackhi_pd(sum, sum))));
        zero_cells(ca + x, (to - x) * CELL_BYTES);
        zero_cells(cb + x, (to - x) * CELL_BYTES);
        x = to;
    };
    if (r->col_n > 1 && r->col_n <= COL_SPANS) {
        for (std::uint64_t i = 0; i < r->col_n; ++i) {
            const std::uint64_t a = max_u(r->col_x0[i], x);
            const std::uint64_t b = min_u(r->col_x1[i], stop);
            if (a >= b) continue;
            skip(a);
            scan(b);
        }
        skip(stop);
    } else {
        scan(stop);
    }
    const double sa = _mm_cvtsd_f64(sum), sb = _mm_cvtsd_f64(_mm_unpackhi_pd(sum, sum));
    fill_bytes(oa, x, w, std::fabs(sa) >= TAIL_EPS ? lane_byte(sa) : 0);
    fill_bytes(ob, x, w, std::fabs(sb) >= TAIL_EPS ? lane_byte(sb) : 0);
    if (r->dirty_x1 > x) {
        zero_cells(ca + x, (r->dirty_x1 - x) * CELL_BYTES);
        zero_cells(cb + x, (r->dirty_x1 - x) * CELL_BYTES);
    }
}

} // namespace

void finish_bytes(Raster* r, std::uint8_t* out, std::uint64_t out_stride) {
    if (!r->ok) return;
    const std::uint64_t w = r->width, h = r->height;
    if (r->capacity == 0 || r->cells == nullptr) {
        // A view holds coverage already.
        if (r->cells != nullptr)
            for (std::uint64_t y = 0; y < h; ++y)
                coverage_bytes(row(r, y), w, out + y * out_stride);
        return;
    }
    const std::uint64_t y0 = min_u(r->dirty_y0, h), y1 = min_u(r->dirty_y1, h);
    const bool any = y1 > y0 && r->dirty_x1 > r->dirty_x0;
    for (std::uint64_t y = 0; y < h;) {
        std::uint8_t* o = out + y * out_stride;
        if (!any || y < y0 || y >= y1) {
            fill_bytes(o, 0, w, 0);
            ++y;
        } else if (y + 1 < y1) {
            double* c = r->cells + y * r->stride;
            rows_bytes2(r, c, c + r->stride, o, o + out_stride);
            y += 2;
        } else {
            row_bytes(r, r->cells + y * r->stride, o);
            ++y;
        }
    }
    // What clearing leaves: every cell zero, nothing dirty.
    r->cov_valid = 0;
    r->band_start = r->band_end = r->band_source = 0;
    r->band_clean = 0;
    r->runs_valid = 0;
    set_empty_box(r);
}

// A caller's band is checked: a band row that differs from the source row
// would be read as the source and left holding its own deltas, which the
// next shape would then find in its cells.
void finish_banded(Raster* r, std::uint64_t a, std::uint64_t b) {
    if (!r->ok || r->capacity == 0) return;
    const std::uint64_t a2 = max_u(a, r->dirty_y0);
    const std::uint64_t b2 = min_u(b, r->dirty_y1);
    if (b2 > a2 + 1 && r->dirty_x1 > r->dirty_x0) {
        const double* src = r->cells + a2 * r->stride + r->dirty_x0;
        const std::uint64_t bytes = (r->dirty_x1 - r->dirty_x0) * CELL_BYTES;
        for (std::uint64_t y = a2 + 1; y < b2; ++y) {
            if (std::memcmp(src, r->cells + y * r->stride + r->dirty_x0, bytes) != 0) {
                finish_band_trusted(r, 0, 0);
                return;
            }
        }
    }
    finish_band_trusted(r, a, b);
}

void finish_band_trusted(Raster* r, std::uint64_t a, std::uint64_t b) {
    if (!r->ok || r->capacity == 0) return;
    std::uint64_t a2 = max_u(a, r->dirty_y0);
    std::uint64_t b2 = min_u(b, r->dirty_y1);
    bool band = b2 > a2 + 1;
    if (!band) a2 = b2 = r->dirty_y1;
    r->band_clean = 0;
    if (band) {
        // The band rows hold the same deltas as the source row: note where
        // those are non-zero and zero them in every band row now, so that
        // the next shape need not clear the long, empty middle of each.
        constexpr std::uint64_t MAX_EDGES = 64;
        std::uint64_t at[MAX_EDGES];
        std::uint64_t n = 0;
        const double* src = r->cells + a2 * r->stride;
        bool few = true;
        for (std::uint64_t x = r->dirty_x0; x < r->dirty_x1 && few; ++x) {
            if (src[x] != 0.0) {
                if (n == MAX_EDGES)
                    few = false;
                else
                    at[n++] = x;
            }
        }
        if (few) {
            for (std::uint64_t y = a2 + 1; y < b2; ++y) {
                double* c = r->cells + y * r->stride;
                for (std::uint64_t k = 0; k < n; ++k)
                    c[at[k]] = 0.0;
            }
            r->band_clean = 1;
        }
    }
    finish_rows(r, a2, b2, band, [r](std::uint64_t y) { return accumulate_row(r, y); });
}

} // namespace raster

// Finishing that maps the coverage as it goes, on the AVX2 lanes: the
// rasteriser's own helpers are inlined into it, and its lambdas take the
// target with it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace raster {

using namespace detail;

namespace {

// finish_mapped's cell map: a coverage a with 0 < a < below becomes
// table[i] + (table[i + 1] - table[i]) * (v - i), v = a * MAP_STEPS and i
// its whole part; any other is kept.
struct CellMap {
    const double* table;
    double below;

    double one(double a) const {
        if (!(a > 0.0 && a < below)) return a;
        const double v = a * MAP_STEPS;
        const std::uint64_t i = std::uint64_t(v);
        return table[i] + (table[i + 1] - table[i]) * (v - double(i));
    }
};

// accumulate_row with each cell written mapped: the same sums in the same
// order, then the map's operations in its order, so the doubles mapping
// the finished row would give. The run table keeps the unmapped value, as
// finishing noted it, and nothing is left unwritten (row() would write the
// unmapped value). The bounds are the unmapped coverage's: a cell the map
// takes to 0 still counts.
RowScan accumulate_row_mapped(Raster* r, std::uint64_t row, const CellMap& m) {
    double* c = r->cells + row * r->stride;
    const std::uint64_t w = r->width;
    const std::uint64_t x0 = r->dirty_x0;
    const std::uint64_t stop = min_u(r->dirty_x1, w);
    std::uint64_t x = x0;
    double sum = 0.0;
    Stretch run;
    double run_cell = 0.0; // the stretch's value mapped
    // Cells whose coverage the map took to 0.
    std::uint64_t lost0 = UINT64_MAX, lost1 = 0;
    auto lose = [&](std::uint64_t a, std::uint64_t b) {
        if (a < lost0) lost0 = a;
        if (b > lost1) lost1 = b;
    };
    const bool lazy = row < RUN_ROWS && w < UINT32_MAX;
    // fill_cells four cells a store.
    auto fill = [c](std::uint64_t from, std::uint64_t to, double val) {
        const __m256d v4 = _mm256_set1_pd(val);
        std::uint64_t i = from;
        for (; i + 4 <= to; i += 4)
            _mm256_storeu_pd(c + i, v4);
        for (; i < to; ++i)
            c[i] = val;
    };
    auto settle = [&](std::uint64_t from, std::uint64_t to, double val, bool written) {
        double cell = val;
        if (val != 0.0) {
            cell = m.one(val);
            if (cell == 0.0) lose(from, to);
        }
        if (lazy && to - from > run.x1 - run.x0) {
            if (run.pend) fill(run.x0, run.x1, run_cell);
            run = {from, to, val, !written};
            run_cell = cell;
            return;
        }
        if (!written) fill(from, to, cell);
    };
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m256d one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd();
    const __m256d below = _mm256_set1_pd(m.below), steps = _mm256_set1_pd(MAP_STEPS);
    const __m256d every = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    // Held here, not read through m after every store to the cells.
    const double* const table = m.table;
    // True when the four cells from i hold no delta (either zero).
    auto empty4 = [&](std::uint64_t i) {
        return _mm256_testz_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + i)),
                                  _mm256_castpd_si256(magnitude)) != 0;
    };
    // The same for the eight cells from i.
    auto empty8 = [&](std::uint64_t i) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + i + 4));
        return _mm256_testz_si256(_mm256_or_si256(a, b), _mm256_castpd_si256(magnitude)) != 0;
    };
    auto cover = [](double sum_so_far) {
        const double a = std::fabs(sum_so_far);
        return a < 1.0 ? a : 1.0;
    };
    auto scan = [&](std::uint64_t to) {
        while (x + 4 <= to) {
            if (empty4(x)) {
                const double cv = cover(sum);
                const std::uint64_t from = x;
                // Where four at a time would stop, eight at a time first.
                x += 4;
                while (x + 8 <= to && empty8(x))
                    x += 8;
                if (x + 4 <= to && empty4(x)) x += 4;
                settle(from, x, cv, cv == 0.0);
                continue;
            }
            const double s0 = sum + c[x], s1 = s0 + c[x + 1], s2 = s1 + c[x + 2], s3 = s2 + c[x + 3];
            sum = s3;
            const __m256d a = _mm256_min_pd(_mm256_and_pd(_mm256_set_pd(s3, s2, s1, s0), magnitude), one);
            // The map on every lane, as a row of text's cells are mostly
            // partial: a lane that is not reads entry 0 and is kept as it
            // was.
            const __m256d partial =
                _mm256_and_pd(_mm256_cmp_pd(a, zero, _CMP_GT_OQ), _mm256_cmp_pd(a, below, _CMP_LT_OQ));
            const __m256d v = _mm256_and_pd(_mm256_mul_pd(a, steps), partial);
            const __m128i i = _mm256_cvttpd_epi32(v);
            const __m256d lo = _mm256_mask_i32gather_pd(zero, table, i, every, sizeof(double));
            const __m256d hi = _mm256_mask_i32gather_pd(zero, table + 1, i, every, sizeof(double));
            const __m256d g = _mm256_add_pd(
                lo, _mm256_mul_pd(_mm256_sub_pd(hi, lo), _mm256_sub_pd(v, _mm256_cvtepi32_pd(i))));
            _mm256_storeu_pd(c + x, _mm256_blendv_pd(a, g, partial));
            const __m256d gone = _mm256_cmp_pd(g, zero, _CMP_EQ_OQ);
            if (!_mm256_testz_pd(gone, partial)) {
                const unsigned k = unsigned(_mm256_movemask_pd(_mm256_and_pd(gone, partial)));
                lose(x + __builtin_ctz(k), x + 32 - std::uint64_t(__builtin_clz(k)));
            }
            x += 4;
        }
        for (; x < to; ++x) {
            sum += c[x];
            const double a = cover(sum), g = m.one(a);
            c[x] = g;
            if (g == 0.0 && a != 0.0) lose(x, x + 1);
        }
    };
    auto skip = [&](std::uint64_t to) {
        const double cv = cover(sum);
        settle(x, to, cv, cv == 0.0);
        x = to;
    };
    walk_spans(r, x, stop, skip, scan);
    const double v = cover(sum);
    if (x < w && std::fabs(sum) >= TAIL_EPS) {
        const std::uint64_t from = x;
        fill(from, w, m.one(v));
        x = w;
        settle(from, x, v, true);
    }
    if (run.pend) {
        fill(run.x0, run.x1, run_cell);
        run.pend = false;
    }
    RowScan s = close_row(r, row, c, x0, x, run);
    if (lost0 < lost1) {
        const bool any = s.end > s.first;
        s.first = any && s.first < lost0 ? s.first : lost0;
        s.end = any && s.end > lost1 ? s.end : lost1;
    }
    return s;
}

} // namespace

} // namespace raster

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace raster {

bool finish_mapped(Raster* r, const double* table, double below) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (!avx2 || !r->ok || r->capacity == 0) return false;
    r->band_clean = 0;
    const CellMap m{table, below};
    finish_rows(r, 0, 0, false, [r, &m](std::uint64_t y) { return accumulate_row_mapped(r, y, m); });
    return true;
}

} // namespace raster
