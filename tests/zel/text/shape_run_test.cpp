// Shaped text runs on the demo's sans face: the entry's limits, measuring,
// hit-testing, breaking and drawing of mixed-direction lines in visual
// order, ellipsis placement, the GPU text path against a recording
// renderer, and the secret-text mask.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/gles_record.h"
#include "text_fixture.h"
#include "zel/draw/gpu.h"
#include "zel/text/shape.h"
#include "zel/text/ttf.h"

namespace {

using texttest::Canvas;
using texttest::Fonts;

std::string repeat(const char* s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

double arena_sum(painter::Painter* p, std::uint64_t n) {
    double w = 0;
    for (std::uint64_t i = 0; i < n; ++i)
        w += p->shaping->arena->advances[i];
    return w;
}

TEST_F(Fonts, ShapedEntryTakesOnlyBidiTextUpToItsLimit) {
    Canvas cv(64, 64, face());
    painter::Painter* p = &cv.p;
    const text::TextStyle st = text::style_init(14);
    const text::TextStyle rtl = text::style_with_direction(&st, shape::DIRECTION_RTL);
    const char* latin = "Cafe\xCC\x81 bar"; // with a combining mark
    EXPECT_EQ(shape::shape_text(p, &st, latin, std::strlen(latin)), 0u);
    EXPECT_EQ(p->shaping->shaped_count, 0u);
    EXPECT_EQ(shape::shape_text(p, &rtl, latin, std::strlen(latin)), 9u);
    // A right-to-left paragraph with the Latin letters left-to-right inside it.
    EXPECT_EQ(p->shaping->arena->para_rtl[0], 1);
    EXPECT_EQ(p->shaping->arena->levels[0], 2);
    // An ASCII text is the engine's only in a right-to-left paragraph, and
    // declining it leaves no shaped run behind.
    EXPECT_EQ(shape::shape_text(p, &rtl, "Cafe bar", 8), 8u);
    EXPECT_EQ(shape::shape_text(p, &st, "Cafe bar", 8), 0u);
    EXPECT_EQ(p->shaping->shaped_count, 0u);
    const std::string max = repeat("\xD7\x90", 4096), over = repeat("\xD7\x90", 4097);
    EXPECT_EQ(shape::shape_text(p, &st, max.data(), max.size()), 4096u);
    EXPECT_EQ(shape::byte_offset(p, 4096), max.size());
    EXPECT_EQ(shape::shape_text(p, &st, over.data(), over.size()), 0u);
    // Declined texts are measured on the simple path, the same for both.
    EXPECT_NEAR(text::width(p, &st, over.data(), over.size()),
                4097 * text::advance(p, &st, 0x5D0, 0x5D0) - text::kern(p, &st, 0x5D0, 0x5D0), 1e-6 * 4097);
}

TEST_F(Fonts, ShapedWidthsSpacingLigaturesAndKerning) {
    Canvas cv(64, 64, face());
    painter::Painter* p = &cv.p;
    const text::TextStyle st = text::style_init(20);
    const text::TextStyle spaced = text::style_with_letter_spacing(&st, 2);
    const char* heb = "\xD7\x90\xD7\x91\xD7\x92"; // three Hebrew letters
    const std::uint64_t n = shape::shape_text(p, &spaced, heb, std::strlen(heb));
    ASSERT_EQ(n, 3u);
    EXPECT_DOUBLE_EQ(shape::run_width(p, &spaced, 0, n), arena_sum(p, n) + 4.0);
    EXPECT_DOUBLE_EQ(text::width(p, &spaced, heb, std::strlen(heb)), arena_sum(p, n) + 4.0);
    // Lam-alef: the consumed alef adds neither advance nor spacing, while
    // the lam's own advance still carries one spacing.
    const char* la = "\xD9\x84\xD8\xA7";
    ASSERT_EQ(shape::shape_text(p, &spaced, la, std::strlen(la)), 2u);
    ASSERT_TRUE(shape::is_skipped(p, 1));
    EXPECT_DOUBLE_EQ(shape::run_width(p, &spaced, 0, 2), p->shaping->arena->advances[0]);
    EXPECT_DOUBLE_EQ(shape::advance_at(p, &spaced, 0, 2), p->shaping->arena->advances[0] + 2.0);
    // Kerning: the Latin pair "AV" inside a right-to-left paragraph stays on
    // an even level and is kerned; a Hebrew pair on an odd level is not.
    const text::TextStyle kern = text::style_with_kerning(&st, 1);
    const text::TextStyle rtl_kern = text::style_with_direction(&kern, shape::DIRECTION_RTL);
    ASSERT_EQ(shape::shape_text(p, &rtl_kern, "AV", 2), 2u);
    const double kerned = p->shaping->arena->advances[0];
    ASSERT_EQ(shape::shape_text(p, &rtl_kern, "AV", 2), 2u);
    const text::TextStyle unkerned = text::style_with_kerning(&st, 0);
    const text::TextStyle rtl_plain = text::style_with_direction(&unkerned, shape::DIRECTION_RTL);
    shape::shape_text(p, &rtl_plain, "AV", 2);
    EXPECT_LT(kerned, p->shaping->arena->advances[0]);
    shape::shape_text(p, &rtl_kern, heb, std::strlen(heb));
    const double a0 = p->shaping->arena->advances[0];
    shape::shape_text(p, &rtl_plain, heb, std::strlen(heb));
    EXPECT_DOUBLE_EQ(a0, p->shaping->arena->advances[0]);
}

// "abc 123 אבג سلام" in a left-to-right paragraph: the Hebrew and Arabic
// words are reversed, the digits run left-to-right.
TEST_F(Fonts, MixedLineReordersHitTestsAndBreaks) {
    Canvas cv(400, 64, face());
    painter::Painter* p = &cv.p;
    const text::TextStyle st = text::style_init(16);
    const std::string line = "abc 123 \xD7\x90\xD7\x91\xD7\x92 \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";
    const std::uint64_t n = shape::shape_text(p, &st, line.data(), line.size());
    ASSERT_EQ(n, 16u);
    const double w = shape::reorder_line(p, &st, 0, n);
    EXPECT_DOUBLE_EQ(w, shape::run_width(p, &st, 0, n));
    const double* x = p->shaping->arena->x_positions;
    EXPECT_LT(x[0], x[1]);   // a b
    EXPECT_LT(x[4], x[6]);   // 1 before 3
    EXPECT_GT(x[8], x[10]);  // alef right of gimel
    EXPECT_GT(x[12], x[15]); // seen right of meem
    // One right-to-left run: the Arabic word stands left of the Hebrew one.
    EXPECT_LT(x[12], x[10]);
    // The lam-alef ligature leaves one visible character out.
    EXPECT_EQ(p->shaping->visual_count, 15u);
    // Hit-testing walks the logical order.
    const double a = p->shaping->arena->advances[0];
    EXPECT_EQ(text::index_at(p, &st, line.data(), line.size(), a * 0.5), 0u);
    EXPECT_EQ(text::index_at(p, &st, line.data(), line.size(), a * 1.5), 1u);
    EXPECT_EQ(text::index_at(p, &st, line.data(), line.size(), 1e9), line.size());
    // Breaking at spaces: the line ends before a space, the next starts after it.
    std::uint64_t next = 0;
    const double upto_digits = shape::run_width(p, &st, 0, 7);
    const std::uint64_t end = text::line_end(p, &st, line.data(), line.size(), &next, upto_digits + 1.0);
    EXPECT_EQ(end, 7u);
    EXPECT_EQ(next, 8u);
    // Narrower than the first character: the line still holds it.
    std::uint64_t le = 0, ns = 0;
    shape::shape_text(p, &st, line.data(), line.size());
    shape::line_break(p, &st, 0, n, 0.5, &le, &ns);
    EXPECT_EQ(le, 1u);
    EXPECT_EQ(ns, 1u);
    // Drawn where measured: the pen after the line is x + width.
    EXPECT_DOUBLE_EQ(cv.draw(st, line.c_str(), 10, 40), 10 + w);
    const texttest::Ink ink = texttest::ink_of(cv);
    EXPECT_GE(ink.x0, 9);
    EXPECT_LE(ink.x1, int(10 + w) + 2);
}

// Columns of ink between x0 and x1, and the lowest row with ink above the
// baseline minus `above`.
bool ink_above(Canvas& cv, int x0, int x1, int y_limit) {
    for (int y = 0; y < y_limit; ++y)
        for (int x = x0; x < x1; ++x)
            if (cv.at(x, y)[3] > 0) return true;
    return false;
}

// The three dots are short: in the columns they occupy nothing is drawn
// high above the baseline. They stand left of a right-to-left line and right
// of a left-to-right one.
TEST_F(Fonts, EllipsisStandsOnTheLinesEndSide) {
    const text::TextStyle st = text::style_init(20);
    const double baseline = 40;
    const int high = int(baseline - 20 * 0.35);
    struct Case {
        const char* text;
        bool dots_left;
        std::uint64_t align = text::ALIGN_LEFT;
    };
    const Case cases[] = {
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
         true},
        {"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85 "
         "\xD8\xAC\xD9\x85\xD9\x8A\xD8\xB9\xD8\xA7",
         true},
        {"Hello \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D world again", false},
        {"Version 2.5: \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D 2026 done", false,
         text::ALIGN_RIGHT},
    };
    for (const Case& c : cases) {
        Canvas cv(300, 64, face());
        const double e = text::ellipsis_width(&cv.p, &st);
        const double full = text::width(&cv.p, &st, c.text, std::strlen(c.text));
        const double max = full * 0.6;
        const double after = text::draw_ellipsized(&cv.p, &st, 0xFFFFFFFF, c.text, std::strlen(c.text),
                                                   c.align, 10, baseline, max);
        EXPECT_GT(after, 10.0);
        EXPECT_LE(after, 10 + max + 1);
        const texttest::Ink ink = texttest::ink_of(cv);
        ASSERT_GT(ink.sum, 0u) << c.text;
        const int left = c.align == text::ALIGN_RIGHT ? ink.x0 : 10;
        // A margin of two pixels keeps the text's nearest stroke out.
        const int dots = int(e) - 2;
        if (c.dots_left) {
            EXPECT_FALSE(ink_above(cv, 10, 10 + dots, high)) << c.text;
            EXPECT_TRUE(ink_above(cv, int(after) - dots, int(after), high)) << c.text;
        } else {
            EXPECT_FALSE(ink_above(cv, int(after) - dots, int(after), high)) << c.text;
            EXPECT_TRUE(ink_above(cv, left, left + dots, high)) << c.text;
        }
    }
}

TEST_F(Fonts, WrappedShapedLines) {
    Canvas cv(200, 200, face());
    const text::TextStyle st = text::style_init(16);
    const char* t =
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D "
        "\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D";
    const std::uint64_t len = std::strlen(t);
    const double word = text::width(&cv.p, &st, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", 8);
    EXPECT_EQ(text::count_lines(&cv.p, &st, t, len, 10, word * 1.5), 4u);
    EXPECT_EQ(text::count_lines(&cv.p, &st, t, len, 2, word * 1.5), 2u);
    EXPECT_EQ(text::draw_wrapped(&cv.p, &st, 0xFFFFFFFF, t, len, 0, 10, 30, word * 1.5, 24, 3), 3u);
    const texttest::Ink ink = texttest::ink_of(cv);
    EXPECT_GT(ink.y1 - ink.y0, 40); // three lines
}

TEST(PasswordMask, OneBulletPerCharacter) {
    char out[16];
    EXPECT_EQ(text::password_mask("\xC3\xA9", 2, out, 6), 3u);
    EXPECT_EQ(std::memcmp(out, "\xE2\x80\xA2", 3), 0);
    EXPECT_EQ(text::password_mask("\xC3\xA9", 2, out, 2), 0u);
    EXPECT_EQ(text::password_mask("ab\xE2\x82\xAC", 5, out, 16), 9u);
    EXPECT_EQ(text::password_mask("abcdef", 6, out, 16), 15u); // whole bullets only
}

// ---- the GPU text path against a recording renderer ----

struct Recorder {
    struct Entry {
        gpu::GlyphAtlasKey key;
        std::int64_t ox, oy, pen_x, pen_y;
    };
    struct Draw {
        std::uint64_t entry;
        std::int64_t pen_x, pen_y;
        std::uint32_t colour;
        bool gradient;
    };
    std::vector<Entry> atlas;
    std::vector<Draw> draws;
    int coverage_quads = 0;
    // The log of the fixture at work, and the renderer it attached.
    static inline Recorder* active = nullptr;
    static inline gpu::GpuRenderer* renderer = nullptr;
    static Recorder* of(gpu::GpuRenderer* g) {
        EXPECT_EQ(g, renderer);
        return active;
    }
    static const gpu::AtlasEntry* handle(std::uint64_t i) {
        return reinterpret_cast<const gpu::AtlasEntry*>(std::uintptr_t(i + 1));
    }
    static const gpu::GlyphBackend* backend() {
        static const gpu::GlyphBackend b = {
            [](gpu::GpuRenderer* g, const gpu::GlyphAtlasKey* k) -> const gpu::AtlasEntry* {
                auto& a = of(g)->atlas;
                for (std::uint64_t i = 0; i < a.size(); ++i)
                    if (std::memcmp(a[i].key.w, k->w, sizeof k->w) == 0) return handle(i);
                return nullptr;
            },
            [](gpu::GpuRenderer* g, const gpu::GlyphAtlasKey* k, const raster::Raster*, std::int64_t ox,
               std::int64_t oy, std::int64_t px, std::int64_t py) -> const gpu::AtlasEntry* {
                of(g)->atlas.push_back({*k, ox, oy, px, py});
                return handle(of(g)->atlas.size() - 1);
            },
            [](gpu::GpuRenderer* g, const gpu::AtlasEntry* e, std::int64_t px, std::int64_t py,
               std::uint32_t colour, bool gradient, double, double, std::uint32_t) {
                of(g)->draws.push_back(
                    {std::uint64_t(reinterpret_cast<std::uintptr_t>(e)) - 1, px, py, colour, gradient});
            },
            [](gpu::GpuRenderer* g, const raster::Raster*, std::int64_t, std::int64_t, std::uint32_t) {
                ++of(g)->coverage_quads;
            },
        };
        return &b;
    }
};

struct GpuText : Fonts {
    Recorder rec;
    gles_record::Recorder gl;
    void SetUp() override {
        Fonts::SetUp();
        gles_record::init(&gl);
        Recorder::active = &rec;
        gpu::install_glyphs(Recorder::backend());
    }
    void TearDown() override {
        gpu::install_glyphs(nullptr);
        Recorder::active = nullptr;
        Fonts::TearDown();
    }
    // A renderer over a GL table that only records its calls, attached to
    // the canvas until the handle goes (before the canvas does).
    struct Attached {
        gpu::GpuRenderer* g;
        explicit Attached(gpu::GpuRenderer* r) : g(r) { Recorder::renderer = r; }
        Attached(const Attached&) = delete;
        Attached& operator=(const Attached&) = delete;
        ~Attached() {
            gpu::destroy(g);
            Recorder::renderer = nullptr;
        }
    };
    Attached attach(Canvas& cv) {
        gpu::GpuRenderer* g = gpu::create(&gl.api, &cv.c);
        EXPECT_NE(g, nullptr);
        // Making a renderer installs the atlas's glyph table: the recorder
        // takes its place again, as these tests watch the calls, not the atlas.
        gpu::install_glyphs(Recorder::backend());
        gpu::attach_upload(g, &cv.c, 0, 0, 0, 0);
        return Attached(g);
    }
};

TEST_F(GpuText, GlyphsGoToTheAtlasNotTheCaches) {
    Canvas cv(200, 64, face());
    const Attached r = attach(cv);
    const text::TextStyle st = text::style_init(16);
    const textcache::Stats before = textcache::stats();
    cv.draw(st, "Hello", 10, 30);
    const std::size_t entries = rec.atlas.size();
    EXPECT_GE(entries, 4u); // H e l o, the l's perhaps at two phases
    EXPECT_LE(entries, 5u);
    cv.draw(st, "Hello", 10, 30);
    EXPECT_EQ(rec.atlas.size(), entries);
    EXPECT_EQ(rec.draws.size(), 10u);
    const textcache::Stats after = textcache::stats();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(texttest::ink_of(cv).sum, 0u); // nothing on the processor canvas
    // A shaped line: its visible glyphs in visual order.
    rec.draws.clear();
    const char* la = "\xD9\x84\xD8\xA7 \xD8\xA8"; // lam-alef, space, beh
    cv.draw(st, la, 10, 30);
    ASSERT_EQ(rec.draws.size(), 3u);
    EXPECT_GT(rec.draws[0].pen_x, 10 - 1);
    EXPECT_LE(rec.draws[0].pen_x, rec.draws[2].pen_x);
}

TEST_F(GpuText, QuarterPixelPhasesAndGammaClasses) {
    Canvas cv(200, 64, face());
    const Attached r = attach(cv);
    painter::Painter* p = &cv.p;
    const text::TextStyle st = text::style_init(16);
    const std::uint32_t g = ttf::glyph_index(face(), 'A');
    text::gpu_glyph(r.g, p, &st, face(), g, 0xFF808080, 10.9, 30, 0.01, 0, 0, false, 0);
    text::gpu_glyph(r.g, p, &st, face(), g, 0xFF808080, 10.6, 30.25, 0.01, 0, 0, false, 0);
    ASSERT_EQ(rec.draws.size(), 2u);
    EXPECT_EQ(rec.draws[0].pen_x, 11);
    EXPECT_EQ(rec.atlas[0].key.w[5], 0u);
    EXPECT_EQ(rec.draws[1].pen_x, 10);
    EXPECT_EQ(rec.atlas[1].key.w[5], 1u << 8 | 2u);
    // A gradient run and a plain one of the same colour use different
    // entries; with gamma off they share them.
    rec = Recorder{};
    const text::TextStyle grad = text::style_with_gradient(&st, 0xFF000000);
    cv.draw(st, "A", 10, 30, 0xFF808080);
    cv.draw(grad, "A", 10, 30, 0xFF808080);
    EXPECT_EQ(rec.atlas.size(), 2u);
    EXPECT_TRUE(rec.draws[1].gradient);
    text::set_gamma(0, 0);
    rec = Recorder{};
    cv.draw(st, "A", 10, 30, 0xFF808080);
    cv.draw(grad, "A", 10, 30, 0xFF808080);
    EXPECT_EQ(rec.atlas.size(), 1u);
    // The outline goes as one coverage quad.
    const text::TextStyle outlined = text::style_with_outline(&st, 0xFF000000, 1.5);
    cv.draw(outlined, "AB", 10, 30);
    EXPECT_EQ(rec.coverage_quads, 1);
    // A run outside the clip draws nothing.
    const std::size_t n = rec.draws.size();
    cv.draw(st, "A", 1000, 30);
    EXPECT_EQ(rec.draws.size(), n);
}

} // namespace
