#include "zel/geom.h"

namespace geom {

namespace {
constexpr double LIMIT = 9e15;  // every double below this converts exactly

double limit(double x) {
    if (x != x) return 0.0;
    if (x > LIMIT) return LIMIT;
    if (x < -LIMIT) return -LIMIT;
    return x;
}
} // namespace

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

double clamp(double v, double lo, double hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

double round_half_up(double x) {
    if (x != x || x > LIMIT || x < -LIMIT) return 0.0;
    return floor(x + 0.5);
}

std::int64_t sat_i64(double x) {
    if (x != x) return 0;
    // 2^63 is exact in a double; anything at or beyond it saturates.
    if (x >= 9223372036854775808.0) return INT64_MAX;
    if (x <= -9223372036854775808.0) return INT64_MIN;
    return std::int64_t(x);
}

} // namespace geom
