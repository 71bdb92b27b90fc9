// The renderer on a real OpenGL ES 3.0 (Mesa's llvmpipe, headless): its
// shaders build and its quads cover the pixels the processor would.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/zel/gpu/gpu_mesa_fixture.h"

namespace {

using gputest::at;
using gputest::OnMesa;

// Each expected coverage is the share of a pixel's width that the rectangle covers. From 10.5 to
// 20, pixel 10 gets 0.5, pixels 11 to 19 get 1 and pixel 20 gets nothing.
TEST_F(OnMesa, RectangleCoversByAreaAndObeysTheClip) {
    if (!start(32, 16)) GTEST_SKIP() << why;
    const std::uint32_t colour = 0xFFFF8040;
    // 10.5 to 20 on rows 0 to 10; a second one clipped to start at x 12.
    gpu::fill_rect(g, colour, 10.5, 0, 20, 4);
    // The clip is set on the canvas, not passed to the renderer. It must be popped before the
    // third rectangle, which lies wholly left of x 12 and would otherwise vanish.
    ASSERT_TRUE(canvas::push_clip(&c, 12, 0, 32, 16));
    gpu::fill_rect(g, colour, 10.5, 6, 20, 10);
    canvas::pop_clip(&c);
    // Half a pixel wide and straddling x = 10, so pixels 9 and 10 get 0.25 each.
    gpu::fill_rect(g, colour, 9.75, 12, 10.25, 14);
    const std::vector<std::uint8_t> p = target();
    struct Case {
        int x, y;
        double coverage;
    } cases[] = {{10, 1, 0.5}, {11, 1, 1}, {19, 3, 1},    {20, 1, 0},     {9, 1, 0},   {10, 7, 0},
                 {11, 7, 0},   {12, 7, 1}, {9, 12, 0.25}, {10, 13, 0.25}, {11, 13, 0}, {10, 14, 0}};
    for (const Case& k : cases) {
        // Zero coverage expects the cleared target itself, without going through the processor's
        // blend.
        const std::vector<int> want = k.coverage > 0 ? cpu(colour, k.coverage) : std::vector<int>{0, 0, 0, 0};
        const std::vector<int> got = at(p, 32, k.x, k.y);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[std::size_t(i)], want[std::size_t(i)], 1) << "pixel " << k.x << "," << k.y;
    }
}

TEST_F(OnMesa, StrokeKeepsARingAndAWideOneFills) {
    if (!start(40, 20)) GTEST_SKIP() << why;
    gpu::round_rect(g, 0xFF00FF00, 0xFF00FF00, false, 2, 2, 10, 10, 0, 2, 0, 0);
    // A stroke of 6 on both sides of a 10-wide square leaves 10 - 12 = -2, so no hole remains.
    gpu::round_rect(g, 0xFF00FF00, 0xFF00FF00, false, 20, 2, 10, 10, 0, 6, 0, 0);
    const std::vector<std::uint8_t> p = target();
    EXPECT_EQ(at(p, 40, 2, 2), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(at(p, 40, 3, 7), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(at(p, 40, 4, 4), (std::vector<int>{0, 0, 0, 0})); // the 6 x 6 centre
    EXPECT_EQ(at(p, 40, 9, 9), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(at(p, 40, 25, 7), (std::vector<int>{0, 255, 0, 255})); // wider than half: filled
    EXPECT_EQ(at(p, 40, 12, 7), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(OnMesa, AttachThenDetachKeepsEveryByte) {
    if (!start(37, 23)) GTEST_SKIP() << why;
    std::uint8_t* px = canvas::pixels(&c);
    // The bytes wrap modulo 256. One row (148 bytes) further on, the value is 41 or 42 higher, so
    // a row that lands in the wrong place shows up.
    for (int i = 0; i < 37 * 23 * 4; ++i)
        px[i] = std::uint8_t(i * 7 + i / 5);
    const std::vector<std::uint8_t> before(px, px + 37 * 23 * 4);
    gpu::attach_upload(g, &c, 0, 0, 37, 23);
    // Without this the comparison would pass even if the read-back wrote nothing.
    std::memset(px, 0, before.size());
    gpu::detach_readback(g, &c, 0, 0, 37, 23);
    EXPECT_EQ(std::vector<std::uint8_t>(px, px + before.size()), before);
}

// The octet-rounded blend at the edge of a panel (kind 2): the pixel's
// coverage is its overlap with the panel.
TEST_F(OnMesa, OctetBlendRoundsCoverageToWholeSteps) {
    if (!start(16, 8)) GTEST_SKIP() << why;
    // Pixel 1 overlaps the panel by 2 - left. 0.999 * 255 = 254.7 rounds to 255, 0.998 * 255 =
    // 254.5 (just below the half) to 254, and 0.001 * 255 = 0.26 to 0, which is discarded.
    struct Case {
        double left;
        int alpha; // -1: discarded
    } cases[] = {{1.001, 255}, {1.002, 254}, {1.999, -1}};
    for (int row = 0; row < 3; ++row) {
        gpu::set_state(g, &g->canvas_target, true, 0, 0, 0);
        // The quad spans the whole row, so the panel's left edge comes from V_G and not from the
        // quad's outline.
        gpu::QuadInstance* q = gpu::push_quad(g, 2, 0, row, 16, row + 1, 0, 0, 16, 8);
        gpu::put_colour(q, gpu::V_C0, 0xFF204080);
        gpu::put_colour(q, gpu::V_C1, 0xFF204080);
        gpu::put_vec4(q, gpu::V_G, cases[row].left, row, 10, 1);
    }
    const std::vector<std::uint8_t> p = target();
    for (int row = 0; row < 3; ++row) {
        const std::vector<int> got = at(p, 16, 1, row);
        const int a = cases[row].alpha;
        if (a < 0) {
            EXPECT_EQ(got, (std::vector<int>{0, 0, 0, 0})) << row;
            continue;
        }
        const int k = a; // premultiplied by a / 255, as the processor's blend keeps it
        EXPECT_EQ(got[3], a) << row;
        EXPECT_NEAR(got[0], 0x20 * k / 255.0, 1) << row;
        EXPECT_NEAR(got[2], 0x80 * k / 255.0, 1) << row;
        EXPECT_EQ(at(p, 16, 5, row), (std::vector<int>{0x20, 0x40, 0x80, 255})) << row; // inside: the colour
    }
}

TEST_F(OnMesa, LayerCompositeDrawsOverTheTarget) {
    if (!start(20, 10)) GTEST_SKIP() << why;
    std::vector<std::uint8_t> layer(20 * 10 * 4, 0);
    for (int x = 4; x < 8; ++x) {
        // Only columns 4 to 7 of row 3 are filled. A composite flipped top to bottom would put
        // them in row 6 and fail the checks below.
        std::uint8_t* q = &layer[(3 * 20 + std::size_t(x)) * 4];
        q[0] = 100, q[1] = 50, q[2] = 0, q[3] = 200; // premultiplied
    }
    gpu::composite_layer(g, layer.data(), 20 * 4, 20, 10, 0, 0, 20, 10);
    const std::vector<std::uint8_t> p = target();
    // Over transparent black a premultiplied source stays as it is; multiplying by alpha again
    // would turn 100 into about 78.
    EXPECT_EQ(at(p, 20, 5, 3), (std::vector<int>{100, 50, 0, 200}));
    EXPECT_EQ(at(p, 20, 5, 4), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(at(p, 20, 3, 3), (std::vector<int>{0, 0, 0, 0}));
}

} // namespace
