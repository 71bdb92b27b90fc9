#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "fixture.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "wlib/icon.h"
#include "wlib/wlib.h"

namespace {

using namespace wlibtest;
using Icons = Strip;

// A symbol in a heap block of exactly its bytes (a read past them is caught
// by the address sanitizer). `pixels` may hold fewer than w * h words: the
// header then claims more than the block holds.
struct Symbol {
    Symbol(u32 w, u32 h, const std::vector<u32>& pixels) {
        n = 12 + 4 * pixels.size();
        p.reset(new std::uint8_t[n]);
        std::memcpy(p.get(), "ZIMG", 4);
        std::memcpy(p.get() + 4, &w, 4);
        std::memcpy(p.get() + 8, &h, 4);
        std::memcpy(p.get() + 12, pixels.data(), 4 * pixels.size());
    }
    Symbol(u32 w, u32 h, u32 fill) : Symbol(w, h, std::vector<u32>(std::size_t(w) * h, fill)) {}
    void set(u32 w, u32 x, u32 y, u32 v) { std::memcpy(p.get() + 12 + 4 * (y * w + x), &v, 4); }
    std::unique_ptr<std::uint8_t[]> p;
    std::size_t n;
};

TEST_F(Icons, BlockScaledPixelKinds) {
    start(0x000000);
    Symbol s(4, 1, {0x00FF0000u, 0x03123456u, 0x07123456u, 0xFFABCDEFu});
    EXPECT_TRUE(icon::symbol_draw_scaled(s.p.get(), s.n, 10, 10, 1));
    EXPECT_EQ(0u, px(10, 10)); // transparent despite its colour bits
    EXPECT_EQ(u32(theme::colour(theme::ACCENT)), px(11, 10));
    EXPECT_EQ(u32(theme::colour(theme::WINDOW_TEXT)), px(12, 10));
    EXPECT_EQ(0xABCDEFu, px(13, 10));
    struct Role {
        u64 t;
        int slot;
    } roles[] = {{1, theme::WINDOW_TEXT},   {2, theme::TEXT_MUTED}, {3, theme::ACCENT},
                 {4, theme::FOCUS_RING},    {5, theme::PANEL_BG},   {6, theme::WINDOW_TEXT},
                 {0xFE, theme::WINDOW_TEXT}};
    for (const Role& r : roles)
        EXPECT_EQ(theme::colour(r.slot), icon::role_colour(r.t)) << r.t;
}

TEST_F(Icons, BlockScale) {
    start();
    Symbol s(2, 1, {0xFFFFFFFFu, 0});
    EXPECT_TRUE(icon::symbol_draw_scaled(s.p.get(), s.n, 0, 0, 12)); // held at 8
    EXPECT_EQ(64, count_not(0));
    EXPECT_EQ(0xFFFFFFu, px(7, 7));
    EXPECT_EQ(0u, px(8, 0));
    fill(0);
    EXPECT_TRUE(icon::symbol_draw_scaled(s.p.get(), s.n, 0, 0, 0)); // 0 means 1
    EXPECT_EQ(1, count_not(0));
    fill(0);
    EXPECT_TRUE(icon::symbol_draw_scaled(s.p.get(), s.n, 5, 5, 3));
    EXPECT_EQ(9, count_not(0));
    EXPECT_EQ(0xFFFFFFu, px(7, 7));
}

TEST_F(Icons, UiScaleDrawsAndMeasures) {
    start(0, 2);
    Symbol s(64, 64, 0u);
    s.set(64, 10, 5, 0xFF00FF00u);
    s.set(64, 20, 9, 0x02000000u);
    EXPECT_EQ(22u, icon::symbol_ink_width(s.p.get(), s.n)); // columns 10..20, times 2
    EXPECT_EQ(20u, icon::symbol_ink_left(s.p.get(), s.n));
    EXPECT_EQ(10u, icon::symbol_ink_top(s.p.get(), s.n));
    EXPECT_EQ(10u, icon::symbol_ink_height(s.p.get(), s.n));
    EXPECT_EQ(128u, icon::symbol_scaled_width(s.p.get(), s.n));
    EXPECT_TRUE(icon::symbol_draw(s.p.get(), s.n, 0, 0));
    EXPECT_EQ(2 * 4, count_not(0));
    EXPECT_EQ(0x00FF00u, px(21, 11));
    Symbol empty(8, 8, 0u);
    EXPECT_EQ(0u, icon::symbol_ink_width(empty.p.get(), empty.n));
}

TEST_F(Icons, TruncatedAndLyingHeaders) {
    start();
    Symbol ok(4, 4, 0xFFFFFFFFu);
    EXPECT_TRUE(icon::symbol_complete(ok.p.get(), ok.n));
    Symbol short_by_one(4, 4, std::vector<u32>(15, 0xFFFFFFFFu));
    Symbol lying(64, 64, std::vector<u32>(4, 0xFFFFFFFFu));
    Symbol huge(0xFFFFFFFFu, 0xFFFFFFFFu, std::vector<u32>(4, 0xFFFFFFFFu));
    Symbol zero(0, 4, std::vector<u32>(4, 0xFFFFFFFFu));
    Symbol wide(65, 1, std::vector<u32>(65, 0xFFFFFFFFu));
    for (Symbol* s : {&short_by_one, &lying, &huge, &zero, &wide}) {
        EXPECT_TRUE(icon::symbol_valid(s->p.get(), s->n));
        EXPECT_FALSE(icon::symbol_complete(s->p.get(), s->n));
        EXPECT_FALSE(icon::symbol_draw_scaled(s->p.get(), s->n, 0, 0, 1));
        EXPECT_FALSE(icon::symbol_draw_smooth(s->p.get(), s->n, 0, 0, 16));
        EXPECT_EQ(0u, icon::symbol_ink_width(s->p.get(), s->n));
        EXPECT_EQ(0u, icon::symbol_ink_top(s->p.get(), s->n));
    }
    EXPECT_EQ(0, count_not(0));
    // A header cut short, or no magic.
    EXPECT_FALSE(icon::symbol_valid(ok.p.get(), 11));
    EXPECT_EQ(0u, icon::symbol_width(ok.p.get(), 11));
    EXPECT_FALSE(icon::symbol_valid(nullptr, 100));
    ok.p[0] = 'X';
    EXPECT_FALSE(icon::symbol_valid(ok.p.get(), ok.n));
    EXPECT_EQ(0u, icon::symbol_height(ok.p.get(), ok.n));
}

TEST_F(Icons, SmoothAveragesAreas) {
    start();
    Symbol red(32, 32, 0xFFFF0000u);
    EXPECT_TRUE(icon::symbol_draw_smooth(red.p.get(), red.n, 0, 0, 16));
    EXPECT_EQ(16 * 16, count_not(0));
    EXPECT_EQ(0xFF0000u, px(15, 15));
    fill(0);
    // Half of every 2 x 2 block transparent: red at alpha 127 over black.
    Symbol half(32, 32, 0u);
    for (u32 y = 0; y < 32; ++y)
        for (u32 x = 0; x < 32; x += 2)
            half.set(32, x, y, 0xFFFF0000u);
    EXPECT_TRUE(icon::symbol_draw_smooth(half.p.get(), half.n, 0, 0, 16));
    EXPECT_EQ(0x7F0000u, px(3, 3));
    // Upscaling spreads a source pixel over several targets; a 3:2 ratio
    // weighs partial overlaps.
    fill(0);
    Symbol stripes(48, 32, 0u);
    for (u32 y = 0; y < 32; ++y)
        stripes.set(48, 0, y, 0xFF0000FFu);
    EXPECT_TRUE(icon::symbol_draw_smooth(stripes.p.get(), stripes.n, 0, 0, 32));
    // Target column 0 covers source columns 0 and half of 1: 2/3 of it blue.
    EXPECT_EQ(0x0000AAu, px(0, 0));
    EXPECT_EQ(0u, px(1, 0));
}

// A huge target size into a small clip works out only the clip's pixels.
TEST_F(Icons, SmoothIsCutToTheClip) {
    start();
    Symbol red(32, 32, 0xFFFF0000u);
    screen::set_clip(0, 0, 8, 8);
    EXPECT_TRUE(icon::symbol_draw_smooth(red.p.get(), red.n, 0, 0, u64(1) << 30));
    screen::set_clip(0, 0, W, H);
    EXPECT_EQ(64, count_not(0));
    EXPECT_EQ(0xFF0000u, px(7, 7));
    // Within a clip the pixels are the unclipped ones.
    Symbol stripes(48, 32, 0u);
    for (u32 y = 0; y < 32; ++y)
        stripes.set(48, 0, y, 0xFF0000FFu);
    fill(0);
    EXPECT_TRUE(icon::symbol_draw_smooth(stripes.p.get(), stripes.n, 3, 5, 32));
    const u32 whole = px(3, 5);
    fill(0);
    screen::set_clip(3, 5, 4, 6);
    EXPECT_TRUE(icon::symbol_draw_smooth(stripes.p.get(), stripes.n, 3, 5, 32));
    screen::set_clip(0, 0, W, H);
    EXPECT_EQ(whole, px(3, 5));
    EXPECT_EQ(1, count_not(0));
}

TEST_F(Icons, SmoothNeedsThirtyTwoToSixtyFour) {
    start();
    Symbol a(31, 40, 0xFFFFFFFFu), b(65, 64, 0xFFFFFFFFu), c(32, 64, 0xFFFFFFFFu);
    EXPECT_FALSE(icon::symbol_drawable(a.p.get(), a.n));
    EXPECT_FALSE(icon::symbol_drawable(b.p.get(), b.n));
    EXPECT_TRUE(icon::symbol_drawable(c.p.get(), c.n));
    EXPECT_FALSE(icon::symbol_draw_smooth(c.p.get(), c.n, 0, 0, 0));
    EXPECT_EQ(0, count_not(0));
}

TEST(IconStatic, RegistryDecidesWithoutReadingTheWord) {
    static const std::uint8_t builtin[12 + 4] = {'Z', 'I', 'M', 'G', 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0xFF};
    EXPECT_FALSE(icon::is_static_symbol(reinterpret_cast<u64>(builtin)));
    EXPECT_TRUE(icon::static_symbol_add(builtin, sizeof builtin));
    EXPECT_TRUE(icon::is_static_symbol(reinterpret_cast<u64>(builtin)));
    std::size_t len = 0;
    EXPECT_EQ(builtin, icon::static_symbol(reinterpret_cast<u64>(builtin), &len));
    EXPECT_EQ(sizeof builtin, len);
    // Colours are never taken for addresses (reading at them would crash).
    for (u64 colour : {u64(0), u64(0x00FF00), u64(0xFFFFFF), u64(0x5A494D47)})
        EXPECT_FALSE(icon::is_static_symbol(colour)) << colour;
    // A copy elsewhere with the same magic is no built-in image.
    std::uint8_t copy[sizeof builtin];
    std::memcpy(copy, builtin, sizeof copy);
    EXPECT_FALSE(icon::is_static_symbol(reinterpret_cast<u64>(copy)));
    const std::uint8_t junk[12] = {'N', 'O', 'P', 'E'};
    EXPECT_FALSE(icon::static_symbol_add(junk, sizeof junk));
}

TEST(IconLogo, SizesAndPixels) {
    struct Case {
        u64 px, size;
    } cases[] = {{0, 16},  {23, 16}, {24, 24}, {31, 24}, {32, 32},
                 {47, 32}, {48, 48}, {63, 48}, {64, 64}, {100, 64}};
    for (const Case& c : cases)
        EXPECT_EQ(c.size, icon::logo_size(c.px)) << c.px;
    EXPECT_EQ(0u, icon::logo_pixel(20, 0, 0));
    for (u64 s : {16, 24, 32, 48, 64}) {
        EXPECT_EQ(0u, icon::logo_pixel(s, s, 0));
        EXPECT_EQ(0u, icon::logo_pixel(s, 0, s));
        EXPECT_EQ(0u, icon::logo_pixel(s, 0, 0) >> 24) << s; // rounded corner: transparent
        u64 mid = icon::logo_pixel(s, s / 2, s / 2);
        EXPECT_EQ(0xFFu, mid >> 24) << s; // the tile is opaque inside
        EXPECT_EQ(0u, mid >> 32);
        // The panes are white.
        u64 pane = icon::logo_pixel(s, s * 23 / 64, s * 23 / 64);
        EXPECT_EQ(0xFFFFFFFFu, pane) << s;
        // Every size has soft edges.
        int partial = 0;
        for (u64 y = 0; y < s; ++y)
            for (u64 x = 0; x < s; ++x) {
                u64 a = icon::logo_pixel(s, x, y) >> 24;
                partial += a > 0 && a < 255;
            }
        EXPECT_GT(partial, 0) << s;
    }
}

// ---- icon-font glyphs (synthetic font 2: size x size boxes with a frame of
// coverage 32, which lies outside the ink box) ----

TEST_F(Icons, IconFontGlyphs) {
    start();
    EXPECT_TRUE(wlib::icon_font_ready());
    EXPECT_EQ(16u, wlib::icon_glyph_width(0xE000, 16));
    EXPECT_EQ(16u, wlib::icon_glyph_height(0xE000, 16));
    EXPECT_EQ(0u, wlib::icon_glyph_width('a', 16)); // no such glyph
    EXPECT_FALSE(wlib::icon_glyph_draw('a', 0, 0, 16, 0xFFFFFF));
    // Baseline at y + size: the box's top row at y.
    EXPECT_TRUE(wlib::icon_glyph_draw(0xE010, 10, 20, 16, 0xFFFFFF));
    EXPECT_EQ(grey(32), px(10, 20));
    EXPECT_EQ(0xFFFFFFu, px(11, 21));
    EXPECT_EQ(0u, px(10, 19));
    EXPECT_EQ(16 * 16, count_not(0));
}

TEST_F(Icons, IconGlyphCentring) {
    start();
    // Vertically: the bitmap's top row at y + (30 - 16) / 2.
    EXPECT_TRUE(wlib::icon_glyph_draw_vcentred(0xE001, 0, 0, 30, 16, 0xFFFFFF));
    EXPECT_EQ(0u, px(1, 6));
    EXPECT_EQ(grey(32), px(1, 7));
    EXPECT_EQ(0xFFFFFFu, px(1, 8));
    fill(0);
    // Both ways by the ink: 14 x 14 inside the frame, in a 40 x 40 box.
    EXPECT_TRUE(wlib::icon_glyph_draw_centered(0xE002, 50, 50, 40, 40, 16, 0xFFFFFF));
    EXPECT_EQ(0xFFFFFFu, px(63, 63));
    EXPECT_EQ(0xFFFFFFu, px(76, 76));
    EXPECT_EQ(grey(32), px(62, 63));
    EXPECT_EQ(grey(32), px(77, 77));
    EXPECT_EQ(0u, px(61, 63));
    // A box smaller than the ink puts the ink at its corner.
    fill(0);
    EXPECT_TRUE(wlib::icon_glyph_draw_centered(0xE002, 50, 50, 4, 4, 16, 0xFFFFFF));
    EXPECT_EQ(0xFFFFFFu, px(50, 50));
    EXPECT_EQ(grey(32), px(49, 49));
}

TEST_F(Icons, LargeIconsAtScaleFour) {
    start(0, 4);
    EXPECT_TRUE(wlib::icon_font_ready()); // U+E000 at 64 pixels: 4 KiB of coverage
    EXPECT_TRUE(wlib::icon_glyph_draw(0xE020, 0, 0, 64, 0xFFFFFF));
    EXPECT_EQ(64 * 64, count_not(0));
}

} // namespace
