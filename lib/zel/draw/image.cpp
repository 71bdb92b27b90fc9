#include "zel/draw/image.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>

#include "runtime/rt.h"
#include "zel/draw/canvas.h"
#include "zel/draw/geom.h"
#include "zel/draw/gpu.h"
#include "zel/draw/painter.h"

namespace image {

namespace {

// 2^52: from here on every double is a whole number.
constexpr double WHOLE_FROM = 4503599627370496.0;
// A footprint ending within this of a pixel edge does not reach into the
// pixel beyond.
constexpr double EDGE_EPS = 1e-7;
// Rounds the far edge of a drawn box up to the next pixel unless it lies
// within 1e-6 past a whole one.
constexpr double ROUND_UP = 0.999999;

// The byte / 255 of every alpha value, so that a table read gives the very
// same double as the division.
struct UnitTable {
    double v[256];
    UnitTable() {
        for (int i = 0; i < 256; ++i)
            v[i] = double(i) / 255.0;
    }
};
const UnitTable g_unit;

// What the samplers may read: positive sizes and rows that fit the stride.
bool readable(const Pixmap* p) {
    if (!p->data || p->width <= 0 || p->height <= 0 || p->stride <= 0) return false;
    std::size_t row = 0;
    return rt::mul_size(std::size_t(p->width), 4, &row) && std::uint64_t(p->stride) >= row;
}

inline const std::uint8_t* px_at(const Pixmap* p, std::int64_t x, std::int64_t y) {
    return p->data + std::uint64_t(y) * std::uint64_t(p->stride) + std::uint64_t(x) * 4;
}

std::int64_t clamp_to(double v, std::int64_t hi) {
    if (!(v > 0.0)) return 0;
    if (v >= double(hi)) return hi;
    return std::int64_t(v);
}

inline std::uint32_t argb_of(double r, double g, double b, double a) {
    return clamp_byte(a) << 24 | clamp_byte(r) << 16 | clamp_byte(g) << 8 | clamp_byte(b);
}

// Alpha-weighted mean over precomputed column and row spans: columns j0..j1
// with edge weights wx0 (first) and wx1 (last), inner weights exactly 1.
struct Span {
    std::int64_t j0, j1;
    double w0, w1;
    bool empty;
};

// One axis of the footprint [a0, a1) cut to [0, n).
Span make_span(double a0, double a1, double n) {
    Span s{0, -1, 0.0, 0.0, true};
    double c0 = max(a0, 0.0), c1 = min(a1, n);
    if (!(c0 < c1)) return s;
    s.j0 = std::int64_t(floor(c0));
    s.j1 = std::int64_t(floor(c1 - EDGE_EPS));
    s.w0 = min(c1, double(s.j0 + 1)) - max(c0, double(s.j0));
    s.w1 = min(c1, double(s.j1 + 1)) - max(c0, double(s.j1));
    s.empty = false;
    return s;
}

inline double span_weight(const Span& s, std::int64_t j) {
    if (j == s.j0) return s.w0;
    if (j == s.j1) return s.w1;
    return 1.0;
}

std::uint32_t area_mean(const Pixmap* p, const Span& cols, const Span& rows) {
    if (cols.empty || rows.empty) return 0;
    double area = 0.0, asum = 0.0, rs = 0.0, gs = 0.0, bs = 0.0;
    for (std::int64_t i = rows.j0; i <= rows.j1; ++i) {
        const double wy = span_weight(rows, i);
        if (!(wy > 0.0)) continue;
        const std::uint8_t* row = px_at(p, 0, i);
        for (std::int64_t j = cols.j0; j <= cols.j1; ++j) {
            const double wx = span_weight(cols, j);
            if (!(wx > 0.0)) continue;
            const std::uint8_t* s = row + j * 4;
            const double q = wx * wy;
            const double qa = q * g_unit.v[s[3]];
            area += q;
            asum += qa;
            rs += qa * double(s[0]);
            gs += qa * double(s[1]);
            bs += qa * double(s[2]);
        }
    }
    if (!(area > 0.0) || !(asum > 0.0)) return 0;
    return argb_of(rs / asum, gs / asum, bs / asum, asum / area * 255.0);
}

// The four bilinear taps at columns x0, x1 and rows y0, y1 (already moved
// into the image) with fractions fx, fy.
inline std::uint32_t bilinear_taps(const Pixmap* p, std::int64_t x0, std::int64_t x1, double fx,
                                   std::int64_t y0, std::int64_t y1, double fy) {
    const double w[4] = {(1.0 - fx) * (1.0 - fy), fx * (1.0 - fy), (1.0 - fx) * fy, fx * fy};
    const std::int64_t tx[4] = {x0, x1, x0, x1}, ty[4] = {y0, y0, y1, y1};
    double ws = 0.0, rs = 0.0, gs = 0.0, bs = 0.0;
    for (int k = 0; k < 4; ++k) {
        if (!(w[k] > 0.0)) continue;
        const std::uint8_t* s = px_at(p, tx[k], ty[k]);
        const double q = w[k] * double(s[3]) / 255.0;
        ws += q;
        rs += q * double(s[0]);
        gs += q * double(s[1]);
        bs += q * double(s[2]);
    }
    if (!(ws > 0.0)) return 0;
    return argb_of(rs / ws, gs / ws, bs / ws, ws * 255.0);
}

// One source pixel as bilinear_lanes reads it: (r, g), (b, 1) and alpha.
struct Tap {
    __m128d rg, b1;
    double a;
};

inline Tap tap_of(const std::uint8_t* s) {
    std::uint32_t word;
    std::memcpy(&word, s, 4);
    const __m128i zero = _mm_setzero_si128();
    __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(word)), zero), zero);
    v = _mm_or_si128(_mm_and_si128(v, _mm_set_epi32(0, -1, -1, -1)), _mm_set_epi32(1, 0, 0, 0));
    return Tap{_mm_cvtepi32_pd(v), _mm_cvtepi32_pd(_mm_shuffle_epi32(v, 0xEE)), double(s[3])};
}

