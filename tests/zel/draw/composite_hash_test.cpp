// Byte identity of the compositing, image scaling and turned-image paths:
// every byte they write over large random corpora (shapes, coverage,
// colours, grounds, clips, blend modes, scale factors, angles, opacities)
// is hashed, and the hashes are the ones the plain (slow, obvious) code
// gave. Speed work on these paths must leave every hash as it is; a changed
// hash means a changed pixel. DRAW_HASH_PRINT=1 prints the hashes found.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "draw_fixture.h"
#include "zel/draw/canvas.h"
#include "zel/draw/image.h"
#include "zel/draw/painter.h"
#include "zel/draw/raster.h"
#include "zel/draw/xform.h"

namespace {

using drawtest::Surface;

struct Hash {
    std::uint64_t h = 0xcbf29ce484222325ull; // FNV-1a 64
    void bytes(const std::uint8_t* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 0x100000001b3ull;
        }
    }
    void canvas(const canvas::Canvas& c) { bytes(c.pixels, std::size_t(c.byte_size)); }
};

bool print_wanted() {
    const char* v = std::getenv("DRAW_HASH_PRINT");
    return v && *v == '1';
}

void check(const char* name, std::uint64_t got, std::uint64_t want) {
    if (print_wanted()) std::printf("%s 0x%016llxull\n", name, (unsigned long long)got);
    EXPECT_EQ(got, want) << name;
}

// Runs a corpus on the AVX2 lanes (where the processor has them) and on
// the SSE2 ones: both must give the pinned hash.
template <class F> void both_lanes(const char* name, std::uint64_t want, F run) {
    for (const bool wide : {true, false}) {
        if (canvas::use_avx2(wide) != wide) continue; // no AVX2 here
        check(name, run(), want);
    }
    canvas::use_avx2(true);
}

// A ground to draw on: noise, one plain colour, transparent, or a ramp.
void ground(Surface& s, std::mt19937& rng) {
    auto* px = reinterpret_cast<std::uint32_t*>(s.c.pixels);
    const std::size_t n = std::size_t(s.c.width) * std::size_t(s.c.height);
    const std::uint32_t kind = rng() % 4, plain = rng();
    for (std::size_t i = 0; i < n; ++i) {
        switch (kind) {
        case 0:
            px[i] = rng();
            break;
        case 1:
            px[i] = plain;
            break;
        case 2:
            px[i] = 0;
            break;
        default:
            px[i] = std::uint32_t(i * 2654435761u) | 0xFF000000u;
            break;
        }
    }
}

// Colours with the alphas that take different paths: 0, 255, 1, 254 and any.
std::uint32_t colour(std::mt19937& rng) {
    static const std::uint32_t alphas[] = {0xFF, 0xFF, 0x80, 0x01, 0xFE, 0x00};
    const std::uint32_t k = rng() % 8;
    const std::uint32_t a = k < 6 ? alphas[k] : rng() & 0xFF;
    return a << 24 | (rng() & 0xFFFFFF);
}

double uniform(std::mt19937& rng, double lo, double hi) {
    return lo + (hi - lo) * (double(rng()) / 4294967296.0);
}

// Coverage the way rasters hold it: runs of one value, whole and empty
// stretches, values at and near the whole-coverage threshold, a little
// beyond [0, 1].
void coverage_field(std::vector<double>& cov, std::mt19937& rng) {
    static const double special[] = {0.0, 1.0, 0.999999, 0.9999989, 1e-9, -1e-12, 1.0000001, 0.5};
    std::size_t i = 0;
    while (i < cov.size()) {
        const std::size_t run = 1 + (rng() % 4 == 0 ? rng() % 80 : rng() % 3);
        double v;
        const std::uint32_t k = rng() % 10;
        if (k < 3)
            v = special[rng() % 8];
        else if (k < 5)
            v = double(rng() % 256) / 255.0;
        else
            v = uniform(rng, 0.0, 1.0);
        for (std::size_t j = 0; j < run && i < cov.size(); ++j)
            cov[i++] = v;
    }
}

