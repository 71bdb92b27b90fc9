// Font set-up and the glyph renderer of the window library, on the demo
// root's DejaVu faces, with FreeType and HarfBuzz as oracles.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "../../support/temp_root.h"
#include "host/gateway.h"
#include "host/screen.h"
#include "sys/screen.h"
#include "text_fixture.h"

namespace {

using namespace texttest;
using Glyph = Fonts;

constexpr std::uint64_t HEADER = glyph::GLYPH_HEADER_BYTES;

struct Rendered {
    std::uint64_t bytes = 0;
    std::uint64_t w = 0, h = 0;
    std::int64_t left = 0, top = 0, advance = 0;
    std::vector<std::uint8_t> all;                 // header and coverage
    int at(std::int64_t x, std::int64_t y) const { // x right of the pen, y up from the baseline
        const std::int64_t c = x - left, r = top - y;
        if (c < 0 || r < 0 || c >= std::int64_t(w) || r >= std::int64_t(h)) return 0;
        return all[HEADER + std::uint64_t(r) * w + std::uint64_t(c)];
    }
};

Rendered render(std::uint64_t style, std::uint64_t size, std::uint32_t cp,
                std::uint64_t cap = wlib::GLYPH_BUFFER) {
    Rendered g;
    g.all.assign(cap, 0xEE);
    g.bytes = glyph::render(style, size, cp, g.all.data(), cap, nullptr);
    g.all.resize(g.bytes);
    if (g.bytes >= HEADER) {
        std::uint64_t words[6];
        std::memcpy(words, g.all.data(), HEADER);
        g.w = words[0], g.h = words[1];
        g.left = std::int64_t(words[2]), g.top = std::int64_t(words[3]);
        g.advance = std::int64_t(words[4]);
        EXPECT_EQ(g.w * g.h, words[5]);
        EXPECT_EQ(HEADER + g.w * g.h, g.bytes);
    }
    return g;
}

// A root of symlinks to some of the demo fonts (slot file name -> demo font).
struct FontRoot {
    testsupport::TempRoot root;
    explicit FontRoot(std::initializer_list<std::pair<const char*, std::string>> links) {
        EXPECT_TRUE(root.make("text-roots", {"/lib"}));
        for (const auto& [name, target] : links)
            std::filesystem::create_symlink(target, root.dir() + "/lib/" + name);
    }
};

TEST_F(Glyph, SetUpLoadsTheDemoFontsAndTheWindowLibraryDrawsWithThem) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(glyph::install());
    EXPECT_EQ("zelglyph: zel fonts=4\n", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(wlib::glyph_renderer_installed());

    host::screen::set_size(120, 40);
    ASSERT_TRUE(screen::init(false));
    screen::set_strip_origin_row(0);
    screen::set_clip(0, 0, 120, 40);
    for (int i = 0; i < 120 * 40; ++i)
        screen::strip_pixels()[i] = 0;
    host::gateway::log_enable(true);
    const std::size_t asked = host::gateway::log_count(wlib::SYS_FONT_GLYPH);

    // The library's glyphs are the renderer's, bitmap for bitmap.
    const std::int64_t slot = wlib::glyph_lookup(wlib::FONT_UI, 16, 'H');
    ASSERT_GE(slot, 0);
    const wlib::GlyphSlot* s = wlib::glyph_slot(slot);
    const Rendered h = render(glyph::STYLE_SANS, 16, 'H');
    EXPECT_EQ(h.w, s->width);
    EXPECT_EQ(h.top, s->top);
    EXPECT_EQ(h.advance, s->advance);
    EXPECT_EQ(0, std::memcmp(s->bitmap, h.all.data() + HEADER, h.w * h.h));
    // -131 units at 16 pixels of 2048 units: -65.5 in 26.6, rounded down.
    EXPECT_EQ(-66, wlib::glyph_kern(wlib::FONT_UI, 16, 'A', 'V'));

    // A label lands on the strip: a fully covered pixel of the H is the ink.
    const std::uint32_t ink = 0x123456;
    wlib::text_draw(wlib::FONT_UI, 16, 10, 30, "Hi", 2, ink);
    std::uint64_t full = 0;
    while (full < h.w * h.h && h.all[HEADER + full] != 255)
        ++full;
    ASSERT_LT(full, h.w * h.h);
    const std::int64_t fx = 10 + h.left + std::int64_t(full % h.w);
    const std::int64_t fy = 30 - h.top + std::int64_t(full / h.w);
    EXPECT_EQ(ink, screen::strip_pixels()[fy * 120 + fx] & 0xFFFFFF);
    EXPECT_EQ(asked, host::gateway::log_count(wlib::SYS_FONT_GLYPH));
    // Sizes past the renderer's go to the kernel's font service.
    wlib::glyph_lookup(wlib::FONT_UI, glyph::MAX_RENDER_SIZE + 1, 'H');
    EXPECT_EQ(asked + 1, host::gateway::log_count(wlib::SYS_FONT_GLYPH));
    host::gateway::log_enable(false);
    host::gateway::log_clear();
}

TEST_F(Glyph, RenderedGlyphsMatchFreeType) {
    ASSERT_TRUE(glyph::setup());
    const std::vector<std::uint8_t> bytes = file_bytes(demo_font("sans.ttf"));
    FT_Library lib;
    FT_Face ft;
    ASSERT_EQ(0, FT_Init_FreeType(&lib));
    ASSERT_EQ(0, FT_New_Memory_Face(lib, bytes.data(), FT_Long(bytes.size()), 0, &ft));
    for (std::uint64_t size : {9u, 16u, 33u, 72u}) {
        FT_Set_Char_Size(ft, 0, FT_F26Dot6(size * 64), 72, 72);
        for (std::uint32_t cp : {0x67u, 0x41u, 0x57u, 0xE9u, 0x3A9u, 0x40u}) {
            const Rendered ours = render(glyph::STYLE_SANS, size, cp);
            ASSERT_EQ(0, FT_Load_Char(ft, cp, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP));
            // The advance: the unrounded linear advance, cut to 26.6.
            EXPECT_NEAR(double(ft->glyph->linearHoriAdvance) / 1024.0, double(ours.advance), 1.0)
                << cp << " at " << size;
            ASSERT_EQ(0, FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL));
            const FT_Bitmap& bm = ft->glyph->bitmap;
            auto theirs = [&](std::int64_t x, std::int64_t y) {
                const std::int64_t c = x - ft->glyph->bitmap_left, r = ft->glyph->bitmap_top - y;
                if (c < 0 || r < 0 || c >= std::int64_t(bm.width) || r >= std::int64_t(bm.rows)) return 0;
                return int(bm.buffer[r * bm.pitch + c]);
            };
            double worst = 0, ink_o = 0, ink_t = 0;
            for (std::int64_t y = -std::int64_t(size); y <= std::int64_t(size); ++y)
                for (std::int64_t x = -2; x <= std::int64_t(size); ++x) {
                    worst = std::fmax(worst, std::abs(ours.at(x, y) - theirs(x, y)));
                    ink_o += ours.at(x, y), ink_t += theirs(x, y);
                }
            EXPECT_LE(worst, 28.0) << cp << " at " << size;
            EXPECT_NEAR(ink_o, ink_t, 0.01 * ink_t + 255) << cp << " at " << size;
        }
    }
    FT_Done_Face(ft);
    FT_Done_FreeType(lib);
}

