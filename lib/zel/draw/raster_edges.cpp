// Adding to the cells: edges by signed-area accumulation, polylines, Bezier
// curves flattened into them, row spans and directly covered boxes, and the
// dirty box and column spans they grow.
#include <cmath>
#include <cstring>
#include <emmintrin.h>

#include "zel/draw/geom.h"
#include "zel/draw/raster.h"
#include "zel/draw/raster_internal.h"

namespace raster {

using namespace detail;

namespace {

// Curves take n segments with n * n above FLATNESS times the control
// polygon's length: a quadratic then stays within 1 / (4 * FLATNESS) of a
// pixel of its chords (its chord error is at most length / 4n^2).
constexpr double FLATNESS = 3.5;

// Where the edge code's cell adds and dirty-box growths go. Plain adds to
// the cells; Logged does the same and notes each in a DepositLog, in order.
struct Plain {
    static void add(double* c, double v) { *c += v; }
};
struct Logged {
    DepositLog* log;
    const double* base;
    void add(double* c, double v) {
        *c += v;
        DepositLog* g = log;
        if (g->deposit_n < g->deposit_cap)
            g->deposits[g->deposit_n] = DepositLog::Deposit{std::uint64_t(c - base), v};
        ++g->deposit_n;
    }
};

// The area of an edge piece over [xl, xr] in one row, both inside
// [0, width]: every touched cell lies inside the row's stride.
template <class S>
inline __attribute__((always_inline)) void deposit(S& k, double* c, double xl, double xr, double d) {
    std::uint64_t i0 = ufloor(xl);
    const double fl = dbl(i0);
    // Within one cell (ceil(xr) <= i0 + 1), the common case for short pieces.
    if (xr <= fl + 1.0) {
        double m = (xl + xr) * 0.5 - fl;
        k.add(c + i0, d * (1.0 - m));
        k.add(c + i0 + 1, d * m);
        return;
    }
    std::uint64_t i1 = uceil(xr);
    double s = 1.0 / (xr - xl);
    double f0 = xl - fl;
    double a0 = s * (1.0 - f0) * (1.0 - f0) * 0.5;
    double f1 = xr - dbl(i1) + 1.0;
    double a1 = s * f1 * f1 * 0.5;
    k.add(c + i0, d * a0);
    if (i1 == i0 + 2) {
        k.add(c + i0 + 1, d * (1.0 - a0 - a1));
    } else {
        double b = s * (1.5 - f0);
        k.add(c + i0 + 1, d * (b - a0));
        double ds = d * s;
        for (std::uint64_t i = i0 + 2; i < i1 - 1; ++i)
            k.add(c + i, ds);
        k.add(c + i1 - 1, d * (1.0 - (b + dbl(i1 - i0 - 3) * s) - a1));
    }
    k.add(c + i1, d * a1);
}

// One edge piece in one row, x running linearly from xs to xe over the
// signed height d. The parts left of 0 or right of the width are split off
// and deposited at the bound: left of the box an edge covers every pixel of
// the row, right of it none, so each pixel keeps its exact area.
template <class S>
inline __attribute__((always_inline)) void row_piece(S& k, double* c, double width, double xs, double xe,
                                                     double d) {
    double lo = xs < xe ? xs : xe;
    double hi = xs < xe ? xe : xs;
    if (lo >= 0.0 && hi <= width) {
        deposit(k, c, lo, hi, d);
        return;
    }
    if (hi <= 0.0) {
        k.add(c, d);
        return;
    }
    std::uint64_t w = std::uint64_t(std::int64_t(width));
    if (lo >= width) {
        k.add(c + w, d);
        return;
    }
    // The piece crosses a bound, so hi > lo here. Halved, the span of two
    // huge coordinates cannot overflow.
    double span = hi * 0.5 - lo * 0.5;
    double left = lo < 0.0 ? (0.0 - lo * 0.5) / span : 0.0;
    double right = hi > width ? (hi * 0.5 - width * 0.5) / span : 0.0;
    double a = lo < 0.0 ? 0.0 : lo;
    double b = hi > width ? width : hi;
    if (left > 0.0) k.add(c, d * left);
    if (right > 0.0) k.add(c + w, d * right);
    double mid = d * (1.0 - left - right);
    if (b > a)
        deposit(k, c, a, b, mid);
    else if (mid != 0.0)
        k.add(c + (ufloor(a) < w ? ufloor(a) : w), mid);
}

// Unions columns [x0, x1) into the column spans. Gaps narrower than NEAR
// are not worth skipping and merge; past COL_SPANS the closest two merge.
constexpr std::uint64_t NEAR = COL_NEAR;

__attribute__((noinline)) void merge_columns(Raster* r, std::uint64_t x0, std::uint64_t x1) {
    const std::uint64_t n = r->col_n;
    if (x1 >= UINT32_MAX) {
        r->col_n = COL_SPANS + 1;
        return;
    }
    for (std::uint64_t i = 0; i < n; ++i) // already held
        if (x0 >= r->col_x0[i] && x1 <= r->col_x1[i]) return;
    std::uint64_t a[COL_SPANS + 1], b[COL_SPANS + 1], m = 0;
    bool placed = false;
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t s0 = r->col_x0[i], s1 = r->col_x1[i];
        if (s1 + NEAR < x0) {
            a[m] = s0, b[m++] = s1;
        } else if (s0 > x1 + NEAR) {
            if (!placed) a[m] = x0, b[m++] = x1, placed = true;
            a[m] = s0, b[m++] = s1;
        } else {
            x0 = min_u(x0, s0);
            x1 = max_u(x1, s1);
        }
    }
    if (!placed) a[m] = x0, b[m++] = x1;
    if (m > COL_SPANS) {
        std::uint64_t j = 0;
        for (std::uint64_t i = 1; i + 1 < m; ++i)
            if (a[i + 1] - b[i] < a[j + 1] - b[j]) j = i;
        b[j] = b[j + 1];
        for (std::uint64_t i = j + 1; i + 1 < m; ++i)
            a[i] = a[i + 1], b[i] = b[i + 1];
        --m;
    }
    for (std::uint64_t i = 0; i < m; ++i) {
        r->col_x0[i] = std::uint32_t(a[i]);
        r->col_x1[i] = std::uint32_t(b[i]);
    }
    r->col_n = m;
}

inline void add_columns(Raster* r, std::uint64_t x0, std::uint64_t x1) {
    const std::uint64_t n = r->col_n;
    if (n == 1 && x1 + NEAR >= r->col_x0[0] && x0 <= r->col_x1[0] + NEAR && x1 < UINT32_MAX) {
        // One span growing (small shapes): in place.
        r->col_x0[0] = std::uint32_t(min_u(x0, r->col_x0[0]));
        r->col_x1[0] = std::uint32_t(max_u(x1, r->col_x1[0]));
        return;
    }
    if (n <= COL_SPANS) merge_columns(r, x0, x1);
}

} // namespace

