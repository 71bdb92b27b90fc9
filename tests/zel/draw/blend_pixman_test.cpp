/*
 * Plots random colours on a one-pixel canvas, lets pixman composite the same source onto the same
 * destination in floating point, and compares the four channels; a build without TEST_HAVE_PIXMAN
 * skips the test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "zel/draw/canvas.h"

#ifdef TEST_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

// The eight modes against pixman's float operators on premultiplied
// values: canvas bytes must be pixman's result rounded (within one step).
TEST(CanvasPixman, BlendModesAgreeWithPixmanFloat) {
#ifndef TEST_HAVE_PIXMAN
    GTEST_SKIP() << "pixman not installed";
#else
    const pixman_op_t ops[8] = {PIXMAN_OP_OVER,       PIXMAN_OP_MULTIPLY, PIXMAN_OP_SCREEN,
                                PIXMAN_OP_OVERLAY,    PIXMAN_OP_DARKEN,   PIXMAN_OP_LIGHTEN,
                                PIXMAN_OP_DIFFERENCE, PIXMAN_OP_EXCLUSION};
    alignas(16) float dst[4], src[4];
    // Both images borrow the arrays above, with a stride of 16 bytes for four floats. Refilling
    // dst and src is therefore enough to set up the next round, without new images.
    pixman_image_t* d =
        pixman_image_create_bits(PIXMAN_rgba_float, 1, 1, reinterpret_cast<std::uint32_t*>(dst), 16);
    pixman_image_t* s =
        pixman_image_create_bits(PIXMAN_rgba_float, 1, 1, reinterpret_cast<std::uint32_t*>(src), 16);
    ASSERT_NE(nullptr, d);
    ASSERT_NE(nullptr, s);
    canvas::Canvas c;
    canvas::clear_record(&c);
    ASSERT_TRUE(canvas::init(&c, 1, 1));
    std::mt19937_64 rng(21);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_real_distribution<double> cov(0.05, 1.0);
    for (std::uint32_t mode = 0; mode < 8; ++mode) {
        canvas::set_blend_mode(&c, mode);
        for (int i = 0; i < 5000; ++i) {
            // Setting the low bit keeps the source alpha at 1 or more, so no round is spent on a
            // fully transparent colour.
            int da = byte(rng), sa = byte(rng) | 1;
            // Scaling by da keeps the destination validly premultiplied, with no channel above its
            // alpha: a byte of 200 under da 128 becomes 100.
            int dc[3] = {byte(rng) * da / 255, byte(rng) * da / 255, byte(rng) * da / 255};
            int sc[3] = {byte(rng), byte(rng), byte(rng)};
            double f = i % 4 == 0 ? 1.0 : cov(rng);
            std::uint8_t* px = canvas::pixels(&c);
            for (int k = 0; k < 3; ++k)
                px[k] = std::uint8_t(dc[k]);
            px[3] = std::uint8_t(da);
            std::uint32_t colour = std::uint32_t(sa) << 24 | std::uint32_t(sc[0]) << 16 |
                                   std::uint32_t(sc[1]) << 8 | std::uint32_t(sc[2]);
            canvas::plot(&c, 0, 0, colour, f);

            double a = sa / 255.0 * f;
            for (int k = 0; k < 3; ++k) {
                dst[k] = float(dc[k] / 255.0);
                src[k] = float(sc[k] / 255.0 * a);
            }
            dst[3] = float(da / 255.0);
            src[3] = float(a);
            // The operator writes its result back into d, so dst holds the expected pixel
            // afterwards.
            pixman_image_composite32(ops[mode], s, nullptr, d, 0, 0, 0, 0, 0, 0, 1, 1);
            for (int k = 0; k < 4; ++k)
                ASSERT_NEAR(dst[k] * 255.0, px[k], 1.0) << "mode " << mode << " channel " << k;
        }
    }
    pixman_image_unref(d);
    pixman_image_unref(s);
    canvas::free(&c);
#endif
}

} // namespace
