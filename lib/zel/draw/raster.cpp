// The coverage record: set-up over a borrowed cell buffer, reading finished
// rows and boxes, and clearing what a shape dirtied. Edges and curves are
// added in raster_edges.cpp; finishing turns them into coverage in
// raster_finish.cpp.
#include "zel/draw/raster.h"

#include <cstring>
#include <immintrin.h>

#include "zel/draw/raster_internal.h"

namespace raster {

using namespace detail;

namespace detail {
State g_raster{0};
} // namespace detail

namespace {
// Clearing from ZERO_BY_STORES up to ZERO_BY_MEMSET bytes is done by
// stores of our own.
constexpr std::uint64_t ZERO_BY_STORES = 2048, ZERO_BY_MEMSET = 16384;

// n cells zeroed by our own stores, eight a step: four 16-byte ones.
void zero_by_stores(double* p, std::uint64_t n) {
    const __m128d z = _mm_setzero_pd();
    std::uint64_t x = 0;
    for (; x + 8 <= n; x += 8) {
        _mm_storeu_pd(p + x, z);
        _mm_storeu_pd(p + x + 2, z);
        _mm_storeu_pd(p + x + 4, z);
        _mm_storeu_pd(p + x + 6, z);
    }
    fill_cells(p, x, n, 0.0);
}

// The same in two 32-byte stores a step.
__attribute__((target("avx"))) void zero_by_wide_stores(double* p, std::uint64_t n) {
    const __m256d z = _mm256_setzero_pd();
    std::uint64_t x = 0;
    for (; x + 8 <= n; x += 8) {
        _mm256_storeu_pd(p + x, z);
        _mm256_storeu_pd(p + x + 4, z);
    }
    fill_cells(p, x, n, 0.0);
}
} // namespace

std::uint64_t curve_points() {
    return g_raster.curve_points;
}

Raster* clear_record(Raster* r) {
    std::memset(r, 0, sizeof *r);
    r->origin_x = 0.0;
    r->origin_y = 0.0;
    r->ok = 1;
    return r;
}

std::uint64_t bytes_needed(std::uint64_t w, std::uint64_t h) {
    std::uint64_t stride = 0, cells = 0, bytes = 0;
    if (__builtin_add_overflow(w, SPARE_CELLS, &stride) || __builtin_mul_overflow(stride, h, &cells) ||
        __builtin_mul_overflow(cells, CELL_BYTES, &bytes))
        return UINT64_MAX;
    return bytes;
}

void init(Raster* r, void* buffer, std::uint64_t capacity) {
    r->cells = static_cast<double*>(buffer);
    r->capacity = buffer ? capacity : 0;
    r->zeroed = 0;
    r->dirty_stride = 0;
    set_empty_box(r);
    r->cov_valid = 0;
    r->band_start = r->band_end = r->band_source = 0;
    r->band_clean = 0;
    drop_runs(r);
}

void wrap_coverage(Raster* r, const double* coverage, std::uint64_t w, std::uint64_t h) {
    // The view is only ever read; nothing writes through this pointer.
    r->cells = const_cast<double*>(coverage);
    r->capacity = 0;
    r->width = w;
    r->height = h;
    r->stride = w;
    r->origin_x = r->origin_y = 0.0;
    r->ok = 1;
    r->zeroed = 0;
    r->dirty_stride = w;
    r->dirty_x0 = r->dirty_y0 = 0;
    r->dirty_x1 = w;
    r->dirty_y1 = h;
    r->col_n = COL_SPANS + 1;
    r->cov_x0 = r->cov_y0 = 0;
    r->cov_x1 = w;
    r->cov_y1 = h;
    r->cov_valid = 1;
    r->band_start = r->band_end = r->band_source = 0;
    r->band_clean = 0;
    drop_runs(r);
}

bool begin(Raster* r, std::uint64_t w, std::uint64_t h, double ox, double oy) {
    clear_dirty(r);
    r->origin_x = ox;
    r->origin_y = oy;
    r->width = w;
    r->height = h;
    r->stride = w + SPARE_CELLS;
    if (w == 0 || h == 0) {
        r->ok = 1;
        return true;
    }
    std::uint64_t need = bytes_needed(w, h);
    if (r->cells == nullptr || need > r->capacity) {
        r->ok = 0;
        return false;
    }
    r->ok = 1;
    r->dirty_stride = r->stride;
    std::uint64_t cells = need / CELL_BYTES;
    if (cells > r->zeroed) {
        zero_cells(r->cells + r->zeroed, (cells - r->zeroed) * CELL_BYTES);
        r->zeroed = cells;
    }
    return true;
}

bool row_run(const Raster* r, std::uint64_t y, std::uint64_t* x0, std::uint64_t* x1, double* v) {
    if (!r->runs_valid || y < r->dirty_y0 || y >= r->dirty_y1) return false;
    const std::uint64_t src = row_alias(r, y);
    if (src >= RUN_ROWS || r->run_x1[src] <= r->run_x0[src]) return false;
    *x0 = r->run_x0[src];
    *x1 = r->run_x1[src];
    *v = r->run_value[src];
    return true;
}

bool row_pending(const Raster* r, std::uint64_t y) {
    const std::uint64_t src = row_alias(r, y);
    return src < RUN_ROWS && r->run_pending[src] != 0;
}

std::uint64_t row_alias(const Raster* r, std::uint64_t y) {
    return (y >= r->band_start && y < r->band_end) ? r->band_source : y;
}

bool row_is_alias(const Raster* r, std::uint64_t y) {
    return y >= r->band_start && y < r->band_end && y > r->band_source;
}

double* row(const Raster* r, std::uint64_t y) {
    const std::uint64_t src = row_alias(r, y);
    if (src < RUN_ROWS && r->run_pending[src]) write_run(r, src);
    return r->cells + src * r->stride;
}

double coverage_at(const Raster* r, std::uint64_t x, std::uint64_t y) {
    if (!r->ok || x >= r->width || y >= r->height || r->cells == nullptr) return 0.0;
    return row(r, y)[x];
}

void coverage_bytes(const double* coverage, std::uint64_t n, std::uint8_t* out) {
    // Eight values a step: clamped, scaled and truncated two lanes at a time
    // (the same operations as the scalar tail), then packed to bytes.
    const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0), k = _mm_set1_pd(255.0),
                  half = _mm_set1_pd(0.5);
    auto four = [&](const double* v) {
        const __m128d a = _mm_min_pd(_mm_max_pd(_mm_loadu_pd(v), zero), one);
        const __m128d b = _mm_min_pd(_mm_max_pd(_mm_loadu_pd(v + 2), zero), one);
        return _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(a, k), half)),
                                  _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(b, k), half)));
    };
    std::uint64_t x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m128i w = _mm_packs_epi32(four(coverage + x), four(coverage + x + 4));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(w, w));
    }
    for (; x < n; ++x) {
        double v = coverage[x];
        v = v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
        out[x] = std::uint8_t(v * 255.0 + 0.5);
    }
}

