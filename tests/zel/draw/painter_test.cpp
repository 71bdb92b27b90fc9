#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../../support/utf8_cases.h"
#include "host/gles_record.h"
#include "host/png.h"
#include "runtime/rt.h"
#include "zel/draw/canvas.h"
#include "zel/draw/geom.h"
#include "zel/draw/gpu.h"
#include "zel/draw/painter.h"
#include "zel/draw/rect.h"
#include "zel/text/text.h"

namespace {

struct Fixture {
    canvas::Canvas c;
    painter::Painter p;
    Fixture(int w, int h, std::uint64_t mw = 256, std::uint64_t mh = 256) {
        canvas::clear_record(&c);
        EXPECT_TRUE(canvas::init(&c, w, h));
        painter::clear_record(&p);
        EXPECT_TRUE(painter::init(&p, &c, mw, mh));
    }
    ~Fixture() { canvas::free(&c); }
    std::uint32_t word(int x, int y) const {
        std::uint32_t w;
        std::memcpy(&w, c.pixels + (y * c.width + x) * 4, 4);
        return w;
    }
    int alpha(int x, int y) const { return c.pixels[(y * c.width + x) * 4 + 3]; }
    std::vector<std::uint8_t> bytes() const {
        return std::vector<std::uint8_t>(c.pixels, c.pixels + c.byte_size);
    }
};

TEST(Painter, RadiusZeroEqualsRectangle) {
    Fixture a(40, 30), b(40, 30);
    for (std::uint32_t colour : {0x336699u, 0x80FF0000u}) {
        painter::fill_round_rect(&a.p, colour, 3.3, 4.6, 20.2, 11.7, 0.0);
        painter::fill_rect(&b.p, colour, 3.3, 4.6, 20.2, 11.7);
        EXPECT_EQ(a.bytes(), b.bytes());
    }
    // The rasterised form of a plain rectangle agrees to the rounding of
    // the last bit (the rectangle fill multiplies, the raster accumulates).
    Fixture r(40, 30);
    double ox = 0, oy = 0;
    ASSERT_TRUE(painter::begin_shape(&r.p, &ox, &oy, 3.3, 4.6, 20.2, 11.7, 1));
    painter::add_round_rect(&r.p.shape_raster, 3.3, 4.6, 20.2, 11.7, 0);
    raster::finish(&r.p.shape_raster);
    painter::fill_raster(&r.p, &r.p.shape_raster, std::int64_t(ox), std::int64_t(oy), 0x80FF0000u);
    auto x = r.bytes(), y = b.bytes();
    Fixture once(40, 30);
    painter::fill_rect(&once.p, 0x80FF0000u, 3.3, 4.6, 20.2, 11.7);
    y = once.bytes();
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(int(y[i]), int(x[i]), 1) << i;
}

TEST(Painter, DiscAndStadium) {
    Fixture f(40, 40);
    double ox, oy;
    ASSERT_TRUE(painter::begin_shape(&f.p, &ox, &oy, 10, 10, 20, 20, 1));
    painter::add_round_rect(&f.p.shape_raster, 10, 10, 20, 20, 10);
    raster::finish(&f.p.shape_raster);
    double total = 0;
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 23; ++x)
            total += raster::coverage_at(&f.p.shape_raster, x, y);
    EXPECT_NEAR(M_PI * 100, total, 2.0); // 9 chords per quarter lose about 1.6
    // Symmetric under the quarter turns of the square.
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 22; ++x) {
            double v = raster::coverage_at(&f.p.shape_raster, x, y);
            EXPECT_NEAR(v, raster::coverage_at(&f.p.shape_raster, 21 - x, y), 1e-9);
            EXPECT_NEAR(v, raster::coverage_at(&f.p.shape_raster, y, x), 1e-9);
        }
    painter::fill_round_rect(&f.p, 0xFFFFFF, 10, 10, 20, 20, 10);
    EXPECT_EQ(255, f.alpha(20, 20));
    EXPECT_EQ(0, f.alpha(10, 10));
    EXPECT_EQ(0xFFFFFFFFu, f.word(20, 20));
    EXPECT_EQ(0xFFFFFFFFu, f.word(11, 20));

    // A radius above half the shorter side gives half circles at the ends.
    Fixture s(60, 20);
    painter::fill_round_rect(&s.p, 0xFFFFFF, 5, 5, 40, 10, 50);
    Fixture t(60, 20);
    painter::fill_round_rect(&t.p, 0xFFFFFF, 5, 5, 40, 10, 5);
    EXPECT_EQ(s.bytes(), t.bytes());
}

