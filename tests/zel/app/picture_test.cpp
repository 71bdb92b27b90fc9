// Paints one bar band through the bridge and the same band through the
// software painter (panels, pills, outlines, shadows, text, and a frosted
// card over a busy backdrop) and writes both, one above the other, as
// bridge-bar.png into the build directory.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../../wlib/fixture.h"
#include "host/fontsvc.h"
#include "host/png.h"
#include "host/screen.h"
#include "runtime/lx.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "wlib/wlib.h"
#include "zel/app/bridge.h"
#include "zel/draw/effect_frost.h"
#include "zel/draw/palette.h"
#include "zel/scene/uictx.h"

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

constexpr int BW = 960, BH = 48; // the bar band
constexpr int SCREEN_W = 960, SCREEN_H = 400;
constexpr int GAP = 16;        // between the two bars in the picture
constexpr u32 PAGE = 0xE5E7EB; // the picture's background
// The frosted card.
constexpr u64 CARD_X = 700, CARD_Y = 6, CARD_W = 170, CARD_H = 36, CARD_R = 10;

u32 slot(int s) {
    return u32(theme::colour(s));
}

void text(u64 x, u64 baseline, const char* s, u32 colour) {
    wlib::text_draw(wlib::FONT_UI, 13, x, baseline, s, std::strlen(s), colour);
}

// The busy backdrop under the card: slanted stripes of the accent ramp and
// a few dots, all through the calls the window library paints with.
void backdrop(const wlib::Bridge& b) {
    const u32 stripes[] = {0xF97316, 0x2563EB, 0x10B981, 0xE11D48, 0xFACC15, 0x7C3AED};
    for (u64 i = 0; i < 26; ++i) {
        u64 x = 640 + i * 12;
        for (u64 y = 0; y < BH; y += 4)
            b.fill_rect(x + y / 4, y, 7, 4, stripes[i % 6]);
    }
    for (u64 i = 0; i < 6; ++i)
        b.fill_round_rect(660 + i * 50, 8 + (i % 3) * 10, 18, 18, 9, 0xFFFFFF);
}

// One bar band; frost says whether the card may be frosted.
void bar(const wlib::Bridge& b, bool frost) {
    b.fill_panel_square(0, 0, BW, BH, slot(theme::TASKBAR_BG));
    b.hline(0, 0, BW, slot(theme::BORDER));
    // Start button and search field.
    b.soft_shadow(8, 8, 32, 32, 8, 40, 3, slot(theme::SHADOW));
    b.fill_panel(8, 8, 32, 32, 8, slot(theme::ACCENT), 0, 0);
    b.fill_round_rect(18, 18, 12, 12, 3, 0xFFFFFF);
    b.framed_round_rect(52, 9, 150, 30, 15, 1, slot(theme::INPUT_BORDER), slot(theme::INPUT_BG));
    text(68, 29, "Search", slot(theme::TEXT_MUTED));
    // Task buttons with running pills; the second is the active one.
    const char* names[] = {"Files", "Terminal", "Mail", "Notes"};
    for (u64 i = 0; i < 4; ++i) {
        u64 x = 214 + i * 104;
        bool active = i == 1;
        b.fill_panel(x, 6, 96, 36, 6, slot(active ? theme::BUTTON_PRESSED : theme::BUTTON_FACE),
                     slot(theme::BORDER), 1);
        b.fill_round_rect(x + 8, 14, 20, 20, 5, slot(theme::ACCENT));
        text(x + 34, 29, names[i], slot(theme::TASKBAR_TEXT));
        u64 pill = active ? 28 : 10;
        b.fill_panel(x + 48 - pill / 2, 39, pill, 3, 1, slot(theme::ACCENT), 0, 0);
    }
    b.vline(634, 10, 28, slot(theme::BORDER));
    backdrop(b);
    // The card: frosted glass, else its plain background.
    const uictx::UiContext* ui = bridge::window_ui_context();
    bool frosted = frost && effect::frost_backdrop(ui->painter, ui->palette, 0, 0, CARD_X, CARD_Y, CARD_W,
                                                   CARD_H, CARD_R);
    if (frosted)
        b.round_outline(CARD_X, CARD_Y, CARD_W, CARD_H, CARD_R, 1, slot(theme::BORDER));
    else
        b.fill_panel(CARD_X, CARD_Y, CARD_W, CARD_H, CARD_R, slot(theme::PANEL_BG), slot(theme::BORDER), 1);
    text(CARD_X + 14, 29, "12:45  Fri 14 Dec", slot(theme::TASKBAR_TEXT));
    // Tray: pills, a bevel, a ring.
    b.fill_panel(884, 12, 24, 24, 12, slot(theme::SUCCESS), 0, 0);
    b.stroke_round_rect(914, 12, 24, 24, 12, 2, slot(theme::WARNING));
    b.bevel(942, 12, 12, 24, 0xFFFFFF, slot(theme::BORDER), false);
    b.rect_outline(943, 13, 10, 22, slot(theme::SELECT_BG));
    b.pixel(947, 24, slot(theme::DANGER));
}

