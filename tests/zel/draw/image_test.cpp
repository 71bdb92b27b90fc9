/*
 * Checks scaled image drawing in three ways: against bytes worked out by hand, against a plain
 * reference loop, and against surfaces that must stay unchanged. The reference loop sends one
 * sample per target pixel through canvas::plot, and the comparisons demand identical bytes, not
 * close ones. Random images with fixed seeds feed those comparisons, so a failure can be repeated.
 * The remaining tests pin the rounding of fitted rectangles, the checks on pixel views and how the
 * small numeric helpers treat NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "draw_fixture.h"
#include "zel/draw/image.h"

namespace {

using drawtest::Img;
using drawtest::Px;
using drawtest::Surface;

// The pixmap points into im's own pixels, so im must outlive it, and later calls to im.set show up
// in what is drawn. Stride 0 stands for tightly packed rows of width * 4 bytes.
image::Pixmap view(Img& im) {
    image::Pixmap p;
    image::pixmap_init(&p, im.px.data(), im.w, im.h, 0);
    return p;
}

// Scaled drawing written out literally, pixel by pixel through the two
// samplers and canvas::plot: the drawing code must give the same bytes.
void reference_draw(Surface& s, const image::Pixmap* p, std::uint32_t tint, double x, double y, double w,
                    double h) {
    const double cw = double(s.c.width), ch = double(s.c.height);
    // Clamping to the canvas before the conversion keeps the loop indices non-negative, which the
    // unsigned casts for plot rely on.
    const std::int64_t x0 = std::int64_t(image::floor(image::max(x, 0.0)));
    const std::int64_t y0 = std::int64_t(image::floor(image::max(y, 0.0)));
    // Adding 0.999999 before the floor acts as a ceiling with a little slack: an end at 35.5 gives
    // 36, an end at 32 stays 32, and 32.0000005 does not gain a column.
    const std::int64_t x1 = std::int64_t(image::floor(image::min(x + w, cw) + 0.999999));
    const std::int64_t y1 = std::int64_t(image::floor(image::min(y + h, ch) + 0.999999));
    const double sx = double(p->width) / w, sy = double(p->height) / h;
    // Shrinking on either axis selects the area average for both; the two samplers are never mixed
    // within one draw.
    const bool area = sx > 1.0 || sy > 1.0;
    for (std::int64_t r = y0; r < y1; ++r)
        for (std::int64_t c = x0; c < x1; ++c) {
            // These are the edges of the target pixel in source coordinates. The area sampler
            // takes them as they are, while the bilinear one wants the centre less 0.5, so that a
            // whole number means the middle of a source pixel.
            double l = (c - x) * sx, rt = (c + 1 - x) * sx, t = (r - y) * sy, b = (r + 1 - y) * sy;
            std::uint32_t smp = area ? image::sample_area(p, l, rt, t, b)
                                     : image::sample_bilinear(p, (l + rt) / 2 - 0.5, (t + b) / 2 - 0.5);
            // The sample's alpha becomes the coverage given to plot, so the colour itself is made
            // opaque; otherwise alpha would count twice. A non-zero tint replaces the colour and
            // leaves the sample's alpha in charge.
            std::uint32_t a = smp >> 24;
            if (a == 0) continue;
            std::uint32_t col = tint ? (tint | 0xFF000000u) : (smp | 0xFF000000u);
            canvas::plot(&s.c, std::uint64_t(c), std::uint64_t(r), col, a / 255.0);
        }
}

Img noise_image(int w, int h, unsigned seed) {
    Img im(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // At least a third of the pixels are made fully opaque, because purely random alpha
            // would almost never reach 255.
            int a = (rng() % 3 == 0) ? 255 : int(rng() % 256);
            im.set(x, y, {int(rng() % 256), int(rng() % 256), int(rng() % 256), a});
        }
    return im;
}

TEST(Image, BilinearEnlargeHandCases) {
    Img im(2, 2);
    im.set(0, 0, {200, 10, 20, 255});
    im.set(1, 0, {0, 0, 255, 255});
    im.set(0, 1, {0, 255, 0, 255});
    im.set(1, 1, {255, 255, 255, 255});
    image::Pixmap p = view(im);
    Surface s(4, 4);
    image::draw_scaled(&s.p, &p, 0, 0, 0, 4, 4);
    // (0, 0) samples at (-0.25, -0.25): all taps move onto pixel (0, 0).
    EXPECT_EQ((Px{200, 10, 20, 255}), s.get(0, 0));
    // (3, 3) samples at 3.5 * 0.5 - 0.5 = 1.25 on both axes, past the last pixel centre, so every
    // tap lands on (1, 1).
    EXPECT_EQ((Px{255, 255, 255, 255}), s.get(3, 3));
    // (1, 0) samples at (0.25, -0.25): three quarters of (0,0), one of (1,0).
    EXPECT_EQ((Px{150, 8, 79, 255}), s.get(1, 0));
    EXPECT_EQ(0xFFC80A14u, image::sample_bilinear(&p, -3.0, -7.0));
}

TEST(Image, AreaAverageHandCases) {
    // Half opaque red, half transparent green: the colour stays red.
    Img rg(2, 1);
    rg.set(0, 0, {255, 0, 0, 255});
    rg.set(1, 0, {0, 255, 0, 0});
    image::Pixmap p = view(rg);
    // Alpha averages to 127.5 and rounds up to 0x80. Colours are weighted by alpha, so the
    // transparent green adds nothing.
    EXPECT_EQ(0x80FF0000u, image::sample_area(&p, 0.5, 1.5, 0.0, 1.0));
    EXPECT_EQ(0u, image::sample_area(&p, 1.0, 2.0, 0.0, 1.0)); // alpha sum 0
    EXPECT_EQ(0u, image::sample_area(&p, 2.0, 3.0, 0.0, 1.0)); // outside
    // Only the overlap with the image counts, here x from 0 to 1, so the part of the window
    // outside does not dilute the alpha.
    EXPECT_EQ(0xFFFF0000u, image::sample_area(&p, -5.0, 1.0, -1.0, 2.0));

    // 4x4 checker of black and white shrunk to 2x2: every pixel mid grey.
    Img ck(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            ck.set(x, y, (x + y) % 2 ? Px{255, 255, 255, 255} : Px{0, 0, 0, 255});
    image::Pixmap q = view(ck);
    Surface s(2, 2);
    image::draw_scaled(&s.p, &q, 0, 0, 0, 2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ((Px{128, 128, 128, 255}), s.get(x, y));

    // sx = 1.5 with sy = 0.5 uses the area average throughout.
    Img row(3, 1);
    row.set(0, 0, {0, 0, 0, 255});
    row.set(1, 0, {90, 90, 90, 255});
    row.set(2, 0, {255, 255, 255, 255});
    image::Pixmap r = view(row);
    Surface t(2, 2);
    image::draw_scaled(&t.p, &r, 0, 0, 0, 2, 2);
    EXPECT_EQ((Px{30, 30, 30, 255}), t.get(0, 0)); // (0 + 0.5 * 90) / 1.5
    // The second column covers source 1.5 to 3: (0.5 * 90 + 255) / 1.5 = 200.
    EXPECT_EQ((Px{200, 200, 200, 255}), t.get(1, 1));
}

TEST(Image, DrawingMatchesLiteralSamplerLoop) {
    struct Case {
        int iw, ih;
        double x, y, w, h;
    } cases[] = {
        {256, 256, 0, 0, 32, 32}, {1024, 64, 3.5, 1.25, 32, 17.5}, {64, 64, 0, 0, 48, 48},
        {16, 16, 0, 0, 64, 64},   {16, 9, -7.3, -3.1, 61.7, 40.2}, {40, 30, 20.5, 10.5, 80, 90},
        {7, 50, 1, 2, 30, 20},
    };
    unsigned seed = 1;
    for (const Case& k : cases) {
        Img im = noise_image(k.iw, k.ih, seed++);
        image::Pixmap p = view(im);
        for (std::uint32_t tint : {0u, 0x40336699u}) {
            Surface a(70, 60), b(70, 60);
            // A backdrop that is not opaque makes the blended alpha byte part of the comparison
            // too.
            a.fill({10, 20, 30, 200});
            b.fill({10, 20, 30, 200});
            // Clip edges at 2.5 and 57.25 fall inside pixels, so the drawing has to settle
            // part-covered pixels exactly as canvas::plot does.
            canvas::push_clip(&a.c, 2.5, 1.0, 66.0, 57.25);
            canvas::push_clip(&b.c, 2.5, 1.0, 66.0, 57.25);
            image::draw_scaled(&a.p, &p, tint, k.x, k.y, k.w, k.h);
            reference_draw(b, &p, tint, k.x, k.y, k.w, k.h);
            EXPECT_EQ(b.bytes(), a.bytes()) << k.iw << "x" << k.ih << " tint " << tint;
        }
    }
}

TEST(Image, WideDrawsMatchAcrossColumnBlocks) {
    // Spread over 590.25 pixels, a width of 16 is enlarged and one of 1500 shrinks by about 2.5,
    // so both samplers run over the 591 columns from 3 to 593.
    for (int iw : {16, 1500}) {
        Img im = noise_image(iw, 3, unsigned(iw));
        image::Pixmap p = view(im);
        Surface a(600, 4), b(600, 4);
        image::draw_scaled(&a.p, &p, 0, 3.5, 0.25, 590.25, 3.5);
        reference_draw(b, &p, 0, 3.5, 0.25, 590.25, 3.5);
        EXPECT_EQ(b.bytes(), a.bytes()) << iw;
    }
}

// Enlarging an image with wholly transparent rows, wholly opaque rows and
// mixed ones, under normal and multiply blending: opaque samples may be
// stored straight only where blending is normal.
TEST(Image, EnlargingMatchesLiteralLoopAcrossAlphaRowsAndBlendModes) {
    Img im = noise_image(13, 8, 99);
    for (int x = 0; x < 13; ++x) {
        // Rows 1 and 2 are both transparent, but only row 1 carries colour, so a shortcut for
        // empty rows must still agree with the sampler where they mix with their neighbours.
        im.set(x, 1, {50, 60, 70, 0});
        im.set(x, 2, {0, 0, 0, 0});
        // Two opaque rows side by side matter: at about 0.12 source rows per target row, several
        // target rows sample only between them and come out wholly opaque.
        im.set(x, 4, {int(x * 19), 200, 7, 255});
        im.set(x, 5, {9, int(x * 17), 250, 255});
    }
    image::Pixmap p = view(im);
    for (std::uint32_t mode : {std::uint32_t(canvas::BLEND_NORMAL), std::uint32_t(canvas::BLEND_MULTIPLY)})
        for (std::uint32_t tint : {0u, 0xFF336699u}) {
            Surface a(90, 70), b(90, 70);
            a.fill({200, 100, 50, 180});
            b.fill({200, 100, 50, 180});
            canvas::set_blend_mode(&a.c, mode);
            canvas::set_blend_mode(&b.c, mode);
            image::draw_scaled(&a.p, &p, tint, -2.75, 1.5, 88.5, 66.25);
            reference_draw(b, &p, tint, -2.75, 1.5, 88.5, 66.25);
            EXPECT_EQ(b.bytes(), a.bytes()) << "mode " << mode << " tint " << tint;
        }
}

TEST(Image, TintsAndSkippedSamples) {
    Img im(1, 1);
    im.set(0, 0, {10, 200, 30, 255});
    image::Pixmap p = view(im);
    Surface s(3, 1);
    s.fill({255, 255, 255, 255});
    image::draw_scaled(&s.p, &p, 0, 0, 0, 1, 1);
    // Black works as a tint only because its alpha byte makes the value non-zero; a tint of 0
    // means the image's own colours.
    image::draw_scaled(&s.p, &p, 0xFF000000u, 1, 0, 1, 1);
    image::draw_scaled(&s.p, &p, 0x10FF0000u, 2, 0, 1, 1); // alpha byte ignored
    EXPECT_EQ((Px{10, 200, 30, 255}), s.get(0, 0));
    EXPECT_EQ((Px{0, 0, 0, 255}), s.get(1, 0));
    EXPECT_EQ((Px{255, 0, 0, 255}), s.get(2, 0));

    im.set(0, 0, {10, 200, 30, 0}); // a sample of alpha 0 never reaches the canvas
    s.fill({1, 2, 3, 4});
    // The view made earlier sees the new alpha, and a tint does not bring a transparent sample
    // back.
    image::draw_scaled(&s.p, &p, 0xFF0000FFu, 0, 0, 3, 1);
    EXPECT_EQ((Px{1, 2, 3, 4}), s.get(1, 0));
}

TEST(Image, FitRectangles) {
    std::vector<std::uint8_t> px(100 * 50 * 4, 255);
    image::Pixmap p;
    image::pixmap_init(&p, px.data(), 100, 50, 0);
    double x, y, w, h;
    // The smaller ratio wins: min(40 / 100, 40 / 50) = 0.4 gives 40 by 20, and the spare height of
    // 20 is split evenly, so y is 10.
    image::fit_rect(&p, image::FIT_CONTAIN, &x, &y, &w, &h, 0, 0, 40, 40);
    EXPECT_EQ(0.0, x);
    EXPECT_EQ(10.0, y);
    EXPECT_EQ(40.0, w);
    EXPECT_EQ(20.0, h);
    image::fit_rect(&p, image::FIT_STRETCH, &x, &y, &w, &h, 1.5, 2.5, 7, 9);
    EXPECT_EQ(1.5, x);
    EXPECT_EQ(9.0, h);
    image::pixmap_init(&p, px.data(), 10, 10, 0);
    // An unknown mode falls back to natural size. The offset is (15 - 10) / 2 = 2.5, which becomes
    // 3 after adding 0.5 and truncating.
    image::fit_rect(&p, 7, &x, &y, &w, &h, 0, 0, 15, 15); // natural
    EXPECT_EQ(3.0, x);
    EXPECT_EQ(3.0, y);
    EXPECT_EQ(10.0, w);
    image::pixmap_init(&p, px.data(), 20, 20, 0);
    image::fit_rect(&p, image::FIT_NATURAL, &x, &y, &w, &h, 0, 0, 14.6, 14.6);
    EXPECT_EQ(-2.0, x); // -2.2 truncated toward zero
    // Contain enlarges small images too; a negative box gives scale 0.
    image::pixmap_init(&p, px.data(), 10, 5, 0);
    image::fit_rect(&p, image::FIT_CONTAIN, &x, &y, &w, &h, 0, 0, 100, 100);
    EXPECT_EQ(100.0, w);
    EXPECT_EQ(50.0, h);
    EXPECT_EQ(25.0, y);
    image::fit_rect(&p, image::FIT_CONTAIN, &x, &y, &w, &h, 0, 0, -4, 10);
    EXPECT_EQ(0.0, w);
    // An empty image counts as one pixel: no division by zero.
    image::pixmap_clear(&p);
    // One pixel in an 8 by 4 box scales by min(8, 4) = 4, leaving (8 - 4) / 2 = 2 on each side.
    image::fit_rect(&p, image::FIT_CONTAIN, &x, &y, &w, &h, 0, 0, 8, 4);
    EXPECT_EQ(4.0, w);
    EXPECT_EQ(2.0, x);
}

TEST(Image, NothingDrawnOutsideOrInvalid) {
    Img im(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            im.set(x, y, {255, 0, 0, 255});
    image::Pixmap p = view(im);
    Surface s(8, 8);
    auto before = s.bytes();
    // In turn: wholly left of the canvas, wholly above it, zero width, negative height, NaN
    // position and NaN width.
    image::draw_scaled(&s.p, &p, 0, -20, 0, 10, 10);
    image::draw_scaled(&s.p, &p, 0, 0, -20, 10, 10);
    image::draw_scaled(&s.p, &p, 0, 0, 0, 0, 10);
    image::draw_scaled(&s.p, &p, 0, 0, 0, 10, -1);
    image::draw_scaled(&s.p, &p, 0, std::nan(""), 0, 10, 10);
    image::draw_scaled(&s.p, &p, 0, 0, 0, std::nan(""), 10);
    EXPECT_EQ(before, s.bytes());

    image::ImageBuffer buf{im.px.data(), 4, 4, 0, 0};
    image::Pixmap q;
    image::from_buffer(&q, &buf);
    EXPECT_FALSE(image::pixmap_valid(&q));
    image::draw_scaled(&s.p, &q, 0, 0, 0, 8, 8);
    // A view with a negative size or rows longer than its stride is never read.
    image::pixmap_init(&q, im.px.data(), -4, 4, 16);
    // Validity says nothing about the size, so the pixel reader and the drawing code must each
    // refuse a negative width themselves.
    EXPECT_TRUE(image::pixmap_valid(&q));
    EXPECT_EQ(0u, image::pixel_argb(&q, 1, 1));
    image::draw_scaled(&s.p, &q, 0, 0, 0, 8, 8);
    // Four pixels need 16 bytes a row, so a stride of 8 would make rows overlap.
    image::pixmap_init(&q, im.px.data(), 4, 4, 8);
    image::draw_scaled(&s.p, &q, 0, 0, 0, 8, 8);
    EXPECT_EQ(before, s.bytes());

    buf.valid = 1;
    image::from_buffer(&q, &buf);
    EXPECT_EQ(16, q.stride);
    EXPECT_EQ(0xFFFF0000u, image::pixel_argb(&q, 3, 3));
    // Reading a single pixel outside the image gives 0, unlike the bilinear sampler, which clamps
    // to the nearest edge pixel.
    EXPECT_EQ(0u, image::pixel_argb(&q, -1, 0));
    EXPECT_EQ(0u, image::pixel_argb(&q, 4, 0));
    // Larger than the canvas: cut at its edges.
    image::draw_scaled(&s.p, &q, 0, -3, -3, 100, 100);
    EXPECT_EQ((Px{255, 0, 0, 255}), s.get(7, 7));
    image::pixmap_init(&q, im.px.data(), 4, 4, -5); // negative stride: rows of width * 4
    EXPECT_EQ(16, q.stride);
}

TEST(Image, Helpers) {
    EXPECT_EQ(0u, image::clamp_byte(-3));
    EXPECT_EQ(255u, image::clamp_byte(400));
    EXPECT_EQ(128u, image::clamp_byte(127.5));
    EXPECT_EQ(0u, image::clamp_byte(std::nan("")));
    EXPECT_EQ(-3.0, image::floor(-2.5));
    EXPECT_EQ(2.0, image::floor(2.5));
    // With a NaN on either side the second argument comes back, so the order matters: max(x, 0.0)
    // turns a NaN x into 0, while the swapped call would pass the NaN on.
    EXPECT_EQ(1.0, image::min(std::nan(""), 1.0));
    EXPECT_EQ(1.0, image::max(std::nan(""), 1.0));
    EXPECT_TRUE(std::isnan(image::max(1.0, std::nan(""))));
}

} // namespace
