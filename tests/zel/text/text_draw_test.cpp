// Drawing text runs: placement, the effect passes and gamma, with the same
// text drawn by FreeType (glyphs at HarfBuzz's positions) as the oracle.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <cmath>
#include <cstring>
#include <vector>

#include "text_fixture.h"
#include "zel/draw/canvas.h"
#include "zel/draw/raster.h"
#include "zel/text/ttf.h"

namespace {

using namespace texttest;
using Draw = Fonts;

// FreeType's unhinted glyphs summed into an alpha image at the pen
// positions HarfBuzz gives (kerning on, no substitutions).
std::vector<int> freetype_text(const char* s, double size, double x, double y, int w, int h) {
    const std::vector<std::uint8_t> bytes = file_bytes(demo_font("sans.ttf"));
    const std::vector<HbGlyph> glyphs = harfbuzz(s, true);
    FT_Library lib;
    FT_Face face;
    FT_Init_FreeType(&lib);
    FT_New_Memory_Face(lib, bytes.data(), FT_Long(bytes.size()), 0, &face);
    FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(size * 64)), 72, 72);
    std::vector<int> out(std::size_t(w * h), 0);
    double pen = x;
    const double scale = size / 2048.0;
    for (const HbGlyph& g : glyphs) {
        const double fx = std::floor(pen), fy = std::floor(y);
        FT_Vector delta = {FT_Pos(std::lround((pen - fx) * 64)), FT_Pos(-std::lround((y - fy) * 64))};
        FT_Set_Transform(face, nullptr, &delta);
        FT_Load_Glyph(face, g.glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        const FT_Bitmap& bm = face->glyph->bitmap;
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned c = 0; c < bm.width; ++c) {
                const int px = int(fx) + face->glyph->bitmap_left + int(c);
                const int py = int(fy) - face->glyph->bitmap_top + int(r);
                if (px < 0 || py < 0 || px >= w || py >= h) continue;
                int& v = out[std::size_t(py * w + px)];
                v = std::min(255, v + bm.buffer[r * unsigned(bm.pitch) + c]);
            }
        pen += g.advance * scale;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return out;
}

struct Diff {
    int worst = 0;
    double mean = 0;
};
Diff compare(const std::vector<std::uint8_t>& ours, const std::vector<int>& theirs) {
    Diff d;
    double sum = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const int e = std::abs(int(ours[i]) - theirs[i]);
        d.worst = std::max(d.worst, e);
        sum += e;
    }
    d.mean = sum / double(ours.size());
    return d;
}

std::vector<std::uint8_t> shifted(const std::vector<std::uint8_t>& a, int w, int h, int dx, int dy) {
    std::vector<std::uint8_t> out(a.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x - dx >= 0 && x - dx < w && y - dy >= 0 && y - dy < h)
                out[std::size_t(y * w + x)] = a[std::size_t((y - dy) * w + (x - dx))];
    return out;
}

constexpr int W = 520, H = 110;
const char* const LABEL = "Wi-Fi: AVATAR Tower, 12% \xE2\x80\x94 \xC3\xA9t\xC3\xA9";

TEST_F(Draw, EveryRouteDrawsWhatFreeTypeDraws) {
    text::set_gamma(0, 0);
    struct Route {
        const char* name;
        std::uint64_t run_budget, glyph_budget;
        int worst; // glyphs of the cache sit at 1/8 and 1/4 pixel phases
    } routes[] = {
        {"direct", 0, 0, 20},
        {"glyph cache", 0, textcache::GLYPH_BUDGET, 40},
        {"run cache", textcache::RUN_BUDGET, textcache::GLYPH_BUDGET, 40},
        {"run cache alone", textcache::RUN_BUDGET, 0, 20},
    };
    for (const Route& r : routes) {
        for (double size : {11.0, 16.0, 23.0}) {
            for (double y : {60.0, 60.3}) {
                textcache::reset(r.run_budget, r.glyph_budget);
                Canvas c(W, H, face());
                const text::TextStyle st = text::style_init(size);
                const textcache::Stats before = textcache::stats();
                const double end = c.draw(st, LABEL, 40, y);
                EXPECT_DOUBLE_EQ(40 + text::width(&c.p, &st, LABEL, std::strlen(LABEL)), end);
                const std::vector<std::uint8_t> first = c.alpha();
                const Diff d = compare(first, freetype_text(LABEL, size, 40, y, W, H));
                EXPECT_LE(d.worst, r.worst) << r.name << " " << size << " " << y;
                EXPECT_LT(d.mean, 1.0) << r.name << " " << size << " " << y;
                // Drawn again and a third time (from the caches, where they
                // are on; a run from cached glyphs takes its entry when
                // missed again): the same.
                c.fill({0, 0, 0, 0});
                c.draw(st, LABEL, 40, y);
                EXPECT_EQ(first, c.alpha()) << r.name << " " << size;
                const textcache::Stats second = textcache::stats();
                c.fill({0, 0, 0, 0});
                c.draw(st, LABEL, 40, y);
                EXPECT_EQ(first, c.alpha()) << r.name << " " << size;
                // Each cache on was asked (and the run cache hit the third time).
                const textcache::Stats after = textcache::stats();
                EXPECT_EQ(r.run_budget ? 1u : 0u, after.run_hits - second.run_hits) << r.name;
                EXPECT_EQ(r.glyph_budget ? 1u : 0u, after.glyph_misses > before.glyph_misses) << r.name;
            }
        }
    }
}

