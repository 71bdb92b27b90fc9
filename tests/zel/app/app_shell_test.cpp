// The app shell: opening with its trace lines, polling the canvas's
// events, following the window's size, double-buffered presents and the
// server markers.
#include <cstring>
#include <vector>

#include "app_fixture.h"
#include "runtime/lx.h"

namespace {

using namespace apptest;

class Shell : public App {
  protected:
    void open(u64 w = 640, u64 h = 48) {
        ASSERT_TRUE(zel::init_once());
        ASSERT_TRUE(app::open_layered(0, 1032, w, h, "bar", LAYER_TOP));
    }
    static u32 at(u64 x, u64 y) { return app::pixels()[y * app::width() + x]; }
    static u64 marked() {
        u64 n = 0;
        for (u64 i = 0; i < app::width() * app::height(); ++i)
            n += (app::pixels()[i] >> 24) == 1;
        return n;
    }
    static void fill(u32 colour) {
        for (u64 i = 0; i < app::width() * app::height(); ++i)
            app::pixels()[i] = colour;
    }
};

TEST_F(Shell, OpeningBindsTheWholeClientAreaAndSaysSo) {
    ASSERT_TRUE(zel::init_once());
    capture();
    ASSERT_TRUE(app::open_layered(0, 1032, 640, 48, "bar", LAYER_TOP));
    EXPECT_EQ("zelapp: canvas w=640 h=48\n", captured());
    EXPECT_LT(app::window_id(), wlib::MAXWIN);
    EXPECT_TRUE(app::opened_with_layer());
    EXPECT_EQ(640u, app::width());
    EXPECT_EQ(48u, app::height());
    // The canvas paints into the window's shared surface and has the focus.
    EXPECT_EQ(reinterpret_cast<u64>(app::pixels()), wlib::window_surface(app::window_id()));
    EXPECT_EQ(app::canvas_widget() + 1, wlib::focus());
    EXPECT_EQ(640u, wlib::wd_get(app::canvas_widget(), wlib::D_CANVAS_W));
    EXPECT_EQ(app::NO_DIFF, app::changed_words());
}

TEST_F(Shell, RefusedWindowBindsNothingAndWritesNothing) {
    ASSERT_TRUE(zel::init_once());
    ws::switches().create_fails = true;
    capture();
    EXPECT_FALSE(app::open_layered(0, 1032, 640, 48, "bar", LAYER_TOP));
    EXPECT_EQ("", captured());
    EXPECT_EQ(app::NO_INDEX, app::window_id());
    EXPECT_EQ(nullptr, app::pixels());
}

TEST_F(Shell, RefusedCanvasDestroysTheWindowItMade) {
    // Without the window library started the drawing core has no strip and
    // refuses the buffer.
    if (bridge::started()) GTEST_SKIP() << "the drawing core started earlier in this process";
    capture();
    EXPECT_FALSE(app::open_layered(0, 1032, 640, 48, "bar", LAYER_TOP));
    EXPECT_EQ("zelapp: zEl refused the canvas (bind)\n", captured());
    EXPECT_EQ(0u, wlib::window_server_id(0));
    EXPECT_EQ(app::NO_INDEX, app::window_id());
}

TEST_F(Shell, PollOutsideAFrameRunsOneLibraryFrameFirst) {
    open();
    const u64 idle = wlib::idle_count();
    app::AppEvent ev{};
    EXPECT_FALSE(app::poll_event(&ev));
    EXPECT_EQ(idle + 1, wlib::idle_count());
    EXPECT_EQ(u64(app::EV_NONE), ev.kind);
    // With an event queued, or inside a frame, no library frame runs.
    push(wlib::CE_PRESS, 5, 6, 1);
    EXPECT_TRUE(app::poll_event(&ev));
    app::set_in_frame(1);
    EXPECT_FALSE(app::poll_event(&ev));
    app::set_in_frame(0);
    EXPECT_EQ(idle + 1, wlib::idle_count());
}

TEST_F(Shell, CanvasEventsBecomeAppEvents) {
    open();
    app::set_in_frame(1);
    push(wlib::CE_PRESS, 10, 20, 3);
    push(wlib::CE_KEY, 0, 0);
    wlib::event_push(app::canvas_widget(), wlib::CE_KEY, 'a', 0);
    push(wlib::CE_RELEASE, 11, 21, 0);
    push(wlib::CE_MOTION, 12, 22, 1);
    push(wlib::CE_WHEEL, 13, 23, 0xFFFE);
    push(wlib::CE_WHEEL2, 14, 24, 3);
    struct Row {
        u64 kind, key;
        i64 x, y, flags;
    } want[] = {
        {app::EV_DOWN, 0, 10, 20, 3},     {app::EV_KEY, 0, 10, 20, 3}, // a key leaves x, y and flags alone
        {app::EV_KEY, 'a', 10, 20, 3},    {app::EV_UP, 'a', 11, 21, 0},      {app::EV_MOTION, 'a', 12, 22, 1},
        {app::EV_WHEEL, 'a', 13, 23, -2}, {app::EV_WHEEL_H, 'a', 14, 24, 3},
    };
    app::AppEvent ev{};
    for (const Row& r : want) {
        ASSERT_TRUE(app::poll_event(&ev));
        EXPECT_EQ(r.kind, ev.kind);
        EXPECT_EQ(r.key, ev.key);
        EXPECT_EQ(r.x, ev.x);
        EXPECT_EQ(r.y, ev.y);
        EXPECT_EQ(r.flags, ev.flags);
    }
    EXPECT_FALSE(app::poll_event(&ev));
    EXPECT_EQ(u64(app::EV_NONE), ev.kind);
    // A queued drop comes first inside a frame.
    app::queue_drop(7, 8);
    push(wlib::CE_PRESS, 1, 1, 1);
    ASSERT_TRUE(app::poll_event(&ev));
    EXPECT_EQ(u64(app::EV_DROP), ev.kind);
    EXPECT_EQ(7, ev.x);
    EXPECT_EQ(0, ev.flags);
    ASSERT_TRUE(app::poll_event(&ev));
    EXPECT_EQ(u64(app::EV_DOWN), ev.kind);
    app::set_in_frame(0);
}

TEST_F(Shell, FollowingTheWindowSize) {
    open();
    u32* before = app::pixels();
    EXPECT_FALSE(app::follow_window_size()); // same size, surface accepted
    EXPECT_EQ(before, app::pixels());
    wlib::window_resized(app::window_id(), 15, 48);
    EXPECT_FALSE(app::follow_window_size());
    wlib::window_resized(app::window_id(), 100, 7);
    EXPECT_FALSE(app::follow_window_size());
    EXPECT_EQ(640u, app::width());
    ASSERT_TRUE(zel::resize_window(800, 60));
    EXPECT_TRUE(app::follow_window_size());
    EXPECT_EQ(800u, app::width());
    EXPECT_EQ(60u, app::height());
    EXPECT_EQ(reinterpret_cast<u64>(app::pixels()), wlib::window_surface(app::window_id()));
    EXPECT_EQ(800u, wlib::wd_get(app::canvas_widget(), wlib::D_CANVAS_W));
    EXPECT_FALSE(app::follow_window_size());
}

TEST_F(Shell, DoubleBufferedPresentDamagesWhatChanged) {
    app::set_double_buffered(true);
    open(64, 32);
    const u32* front = reinterpret_cast<const u32*>(wlib::window_surface(app::window_id()));
    ASSERT_NE(nullptr, front);
    ASSERT_NE(front, app::pixels());
    app::present();
    EXPECT_EQ(0u, app::changed_words());
    // Only the first 8 bytes of row 3.
    app::pixels()[3 * 64] = 0x123456;
    app::pixels()[3 * 64 + 1] = 0x123456;
    app::present();
    EXPECT_EQ(1u, app::changed_words());
    app::DamageSpan d = app::last_damage();
    EXPECT_EQ(0u, d.x0);
    EXPECT_EQ(3u, d.y0);
    EXPECT_EQ(2u, d.x1);
    EXPECT_EQ(4u, d.y1);
    EXPECT_EQ(0x123456u, front[3 * 64 + 1]);
    // After a resize the present is whole even without a change.
    ASSERT_TRUE(zel::resize_window(80, 40));
    ASSERT_TRUE(app::follow_window_size());
    app::present();
    EXPECT_EQ(1u, app::changed_words());
    d = app::last_damage();
    EXPECT_EQ(80u, d.x1);
    EXPECT_EQ(40u, d.y1);
}

TEST_F(Shell, DoubleBufferedResizeTheServerRefuses) {
    app::set_double_buffered(true);
    open(64, 32);
    u32* back = app::pixels();
    ws::switches().surface_refused = true;
    ASSERT_TRUE(zel::resize_window(80, 40));
    EXPECT_FALSE(app::follow_window_size());
    // The old surface went with the refusal: the canvas shows the back
    // buffer, and present no longer copies into the unmapped front.
    EXPECT_EQ(0u, wlib::window_surface(app::window_id()));
    EXPECT_EQ(back, app::pixels());
    EXPECT_EQ(64u, app::width());
    EXPECT_EQ(reinterpret_cast<u64>(back), wlib::wd_get(app::canvas_widget(), wlib::D_DATA));
    back[0] = 0x00FF0000;
    app::present();
}

TEST_F(Shell, ChangedSpans) {
    open(4, 3);
    // 12 pixels: 6 words. Words 1 and 4 differ: offsets 8 and 32.
    std::vector<u32> front(12, 0), back(12, 0);
    back[2] = 1;
    back[9] = 1;
    EXPECT_EQ(2u, app::diff_spans(front.data(), back.data(), 48));
    EXPECT_EQ(back, front);
    // An odd pixel count compares the last 4 bytes as one word.
    std::vector<u32> f5(5, 0), b5(5, 0);
    b5[4] = 9;
    EXPECT_EQ(1u, app::diff_spans(f5.data(), b5.data(), 20));
    EXPECT_EQ(9u, f5[4]);
}

TEST_F(Shell, TextEdgeMarks) {
    open(64, 32);
    fill(0x202020);
    app::mark_text_edges(0, 0, 64, 32);
    EXPECT_EQ(0u, marked());
    app::pixels()[31 * 64 + 63] = 0xFFFFFF;
    app::mark_text_edges(0, 0, 64, 32);
    EXPECT_EQ(9u, marked());
    for (u64 y = 29; y < 32; ++y)
        for (u64 x = 61; x < 64; ++x)
            EXPECT_EQ(1u, at(x, y) >> 24) << x << "," << y;
    // The square reaches past the rectangle's own edges.
    fill(0x202020);
    app::pixels()[10 * 64 + 10] = 0xFFFFFF;
    app::mark_text_edges(9, 9, 2, 2);
    EXPECT_EQ(25u, marked());
    EXPECT_EQ(0x202020u, at(8, 8) & 0xFFFFFF);
}

TEST_F(Shell, RectMarksAreCutToTheCanvas) {
    open(64, 32);
    fill(0x202020);
    app::mark_rect(60, 30, 10, 10);
    EXPECT_EQ(8u, marked());
    app::mark_rect(-1, 0, 5, 5); // starts outside: nothing
    app::mark_rect(0, 0, 0, 5);
    app::mark_rect(64, 0, 5, 5);
    EXPECT_EQ(8u, marked());
    EXPECT_EQ(0x202020u, at(63, 31) & 0xFFFFFF);
}

TEST_F(Shell, BindingSavedAndRestoredWhole) {
    open(64, 32);
    app::AppBinding saved;
    app::binding_save(&saved);
    app::AppBinding none = app::binding_initial();
    app::binding_restore(&none);
    EXPECT_EQ(app::NO_INDEX, app::window_id());
    app::clear(); // nothing bound: nothing done
    app::binding_restore(&saved);
    EXPECT_EQ(64u, app::width());
    app::clear();
    // The canvas writes bytes R, G, B: the window library reads 0x00RRGGBB.
    const u32 ground = palette::role_colour(bridge::palette(), palette::window_bg);
    const u32 shown = (ground & 0xFF) << 16 | (ground & 0xFF00) | (ground >> 16 & 0xFF);
    EXPECT_EQ(shown, at(10, 10) & 0xFFFFFF);
}

// The shell's clock is the system's monotonic clock, here the stand-in's
// virtual one: it stands still between calls and a sleep moves it by as long.
TEST_F(Shell, ClockMovesForward) {
    const u64 a = app::now_ms();
    EXPECT_GT(a, 0u);
    EXPECT_EQ(a, app::now_ms());
    for (u64 ms : {u64(1), u64(40), u64(250)}) {
        const u64 before = app::now_ms();
        lx::nanosleep(std::int64_t(ms) * 1000000);
        EXPECT_EQ(before + ms, app::now_ms()) << ms;
    }
    EXPECT_EQ(u64(lx::monotonic_ms()), app::now_ms());
}

} // namespace