TEST_F(Glyph, KerningAgreesWithHarfBuzz) {
    ASSERT_TRUE(glyph::setup());
    for (const char* pair : {"AV", "To", "LT", "Ya", "ab"}) {
        const std::int64_t units = harfbuzz(pair, true)[0].advance - harfbuzz(pair, false)[0].advance;
        for (std::uint64_t size : {11u, 16u, 40u}) {
            // DejaVu has 2048 units per em: the 16.16 scale is exact, and the
            // shift rounds toward minus infinity.
            const std::int64_t want = std::int64_t(std::floor(double(units) * double(size) / 32.0));
            EXPECT_EQ(want, glyph::kern_pair(glyph::STYLE_SANS, size, std::uint8_t(pair[0]),
                                             std::uint8_t(pair[1]), nullptr))
                << pair << " at " << size;
        }
    }
    // A code point without a glyph of the style's own face kerns 0.
    EXPECT_EQ(0, glyph::kern_pair(glyph::STYLE_SANS, 16, 'A', 0x10FFFD, nullptr));
    EXPECT_EQ(0, glyph::kern_pair(glyph::STYLE_COUNT, 16, 'A', 'V', nullptr));
}

// The pair's kerning from the style's own face's tables, searched afresh at
// every ask: the answer the renderer must give, remembered or not.
std::int64_t tables_kern(std::uint64_t style, std::uint64_t size, std::uint32_t left, std::uint32_t right,
                         void*) {
    const std::int64_t slot = glyph::style_slot(style);
    if (!glyph::slot_loaded(slot)) return 0;
    const ttf::FontFace* f = glyph::slot_face(slot);
    const ttf::GlyphId a = ttf::cmap_lookup(f, left), b = ttf::cmap_lookup(f, right);
    if (a == 0 || b == 0) return 0;
    return glyph::mul_shr10(ttf::kern_glyphs(f, a, b), std::int64_t(glyph::scale_16_16(f, size)));
}

