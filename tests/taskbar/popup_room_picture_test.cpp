// Pictures for people to look at: each popup of the bar opened on a short
// screen at a large UI scale, drawn with the demo root's fonts as the
// window server shows it over the screen and the bar. Top row: as it
// opens; bottom row: turned by the wheel to its end.
// build/popups-1024x600-scale2.png and build/popups-1280x720-scale3.png
// hold the calendar, the tray popup with 8 items, the task view with 9
// windows, the notification centre with 8 notifications and quick
// settings. A few pixels are checked: the bar stays uncovered.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/services.h"
#include "paint_fixture.h"
#include "popups_fixture.h"
#include "sys/wm.h"
#include "taskbar/popups/tooltip.h"

namespace {

using namespace painttest;
using popuptest::Popup;

constexpr int GAP = 16;
constexpr u32 BACKDROP = 0x3A6EA5; // a desktop blue, neither the bar's nor a popup's
constexpr int ROWS = 2, ITEMS = 8, WINDOWS = 9, NOTES = 8;

class PopupPicture : public Bar {
  protected:
    void TearDown() override {
        popuptest::reset_all();
        Bar::TearDown();
    }

    // The machine with `windows` windows open and a sheet of `cols` columns.
    void boot(int w, int h, int scale, int windows = WINDOWS, int cols = popuptest::POPUPS) {
        start(w, h, scale);
        // The light scheme, whatever a test before this one left.
        theme::set_scheme(theme::MODE_LIGHT);
        bridge::load_palette();
        usual_tray();
        add_button("editor", "notes.txt - Editor", true);
        add_button("files", "Documents");
        paint_bar();
        const taskbar::Rect r = taskbar::window_rect();
        ASSERT_TRUE(zel::open_layer_window(0, 0, u64(r.w), u64(r.h), "Taskbar", wm::LAYER_TOP,
                                           {[](void*) {}, nullptr}));
        taskbar::set_window_id(zel::window_handle());
        std::string items;
        for (int i = 0; i < ITEMS; ++i)
            items += "app" + std::to_string(i) + "|1|Tray item " + std::to_string(i + 1) + "\n";
        root_.put(traypop::ITEMS_PATH, items);
        for (int i = 0; i < windows; ++i) {
            host::wserver::Other o;
            o.app = "app";
            o.title = "Window " + std::to_string(i + 1);
            host::wserver::open_other(o);
        }
        for (int i = 0; i < NOTES; ++i)
            host::notify::post(i == 2 ? 2 : 1, "Notification " + std::to_string(i + 1));
        ASSERT_TRUE(popuptest::make_all());
        sheet_w_ = cols * (w + GAP) + GAP;
        sheet_h_ = ROWS * (h + GAP) + GAP;
        sheet_.assign(std::size_t(sheet_w_) * std::size_t(sheet_h_), 0x202020);
    }

    // The screen as shown, into cell (col, row) of the sheet: the desktop,
    // the bar and the popup's window over them.
    void take(Popup p, int col, int row) {
        const int w = screen_w_, h = screen_h_;
        std::vector<u32> scr(std::size_t(w) * std::size_t(h), BACKDROP);
        const taskbar::Rect b = taskbar::bar_rect();
        for (int y = 0; y < b.h; ++y)
            for (int x = 0; x < b.w; ++x)
                scr[std::size_t((b.y + y) * w + b.x + x)] = px(u64(x), u64(y));
        const host::wserver::Info in = popuptest::window(p);
        const u64 handle = popuptest::handle(p);
        for (int y = 0; y < in.h; ++y)
            for (int x = 0; x < in.w; ++x) {
                const int sx = in.x + x, sy = in.y + y;
                if (sx >= 0 && sy >= 0 && sx < w && sy < h)
                    scr[std::size_t(sy * w + sx)] = host::wserver::pixel(handle, x, y) & 0xFFFFFF;
            }
        // A light popup: its window's ground near the corner.
        const u32 ground = host::wserver::pixel(handle, 2, 2) & 0xFFFFFF;
        EXPECT_GT(((ground >> 16 & 0xFF) * 30 + (ground >> 8 & 0xFF) * 59 + (ground & 0xFF) * 11) / 100, 180u)
            << "popup " << p;
        // The bar is still the bar's: its pixels on the screen are unchanged.
        for (int x = b.x; x < b.x + b.w; x += 7)
            EXPECT_EQ(px(u64(x - b.x), u64(b.h / 2)), scr[std::size_t((b.y + b.h / 2) * w + x)])
                << "popup " << p << " over the bar at x " << x;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                sheet_[std::size_t((GAP + row * (h + GAP) + y) * sheet_w_ + GAP + col * (w + GAP) + x)] =
                    scr[std::size_t(y * w + x)];
    }