const std::uint32_t MODES[] = {canvas::BLEND_NORMAL,   canvas::BLEND_NORMAL, canvas::BLEND_NORMAL,
                               canvas::BLEND_MULTIPLY, canvas::BLEND_SCREEN, canvas::BLEND_DIFFERENCE};

// A clip: none, a fractional rectangle, or a rectangle with a mask.
void clip(Surface& s, std::mt19937& rng, std::vector<std::uint8_t>& mask) {
    const std::uint32_t k = rng() % 6;
    if (k < 3) return;
    const double w = double(s.c.width), h = double(s.c.height);
    canvas::push_clip(&s.c, uniform(rng, -4, w / 2), uniform(rng, -4, h / 2), uniform(rng, w / 2, w + 4),
                      uniform(rng, h / 2, h + 4));
    if (k == 5) {
        mask.resize(std::size_t(s.c.width) * std::size_t(s.c.height));
        for (auto& m : mask)
            m = rng() % 3 == 0 ? 255 : std::uint8_t(rng());
        canvas::set_clip_mask(&s.c, mask.data());
    }
}

void unclip(Surface& s) {
    canvas::set_clip_mask(&s.c, nullptr);
    while (s.c.clip_top > 0)
        canvas::pop_clip(&s.c);
    canvas::set_blend_mode(&s.c, canvas::BLEND_NORMAL);
}

// Finished coverage views composited at random offsets, some hanging off
// the canvas.
TEST(CompositeHash, CoverageOntoGrounds) {
    both_lanes("coverage", 0xdd09c89c0bd4bc0full, [] {
        std::mt19937 rng(32001);
        Surface s(96, 64);
        Hash hash;
        std::vector<double> cov;
        std::vector<std::uint8_t> mask;
        for (int i = 0; i < 6000; ++i) {
            if (i % 8 == 0) ground(s, rng);
            const std::uint64_t w = 1 + rng() % 90, h = 1 + rng() % 40;
            cov.assign(w * h, 0.0);
            coverage_field(cov, rng);
            raster::Raster r;
            raster::clear_record(&r);
            raster::wrap_coverage(&r, cov.data(), w, h);
            clip(s, rng, mask);
            canvas::set_blend_mode(&s.c, MODES[rng() % 6]);
            const std::int64_t dx = std::int64_t(rng() % 110) - 10, dy = std::int64_t(rng() % 80) - 10;
            canvas::fill_coverage(&s.c, &r, dx, dy, colour(rng));
            unclip(s);
            hash.canvas(s.c);
        }
        return hash.h;
    });
}

// Shapes through the painter: rounded rectangles, discs and rectangles of
// small sizes at fractional positions (the bar's buttons, pills and rings).
TEST(CompositeHash, PainterShapes) {
    both_lanes("shapes", 0x0ca590c960a3f89dull, [] {
        std::mt19937 rng(32002);
        Surface s(128, 72);
        Hash hash;
        std::vector<std::uint8_t> mask;
        for (int i = 0; i < 8000; ++i) {
            if (i % 8 == 0) ground(s, rng);
            clip(s, rng, mask);
            canvas::set_blend_mode(&s.c, MODES[rng() % 6]);
            const double x = uniform(rng, -8, 120), y = uniform(rng, -8, 64);
            const double w = uniform(rng, 0.5, rng() % 4 == 0 ? 200 : 48), h = uniform(rng, 0.5, 48);
            const std::uint32_t c = colour(rng);
            switch (rng() % 5) {
            case 0:
                painter::fill_rect(&s.p, c, x, y, w, h);
                break;
            case 1:
                painter::fill_round_rect(&s.p, c, x, y, w, w, w / 2); // disc
                break;
            case 2:
                painter::stroke_round_rect(&s.p, c, x, y, w, h, uniform(rng, 0, 16), uniform(rng, 0.5, 3));
                break;
            default:
                painter::fill_round_rect(&s.p, c, x, y, w, h, uniform(rng, 0, 20));
                break;
            }
            unclip(s);
            hash.canvas(s.c);
        }
        return hash.h;
    });
}