// Kerning answered from the remembered pairs equals the tables' own answer,
// and so do the window library's measures built on it: every style, sizes
// from 1 to 200 px, pairs enough to push remembered ones out, each asked
// cold and again warm, with the toolkit's text asking the same pairs of the
// style faces in between.
TEST_F(Glyph, RememberedKerningAndWidthsEqualTheTables) {
    ASSERT_TRUE(glyph::install());
    std::vector<std::uint32_t> cps;
    for (std::uint32_t c = 0x20; c < 0x7F; ++c)
        cps.push_back(c);
    for (std::uint32_t c = 0xA0; c < 0x180; ++c)
        cps.push_back(c);
    for (std::uint32_t c : {0x391u, 0x3A9u, 0x410u, 0x44Fu, 0x2014u, 0x20ACu, 0xE000u, 0x10FFFDu})
        cps.push_back(c);
    const std::uint64_t styles[] = {glyph::STYLE_SANS, glyph::STYLE_MONO,  glyph::STYLE_ICONS,
                                    glyph::STYLE_BOLD, glyph::STYLE_SERIF, glyph::STYLE_SERIF_BOLD};
    const std::uint64_t sizes[] = {1, 7, 11, 14, 16, 20, 24, 37, 72, 200};
    std::mt19937 rng(75);
    std::uint64_t kerned = 0;
    for (const std::uint64_t style : styles) {
        ttf::FontFace* styled = glyph::font_for_style(style);
        for (const std::uint64_t size : sizes)
            for (int i = 0; i < 1500; ++i) {
                const std::uint32_t l = cps[rng() % cps.size()], r = cps[rng() % cps.size()];
                const std::int64_t want = tables_kern(style, size, l, r, nullptr);
                kerned += want != 0;
                EXPECT_EQ(want, glyph::kern_pair(style, size, l, r, nullptr)) << style << " " << size;
                if (styled) {
                    EXPECT_EQ(
                        ttf::kern_glyphs(styled, ttf::glyph_index(styled, l), ttf::glyph_index(styled, r)),
                        text::kern_units(styled, l, r));
                }
                EXPECT_EQ(want, glyph::kern_pair(style, size, l, r, nullptr)) << style << " " << size;
            }
    }
    // The pairs do reach the kerning tables: 761 of the 90,000 kern with
    // these fonts.
    EXPECT_GT(kerned, 500u);

    // Widths and cut points of random texts rich in kerned pairs.
    const char* const pieces[] = {"A", "V", "T", "o", "W",        "a",        "Y",       "y",
                                  "L", "P", ".", ",", "r",        "e",        "F",       "7",
                                  "1", " ", "-", "'", "\xC3\x89", "\xC3\xA5", "\xC5\x93"};
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i) {
        std::string t;
        for (std::uint64_t k = 1 + rng() % 40; k > 0; --k)
            t += pieces[rng() % std::size(pieces)];
        texts.push_back(t);
    }
    const std::uint64_t fonts[] = {wlib::FONT_UI, wlib::FONT_MONO, glyph::STYLE_BOLD, glyph::STYLE_SERIF};
    auto measures = [&] {
        std::vector<std::uint64_t> m;
        for (const std::uint64_t font : fonts)
            for (const std::uint64_t size : {9u, 12u, 14u, 16u, 20u, 24u, 40u})
                for (const std::string& t : texts) {
                    const std::uint64_t w = wlib::text_width(font, size, t.data(), t.size());
                    m.push_back(w);
                    m.push_back(wlib::fit_prefix(font, size, t.data(), t.size(), w / 2));
                }
        return m;
    };
    wlib::glyph_set_renderer(glyph::render, tables_kern, nullptr);
    const std::vector<std::uint64_t> want = measures();
    ASSERT_TRUE(glyph::install());
    EXPECT_EQ(want, measures());
    EXPECT_EQ(want, measures());
}

