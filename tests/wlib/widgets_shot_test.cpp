// Every widget kind of the library in its states, light and dark at UI
// scales 1 and 2: build/wlib-widgets.png. The UI scale is read once per
// process, so each panel is drawn by this program run again for that one
// panel (WLIB_WIDGETS_PANEL=scale,mode,png); the main test puts the four
// together.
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
#include "zel/app/bridge.h"
#include "zel/text/glyph.h"

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

constexpr int PANEL_W = 640, PANEL_H = 450;

u64 g_s = 1;
u64 g_win = 0;
u64 g_list = 0;
u64 g_table = 0;

// A widget at a box given in logical pixels.
u64 put(u64 kind, const void* data, u64 x, u64 y, u64 w, u64 h, u64 flags = 0) {
    const u64 s = g_s;
    wlib::set_current_window(g_win);
    u64 id = wlib::widget_create(kind, reinterpret_cast<u64>(data), w * s, h * s, false);
    wlib::wd_set(id, wlib::D_X, x * s);
    wlib::wd_set(id, wlib::D_Y, y * s);
    wlib::wd_set(id, wlib::D_W, w * s);
    wlib::wd_set(id, wlib::D_H, h * s);
    wlib::wd_set(id, wlib::D_FLAGS, flags);
    return id;
}

// The data every panel shows; it lives as long as the panel.
struct Sheet {
    char field[32] = "Selected text";
    char secret[32] = "hunter2";
    char shown[32] = "open sesame";
    std::uint8_t list_bits[1] = {0x0A};
    std::uint8_t table_bits[1] = {0x05};
    u64 avatars[6] = {0xD13438, 0x107C10, 0x0078D4, 0xFFB900, 0x8764B8, 0x038387};
    u64 row_icons[4] = {};
    u64 widths[3] = {};
    u64 tile_a[wlib::TILE_STYLE_WORDS] = {};
    u64 tile_b[wlib::TILE_STYLE_WORDS] = {};
    u64 series_a[12] = {3, 5, 4, 8, 7, 9, 6, 10, 8, 11, 9, 12};
    u64 series_b[12] = {2, 3, 3, 4, 6, 5, 5, 7, 6, 6, 8, 7};
    u64 chart[wlib::CHART_WORDS] = {};
    std::vector<u32> image;
};