TEST(Painter, Strokes) {
    Fixture f(60, 40), g(60, 40);
    // Width at least half the shorter side: no inner outline, a plain fill.
    painter::stroke_round_rect(&f.p, 0x204080, 4.5, 5.5, 30, 20, 6, 10);
    painter::fill_round_rect(&g.p, 0x204080, 4.5, 5.5, 30, 20, 6);
    EXPECT_EQ(f.bytes(), g.bytes());

    Fixture h(60, 40);
    painter::stroke_round_rect(&h.p, 0xFFFFFF, 4, 4, 40, 30, 8, 2);
    EXPECT_EQ(0, h.alpha(20, 15));  // hollow inside
    EXPECT_EQ(255, h.alpha(4, 20)); // left side, two pixels wide
    EXPECT_EQ(255, h.alpha(5, 20));
    EXPECT_EQ(0, h.alpha(6, 20));
    EXPECT_EQ(255, h.alpha(20, 33)); // bottom
    double ox, oy;
    raster::Raster* r = &h.p.shape_raster;
    ASSERT_TRUE(painter::begin_shape(&h.p, &ox, &oy, 4, 4, 40, 30, 1));
    painter::add_round_rect(r, 4, 4, 40, 30, 8);
    painter::add_round_rect_reversed(r, 6, 6, 36, 26, 6);
    raster::finish(r);
    double total = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            total += raster::coverage_at(r, x, y);
    // Area between the outlines; each corner loses (4 - pi) r^2 / 4 of its box.
    double outer = 40 * 30 - (4 - M_PI) * 64, inner = 36 * 26 - (4 - M_PI) * 36;
    EXPECT_NEAR(outer - inner, total, 0.5); // less what the flattened corners cut off
    // Zero or negative widths draw nothing.
    Fixture z(20, 20);
    painter::stroke_round_rect(&z.p, 0xFFFFFF, 2, 2, 10, 10, 2, 0);
    painter::stroke_round_rect(&z.p, 0xFFFFFF, 2, 2, 10, 10, 2, -1);
    painter::fill_round_rect(&z.p, 0xFFFFFF, 2, 2, 0, 10, 2);
    for (auto v : z.bytes())
        ASSERT_EQ(0, v);
}

TEST(Painter, ColourWithoutAlphaIsOpaque) {
    Fixture f(20, 4);
    painter::fill_rect(&f.p, 0x112233, 0, 0, 4, 4);
    painter::fill_round_rect(&f.p, 0x112233, 5, 0, 4, 4, 1);
    painter::fill_round_rect_gradient(&f.p, 0x112233, 0x112233, 10, 0, 4, 4, 1, 1, 0);
    EXPECT_EQ(0xFF332211u, f.word(1, 1));
    EXPECT_EQ(0xFF332211u, f.word(7, 2));
    EXPECT_EQ(0xFF332211u, f.word(12, 2));
    EXPECT_EQ(0xFF123456u, painter::default_alpha(0x123456));
    EXPECT_EQ(0x01123456u, painter::default_alpha(0x01123456));
}

