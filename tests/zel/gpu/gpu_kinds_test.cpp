// Quad kinds on llvmpipe against the processor's drawing of the same
// shapes: gradients, shadows, strokes, the lit background's dither and
// spots, the frosted glass's box passes and the panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "tests/zel/draw/draw_fixture.h"
#include "tests/zel/gpu/gpu_mesa_fixture.h"
#include "zel/draw/effect.h"
#include "zel/draw/painter.h"

namespace {

using gputest::at;
using gputest::OnMesa;
using gputest::Px;

// A rounded rectangle, filled (stroke 0) or stroked inside its outline.
struct Shape {
    double x, y, w, h, radius, stroke;
};

// The exact area of pixel (px, py) inside a rounded rectangle whose radius
// is limited to half its smaller side, by 64 x 64 samples.
double area(int px, int py, double x, double y, double w, double h, double r) {
    constexpr int N = 64;
    const double rr = std::min(r, std::min(w, h) / 2), cx = x + w / 2, cy = y + h / 2;
    int in = 0;
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i) {
            const double ax = std::abs(px + (i + 0.5) / N - cx), ay = std::abs(py + (j + 0.5) / N - cy);
            const double qx = ax - (w / 2 - rr), qy = ay - (h / 2 - rr);
            in += ax <= w / 2 && ay <= h / 2 && (qx <= 0 || qy <= 0 || qx * qx + qy * qy <= rr * rr);
        }
    return double(in) / (N * N);
}
double area(int px, int py, const Shape& s) {
    double a = area(px, py, s.x, s.y, s.w, s.h, s.radius);
    const double iw = s.w - 2 * s.stroke, ih = s.h - 2 * s.stroke;
    if (s.stroke > 0 && iw > 0 && ih > 0) {
        const double ir = std::min(std::max(s.radius - s.stroke, 0.0), std::min(iw, ih) / 2);
        a -= area(px, py, s.x + s.stroke, s.y + s.stroke, iw, ih, ir);
    }
    return a;
}
// Pixels touching a rounded corner's square.
bool in_corner(int px, int py, const Shape& s) {
    const double rr = std::min(s.radius, std::min(s.w, s.h) / 2);
    if (rr <= 0) return false;
    const bool cx = px + 1 > s.x && px<s.x + rr + 1, cx2 = px + 1> s.x + s.w - rr - 1 && px < s.x + s.w;
    const bool cy = py + 1 > s.y && py<s.y + rr + 1, cy2 = py + 1> s.y + s.h - rr - 1 && py < s.y + s.h;
    return (cx || cx2) && (cy || cy2);
}

// The coverage of one shape by both, as opaque white: the GPU's against
// the exact area, the processor's against the GPU's. The processor cuts
// arcs into chords that lie inside them, so its corners come out lighter
// than the exact area by up to a few hundredths.
struct Coverage {
    int gpu_exact = 0, cpu_exact = 0, straight = 0, corner = 0;
};
Coverage coverage(const std::vector<std::uint8_t>& cpu, const std::vector<std::uint8_t>& gpu, int W, int H,
                  const Shape& s) {
    Coverage c;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int a = gputest::at(gpu, W, x, y)[3], b = gputest::at(cpu, W, x, y)[3];
            if ((a == 0 || a == 255) && a == b) continue;
            const double exact = 255 * area(x, y, s);
            c.gpu_exact = std::max(c.gpu_exact, int(std::abs(a - exact)));
            c.cpu_exact = std::max(c.cpu_exact, int(std::abs(b - exact)));
            int& slot = in_corner(x, y, s) ? c.corner : c.straight;
            slot = std::max(slot, std::abs(a - b));
        }
    return c;
}

// The largest channel difference where both cover a pixel wholly, and the
// count of pixels that differ.
struct Split {
    int inside = 0;
    std::uint64_t differing = 0;
};
Split compare(const std::vector<std::uint8_t>& want, const std::vector<std::uint8_t>& got,
              const std::vector<std::uint8_t>& mask_cpu, const std::vector<std::uint8_t>& mask_gpu) {
    Split s;
    for (std::size_t i = 0; i < want.size() / 4; ++i) {
        int worst = 0;
        for (std::size_t k = 0; k < 4; ++k)
            worst = std::max(worst, std::abs(int(want[i * 4 + k]) - int(got[i * 4 + k])));
        s.differing += worst > 0;
        if (mask_cpu[i * 4 + 3] == 255 && mask_gpu[i * 4 + 3] == 255) s.inside = std::max(s.inside, worst);
    }
    return s;
}