namespace {

bool finite4(double a, double b, double c, double d) {
    // Any NaN or infinity makes the sum of the differences NaN.
    return (a - a) + (b - b) + (c - c) + (d - d) == 0.0;
}

// One edge in cell coordinates; the raster is known to take lines. Track:
// grow the dirty box here (curves grow it once for all their pieces).
template <class S>
inline __attribute__((always_inline)) void edge_inside(S& k, double* base, std::uint64_t stride, double W,
                                                       double x0, double y0, double x1, double y1);
template <class S>
inline __attribute__((always_inline)) void edge_rows(S& k, double* base, std::uint64_t stride, double W,
                                                     double xa, double ya, double yb, double dir,
                                                     double slope, double xe);

// Grows the dirty box, noting the growth when logging.
inline void grow(Plain&, Raster* r, std::uint64_t y0, std::uint64_t y1, std::uint64_t x0, std::uint64_t x1) {
    grow_dirty(r, y0, y1, x0, x1);
}
inline void grow(Logged& k, Raster* r, std::uint64_t y0, std::uint64_t y1, std::uint64_t x0,
                 std::uint64_t x1) {
    grow_dirty(r, y0, y1, x0, x1);
    DepositLog* g = k.log;
    if (g->grow_n < g->grow_cap) g->grows[g->grow_n] = DepositLog::Grow{y0, y1, x0, x1};
    ++g->grow_n;
}

template <bool Track, class S> void edge(S& k, Raster* r, double x0, double y0, double x1, double y1) {
    const double H = dbl(r->height);
    const double W = dbl(r->width);
    {
        // The common case first, in straight-line code: both ends inside the
        // box and within one row (the short pieces of flattened curves). The
        // range tests also fail for NaN and infinities.
        const bool down = y0 < y1;
        const double ya = down ? y0 : y1, yb = down ? y1 : y0;
        const double lo = x0 < x1 ? x0 : x1, hi = x0 < x1 ? x1 : x0;
        if (ya >= 0.0 && yb <= H && lo >= 0.0 && hi <= W) {
            const std::uint64_t row = ufloor(ya);
            if (yb <= dbl(row + 1)) {
                if (ya == yb) return;
                if (Track) grow(k, r, row, row + 1, ufloor(lo), min_u(uceil(hi) + SPARE_CELLS, r->stride));
                deposit(k, r->cells + row * r->stride, lo, hi, down ? yb - ya : ya - yb);
                return;
            }
            // Several rows, nothing to clip. The dirty box takes the end x
            // as the general path computes it (it may round past x1).
            const double xa = down ? x0 : x1, xb = down ? x1 : x0;
            const double slope = (xb - xa) / (yb - ya);
            const double xe = xa + slope * (yb - ya);
            if (Track) {
                double l = xa < xe ? xa : xe, h = xa < xe ? xe : xa;
                l = l < 0.0 ? 0.0 : (l > W ? W : l);
                h = h < 0.0 ? 0.0 : (h > W ? W : h);
                grow(k, r, row, min_u(uceil(yb), r->height), ufloor(l),
                     min_u(uceil(h) + SPARE_CELLS, r->stride));
            }
            edge_rows(k, r->cells, r->stride, W, xa, ya, yb, down ? 1.0 : -1.0, slope, xe);
            return;
        }
    }
    if (y0 == y1) return;
    // NaN and infinite end points drop the line.
    if (!finite4(x0, y0, x1, y1)) return;
    double dir = 1.0;
    double xa = x0, ya = y0, xb = x1, yb = y1;
    if (y0 > y1) {
        dir = -1.0;
        xa = x1, ya = y1, xb = x0, yb = y0;
    }
    if (yb <= 0.0 || ya >= H) return;
    if (ya >= 0.0 && yb <= H) {
        // Inside one row, partly outside the columns: no slope, no clipping.
        const std::uint64_t row = ufloor(ya);
        if (yb <= dbl(row + 1)) {
            double lo = xa < xb ? xa : xb, hi = xa < xb ? xb : xa;
            lo = lo < 0.0 ? 0.0 : (lo > W ? W : lo);
            hi = hi < 0.0 ? 0.0 : (hi > W ? W : hi);
            if (Track) grow(k, r, row, row + 1, ufloor(lo), min_u(uceil(hi) + SPARE_CELLS, r->stride));
            row_piece(k, r->cells + row * r->stride, W, xa, xb, (yb - ya) * dir);
            return;
        }
    }
    double slope = (xb - xa) / (yb - ya);
    if (!(slope - slope == 0.0)) return;
    if (ya < 0.0) {
        xa += slope * (0.0 - ya);
        ya = 0.0;
    }
    if (yb > H) yb = H;
    if (ya >= yb) return;
    double xe = xa + slope * (yb - ya);
    if (!(xa - xa == 0.0) || !(xe - xe == 0.0)) return;
    double lo = xa < xe ? xa : xe, hi = xa < xe ? xe : xa;
    lo = lo < 0.0 ? 0.0 : (lo > W ? W : lo);
    hi = hi < 0.0 ? 0.0 : (hi > W ? W : hi);

    const std::uint64_t ry0 = ufloor(ya);
    const std::uint64_t ry1 = min_u(uceil(yb), r->height);
    if (ry1 <= ry0) return;
    if (Track) grow(k, r, ry0, ry1, ufloor(lo), min_u(uceil(hi) + SPARE_CELLS, r->stride));

    double* base = r->cells;
    const std::uint64_t stride = r->stride;
    if (ry1 == ry0 + 1) { // short edges of flattened curves: one row
        row_piece(k, base + ry0 * stride, W, xa, xe, (yb - ya) * dir);
        return;
    }
    double x = xa;
    for (std::uint64_t row = ry0; row < ry1; ++row) {
        double top = dbl(row) > ya ? dbl(row) : ya;
        double bottom = dbl(row + 1) < yb ? dbl(row + 1) : yb;
        double dy = bottom - top;
        if (dy <= 0.0) continue;
        // x at the bottom of this row piece, computed from the start so that
        // no error builds up along a long edge.
        double xn = bottom == yb ? xe : xa + slope * (bottom - ya);
        row_piece(k, base + row * stride, W, x, xn, dy * dir);
        x = xn;
    }
}

// The flattened points of one curve, in cell coordinates: x, y pairs.
struct Polyline {
    alignas(16) double xy[2 * (MAX_CURVE_SEGMENTS + 1)];
    std::uint64_t n; // points
};

// One edge with both ends known inside the box: edge() without its
// clipping and checks, the same arithmetic, so the same cells.
template <class S>
inline __attribute__((always_inline)) void edge_inside(S& k, double* base, std::uint64_t stride, double W,
                                                       double x0, double y0, double x1, double y1) {
    const bool down = y0 < y1;
    const double ya = down ? y0 : y1, yb = down ? y1 : y0;
    const std::uint64_t ry0 = ufloor(ya);
    if (yb <= dbl(ry0 + 1)) {
        if (ya == yb) return;
        const double lo = x0 < x1 ? x0 : x1, hi = x0 < x1 ? x1 : x0;
        deposit(k, base + ry0 * stride, lo, hi, down ? yb - ya : ya - yb);
        return;
    }
    const double xa = down ? x0 : x1, xb = down ? x1 : x0;
    const double slope = (xb - xa) / (yb - ya);
    edge_rows(k, base, stride, W, xa, ya, yb, down ? 1.0 : -1.0, slope, xa + slope * (yb - ya));
}

// An edge inside the box spanning more than one row, from (xa, ya) down to
// (xe, yb), dir its winding.
template <class S>
inline __attribute__((always_inline)) void edge_rows(S& k, double* base, std::uint64_t stride, double W,
                                                     double xa, double ya, double yb, double dir,
                                                     double slope, double xe) {
    const std::uint64_t ry0 = ufloor(ya);
    const std::uint64_t ry1 = uceil(yb);
    double* c = base + ry0 * stride;
    // First row from ya, whole rows, last row to yb.
    double bottom = dbl(ry0 + 1);
    double xn = xa + slope * (bottom - ya);
    row_piece(k, c, W, xa, xn, (bottom - ya) * dir);
    double x = xn;
    if (slope == 0.0 && x >= 0.0 && x <= W) {
        // Vertical (stems): every whole row meets the same x, so each takes
        // the same two deposits, worked out once.
        const std::uint64_t i0 = ufloor(x);
        const double m = (x + x) * 0.5 - dbl(i0);
        const double left = dir * (1.0 - m), right = dir * m;
        for (std::uint64_t row = ry0 + 1; row + 1 < ry1; ++row) {
            c += stride;
            k.add(c + i0, left);
            k.add(c + i0 + 1, right);
        }
    } else {
        for (std::uint64_t row = ry0 + 1; row + 1 < ry1; ++row) {
            c += stride;
            bottom = dbl(row + 1);
            xn = xa + slope * (bottom - ya);
            row_piece(k, c, W, x, xn, dir);
            x = xn;
        }
    }
    c += stride;
    const double top = dbl(ry1 - 1);
    if (yb - top > 0.0) row_piece(k, c, W, x, xe, (yb - top) * dir);
}

// Joins the n points at q (16-byte aligned). The dirty box is grown once,
// by the box of all points cut to the raster, which holds every cell any of
// the pieces touches.
// The box of a polyline's points and whether all are finite: v - v is +0
// for finite points, NaN for any other, and or-ing those bit patterns
// leaves bad zero only when every point is finite.
struct Bounds {
    __m128d lo, hi, bad;
};

inline Bounds first_bounds(__m128d v) {
    return Bounds{v, v, _mm_sub_pd(v, v)};
}
inline void grow_bounds(Bounds* b, __m128d v) {
    b->lo = _mm_min_pd(b->lo, v);
    b->hi = _mm_max_pd(b->hi, v);
    b->bad = _mm_or_pd(b->bad, _mm_sub_pd(v, v));
}

Bounds polyline_bounds(const double* q, std::uint64_t n) {
    // Two points a step in two sets of bounds, so that the min/max chains
    // overlap.
    __m128d lo = _mm_load_pd(q), hi = lo, lo2 = lo, hi2 = lo;
    __m128d bad = _mm_sub_pd(lo, lo), bad2 = bad;
    std::uint64_t i = 1;
    for (; i + 2 <= n; i += 2) {
        const __m128d v = _mm_load_pd(q + 2 * i), v2 = _mm_load_pd(q + 2 * i + 2);
        lo = _mm_min_pd(lo, v);
        hi = _mm_max_pd(hi, v);
        bad = _mm_or_pd(bad, _mm_sub_pd(v, v));
        lo2 = _mm_min_pd(lo2, v2);
        hi2 = _mm_max_pd(hi2, v2);
        bad2 = _mm_or_pd(bad2, _mm_sub_pd(v2, v2));
    }
    if (i < n) {
        const __m128d v = _mm_load_pd(q + 2 * i);
        lo = _mm_min_pd(lo, v);
        hi = _mm_max_pd(hi, v);
        bad = _mm_or_pd(bad, _mm_sub_pd(v, v));
    }
    lo = _mm_min_pd(lo, lo2);
    hi = _mm_max_pd(hi, hi2);
    bad = _mm_or_pd(bad, bad2);
    return Bounds{lo, hi, bad};
}

// Joins the n points at q (16-byte aligned), whose bounds are known.
template <class S>
void add_bounded_polyline(S& k, Raster* r, const double* q, std::uint64_t n, const Bounds& box) {
    const __m128d lo = box.lo, hi = box.hi, bad = box.bad;
    const double W = dbl(r->width), H = dbl(r->height);
    double x0 = _mm_cvtsd_f64(lo), y0 = _mm_cvtsd_f64(_mm_unpackhi_pd(lo, lo));
    double x1 = _mm_cvtsd_f64(hi), y1 = _mm_cvtsd_f64(_mm_unpackhi_pd(hi, hi));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castpd_si128(bad), _mm_setzero_si128())) != 0xFFFF) {
        // Some point is not finite: each piece decides for itself.
        for (std::uint64_t i = 1; i < n; ++i)
            edge<true>(k, r, q[2 * i - 2], q[2 * i - 1], q[2 * i], q[2 * i + 1]);
        return;
    }
    if (y1 <= 0.0 || y0 >= H) return;
    if (x0 >= 0.0 && x1 <= W && y0 >= 0.0 && y1 <= H) {
        // Wholly inside (the usual case): no piece needs clipping.
        // One cell of margin on the left too: a piece's computed end may
        // round just below a whole-number point.
        const std::uint64_t left = ufloor(x0);
        grow(k, r, ufloor(y0), min_u(uceil(y1), r->height), left > 0 ? left - 1 : 0,
             min_u(uceil(x1) + SPARE_CELLS, r->stride));
        for (std::uint64_t i = 1; i < n; ++i)
            edge_inside(k, r->cells, r->stride, W, q[2 * i - 2], q[2 * i - 1], q[2 * i], q[2 * i + 1]);
        return;
    }
    y0 = y0 < 0.0 ? 0.0 : y0;
    y1 = y1 > H ? H : y1;
    x0 = x0 < 0.0 ? 0.0 : (x0 > W ? W : x0);
    x1 = x1 < 0.0 ? 0.0 : (x1 > W ? W : x1);
    const std::uint64_t left = ufloor(x0);
    grow(k, r, ufloor(y0), min_u(uceil(y1), r->height), left > 0 ? left - 1 : 0,
         min_u(uceil(x1) + SPARE_CELLS, r->stride));
    for (std::uint64_t i = 1; i < n; ++i)
        edge<false>(k, r, q[2 * i - 2], q[2 * i - 1], q[2 * i], q[2 * i + 1]);
}

