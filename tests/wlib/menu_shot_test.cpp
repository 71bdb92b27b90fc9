// The popup menu over a simulated bar, in light and dark at UI scales 1
// and 2: build/wlib-menu.png. The UI scale is read once per process, so
// each panel is drawn by this program run again for that one panel
// (WLIB_MENU_PANEL=scale,mode,png); the main test puts the four together.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/png_read.h"
#include "host/fontsvc.h"
#include "host/host.h"
#include "host/png.h"
#include "host/screen.h"
#include "host/wserver.h"
#include "runtime/lx.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "sys/wm.h"
#include "wlib/wlib.h"

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

constexpr int PANEL_W = 400, PANEL_H = 240, BAR_H = 40;
constexpr const char* ITEMS = "Task manager\nTaskbar settings\nShow the desktop";

u64 g_scale = 1;

// The bar: its background, a start button, three task buttons with their
// running marks, one of them active, and the clock.
void paint_bar(u64 id) {
    const u64 s = g_scale, w = wlib::wd_get(id, wlib::D_W), h = wlib::wd_get(id, wlib::D_H);
    const u32 ink = u32(theme::colour(theme::TASKBAR_TEXT)), accent = u32(theme::colour(theme::ACCENT));
    wlib::fill_rect(0, 0, w, h, u32(theme::colour(theme::TASKBAR_BG)));
    wlib::draw_panel(6 * s, 4 * s, 32 * s, 32 * s, wlib::RADIUS_BUTTON, 0, accent, 0);
    for (u64 i = 0; i < 3; ++i) {
        u64 x = (46 + i * 40) * s;
        u32 face = u32(theme::colour(i == 1 ? theme::TASKBAR_ACTIVE : theme::BUTTON_FACE));
        wlib::draw_panel(x, 4 * s, 34 * s, 32 * s, wlib::RADIUS_BUTTON, 0, face,
                         u32(theme::colour(theme::BORDER)));
        wlib::draw_pill(x + 11 * s, 33 * s, 12 * s, 3 * s, accent);
    }
    const char* clock = "12:45";
    u64 tw = wlib::text_width_sized(clock, 5, theme::TEXT_BODY);
    u64 base = (h + wlib::text_ascent_sized(theme::TEXT_BODY)) / 2;
    wlib::draw_text_sized(w - tw - 12 * s, base, clock, 5, ink, theme::TEXT_BODY);
}