struct MesaShapes : OnMesa {
    int W = 0, H = 0;
    std::vector<std::uint8_t> draw_gpu(const std::function<void()>& draw) {
        g->api->clear.fn(gles::COLOR_BUFFER_BIT, g->api->clear.env);
        draw();
        return target();
    }
    static std::vector<std::uint8_t> draw_cpu(int w, int h,
                                              const std::function<void(painter::Painter*)>& draw) {
        drawtest::Surface cpu(w, h);
        draw(&cpu.p);
        return cpu.bytes();
    }
    // Draws the shape in colour and in white both ways; checks the colour
    // inside, the coverage on the edges.
    void check(const char* what, const Shape& s, const std::function<void(painter::Painter*)>& cpu_colour,
               const std::function<void(painter::Painter*)>& cpu_white,
               const std::function<void()>& gpu_colour, const std::function<void()>& gpu_white) {
        const std::vector<std::uint8_t> want = draw_cpu(W, H, cpu_colour),
                                        mask_cpu = draw_cpu(W, H, cpu_white);
        const std::vector<std::uint8_t> got = draw_gpu(gpu_colour), mask_gpu = draw_gpu(gpu_white);
        const Split d = compare(want, got, mask_cpu, mask_gpu);
        const Coverage c = coverage(mask_cpu, mask_gpu, W, H, s);
        std::printf("%s: %llu pixels differ; inside %d; coverage against the exact area %d (the processor's "
                    "%d), against the processor's %d on straight edges and %d in corners\n",
                    what, (unsigned long long)d.differing, d.inside, c.gpu_exact, c.cpu_exact, c.straight,
                    c.corner);
        EXPECT_LE(d.inside, 1) << what;
        EXPECT_LE(c.gpu_exact, 4) << what;
        EXPECT_LE(c.straight, 8) << what;
        EXPECT_LE(c.corner, 14) << what;
    }
};

TEST_F(MesaShapes, GradientsMatchTheProcessor) {
    W = 56, H = 36;
    if (!start(W, H)) GTEST_SKIP() << why;
    struct Case {
        std::uint32_t a, b;
        double dx, dy, radius;
    } cases[] = {
        {0xFF2060A0, 0xFFE0C020, 1, 0, 6},  {0xFF2060A0, 0xFFE0C020, 0, 1, 6},
        {0xFF2060A0, 0xFFE0C020, -1, 0, 6}, {0xFF000000, 0xFFFFFFFF, 0, -1, 12},
        {0xFF102030, 0xFFF0E0D0, 1, 1, 50}, {0x40FF0000, 0xFF0000FF, -1, 0.5, 3},
        {0x80FFFFFF, 0x80FFFFFF, 1, 0, 8},
    };
    for (const Case& k : cases) {
        const Shape s = {3.5, 2.25, 48, 30.5, k.radius, 0};
        char what[128];
        std::snprintf(what, sizeof what, "gradient %08X-%08X (%g, %g) radius %g", k.a, k.b, k.dx, k.dy,
                      k.radius);
        check(
            what, s,
            [&](painter::Painter* p) {
                painter::fill_round_rect_gradient(p, k.a, k.b, s.x, s.y, s.w, s.h, s.radius, k.dx, k.dy);
            },
            [&](painter::Painter* p) {
                painter::fill_round_rect(p, 0xFFFFFFFF, s.x, s.y, s.w, s.h, s.radius);
            },
            [&] { gpu::round_rect(g, k.a, k.b, true, s.x, s.y, s.w, s.h, s.radius, 0, k.dx, k.dy); },
            [&] {
                gpu::round_rect(g, 0xFFFFFFFF, 0xFFFFFFFF, false, s.x, s.y, s.w, s.h, s.radius, 0, 0, 0);
            });
    }
}