// The sums, quotients and bytes of bilinear_lanes from the tap weights
// qt = (q0, q1) and qb = (q2, q3) and the taps' (r, g) and (b, 1).
inline std::uint32_t bilinear_weighted(__m128d rg0, __m128d b0, __m128d rg1, __m128d b1, __m128d rg2,
                                       __m128d b2, __m128d rg3, __m128d b3, __m128d qt, __m128d qb) {
    const __m128d k255 = _mm_set1_pd(255.0);
    // Sums (r, g) and (b, w), in tap order: the weight's lane multiplies by
    // exactly 1. The first term needs no addition to +0: it is not -0.
    __m128d q = _mm_unpacklo_pd(qt, qt);
    __m128d rg = _mm_mul_pd(q, rg0);
    __m128d bw = _mm_mul_pd(q, b0);
    q = _mm_unpackhi_pd(qt, qt);
    rg = _mm_add_pd(rg, _mm_mul_pd(q, rg1));
    bw = _mm_add_pd(bw, _mm_mul_pd(q, b1));
    q = _mm_unpacklo_pd(qb, qb);
    rg = _mm_add_pd(rg, _mm_mul_pd(q, rg2));
    bw = _mm_add_pd(bw, _mm_mul_pd(q, b2));
    q = _mm_unpackhi_pd(qb, qb);
    rg = _mm_add_pd(rg, _mm_mul_pd(q, rg3));
    bw = _mm_add_pd(bw, _mm_mul_pd(q, b3));
    const double ws = _mm_cvtsd_f64(_mm_unpackhi_pd(bw, bw));
    if (!(ws > 0.0)) return 0;
    const __m128d wsv = _mm_set1_pd(ws);
    const __m128d lo = _mm_div_pd(rg, wsv);
    const __m128d hi = _mm_set_pd(ws * 255.0, _mm_cvtsd_f64(_mm_div_pd(bw, wsv)));
    // clamp_byte on each lane: max picks 0 for anything not above 0. The
    // four bytes come out in memory order, R, G, B, A.
    const __m128d half = _mm_set1_pd(0.5), nil = _mm_setzero_pd();
    const __m128i a = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(_mm_add_pd(lo, half), nil), k255));
    const __m128i b = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(_mm_add_pd(hi, half), nil), k255));
    const __m128i w = _mm_packs_epi32(_mm_unpacklo_epi64(a, b), _mm_setzero_si128());
    return std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
}

// bilinear_taps two lanes at a time, for fractions known to lie in [0, 1]:
// every weight is then a finite non-negative number, and a zero weight adds
// exactly +0 to each sum, so taking it instead of skipping it changes no
// bit. Each lane does the same operations in the same order as the scalar
// form; divisions and products are correctly rounded either way.
// wx holds (1 - fx, fx), wy0 and wy1 hold 1 - fy and fy twice. The result
// is a stored pixel word (bytes R, G, B, A), 0 where the sum of weights is 0.
inline std::uint32_t bilinear_lanes(const Tap& t0, const Tap& t1, const Tap& t2, const Tap& t3, __m128d wx,
                                    __m128d wy0, __m128d wy1) {
    // All four transparent: every q is 0 and so is the result.
    if (t0.a + t1.a + t2.a + t3.a == 0.0) return 0;
    const __m128d k255 = _mm_set1_pd(255.0);
    // (w0, w1) and (w2, w3); q = w * a / 255 in that order. (Even for a =
    // 255 the quotient is not always w: the division has to stay.)
    const __m128d qt = _mm_div_pd(_mm_mul_pd(_mm_mul_pd(wx, wy0), _mm_set_pd(t1.a, t0.a)), k255);
    const __m128d qb = _mm_div_pd(_mm_mul_pd(_mm_mul_pd(wx, wy1), _mm_set_pd(t3.a, t2.a)), k255);
    return bilinear_weighted(t0.rg, t0.b1, t1.rg, t1.b1, t2.rg, t2.b1, t3.rg, t3.b1, qt, qb);
}