TEST_F(Glyph, RenderLimitsAndTheSpace) {
    ASSERT_TRUE(glyph::setup());
    EXPECT_EQ(0u, render(glyph::STYLE_SANS, 0, 'W').bytes);
    EXPECT_EQ(0u, render(glyph::STYLE_SANS, glyph::MAX_RENDER_SIZE + 1, 'W').bytes);
    EXPECT_NE(0u, render(glyph::STYLE_SANS, glyph::MAX_RENDER_SIZE, '.').bytes);
    EXPECT_EQ(0u, render(glyph::STYLE_SANS, 16, 'W', HEADER - 1).bytes);
    EXPECT_EQ(0u, render(glyph::STYLE_COUNT, 16, 'W').bytes);

    // The buffer must hold the whole bitmap, to the byte.
    const Rendered w = render(glyph::STYLE_SANS, 40, 'W');
    ASSERT_GT(w.w * w.h, 0u);
    EXPECT_EQ(w.all, render(glyph::STYLE_SANS, 40, 'W', HEADER + w.w * w.h).all);
    EXPECT_EQ(0u, render(glyph::STYLE_SANS, 40, 'W', HEADER + w.w * w.h - 1).bytes);

    // The space has no bitmap, only its advance (651 units at 16 of 2048: 325.5 -> 325).
    const Rendered sp = render(glyph::STYLE_SANS, 16, ' ');
    EXPECT_EQ(HEADER, sp.bytes);
    EXPECT_EQ(0u, sp.w);
    EXPECT_EQ(0u, sp.h);
    EXPECT_EQ(325, sp.advance);
}

// Default-ignorable characters in a title (bidi marks and isolates, the
// joiners, a variation selector) draw nothing and take no room, whether
// the face maps them or not: never a missing-glyph box.
TEST_F(Glyph, DefaultIgnorablesDrawNothing) {
    ASSERT_TRUE(glyph::setup());
    for (std::uint32_t cp : {0x2066u, 0x2067u, 0x2068u, 0x2069u, 0x200Eu, 0x200Fu, 0x200Du, 0x202Eu, 0x061Cu,
                             0xFE0Fu, 0xE0041u}) {
        const Rendered r = render(glyph::STYLE_SANS, 16, cp);
        EXPECT_EQ(HEADER, r.bytes) << std::hex << cp;
        EXPECT_EQ(0, r.advance) << std::hex << cp;
    }
    EXPECT_GT(render(glyph::STYLE_SANS, 16, 0x10FFFD).bytes, HEADER); // an unmapped letter keeps its box
}

TEST(GlyphScale, SixteenSixteenAndTheShift) {
    ttf::FontFace f;
    ttf::face_init(&f);
    f.upem = 2048;
    EXPECT_EQ(512u, glyph::scale_16_16(&f, 16));
    EXPECT_EQ(500, glyph::mul_shr10(1000, 512)); // 7.8125 pixels
    EXPECT_EQ(-50, glyph::mul_shr10(-100, 512));
    EXPECT_EQ(-51, glyph::mul_shr10(-101, 512)); // -50.5 rounds down
    f.upem = 1000;
    EXPECT_EQ((16u << 16) / 1000, glyph::scale_16_16(&f, 16));
    f.upem = 0;
    EXPECT_EQ(0u, glyph::scale_16_16(&f, 16));
    EXPECT_EQ(-3, glyph::floor_int(-2.5));
    EXPECT_EQ(3, glyph::ceil_int(2.1));
}