// Strokes, a ring and one wider than half the smaller side (the inner shape
// is empty and the whole shape fills), against the processor's.
TEST_F(MesaShapes, StrokesMatchTheProcessor) {
    W = 48, H = 32;
    if (!start(W, H)) GTEST_SKIP() << why;
    const Shape cases[] = {
        {2, 2, 40, 24, 0, 2}, {2.5, 3.25, 40, 24, 8, 1.5}, {4, 4, 30, 12, 4, 7}, {4.5, 4, 30, 12, 20, 6}};
    for (const Shape& s : cases) {
        char what[128];
        std::snprintf(what, sizeof what, "stroke %g on %gx%g radius %g", s.stroke, s.w, s.h, s.radius);
        const auto cpu = [&](std::uint32_t colour) {
            return [&, colour](painter::Painter* p) {
                painter::stroke_round_rect(p, colour, s.x, s.y, s.w, s.h, s.radius, s.stroke);
            };
        };
        const auto gpu = [&](std::uint32_t colour) {
            return [&, colour] {
                gpu::round_rect(g, colour, colour, false, s.x, s.y, s.w, s.h, s.radius, s.stroke, 0, 0);
            };
        };
        check(what, s, cpu(0xFF30A060), cpu(0xFFFFFFFF), gpu(0xFF30A060), gpu(0xFFFFFFFF));
        if (s.stroke * 2 >= s.h) { // wider than half: the centre is filled
            EXPECT_EQ(at(draw_gpu(gpu(0xFF30A060)), W, int(s.x + s.w / 2), int(s.y + s.h / 2)),
                      (Px{0x30, 0xA0, 0x60, 255}));
        }
    }
}

// Shadows over an opaque backdrop: the processor's and the GPU's share the
// formula; only the blend's rounding may differ.
TEST_F(OnMesa, ShadowsMatchTheProcessor) {
    constexpr int W = 140, H = 90;
    if (!start(W, H)) GTEST_SKIP() << why;
    struct Case {
        std::uint32_t colour;
        double x, y, w, h, radius, lift, blur;
    } cases[] = {{0x60000000, 20, 10, 100, 40, 0, 0, 8},
                 {0x80102040, 20.5, 10.25, 100, 40, 8, 4, 12},
                 {0xFF000000, 30, 20, 40, 20, 50, 2, 6},
                 {0x40000000, 10, 5, 120, 60, 12, 10, 20}};
    for (const Case& k : cases) {
        drawtest::Surface want(W, H);
        painter::fill_rect(&want.p, 0xFFE8ECF0, 0, 0, W, H);
        const std::vector<std::uint8_t> backdrop = want.bytes();
        effect::shadow_round_rect(&want.p, k.colour, k.x, k.y, k.w, k.h, k.radius, k.lift, k.blur);
        std::memcpy(canvas::pixels(&c), backdrop.data(), backdrop.size());
        gpu::attach_upload(g, &c, 0, 0, W, H);
        gpu::shadow_round_rect(g, k.colour, k.x, k.y, k.w, k.h, k.radius, k.lift, k.blur);
        const std::vector<std::uint8_t> got = target();
        const gputest::Diff d = gputest::diff(canvas::pixels(&want.c), got.data(), W * H);
        std::printf("shadow blur %g lift %g: %llu differ, largest %d, mean %.4f\n", k.blur, k.lift,
                    (unsigned long long)d.pixels, d.largest, d.mean);
        EXPECT_LE(d.largest, 1) << k.blur;
        // Nothing above the shape's vertical centre.
        const int centre = int(std::floor(k.y + k.h / 2));
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + std::ptrdiff_t(centre) * W * 4, backdrop.begin()));
        EXPECT_NE(at(got, W, int(k.x + k.w / 2), int(k.y + k.h + k.lift + 1)), at(backdrop, W, 0, 0));
        // Nothing below one blur under the moved shape.
        const int end = int(std::ceil(k.y + k.lift + k.h + k.blur));
        if (end < H) {
            EXPECT_TRUE(std::equal(got.begin() + std::ptrdiff_t(end) * W * 4, got.end(),
                                   backdrop.begin() + std::ptrdiff_t(end) * W * 4));
        }
        gpu::detach_readback(g, &c, 0, 0, 0, 0);
    }
}

