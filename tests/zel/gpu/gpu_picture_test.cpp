// One picture of fills, rounded rectangles, strokes, gradients, shadows and
// a layer, drawn through the painter on the processor and on llvmpipe, and
// the two compared pixel by pixel; build/gpu-shapes.png shows both and
// their difference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host/png.h"
#include "tests/zel/draw/draw_fixture.h"
#include "tests/zel/gpu/gpu_mesa_fixture.h"
#include "zel/draw/effect.h"
#include "zel/draw/painter.h"

namespace {

using gputest::at;
using gputest::OnMesa;
using gputest::Px;

constexpr int W = 320, H = 200;

// What the picture holds, in drawing order, for sorting its pixels: where
// both must agree exactly (wholly under an opaque plain shape), within one
// step (inside anything else), or within the anti-aliasing of an edge.
enum Form { RECT, ROUND, STROKE, SOFT };
struct Item {
    Form form;
    double x, y, w, h, radius, stroke;
    bool opaque; // an opaque colour that covers whole pixels alike
};

// The exact signed distance from a point to a rounded rectangle.
double distance(double px, double py, double x, double y, double w, double h, double r) {
    r = std::max(0.0, std::min(r, std::min(w, h) / 2));
    const double qx = std::abs(px - (x + w / 2)) - (w / 2 - r), qy = std::abs(py - (y + h / 2)) - (h / 2 - r);
    const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
}

enum Sort { EXACT, INSIDE, EDGE, CORNER };
// Pixels whose centre lies this close to an outline may be cut by it.
constexpr double EDGE_REACH = 1.0;

// Where pixel (i, j) lies relative to one item: 0 outside, 1 inside, 2 on
// a straight edge, 3 in a rounded corner.
int place(const Item& t, int i, int j) {
    const double px = i + 0.5, py = j + 0.5;
    if (t.form == SOFT) return px > t.x && px < t.x + t.w && py > t.y && py < t.y + t.h ? 1 : 0;
    const double r = t.form == RECT ? 0 : std::min(t.radius, std::min(t.w, t.h) / 2);
    double d = distance(px, py, t.x, t.y, t.w, t.h, r);
    if (t.form == STROKE) {
        const double iw = t.w - 2 * t.stroke, ih = t.h - 2 * t.stroke;
        if (iw > 0 && ih > 0) {
            const double ir = std::min(std::max(t.radius - t.stroke, 0.0), std::min(iw, ih) / 2);
            d = std::max(d, -distance(px, py, t.x + t.stroke, t.y + t.stroke, iw, ih, ir));
        }
    }
    if (d >= EDGE_REACH) return 0;
    if (d <= -EDGE_REACH) return 1;
    // Corners: the pixel lies beyond both straight parts of the outline.
    const double qx = std::abs(px - (t.x + t.w / 2)) - (t.w / 2 - r),
                 qy = std::abs(py - (t.y + t.h / 2)) - (t.h / 2 - r);
    return r > 0 && qx > -EDGE_REACH && qy > -EDGE_REACH ? 3 : 2;
}

Sort sort_of(const std::vector<Item>& items, int i, int j) {
    Sort s = EXACT;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const int p = place(*it, i, j);
        if (p == 0) continue;
        if (p >= 2) return std::max(s, p == 3 ? CORNER : EDGE);
        if (it->opaque) return s;
        s = INSIDE;
    }
    return s;
}

// The picture, drawn through the painter onto its canvas; the items it
// draws go to the list.
void draw(painter::Painter* p, std::vector<Item>* items) {
    const auto add = [&](Item t) {
        if (items) items->push_back(t);
    };
    painter::fill_rect(p, 0xFFF4F6F8, 0, 0, W, H);
    add({RECT, 0, 0, W, H, 0, 0, true});
    painter::fill_rect(p, 0xFF3366CC, 10.5, 10.25, 80, 40.5);
    add({RECT, 10.5, 10.25, 80, 40.5, 0, 0, true});
    painter::fill_rect(p, 0x80CC3333, 50, 30, 70, 40);
    add({RECT, 50, 30, 70, 40, 0, 0, false});
    // A card on its shadow, with an outline.
    effect::shadow_round_rect(p, 0x50000000, 140, 20, 100, 50, 10, 4, 12);
    add({SOFT, 128, 45, 124, 41, 0, 0, false});
    painter::fill_round_rect(p, 0xFFFFFFFF, 140, 20, 100, 50, 10);
    add({ROUND, 140, 20, 100, 50, 10, 0, true});
    painter::stroke_round_rect(p, 0xFF0067C0, 145.5, 25.5, 90, 40, 8, 1.5);
    add({STROKE, 145.5, 25.5, 90, 40, 8, 1.5, true});
    // Gradients: across, down with fading alpha, diagonal.
    painter::fill_round_rect_gradient(p, 0xFF2060A0, 0xFFE0C020, 10, 70, 120, 40, 12, 1, 0);
    add({ROUND, 10, 70, 120, 40, 12, 0, true});
    painter::fill_round_rect_gradient(p, 0xFF208060, 0x40208060, 260, 10, 50, 100, 25, 0, 1);
    add({ROUND, 260, 10, 50, 100, 25, 0, false});
    painter::fill_round_rect_gradient(p, 0xFF402010, 0xFFF0D0A0, 10.5, 120.5, 100, 60, 6, 1, 1);
    add({ROUND, 10.5, 120.5, 100, 60, 6, 0, true});
    // A radius past half the height, and a shadow over the gradient.
    effect::shadow_round_rect(p, 0x60000000, 130, 100, 60, 30, 50, 2, 8);
    add({SOFT, 122, 115, 76, 26, 0, 0, false});
    painter::fill_round_rect(p, 0xFF208040, 130, 100, 60, 30, 50);
    add({ROUND, 130, 100, 60, 30, 50, 0, true});
    // A group at 160 / 255: drawn into the layer on the processor either way.
    ASSERT_TRUE(effect::layer_push(p, 200, 120, 100, 60, 0));
    painter::fill_round_rect(p, 0xFFD04080, 205, 125, 90, 50, 12);
    painter::fill_rect(p, 0xFF40C0FF, 220, 140, 40, 20);
    effect::layer_pop(p, 160);
    add({SOFT, 200, 120, 101, 61, 0, 0, false});
}