TEST_F(Glyph, StylesFallBackToTheFacesThatExist) {
    // Mono alone: every text style draws with it; nothing falls back.
    {
        FontRoot r({{"mono.ttf", demo_font("mono.ttf")}});
        testing::internal::CaptureStdout();
        ASSERT_TRUE(glyph::setup());
        EXPECT_EQ(glyph::SLOT_MONO, glyph::style_slot(glyph::STYLE_SANS));
        EXPECT_EQ(glyph::SLOT_MONO, glyph::style_slot(glyph::STYLE_BOLD));
        EXPECT_EQ(glyph::NO_SLOT, glyph::style_slot(glyph::STYLE_ICONS));
        EXPECT_EQ(render(glyph::STYLE_MONO, 16, 'a').all, render(glyph::STYLE_SANS, 16, 'a').all);
        EXPECT_EQ(render(glyph::STYLE_MONO, 16, 'a').all, render(glyph::STYLE_BOLD, 16, 'a').all);
        // The serif styles point at the sans slot until first asked for; an
        // empty slot gives no glyphs (the kernel's are drawn instead).
        EXPECT_EQ(0u, render(glyph::STYLE_SERIF, 16, 'a').bytes);
        EXPECT_EQ(0, glyph::kern_pair(glyph::STYLE_SERIF, 16, 'A', 'V', nullptr));
        EXPECT_EQ(nullptr, glyph::font_for_style(glyph::STYLE_ICONS));
        EXPECT_EQ(nullptr, glyph::font_for_style(glyph::STYLE_SERIF));
        EXPECT_EQ(nullptr, glyph::font_for_style(glyph::STYLE_SERIF_BOLD));
        // Mono lacks U+200B and no fallback face has it: an empty glyph.
        const Rendered zw = render(glyph::STYLE_MONO, 16, 0x200B);
        EXPECT_EQ(std::vector<std::uint8_t>(HEADER, 0), zw.all);
        // Other missing code points draw the face's missing-glyph box.
        const Rendered missing = render(glyph::STYLE_MONO, 16, 0x0001);
        EXPECT_GT(missing.w * missing.h, 0u);
        EXPECT_EQ(missing.all, render(glyph::STYLE_MONO, 16, 0x10FFFD).all);
        EXPECT_EQ("zelglyph: zel fonts=1\nzelglyph: fallback sym=0 emo=0\n",
                  testing::internal::GetCapturedStdout());
        reset_text_state();
    }
    // Neither sans nor mono: the kernel keeps the glyphs, for good.
    {
        FontRoot r({{"bold.ttf", demo_font("bold.ttf")}});
        testing::internal::CaptureStdout();
        EXPECT_FALSE(glyph::install());
        EXPECT_EQ("zelglyph: kernel fallback\n", testing::internal::GetCapturedStdout());
        host::gateway::log_enable(true);
        const std::size_t asked = host::gateway::log_count(wlib::SYS_FONT_GLYPH);
        wlib::glyph_lookup(wlib::FONT_UI, 16, 'a');
        EXPECT_EQ(asked + 1, host::gateway::log_count(wlib::SYS_FONT_GLYPH));
        host::gateway::log_enable(false);
        host::gateway::log_clear();
        std::filesystem::create_symlink(demo_font("sans.ttf"), r.root.dir() + "/lib/sans.ttf");
        EXPECT_FALSE(glyph::setup());
        EXPECT_EQ(0u, render(glyph::STYLE_BOLD, 16, 'a').bytes);
        EXPECT_EQ(0, glyph::kern_pair(glyph::STYLE_SANS, 16, 'A', 'V', nullptr));
        EXPECT_EQ(nullptr, glyph::font_for_style(glyph::STYLE_SANS));
    }
}