    void picture(int w, int h, int scale, const char* name) {
        boot(w, h, scale);
        if (HasFatalFailure()) return;
        for (int i = 0; i < popuptest::POPUPS; ++i) {
            const Popup p = Popup(i);
            popuptest::toggle(p);
            take(p, i, 0);
            for (int turn = 0; turn < 40; ++turn)
                popuptest::wheel(p, -1, false);
            take(p, i, 1);
            popuptest::toggle(p);
        }
        const std::string path = std::string(TEST_BINARY_DIR) + "/" + name;
        EXPECT_TRUE(host::png::write(path.c_str(), sheet_.data(), sheet_w_, sheet_h_, sheet_w_));
    }

    std::vector<u32> sheet_;
    int sheet_w_ = 0, sheet_h_ = 0;
};

// Each turn of the wheel moves a cut popup's content and nothing else:
// inside the card, beside its scroll bar, the picture after the turn is
// the picture as opened moved up by the step: a row left partly hidden at
// the top shows what is in view of its plate, its text and its icon alike.
// build/scrolled-800x600-scale2.png and build/scrolled-1600x900-scale3.png
// hold every popup as opened (top) and after one turn (bottom).
class ScrolledPicture : public PopupPicture {
  protected:
    // A node at the content's far end, never above the view (a node there
    // has no place to read): the step is how far it went.
    static u64 marker(Popup p) {
        const u64 keys[popuptest::POPUPS] = {calpop::KEY_TODAY, traypop::KEY_OPTIONS + ITEMS - 1,
                                             taskview::ROW_KEY + WINDOWS - 1, notifc::CLEAR_KEY,
                                             qs::KEY_SETTINGS};
        return keys[p];
    }
    static i64 node_y(Popup p) {
        zel::select_window(popuptest::ops(p).slot());
        const u64 n = zel::find_node(std::uint32_t(marker(p)));
        const i64 y = n == zel::NONE ? 0 : zel::node_y(n);
        zel::select_window(0);
        return y;
    }
    // Two pixels alike. A text that crosses the window's edge is drawn
    // from its outline, one inside from the glyph cache: the two routes
    // differ by a few levels at the glyphs' edges, a missing glyph or plate
    // by far more.
    static bool near(u32 a, u32 b) {
        constexpr int ROUTE_SLACK = 24;
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > ROUTE_SLACK) return false;
        return true;
    }
    // The wheel turned over the popup, and the pointer then put on its
    // scroll bar, so that no control in the content shows a hover before
    // or after; a turn of 0 only puts the pointer there.
    static void turn(Popup p, int delta) {
        const host::wserver::Info in = popuptest::window(p);
        if (delta != 0) popuptest::wheel(p, delta, false);
        host::wserver::pointer_move(int(in.x + in.w - 3), int(in.y + in.h / 2));
        popuptest::poll(p);
        popuptest::poll(p);
    }
    static std::vector<u32> grab(Popup p, int* w, int* h) {
        const host::wserver::Info in = popuptest::window(p);
        const u64 handle = popuptest::handle(p);
        *w = int(in.w), *h = int(in.h);
        std::vector<u32> out(std::size_t(in.w) * std::size_t(in.h));
        for (int y = 0; y < in.h; ++y)
            for (int x = 0; x < in.w; ++x)
                out[std::size_t(y * in.w + x)] = host::wserver::pixel(handle, x, y) & 0xFFFFFF;
        return out;
    }

