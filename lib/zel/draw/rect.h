// Integer rectangles of the toolkit: plain values of four signed 64-bit
// numbers, built and read by the layout passes.
//
//     rect::Rect r, inner;
//     rect::make(&r, 0, 0, 200, 40);
//     rect::inset(&inner, &r, 8, 4, 8, 4);            // {8, 4, 184, 32}
#pragma once
#include <cstdint>

namespace rect {

struct Rect {
    std::int64_t x;
    std::int64_t y;
    std::int64_t w;
    std::int64_t h;
};

// Stores the four values as given (negative sizes included); returns out.
Rect* make(Rect* out, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h);
std::int64_t x(const Rect* r);
std::int64_t y(const Rect* r);
std::int64_t w(const Rect* r);
std::int64_t h(const Rect* r);
// out = {x + left, y + top, w - left - right, h - top - bottom} with a
// negative width or height replaced by 0; out may be r. Returns out.
Rect* inset(Rect* out, const Rect* r, std::int64_t left, std::int64_t top, std::int64_t right,
            std::int64_t bottom);

} // namespace rect