// The lit background (kind 6) has no processor form: its rounding and
// spots against the rule itself.
TEST_F(OnMesa, LitBackgroundDithersWithinAStepAndLightsItsSpots) {
    constexpr int W = 40, H = 24;
    if (!start(W, H)) GTEST_SKIP() << why;
    // A quad over the whole target from colour top (row 0) to bottom.
    const auto lit = [&](std::vector<double> top, std::vector<double> bottom) {
        gpu::set_state(g, &g->canvas_target, false, 0, 0, 0);
        gpu::QuadInstance* q = gpu::push_quad(g, 6, 0, 0, W, H, 0, 0, W, H);
        gpu::put_vec4(q, gpu::V_C0, top[0], top[1], top[2], 255);
        gpu::put_vec4(q, gpu::V_C1, bottom[0], bottom[1], bottom[2], 255);
        gpu::put_vec4(q, gpu::V_G, 0, 0, 0, H);
    };
    // Equal whole colours come out unchanged; a quarter above a step rounds
    // up on the four pixels of each 4 x 4 tile whose order is 12 to 15.
    lit({100, 100.25, 100.75}, {100, 100.25, 100.75});
    std::vector<std::uint8_t> p = target();
    const int order[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int k = order[(y & 3) * 4 + (x & 3)];
            ASSERT_EQ(at(p, W, x, y), (Px{100, 100 + (k >= 12), 100 + (k >= 4), 255})) << x << "," << y;
        }
    // A ramp down the rows stays within a step of its exact colour.
    lit({10, 200, 0}, {60, 100, 255});
    p = target();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double t = (y + 0.5) / H;
            const Px got = at(p, W, x, y);
            ASSERT_LT(std::abs(got[0] - (10 + 50 * t)), 1.0) << x << "," << y;
            ASSERT_LT(std::abs(got[1] - (200 - 100 * t)), 1.0) << x << "," << y;
            ASSERT_LT(std::abs(got[2] - 255 * t), 1.0) << x << "," << y;
        }
    // One spot, a circle of radius 8 at (20, 12) pulling toward red.
    const float spots[8] = {20, 12, 1.0f / 64, 1.0f / 64, 0.75f, 255, 0, 0};
    gpu::set_spots(g, spots, 1);
    lit({0, 0, 200}, {0, 0, 200});
    p = target();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double ex = x + 0.5 - 20, ey = y + 0.5 - 12;
            const double d2 = (ex * ex + ey * ey) / 64;
            const double f = d2 < 1 ? (1 - d2) * (1 - d2) * 0.75 : 0;
            const Px got = at(p, W, x, y);
            ASSERT_LT(std::abs(got[0] - 255 * f), 1.0) << x << "," << y;
            ASSERT_LT(std::abs(got[2] - (200 - 200 * f)), 1.0) << x << "," << y;
        }
    EXPECT_GT(at(p, W, 20, 12)[0], 180);
    // The flush forgot the spot: the next batch is plain.
    lit({0, 0, 200}, {0, 0, 200});
    EXPECT_EQ(at(target(), W, 20, 12), (Px{0, 0, 200, 255}));
}