void build(Sheet& d) {
    using namespace wlib;
    const u64 s = g_s;
    // Labels.
    put(K_LABEL, "Plain label", 8, 6, 180, 20);
    put(K_LABEL, "A wrapping label whose text takes more than two lines of its box ends in dots", 200, 6, 200,
        40, F_WRAP);
    put(K_LABEL, "A label too long for its box is shortened", 410, 6, 220, 20);
    // Buttons: normal, hovered, pressed, disabled, accent, accent pressed, an icon.
    const char* names[] = {"Normal", "Hover", "Pressed", "Disabled", "Accent", "Pressed"};
    const u64 flags[] = {0, F_HOVERED, F_PRESSED, F_DISABLED, F_ACCENT, F_ACCENT | F_PRESSED};
    for (u64 i = 0; i < 6; ++i)
        put(K_BUTTON, names[i], 8 + i * 88, 50, 80, 28, flags[i]);
    u64 icon = put(K_BUTTON, nullptr, 536, 50, 40, 28);
    wd_set(icon, D_BUTTON_ICON, 0xE0A0);
    put(K_BUTTON, "OK", 584, 50, 48, 28, F_ACCENT | F_HOVERED);
    // Check boxes.
    put(K_CHECK, "Off", 8, 86, 100, 24);
    u64 on = put(K_CHECK, "On", 116, 86, 100, 24);
    wd_set(on, D_VALUE, 1);
    u64 dim = put(K_CHECK, "Disabled on", 224, 86, 140, 24, F_DISABLED);
    wd_set(dim, D_VALUE, 1);
    // Text fields: focused with a selection and the caret, a masked secret
    // field, a revealed one.
    u64 f = put(K_TEXT_FIELD, d.field, 8, 116, 200, 28, F_FOCUSABLE);
    wd_set(f, D_CAPACITY, sizeof d.field);
    wd_set(f, D_CARET, 9);
    wd_set(f, D_ANCHOR, 0);
    set_focus(f);
    u64 m = put(K_TEXT_FIELD, d.secret, 216, 116, 200, 28, F_SECRET | F_MASKED);
    wd_set(m, D_CAPACITY, sizeof d.secret);
    u64 r = put(K_TEXT_FIELD, d.shown, 424, 116, 208, 28, F_SECRET);
    wd_set(r, D_CAPACITY, sizeof d.shown);
    // A list with two-line rows, colour avatars, a selection of two rows.
    u64 l = put(K_LIST, "Inbox\t3 new\nDrafts\t2 drafts\nSent\nSpam\tnothing new\nArchive\nTrash", 8, 152,
                200, 150);
    g_list = l;
    wd_set(l, D_ROWS, 6);
    wd_set(l, D_VALUE, 1);
    wd_set(l, D_TWO_LINE, 1);
    wd_set(l, D_ROW_ARRAY, reinterpret_cast<u64>(d.avatars));
    wd_set(l, D_SEL_BITS, reinterpret_cast<u64>(d.list_bits));
    wd_set(l, D_SEL_SIZE, 6);
    // A table with row icons, widths, a current and a selected row; it is
    // also the drop target.
    for (u64& e : d.row_icons)
        e = ROW_ICON_FLAG | 0xE0A0;
    d.widths[0] = 110 * s;
    d.widths[1] = 60 * s;
    d.widths[2] = 60 * s;
    u64 t = put(K_TABLE,
                "Name\tSize\tKind\nreport.txt\t12 KB\ttext\nphoto-of-the-coast.png\t2 MB\timage\n"
                "notes.md\t1 KB\ttext\narchive.tar.gz\t40 MB\tarchive",
                216, 152, 250, 150);
    g_table = t;
    wd_set(t, D_ROWS, 5);
    wd_set(t, D_COLUMNS, 3);
    wd_set(t, D_ROW_ARRAY, reinterpret_cast<u64>(d.widths));
    wd_set(t, D_ROW_ICONS, reinterpret_cast<u64>(d.row_icons));
    wd_set(t, D_SEL_BITS, reinterpret_cast<u64>(d.table_bits));
    wd_set(t, D_SEL_SIZE, 4);
    wd_set(t, D_VALUE, 2);
    set_drop_highlight(t);
    // Tabs in two rows, the second selected; a scrollbar.
    u64 tabs = put(K_TABS, "General\nDisplay\nSound\nNetwork", 474, 152, 130, 70);
    wd_set(tabs, D_VALUE, 1);
    u64 sb = put(K_SCROLLBAR, nullptr, 612, 152, 20, 150);
    wd_set(sb, D_VALUE, 6);
    wd_set(sb, D_SB_TOTAL, 20);
    wd_set(sb, D_SB_VISIBLE, 5);
    // Choice and slider under the tabs.
    u64 ch = put(K_CHOICE, "Light\nDark\nAutomatic", 474, 230, 130, 28);
    wd_set(ch, D_VALUE, 2);
    u64 sl = put(K_SLIDER, "Vol", 474, 266, 158, 28);
    wd_set(sl, D_SLIDER_MAX, 100);
    wd_set(sl, D_VALUE, 40);
    // Menu bar with an open title, a separator.
    u64 mb = put(K_MENU_BAR, "File\nEdit\nView\nHelp", 8, 310, 300, 24);
    wd_set(mb, D_VALUE, 2);
    put(K_SEPARATOR, nullptr, 316, 318, 316, 8);
    // Tiles (chosen with a bottom bar, and a left bar with a centred mark),
    // a card, a chart and an image view.
    const u64 base[] = {0xF3F3F3, 0xFFFFFF, 0x0078D4, 0xFFFFFF, 0x333333, 0xC8C8C8,
                        0x202020, 0,        0xE1E1E1, 4,        3,        30};
    for (u64 i = 0; i < 12; ++i)
        d.tile_a[i] = d.tile_b[i] = base[i];
    d.tile_a[TS_TITLE] = reinterpret_cast<u64>("Light");
    d.tile_b[TS_BG] = 0x202020;
    d.tile_b[TS_WINDOW] = 0x2B2B2B;
    d.tile_b[TS_BAR] = 0x101010;
    d.tile_b[TS_CONTENT] = 0xE0E0E0;
    d.tile_b[TS_FRAME] = 0x505050;
    d.tile_b[TS_EDGE] = EDGE_LEFT;
    d.tile_b[TS_CENTRED] = 1;
    d.tile_b[TS_TITLE] = reinterpret_cast<u64>("Dark");
    u64 ta = put(K_TILE, nullptr, 8, 344, 150, 64);
    wd_set(ta, D_RECORD, reinterpret_cast<u64>(d.tile_a));
    wd_set(ta, D_VALUE, 1);
    u64 tb = put(K_TILE, nullptr, 166, 344, 150, 64);
    wd_set(tb, D_RECORD, reinterpret_cast<u64>(d.tile_b));
    put(K_CARD, nullptr, 328, 344, 90, 64);
    d.chart[CH_COUNT] = 12;
    d.chart[CH_DIVISOR] = 11;
    d.chart[CH_SERIES_A] = reinterpret_cast<u64>(d.series_a);
    d.chart[CH_SERIES_B] = reinterpret_cast<u64>(d.series_b);
    d.chart[CH_MAX] = 12;
    u64 c = put(K_CHART, nullptr, 428, 344, 110, 64);
    wd_set(c, D_RECORD, reinterpret_cast<u64>(d.chart));
    // An image of 40 x 24 with a transparent corner, turned a quarter, with
    // a selection.
    d.image.resize(40 * 24);
    for (u64 y = 0; y < 24; ++y)
        for (u64 x = 0; x < 40; ++x) {
            u32 a = x + y < 8 ? 0 : 255;
            d.image[y * 40 + x] = a << 24 | u32(x * 6) << 16 | u32(y * 10) << 8 | 0xA0;
        }
    u64 v = put(K_IMAGE, nullptr, 546, 344, 86, 64);
    wd_set(v, D_IMAGE_PIXELS, reinterpret_cast<u64>(d.image.data()));
    wd_set(v, D_IMAGE_W, 40);
    wd_set(v, D_IMAGE_H, 24);
    wd_set(v, D_IMAGE_ZOOM, 150 * s);
    wd_set(v, D_IMAGE_TURNS, 1);
    wd_set(v, D_IMAGE_MODE, IMAGE_MODE_SELECT);
    image_sel_start(4, 4);
    image_sel_end(16, 12);
}