    // Pixels of the picture after the turns that differ from the opened
    // picture moved up by step, inside the card: left out are its rounded
    // corners, its rim and the strips of its scroll bars, whose thumbs
    // move. The first such pixel into *at.
    static int moved_wrong(const std::vector<u32>& before, const std::vector<u32>& after, int w, int h,
                           i64 step, int scale, std::string* at) {
        const int corner = 12 * scale, rim = 2 * scale, strip = 12 * scale;
        int wrong = 0;
        for (int y = rim; y + step < h - strip; ++y)
            for (int x = rim; x < w - strip; ++x) {
                const bool in_corner =
                    (x < corner || x >= w - corner) && (y < corner || y + step >= h - corner);
                if (in_corner ||
                    near(after[std::size_t(y * w + x)], before[std::size_t((y + step) * std::size_t(w) + x)]))
                    continue;
                if (wrong++ == 0) *at = std::to_string(x) + "," + std::to_string(y);
            }
        return wrong;
    }

    void shifted(int w, int h, int scale, const char* name) {
        boot(w, h, scale);
        if (HasFatalFailure()) return;
        // Turn by turn to the content's end: the turns leave rows of every
        // kind partly hidden at the top on the way.
        constexpr int MOST_TURNS = 12;
        for (int i = 0; i < popuptest::POPUPS; ++i) {
            const Popup p = Popup(i);
            SCOPED_TRACE(popuptest::ops(p).name);
            popuptest::toggle(p);
            turn(p, 0);
            int cw = 0, ch = 0;
            const std::vector<u32> before = grab(p, &cw, &ch);
            const i64 y0 = node_y(p);
            take(p, i, 0);
            i64 last = 0;
            for (int t = 1; t <= MOST_TURNS; ++t) {
                turn(p, -1);
                int cw1 = 0, ch1 = 0;
                const std::vector<u32> after = grab(p, &cw1, &ch1);
                const i64 step = y0 - node_y(p);
                if (t == 1) take(p, i, 1);
                ASSERT_EQ(cw, cw1);
                ASSERT_EQ(ch, ch1);
                ASSERT_LT(0, step) << "the popup is cut at " << w << "x" << h << " and scrolls";
                if (step == last) break; // at the end
                last = step;
                std::string at;
                EXPECT_EQ(0, moved_wrong(before, after, cw, ch, step, scale, &at))
                    << "pixels after " << t << " turns differ from the opened picture moved up by " << step
                    << ", the first at " << at;
            }
            popuptest::toggle(p);
        }
        const std::string path = std::string(TEST_BINARY_DIR) + "/" + name;
        EXPECT_TRUE(host::png::write(path.c_str(), sheet_.data(), sheet_w_, sheet_h_, sheet_w_));
    }
};