TEST(Painter, Gradients) {
    EXPECT_EQ(0xFF808080u, painter::colour_lerp(0xFF000000u, 0xFFFFFFFFu, 0.5));
    EXPECT_EQ(0u, painter::colour_lerp(0x00FF0000u, 0xFF00FF00u, std::nan("")));
    Fixture f(130, 6);
    painter::fill_round_rect_gradient(&f.p, 0xFF000000u, 0xFFFFFFFFu, 10, 0, 100, 6, 2, 1, 0);
    // Pixel centre 10.5: t = 0.005; 109.5: t = 0.995.
    EXPECT_EQ(1, f.c.pixels[(3 * 130 + 10) * 4]);
    EXPECT_EQ(254, f.c.pixels[(3 * 130 + 109) * 4]);
    Fixture g(130, 6);
    painter::fill_round_rect_gradient(&g.p, 0xFF000000u, 0xFFFFFFFFu, 10, 0, 100, 6, 2, -1, 0);
    EXPECT_EQ(254, g.c.pixels[(3 * 130 + 10) * 4]);
    EXPECT_EQ(1, g.c.pixels[(3 * 130 + 109) * 4]);
    // No direction: colour a throughout.
    Fixture h(20, 20);
    painter::fill_round_rect_gradient(&h.p, 0xFF0000FFu, 0xFFFF0000u, 2, 2, 16, 16, 3, 0, 0);
    EXPECT_EQ(0xFFFF0000u, h.word(10, 10));
    EXPECT_EQ(0xFFFF0000u, h.word(3, 16));
    // Vertical gradient: one colour per row, equal across the row.
    Fixture v(20, 20);
    painter::fill_round_rect_gradient(&v.p, 0xFF000000u, 0xFFFFFFFFu, 0, 0, 20, 20, 4, 0, 1);
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(v.word(6, y), v.word(13, y));
    EXPECT_LT(v.c.pixels[(2 * 20 + 10) * 4], v.c.pixels[(17 * 20 + 10) * 4]);
}

TEST(Painter, ShapeBoxLimits) {
    // Box width trunc(x1 - x0) + 1: 21 for [0, 20] is cut to max_w = 20.
    Fixture f(100, 10, 20, 20);
    painter::fill_round_rect(&f.p, 0xFFFFFF, 1, 1, 18, 5, 2);
    EXPECT_EQ(255, f.alpha(10, 3));
    // Two above the maximum: nothing, but gradients and glows fall back.
    Fixture g(100, 10, 20, 20);
    painter::fill_round_rect(&g.p, 0xFFFFFF, 1, 1, 19.5, 5, 2);
    for (auto v : g.bytes())
        ASSERT_EQ(0, v);
    painter::fill_round_rect_gradient(&g.p, 0xFFFFFF, 0xFFFFFF, 1, 1, 19.5, 5, 2, 1, 0);
    EXPECT_EQ(0xFFFFFFFFu, g.word(1, 1)); // a plain rectangle: square corner
    Fixture h(100, 10, 20, 20);
    painter::glow(&h.p, 0xFFFFFF, 1, 1, 19.5, 5, 2, 10.5, 3.5, 8, 3);
    EXPECT_EQ(255, h.alpha(10, 3));
    // Painter sizes that overflow are refused cleanly.
    canvas::Canvas c;
    canvas::clear_record(&c);
    painter::Painter p;
    painter::clear_record(&p);
    EXPECT_FALSE(painter::init(&p, &c, UINT64_MAX - 1, 4));
    EXPECT_FALSE(painter::is_ok(&p));
    rt::mem_fail_next(1);
    EXPECT_FALSE(painter::init(&p, &c, 8, 8));
    rt::mem_fail_next(0);
    // The second block failing gives the first back.
    const std::uint64_t allocs = rt::mem_alloc_count(), frees = rt::mem_free_count();
    rt::mem_fail_next(1, 1);
    EXPECT_FALSE(painter::init(&p, &c, 8, 8));
    rt::mem_fail_next(0);
    EXPECT_EQ(1u, rt::mem_alloc_count() - allocs);
    EXPECT_EQ(rt::mem_alloc_count() - allocs, rt::mem_free_count() - frees);
    EXPECT_EQ(nullptr, p.accum);
    painter::fill_round_rect(&p, 0xFFFFFF, 0, 0, 4, 4, 1); // no-op
}

