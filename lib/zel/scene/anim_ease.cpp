// Easing curves and colour mixing of the animation engine: plain scalar
// double arithmetic, bounded work per evaluation.
#include <cmath>

#include "zel/scene/anim.h"

namespace anim {
namespace {

using u32 = std::uint32_t;

// The Newton solver: at most this many steps, done when x is this close,
// given up on a slope this flat; then a bisection of this many halvings.
constexpr int NEWTON_STEPS = 8;
constexpr double NEWTON_CLOSE = 1e-9;
constexpr double NEWTON_FLAT = 1e-6;
// Forty halvings of 0..1 leave an interval of 2^-40, about 9e-13, finer than the Newton tolerance.
constexpr int BISECTIONS = 40;

// The spring's damping ratio counts as critical within this band.
constexpr double CRITICAL_LOW = 0.999999, CRITICAL_HIGH = 1.000001;

// The sRGB transfer function's knees.
constexpr double SRGB_DECODE_KNEE = 0.04045, SRGB_ENCODE_KNEE = 0.0031308;
constexpr double SRGB_SLOPE = 12.92, SRGB_OFFSET = 0.055, SRGB_GAMMA = 2.4;

constexpr double BYTE_MAX = 255.0;

double clamp01(double t) {
    // NaN fails both comparisons and passes through unchanged.
    return t < 0 ? 0 : t > 1 ? 1 : t;
}

} // namespace

// ---- curves ----

Easing* easing_init(Easing* e) {
    // With these points x and y are the same polynomial, so the curve is also linear when
    // evaluated as a Bezier.
    e->kind = ease_linear;
    e->x1 = 0;
    e->y1 = 0;
    e->x2 = 1;
    e->y2 = 1;
    e->steps = 1;
    e->mass = 1;
    e->stiffness = 100;
    e->damping = 10;
    return e;
}

Easing* easing_cubic(Easing* e, std::int32_t kind, double x1, double y1, double x2, double y2) {
    // The defaults go in first so that the step and spring fields are never left unset.
    easing_init(e);
    e->kind = kind;
    e->x1 = x1;
    e->y1 = y1;
    e->x2 = x2;
    e->y2 = y2;
    return e;
}

Easing* easing_preset(Easing* e, std::int32_t kind) {
    switch (kind) {
    case ease_in:
        return easing_cubic(e, kind, 0.42, 0, 1, 1);
    case ease_out:
        return easing_cubic(e, kind, 0, 0, 0.58, 1);
    case ease_in_out:
        return easing_cubic(e, kind, 0.42, 0, 0.58, 1);
    default:
        // Steps and spring land here too and come back as kind linear, since they need parameters
        // a preset does not carry.
        return easing_init(e);
    }
}

Easing* easing_implicit(Easing* e) {
    // The kind says ease-out but the points differ, and ease goes by the points. Here x is s^3, so
    // at an eighth of the time s is 0.5 and the progress is already 0.5.
    return easing_cubic(e, ease_out, 0, 0, 0, 1);
}

double bezier(double a, double b, double s) {
    const double r = 1 - s;
    // The end points 0 and 1 are built in: the first term vanishes and the last has weight 1.
    return 3 * r * r * s * a + 3 * r * s * s * b + s * s * s;
}

double bezier_slope(double a, double b, double s) {
    const double r = 1 - s;
    return 3 * r * r * a + 6 * r * s * (b - a) + 3 * s * s * (1 - b);
}

double bezier_solve(double x1, double x2, double t) {
    // Exact answers at both ends let a Bezier curve start at 0 and finish at 1 without solver
    // error.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    double s = t;
    for (int i = 0; i < NEWTON_STEPS; ++i) {
        const double x = bezier(x1, x2, s);
        if (std::fabs(x - t) < NEWTON_CLOSE) return s;
        const double d = bezier_slope(x1, x2, s);
        // Dividing by so small a slope would throw the guess far off. On the implicit curve t =
        // 0.0005 gives a slope of 7.5e-7 at the first guess, so the bisection takes over.
        if (std::fabs(d) < NEWTON_FLAT) break;
        s = clamp01(s - (x - t) / d);
    }
    // The Newton result is not reused: the bisection starts over.
    double lo = 0, hi = 1, m = 0.5;
    // Halving finds the answer only if x rises with s, which holds while x1 and x2 lie within
    // 0..1.
    for (int i = 0; i < BISECTIONS; ++i) {
        m = (lo + hi) * 0.5;
        if (t > bezier(x1, x2, m))
            lo = m;
        else
            hi = m;
    }
    return m;
}

double spring_at(double mass, double stiffness, double damping, double t) {
    // A mass or stiffness of 0 or less is read as 1, which keeps the divisions and square roots
    // below defined.
    const double m = mass <= 0 ? 1 : mass;
    const double k = stiffness <= 0 ? 1 : stiffness;
    const double w0 = std::sqrt(k / m);
    // The damping ratio picks the formula. The defaults 1, 100 and 10 give w0 = 10 and z = 0.5, a
    // spring that swings past its target to about 1.16 near t = 0.36.
    const double z = damping / (2 * std::sqrt(k * m));
    // Close to z = 1 the frequency wd nears 0 and the division by it loses meaning, so a narrow
    // band goes to the critical formula instead.
    if (z < CRITICAL_LOW) {
        const double wd = w0 * std::sqrt(1 - z * z);
        return 1 - std::exp(-z * w0 * t) * (std::cos(wd * t) + (z * w0 / wd) * std::sin(wd * t));
    }
    if (z <= CRITICAL_HIGH) return 1 - std::exp(-w0 * t) * (1 + w0 * t);
    const double s = std::sqrt(z * z - 1);
    const double r1 = -w0 * (z - s), r2 = -w0 * (z + s);
    // The two weights add up to 1, so the response starts at 0, and they also cancel the starting
    // speed.
    const double k1 = -r2 / (r1 - r2), k2 = r1 / (r1 - r2);
    return 1 - (k1 * std::exp(r1 * t) + k2 * std::exp(r2 * t));
}

double ease(const Easing* e, double t) {
    t = clamp01(t);
    switch (e->kind) {
    case ease_linear:
        return t;
    case ease_steps: {
        const double n = double(e->steps < 1 ? 1 : e->steps);
        // With 4 steps, t = 0.3 gives floor(1.2) / 4 = 0.25; the value 1 is reached only at t = 1.
        const double v = std::floor(t * n) / n;
        return v > 1 ? 1 : v;
    }
    case ease_spring:
        // A spring need not end on exactly 1: with the default parameters it stands at about 1.002
        // when t is 1.
        return spring_at(e->mass, e->stiffness, e->damping, t);
    default:
        // Time is the curve's x, so the parameter is solved from x first and the progress is the y
        // at that parameter.
        return bezier(e->y1, e->y2, bezier_solve(e->x1, e->x2, t));
    }
}

// ---- colours ----

double channel(u32 colour, u32 shift) {
    return double(colour >> shift & 0xFF) / BYTE_MAX;
}

u32 to_byte(double v) {
    const double b = v * BYTE_MAX + 0.5;
    // Written so that NaN lands on 0 as well.
    if (!(b > 0)) return 0;
    // Large values are caught before the cast, because converting a double beyond the range of u32
    // is undefined.
    if (b >= BYTE_MAX) return 0xFF;
    return u32(b);
}

u32 pack_argb(double a, double r, double g, double b) {
    return to_byte(a) << 24 | to_byte(r) << 16 | to_byte(g) << 8 | to_byte(b);
}

double srgb_to_linear(double v) {
    return v <= SRGB_DECODE_KNEE ? v / SRGB_SLOPE
                                 : std::pow((v + SRGB_OFFSET) / (1 + SRGB_OFFSET), SRGB_GAMMA);
}

double linear_to_srgb(double v) {
    // Negative input, which oklab_to_rgb can produce for colours outside sRGB, stays on the linear
    // branch, so pow never sees a negative base.
    return v <= SRGB_ENCODE_KNEE ? SRGB_SLOPE * v
                                 : (1 + SRGB_OFFSET) * std::pow(v, 1 / SRGB_GAMMA) - SRGB_OFFSET;
}

double cbrt(double v) {
    if (v == 0) return 0;
    // pow gives NaN for a negative base with a fractional exponent, so the sign is taken off and
    // put back.
    return v < 0 ? -std::pow(-v, 1.0 / 3.0) : std::pow(v, 1.0 / 3.0);
}

// The published OKLab matrices: linear sRGB to cone responses (LMS), and
// their cube roots to L, a, b; then the inverses.
Triple rgb_to_oklab(double r, double g, double b) {
    r = srgb_to_linear(r);
    g = srgb_to_linear(g);
    b = srgb_to_linear(b);
    // Each row's weights sum to 1, so a grey gives three equal responses and a and b come out at
    // practically 0.
    const double l = cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

Triple oklab_to_rgb(double L, double a, double b) {
    const double l0 = L + 0.3963377774 * a + 0.2158037573 * b;
    const double m0 = L - 0.1055613458 * a - 0.0638541728 * b;
    const double s0 = L - 0.0894841775 * a - 1.2914855480 * b;
    // Cubing undoes the cube roots and keeps the sign.
    const double l = l0 * l0 * l0, m = m0 * m0 * m0, s = s0 * s0 * s0;
    return {linear_to_srgb(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
            linear_to_srgb(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
            linear_to_srgb(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s)};
}

u32 lerp_premul(u32 c0, u32 c1, double t) {
    t = clamp01(t);
    const double a0 = channel(c0, 24), a1 = channel(c1, 24);
    const double a = a0 + (a1 - a0) * t;
    // This also guards the division by a below; a fully transparent result is the word 0.
    if (a <= 0) return 0;
    double rgb[3];
    for (int i = 0; i < 3; ++i) {
        const u32 shift = u32(16 - 8 * i);
        // Halfway from opaque red to transparent blue, p is 1 and q is 0 for red, giving 0.5 / 0.5
        // = 1 at alpha 0.5: 0x80FF0000, with no blue mixed in.
        const double p = channel(c0, shift) * a0, q = channel(c1, shift) * a1;
        rgb[i] = (p + (q - p) * t) / a;
    }
    return pack_argb(a, rgb[0], rgb[1], rgb[2]);
}

u32 lerp_oklab(u32 c0, u32 c1, double t) {
    t = clamp01(t);
    // Colours enter without their alpha, so unlike in lerp_premul a transparent end still lends
    // its hue. Results outside 0..1 are limited when packed.
    const Triple p = rgb_to_oklab(channel(c0, 16), channel(c0, 8), channel(c0, 0));
    const Triple q = rgb_to_oklab(channel(c1, 16), channel(c1, 8), channel(c1, 0));
    const Triple c = oklab_to_rgb(lerp(p.x, q.x, t), lerp(p.y, q.y, t), lerp(p.z, q.z, t));
    const double a0 = channel(c0, 24), a1 = channel(c1, 24);
    return pack_argb(a0 + (a1 - a0) * t, c.x, c.y, c.z);
}

} // namespace anim