// One panel, drawn in a process of its own.
TEST(WlibMenuShot, Panel) {
    const char* panel = std::getenv("WLIB_MENU_PANEL");
    if (!panel) GTEST_SKIP() << "run by LightAndDarkAtScalesOneAndTwo";
    char mode[8] = {};
    char out[512] = {};
    ASSERT_EQ(3, std::sscanf(panel, "%lu,%7[a-z],%511s", &g_scale, mode, out));
    const u64 s = g_scale;
    std::string root = TEST_DEMO_ROOT;
    lx::set_root(root.c_str());
    host::set_root(root.c_str());
    host::fontsvc::set_synthetic(!host::fontsvc::real_available() ||
                                 !std::filesystem::exists(root + "/lib/sans.ttf"));
    host::screen::set_size(int(PANEL_W * s), int(PANEL_H * s));
    host::screen::set_ui_scale(int(s));
    ASSERT_TRUE(wlib::init(false, false));
    ASSERT_EQ(std::int64_t(s), screen::ui_scale());
    theme::set_scheme(std::strcmp(mode, "dark") == 0 ? theme::MODE_DARK : theme::MODE_LIGHT);

    const u64 sw = PANEL_W * s, sh = PANEL_H * s, bh = BAR_H * s;
    u64 bar = wlib::window_open_layered(0, sh - bh, sw, bh, "bar", wm::LAYER_TOP);
    ASSERT_LT(bar, wlib::MAXWIN);
    wm::set_strut(wlib::window_server_id(bar), wm::EDGE_BOTTOM, bh);
    wlib::region_create_column(bar, 0, 0, sw, bh, 0, 0);
    wlib::set_next_widget_size(sw, bh);
    wlib::widget_create(wlib::K_LABEL, 0, sw, bh, false);
    wlib::region_clear_current();
    wlib::set_widget_painter(wlib::K_LABEL, nullptr); // the bar paints instead of the label
    ASSERT_TRUE(wlib::set_widget_painter(wlib::K_LABEL, paint_bar));

    // A right click on the bar's empty middle: the menu opens above the
    // point, then moves up out of the bar's strip.
    const u64 px = 200 * s, py = sh - bh / 2;
    u64 menu = wlib::menu_open(0, px, py, ITEMS, 3);
    ASSERT_LT(menu, wlib::MAXWIN);
    const u64 mh = wlib::window_height(menu), mw = wlib::window_width(menu);
    EXPECT_EQ(sh - bh - (mh + wlib::MENU_WORK_GAP), wlib::win_get(menu, wlib::W_Y));
    wlib::menu_motion(10, 2 + wlib::menu_row_pitch() + 1); // the second row highlighted
    ASSERT_GT(wlib::paint_all_now(), 0u);

    const u64 id = wlib::window_server_id(menu);
    auto at = [&](u64 x, u64 y) { return host::wserver::pixel(id, int(x), int(y)) & 0xFFFFFF; };
    EXPECT_EQ(u32(theme::colour(theme::ACCENT)), at(0, mh / 2));
    // The face fills its window: the border runs into the window's corners.
    for (u64 c = 0; c < 4; ++c)
        EXPECT_EQ(u32(theme::colour(theme::ACCENT)), at(c & 1 ? mw - 1 : 0, c & 2 ? mh - 1 : 0))
            << "corner " << c;
    EXPECT_EQ(u32(theme::colour(theme::MENU_BG)), at(mw - 3, 2 + wlib::menu_row_pitch() / 2));
    EXPECT_EQ(u32(theme::colour(theme::SELECT_BG)), at(mw - 3, 2 + wlib::menu_row_pitch() * 3 / 2));
    EXPECT_EQ(u32(theme::colour(theme::TASKBAR_BG)),
              host::wserver::pixel(wlib::window_server_id(bar), int(sw / 2), int(bh / 8)) & 0xFFFFFF);
    ASSERT_TRUE(host::screenshot(out));
}

TEST(WlibMenuShot, LightAndDarkAtScalesOneAndTwo) {
    const std::string dir = std::string(TEST_BINARY_DIR);
    struct Panel {
        int scale;
        const char* mode;
        int x, y; // where it goes in the sheet
    } panels[] = {
        {1, "light", 0, 0}, {1, "dark", PANEL_W, 0}, {2, "light", 0, PANEL_H}, {2, "dark", 0, 3 * PANEL_H}};
    const int sheet_w = 2 * PANEL_W, sheet_h = 5 * PANEL_H;
    std::vector<u32> sheet(std::size_t(sheet_w) * sheet_h, 0x202020);
    std::vector<std::vector<u32>> shots;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const Panel& p : panels) {
        std::string png = dir + "/wlib-menu-" + std::to_string(p.scale) + p.mode + ".png";
        std::string log = png + ".log";
        std::string cmd = "WLIB_MENU_PANEL=" + std::to_string(p.scale) + "," + p.mode + "," + png + " " +
                          self + " --gtest_filter=WlibMenuShot.Panel > " + log + " 2>&1";
        int rc = std::system(cmd.c_str());
        std::ifstream f(log);
        std::stringstream text;
        text << f.rdbuf();
        std::filesystem::remove(log);
        ASSERT_EQ(0, rc) << text.str();
        std::vector<u32> px;
        int w = 0, h = 0;
        ASSERT_TRUE(testsupport::read_png(png, &px, &w, &h));
        std::filesystem::remove(png);
        ASSERT_EQ(PANEL_W * p.scale, w);
        ASSERT_EQ(PANEL_H * p.scale, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                sheet[std::size_t(p.y + y) * sheet_w + std::size_t(p.x + x)] = px[std::size_t(y) * w + x];
        shots.push_back(std::move(px));
    }
    // Light and dark differ where the menu stands (left of the pointer's x,
    // above the bar).
    auto at = [&](std::size_t i, int x, int y) {
        return shots[i][std::size_t(y) * PANEL_W + std::size_t(x)];
    };
    EXPECT_NE(at(0, 210, PANEL_H - BAR_H - 20), at(1, 210, PANEL_H - BAR_H - 20));
    std::string path = dir + "/wlib-menu.png";
    ASSERT_TRUE(host::png::write(path.c_str(), sheet.data(), sheet_w, sheet_h, sheet_w));
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

} // namespace