void add_polyline(Raster* r, const double* q, std::uint64_t n) {
    Plain k;
    add_bounded_polyline(k, r, q, n, polyline_bounds(q, n));
}

bool takes_lines(const Raster* r) {
    return r->ok && r->width != 0 && r->height != 0 && r->capacity != 0;
}

} // namespace

void line(Raster* r, double x0, double y0, double x1, double y1) {
    if (!takes_lines(r)) return;
    Plain k;
    edge<true>(k, r, x0 - r->origin_x, y0 - r->origin_y, x1 - r->origin_x, y1 - r->origin_y);
}

void add_line_local(Raster* r, double x0, double y0, double x1, double y1) {
    if (!takes_lines(r)) return;
    Plain k;
    edge<true>(k, r, x0, y0, x1, y1);
}

void add_row_span(Raster* r, std::uint64_t row, double xl, double xr, double d) {
    if (!r->ok || r->capacity == 0 || row >= r->height) return;
    if (!finite(xl) || !finite(xr) || !finite(d)) return;
    if (xl > xr) {
        double t = xl;
        xl = xr;
        xr = t;
    }
    double* c = r->cells + row * r->stride;
    if (xl >= 0.0 && xr <= dbl(r->width)) {
        Plain k;
        deposit(k, c, xl, xr, d);
        return;
    }
    // Out of the box: the plain deposit with cells outside the row skipped.
    const std::int64_t n = std::int64_t(r->stride);
    auto put = [&](std::int64_t i, double v) {
        if (i >= 0 && i < n) c[i] += v;
    };
    double fl = geom::floor(xl), cr = geom::ceil(xr);
    std::int64_t i0 = std::int64_t(fl), i1 = std::int64_t(cr);
    if (i1 <= i0 + 1) {
        double m = (xl + xr) * 0.5 - fl;
        put(i0, d * (1.0 - m));
        put(i0 + 1, d * m);
        return;
    }
    double s = 1.0 / (xr - xl);
    double f0 = xl - fl;
    double a0 = s * (1.0 - f0) * (1.0 - f0) * 0.5;
    double f1 = xr - cr + 1.0;
    double a1 = s * f1 * f1 * 0.5;
    put(i0, d * a0);
    if (i1 == i0 + 2) {
        put(i0 + 1, d * (1.0 - a0 - a1));
    } else {
        double b = s * (1.5 - f0);
        put(i0 + 1, d * (b - a0));
        std::int64_t from = i0 + 2 > 0 ? i0 + 2 : 0;
        std::int64_t to = i1 - 1 < n ? i1 - 1 : n;
        for (std::int64_t i = from; i < to; ++i)
            c[i] += d * s;
        put(i1 - 1, d * (1.0 - (b + dbl(i1 - i0 - 3) * s) - a1));
    }
    put(i1, d * a1);
}

