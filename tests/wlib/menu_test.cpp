// The popup menu: where it opens, keys and pointer, closing, and how it is
// painted through the strip.
#include <gtest/gtest.h>

#include <string>

#include "core_fixture.h"
#include "host/screen.h"
#include "runtime/kcall.h"
#include "sys/theme.h"
#include "sys/wm.h"

namespace {

using namespace wlibtest;

class Menu : public Core {
  protected:
    static constexpr const char* ITEMS = "Open\nClose\nQuit";
    static u64 pitch() { return wlib::menu_row_pitch(); }
    static ws::Info server(u64 slot) { return ws::info(wlib::window_server_id(slot)); }
};

TEST_F(Menu, OpensInsideTheScreen) {
    start();
    const u64 w = wlib::menu_width_for(ITEMS, 3), h = wlib::menu_height_for(3);
    EXPECT_EQ(wlib::text_width(0, 15, "Close", 5) + 24, w);
    EXPECT_EQ(3 * pitch() + 4, h);
    struct Case {
        u64 x, y, want_x, want_y;
    } cases[] = {
        {100, 100, 100, 100},
        {100, SCREEN_H - 10, 100, SCREEN_H - 10 - (h + 4)}, // above the point
        {SCREEN_W - 10, 100, SCREEN_W - (w + 4), 100},
        {SCREEN_W - 10, 20, SCREEN_W - (w + 4), 20},
    };
    for (const Case& c : cases) {
        u64 slot = wlib::menu_open(0, c.x, c.y, ITEMS, 3);
        ASSERT_LT(slot, wlib::MAXWIN);
        ws::Info i = server(slot);
        EXPECT_EQ(int(c.want_x), i.x) << c.x << "," << c.y;
        EXPECT_EQ(int(c.want_y), i.y) << c.x << "," << c.y;
        EXPECT_EQ(int(w), i.w);
        EXPECT_EQ(int(h), i.h);
        EXPECT_FALSE(i.frame);
        EXPECT_EQ(int(wm::LAYER_MENU), i.layer);
        EXPECT_TRUE(i.takes_keys);
        EXPECT_FALSE(i.surface);
        EXPECT_EQ(wlib::MENU_PENDING, wlib::menu_result());
        wlib::menu_close();
    }
}

TEST_F(Menu, LongItemsAreNoWiderThanTheScreen) {
    start();
    std::string wide(400, 'x');
    u64 slot = wlib::menu_open(0, 500, 100, wide.c_str(), 1);
    ASSERT_LT(slot, wlib::MAXWIN);
    EXPECT_EQ(u64(SCREEN_W), wlib::window_width(slot));
    EXPECT_EQ(0, server(slot).x);
}

TEST_F(Menu, MovesUpOutOfABottomStrip) {
    start();
    wlib::set_shared_surfaces(true);
    u64 bar = wlib::window_open_layered(0, SCREEN_H - 40, SCREEN_W, 40, "bar", wm::LAYER_TOP);
    wlib::set_shared_surfaces(false);
    ASSERT_LT(bar, wlib::MAXWIN);
    ASSERT_FALSE(kcall::is_error(wm::set_strut(wlib::window_server_id(bar), wm::EDGE_BOTTOM, 40)));
    const u64 h = wlib::menu_height_for(3);
    // Fits on the screen below the point, but not in the work area: above it.
    u64 slot = wlib::menu_open(0, 300, 1000, ITEMS, 3);
    ASSERT_LT(slot, wlib::MAXWIN);
    EXPECT_EQ(int(1000 - (h + 8)), server(slot).y);
    EXPECT_EQ(1000 - (h + 8), wlib::win_get(slot, wlib::W_Y));
    EXPECT_EQ(300, server(slot).x);
    wlib::menu_close();
    // Well inside the work area: left where it is.
    slot = wlib::menu_open(0, 300, 500, ITEMS, 3);
    EXPECT_EQ(500, server(slot).y);
}

// The server's one work area leaves out the strips of the monitor that
// holds it: a menu on another monitor, below the primary or beside it and
// taller, stays at its point and is not pulled onto the primary.
TEST_F(Menu, AStripCountsOnlyOnItsMonitor) {
    start();
    ASSERT_TRUE(host::screen::add_monitor(0, 0, SCREEN_W, SCREEN_H));
    ASSERT_TRUE(host::screen::add_monitor(0, SCREEN_H, 1366, 768));
    ASSERT_TRUE(host::screen::add_monitor(SCREEN_W, 0, 1920, SCREEN_H + 120));
    wlib::set_shared_surfaces(true);
    const u64 bar = wlib::window_open_layered(0, SCREEN_H - 40, SCREEN_W, 40, "bar", wm::LAYER_TOP);
    wlib::set_shared_surfaces(false);
    ASSERT_LT(bar, wlib::MAXWIN);
    ASSERT_FALSE(kcall::is_error(wm::set_strut(wlib::window_server_id(bar), wm::EDGE_BOTTOM, 40)));
    const int h = int(wlib::menu_height_for(3));
    struct Case {
        i64 x, y;
        int want_y;
    } cases[] = {
        {300, SCREEN_H + 500, SCREEN_H + 500},          // below the primary
        {SCREEN_W + 300, SCREEN_H + 20, SCREEN_H + 20}, // beside it, past its bottom
        {300, SCREEN_H - 80, SCREEN_H - 80 - (h + 8)},  // on the primary: above its strip
    };
    for (const Case& c : cases) {
        const u64 slot = wlib::menu_open(0, c.x, c.y, ITEMS, 3);
        ASSERT_LT(slot, wlib::MAXWIN) << c.x << "," << c.y;
        EXPECT_EQ(c.want_y, server(slot).y) << c.x << "," << c.y;
        wlib::menu_close();
    }
    host::screen::reset();
}

// A monitor left of and above the primary one: the menu opens at the
// point asked for, negative as it is, and is kept on that monitor, not on
// the primary; a point past what the server takes opens none.
TEST_F(Menu, OpensOnTheMonitorItWasAskedOn) {
    start();
    ASSERT_TRUE(host::screen::add_monitor(0, 0, SCREEN_W, SCREEN_H));
    ASSERT_TRUE(host::screen::add_monitor(-1280, -200, 1280, 1024));
    const int w = int(wlib::menu_width_for(ITEMS, 3)), h = int(wlib::menu_height_for(3));
    struct Case {
        i64 x, y;
        int want_x, want_y;
    } cases[] = {
        {-1088, 300, -1088, 300},
        {-1088, -150, -1088, -150},
        {-10, 100, -(w + 4), 100},          // against the monitor's right edge, not at 0
        {-1200, 820, -1200, 820 - (h + 4)}, // above the point at the monitor's bottom
        {500, 100, 500, 100},               // the primary as before
    };
    for (const Case& c : cases) {
        const u64 slot = wlib::menu_open(0, c.x, c.y, ITEMS, 3);
        ASSERT_LT(slot, wlib::MAXWIN) << c.x << "," << c.y;
        EXPECT_EQ(c.want_x, server(slot).x) << c.x << "," << c.y;
        EXPECT_EQ(c.want_y, server(slot).y) << c.x << "," << c.y;
        wlib::menu_close();
    }
    EXPECT_EQ(wlib::MAXWIN, wlib::menu_open(0, -70000, 100, ITEMS, 3));
    host::screen::reset();
}

TEST_F(Menu, OneAtATimeAndTheSlotComesBack) {
    start();
    u64 first = wlib::menu_open(7, 10, 10, ITEMS, 3);
    ASSERT_LT(first, wlib::MAXWIN);
    u64 id = wlib::window_server_id(first);
    EXPECT_EQ(wlib::MAXWIN, wlib::menu_open(8, 50, 50, "Other", 1));
    EXPECT_EQ(first, wlib::menu_window());
    EXPECT_EQ(7u, wlib::win_get(first, wlib::W_OWNER));
    EXPECT_EQ(id, wlib::window_server_id(first));
    // The opening animation runs for the whole window.
    wlib::AnimSlot a = wlib::anim_slot(0);
    EXPECT_EQ(u64(wlib::ANIM_MENU_OPEN), a.what);
    EXPECT_EQ(first, a.window);
    EXPECT_EQ(wlib::MAXWD, a.widget);

    wlib::menu_set_result(1);
    wlib::menu_close();
    EXPECT_EQ(wlib::MAXWIN, wlib::menu_window());
    EXPECT_EQ(1u, wlib::menu_result()); // the result stays
    EXPECT_FALSE(ws::info(id).exists && !ws::info(id).closed);
    EXPECT_EQ(first, wlib::window_count()); // given back
    wlib::menu_close();                     // none open: nothing
    u64 again = wlib::menu_open(7, 10, 10, ITEMS, 3);
    EXPECT_EQ(first, again);
    EXPECT_EQ(wlib::MENU_PENDING, wlib::menu_result());
}

TEST_F(Menu, Keys) {
    start();
    EXPECT_FALSE(wlib::menu_key(wlib::KEY_DOWN)); // no menu
    struct Step {
        u64 key, row; // the highlighted row + 1 afterwards
        bool result;
        u64 value;
    } steps[] = {
        {wlib::KEY_ENTER, 0, false, 0}, // nothing highlighted
        {wlib::KEY_UP, 0, false, 0},
        {wlib::KEY_DOWN, 1, false, 0},
        {wlib::KEY_UP, 1, false, 0},
        {wlib::KEY_DOWN, 2, false, 0},
        {wlib::KEY_DOWN, 3, false, 0},
        {wlib::KEY_DOWN, 3, false, 0},
        {'x', 3, false, 0},
        {wlib::KEY_ENTER, 3, true, 2},
        {wlib::KEY_ESCAPE, 0, true, 0xFFFF},
    };
    u64 slot = wlib::menu_open(9, 10, 10, ITEMS, 3);
    for (const Step& s : steps) {
        wlib::result_reset();
        wlib::win_set(slot, wlib::W_DAMAGE_COUNT, 0);
        u64 before = wlib::win_get(slot, wlib::W_MENU_ROW);
        EXPECT_TRUE(wlib::menu_key(s.key));
        EXPECT_EQ(s.row, wlib::win_get(slot, wlib::W_MENU_ROW)) << s.key;
        bool moved = before != s.row && s.key != wlib::KEY_ESCAPE;
        EXPECT_EQ(moved ? 1u : 0u, wlib::win_get(slot, wlib::W_DAMAGE_COUNT)) << s.key;
        wlib::FrameResult r = wlib::frame_result();
        ASSERT_EQ(s.result ? 10u : 0u, r.widget_plus_1) << s.key;
        if (!s.result) continue;
        EXPECT_EQ(u64(wlib::RESULT_MENU), r.kind);
        EXPECT_EQ(s.value, r.value);
        EXPECT_EQ(slot, r.window);
    }
}

TEST_F(Menu, Pointer) {
    start();
    u64 slot = wlib::menu_open(4, 10, 10, ITEMS, 3);
    const u64 p = pitch();
    wlib::result_reset();
    wlib::menu_press(30, 1); // the strip above the first row
    wlib::menu_press(30, 2 + 3 * p);
    EXPECT_EQ(0u, wlib::frame_result().widget_plus_1);
    wlib::win_set(slot, wlib::W_DAMAGE_COUNT, 0);
    wlib::menu_motion(500, 2 + p); // any x counts
    EXPECT_EQ(2u, wlib::win_get(slot, wlib::W_MENU_ROW));
    EXPECT_EQ(1u, wlib::win_get(slot, wlib::W_DAMAGE_COUNT));
    wlib::win_set(slot, wlib::W_DAMAGE_COUNT, 0);
    wlib::menu_motion(5, 2 + p + p - 1); // the same row: nothing
    wlib::menu_motion(5, 0);
    wlib::menu_motion(5, 2 + 5 * p);
    EXPECT_EQ(0u, wlib::win_get(slot, wlib::W_DAMAGE_COUNT));
    EXPECT_EQ(2u, wlib::win_get(slot, wlib::W_MENU_ROW));
    wlib::menu_press(0, 2 + 2 * p);
    wlib::FrameResult r = wlib::frame_result();
    EXPECT_EQ(5u, r.widget_plus_1);
    EXPECT_EQ(2u, r.value);
    EXPECT_EQ(3u, wlib::win_get(slot, wlib::W_MENU_ROW));
}

TEST_F(Menu, PressesIgnoredWithoutHitTesting) {
    start({}, true);
    wlib::menu_open(4, 10, 10, ITEMS, 3);
    wlib::result_reset();
    wlib::menu_press(30, 2 + pitch());
    EXPECT_EQ(0u, wlib::frame_result().widget_plus_1);
}

// The painted menu as the server shows it: border, face and the highlight.
// The server shows a window opaque, so in every shape the face fills the
// window and the accent border runs along its edge, into the corners: a
// rounded face would leave its window's square corners around it.
TEST_F(Menu, FaceFillsItsWindowInEveryShape) {
    for (bool square : {false, true}) {
        root_.put("/etc/theme.conf", std::string("shape=t\n") + (square ? "aa_old=1\n" : ""));
        root_.put("/etc/shapes/t", "radius_window=8\nradius_input=0\n");
        start();
        theme::load(false);
        ASSERT_EQ(square ? 1u : 0u, theme::aa_old());
        u64 slot = wlib::menu_open(0, 100, 100, ITEMS, 3);
        wlib::menu_key(wlib::KEY_DOWN);
        wlib::menu_key(wlib::KEY_DOWN); // row 1
        ASSERT_GT(wlib::paint_all_now(), 0u);
        const u64 id = wlib::window_server_id(slot), w = wlib::window_width(slot),
                  h = wlib::window_height(slot);
        const u32 accent = u32(theme::colour(theme::ACCENT)), bg = u32(theme::colour(theme::MENU_BG));
        const u32 sel = u32(theme::colour(theme::SELECT_BG));
        auto px = [&](u64 x, u64 y) { return ws::pixel(id, int(x), int(y)) & 0xFFFFFF; };
        EXPECT_EQ(accent, px(0, h / 2));
        EXPECT_EQ(accent, px(w - 1, 1 + h / 2));
        EXPECT_EQ(accent, px(w / 2, 0));
        for (u64 c = 0; c < 4; ++c) {
            const u64 x = c & 1 ? w - 1 : 0, y = c & 2 ? h - 1 : 0;
            EXPECT_EQ(accent, px(x, y)) << square << " corner " << c;
            EXPECT_EQ(bg, px(c & 1 ? w - 2 : 1, c & 2 ? h - 2 : 1)) << square << " corner " << c;
        }
        EXPECT_EQ(bg, px(w / 2, 1));                   // above the rows
        EXPECT_EQ(sel, px(w - 3, 2 + pitch() + 2));    // the highlighted row, right of its text
        EXPECT_EQ(bg, px(w - 3, 2 + 2 * pitch() + 2)); // the next one is not
        wlib::reset();
    }
}

} // namespace
