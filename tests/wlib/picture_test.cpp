// Paints a sheet of everything the software painter, the glyph cache and
// the icon module draw, through the paint strip band by band, presents it
// into a simulated window and writes the screenshot wlib-paint.png into the
// build directory. Text and icons come from the real font service.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/fontsvc.h"
#include "host/host.h"
#include "host/screen.h"
#include "host/wserver.h"
#include "runtime/kcall.h"
#include "runtime/lx.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "sys/wm.h"
#include "wlib/icon.h"
#include "wlib/wlib.h"

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

constexpr int WIN_W = 640, WIN_H = 480;
constexpr u32 BG = 0xF3F4F6, INK = 0x1F2937, ACCENT = 0x2563EB;

void text(u64 font, u64 size, u64 x, u64 baseline, const char* s, u32 colour) {
    wlib::text_draw(font, size, x, baseline, s, std::strlen(s), colour);
}

void logo(u64 s, u64 x, u64 y) {
    for (u64 j = 0; j < s; ++j) {
        for (u64 i = 0; i < s; ++i) {
            u64 argb = icon::logo_pixel(s, i, j);
            wlib::put_pixel(x + i, y + j,
                            wlib::blend(wlib::get_pixel(x + i, y + j), u32(argb & 0xFFFFFF), argb >> 24));
        }
    }
}

// A 32 x 32 app symbol: a rounded accent-role tile with a literal white bar
// and a muted-role dot; the top byte doubles as alpha for smooth drawing.
std::vector<std::uint8_t> app_symbol() {
    const u32 n = 32;
    std::vector<std::uint8_t> b(12 + 4 * n * n);
    std::memcpy(b.data(), "ZIMG", 4);
    std::memcpy(b.data() + 4, &n, 4);
    std::memcpy(b.data() + 8, &n, 4);
    for (u32 y = 0; y < n; ++y) {
        for (u32 x = 0; x < n; ++x) {
            int dx = int(x < 6 ? 6 - x : x > 25 ? x - 25 : 0), dy = int(y < 6 ? 6 - y : y > 25 ? y - 25 : 0);
            u32 v = 0;
            if (dx * dx + dy * dy <= 36) v = 0xFF2563EB; // opaque literal blue tile
            if (y >= 13 && y < 19 && x >= 7 && x < 25) v = 0xFFFFFFFF;
            if ((x - 16) * (x - 16) + (y - 24) * (y - 24) <= 4) v = 0xFFF59E0B;
            std::memcpy(b.data() + 12 + 4 * (y * n + x), &v, 4);
        }
    }
    return b;
}

// Everything on the sheet, in window coordinates; the caller has set the
// strip's origin and the clip of one band.
void sheet() {
    wlib::soft_fill_rect(0, 0, WIN_W, WIN_H, BG);
    // Shapes.
    wlib::soft_shadow(20, 20, 110, 60, 10, 40, 4, 0x000000);
    wlib::soft_round_rect(20, 20, 110, 60, 10, 0xFFFFFF);
    wlib::soft_round_rect_bordered(150, 20, 110, 60, 12, 3, ACCENT, 0xDBEAFE);
    wlib::soft_round_ring(280, 20, 110, 60, 30, 4, 0x10B981);
    wlib::soft_rect_outline(410, 20, 60, 60, INK);
    wlib::soft_round_rect(490, 20, 60, 60, 30, 0xEF4444); // a disc: the radius capped to 24
    wlib::soft_round_rect(570, 20, 50, 50, 2, 0xF59E0B);
    wlib::soft_divider(20, 95, 600, INK);
    // Text at UI scales 1 to 4 (15 pixels a scale), and the mono face.
    u64 base = 100;
    const char* lines[] = {"The quick brown fox jumps over the lazy dog \xE2\x80\x94 AVA 0123",
                           "Grumpy wizards make toxic brew \xE2\x80\x94 \xC3\x85VA",
                           "Quick fox \xE2\x80\x94 AVA 42", "Taskbar 12:45"};
    for (u64 scale = 1; scale <= 4; ++scale) {
        u64 size = 15 * scale;
        base += wlib::line_height(size);
        text(0, size, 20, base, lines[scale - 1], INK);
    }
    base += wlib::line_height(15) + 4;
    text(1, 15, 20, base, "mono: 0123456789 {}[] -> wlib::text_draw", 0x374151);
    // Icons of the tray at 16, 32 and 64 pixels.
    const u32 icons[] = {0xE000, 0xE001, 0xE002, 0xE004, 0xE010, 0xE011, 0xE012, 0xE013,
                         0xE020, 0xE021, 0xE022, 0xE023, 0xE024, 0xE025, 0xE028};
    u64 x = 20;
    for (u32 code : icons) {
        wlib::icon_glyph_draw_centered(code, x, 340, 24, 24, 16, INK);
        wlib::icon_glyph_draw_centered(code, x, 370, 36, 36, 32, ACCENT);
        x += 38;
    }
    wlib::icon_glyph_draw(0xE000, 580, 330, 48, 0x10B981);
    // Symbols: block-scaled at 1 and 2, smooth at 24; then the logo sizes.
    static const std::vector<std::uint8_t> sym = app_symbol();
    icon::symbol_draw_scaled(sym.data(), sym.size(), 20, 415, 1);
    icon::symbol_draw_scaled(sym.data(), sym.size(), 60, 415, 2);
    icon::symbol_draw_smooth(sym.data(), sym.size(), 130, 415, 24);
    u64 lx = 180;
    for (u64 s : {16, 24, 32, 48, 64}) {
        logo(s, lx, 412);
        lx += s + 12;
    }
    text(0, 15, 440, 470, "wlib software painter", 0x6B7280);
}