namespace {

// 1 / n for every flattening count, and for the counts small glyph curves
// take the three weights of each inner point of a quadratic, t = i / n:
// the very values the arithmetic below would compute, read instead of
// recomputed (a divide and a chain of multiplies per curve).
constexpr std::uint64_t QUAD_TABLE_MAX = 32;
constexpr std::uint64_t quad_row(std::uint64_t n) {
    return (n - 1) * (n - 2) / 2;
}
struct Tables {
    double inv[MAX_CURVE_SEGMENTS + 1]{};
    // Row n from quad_row(n): for i = 1..n-1, (u * u, 2 * u * t, t * t).
    double quad[QUAD_TABLE_MAX * (QUAD_TABLE_MAX - 1) / 2][3]{};
    constexpr Tables() {
        inv[0] = 0.0;
        for (std::uint64_t n = 1; n <= MAX_CURVE_SEGMENTS; ++n)
            inv[n] = 1.0 / double(n);
        for (std::uint64_t n = 1; n <= QUAD_TABLE_MAX; ++n) {
            for (std::uint64_t i = 1; i < n; ++i) {
                const double t = double(i) * inv[n];
                const double u = 1.0 - t;
                double* w = quad[quad_row(n) + i - 1];
                w[0] = u * u;
                w[1] = 2.0 * u * t;
                w[2] = t * t;
            }
        }
    }
};
constexpr Tables TABLES;

// The curve's points less the origin into out (16-byte aligned): n + 1
// points for n = curve_segments of the control polygon. Returns n + 1.
// With Bound, *box gets the points' bounds.
template <bool Bound>
inline __attribute__((always_inline)) std::uint64_t flatten_quad(__m128d o, double x0, double y0, double cx,
                                                                 double cy, double x1, double y1, double* out,
                                                                 Bounds* box) {
    double len = std::fabs(cx - x0) + std::fabs(cy - y0) + std::fabs(x1 - cx) + std::fabs(y1 - cy);
    std::uint64_t n = curve_segments(len);
    // Both coordinates at once: the same operations per lane.
    const __m128d a = _mm_set_pd(y0, x0), c = _mm_set_pd(cy, cx), b = _mm_set_pd(y1, x1);
    const __m128d first = _mm_sub_pd(a, o);
    _mm_store_pd(out, first);
    if (Bound) *box = first_bounds(first);
    // t = i/n; the last point is the end point itself (t = 1 exactly).
    if (n <= QUAD_TABLE_MAX) {
        const double(*w)[3] = TABLES.quad + quad_row(n);
        for (std::uint64_t i = 1; i < n; ++i) {
            __m128d v =
                _mm_add_pd(_mm_mul_pd(_mm_set1_pd(w[i - 1][0]), a), _mm_mul_pd(_mm_set1_pd(w[i - 1][1]), c));
            v = _mm_sub_pd(_mm_add_pd(v, _mm_mul_pd(_mm_set1_pd(w[i - 1][2]), b)), o);
            _mm_store_pd(out + 2 * i, v);
            if (Bound) grow_bounds(box, v);
        }
    } else {
        const double step = TABLES.inv[n];
        for (std::uint64_t i = 1; i < n; ++i) {
            double t = dbl(i) * step;
            double u = 1.0 - t;
            __m128d v =
                _mm_add_pd(_mm_mul_pd(_mm_set1_pd(u * u), a), _mm_mul_pd(_mm_set1_pd(2.0 * u * t), c));
            v = _mm_sub_pd(_mm_add_pd(v, _mm_mul_pd(_mm_set1_pd(t * t), b)), o);
            _mm_store_pd(out + 2 * i, v);
            if (Bound) grow_bounds(box, v);
        }
    }
    const __m128d last = _mm_sub_pd(b, o);
    _mm_store_pd(out + 2 * n, last);
    if (Bound) grow_bounds(box, last);
    g_raster.curve_points += n + 1;
    return n + 1;
}

} // namespace