// One panel, drawn in a process of its own.
TEST(WlibWidgetsShot, Panel) {
    const char* panel = std::getenv("WLIB_WIDGETS_PANEL");
    if (!panel) GTEST_SKIP() << "run by LightAndDarkAtScalesOneAndTwo";
    char mode[8] = {};
    char out[512] = {};
    ASSERT_EQ(3, std::sscanf(panel, "%lu,%7[a-z],%511s", &g_s, mode, out));
    const u64 s = g_s;
    std::string root = TEST_DEMO_ROOT;
    lx::set_root(root.c_str());
    host::set_root(root.c_str());
    host::fontsvc::set_synthetic(!host::fontsvc::real_available() ||
                                 !std::filesystem::exists(root + "/lib/sans.ttf"));
    host::screen::set_size(int(PANEL_W * s), int(PANEL_H * s));
    host::screen::set_ui_scale(int(s));
    // The toolkit's fonts and canvas, as its app module installs them.
    wlib::set_glyph_installer(glyph::install);
    ASSERT_TRUE(wlib::init(false, false));
    bridge::install();
    theme::set_scheme(std::strcmp(mode, "dark") == 0 ? theme::MODE_DARK : theme::MODE_LIGHT);
    g_win = wlib::window_open_layered(0, 0, PANEL_W * s, PANEL_H * s, "widgets", wm::LAYER_NORMAL);
    ASSERT_LT(g_win, wlib::MAXWIN);
    Sheet d;
    build(d);
    ASSERT_GT(wlib::paint_all_now(), 0u);
    // The drag ghost of a dragged row, over the table.
    wlib::ghost_open("report.txt", 300 * s, 250 * s);
    ASSERT_LT(wlib::ghost_window(), wlib::MAXWIN);

    const u64 id = wlib::window_server_id(g_win);
    auto at = [&](u64 x, u64 y) { return host::wserver::pixel(id, int(x * s), int(y * s)) & 0xFFFFFF; };
    const u64 pitch = wlib::list_row_pitch(g_list) / s;
    EXPECT_EQ(u32(theme::colour(theme::INPUT_BG)), at(8 + 180, 152 + 4));          // a row
    EXPECT_EQ(u32(theme::colour(theme::SELECT_BG)), at(8 + 180, 152 + 4 + pitch)); // the current row
    EXPECT_EQ(u32(theme::colour(theme::HEADER_BG)), at(216 + 245, 152 + 4));       // the table's header
    EXPECT_EQ(u32(theme::colour(theme::ACCENT)), at(216 + 125, 152));              // the drop outline
    // A long name stops short of the next column: the last pixels of its
    // column in its row (the second, neither current nor selected) are bare.
    const u64 column_end = wlib::wd_get(g_table, wlib::D_X) + 6 + wlib::column_width(g_table, 0);
    const u64 row_top = wlib::list_first_top(g_table) + wlib::list_pitch(g_table);
    const u32 row_bg = u32(theme::colour(theme::INPUT_BG));
    for (u64 y = row_top + 2; y + 2 < row_top + wlib::list_pitch(g_table); ++y)
        for (u64 x = column_end - 6 * s; x < column_end; ++x)
            ASSERT_EQ(row_bg, host::wserver::pixel(id, int(x), int(y)) & 0xFFFFFF) << x << "," << y;
    ASSERT_TRUE(host::screenshot(out));
    wlib::ghost_close();
}

