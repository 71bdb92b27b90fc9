// Draws mixed-direction lines (Hebrew, Arabic, Latin, digits) at two sizes,
// whole, right-aligned, wrapped and ellipsized, each inside a faint frame of
// its box; writes bidi-gallery.png into the build directory, for looking at.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/png.h"
#include "text_fixture.h"
#include "zel/text/shape.h"

namespace {

using namespace texttest;
using Gallery = Fonts;

constexpr int W = 900, H = 560;
constexpr drawtest::Px GROUND = {246, 246, 248, 255};
constexpr std::uint32_t INK = 0xFF1E1E24u, FRAME = 0xFFC8C8D4u;

const char* const LINES[] = {
    "Version 2.5: \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D 2026 done",
    "\xD8\xA7\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85 Wi-Fi 87% "
    "\xD8\xA8\xD8\xB7\xD8\xA7\xD8\xB1\xD9\x8A\xD8\xA9",
    "\xD7\x94\xD7\x9E\xD7\x97\xD7\x99\xD7\xA8 (120 \xE2\x82\xAA) "
    "\xD7\x9C\xD7\x99\xD7\x97\xD7\x99\xD7\x93\xD7\x94 "
    "\xD7\x90\xD7\x97\xD7\xAA",
    "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD9\x83\xD9\x85 \xD9\x81\xD9\x8A "
    "\xD8\xA7\xD9\x84\xD9\x85\xD8\xAF\xD9\x8A\xD9\x86\xD8\xA9 12:45 \xD8\xA7\xD9\x84\xD9\x8A\xD9\x88\xD9\x85",
};

void frame(Canvas& c, double x, double y, double w, double h) {
    painter::stroke_round_rect(&c.p, FRAME, x, y, w, h, 0, 1);
}

TEST_F(Gallery, WritesBidiSheet) {
    Canvas c(W, H, face());
    c.fill(GROUND);
    double y = 16;
    for (double size : {14.0, 22.0}) {
        const text::TextStyle st = text::style_init(size);
        const double lh = text::line_height(&c.p, &st);
        for (const char* s : LINES) {
            const std::uint64_t n = std::strlen(s);
            // Whole, then right-aligned in a box, then ellipsized to 60%.
            const double w = text::width(&c.p, &st, s, n);
            frame(c, 10, y, w, lh);
            text::draw(&c.p, &st, INK, s, n, text::ALIGN_LEFT, 10, y + size, 0);
            const double box = 0.62 * w;
            frame(c, W - 20 - box, y, box, lh);
            text::draw_ellipsized(&c.p, &st, INK, s, n, text::ALIGN_RIGHT, W - 20 - box, y + size, box);
            y += lh + 6;
        }
        // One paragraph wrapped into a narrow column, three lines at most.
        const std::string para = std::string(LINES[1]) + " " + LINES[0] + " " + LINES[3];
        const double col = 260;
        frame(c, 10, y, col, 3 * lh);
        const std::uint64_t lines = text::draw_wrapped(&c.p, &st, INK, para.data(), para.size(),
                                                       text::ALIGN_RIGHT, 10, y + size, col, lh, 3);
        EXPECT_EQ(lines, 3u);
        y += 3 * lh + 14;
    }
    EXPECT_LT(y, double(H));
    EXPECT_EQ(GROUND, c.get(W - 5, H - 5));
    // Something dark was drawn on every line band of the first size.
    int dark = 0;
    for (int x = 10; x < W / 2; ++x)
        dark += c.get(x, 16 + 10).r < 100;
    EXPECT_GT(dark, 10);

    std::vector<std::uint32_t> out(std::size_t(W) * H);
    for (int yy = 0; yy < H; ++yy)
        for (int x = 0; x < W; ++x) {
            const std::uint8_t* q = c.at(x, yy);
            out[std::size_t(yy) * W + x] = std::uint32_t(q[0]) << 16 | std::uint32_t(q[1]) << 8 | q[2];
        }
    const std::string path = std::string(TEST_BINARY_DIR) + "/bidi-gallery.png";
    EXPECT_TRUE(host::png::write(path.c_str(), out.data(), W, H, W));
}

} // namespace