std::uint64_t box_x0(const Raster* r) {
    return r->cov_valid ? r->cov_x0 : r->dirty_x0;
}
std::uint64_t box_y0(const Raster* r) {
    return r->cov_valid ? r->cov_y0 : r->dirty_y0;
}
std::uint64_t box_x1(const Raster* r) {
    return r->cov_valid ? r->cov_x1 : r->dirty_x1;
}
std::uint64_t box_y1(const Raster* r) {
    return r->cov_valid ? r->cov_y1 : r->dirty_y1;
}

namespace {
bool box_has_rows(const Raster* r) {
    return box_y1(r) > box_y0(r);
}
} // namespace

std::uint64_t span_x0(const Raster* r) {
    return box_has_rows(r) ? min_u(box_x0(r), r->width) : 0;
}
std::uint64_t span_x1(const Raster* r) {
    return box_has_rows(r) ? min_u(box_x1(r), r->width) : 0;
}
std::uint64_t span_y0(const Raster* r) {
    return box_has_rows(r) ? box_y0(r) : 0;
}
std::uint64_t span_y1(const Raster* r) {
    return box_has_rows(r) ? min_u(box_y1(r), r->height) : 0;
}

void clear_dirty(Raster* r) {
    // Band rows already zeroed by finishing are skipped.
    std::uint64_t skip0 = 0, skip1 = 0;
    if (r->band_clean) skip0 = r->band_start, skip1 = r->band_end;
    r->cov_valid = 0;
    r->band_start = r->band_end = r->band_source = 0;
    r->band_clean = 0;
    // A view's cells are the caller's coverage: never zeroed.
    if (r->dirty_y1 > r->dirty_y0 && r->cells != nullptr && r->capacity != 0 && r->dirty_x1 > r->dirty_x0) {
        const std::uint64_t x0 = r->dirty_x0, x1 = r->dirty_x1;
        for (std::uint64_t y = r->dirty_y0; y < r->dirty_y1; ++y) {
            if (y >= skip0 && y < skip1) continue;
            double* c = r->cells + y * r->dirty_stride;
            if (y < RUN_ROWS && r->run_pending[y]) {
                // An unwritten stretch still holds zeros: clear around it.
                const std::uint64_t a = r->run_x0[y] > x0 ? r->run_x0[y] : x0;
                const std::uint64_t b = r->run_x1[y] < x1 ? r->run_x1[y] : x1;
                if (a < b) {
                    zero_cells(c + x0, (a - x0) * CELL_BYTES);
                    zero_cells(c + b, (x1 - b) * CELL_BYTES);
                    continue;
                }
            }
            zero_cells(c + x0, (x1 - x0) * CELL_BYTES);
        }
    }
    drop_runs(r);
    set_empty_box(r);
}

void zero_cells(double* p, std::uint64_t bytes) {
    if (p == nullptr || bytes == 0) return;
    // Rows of a few hundred cells (a label's raster) are stored directly,
    // eight cells a step: memset takes its string store for them, which
    // counts as one instruction a byte where instructions are counted.
    // Shorter and far longer stretches go to memset.
    if (bytes < ZERO_BY_STORES || bytes >= ZERO_BY_MEMSET || bytes % CELL_BYTES != 0) {
        std::memset(p, 0, bytes);
        return;
    }
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx)
        zero_by_wide_stores(p, bytes / CELL_BYTES);
    else
        zero_by_stores(p, bytes / CELL_BYTES);
}

bool is_ok(const Raster* r) {
    return r->ok != 0;
}
std::uint64_t width(const Raster* r) {
    return r->width;
}
std::uint64_t height(const Raster* r) {
    return r->height;
}

} // namespace raster