// The task view with 20 windows on a 1366 x 768 screen at scale 1, cut in
// height: its rows scroll up and down beside the scroll bar and keep their
// whole width, so it has no sideways bar, and a sideways turn of the wheel
// leaves every pixel as it was.
// build/taskview-1366x768-scale1.png: as opened (top) and turned to its
// end (bottom).
TEST_F(ScrolledPicture, TheTaskViewCutInHeightHasNoSidewaysBar) {
    constexpr int MANY = 20, TURNS = 40;
    const Popup p = popuptest::TASKVIEW;
    boot(1366, 768, 1, MANY, 1);
    if (HasFatalFailure()) return;
    popuptest::toggle(p);
    const taskbar::Rect room = taskbar::head_less_bar();
    const host::wserver::Info in = popuptest::window(p);
    ASSERT_EQ(room.h, in.h) << "cut in height";
    turn(p, 0);
    int w = 0, h = 0;
    const std::vector<u32> before = grab(p, &w, &h);
    take(p, 0, 0);
    popuptest::wheel(p, 1, true);
    turn(p, 0);
    int w1 = 0, h1 = 0;
    EXPECT_TRUE(before == grab(p, &w1, &h1)) << "a sideways turn moved the card";
    for (int t = 0; t < TURNS; ++t)
        popuptest::wheel(p, -1, false);
    turn(p, 0);
    take(p, 0, 1);
    popuptest::toggle(p);
    const std::string path = std::string(TEST_BINARY_DIR) + "/taskview-1366x768-scale1.png";
    EXPECT_TRUE(host::png::write(path.c_str(), sheet_.data(), sheet_w_, sheet_h_, sheet_w_));
}

TEST_F(ScrolledPicture, EveryTurnMovesTheContentAt800x600Scale2) {
    shifted(800, 600, 2, "scrolled-800x600-scale2.png");
}

TEST_F(ScrolledPicture, EveryTurnMovesTheContentAt1600x900Scale3) {
    shifted(1600, 900, 3, "scrolled-1600x900-scale3.png");
}

TEST_F(PopupPicture, ShortScreenAtScale2) {
    picture(1024, 600, 2, "popups-1024x600-scale2.png");
}

TEST_F(PopupPicture, WideScreenAtScale3) {
    picture(1280, 720, 3, "popups-1280x720-scale3.png");
}

// Pictures of the toast and of quick settings as the window server shows
// them over the desktop and the bar. build/toasts-1920x1080-scale1.png:
// the screen's top-right corner with a short toast (top) and a long one
// (bottom), each 12 pixels from the corner, the long one's text cut inside
// its inset. build/qs-monitor-above.png: the first monitor, which lies
// above the second, with its bar and quick settings standing on the bar.
class PlacedPicture : public Bar {
  protected:
    void TearDown() override {
        popuptest::reset_all();
        host::screen::reset();
        taskbar::g.screens = {};
        screen::set_override(0, 0, 0, 0);
        Bar::TearDown();
    }

    // The light scheme, the bar painted on its monitor (the whole screen
    // unless monitors are given; the first serves the bar) and its window
    // opened.
    void boot(int w, int h, std::initializer_list<popuptest::Box> monitors = {}) {
        start(w, h, 1);
        for (const popuptest::Box& m : monitors)
            ASSERT_TRUE(host::screen::add_monitor(int(m.x), int(m.y), int(m.w), int(m.h)));
        taskbar::head_select();
        theme::set_scheme(theme::MODE_LIGHT);
        bridge::load_palette();
        usual_tray();
        add_button("editor", "notes.txt - Editor", true);
        paint_bar();
        const taskbar::Rect r = taskbar::window_rect();
        ASSERT_TRUE(zel::open_layer_window(0, 0, u64(r.w), u64(r.h), "Taskbar", wm::LAYER_TOP,
                                           {[](void*) {}, nullptr}));
        taskbar::set_window_id(zel::window_handle());
    }

    // The screen rectangle m as shown: the desktop, the bar and a window.
    std::vector<u32> shown(const popuptest::Box& m, u64 handle) {
        std::vector<u32> out(std::size_t(m.w) * std::size_t(m.h), BACKDROP);
        const auto put = [&](i64 sx, i64 sy, u32 c) {
            if (sx >= m.x && sy >= m.y && sx < m.x + m.w && sy < m.y + m.h)
                out[std::size_t((sy - m.y) * m.w + (sx - m.x))] = c;
        };
        const taskbar::Rect b = taskbar::bar_rect();
        for (i64 y = 0; y < b.h; ++y)
            for (i64 x = 0; x < b.w; ++x)
                put(b.x + x, b.y + y, px(u64(x), u64(y)));
        const host::wserver::Info in = host::wserver::info(handle);
        for (int y = 0; y < in.h; ++y)
            for (int x = 0; x < in.w; ++x)
                put(in.x + x, in.y + y, host::wserver::pixel(handle, x, y) & 0xFFFFFF);
        return out;
    }
};