TEST(Painter, Glow) {
    Fixture f(40, 30);
    painter::glow(&f.p, 0x80FFFFFFu, 2, 2, 36, 26, 6, 20.5, 15.5, 10, 6);
    EXPECT_EQ(128, f.alpha(20, 15)); // the centre keeps the colour's alpha
    // Pixel centres on or beyond the ellipse are left alone.
    EXPECT_EQ(0, f.alpha(30, 15)); // (30.5 - 20.5) / 10 = 1
    EXPECT_EQ(0, f.alpha(20, 21));
    EXPECT_GT(f.alpha(29, 15), 0);
    // Half way out along x: d2 = 0.25, alpha 128 * 0.75^2 rounded.
    EXPECT_EQ(72, f.alpha(25, 15));
    // No rounded corners: the plain form, the same ellipse.
    Fixture g(40, 30);
    painter::glow(&g.p, 0x80FFFFFFu, 2, 2, 36, 26, 0, 20.5, 15.5, 10, 6);
    EXPECT_EQ(f.bytes(), g.bytes());
    // With a renderer attached the glow still reaches the pixels.
    Fixture h(40, 30);
    // (over a GL table with no GL behind it, whose target reads back as the
    // transparent black the canvas starts with).
    gles_record::Recorder rec;
    gles_record::init(&rec);
    rec.position_reads = false;
    gpu::GpuRenderer* r = gpu::create(&rec.api, &h.c);
    ASSERT_NE(r, nullptr);
    gpu::attach_upload(r, &h.c, 0, 0, 0, 0);
    painter::glow(&h.p, 0x80FFFFFFu, 2, 2, 36, 26, 6, 20.5, 15.5, 10, 6);
    painter::fill_rect(&h.p, 0xFFFFFF, 0, 0, 40, 30); // handed to the renderer
    EXPECT_EQ(r, canvas::gpu_renderer(&h.c));
    EXPECT_EQ(r->count, 1u);
    EXPECT_EQ(r->readbacks, 1u);
    gpu::destroy(r);
    EXPECT_EQ(f.bytes(), h.bytes());
}

// The painter reads text with the lenient form of the decoder.
TEST(Painter, Utf8DecodingIsTheLenientForm) {
    for (const testsupport::Utf8Case& c : testsupport::utf8_cases()) {
        const std::vector<std::uint8_t> b(c.bytes.begin(), c.bytes.end());
        std::uint64_t n = 0;
        EXPECT_EQ(c.lenient.cp, painter::utf8_decode(b.data(), b.size(), c.pos, &n)) << c.what;
        EXPECT_EQ(c.lenient.len, n) << c.what;
    }
}

TEST(Painter, Utf8Decoding) {
    struct Case {
        std::string bytes;
        std::uint64_t pos;
        std::uint32_t cp;
        std::uint64_t n;
    } cases[] = {
        {"A", 0, 'A', 1},
        {"\xC3\xA9", 0, 0xE9, 2},
        {"ab\xE2", 2, 0xE2, 1},        // lone lead byte at the end
        {"\xF0\x9F\x98", 0, 0x7D8, 3}, // 4-byte lead, 3 bytes: 3-byte form
        {"\xF0\x9F\x98\x80", 0, 0x1F600, 4},
        {"\xE2\x82\xAC", 0, 0x20AC, 3},
        {"\x80", 0, 0x80, 1}, // stray continuation byte
        {"\xC3", 0, 0xC3, 1},
    };
    for (const auto& c : cases) {
        std::uint64_t n = 0;
        auto* b = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
        EXPECT_EQ(c.cp, painter::utf8_decode(b, c.bytes.size(), c.pos, &n)) << c.bytes;
        EXPECT_EQ(c.n, n) << c.bytes;
    }
    std::uint64_t n = 0;
    EXPECT_EQ(0u, painter::utf8_decode(reinterpret_cast<const std::uint8_t*>("x"), 1, 5, &n));
    EXPECT_EQ(1u, n);
}

TEST(Painter, NumericHelpers) {
    EXPECT_DOUBLE_EQ(3.0, painter::sqrt24(9.0));
    EXPECT_DOUBLE_EQ(0.5, painter::sqrt24(0.25));
    EXPECT_EQ(0.0, painter::sqrt24(-1));
    EXPECT_EQ(-3.0, geom::floor(-2.5));
    EXPECT_EQ(2.0, geom::floor(2.0));
    EXPECT_EQ(0.0, painter::clamp_unit(-0.1));
    EXPECT_EQ(1.0, painter::clamp_unit(4));
    std::uint64_t a = 7, b = 7;
    painter::round_rect_band(&a, &b, 0, 10.5, 20, 30, 4, 9);
    EXPECT_EQ(6u, a);  // straight middle from 14.5 - 9 = 5.5
    EXPECT_EQ(27u, b); // rows up to 26 end by 36.5 - 9 = 27.5
    painter::round_rect_band(&a, &b, 0, 0, 20, 8, 4, 0);
    EXPECT_EQ(0u, a);
    EXPECT_EQ(0u, b);
    painter::round_rect_band(&a, &b, 0, std::nan(""), 20, 8, 4, 0);
    EXPECT_EQ(0u, b);
}