TEST_F(Draw, PenRoundingAlignmentAndCutting) {
    textcache::reset(0, 0);
    const text::TextStyle st = text::style_init(16);
    auto at = [&](double x, std::uint64_t align = 0, double max = 0, const char* s = "Clock") {
        Canvas c(200, 40, face());
        c.draw(st, s, x, 30, 0xFFFFFFFFu, align, max);
        return c.alpha();
    };
    // x rounds to a whole pixel; y keeps its fraction.
    EXPECT_EQ(at(10), at(10.4));
    EXPECT_EQ(at(11), at(10.5));
    EXPECT_EQ(shifted(at(10), 200, 40, 7, 0), at(17));

    Canvas c(200, 40, face());
    const double w = text::width(&c.p, &st, "Clock", 5);
    EXPECT_EQ(at(std::trunc(100 - w / 2 + 0.5)), at(100, text::ALIGN_CENTRE)); // centred on x
    EXPECT_EQ(at(std::trunc(100 - w + 0.5)), at(100, text::ALIGN_RIGHT));      // ends at x
    EXPECT_EQ(at(std::trunc(20 + (80 - w) / 2 + 0.5)), at(20, text::ALIGN_CENTRE, 80));

    // A width limit keeps the characters that fit whole, without an ellipsis.
    const char* longer = "Notifications";
    const std::uint64_t keep = text::index_at(&c.p, &st, longer, 13, 50);
    ASSERT_GT(keep, 0u);
    ASSERT_LT(keep, 13u);
    const double end = c.draw(st, longer, 10, 30, 0xFFFFFFFFu, 0, 50);
    EXPECT_DOUBLE_EQ(10 + text::width(&c.p, &st, longer, keep), end);
    EXPECT_EQ(at(10, 0, 0, std::string(longer, keep).c_str()), c.alpha());
    EXPECT_LE(ink_of(c).x1, 60);

    // Nothing drawn: the pen stays.
    Canvas d(50, 40, face());
    EXPECT_EQ(7.5, d.draw(st, "", 7.5, 30));
    EXPECT_EQ(7.5, d.draw(st, "Clock", 7.5, 30, 0xFFFFFFFFu, 0, 3)); // not one character fits
    painter::set_font(&d.p, nullptr);
    EXPECT_EQ(7.5, d.draw(st, "Clock", 7.5, 30));
    EXPECT_EQ(0u, ink_of(d).sum);
}

TEST_F(Draw, FauxBoldAndItalic) {
    textcache::reset(0, 0);
    text::set_gamma(0, 0);
    const text::TextStyle plain = text::style_init(20);
    auto drawn = [&](const text::TextStyle& st) {
        Canvas c(160, 40, face());
        c.draw(st, "Hil", 20, 30);
        return ink_of(c);
    };
    const Ink p = drawn(plain);
    const Ink b699 = drawn(text::style_with_weight(&plain, 699));
    const Ink b700 = drawn(text::style_with_weight(&plain, 700));
    EXPECT_EQ(p.sum, b699.sum);
    EXPECT_GT(b700.sum, p.sum * 5 / 4);
    // Three copies, 0.7 pixels apart at 20 pixels: the ink reaches 1.4 further right.
    EXPECT_EQ(p.x0, b700.x0);
    EXPECT_GE(b700.x1, p.x1 + 1);
    EXPECT_LE(b700.x1, p.x1 + 2);
    // Italic leans right above the baseline: the tops move, the feet stay.
    const Ink it = drawn(text::style_with_italic(&plain, 1));
    EXPECT_EQ(p.y0, it.y0);
    EXPECT_GE(it.x1, p.x1 + 2);
}

