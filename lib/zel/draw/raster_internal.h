// What the rasteriser's files share: the cell arithmetic, the dirty box's
// reset and the unwritten stretches finishing leaves in a row. Only
// raster*.cpp include this.
#pragma once
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

#include "zel/draw/raster.h"

namespace raster::detail {

inline constexpr std::uint64_t CELL_BYTES = sizeof(double);

// The rasteriser's process-wide state: a tally of its work, which tests
// bound where a time would vary with the machine's load.
struct State {
    std::uint64_t curve_points; // points of curves flattened
};
extern State g_raster;

inline bool finite(double v) {
    return v - v == 0.0;
}

inline std::uint64_t min_u(std::uint64_t a, std::uint64_t b) {
    return a < b ? a : b;
}
inline std::uint64_t max_u(std::uint64_t a, std::uint64_t b) {
    return a > b ? a : b;
}

// Cell indices and counts stay far below 2^53: converting through signed
// integers is one instruction each way (unsigned 64-bit needs a branch).
inline double dbl(std::uint64_t v) {
    return double(std::int64_t(v));
}
// Cell index of a value already known to lie in [0, 2^53).
inline std::uint64_t ufloor(double v) {
    return std::uint64_t(std::int64_t(v));
}
inline std::uint64_t uceil(double v) {
    std::int64_t t = std::int64_t(v);
    return std::uint64_t(double(t) < v ? t + 1 : t);
}

inline void set_empty_box(Raster* r) {
    r->dirty_x0 = r->dirty_y0 = r->dirty_x1 = r->dirty_y1 = 0;
    r->col_n = 0;
}

inline void fill_cells(double* c, std::uint64_t from, std::uint64_t to, double v) {
    const __m128d vv = _mm_set1_pd(v);
    std::uint64_t x = from;
    for (; x + 2 <= to; x += 2)
        _mm_storeu_pd(c + x, vv);
    if (x < to) c[x] = v;
}

// Writes row s's unwritten stretch.
inline void write_run(const Raster* r, std::uint64_t s) {
    fill_cells(r->cells + s * r->stride, r->run_x0[s], r->run_x1[s], r->run_value[s]);
    r->run_pending[s] = 0;
}

// Forgets every unwritten stretch: their cells still hold zero.
inline void drop_runs(Raster* r) {
    r->runs_valid = 0;
    std::memset(r->run_pending, 0, sizeof r->run_pending);
}

} // namespace raster::detail