TEST(WlibWidgetsShot, LightAndDarkAtScalesOneAndTwo) {
    const std::string dir = std::string(TEST_BINARY_DIR);
    struct Panel {
        int scale;
        const char* mode;
        int x, y; // where it goes in the sheet
    } panels[] = {{1, "light", 0, 0},
                  {1, "dark", PANEL_W, 0},
                  {2, "light", 0, PANEL_H},
                  {2, "dark", 2 * PANEL_W, PANEL_H}};
    const int sheet_w = 4 * PANEL_W, sheet_h = 3 * PANEL_H;
    std::vector<u32> sheet(std::size_t(sheet_w) * sheet_h, 0x202020);
    std::vector<std::vector<u32>> shots;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const Panel& p : panels) {
        std::string png = dir + "/wlib-widgets-" + std::to_string(p.scale) + p.mode + ".png";
        std::string log = png + ".log";
        std::string cmd = "WLIB_WIDGETS_PANEL=" + std::to_string(p.scale) + "," + p.mode + "," + png + " " +
                          self + " --gtest_filter=WlibWidgetsShot.Panel > " + log + " 2>&1";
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
    // Light and dark differ in the window's background.
    EXPECT_NE(shots[0][std::size_t(440) * PANEL_W + 630], shots[1][std::size_t(440) * PANEL_W + 630]);
    std::string path = dir + "/wlib-widgets.png";
    ASSERT_TRUE(host::png::write(path.c_str(), sheet.data(), sheet_w, sheet_h, sheet_w));
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

} // namespace