TEST(Painter, NoAllocationPerShape) {
    Fixture f(200, 120);
    std::uint64_t before = rt::mem_alloc_count();
    for (int i = 0; i < 50; ++i) {
        double x = i * 3.3, y = i * 1.7;
        painter::fill_rect(&f.p, 0x80102030u, x, y, 20.5, 10.5);
        painter::fill_round_rect(&f.p, 0x336699, x, y, 40.2, 30.1, 8);
        painter::stroke_round_rect(&f.p, 0x80FFFFFFu, x, y, 40.2, 30.1, 8, 1.5);
        painter::fill_round_rect_gradient(&f.p, 0xFF0000, 0x0000FF, x, y, 40, 30, 6, 1, 1);
        painter::glow(&f.p, 0x80FFFFFFu, x, y, 40, 30, 6, x + 20, y + 15, 15, 10);
    }
    EXPECT_EQ(before, rt::mem_alloc_count());
}

TEST(Painter, FontsAndTextFallbacks) {
    // Without a font, text still has a line box of its size, with the
    // baseline inside it, so that layouts around it hold; it draws nothing
    // and the caret can go nowhere but the ends.
    Fixture f(40, 20);
    EXPECT_EQ(nullptr, painter::font(&f.p));
    EXPECT_EQ(nullptr, painter::font_slot(&f.p, 1));
    EXPECT_EQ(nullptr, painter::font_slot(&f.p, 4));
    constexpr double BOX = 40; // a row taller than every size below
    for (double size : {6.0, 10.0, 24.5}) {
        const double a = text::plain_ascent(&f.p, size), d = text::plain_descent(&f.p, size);
        EXPECT_NEAR(size, a + d, 1.0) << size; // whole pixels
        EXPECT_GT(a, d) << size;
        EXPECT_GT(d, 0.0) << size;
        const double base = text::plain_baseline(&f.p, 0, BOX, size);
        EXPECT_GE(base, a - 1) << size;
        EXPECT_LE(base, BOX - d + 1) << size;
    }
    const std::vector<std::uint8_t> blank = f.bytes();
    text::plain_draw(&f.p, 0xFF000000u, "hello", 5, text::ALIGN_LEFT, 2, 15, 0, 10);
    EXPECT_EQ(blank, f.bytes());
    for (double x : {-5.0, 0.0, 3.0, 1e9}) {
        const std::uint64_t i = text::plain_index_at(&f.p, "hello", 5, 10, x);
        EXPECT_TRUE(i == 0 || i == 5) << x << ": " << i;
    }
    canvas::Canvas other;
    canvas::clear_record(&other);
    EXPECT_EQ(&f.c, painter::swap_canvas(&f.p, &other));
    EXPECT_EQ(&other, painter::swap_canvas(&f.p, &f.c));
}

TEST(Rect, MakeAndInset) {
    rect::Rect r, o;
    rect::make(&r, 10, 10, 4, 4);
    rect::inset(&o, &r, 3, 3, 3, 3);
    EXPECT_EQ((std::vector<std::int64_t>{13, 13, 0, 0}), (std::vector<std::int64_t>{o.x, o.y, o.w, o.h}));
    rect::inset(&o, &r, -2, -2, -2, -2);
    EXPECT_EQ((std::vector<std::int64_t>{8, 8, 8, 8}),
              (std::vector<std::int64_t>{rect::x(&o), rect::y(&o), rect::w(&o), rect::h(&o)}));
    rect::make(&r, 1, 2, -5, -6);
    EXPECT_EQ(-5, r.w);
    EXPECT_EQ(-6, r.h);
    rect::make(&r, 10, 10, 40, 30);
    rect::inset(&o, &r, 1, 2, 3, 4);
    rect::inset(&r, &r, 1, 2, 3, 4); // in place
    EXPECT_EQ((std::vector<std::int64_t>{o.x, o.y, o.w, o.h}),
              (std::vector<std::int64_t>{r.x, r.y, r.w, r.h}));
    rect::make(&r, INT64_MAX, 0, INT64_MIN, 0); // wraps instead of undefined behaviour
    rect::inset(&o, &r, 1, 0, 1, 0);
    EXPECT_EQ(INT64_MIN, o.x);
}

