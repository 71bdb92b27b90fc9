// Geometry helpers of the drawing core: rounding, clamping and the one
// saturating conversion from doubles to integers, and the affine matrices
// and degree-based rotations that the transform stack is made of.
//
//     std::int64_t px = geom::sat_i64(geom::floor(x));  // never undefined
//     geom::Affine m, t;
//     geom::affine_rotate_about(&m, 90.0, cx, cy);      // exact quarter turn
//     double u = geom::affine_apply_x(&m, x, y), v = geom::affine_apply_y(&m, x, y);
//     bool ok = false;
//     geom::affine_invert(&t, &m, &ok);
#pragma once
#include <cstdint>

namespace geom {

// The control-point distance of a cubic that best stands in for a quarter
// circle of radius 1: 4/3 (sqrt 2 - 1).
inline constexpr double KAPPA = 0.5522847498307933;

// trunc, minus 1 when the truncation lies above the value. Arguments
// beyond +-9e15 are limited to that and NaN gives 0, so the result always
// converts to an integer safely.
double floor(double x);
// ceil with the same limits as floor.
double ceil(double x);
// lo when v < lo, hi when v > hi, else v (NaN passes through).
double clamp(double v, double lo, double hi);
// 0.0 for NaN or |x| > 9e15, else floor(x + 0.5).
double round_half_up(double x);

// Truncation toward zero that never invokes undefined behaviour: NaN gives
// 0 and values outside the range of int64 give its nearest bound.
std::int64_t sat_i64(double x);

} // namespace geom

namespace geom {

// Sine and cosine of angles in degrees from fixed polynomials, exact at
// every multiple of 90 so that quarter turns map the pixel grid exactly.
// A positive angle turns clockwise on a screen whose y axis points down.
double sin_poly(double x); // radians, meant for 0..pi/4
double cos_poly(double x);
double normalise_degrees(double x); // into [0, 360); NaN gives 0
double sin_deg(double degrees);
double cos_deg(double degrees);

// (x, y) -> (a*x + c*y + tx, b*x + d*y + ty).
struct Affine {
    double a, b, c, d, tx, ty;
};

Affine* affine_identity(Affine* out);
// Components 0..4 in field order; any other index gives ty.
double affine_get(const Affine* m, std::uint64_t index);
// out = p * q: q applies first. out must not alias p or q.
Affine* affine_multiply(Affine* out, const Affine* p, const Affine* q);
double affine_apply_x(const Affine* m, double x, double y);
double affine_apply_y(const Affine* m, double x, double y);
Affine* affine_translate(Affine* out, double dx, double dy);
Affine* affine_scale(Affine* out, double sx, double sy);
Affine* affine_rotate(Affine* out, double degrees);
// A rotation that leaves (px, py) in place.
Affine* affine_rotate_about(Affine* out, double degrees, double px, double py);
double affine_determinant(const Affine* m);
// A zero or NaN determinant gives the identity and *ok false; out may be m.
Affine* affine_invert(Affine* out, const Affine* m, bool* ok);

} // namespace geom