// Closed outlines through the painter's shape raster, as glyphs and icons
// reach the compositor: stars of straight edges and rings of curves (a hole
// when the inner one turns the other way), from a few pixels to wider than
// the unwritten-stretch threshold, composited where the raster was made or
// shifted so that they hang off any side.
void star(raster::Raster* r, std::mt19937& rng, double cx, double cy, double rad) {
    const int n = 3 + int(rng() % 60);
    double fx = 0, fy = 0, px = 0, py = 0;
    for (int i = 0; i < n; ++i) {
        const double a = i * 6.283185307179586 / n, k = rad * uniform(rng, 0.3, 1.0);
        const double x = cx + k * std::cos(a), y = cy + k * std::sin(a);
        if (i == 0)
            fx = x, fy = y;
        else
            raster::line(r, px, py, x, y);
        px = x, py = y;
    }
    raster::line(r, px, py, fx, fy);
}

void ring(raster::Raster* r, double cx, double cy, double rx, double ry, bool reverse) {
    const int n = 8;
    const double t = 3.141592653589793 / n, k = 1.0 / std::cos(t);
    for (int i = 0; i < n; ++i) {
        const int a = reverse ? n - i : i, b = reverse ? a - 1 : a + 1, m2 = a + b;
        const double a0 = a * 2 * t, a1 = b * 2 * t, am = m2 * t;
        raster::quad(r, cx + rx * std::cos(a0), cy + ry * std::sin(a0), cx + k * rx * std::cos(am),
                     cy + k * ry * std::sin(am), cx + rx * std::cos(a1), cy + ry * std::sin(a1));
    }
}

TEST(CompositeHash, Outlines) {
    both_lanes("outlines", 0x2681189362f2148eull, [] {
        std::mt19937 rng(32005);
        Surface s(160, 72);
        Hash hash;
        std::vector<std::uint8_t> mask;
        for (int i = 0; i < 5000; ++i) {
            if (i % 8 == 0) ground(s, rng);
            clip(s, rng, mask);
            canvas::set_blend_mode(&s.c, MODES[rng() % 6]);
            const double rx = rng() % 5 == 0 ? uniform(rng, 30, 80) : uniform(rng, 1, 24);
            const double ry = uniform(rng, 1, rng() % 3 == 0 ? 36 : 16);
            const double cx = uniform(rng, -10, 170), cy = uniform(rng, -10, 82);
            double ox = 0, oy = 0;
            if (painter::begin_shape_ex(&s.p, &ox, &oy, rng() % 2 == 0, cx - rx, cy - ry, 2 * rx, 2 * ry,
                                        1)) {
                raster::Raster* r = &s.p.shape_raster;
                if (rng() % 2) {
                    star(r, rng, cx, cy, rx < ry ? rx : ry);
                } else {
                    ring(r, cx, cy, rx, ry, false);
                    if (rng() % 2)
                        ring(r, cx, cy, rx * uniform(rng, 0.3, 0.9), ry * uniform(rng, 0.3, 0.9), true);
                }
                raster::finish(r);
                std::int64_t dx = std::int64_t(ox), dy = std::int64_t(oy);
                if (rng() % 4 == 0) dx += std::int64_t(rng() % 120) - 60, dy += std::int64_t(rng() % 60) - 30;
                canvas::fill_coverage(&s.c, r, dx, dy, colour(rng));
            }
            unclip(s);
            hash.canvas(s.c);
        }
        return hash.h;
    });
}

// Grounds a translucent panel meets: a smooth gradient across (columns
// repeat in short stretches, rows the same), one down (every row plain),
// noise, a pattern repeating every few pixels, one plain colour.
void smooth_ground(Surface& s, std::mt19937& rng) {
    auto* px = reinterpret_cast<std::uint32_t*>(s.c.pixels);
    const std::uint64_t w = std::uint64_t(s.c.width), h = std::uint64_t(s.c.height);
    const std::uint32_t kind = rng() % 5, a = rng(), b = rng(), period = 1 + rng() % 6;
    const std::uint32_t alpha = rng() % 2 ? 0xFF000000u : (rng() & 0xFF000000u);
    for (std::uint64_t y = 0; y < h; ++y)
        for (std::uint64_t x = 0; x < w; ++x) {
            std::uint32_t v = a;
            if (kind == 0) v = std::uint32_t(x * 255 / w) * 0x010101u + (a & 0x3F3F3F);
            if (kind == 1) v = std::uint32_t(y * 255 / h) * 0x010203u + (b & 0x1F1F1F);
            if (kind == 2) v = rng();
            if (kind == 3) v = (x % period) * 0x2A1F13u + b;
            px[y * w + x] = (v & 0xFFFFFFu) | (kind == 2 ? v & 0xFF000000u : alpha);
        }
}