// bilinear_lanes for four opaque taps given by their bytes: every alpha is
// 255, so no sum of alphas is 0 and each q is (w * 255) / 255 as there; the
// taps are widened together.
inline std::uint32_t bilinear_opaque(const std::uint8_t* p0, const std::uint8_t* p1, const std::uint8_t* p2,
                                     const std::uint8_t* p3, __m128d wx, __m128d wy0, __m128d wy1) {
    const __m128d k255 = _mm_set1_pd(255.0);
    const __m128d qt = _mm_div_pd(_mm_mul_pd(_mm_mul_pd(wx, wy0), k255), k255);
    const __m128d qb = _mm_div_pd(_mm_mul_pd(_mm_mul_pd(wx, wy1), k255), k255);
    std::uint32_t w[4];
    std::memcpy(&w[0], p0, 4);
    std::memcpy(&w[1], p1, 4);
    std::memcpy(&w[2], p2, 4);
    std::memcpy(&w[3], p3, 4);
    // Each tap's alpha byte replaced by 1, the weight's lane.
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
    v = _mm_or_si128(_mm_and_si128(v, _mm_set1_epi32(0x00FFFFFF)), _mm_set1_epi32(0x01000000));
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
    const __m128i i0 = _mm_unpacklo_epi16(lo, zero), i1 = _mm_unpackhi_epi16(lo, zero);
    const __m128i i2 = _mm_unpacklo_epi16(hi, zero), i3 = _mm_unpackhi_epi16(hi, zero);
    return bilinear_weighted(_mm_cvtepi32_pd(i0), _mm_cvtepi32_pd(_mm_shuffle_epi32(i0, 0xEE)),
                             _mm_cvtepi32_pd(i1), _mm_cvtepi32_pd(_mm_shuffle_epi32(i1, 0xEE)),
                             _mm_cvtepi32_pd(i2), _mm_cvtepi32_pd(_mm_shuffle_epi32(i2, 0xEE)),
                             _mm_cvtepi32_pd(i3), _mm_cvtepi32_pd(_mm_shuffle_epi32(i3, 0xEE)), qt, qb);
}

// A certified single-precision shortcut for opaque taps. With all four
// alphas 255 the colour of bilinear_lanes is, up to a few units in the
// last place of a double (well below 1e-12), the weighted mean
//     v = wx0 * (wy0 * t0 + wy1 * t2) + wx1 * (wy0 * t1 + wy1 * t3)
// of the weights it is given, and its alpha is exactly 255. The same value
// plus 0.5 in floats (weights rounded to float, about a dozen roundings of
// at most 2^-24 relative on values up to 256, whether summed as above or
// as the left column's blend plus fx times the step to the right one)
// lies within 3e-4 of v + 0.5.
// So where v + 0.5 - NEAR_TIE and v + 0.5 + NEAR_TIE truncate alike, no
// whole number lies near, and the double sum rounds to that same byte; a
// pixel with a channel nearer than that is worked out the exact way.
constexpr float NEAR_TIE = 1.0f / 1024.0f;

// Near a tie both forms are exact when fx and fy are whole multiples of
// 2^-GRID_BITS (an image enlarged 2, 4, 8 ... times from a whole position):
// with c a byte and B = GRID_BITS,
// - the double form: the weight products have 2B bits, times 255 and back
//   by 255 they are themselves, each q * c and the sums of four stay below
//   2^(2B + 10), the weights sum to exactly 1 and the quotients by it are
//   the sums: the result is the exact mean;
// - the float form: (1 - fy) t0 + fy t2 + 0.5 and the steps between
//   neighbours are multiples of 2^-B below 2^10, fx times a step a multiple
//   of 2^-2B below 2^(9 + 2B) / 2^2B, and their sum one below 2^9: all
//   within float's 24 bits for B = 7, so the float lane is the exact mean
//   plus one half too.
// Both then truncate the same number (the double form's clamp to 255 only
// meets v + 0.5 in [255, 255.5], which truncates to 255 as well), so the
// float lanes give the byte without the double form.
constexpr double GRID = 128.0; // 2^GRID_BITS, GRID_BITS = 7