TEST_F(Draw, ShadowOutlineAndGradientPasses) {
    textcache::reset(0, 0);
    text::set_gamma(0, 0);
    const text::TextStyle plain = text::style_init(18);
    const std::uint32_t body = 0xFFFFFFFFu, dark = 0xFF000040u;

    // The shadow is the text in the shadow colour, offset and unblurred,
    // under the body.
    Canvas a(160, 40, face()), b(160, 40, face());
    a.draw(text::style_with_shadow(&plain, dark, -3, 2), "Tray", 20, 28, body);
    b.draw(plain, "Tray", 17, 30, dark);
    b.draw(plain, "Tray", 20, 28, body);
    EXPECT_EQ(b.bytes(), a.bytes());

    // An outline surrounds the glyphs in its colour; the body covers its inside.
    Canvas o(160, 40, face()), q(160, 40, face());
    o.draw(text::style_with_outline(&plain, 0xFFFF0000u, 1.5), "Tray", 20, 28, body);
    q.draw(plain, "Tray", 20, 28, body);
    const Ink red = ink_of(o, 0), blue = ink_of(o, 2), only = ink_of(q, 3);
    EXPECT_LT(red.x0, only.x0);
    EXPECT_GT(red.x1, only.x1);
    EXPECT_LT(red.y0, only.y0);
    EXPECT_EQ(blue.sum, ink_of(q, 2).sum); // blue comes from the body alone
    // An outline of width 0 draws no outline pass.
    Canvas z(160, 40, face());
    z.draw(text::style_with_outline(&plain, 0xFFFF0000u, 0), "Tray", 20, 28, body);
    EXPECT_EQ(q.bytes(), z.bytes());

    // A gradient runs from the text colour at the ascent to the gradient
    // colour at the descent, opaque whatever the colours' alpha, and is never
    // gamma corrected.
    const text::TextStyle grad = text::style_with_gradient(&plain, 0x000000FFu);
    Canvas g(160, 40, face());
    g.draw(grad, "Tlpg", 20, 28, 0x00FF0000u);
    const Ink tall = ink_of(g);
    auto rb = [&](int y) {
        int r = 0, bl = 0;
        for (int x = 0; x < 160; ++x)
            if (g.get(x, y).a == 255) r = std::max(r, g.get(x, y).r), bl = std::max(bl, g.get(x, y).b);
        return std::pair<int, int>(r, bl);
    };
    EXPECT_GT(rb(tall.y0 + 1).first, 200);
    EXPECT_LT(rb(tall.y0 + 1).second, 60);
    EXPECT_LT(rb(tall.y1 - 1).first, 60);
    EXPECT_GT(rb(tall.y1 - 1).second, 200);
    Canvas g2(160, 40, face());
    text::set_gamma(text::DEFAULT_GAMMA, text::DEFAULT_CONTRAST);
    g2.draw(grad, "Tlpg", 20, 28, 0x80FF0000u);
    EXPECT_EQ(g.bytes(), g2.bytes());
}

TEST_F(Draw, GammaCorrectsTheBodyByTheTextColour) {
    textcache::reset(0, 0);
    const text::TextStyle st = text::style_init(15);
    text::set_gamma(0, 0);
    Canvas off(160, 40, face());
    off.draw(st, "Volume", 10, 28, 0xFFFFFFFFu);
    text::set_gamma(text::DEFAULT_GAMMA, text::DEFAULT_CONTRAST);
    Canvas on(160, 40, face());
    on.draw(st, "Volume", 10, 28, 0xFFFFFFFFu);
    const std::uint64_t cls = text::gamma_class(0xFFFFFFFFu);
    ASSERT_EQ(16u, cls);
    // Each alpha byte stands for coverage within half a step of it; the
    // corrected byte lies within what that range maps to.
    auto mapped = [&](double a) { return 255.0 * text::gamma_lookup(cls, std::fmax(a, 0) / 255.0); };
    int partial = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 160; ++x) {
            const int a = off.get(x, y).a, b = on.get(x, y).a;
            if (a == 255) {
                EXPECT_EQ(255, b);
            }
            partial += a > 0 && a < 255;
            EXPECT_GE(b, mapped(a - 0.5) - 1) << x << "," << y;
            EXPECT_LE(b, mapped(a + 0.5) + 1) << x << "," << y;
        }
    EXPECT_GT(partial, 50);
}

TEST_F(Draw, RunsOutsideTheClipDrawNothingAndCacheNothing) {
    Canvas c(200, 60, face());
    canvas::push_clip(&c.c, 0, 0, 200, 10);
    const text::TextStyle st = text::style_init(14);
    const textcache::Stats before = textcache::stats();
    // The box reaches 1.4 em above the baseline: at 40 it ends below the clip.
    EXPECT_DOUBLE_EQ(5 + text::width(&c.p, &st, "Late", 4), c.draw(st, "Late", 5, 40));
    EXPECT_EQ(0u, ink_of(c).sum);
    EXPECT_EQ(before.run_misses, textcache::stats().run_misses);
    EXPECT_EQ(before.glyph_misses, textcache::stats().glyph_misses);
    // Partly inside: drawn and cut at the clip.
    c.draw(st, "Late", 5, 16);
    const Ink k = ink_of(c);
    EXPECT_GT(k.sum, 0u);
    EXPECT_LT(k.y1, 10);
    canvas::pop_clip(&c.c);
}

} // namespace
