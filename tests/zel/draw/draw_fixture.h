// A canvas with its painter for drawing tests, and pixel helpers.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "zel/draw/canvas.h"
#include "zel/draw/painter.h"

namespace drawtest {

// Channels are ints, in the byte order of a pixel, so a failed comparison prints numbers;
// std::uint8_t would go to the stream as characters.
struct Px {
    int r, g, b, a;
    bool operator==(const Px& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
inline std::ostream& operator<<(std::ostream& os, const Px& p) {
    return os << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

struct Surface {
    canvas::Canvas c;
    painter::Painter p;
    // The painter draws into c, so the canvas has to be set up first. EXPECT is used because
    // ASSERT returns from the function, which a constructor does not allow.
    Surface(int w, int h) {
        canvas::clear_record(&c);
        EXPECT_TRUE(canvas::init(&c, w, h));
        painter::clear_record(&p);
        EXPECT_TRUE(painter::init(&p, &c, std::uint64_t(w) + 64, std::uint64_t(h) + 64));
    }
    ~Surface() { canvas::free(&c); }
    // Both copies would hold the same pixels, and each destructor would free them.
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // No bounds check: x and y must lie on the canvas. Rows follow each other without padding, so
    // on a canvas 150 wide pixel (2, 1) starts at byte (150 + 2) * 4 = 608.
    std::uint8_t* at(int x, int y) { return c.pixels + (std::size_t(y) * c.width + x) * 4; }
    Px get(int x, int y) {
        const std::uint8_t* q = at(x, y);
        return {q[0], q[1], q[2], q[3]};
    }
    void put(int x, int y, Px v) {
        std::uint8_t* q = at(x, y);
        q[0] = std::uint8_t(v.r), q[1] = std::uint8_t(v.g), q[2] = std::uint8_t(v.b),
        q[3] = std::uint8_t(v.a);
    }
    void fill(Px v) {
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                put(x, y, v);
    }
    std::vector<std::uint8_t> bytes() const {
        return std::vector<std::uint8_t>(c.pixels, c.pixels + c.byte_size);
    }
};

// An RGBA image in memory (bytes R, G, B, A).
struct Img {
    int w, h;
    std::vector<std::uint8_t> px;
    Img(int w_, int h_) : w(w_), h(h_), px(std::size_t(w_) * h_ * 4, 0) {}
    void set(int x, int y, Px v) {
        std::uint8_t* q = &px[(std::size_t(y) * w + x) * 4];
        q[0] = std::uint8_t(v.r), q[1] = std::uint8_t(v.g), q[2] = std::uint8_t(v.b),
        q[3] = std::uint8_t(v.a);
    }
};

} // namespace drawtest