// Paints the sheet in bands of at most `band` rows and presents each.
void paint(std::uint64_t win, std::int64_t band) {
    for (std::int64_t top = 0; top < WIN_H; top += band) {
        std::int64_t rows = WIN_H - top < band ? WIN_H - top : band;
        screen::set_strip_origin_row(top);
        screen::set_clip(0, top, WIN_W, top + rows);
        sheet();
        ASSERT_FALSE(kcall::is_error(screen::present_rect(win, 0, top, WIN_W, rows)));
    }
}

std::vector<u32> window_pixels(std::uint64_t win) {
    std::vector<u32> v;
    for (int y = 0; y < WIN_H; ++y)
        for (int x = 0; x < WIN_W; ++x)
            v.push_back(host::wserver::pixel(win, x, y) & 0xFFFFFF);
    return v;
}

TEST(WlibPicture, SheetThroughTheStripIntoAWindow) {
    std::string root = std::string(TEST_DEMO_ROOT);
    if (!host::fontsvc::real_available()) GTEST_SKIP() << "built without FreeType";
    if (!std::filesystem::exists(root + "/lib/sans.ttf"))
        GTEST_SKIP() << "no fonts linked (scripts/link-fonts)";
    lx::set_root(root.c_str());
    host::set_root(root.c_str()); // where the font service reads its faces
    host::fontsvc::set_synthetic(false);
    host::screen::set_size(720, 560);
    ASSERT_TRUE(screen::init(false));
    std::int64_t id = kcall::call(wm::SYS_WINDOW_CREATE, wm::pack(40, 30), wm::pack(WIN_W, WIN_H),
                                  kcall::ptr("wlib paint"), 0, 0);
    ASSERT_GT(id, 0);
    auto win = std::uint64_t(id);
    ASSERT_LT(screen::strip_rows(), WIN_H); // the sheet takes two bands

    paint(win, screen::strip_rows());
    std::string path = std::string(TEST_BINARY_DIR) + "/wlib-paint.png";
    ASSERT_TRUE(host::screenshot(path.c_str()));
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
    std::vector<u32> wide = window_pixels(win);

    // Bands of another height give the same picture: nothing leaks past a
    // band's clip and nothing is missing at the seams.
    paint(win, 37);
    EXPECT_EQ(wide, window_pixels(win));

    // Real glyphs: text is inked, scales with the size, and kerns.
    const char* word = "Hamburgefonstiv";
    u64 n = std::strlen(word);
    u64 w1 = wlib::text_width(0, 15, word, n), w4 = wlib::text_width(0, 60, word, n);
    EXPECT_GT(w1, 60u);
    EXPECT_LT(w1, 160u);
    EXPECT_NEAR(double(w4), 4.0 * double(w1), 0.05 * 4.0 * double(w1));
    EXPECT_LT(wlib::glyph_kern(0, 60, 'A', 'V'), 0);
    EXPECT_GT(wlib::text_ascent(0, 15), 8u);
    EXPECT_LE(wlib::text_ascent(0, 15), 15u);
    int inked = 0;
    for (int y = 100; y < 120; ++y)
        for (int x = 20; x < 300; ++x)
            inked += wide[std::size_t(y) * WIN_W + std::size_t(x)] != BG;
    EXPECT_GT(inked, 200);
    // The icon face answers the status symbols at every UI scale's size.
    EXPECT_TRUE(wlib::icon_font_ready());
    for (u64 size : {16, 32, 48, 64})
        EXPECT_GT(wlib::icon_glyph_height(0xE000, size), size / 2) << size;
}

} // namespace