std::uint64_t curve_segments(double len) {
    if (!(len > 0.0)) return 1;
    double v = std::sqrt(FLATNESS * len) + 1.0;
    if (!(v < double(MAX_CURVE_SEGMENTS))) return MAX_CURVE_SEGMENTS;
    std::uint64_t n = std::uint64_t(v);
    return n < 1 ? 1 : n;
}

void quad(Raster* r, double x0, double y0, double cx, double cy, double x1, double y1) {
    if (!takes_lines(r)) return;
    Polyline p;
    p.n = flatten_quad<false>(_mm_set_pd(r->origin_y, r->origin_x), x0, y0, cx, cy, x1, y1, p.xy, nullptr);
    add_polyline(r, p.xy, p.n);
}

namespace {

// Coordinates below this size in pixels are flattened with rounding far
// under a pixel: the cull below may trust the curve's control points.
constexpr double CULL_RANGE = 1099511627776.0; // 2^40

// Whether a curve, each point less the origin, lies a pixel or more above
// the box or below it. Flattened, its points (weighted means of these
// three) would lie there too, and a polyline wholly above or below the box
// adds nothing: such a curve is not flattened, however long.
inline bool curve_outside_rows(const Piece& k, double ox, double oy, double H) {
    const double y0 = k.y0 - oy, cy = k.cy - oy, y1 = k.y1 - oy;
    // A curve of a glyph in the box leaves here on its first two tests.
    if (!((y0 <= -1.0 && cy <= -1.0 && y1 <= -1.0) || (y0 >= H + 1.0 && cy >= H + 1.0 && y1 >= H + 1.0)))
        return false;
    const double x0 = k.x0 - ox, cx = k.cx - ox, x1 = k.x1 - ox;
    // Also false for NaN and infinities, which the polyline sorts out.
    return std::fabs(x0) < CULL_RANGE && std::fabs(cx) < CULL_RANGE && std::fabs(x1) < CULL_RANGE &&
           std::fabs(y0) < CULL_RANGE && std::fabs(cy) < CULL_RANGE && std::fabs(y1) < CULL_RANGE &&
           std::fabs(ox) < CULL_RANGE && std::fabs(oy) < CULL_RANGE;
}

} // namespace

