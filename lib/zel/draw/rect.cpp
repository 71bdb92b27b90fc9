/*
 * Builds, reads and insets integer rectangles held as plain values. Each function touches only
 * what its caller passes in, so no state is shared.
 */
#include "zel/draw/rect.h"

namespace rect {

namespace {
// Plain two's-complement arithmetic: wraps instead of being undefined.
std::int64_t add(std::int64_t a, std::int64_t b) {
    return std::int64_t(std::uint64_t(a) + std::uint64_t(b));
}
std::int64_t sub(std::int64_t a, std::int64_t b) {
    return std::int64_t(std::uint64_t(a) - std::uint64_t(b));
}
} // namespace

Rect* make(Rect* out, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    out->x = x;
    out->y = y;
    out->w = w;
    out->h = h;
    return out;
}

std::int64_t x(const Rect* r) {
    return r->x;
}
std::int64_t y(const Rect* r) {
    return r->y;
}
std::int64_t w(const Rect* r) {
    return r->w;
}
std::int64_t h(const Rect* r) {
    return r->h;
}

// All four results are computed before the first store, which is why out may be r. With w = 10,
// left = 8 and right = 4 the width of -2 becomes 0, yet x still moves by 8.
Rect* inset(Rect* out, const Rect* r, std::int64_t left, std::int64_t top, std::int64_t right,
            std::int64_t bottom) {
    std::int64_t nx = add(r->x, left);
    std::int64_t ny = add(r->y, top);
    std::int64_t nw = sub(sub(r->w, left), right);
    std::int64_t nh = sub(sub(r->h, top), bottom);
    out->x = nx;
    out->y = ny;
    out->w = nw < 0 ? 0 : nw;
    out->h = nh < 0 ? 0 : nh;
    return out;
}

} // namespace rect
