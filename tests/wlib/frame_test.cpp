// The frame loop over the simulated window server: the event budget, the
// idle back-off on the virtual clock, closing windows, menu choices by
// frame and from outside a frame, the last result winning, resizes and the
// theme poll.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_fixture.h"
#include "host/clock.h"
#include "runtime/kcall.h"
#include "runtime/lx.h"
#include "sys/wm.h"

namespace {

using namespace wlibtest;

class Frame : public Core {
  protected:
    void SetUp() override {
        Core::SetUp();
        start();
    }
    // An ordinary window with one canvas over its client area, taking keys.
    u64 canvas_window(u64 x, u64 y, u64 w, u64 h, u64* canvas = nullptr) {
        u64 slot = wlib::window_create(x, y, w, h, "canvas", wlib::WIN_ORDINARY);
        EXPECT_LT(slot, wlib::MAXWIN);
        wlib::region_create_column(slot, 0, 0, w, h, 0, 0);
        wlib::set_next_widget_size(w, h);
        u64 id = wlib::canvas_create(nullptr, w, h);
        wlib::region_clear_current();
        wlib::window_set_takes_keys(slot, true);
        if (canvas) *canvas = id;
        return slot;
    }
    static u64 server(u64 slot) { return wlib::window_server_id(slot); }
    static i64 now_ns() { return host::clock::monotonic_ns(); }
    // Runs frames until one is quiet (the window's first paint is done).
    static void settle() {
        for (int i = 0; i < 10 && wlib::idle_count() == 0; ++i)
            wlib::run_frame();
    }
};

// A frame reads no more of a window's events than the canvas ring has room
// for (one entry kept for a lone Escape), so that none is dropped; the rest
// wait in the server. A ring nobody drains still takes one event a frame,
// so that a window is never stuck.
TEST_F(Frame, AtMost64EventsPerWindowPerFrame) {
    u64 canvas = 0;
    u64 slot = canvas_window(100, 100, 200, 100, &canvas);
    ws::key_bytes(std::string(100, 'k'));
    ASSERT_EQ(100u, ws::queued(server(slot)));
    EXPECT_EQ(wlib::MAXWD, wlib::run_frame());
    const u64 first = wlib::EVENT_SLOTS - 2;
    EXPECT_EQ(100u - first, ws::queued(server(slot)));
    EXPECT_EQ(first, wlib::event_count(canvas));
    for (wlib::CanvasEvent e{}; wlib::event_pop(canvas, &e);)
        ASSERT_EQ(u64('k'), e.value);
    wlib::run_frame();
    EXPECT_EQ(0u, ws::queued(server(slot)));
    EXPECT_EQ(100u - first, wlib::event_count(canvas));
    // Undrained: one event a frame.
    ws::key_bytes(std::string(100, 'k'));
    wlib::run_frame();
    const u64 left = ws::queued(server(slot));
    wlib::run_frame();
    EXPECT_EQ(left - 1, ws::queued(server(slot)));
}

TEST_F(Frame, IdleBackOffOnTheVirtualClock) {
    canvas_window(100, 100, 200, 100);
    settle();
    // Without idle sleep the loop only yields, however long it is quiet.
    for (int i = 0; i < 600; ++i) {
        i64 t = now_ns();
        wlib::run_frame();
        ASSERT_EQ(t, now_ns()) << "frame " << i;
    }
    // Allowed to sleep: 200 yields, 300 frames of 8 ms, then 40 ms each.
    ws::key_bytes("x"); // one event resets the count
    wlib::run_frame();
    ASSERT_EQ(0u, wlib::idle_count());
    wlib::set_idle_sleep(true);
    std::vector<i64> slept;
    for (int i = 1; i <= 520; ++i) {
        i64 t = now_ns();
        wlib::run_frame();
        slept.push_back((now_ns() - t) / 1000000);
    }
    EXPECT_EQ(0, slept[199]);  // quiet frame 200
    EXPECT_EQ(8, slept[200]);  // 201
    EXPECT_EQ(8, slept[499]);  // 500
    EXPECT_EQ(40, slept[500]); // 501
    i64 total = 0;
    for (i64 ms : slept)
        total += ms;
    EXPECT_EQ(300 * 8 + 20 * 40, total);
    ws::key_bytes("y");
    i64 t = now_ns();
    wlib::run_frame();
    EXPECT_EQ(t, now_ns());
    EXPECT_EQ(0u, wlib::idle_count());
}

TEST_F(Frame, ClosingAnOrdinaryWindowEndsTheLoop) {
    u64 a = canvas_window(100, 100, 200, 100);
    u64 b = canvas_window(400, 100, 200, 100);
    u64 b_id = server(b);
    const u64 menu = wlib::menu_open(5, 50, 50, "One\nTwo", 2);
    ASSERT_LT(menu, wlib::MAXWIN);
    // The server closing the menu only cancels it.
    ASSERT_TRUE(ws::close(server(menu)));
    EXPECT_EQ(wlib::MAXWD, wlib::run_frame());
    EXPECT_EQ(wlib::MENU_CANCELLED, wlib::menu_result());
    EXPECT_TRUE(wlib::windows_alive());
    EXPECT_EQ(menu, wlib::menu_window()); // recorded until menu_close
    EXPECT_EQ(0u, server(menu));
    wlib::menu_close();
    // The server closing an ordinary window ends the loop; its slot is dead
    // and later frames skip it.
    const u64 count = wlib::window_count();
    ASSERT_TRUE(ws::close(b_id));
    wlib::run_frame();
    EXPECT_FALSE(wlib::windows_alive());
    EXPECT_EQ(0u, server(b));
    EXPECT_NE(0u, server(a));
    EXPECT_EQ(count, wlib::window_count()); // the slot is not given back
    wlib::run_frame();
}

TEST_F(Frame, MenuChoicesBecomeTheFramesResult) {
    canvas_window(100, 100, 200, 100);
    struct Case {
        std::vector<const char*> keys;
        u64 returned, kind, value, menu_result;
    } cases[] = {
        {{"Down", "Down", "Enter"}, 9, wlib::RESULT_MENU, 1, 1},
        {{"Down", "Escape"}, wlib::MAXWD, wlib::RESULT_NONE, 0, wlib::MENU_CANCELLED},
        {{"Enter"}, wlib::MAXWD, wlib::RESULT_NONE, 0, wlib::MENU_PENDING}, // nothing highlighted
    };
    for (const Case& c : cases) {
        const u64 menu = wlib::menu_open(9, 50, 50, "One\nTwo\nThree", 3);
        ASSERT_LT(menu, wlib::MAXWIN);
        for (const char* k : c.keys)
            ws::key_bytes(ws::key_sequence(k)); // the menu takes the keys
        EXPECT_EQ(c.returned, wlib::run_frame()) << c.keys.back();
        EXPECT_EQ(c.kind, wlib::result_kind());
        EXPECT_EQ(c.value, wlib::frame_result().value);
        EXPECT_EQ(c.menu_result, wlib::menu_result());
        wlib::menu_close();
    }
    // A press on a row chooses it.
    const u64 menu = wlib::menu_open(9, 50, 50, "One\nTwo\nThree", 3);
    const ws::Info mi = ws::info(server(menu));
    ws::press(mi.x + 10, mi.y + 2 + int(wlib::menu_row_pitch() * 2) + 1, wlib::PTR_PRIMARY);
    EXPECT_EQ(9u, wlib::run_frame());
    EXPECT_EQ(2u, wlib::frame_result().value);
    EXPECT_EQ(wlib::MAXWIN, wlib::menu_window()); // the frame closed it
}

TEST_F(Frame, MenuKeysFromOutsideAFrameChooseAtOnce) {
    u64 bar = canvas_window(0, 1000, 1920, 40);
    wlib::set_current_window(bar);
    wlib::menu_open(3, 50, 50, "One\nTwo", 2);
    for (unsigned char b : ws::key_sequence("Down") + "\r")
        wlib::inject_key(b);
    EXPECT_EQ(0u, wlib::menu_result()); // chosen now
    EXPECT_EQ(3u, wlib::run_frame());   // and the next frame reports it
    EXPECT_EQ(wlib::RESULT_MENU, wlib::result_kind());
    EXPECT_EQ(0u, wlib::frame_result().value);
    EXPECT_EQ(wlib::MAXWIN, wlib::menu_window());
    EXPECT_EQ(wlib::MAXWD, wlib::run_frame()); // once

    // The caller may close the menu before the frame: still reported.
    wlib::menu_open(3, 50, 50, "One\nTwo", 2);
    for (unsigned char b : ws::key_sequence("Down") + ws::key_sequence("Down") + "\r")
        wlib::inject_key(b);
    ASSERT_EQ(1u, wlib::menu_result());
    wlib::menu_close();
    EXPECT_EQ(3u, wlib::run_frame());
    EXPECT_EQ(1u, wlib::frame_result().value);

    // A menu opened since starts afresh: the old choice is not reported.
    wlib::menu_open(3, 50, 50, "One\nTwo", 2);
    for (unsigned char b : ws::key_sequence("Down") + "\r")
        wlib::inject_key(b);
    wlib::menu_close();
    wlib::menu_open(3, 50, 50, "One\nTwo", 2);
    EXPECT_EQ(wlib::MAXWD, wlib::run_frame());
    EXPECT_EQ(wlib::MENU_PENDING, wlib::menu_result());

    // A lone ESC waits for the frame, which cancels the menu.
    wlib::inject_key(27);
    EXPECT_EQ(wlib::MENU_PENDING, wlib::menu_result());
    EXPECT_EQ(wlib::MAXWD, wlib::run_frame());
    EXPECT_EQ(wlib::MENU_CANCELLED, wlib::menu_result());
    wlib::menu_close();
}

// Widget input that reports a click for a button press and a toggle for a
// check box press.
void press_reports(u64 slot, u64 id, u64, u64, u64) {
    if (wlib::wd_get(id, wlib::D_KIND) == wlib::K_BUTTON)
        wlib::post_result(id, wlib::RESULT_CLICKED, 0, slot);
    if (wlib::wd_get(id, wlib::D_KIND) == wlib::K_CHECK) wlib::post_result(id, wlib::RESULT_TOGGLED, 1, slot);
}

TEST_F(Frame, TheLastResultOfAFrameWins) {
    const u64 slot = wlib::window_create(100, 100, 200, 100, "form", wlib::WIN_ORDINARY);
    wlib::region_create_column(slot, 0, 0, 200, 100, 0, 0);
    const u64 button = wlib::widget_create(wlib::K_BUTTON, 0, 200, 40, true);
    const u64 check = wlib::widget_create(wlib::K_CHECK, 0, 200, 40, true);
    wlib::region_clear_current();
    const wlib::WidgetInput calls{.press = press_reports};
    wlib::set_widget_input(&calls);
    const ws::Info i = ws::info(server(slot));
    const int cx = i.x + ws::CLIENT_X, cy = i.y + ws::CLIENT_Y;
    ws::press(cx + 10, cy + 10, wlib::PTR_PRIMARY);
    ws::release(cx + 10, cy + 10, wlib::PTR_PRIMARY);
    ws::press(cx + 10, cy + 50, wlib::PTR_PRIMARY);
    ws::release(cx + 10, cy + 50, wlib::PTR_PRIMARY);
    EXPECT_EQ(check, wlib::run_frame());
    EXPECT_EQ(wlib::RESULT_TOGGLED, wlib::result_kind());
    // The next frame starts without a result.
    EXPECT_EQ(wlib::MAXWD, wlib::run_frame());
    ws::press(cx + 10, cy + 10, wlib::PTR_PRIMARY);
    EXPECT_EQ(button, wlib::run_frame());
    wlib::set_widget_input(nullptr);
}

TEST_F(Frame, ServerResizeLaysOutAndCounts) {
    u64 canvas = 0;
    const u64 slot = canvas_window(100, 100, 200, 100, &canvas);
    wlib::region_set(0, wlib::R_W, 0); // the region follows the window's width
    ASSERT_TRUE(ws::server_resize(server(slot), 320, 120));
    const u64 before = wlib::resize_count();
    wlib::run_frame();
    EXPECT_EQ(320u, wlib::window_width(slot));
    EXPECT_EQ(120u, wlib::window_height(slot));
    EXPECT_EQ(before + 1, wlib::resize_count());
    EXPECT_EQ(200u, wlib::wd_get(canvas, wlib::D_W)); // its preferred width
}

TEST_F(Frame, TheServersGrabClampsAReleaseOutsideTheWindow) {
    u64 canvas = 0;
    const u64 slot = canvas_window(100, 100, 200, 100, &canvas);
    const ws::Info i = ws::info(server(slot));
    const int cx = i.x + ws::CLIENT_X, cy = i.y + ws::CLIENT_Y;
    ws::press(cx + 30, cy + 20, wlib::PTR_PRIMARY);
    ws::release(cx - 50, cy + 500, wlib::PTR_PRIMARY); // left of and below the window
    wlib::run_frame();
    wlib::CanvasEvent e{};
    while (wlib::event_pop(canvas, &e) && e.type != wlib::CE_RELEASE) {
    }
    EXPECT_EQ(wlib::CE_RELEASE, e.type);
    EXPECT_EQ(500u, e.value); // x held at 0, y as far as it went
    // The window's own resize comes back as no event.
    ASSERT_EQ(0, kcall::call(wm::SYS_WINDOW_RESIZE, server(slot), wm::pack(240, 90)));
    const u64 before = wlib::resize_count();
    wlib::run_frame();
    EXPECT_EQ(before, wlib::resize_count());
    EXPECT_EQ(0u, ws::queued(server(slot)));
}

TEST_F(Frame, ThemeChangeIsNoticedWithinTheStyleFilesRecheck) {
    use_shape("");
    const u64 a = canvas_window(100, 100, 200, 100), b = canvas_window(400, 100, 100, 50);
    settle();
    // Polls run at most every 250 ms; the style file is compared at most
    // every 500 ms, so a change shows within 500 ms of frames.
    for (int i = 0; i < 60; ++i) {
        wlib::periodic_refresh();
        lx::nanosleep(10 * 1000000);
    }
    root_.put("/etc/theme.conf", "shape=t\nmode=dark\n");
    const i64 t0 = now_ns();
    bool seen = false;
    while (!seen && now_ns() - t0 <= 2000 * 1000000ll) {
        seen = wlib::periodic_refresh();
        if (!seen) lx::nanosleep(10 * 1000000);
    }
    ASSERT_TRUE(seen);
    EXPECT_LE(now_ns() - t0, 500 * 1000000ll);
    for (u64 s : {a, b}) {
        ASSERT_EQ(1u, wlib::win_get(s, wlib::W_DAMAGE_COUNT));
        const wlib::DamageRect r = wlib::damage_rect(s, 0);
        EXPECT_EQ(0u, r.x0 + r.y0);
        EXPECT_EQ(wlib::window_width(s), r.x1);
        EXPECT_EQ(wlib::window_height(s), r.y1);
    }
    // No second poll within 250 ms.
    root_.put("/etc/theme.conf", "shape=t\nmode=light\n");
    EXPECT_FALSE(wlib::periodic_refresh());
}

TEST_F(Frame, ReaderActionsFromTheServerReachTheWidget) {
    const u64 slot = wlib::window_create(100, 100, 200, 100, "form", wlib::WIN_ORDINARY);
    wlib::region_create_column(slot, 0, 0, 200, 100, 0, 0);
    wlib::widget_create(wlib::K_LABEL, 0, 200, 40, false);
    const u64 button = wlib::widget_create(wlib::K_BUTTON, 0, 200, 40, true);
    wlib::region_clear_current();
    ASSERT_TRUE(ws::a11y_action(server(slot), button));
    EXPECT_EQ(button, wlib::run_frame());
    EXPECT_EQ(wlib::RESULT_CLICKED, wlib::result_kind());
    EXPECT_EQ(slot, wlib::frame_result().window);
}

} // namespace