inline bool on_grid(double f) {
    const double s = f * GRID; // exact: a power of two
    return s == floor(s);
}

// The bytes of a tap as four floats (R, G, B, A).
inline __m128 tap_floats(const std::uint8_t* s) {
    std::uint32_t word;
    std::memcpy(&word, s, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(word)), zero), zero));
}

// The certified bytes of v (which already holds the 0.5) in 32-bit lanes,
// and in *sure all ones where both sides of the tie margin truncate alike.
inline __m128i certified_lanes(__m128 v, __m128i* sure) {
    const __m128 eps = _mm_set1_ps(NEAR_TIE);
    const __m128i lo = _mm_cvttps_epi32(_mm_sub_ps(v, eps));
    *sure = _mm_cmpeq_epi32(lo, _mm_cvttps_epi32(_mm_add_ps(v, eps)));
    return lo;
}

inline std::int64_t clamp_index(double v, std::int64_t n) {
    if (!(v > 0.0)) return 0;
    if (v >= double(n - 1)) return n - 1;
    return std::int64_t(v);
}

// Blends at column cx of a canvas row; pixels wholly inside a mask-free clip
// skip the clip-coverage product, which would be exactly 1.
struct Plotter {
    canvas::Canvas* c;
    std::int64_t ix0, iy0, ix1, iy1; // pixels wholly inside the clip
    bool plain;                      // normal blending: whole coverage stores
    void put(std::int64_t x, std::int64_t y, std::uint32_t colour, double cov) {
        if (x >= ix0 && x < ix1 && y >= iy0 && y < iy1) {
            std::uint8_t* px =
                c->pixels + (std::uint64_t(y) * std::uint64_t(c->width) + std::uint64_t(x)) * 4;
            // What blend_px does for an opaque colour at full coverage.
            if (plain && cov == 1.0 && colour >> 24 == 255) {
                px[0] = std::uint8_t(colour >> 16);
                px[1] = std::uint8_t(colour >> 8);
                px[2] = std::uint8_t(colour);
                px[3] = 255;
                return;
            }
            canvas::blend_px(c, px, colour, cov);
        } else {
            canvas::plot(c, std::uint64_t(x), std::uint64_t(y), colour, cov);
        }
    }
    // The same for a pixel word (bytes R, G, B, A) with its own alpha as
    // the coverage and no tint.
    void put_word(std::int64_t x, std::int64_t y, std::uint32_t word) {
        if (plain && word >> 24 == 255 && x >= ix0 && x < ix1 && y >= iy0 && y < iy1) {
            std::memcpy(c->pixels + (std::uint64_t(y) * std::uint64_t(c->width) + std::uint64_t(x)) * 4,
                        &word, 4);
            return;
        }
        put(x, y, 0xFF000000u | (word & 0xFF) << 16 | (word & 0xFF00) | (word >> 16 & 0xFF),
            g_unit.v[word >> 24]);
    }
};

Plotter make_plotter(canvas::Canvas* c) {
    Plotter pl{c, 0, 0, 0, 0, c->blend_mode == canvas::BLEND_NORMAL};
    if (c->clip_mask[c->clip_top]) return pl;
    pl.ix0 = clamp_to(std::ceil(canvas::clip_x0(c)), c->width);
    pl.iy0 = clamp_to(std::ceil(canvas::clip_y0(c)), c->height);
    pl.ix1 = clamp_to(geom::floor(canvas::clip_x1(c)), c->width);
    pl.iy1 = clamp_to(geom::floor(canvas::clip_y1(c)), c->height);
    return pl;
}

} // namespace

Pixmap* pixmap_clear(Pixmap* p) {
    p->data = nullptr;
    p->width = p->height = p->stride = 0;
    return p;
}

Pixmap* pixmap_init(Pixmap* p, std::uint8_t* data, std::int64_t width, std::int64_t height,
                    std::int64_t stride) {
    p->data = data;
    p->width = width;
    p->height = height;
    if (stride <= 0) {
        std::size_t row = 0;
        stride = width > 0 && rt::mul_size(std::size_t(width), 4, &row) && row <= INT64_MAX
                     ? std::int64_t(row)
                     : 0;
    }
    p->stride = stride;
    return p;
}

bool pixmap_valid(const Pixmap* p) {
    return p->data && p->width != 0 && p->height != 0;
}
std::int64_t pixmap_width(const Pixmap* p) {
    return p->width;
}
std::int64_t pixmap_height(const Pixmap* p) {
    return p->height;
}