TEST_F(Glyph, FallbackFacesForStyleFacesAndTheRenderer) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(glyph::setup());
    // Serif lacks Arabic; the symbols face (2048 units per em, as serif) has it.
    const std::uint32_t alef = 0x627;
    ttf::FontFace* serif = face(glyph::STYLE_SERIF);
    ASSERT_NE(nullptr, serif);
    EXPECT_EQ(0u, ttf::cmap_lookup(serif, alef));
    const ttf::GlyphId via_serif = ttf::glyph_index(serif, alef); // loads the fallback faces
    const std::uint32_t in_symbols = ttf::cmap_lookup(glyph::slot_face(glyph::SLOT_SYMBOLS), alef);
    ASSERT_NE(0u, in_symbols);
    EXPECT_EQ(in_symbols | glyph::FALLBACK_SYMBOLS, via_serif);
    // The renderer draws it from the symbols face, which is DejaVu Sans here.
    EXPECT_EQ(render(glyph::STYLE_SANS, 20, alef).all, render(glyph::STYLE_SERIF, 20, alef).all);
    EXPECT_EQ("zelglyph: zel fonts=4\nzelglyph: fallback sym=1 emo=0\n",
              testing::internal::GetCapturedStdout());

    // Icons never fall back: the style face is unlinked and a missing code
    // point draws the icon face's missing glyph.
    ttf::FontFace* icons = face(glyph::STYLE_ICONS);
    ASSERT_NE(nullptr, icons);
    EXPECT_EQ(0, icons->fallbacks_linked);
    EXPECT_EQ(0u, ttf::glyph_index(icons, alef));
    EXPECT_EQ(render(glyph::STYLE_ICONS, 20, 0x0001).all, render(glyph::STYLE_ICONS, 20, alef).all);

    // A symbols face of other units per em (the icon font's 512) serves the
    // renderer only.
    reset_text_state();
    FontRoot r({{"sans.ttf", demo_font("sans.ttf")},
                {"serif.ttf", demo_font("serif.ttf")},
                {"symbols.ttf", demo_font("icons.ttf")}});
    testing::internal::CaptureStdout();
    ASSERT_TRUE(glyph::setup());
    serif = face(glyph::STYLE_SERIF);
    ASSERT_NE(nullptr, serif);
    const ttf::FontFace* icon_face = glyph::slot_face(glyph::SLOT_SYMBOLS);
    std::uint32_t cp = 0xE000;
    glyph::load_fallback_fonts();
    while (cp < 0xF900 && !ttf::cmap_lookup(icon_face, cp))
        ++cp;
    testing::internal::GetCapturedStdout();
    ASSERT_LT(cp, 0xF900u);
    ASSERT_NE(icon_face->upem, serif->upem);
    EXPECT_EQ(0u, ttf::glyph_index(serif, cp));
    const Rendered drawn = render(glyph::STYLE_SERIF, 20, cp);
    EXPECT_GT(drawn.w * drawn.h, 0u);
    EXPECT_NE(render(glyph::STYLE_SERIF, 20, 0x10FFFD).all, drawn.all);
}

TEST_F(Glyph, FontFilesOfAtMostFourMebibytes) {
    testsupport::TempRoot r;
    ASSERT_TRUE(r.make("text-roots", {"/lib"}));
    std::vector<std::uint8_t> font = file_bytes(demo_font("sans.ttf"));
    ASSERT_LT(font.size(), glyph::MAX_FONT_BYTES);
    font.resize(glyph::MAX_FONT_BYTES, 0); // trailing bytes no table points at
    r.put("/lib/max.ttf", std::string(font.begin(), font.end()));
    font.push_back(0);
    r.put("/lib/over.ttf", std::string(font.begin(), font.end()));
    r.put("/lib/empty.ttf", "");
    r.put("/lib/junk.ttf", "not a font at all");
    EXPECT_TRUE(glyph::load_slot(glyph::SLOT_SANS, "/lib/max.ttf"));
    EXPECT_TRUE(glyph::slot_loaded(glyph::SLOT_SANS));
    for (const char* bad : {"/lib/over.ttf", "/lib/empty.ttf", "/lib/junk.ttf", "/lib/none.ttf"}) {
        EXPECT_FALSE(glyph::load_slot(glyph::SLOT_MONO, bad)) << bad;
        EXPECT_FALSE(glyph::slot_loaded(glyph::SLOT_MONO)) << bad;
    }
    EXPECT_FALSE(glyph::load_slot(glyph::SLOT_COUNT, "/lib/max.ttf"));
}

} // namespace
