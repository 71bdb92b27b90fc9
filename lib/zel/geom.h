// Geometry helpers of the drawing core: rounding, clamping and the one
// saturating conversion from doubles to integers.
#pragma once
#include <cstdint>

namespace geom {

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