// The frosted glass's box passes: the reciprocal ones (13, 14) against the
// processor's running-sum passes, the rounded division (11, 12) against
// its rule; a radius past 64 sums 129 samples and divides by them.
TEST_F(OnMesa, BoxPassesMatchTheProcessor) {
    constexpr int W = 136, H = 132;
    if (!start(W, H)) GTEST_SKIP() << why;
    std::vector<std::uint8_t> src(W * H * 4);
    std::uint32_t seed = 12345;
    for (std::uint8_t& b : src) {
        seed = seed * 1103515245u + 12345u;
        b = std::uint8_t(seed >> 16);
    }
    const std::uint32_t tex = source_texture(src.data(), W, H);
    std::vector<std::uint32_t> words(W * H), out(W * H);
    std::memcpy(words.data(), src.data(), src.size());
    std::vector<std::uint64_t> sums(W);
    const auto pass = [&](int kind, int radius) {
        gpu::set_state(g, &g->canvas_target, false, tex, W, H);
        gpu::QuadInstance* q = gpu::push_quad(g, std::uint32_t(kind), 0, 0, W, H, 0, 0, W, H);
        gpu::put_vec4(q, gpu::V_P, radius, W, H, 0);
        return target();
    };
    // The rounded division's rule, radius limited to 64.
    const auto rounded = [&](bool horizontal, int radius) {
        const int lim = std::min(radius, 64), n = 2 * lim + 1;
        std::vector<std::uint8_t> r(src.size());
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                for (int ch = 0; ch < 4; ++ch) {
                    int sum = 0;
                    for (int j = -lim; j <= lim; ++j) {
                        const int sx = horizontal ? std::clamp(x + j, 0, W - 1) : x;
                        const int sy = horizontal ? y : std::clamp(y + j, 0, H - 1);
                        sum += src[(std::size_t(sy) * W + std::size_t(sx)) * 4 + std::size_t(ch)];
                    }
                    r[(std::size_t(y) * W + std::size_t(x)) * 4 + std::size_t(ch)] =
                        std::uint8_t((sum + n / 2) / n);
                }
        return r;
    };
    for (int radius : {1, 5, 60}) {
        effect::box2(words.data(), out.data(), W, H, radius);
        std::vector<std::uint8_t> got = pass(13, radius);
        EXPECT_EQ(std::memcmp(got.data(), out.data(), got.size()), 0) << "13 radius " << radius;
        effect::box2_vertical(words.data(), out.data(), sums.data(), W, H, radius);
        got = pass(14, radius);
        EXPECT_EQ(std::memcmp(got.data(), out.data(), got.size()), 0) << "14 radius " << radius;
    }
    for (int radius : {1, 5, 60, 70}) {
        EXPECT_EQ(pass(11, radius), rounded(true, radius)) << "11 radius " << radius;
        EXPECT_EQ(pass(12, radius), rounded(false, radius)) << "12 radius " << radius;
    }
    drop_texture(tex);
    // A radius of 70 on an even source keeps it: no darkening.
    std::vector<std::uint8_t> even(W * H * 4);
    for (std::size_t i = 0; i < even.size(); i += 4)
        even[i] = 200, even[i + 1] = 150, even[i + 2] = 99, even[i + 3] = 255;
    const std::uint32_t flat = source_texture(even.data(), W, H);
    for (int kind = 11; kind <= 14; ++kind) {
        gpu::set_state(g, &g->canvas_target, false, flat, W, H);
        gpu::QuadInstance* q = gpu::push_quad(g, std::uint32_t(kind), 0, 0, W, H, 0, 0, W, H);
        gpu::put_vec4(q, gpu::V_P, 70, W, H, 0);
        EXPECT_EQ(target(), even) << "kind " << kind;
    }
    drop_texture(flat);
}

// The panel (kind 2): equal colours give the one colour on every row, and
// its edges blend with the octet-rounded coverage the processor uses.
TEST_F(OnMesa, PanelWithEqualColoursIsOneColour) {
    constexpr int W = 40, H = 30;
    if (!start(W, H)) GTEST_SKIP() << why;
    const std::uint32_t colour = 0xC0306090;
    gpu::set_state(g, &g->canvas_target, true, 0, 0, 0);
    gpu::QuadInstance* q = gpu::push_quad(g, 2, 0, 0, W, H, 0, 0, W, H);
    gpu::put_colour(q, gpu::V_C0, colour);
    gpu::put_colour(q, gpu::V_C1, colour);
    gpu::put_vec4(q, gpu::V_G, 2.5, 1, 30, 27);
    gpu::put_vec4(q, gpu::V_P, 5, 0, 0, 0);
    const std::vector<std::uint8_t> p = target();
    const auto over = [&](double cov) {
        std::uint8_t px[4] = {0, 0, 0, 0};
        effect::over(px, colour, cov);
        return Px{px[0], px[1], px[2], px[3]};
    };
    const auto near = [](const Px& a, const Px& b) {
        for (std::size_t i = 0; i < 4; ++i)
            if (std::abs(a[i] - b[i]) > 1) return false;
        return true;
    };
    const Px inside = over(1);
    for (int y = 6; y < 22; ++y) {
        EXPECT_TRUE(near(at(p, W, 2, y), over(0.5))) << y; // the left edge at 2.5
        for (int x = 3; x < 32; ++x)
            ASSERT_TRUE(near(at(p, W, x, y), inside)) << x << "," << y;
        EXPECT_TRUE(near(at(p, W, 32, y), over(0.5))) << y;
    }
    EXPECT_EQ(at(p, W, 16, 1), at(p, W, 16, 27 - 1)); // top and bottom rows alike
}

} // namespace