// Writes painter-gallery.png into the build directory: rounded rectangles,
// strokes, gradients, glows and every blend mode, over a checked backdrop.
TEST(Painter, Gallery) {
    const int W = 480, H = 300;
    Fixture f(W, H, W, H);
    for (int y = 0; y < H; y += 10)
        for (int x = 0; x < W; x += 10)
            painter::fill_rect(&f.p, ((x + y) / 10) % 2 ? 0xE8E8E8 : 0xD0D0D0, x, y, 10, 10);
    painter::fill_round_rect(&f.p, 0x2060C0, 10.5, 10.25, 100, 60, 12);
    painter::fill_round_rect(&f.p, 0x80E03020u, 60.3, 40.7, 90, 50, 25);
    painter::stroke_round_rect(&f.p, 0x202020, 170.5, 10.5, 120, 60, 14, 1.5);
    painter::stroke_round_rect(&f.p, 0xA0008040u, 180.25, 20.25, 100, 40, 8, 5);
    painter::fill_round_rect_gradient(&f.p, 0xFF8000, 0x8000FF, 310, 10, 150, 60, 16, 1, 0.3);
    painter::fill_round_rect_gradient(&f.p, 0x00C0FF, 0x004060, 10, 90, 200, 40, 20, 0, 1);
    painter::fill_round_rect(&f.p, 0x303040, 230, 90, 230, 70, 10);
    painter::glow(&f.p, 0xC0FFE080u, 230, 90, 230, 70, 10, 300, 125, 80, 40);
    painter::fill_round_rect(&f.p, 0xFFFFFF, 30.5, 140.5, 24, 24, 12); // disc
    for (std::uint32_t mode = 0; mode < 8; ++mode) {
        double x = 10 + mode * 58.0;
        painter::fill_round_rect(&f.p, 0x3070B0, x, 190, 50, 90, 8);
        canvas::set_blend_mode(&f.c, mode);
        painter::fill_round_rect(&f.p, 0xB0E0A030u, x + 10, 210, 40, 50, 14);
        canvas::set_blend_mode(&f.c, 0);
    }
    std::vector<std::uint32_t> px(std::size_t(W) * H);
    for (int i = 0; i < W * H; ++i) {
        const std::uint8_t* p = f.c.pixels + i * 4;
        px[std::size_t(i)] = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
    std::string path = std::string(TEST_BINARY_DIR) + "/painter-gallery.png";
    ASSERT_TRUE(host::png::write(path.c_str(), px.data(), W, H, W));

    // A few pixels whose colour the geometry alone decides: the backdrop,
    // the inside of an opaque fill and of the disc, and half-transparent red
    // over a light square (alpha 128 of 255).
    auto near = [&](int x, int y, std::uint32_t want) {
        const std::uint32_t got = px[std::size_t(y) * W + std::size_t(x)];
        for (int sh : {16, 8, 0}) {
            const int a = int(got >> sh & 0xFF), b = int(want >> sh & 0xFF);
            if (a - b > 2 || b - a > 2)
                return ::testing::AssertionFailure() << std::hex << got << " for " << want;
        }
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(near(475, 175, 0xD0D0D0));
    EXPECT_TRUE(near(465, 175, 0xE8E8E8));
    EXPECT_TRUE(near(30, 30, 0x2060C0));
    EXPECT_TRUE(near(42, 152, 0xFFFFFF));
    EXPECT_TRUE(near(120, 70, 0xE48B84)); // E0 3020 at 128 over E8E8E8
}

} // namespace
