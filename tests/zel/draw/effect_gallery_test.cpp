// Draws one sheet of every effect and writes it as effects-gallery.png into
// the build directory, for looking at.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../text/ttf_util.h"
#include "draw_fixture.h"
#include "host/png.h"
#include "zel/draw/effect.h"
#include "zel/draw/image.h"
#include "zel/draw/xform.h"
#include "zel/scene/xform_element.h"

namespace {

using drawtest::Img;
using drawtest::Surface;

// A sample picture: a colour wheel-ish gradient with a transparent corner.
Img picture(int w, int h) {
    Img im(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double u = double(x) / (w - 1), v = double(y) / (h - 1);
            int a = (x - w * 0.8) * (x - w * 0.8) + (y - h * 0.2) * (y - h * 0.2) < (w * 0.15) * (w * 0.15)
                        ? 0
                        : 255;
            bool check = ((x / (w / 8)) + (y / (h / 8))) % 2 == 0;
            im.set(x, y, {int(255 * u), int(255 * v), check ? 220 : 60, a});
        }
    return im;
}

TEST(EffectGallery, WritesSheet) {
    const int W = 720, H = 420;
    Surface s(W, H);
    s.fill({242, 242, 246, 255});
    painter::Painter* p = &s.p;

    // Shadows under cards of growing blur and lift.
    for (int i = 0; i < 4; ++i) {
        double x = 20 + i * 90, y = 20;
        effect::shadow_round_rect(p, 0x60000000u, x, y, 70, 50, 10, 2 + 3 * i, 4 + 6 * i);
        painter::fill_round_rect(p, 0xFFFFFFFFu, x, y, 70, 50, 10);
    }

    // Group opacity: overlapping discs through a layer at 50 %, and drawn directly.
    for (int k = 0; k < 2; ++k) {
        double x = 390 + k * 160, y = 20;
        if (k == 0) effect::layer_push(p, x, y, 140, 70, 4);
        painter::fill_round_rect(p, 0xFFD04040u, x, y, 80, 70, 35);
        painter::fill_round_rect(p, 0xFF4060D0u, x + 50, y, 80, 70, 35);
        if (k == 0)
            effect::layer_pop(p, 128);
        else {
            painter::fill_round_rect(p, 0x80FFFFFFu, x, y, 140, 70, 0);
        }
    }

    // Merged shapes: one colour and slot colours.
    effect::Blob b;
    effect::blob_init(&b, 10);
    effect::blob_add(&b, 20, 120, 90, 50, 14);
    effect::blob_add(&b, 100, 150, 60, 60, 20);
    effect::blob_add(&b, 40, 175, 50, 40, 10);
    effect::blob_fill(p, &b, 0xFF2E8B57u);
    effect::Blob c;
    effect::blob_init(&c, 12);
    const std::uint32_t cols[] = {0xFFE0A030u, 0xFF30A0E0u, 0xFFC040C0u, 0xFF40C080u};
    for (int i = 0; i < 4; ++i) {
        effect::blob_add(&c, 190 + i * 45, 125 + (i % 2) * 40, 50, 45, 12);
        effect::blob_set_colour(&c, effect::blob_count(&c) - 1, cols[i]);
    }
    effect::blob_fill_slots(p, &c);

    // Scaled images: shrunk (area), enlarged (bilinear), contain-fitted, tinted.
    Img big = picture(256, 192), small = picture(16, 12);
    image::Pixmap pb, ps;
    image::pixmap_init(&pb, big.px.data(), big.w, big.h, 0);
    image::pixmap_init(&ps, small.px.data(), small.w, small.h, 0);
    image::draw_scaled(p, &pb, 0, 420, 120, 64, 48);
    image::draw_scaled(p, &ps, 0, 500, 120, 96, 72);
    image::draw_fit(p, &pb, image::FIT_CONTAIN, 0, 610, 120, 90, 90);
    image::draw_scaled(p, &ps, 0xFF1060A0u, 420, 180, 64, 48);

    // Turned images: quarter turns and a free angle with soft edges.
    xform::XformStack st;
    for (int q = 0; q < 4; ++q) {
        xform::stack_new(&st);
        xform::rotate_about(&st, 90.0 * q, 60 + q * 80, 290);
        xform::draw_pixmap(p, &st, &pb, 30 + q * 80, 267.5, 60, 45, 1.0);
    }
    xform::stack_new(&st);
    xform::rotate_about(&st, 30, 400, 300);
    xform::draw_pixmap(p, &st, &pb, 350, 270, 100, 75, 0.9);
    xform::fill_round_rect(p, &st, 0x40000000u, 350, 350, 100, 20, 10);

    // Transformed text in a real face.
    ttftest::Font font(ttftest::read_file(ttftest::dejavu("DejaVuSans.ttf")));
    ASSERT_TRUE(font.opened);
    font.face.loaded = 1;
    painter::set_font(p, &font.face);
    for (int i = 0; i < 3; ++i) {
        xform::stack_new(&st);
        xform::rotate_about(&st, -20.0 + 25.0 * i, 560, 330);
        xform::scale_about(&st, 1.0 + 0.3 * i, 1.0, 560, 330);
        xform::draw_text(p, &st, 0xFF203040u + 0x300000u * i, "Zel gallery", 11, 1, 480, 340, 160, 18);
    }

    std::vector<std::uint32_t> out(std::size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::uint8_t* q = s.at(x, y);
            out[std::size_t(y) * W + x] = std::uint32_t(q[0]) << 16 | std::uint32_t(q[1]) << 8 | q[2];
        }
    const std::string path = std::string(TEST_BINARY_DIR) + "/effects-gallery.png";
    EXPECT_TRUE(host::png::write(path.c_str(), out.data(), W, H, W));

    // A few pixels the drawing decides: the ground where nothing is drawn,
    // a card over its shadow, the merged shapes' colours away from their
    // seams, and the layered discs at 50 %, where only the upper (blue) disc
    // shows through: the group is one picture, not two half-clear discs.
    auto near = [&](int x, int y, std::uint32_t want) {
        const std::uint32_t got = out[std::size_t(y) * W + std::size_t(x)];
        for (int sh : {16, 8, 0}) {
            const int a = int(got >> sh & 0xFF), b = int(want >> sh & 0xFF);
            if (a - b > 3 || b - a > 3)
                return ::testing::AssertionFailure() << std::hex << got << " for " << want;
        }
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(near(715, 5, 0xF2F2F6));
    EXPECT_TRUE(near(55, 45, 0xFFFFFF));
    EXPECT_TRUE(near(60, 140, 0x2E8B57));
    EXPECT_TRUE(near(205, 140, 0xE0A030));
    EXPECT_TRUE(near(455, 55, 0x99A9E3)); // 4060D0 at 128 over F2F2F6
}

} // namespace
