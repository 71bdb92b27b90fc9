/*
 * Converts doubles to whole numbers with defined results for NaN and huge values, computes sines
 * and cosines in degrees, and builds, combines and inverts 2D affine matrices. Angles are first
 * reduced to one turn, then folded into a range where a short series is accurate; cosines and
 * rotations all go through that one sine path. The matrix builders fill a caller-supplied result
 * and return the same pointer, so calls can be chained.
 */
#include "zel/draw/geom.h"

namespace geom {

namespace {
constexpr double LIMIT = 9e15;                   // every double below this converts exactly
constexpr double TWO_63 = 9223372036854775808.0; // exact in a double
constexpr double PI = 3.141592653589793, HALF_PI = 1.5707963267948966;

// Keeps the integer casts in floor and ceil defined, as casting NaN or an out-of-range double is
// not.
double limit(double x) {
    if (x != x) return 0.0;
    if (x > LIMIT) return LIMIT;
    if (x < -LIMIT) return -LIMIT;
    return x;
}
} // namespace

// The cast truncates towards zero, which is one too high for negative fractions: -2.5 becomes -2,
// then -3. Inputs beyond LIMIT come back as LIMIT.
double floor(double x) {
    x = limit(x);
    double t = double(std::int64_t(x));
    return t > x ? t - 1.0 : t;
}

double ceil(double x) {
    x = limit(x);
    double t = double(std::int64_t(x));
    return t < x ? t + 1.0 : t;
}

// NaN fails both tests and comes back unchanged.
double clamp(double v, double lo, double hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

// Halves go upwards, so 2.5 gives 3 and -2.5 gives -2. Unlike floor, a value beyond LIMIT gives 0.
double round_half_up(double x) {
    if (x != x || x > LIMIT || x < -LIMIT) return 0.0;
    return floor(x + 0.5);
}

std::int64_t sat_i64(double x) {
    if (x != x) return 0;
    // 2^63 is exact in a double; anything at or beyond it saturates.
    if (x >= TWO_63) return INT64_MAX;
    if (x <= -TWO_63) return INT64_MIN;
    return std::int64_t(x);
}

} // namespace geom

namespace geom {

// Taylor series in Horner form, smallest term first. sin_deg passes at most pi/4, where the first
// omitted term, x^17 / 17!, is below 1e-16.
double sin_poly(double x) {
    double s = x * x;
    double t = (0.0 - 1.0 / 1307674368000.0) * s; // 15!
    t = (t + 1.0 / 6227020800.0) * s;             // 13!
    t = (t - 1.0 / 39916800.0) * s;               // 11!
    t = (t + 1.0 / 362880.0) * s;                 // 9!
    t = (t - 1.0 / 5040.0) * s;                   // 7!
    t = (t + 1.0 / 120.0) * s;                    // 5!
    t = (t - 1.0 / 6.0) * s;                      // 3!
    return (t + 1.0) * x;
}

double cos_poly(double x) {
    double s = x * x;
    // The series runs to x^16: stopping at x^14 leaves an error of 1e-15
    // near pi/4, five units in the last place.
    double t = (1.0 / 20922789888000.0) * s; // 16!
    t = (t - 1.0 / 87178291200.0) * s;       // 14!
    t = (t + 1.0 / 479001600.0) * s;         // 12!
    t = (t - 1.0 / 3628800.0) * s;           // 10!
    t = (t + 1.0 / 40320.0) * s;             // 8!
    t = (t - 1.0 / 720.0) * s;               // 6!
    t = (t + 1.0 / 24.0) * s;                // 4!
    t = (t - 0.5) * s;
    return t + 1.0;
}

// Brings an angle into 0 up to but not including 360: 810 gives a quotient of 2.25, floored to 2,
// and so 90; -90 gives 270.
double normalise_degrees(double x) {
    if (x != x) return 0.0;
    double r = x;
    if (x >= 360.0 || x <= -360.0) {
        // An infinite angle gives NaN here, which passes on unchanged.
        double q = x / 360.0;
        double f = q;
        // A quotient of 9e15 or more is already whole, and floor would pull it back to LIMIT and
        // leave a huge remainder.
        if (q == q && q > -LIMIT && q < LIMIT) f = floor(q);
        r = x - f * 360.0;
    }
    if (r < 0.0) r += 360.0;
    if (r >= 360.0) r = 0.0; // a tiny negative angle plus 360 rounds to 360
    return r;
}

double sin_deg(double degrees) {
    double a = normalise_degrees(degrees);
    // Quarter turns are answered exactly, because the rounded product with PI would leave tiny
    // residues in matrices that should stay axis-aligned.
    if (a == 0.0) return 0.0;
    if (a == 90.0) return 1.0;
    if (a == 180.0) return 0.0;
    if (a == 270.0) return -1.0;
    double sign = 1.0;
    // Folds the lower half turn onto the upper, then the second quadrant onto the first: 300
    // becomes 120 with a negative sign, then 60, which is evaluated as the cosine of 30 degrees.
    if (a >= 180.0) {
        a -= 180.0;
        sign = -1.0;
    }
    if (a > 90.0) a = 180.0 - a;
    double r = a * PI / 180.0;
    if (a <= 45.0) return sign * sin_poly(r);
    return sign * cos_poly(HALF_PI - r);
}

double cos_deg(double degrees) {
    return sin_deg(degrees + 90.0);
}

Affine* affine_identity(Affine* out) {
    *out = Affine{1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    return out;
}

// Any index above 4 reads ty.
double affine_get(const Affine* m, std::uint64_t index) {
    switch (index) {
    case 0:
        return m->a;
    case 1:
        return m->b;
    case 2:
        return m->c;
    case 3:
        return m->d;
    case 4:
        return m->tx;
    default:
        return m->ty;
    }
}

// The result applies q first, then p. It must not be the same object as p or q, since their fields
// are read again after out->a is written.
Affine* affine_multiply(Affine* out, const Affine* p, const Affine* q) {
    out->a = p->a * q->a + p->c * q->b;
    out->b = p->b * q->a + p->d * q->b;
    out->c = p->a * q->c + p->c * q->d;
    out->d = p->b * q->c + p->d * q->d;
    out->tx = p->a * q->tx + p->c * q->ty + p->tx;
    out->ty = p->b * q->tx + p->d * q->ty + p->ty;
    return out;
}

double affine_apply_x(const Affine* m, double x, double y) {
    return m->a * x + m->c * y + m->tx;
}
double affine_apply_y(const Affine* m, double x, double y) {
    return m->b * x + m->d * y + m->ty;
}

Affine* affine_translate(Affine* out, double dx, double dy) {
    *out = Affine{1.0, 0.0, 0.0, 1.0, dx, dy};
    return out;
}

Affine* affine_scale(Affine* out, double sx, double sy) {
    *out = Affine{sx, 0.0, 0.0, sy, 0.0, 0.0};
    return out;
}

Affine* affine_rotate(Affine* out, double degrees) {
    double cs = cos_deg(degrees), sn = sin_deg(degrees);
    *out = Affine{cs, sn, 0.0 - sn, cs, 0.0, 0.0};
    // Subtracting from 0.0 rather than negating keeps a zero sine from turning into negative zero.
    return out;
}

// Moves the pivot to the origin, rotates, and moves it back. Turning 90 degrees about (10, 10)
// takes (20, 10) to (10, 20).
Affine* affine_rotate_about(Affine* out, double degrees, double px, double py) {
    Affine t1, r, t2, tmp;
    affine_translate(&t1, px, py);
    affine_rotate(&r, degrees);
    affine_translate(&t2, -px, -py);
    affine_multiply(&tmp, &t1, &r);
    return affine_multiply(out, &tmp, &t2);
}

double affine_determinant(const Affine* m) {
    return m->a * m->d - m->b * m->c;
}

// A zero or NaN determinant sets ok to false and yields the identity, so out is filled either way.
Affine* affine_invert(Affine* out, const Affine* m, bool* ok) {
    double det = affine_determinant(m);
    if (det == 0.0 || det != det) {
        *ok = false;
        return affine_identity(out);
    }
    *ok = true;
    // Copied first, so out may be the same matrix as m.
    const double a = m->a, b = m->b, c = m->c, d = m->d, tx = m->tx, ty = m->ty;
    const double ia = d / det, ib = (0.0 - b) / det, ic = (0.0 - c) / det, id = a / det;
    out->a = ia;
    out->b = ib;
    out->c = ic;
    out->d = id;
    // The translation is undone through the inverted linear part: for scale 2 and tx 10, ia is 0.5
    // and the new tx is -5, which maps 20 back to 5.
    out->tx = 0.0 - (ia * tx + ic * ty);
    out->ty = 0.0 - (ib * tx + id * ty);
    return out;
}

} // namespace geom