namespace {

template <class S> void outline_into(S& sink, Raster* r, const Piece* pieces, std::uint64_t count) {
    const double H = dbl(r->height);
    // The curves of a batch are flattened first, all of them, and their
    // pieces added after, in the outline's order: the flattening of one
    // curve then no longer waits on the cells of the one before.
    constexpr std::uint64_t BATCH = 64;
    constexpr std::uint64_t POINTS = 4 * (MAX_CURVE_SEGMENTS + 1);
    alignas(16) double xy[2 * POINTS];
    std::uint32_t at[BATCH], pts[BATCH];
    Bounds box[BATCH];
    const __m128d o = _mm_set_pd(r->origin_y, r->origin_x);
    for (std::uint64_t start = 0; start < count;) {
        std::uint64_t end = start, used = 0;
        for (; end < count && end - start < BATCH && used + MAX_CURVE_SEGMENTS + 1 <= POINTS; ++end) {
            const Piece& k = pieces[end];
            if (!k.curve) continue;
            at[end - start] = std::uint32_t(used);
            if (curve_outside_rows(k, r->origin_x, r->origin_y, H)) {
                pts[end - start] = 0;
                continue;
            }
            pts[end - start] = std::uint32_t(
                flatten_quad<true>(o, k.x0, k.y0, k.cx, k.cy, k.x1, k.y1, xy + 2 * used, &box[end - start]));
            used += pts[end - start];
        }
        for (std::uint64_t i = start; i < end; ++i) {
            const Piece& k = pieces[i];
            if (k.curve && pts[i - start] == 0) continue; // culled: adds nothing
            if (k.curve)
                add_bounded_polyline(sink, r, xy + 2 * std::uint64_t(at[i - start]), pts[i - start],
                                     box[i - start]);
            else
                edge<true>(sink, r, k.x0 - r->origin_x, k.y0 - r->origin_y, k.x1 - r->origin_x,
                           k.y1 - r->origin_y);
        }
        start = end;
    }
}

} // namespace