// Shapes from a few pixels to wider than the kept band ground, translucent
// and opaque, over those grounds: the band rows, long stretches of one
// coverage and partly covered edges all land on varied pixels.
TEST(CompositeHash, ShapesOverGrounds) {
    both_lanes("grounds", 0xe82d347dd7a89320ull, [] {
        std::mt19937 rng(32006);
        Surface s(720, 64);
        Hash hash;
        std::vector<std::uint8_t> mask;
        for (int i = 0; i < 1200; ++i) {
            if (i % 4 == 0) smooth_ground(s, rng);
            clip(s, rng, mask);
            canvas::set_blend_mode(&s.c, MODES[rng() % 6]);
            const double x = uniform(rng, -12, 100), y = uniform(rng, -8, 40);
            const double w = rng() % 3 == 0 ? uniform(rng, 500, 720) : uniform(rng, 1, 300);
            const double h = uniform(rng, 0.5, 60);
            const std::uint32_t c = colour(rng);
            switch (rng() % 4) {
            case 0:
                painter::fill_rect(&s.p, c, x, y, w, h);
                break;
            case 1:
                painter::fill_round_rect(&s.p, c, x, y, h, h, h / 2); // disc
                break;
            default:
                painter::fill_round_rect(&s.p, c, x, y, w, h, uniform(rng, 0, 24));
                break;
            }
            unclip(s);
            hash.canvas(s.c);
        }
        return hash.h;
    });
}

// An image with transparent, opaque and partly covered regions.
std::vector<std::uint8_t> image_of(int w, int h, std::mt19937& rng) {
    std::vector<std::uint8_t> px(std::size_t(w) * std::size_t(h) * 4);
    const std::uint32_t kind = rng() % 4;
    for (std::size_t i = 0; i < px.size(); i += 4) {
        const std::uint32_t v = rng();
        px[i] = std::uint8_t(v), px[i + 1] = std::uint8_t(v >> 8), px[i + 2] = std::uint8_t(v >> 16);
        std::uint8_t a = std::uint8_t(v >> 24);
        if (kind == 0) a = 255;
        if (kind == 1) a = (v >> 24) % 3 == 0 ? 0 : 255;
        if (kind == 2 && (v >> 24) % 4 == 0) a = 0;
        px[i + 3] = a;
    }
    return px;
}

// Images drawn scaled: enlarged (bilinear) and shrunk (area), at
// fractional positions and sizes, tinted or not.
TEST(CompositeHash, ScaledImages) {
    std::mt19937 rng(32003);
    Surface s(96, 80);
    Hash hash;
    std::vector<std::uint8_t> mask;
    for (int i = 0; i < 3000; ++i) {
        if (i % 4 == 0) ground(s, rng);
        const int iw = 1 + int(rng() % 40), ih = 1 + int(rng() % 40);
        auto img = image_of(iw, ih, rng);
        image::Pixmap pm;
        image::pixmap_init(&pm, img.data(), iw, ih, 0);
        clip(s, rng, mask);
        canvas::set_blend_mode(&s.c, MODES[rng() % 6]);
        const double f = rng() % 3 == 0 ? uniform(rng, 0.1, 1.0) : uniform(rng, 1.0, 8.0);
        const double g = rng() % 2 ? f : f * uniform(rng, 0.7, 1.3);
        const double x = rng() % 2 ? double(int(rng() % 80)) : uniform(rng, -10, 80);
        const double y = rng() % 2 ? double(int(rng() % 60)) : uniform(rng, -10, 60);
        const std::uint32_t tint = rng() % 5 == 0 ? rng() & 0xFFFFFF : 0;
        image::draw_scaled(&s.p, &pm, tint, x, y, iw * f, ih * g);
        unclip(s);
        hash.canvas(s.c);
    }
    check("scaled", hash.h, 0x309fc5b1698fae93ull);
}