TEST_F(OnMesa, PictureMatchesTheProcessor) {
    if (!start(W, H)) GTEST_SKIP() << why;
    drawtest::Surface cpu(W, H);
    std::vector<Item> items;
    draw(&cpu.p, &items);

    painter::Painter p;
    painter::clear_record(&p);
    ASSERT_TRUE(painter::init(&p, &c, W + 64, H + 64));
    gpu::attach_upload(g, &c, 0, 0, W, H);
    draw(&p, nullptr);
    gpu::detach_readback(g, &c, 0, 0, W, H);
    EXPECT_GE(g->batches, 2u); // the layer splits the picture's draws
    const std::uint8_t* want = canvas::pixels(&cpu.c);
    const std::uint8_t* got = canvas::pixels(&c);

    // The largest difference per sort of pixel.
    int largest[4] = {0, 0, 0, 0};
    std::uint64_t count[4] = {0, 0, 0, 0};
    std::vector<std::uint32_t> out(std::size_t(3 * W) * H);
    for (int j = 0; j < H; ++j)
        for (int i = 0; i < W; ++i) {
            const std::size_t k = (std::size_t(j) * W + std::size_t(i)) * 4;
            int worst = 0;
            for (std::size_t ch = 0; ch < 4; ++ch)
                worst = std::max(worst, std::abs(int(want[k + ch]) - int(got[k + ch])));
            const Sort s = sort_of(items, i, j);
            largest[s] = std::max(largest[s], worst);
            count[s] += worst > 0;
            const auto word = [](const std::uint8_t* q) {
                return std::uint32_t(q[0]) << 16 | std::uint32_t(q[1]) << 8 | q[2];
            };
            const std::uint32_t d = std::uint32_t(std::min(255, worst * 32));
            std::uint32_t* row = &out[std::size_t(j) * 3 * W];
            row[i] = word(want + k);
            row[W + i] = word(got + k);
            row[2 * W + i] = d << 16 | d << 8 | d;
        }
    const gputest::Diff d = gputest::diff(want, got, std::size_t(W) * H);
    std::printf(
        "picture: %llu of %d pixels differ, largest %d, mean %.4f; largest where exact %d (%llu differ), "
        "inside %d (%llu), on straight edges %d (%llu), in corners %d (%llu)\n",
        (unsigned long long)d.pixels, W * H, d.largest, d.mean, largest[EXACT],
        (unsigned long long)count[EXACT], largest[INSIDE], (unsigned long long)count[INSIDE], largest[EDGE],
        (unsigned long long)count[EDGE], largest[CORNER], (unsigned long long)count[CORNER]);
    const std::string path = std::string(TEST_BINARY_DIR) + "/gpu-shapes.png";
    EXPECT_TRUE(host::png::write(path.c_str(), out.data(), 3 * W, H, 3 * W));

    EXPECT_EQ(largest[EXACT], 0);
    EXPECT_LE(largest[INSIDE], 1);
    EXPECT_LE(largest[EDGE], 8);
    // The processor cuts arcs into chords inside them: its corners are up
    // to about 0.05 lighter than the arc's area, which the GPU follows.
    EXPECT_LE(largest[CORNER], 14);
    EXPECT_LT(d.mean, 0.5);

    // A few pixels the drawing decides, on both.
    for (const std::uint8_t* px : {want, got}) {
        const std::vector<std::uint8_t> v(px, px + std::size_t(W) * H * 4);
        EXPECT_EQ(at(v, W, 30, 20), (Px{0x33, 0x66, 0xCC, 255}));   // the plain fill
        EXPECT_EQ(at(v, W, 190, 30), (Px{255, 255, 255, 255}));     // the card
        EXPECT_EQ(at(v, W, 5, 195), (Px{0xF4, 0xF6, 0xF8, 255}));   // the ground
        EXPECT_LT(at(v, W, 190, 80)[0], 0xF4);                      // the card's shadow
        EXPECT_EQ(at(v, W, 160, 115), (Px{0x20, 0x80, 0x40, 255})); // radius 50 on 60 x 30
        const Px layered = at(v, W, 230, 150);                      // the blue square at 160 / 255
        EXPECT_NEAR(layered[2], (0xFF * 160 + 0xF8 * 95) / 255, 1);
        EXPECT_NEAR(layered[0], (0x40 * 160 + 0xF4 * 95) / 255, 1);
    }
}

} // namespace