void outline(Raster* r, const Piece* pieces, std::uint64_t count) {
    if (!takes_lines(r)) return;
    Plain k;
    outline_into(k, r, pieces, count);
}

void outline_logged(Raster* r, const Piece* pieces, std::uint64_t count, DepositLog* log) {
    if (!takes_lines(r)) return;
    Logged k{log, r->cells};
    outline_into(k, r, pieces, count);
}

bool takes_outline(const Raster* r) {
    return takes_lines(r);
}

void cubic(Raster* r, double x0, double y0, double c1x, double c1y, double c2x, double c2y, double x1,
           double y1) {
    if (!takes_lines(r)) return;
    double len = std::fabs(c1x - x0) + std::fabs(c1y - y0) + std::fabs(c2x - c1x) + std::fabs(c2y - c1y) +
                 std::fabs(x1 - c2x) + std::fabs(y1 - c2y);
    std::uint64_t n = curve_segments(len);
    const __m128d o = _mm_set_pd(r->origin_y, r->origin_x);
    const __m128d a = _mm_set_pd(y0, x0), c1 = _mm_set_pd(c1y, c1x), c2 = _mm_set_pd(c2y, c2x),
                  b = _mm_set_pd(y1, x1);
    Polyline p;
    _mm_store_pd(p.xy, _mm_sub_pd(a, o));
    const double step = 1.0 / dbl(n);
    for (std::uint64_t i = 1; i < n; ++i) {
        double t = dbl(i) * step;
        double u = 1.0 - t;
        double b0 = u * u * u, b1 = 3.0 * u * u * t, b2 = 3.0 * u * t * t, b3 = t * t * t;
        __m128d v = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(b0), a), _mm_mul_pd(_mm_set1_pd(b1), c1));
        v = _mm_add_pd(v, _mm_mul_pd(_mm_set1_pd(b2), c2));
        v = _mm_add_pd(v, _mm_mul_pd(_mm_set1_pd(b3), b));
        _mm_store_pd(p.xy + 2 * i, _mm_sub_pd(v, o));
    }
    _mm_store_pd(p.xy + 2 * n, _mm_sub_pd(b, o));
    p.n = n + 1;
    g_raster.curve_points += p.n;
    add_polyline(r, p.xy, p.n);
}