// Larger images enlarged by whole and odd factors (3/2, 5/4, 7/3, 2, 4, 8
// and any), at whole and fractional positions, running off every edge and
// past the scaler's column blocks, opaque or not, under clips and masks.
TEST(CompositeHash, EnlargedImages) {
    std::mt19937 rng(32005);
    Surface s(300, 160);
    Hash hash;
    std::vector<std::uint8_t> mask;
    static const double factors[] = {1.5, 1.25, 7.0 / 3.0, 2.0, 4.0, 8.0, 1.0};
    for (int i = 0; i < 500; ++i) {
        if (i % 4 == 0) ground(s, rng);
        // One draw of the generator per statement: the order is then fixed
        // whatever the compiler's order of operands.
        const std::uint32_t widest = rng() % 2 ? 120 : 24;
        const int iw = 1 + int(rng() % widest);
        const int ih = 1 + int(rng() % 60);
        auto img = image_of(iw, ih, rng);
        image::Pixmap pm;
        image::pixmap_init(&pm, img.data(), iw, ih, 0);
        clip(s, rng, mask);
        canvas::set_blend_mode(&s.c, MODES[rng() % 6]);
        const double f = rng() % 4 ? factors[rng() % 7] : uniform(rng, 1.0, 6.0);
        const double g = rng() % 3 ? f : factors[rng() % 7];
        const double x = rng() % 2 ? double(int(rng() % 200)) - 20.0 : uniform(rng, -40, 280);
        const double y = rng() % 2 ? double(int(rng() % 120)) - 20.0 : uniform(rng, -40, 150);
        const std::uint32_t tint = rng() % 8 == 0 ? rng() & 0xFFFFFF : 0;
        image::draw_scaled(&s.p, &pm, tint, x, y, iw * f, ih * g);
        unclip(s);
        hash.canvas(s.c);
    }
    check("enlarged", hash.h, 0xb6f1385a2510c7cdull);
}

// Images turned about a point, at any angle including the right ones,
// scaled, with opacity and tint.
TEST(CompositeHash, TurnedImages) {
    std::mt19937 rng(32004);
    Surface s(96, 96);
    Hash hash;
    std::vector<std::uint8_t> mask;
    static const double angles[] = {0, 90, 180, 270, 45, 30, -15};
    for (int i = 0; i < 2500; ++i) {
        if (i % 4 == 0) ground(s, rng);
        const int iw = 1 + int(rng() % 48), ih = 1 + int(rng() % 48);
        auto img = image_of(iw, ih, rng);
        image::Pixmap pm;
        image::pixmap_init(&pm, img.data(), iw, ih, 0);
        clip(s, rng, mask);
        canvas::set_blend_mode(&s.c, MODES[rng() % 6]);
        xform::XformStack st;
        xform::stack_new(&st);
        const double deg = rng() % 2 ? angles[rng() % 7] : uniform(rng, -360, 360);
        xform::rotate_about(&st, deg, uniform(rng, 20, 76), uniform(rng, 20, 76));
        if (rng() % 3 == 0) {
            const double k = uniform(rng, 0.4, 2.5);
            xform::scale_about(&st, k, rng() % 2 ? k : uniform(rng, 0.4, 2.5), 48, 48);
        }
        const double w = rng() % 2 ? double(iw) : uniform(rng, 1, 70);
        const double h = rng() % 2 ? double(ih) : uniform(rng, 1, 70);
        const double opacity = rng() % 2 ? 1.0 : uniform(rng, 0, 1);
        const std::uint32_t tint = rng() % 5 == 0 ? rng() & 0xFFFFFF : 0;
        xform::draw_pixmap_tinted(&s.p, &st, &pm, tint, uniform(rng, -10, 70), uniform(rng, -10, 70), w, h,
                                  opacity);
        unclip(s);
        hash.canvas(s.c);
    }
    check("turned", hash.h, 0x5377655e4e604e98ull);
}

} // namespace
