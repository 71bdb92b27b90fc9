// A renderer on a real OpenGL ES 3.0 (Mesa's llvmpipe, headless) over a
// canvas, with the target read back top-down; tests skip with the reason
// when no context can be had.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/gles_mesa.h"
#include "zel/draw/canvas.h"
#include "zel/draw/gpu.h"

namespace gputest {

using Px = std::vector<int>;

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
    Px cpu(std::uint32_t colour, double coverage) {
        std::uint8_t px[4] = {0, 0, 0, 0};
        canvas::blend_px(&c, px, colour, coverage);
        return {px[0], px[1], px[2], px[3]};
    }
    // A texture holding the pixels (rows top-down) bottom-up, as a render
    // target holds its rows: the source of the frosted-glass kinds.
    std::uint32_t source_texture(const std::uint8_t* px, int w, int h) {
        const gles::GlesApi* a = g->api;
        const std::uint32_t t = std::uint32_t(a->gen_texture.fn(a->gen_texture.env));
        a->active_texture.fn(gles::TEXTURE0, a->active_texture.env);
        a->bind_texture.fn(gles::TEXTURE_2D, t, a->bind_texture.env);
        a->tex_image_2d.fn(gles::TEXTURE_2D, 0, gles::RGBA8, gles::u64(w), gles::u64(h), gles::RGBA,
                           gles::UNSIGNED_BYTE, nullptr, 0, a->tex_image_2d.env);
        a->tex_parameter_i.fn(gles::TEXTURE_2D, gles::TEXTURE_MIN_FILTER, gles::NEAREST,
                              a->tex_parameter_i.env);
        a->tex_parameter_i.fn(gles::TEXTURE_2D, gles::TEXTURE_MAG_FILTER, gles::NEAREST,
                              a->tex_parameter_i.env);
        for (int y = 0; y < h; ++y)
            a->tex_sub_image_2d.fn(gles::TEXTURE_2D, 0, 0, gles::u64(h - 1 - y), gles::u64(w), 1, gles::RGBA,
                                   gles::UNSIGNED_BYTE, px + std::size_t(y) * std::size_t(w) * 4,
                                   gles::u64(w) * 4, 0, a->tex_sub_image_2d.env);
        return t;
    }
    void drop_texture(std::uint32_t t) { g->api->delete_texture.fn(1, t, g->api->delete_texture.env); }
};

inline Px at(const std::vector<std::uint8_t>& p, int w, int x, int y) {
    const std::uint8_t* q = &p[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
    return {q[0], q[1], q[2], q[3]};
}

// How far two pictures of the same size lie apart: pixels that differ, the
// largest difference of a channel and the mean over all channels.
struct Diff {
    std::uint64_t pixels = 0;
    int largest = 0;
    double mean = 0;
};
inline Diff diff(const std::uint8_t* a, const std::uint8_t* b, std::size_t n_pixels) {
    Diff d;
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < n_pixels; ++i) {
        int worst = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const int e = std::abs(int(a[i * 4 + k]) - int(b[i * 4 + k]));
            sum += std::uint64_t(e);
            worst = e > worst ? e : worst;
        }
        d.pixels += worst > 0;
        d.largest = worst > d.largest ? worst : d.largest;
    }
    d.mean = n_pixels ? double(sum) / double(n_pixels * 4) : 0;
    return d;
}

} // namespace gputest
