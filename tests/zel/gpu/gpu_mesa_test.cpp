// The renderer on a real OpenGL ES 3.0 (Mesa's llvmpipe, headless): its
// shaders build and its quads cover the pixels the processor would.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/gles_mesa.h"
#include "zel/draw/canvas.h"
#include "zel/draw/gpu.h"

namespace {

struct OnMesa : testing::Test {
    gles_mesa::Context* gl = nullptr;
    canvas::Canvas c;
    gpu::GpuRenderer* g = nullptr;
    std::string why;
    void SetUp() override { canvas::clear_record(&c); }
    bool start(int w, int h) {
        gl = gles_mesa::open(&why);
        if (!gl) return false;
        EXPECT_TRUE(canvas::init(&c, w, h));
        g = gpu::create(gles_mesa::api(gl), &c);
        EXPECT_NE(g, nullptr);
        if (!g) return false;
        const gles::GlesApi* a = g->api;
        a->bind_framebuffer.fn(gles::FRAMEBUFFER, g->canvas_target.framebuffer, a->bind_framebuffer.env);
        a->clear_color.fn(0, 0, 0, 0, a->clear_color.env);
        a->clear.fn(gles::COLOR_BUFFER_BIT, a->clear.env);
        return true;
    }
    void TearDown() override {
        gpu::destroy(g);
        canvas::free(&c);
        gles_mesa::close(gl);
    }
    // The target's pixels, rows top-down.
    std::vector<std::uint8_t> target() {
        gpu::flush(g);
        const int w = g->canvas_target.width, h = g->canvas_target.height;
        std::vector<std::uint8_t> up(std::size_t(w) * std::size_t(h) * 4), out(up.size());
        const gles::GlesApi* a = g->api;
        a->bind_framebuffer.fn(gles::FRAMEBUFFER, g->canvas_target.framebuffer, a->bind_framebuffer.env);
        a->read_pixels.fn(0, 0, gles::u64(w), gles::u64(h), up.data(), a->read_pixels.env);
        for (int y = 0; y < h; ++y)
            std::memcpy(&out[std::size_t(y) * std::size_t(w) * 4],
                        &up[std::size_t(h - 1 - y) * std::size_t(w) * 4], std::size_t(w) * 4);
        return out;
    }
    // What the processor's coverage blend writes over transparent black.
    std::vector<int> cpu(std::uint32_t colour, double coverage) {
        std::uint8_t px[4] = {0, 0, 0, 0};
        canvas::blend_px(&c, px, colour, coverage);
        return {px[0], px[1], px[2], px[3]};
    }
};

std::vector<int> at(const std::vector<std::uint8_t>& p, int w, int x, int y) {
    const std::uint8_t* q = &p[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
    return {q[0], q[1], q[2], q[3]};
}

TEST_F(OnMesa, RectangleCoversByAreaAndObeysTheClip) {
    if (!start(32, 16)) GTEST_SKIP() << why;
    const std::uint32_t colour = 0xFFFF8040;
    // 10.5 to 20 on rows 0 to 10; a second one clipped to start at x 12.
    gpu::fill_rect(g, colour, 10.5, 0, 20, 4);
    ASSERT_TRUE(canvas::push_clip(&c, 12, 0, 32, 16));
    gpu::fill_rect(g, colour, 10.5, 6, 20, 10);
    canvas::pop_clip(&c);
    gpu::fill_rect(g, colour, 9.75, 12, 10.25, 14);
    const std::vector<std::uint8_t> p = target();
    struct Case {
        int x, y;
        double coverage;
    } cases[] = {{10, 1, 0.5}, {11, 1, 1}, {19, 3, 1},    {20, 1, 0},     {9, 1, 0},   {10, 7, 0},
                 {11, 7, 0},   {12, 7, 1}, {9, 12, 0.25}, {10, 13, 0.25}, {11, 13, 0}, {10, 14, 0}};
    for (const Case& k : cases) {
        const std::vector<int> want = k.coverage > 0 ? cpu(colour, k.coverage) : std::vector<int>{0, 0, 0, 0};
        const std::vector<int> got = at(p, 32, k.x, k.y);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[std::size_t(i)], want[std::size_t(i)], 1) << "pixel " << k.x << "," << k.y;
    }
}

TEST_F(OnMesa, StrokeKeepsARingAndAWideOneFills) {
    if (!start(40, 20)) GTEST_SKIP() << why;
    gpu::round_rect(g, 0xFF00FF00, 0xFF00FF00, false, 2, 2, 10, 10, 0, 2, 0, 0);
    gpu::round_rect(g, 0xFF00FF00, 0xFF00FF00, false, 20, 2, 10, 10, 0, 6, 0, 0);
    const std::vector<std::uint8_t> p = target();
    EXPECT_EQ(at(p, 40, 2, 2), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(at(p, 40, 3, 7), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(at(p, 40, 4, 4), (std::vector<int>{0, 0, 0, 0})); // the 6 x 6 centre
    EXPECT_EQ(at(p, 40, 9, 9), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(at(p, 40, 25, 7), (std::vector<int>{0, 255, 0, 255})); // wider than half: filled
    EXPECT_EQ(at(p, 40, 12, 7), (std::vector<int>{0, 0, 0, 0}));
}

} // namespace