bool buffer_valid(const ImageBuffer* b) {
    return b && b->valid != 0;
}
std::int64_t buffer_width(const ImageBuffer* b) {
    return b->width;
}
std::int64_t buffer_height(const ImageBuffer* b) {
    return b->height;
}

Pixmap* from_buffer(Pixmap* out, const ImageBuffer* b) {
    if (buffer_valid(b)) return pixmap_init(out, b->pixels, buffer_width(b), buffer_height(b), 0);
    return pixmap_clear(out);
}

std::uint32_t byte_at(const std::uint8_t* data, std::uint64_t index) {
    return data[index];
}

std::uint32_t pixel_argb(const Pixmap* p, std::int64_t x, std::int64_t y) {
    if (!readable(p)) return 0;
    if (std::uint64_t(x) >= std::uint64_t(p->width) || std::uint64_t(y) >= std::uint64_t(p->height)) return 0;
    const std::uint8_t* s = px_at(p, x, y);
    return std::uint32_t(s[3]) << 24 | std::uint32_t(s[0]) << 16 | std::uint32_t(s[1]) << 8 | s[2];
}

std::uint32_t clamp_byte(double v) {
    double t = v + 0.5;
    if (!(t > 0.0)) return 0;
    if (t >= 255.0) return 255;
    return std::uint32_t(t);
}

double floor(double x) {
    // Within +-2^52 the integer conversion is the truncation, without a
    // library call; beyond, every double is whole already.
    double t = x > -WHOLE_FROM && x < WHOLE_FROM ? double(std::int64_t(x)) : std::trunc(x);
    return t > x ? t - 1.0 : t;
}
double min(double a, double b) {
    return b > a ? a : b;
}
double max(double a, double b) {
    return a > b ? a : b;
}

void fit_rect(const Pixmap* p, std::uint32_t mode, double* ox, double* oy, double* ow, double* oh, double x,
              double y, double w, double h) {
    if (mode == FIT_STRETCH) {
        *ox = x, *oy = y, *ow = w, *oh = h;
        return;
    }
    // An empty image counts as one pixel: never a division by zero.
    double iw = p->width > 0 ? double(p->width) : 1.0;
    double ih = p->height > 0 ? double(p->height) : 1.0;
    if (mode == FIT_CONTAIN) {
        double s = min(w / iw, h / ih);
        if (s < 0.0) s = 0.0;
        iw *= s;
        ih *= s;
    }
    *ox = x + double(geom::sat_i64((w - iw) / 2.0 + 0.5));
    *oy = y + double(geom::sat_i64((h - ih) / 2.0 + 0.5));
    *ow = iw;
    *oh = ih;
}

void draw_fit(painter::Painter* pt, const Pixmap* p, std::uint32_t mode, std::uint32_t tint, double x,
              double y, double w, double h) {
    double fx = 0, fy = 0, fw = 0, fh = 0;
    fit_rect(p, mode, &fx, &fy, &fw, &fh, x, y, w, h);
    draw_scaled(pt, p, tint, fx, fy, fw, fh);
}

std::uint32_t sample_area(const Pixmap* p, double x0, double x1, double y0, double y1) {
    if (!readable(p)) return 0;
    return area_mean(p, make_span(x0, x1, double(p->width)), make_span(y0, y1, double(p->height)));
}

std::uint32_t sample_bilinear(const Pixmap* p, double u, double v) {
    if (!readable(p)) return 0;
    const double ix = floor(u), iy = floor(v);
    const double fx = u - ix, fy = v - iy;
    const std::int64_t x0 = clamp_index(ix, p->width), x1 = clamp_index(ix + 1.0, p->width);
    const std::int64_t y0 = clamp_index(iy, p->height), y1 = clamp_index(iy + 1.0, p->height);
    if (!(fx >= 0.0 && fx <= 1.0 && fy >= 0.0 && fy <= 1.0)) return bilinear_taps(p, x0, x1, fx, y0, y1, fy);
    const std::uint8_t *t0 = px_at(p, x0, y0), *t1 = px_at(p, x1, y0);
    const std::uint8_t *t2 = px_at(p, x0, y1), *t3 = px_at(p, x1, y1);
    std::uint32_t word = 0;
    bool done = false;
    if ((t0[3] & t1[3] & t2[3] & t3[3]) == 255) {
        // Opaque taps: the certified single-precision sum (see NEAR_TIE).
        const __m128 wy0 = _mm_set1_ps(float(1.0 - fy)), wy1 = _mm_set1_ps(float(fy));
        const __m128 left = _mm_add_ps(_mm_mul_ps(wy0, tap_floats(t0)), _mm_mul_ps(wy1, tap_floats(t2)));
        const __m128 right = _mm_add_ps(_mm_mul_ps(wy0, tap_floats(t1)), _mm_mul_ps(wy1, tap_floats(t3)));
        const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(float(1.0 - fx)), left),
                                                 _mm_mul_ps(_mm_set1_ps(float(fx)), right)),
                                      _mm_set1_ps(0.5f));
        __m128i sure;
        const __m128i l = certified_lanes(sum, &sure);
        if (_mm_movemask_epi8(sure) == 0xFFFF) {
            const __m128i w = _mm_packs_epi32(l, l);
            word = std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
            done = true;
        }
    }
    // Otherwise the exact form, two lanes at a time (the same bits as
    // bilinear_taps for fractions in [0, 1]).
    if (!done)
        word = bilinear_lanes(tap_of(t0), tap_of(t1), tap_of(t2), tap_of(t3), _mm_set_pd(fx, 1.0 - fx),
                              _mm_set1_pd(1.0 - fy), _mm_set1_pd(fy));
    return (word & 0xFF000000u) | (word & 0xFF) << 16 | (word & 0xFF00) | (word >> 16 & 0xFF);
}