std::vector<u32> paint(const wlib::Bridge& b, bool frost) {
    screen::set_strip_origin_row(0);
    screen::set_clip(0, 0, BW, BH);
    bar(b, frost);
    const u32* strip = screen::strip_pixels();
    const auto stride = std::size_t(screen::strip_stride());
    std::vector<u32> out(std::size_t(BW) * BH);
    for (int y = 0; y < BH; ++y)
        for (int x = 0; x < BW; ++x)
            out[std::size_t(y) * BW + x] = strip[y * stride + std::size_t(x)] & 0xFFFFFF;
    return out;
}

TEST(BridgePicture, BarThroughBridgeAndSoftwarePainter) {
    const std::string root = std::string(TEST_DEMO_ROOT);
    lx::set_root(root.c_str());
    // Real glyphs when the demo root has its fonts; boxes otherwise.
    host::fontsvc::set_synthetic(!host::fontsvc::real_available() ||
                                 !std::filesystem::exists(root + "/lib/sans.ttf"));
    host::screen::set_size(SCREEN_W, SCREEN_H);
    if (!screen::init(false)) FAIL() << "no screen";
    screen::requery();
    theme::load(false);
    ASSERT_GE(screen::strip_stride(), BW);
    ASSERT_GE(screen::strip_rows(), BH);

    bridge::install();
    ASSERT_TRUE(bridge::ensure_ready());
    bridge::load_palette();
    palette::Palette* pal = bridge::palette();
    const auto level = pal->metrics[palette::effects_level];
    pal->metrics[palette::effects_level] = 2;
    std::vector<u32> vector = paint(wlib::bridge(), true);
    pal->metrics[palette::effects_level] = level;
    wlib::set_bridge(nullptr);
    std::vector<u32> soft = paint(wlib::bridge(), false);
    // Back to the window library fixture's screen for the tests after this one.
    host::screen::set_size(wlibtest::W, wlibtest::H);
    screen::requery();

    std::vector<u32> sheet(std::size_t(BW) * (2 * BH + 3 * GAP), PAGE);
    for (int y = 0; y < BH; ++y) {
        std::memcpy(&sheet[std::size_t(GAP + y) * BW], &vector[std::size_t(y) * BW], BW * 4);
        std::memcpy(&sheet[std::size_t(2 * GAP + BH + y) * BW], &soft[std::size_t(y) * BW], BW * 4);
    }
    const std::string path = std::string(TEST_BINARY_DIR) + "/bridge-bar.png";
    ASSERT_TRUE(host::png::write(path.c_str(), sheet.data(), BW, 2 * BH + 3 * GAP, BW));

    auto at = [](const std::vector<u32>& v, int x, int y) { return v[std::size_t(y) * BW + x]; };
    // The bar's own colours come out as the theme names them, both ways.
    for (const auto* v : {&vector, &soft}) {
        EXPECT_EQ(slot(theme::TASKBAR_BG), at(*v, 628, 30));
        EXPECT_EQ(slot(theme::ACCENT), at(*v, 11, 24));
        EXPECT_EQ(slot(theme::BUTTON_PRESSED), at(*v, 318 + 90, 20));
        EXPECT_EQ(slot(theme::SUCCESS), at(*v, 896, 24));
    }
    // The plain card is one colour inside; the frosted one lets the stripes
    // through, softened.
    int differ = 0;
    u32 first = at(vector, int(CARD_X) + 4, 10);
    for (int x = int(CARD_X) + 4; x < int(CARD_X + CARD_W) - 4; ++x) {
        EXPECT_EQ(slot(theme::PANEL_BG), at(soft, x, 10));
        differ += at(vector, x, 10) != first;
    }
    EXPECT_GT(differ, 20);
}

} // namespace