TEST_F(PlacedPicture, ToastsShortAndLongAtTheirCorner) {
    boot(1920, 1080);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tooltip::init());
    testing::internal::CaptureStdout();
    taskbar::geometry_apply();
    testing::internal::GetCapturedStdout();
    constexpr int CROP_W = 900, CROP_H = 80, MARGIN = 12, INSET = 10;
    const popuptest::Box crop{1920 - CROP_W, 0, CROP_W, CROP_H};
    const std::string long_text = "Backup finished: 1,204 files were copied to the network drive; "
                                  "3 were skipped as they are open";
    ASSERT_EQ(94u, long_text.size());
    std::vector<u32> sheet;
    for (const std::string& text : {std::string("Backup finished"), long_text}) {
        SCOPED_TRACE(text);
        testing::internal::CaptureStdout();
        taskbar::toast_show(text.c_str(), 1);
        testing::internal::GetCapturedStdout();
        zel::select_window(tooltip::toast_slot());
        const u64 handle = zel::window_handle();
        zel::select_window(0);
        const host::wserver::Info in = host::wserver::info(handle);
        EXPECT_EQ(1920 - MARGIN, in.x + in.w) << "12 pixels from the right edge";
        EXPECT_EQ(MARGIN, in.y);
        // No text in the inset at the toast's right: the bubble's ground
        // alone across the text's rows.
        const u32 ground = host::wserver::pixel(handle, in.w - INSET, in.h / 2) & 0xFFFFFF;
        u64 ink = 0;
        for (int y = in.h / 4; y < in.h - in.h / 4; ++y)
            for (int x = in.w - INSET; x < in.w - 1; ++x)
                ink += (host::wserver::pixel(handle, x, y) & 0xFFFFFF) != ground;
        EXPECT_EQ(0u, ink) << "text in the toast's right inset";
        const std::vector<u32> scr = shown(crop, handle);
        sheet.insert(sheet.end(), scr.begin(), scr.end());
        testing::internal::CaptureStdout();
        taskbar::toast_hide();
        testing::internal::GetCapturedStdout();
    }
    const std::string path = std::string(TEST_BINARY_DIR) + "/toasts-1920x1080-scale1.png";
    EXPECT_TRUE(host::png::write(path.c_str(), sheet.data(), CROP_W, 2 * CROP_H, CROP_W));
}

TEST_F(PlacedPicture, QuickSettingsOnAMonitorAboveThePrimary) {
    const popuptest::Box above{0, -1080, 1920, 1080};
    boot(1920, 1080, {above, {0, 0, 1920, 1080}});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(popuptest::make_all());
    popuptest::toggle(popuptest::QUICK);
    const host::wserver::Info in = popuptest::window(popuptest::QUICK);
    const taskbar::Rect bar = taskbar::bar_rect();
    ASSERT_EQ(above.y + above.h, bar.y + bar.h) << "the bar at the first monitor's bottom";
    constexpr int MARGIN = 4;
    EXPECT_EQ(bar.y - MARGIN, in.y + in.h) << "standing on the bar";
    EXPECT_EQ(above.x + above.w - MARGIN, in.x + in.w);
    const std::vector<u32> scr = shown(above, popuptest::handle(popuptest::QUICK));
    const std::string path = std::string(TEST_BINARY_DIR) + "/qs-monitor-above.png";
    EXPECT_TRUE(host::png::write(path.c_str(), scr.data(), int(above.w), int(above.h), int(above.w)));
}

} // namespace