void draw_scaled(painter::Painter* pt, const Pixmap* p, std::uint32_t tint, double x, double y, double w,
                 double h) {
    if (!pt || !painter::is_ok(pt) || !pixmap_valid(p) || !readable(p)) return;
    if (!(w > 0.0) || !(h > 0.0)) return;
    canvas::Canvas* c = painter::canvas(pt);
    if (!c || !canvas::is_ok(c)) return;
    const double cw = double(c->width), ch = double(c->height);
    const std::int64_t x0 = clamp_to(floor(max(x, 0.0)), c->width);
    const std::int64_t y0 = clamp_to(floor(max(y, 0.0)), c->height);
    const std::int64_t x1 = clamp_to(floor(min(x + w, cw) + ROUND_UP), c->width);
    const std::int64_t y1 = clamp_to(floor(min(y + h, ch) + ROUND_UP), c->height);
    if (x1 <= x0 || y1 <= y0) return;
    if (gpu::GpuRenderer* g = gpu::of_canvas(c)) {
        gpu::detach_readback(g, c, x0, y0, x1, y1);
        draw_scaled(pt, p, tint, x, y, w, h);
        gpu::attach_upload(g, c, x0, y0, x1, y1);
        return;
    }
    const double iw = double(p->width), ih = double(p->height);
    const double sx = iw / w, sy = ih / h;
    const bool area = sx > 1.0 || sy > 1.0;
    const std::uint32_t tint_rgb = tint != 0 ? (tint | 0xFF000000u) : 0;
    Plotter pl = make_plotter(c);

    // Everything that depends on the column alone is worked out once per
    // block of columns, in a table on the stack: no allocation per draw.
    constexpr std::int64_t BLOCK = 256;
    Span cols[BLOCK];
    constexpr std::int64_t TAPS = BLOCK + 2;
    Tap taps[2][TAPS];
    __m128d wxs[BLOCK]; // (1 - fx, fx) of each column
    // The certified shortcut: taps as floats, the two source rows blended
    // down once per canvas row, each column's weights as floats.
    __m128 ftaps[2][TAPS], vblend[TAPS], vstep[TAPS], fwx[BLOCK];
    std::int32_t tap0[BLOCK]; // each column's left tap in the block's table
    bool fx_grid[BLOCK];      // each column's fx on the exact grid (see GRID)
    std::uint32_t words[BLOCK];
    for (std::int64_t bx = x0; bx < x1; bx += BLOCK) {
        const std::int64_t n = x1 - bx < BLOCK ? x1 - bx : BLOCK;
        for (std::int64_t k = 0; k < n; ++k) {
            const double cx = double(bx + k);
            const double left = (cx - x) * sx, right = (cx + 1.0 - x) * sx;
            if (area) {
                cols[k] = make_span(left, right, iw);
            } else {
                // Bilinear: j0, j1 hold the two clamped taps and w0 the fraction.
                const double u = (left + right) / 2.0 - 0.5;
                const double ix = floor(u);
                // w1 holds 1 - fx; empty marks a fraction outside [0, 1] (a
                // NaN position), which takes the scalar form.
                const double fx = u - ix;
                cols[k] = Span{clamp_index(ix, p->width), clamp_index(ix + 1.0, p->width), fx, 1.0 - fx,
                               !(fx >= 0.0 && fx <= 1.0)};
            }
        }
        // Source columns the block's taps fall in; enlarging, at most the
        // block's width and two more.
        std::int64_t jlo = p->width, jhi = -1;
        for (std::int64_t k = 0; k < n && !area; ++k) {
            jlo = cols[k].j0 < jlo ? cols[k].j0 : jlo;
            jhi = cols[k].j1 > jhi ? cols[k].j1 : jhi;
        }
        const bool taps_ok = jhi >= jlo && jhi - jlo < TAPS;
        bool block_plain = taps_ok; // no column takes the scalar form
        for (std::int64_t k = 0; k < n && !area; ++k) {
            wxs[k] = _mm_set_pd(cols[k].w0, cols[k].w1);
            // Two taps clamped into one column weigh it whole: a step of 0.
            fwx[k] = _mm_set1_ps(cols[k].j1 == cols[k].j0 ? 0.0f : float(cols[k].w0));
            fx_grid[k] = on_grid(cols[k].w0);
            tap0[k] = std::int32_t(cols[k].j0 - jlo);
            block_plain = block_plain && !cols[k].empty;
        }
        std::int64_t tap_y0 = -1, tap_y1 = -1;
        // Which source row each float slot holds, and whether all its taps
        // in the block are opaque.
        std::int64_t fslot_row[2] = {-1, -1};
        bool fslot_opaque[2] = {false, false};
        auto convert_row = [&](int slot, std::int64_t row, const std::uint8_t* src) {
            bool opaque = true;
            for (std::int64_t j = jlo; j <= jhi; ++j) {
                ftaps[slot][j - jlo] = tap_floats(src + j * 4);
                opaque = opaque && src[j * 4 + 3] == 255;
            }
            fslot_row[slot] = row;
            fslot_opaque[slot] = opaque;
        };
        for (std::int64_t r = y0; r < y1; ++r) {
            const double top = (double(r) - y) * sy, bottom = (double(r) + 1.0 - y) * sy;
            Span rows{};
            std::int64_t ty0 = 0, ty1 = 0;
            double fy = 0.0;
            if (area) {
                rows = make_span(top, bottom, ih);
            } else {
                const double v = (top + bottom) / 2.0 - 0.5;
                const double iy = floor(v);
                ty0 = clamp_index(iy, p->height);
                ty1 = clamp_index(iy + 1.0, p->height);
                fy = v - iy;
            }
            if (!area && fy >= 0.0 && fy <= 1.0 && taps_ok) {
                const std::uint8_t* top = px_at(p, 0, ty0);
                const std::uint8_t* bottom = px_at(p, 0, ty1);
                // The two source rows as floats for the block's columns, each
                // converted once while it stays in use (enlarging, the next
                // canvas row mostly keeps both or moves one row down).
                if (fslot_row[0] != ty0 && fslot_row[1] != ty0)
                    convert_row(fslot_row[0] == ty1 ? 1 : 0, ty0, top);
                const int s0 = fslot_row[0] == ty0 ? 0 : 1;
                if (fslot_row[s0 ^ 1] != ty1 && fslot_row[s0] != ty1) convert_row(s0 ^ 1, ty1, bottom);
                const int s1 = fslot_row[s0] == ty1 ? s0 : s0 ^ 1;
                const __m128d wy0 = _mm_set1_pd(1.0 - fy), wy1 = _mm_set1_pd(fy);
                if (fslot_opaque[s0] && fslot_opaque[s1] && tint == 0 && block_plain) {
                    const __m128 fy0 = _mm_set1_ps(float(1.0 - fy)), fy1 = _mm_set1_ps(float(fy));
                    const __m128 half = _mm_set1_ps(0.5f);
                    for (std::int64_t j = 0; j <= jhi - jlo; ++j)
                        vblend[j] = _mm_add_ps(
                            _mm_add_ps(_mm_mul_ps(fy0, ftaps[s0][j]), _mm_mul_ps(fy1, ftaps[s1][j])), half);
                    // Neighbouring taps are one column apart (or clamped into
                    // one): each canvas column is its left tap plus fx steps.
                    for (std::int64_t j = 0; j < jhi - jlo; ++j)
                        vstep[j] = _mm_sub_ps(vblend[j + 1], vblend[j]);
                    vstep[jhi - jlo] = _mm_setzero_ps();
                    auto lanes = [&](std::int64_t k) {
                        return _mm_add_ps(vblend[tap0[k]], _mm_mul_ps(fwx[k], vstep[tap0[k]]));
                    };
                    const bool fy_grid = on_grid(fy);
                    auto exact = [&](std::int64_t k) {
                        if (fy_grid && fx_grid[k]) { // the float lanes are exact (see GRID)
                            const __m128i l = _mm_cvttps_epi32(lanes(k));
                            const __m128i w = _mm_packs_epi32(l, l);
                            return std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
                        }
                        const Span& col = cols[k];
                        return bilinear_opaque(top + col.j0 * 4, top + col.j1 * 4, bottom + col.j0 * 4,
                                               bottom + col.j1 * 4, wxs[k], wy0, wy1);
                    };
                    // The block's words, four a step, then stored.
                    std::int64_t k = 0;
                    for (; k + 4 <= n; k += 4) {
                        __m128i s0k, s1k, s2k, s3k;
                        const __m128i l0 = certified_lanes(lanes(k), &s0k);
                        const __m128i l1 = certified_lanes(lanes(k + 1), &s1k);
                        const __m128i l2 = certified_lanes(lanes(k + 2), &s2k);
                        const __m128i l3 = certified_lanes(lanes(k + 3), &s3k);
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(words + k),
                                         _mm_packus_epi16(_mm_packs_epi32(l0, l1), _mm_packs_epi32(l2, l3)));
                        const __m128i sure = _mm_and_si128(_mm_and_si128(s0k, s1k), _mm_and_si128(s2k, s3k));
                        if (_mm_movemask_epi8(sure) == 0xFFFF) continue;
                        const __m128i each[4] = {s0k, s1k, s2k, s3k};
                        for (int j = 0; j < 4; ++j)
                            if (_mm_movemask_epi8(each[j]) != 0xFFFF) words[k + j] = exact(k + j);
                    }
                    for (; k < n; ++k) {
                        __m128i sure;
                        const __m128i l = certified_lanes(lanes(k), &sure);
                        const __m128i w = _mm_packs_epi32(l, l);
                        words[k] = _mm_movemask_epi8(sure) == 0xFFFF
                                       ? std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)))
                                       : exact(k);
                    }
                    // Opaque words: those wholly inside the clip are stored as
                    // they are, the rest blend through the plotter.
                    std::int64_t in0 = bx, in1 = bx;
                    if (pl.plain && r >= pl.iy0 && r < pl.iy1) {
                        in0 = bx > pl.ix0 ? bx : (pl.ix0 < bx + n ? pl.ix0 : bx + n);
                        in1 = bx + n < pl.ix1 ? bx + n : pl.ix1;
                        if (in1 < in0) in1 = in0;
                    }
                    for (std::int64_t X = bx; X < in0; ++X)
                        pl.put_word(X, r, words[X - bx]);
                    if (in1 > in0)
                        std::memcpy(c->pixels +
                                        (std::uint64_t(r) * std::uint64_t(c->width) + std::uint64_t(in0)) * 4,
                                    words + (in0 - bx), std::size_t(in1 - in0) * 4);
                    for (std::int64_t X = in1; X < bx + n; ++X)
                        pl.put_word(X, r, words[X - bx]);
                    continue;
                }
                // The exact form: the two rows converted once for the block's columns.
                if (ty0 != tap_y0 || ty1 != tap_y1) {
                    for (std::int64_t j = jlo; j <= jhi; ++j) {
                        taps[0][j - jlo] = tap_of(top + j * 4);
                        taps[1][j - jlo] = tap_of(bottom + j * 4);
                    }
                    tap_y0 = ty0, tap_y1 = ty1;
                }
                for (std::int64_t k = 0; k < n; ++k) {
                    const Span& col = cols[k];
                    if (col.empty) {
                        const std::uint32_t s = bilinear_taps(p, col.j0, col.j1, col.w0, ty0, ty1, fy);
                        const std::uint32_t a = s >> 24;
                        if (a != 0) pl.put(bx + k, r, tint != 0 ? tint_rgb : (s | 0xFF000000u), g_unit.v[a]);
                        continue;
                    }
                    const std::int64_t i0 = col.j0 - jlo, i1 = col.j1 - jlo;
                    const std::uint32_t word =
                        bilinear_lanes(taps[0][i0], taps[0][i1], taps[1][i0], taps[1][i1], wxs[k], wy0, wy1);
                    const std::uint32_t a = word >> 24;
                    if (a == 0) continue;
                    if (tint != 0)
                        pl.put(bx + k, r, tint_rgb, g_unit.v[a]);
                    else
                        pl.put_word(bx + k, r, word);
                }
                continue;
            }
            for (std::int64_t k = 0; k < n; ++k) {
                const Span& col = cols[k];
                const std::uint32_t s =
                    area ? area_mean(p, col, rows) : bilinear_taps(p, col.j0, col.j1, col.w0, ty0, ty1, fy);
                const std::uint32_t a = s >> 24;
                if (a == 0) continue;
                pl.put(bx + k, r, tint != 0 ? tint_rgb : (s | 0xFF000000u), g_unit.v[a]);
            }
        }
    }
}

} // namespace image