void mark_covered(Raster* r, std::uint64_t x0, std::uint64_t y0, std::uint64_t x1, std::uint64_t y1) {
    if (x1 <= x0 || y1 <= y0) return;
    x1 = min_u(x1, r->stride);
    y1 = min_u(y1, r->height);
    if (x1 <= x0 || y1 <= y0) return;
    // Direct writes may land in an unwritten stretch: write them all first.
    for (std::uint64_t y = 0; y < RUN_ROWS; ++y)
        if (r->run_pending[y]) write_run(r, y);
    r->runs_valid = 0;
    grow_dirty(r, y0, y1, x0, x1);
    if (!r->cov_valid || r->cov_y1 <= r->cov_y0) {
        r->cov_x0 = x0;
        r->cov_y0 = y0;
        r->cov_x1 = x1;
        r->cov_y1 = y1;
        r->cov_valid = 1;
    } else {
        r->cov_x0 = min_u(r->cov_x0, x0);
        r->cov_y0 = min_u(r->cov_y0, y0);
        r->cov_x1 = max_u(r->cov_x1, x1);
        r->cov_y1 = max_u(r->cov_y1, y1);
    }
}

bool grow_dirty_chain(Raster* r, std::uint64_t y0, std::uint64_t y1, std::uint64_t x0, std::uint64_t x1,
                      std::uint64_t fx0, std::uint64_t fx1) {
    // No span, or one the first rectangle joins: each rectangle then joins
    // the one span in turn (add_columns' in-place case), which ends as the
    // union; with no span the first starts it and the rest join.
    if (r->col_n > 1 || x1 >= UINT32_MAX) return false;
    if (r->col_n == 1 && !(fx1 + NEAR >= r->col_x0[0] && fx0 <= r->col_x1[0] + NEAR)) return false;
    grow_dirty(r, y0, y1, x0, x1);
    return true;
}

void grow_dirty(Raster* r, std::uint64_t y0, std::uint64_t y1, std::uint64_t x0, std::uint64_t x1) {
    if (y1 <= y0 || x1 <= x0) return;
    add_columns(r, x0, x1);
    if (r->dirty_y1 <= r->dirty_y0) {
        r->dirty_x0 = x0;
        r->dirty_y0 = y0;
        r->dirty_x1 = x1;
        r->dirty_y1 = y1;
        return;
    }
    r->dirty_x0 = min_u(r->dirty_x0, x0);
    r->dirty_y0 = min_u(r->dirty_y0, y0);
    r->dirty_x1 = max_u(r->dirty_x1, x1);
    r->dirty_y1 = max_u(r->dirty_y1, y1);
}

} // namespace raster
