// Window slots: opening further windows, switching the live one, whether
// a window needs a frame, running a window's frame, the hook slot, and the
// live window's accessors and scale helpers.
#include "app_fixture.h"
#include "runtime/lx.h"
#include "zel/app/snapshot.h"

namespace {

using namespace apptest;

class Slots : public App {
  protected:
    Build bar{[] { buttons({1}); }};
    Build pop{[] { buttons({21, 22}); }};
};

TEST_F(Slots, RunOnAnIndexAtOrBeyondTheCountDoesNothing) {
    ASSERT_TRUE(open_first(&bar));
    for (u64 i : {u64(1), u64(7), u64(8), u64(10), ~u64(0)}) {
        EXPECT_EQ(0u, zel::run_window(i)) << i;
        EXPECT_FALSE(zel::needs_frame(i));
        EXPECT_FALSE(zel::select_window(i));
    }
    EXPECT_EQ(0u, zel::current_slot());
    EXPECT_EQ(0u, zel::frames_painted());
}

TEST_F(Slots, ANeverPaintedWindowRunsWithoutEvents) {
    ASSERT_TRUE(open_first(&bar));
    EXPECT_TRUE(zel::needs_frame(0));
    EXPECT_EQ(0u, zel::run_window(0));
    EXPECT_EQ(1u, zel::frames_painted());
    EXPECT_EQ(1u, zel::rebuilds());
    EXPECT_FALSE(app::in_frame());
    // Painted and quiet: until the size check has run once the window
    // still wants one frame, then none.
    zel::run_window(0);
    EXPECT_FALSE(zel::needs_frame(0));
    EXPECT_EQ(0u, zel::run_window(0));
    key(wlib::KEY_ESCAPE);
    EXPECT_TRUE(zel::needs_frame(0));
}

TEST_F(Slots, RunningAnotherWindowLeavesTheCurrentOneLive) {
    ASSERT_TRUE(open_first(&bar));
    const u64 p = open_popup(&pop);
    ASSERT_EQ(1u, p);
    EXPECT_EQ(2u, zel::slot_count());
    EXPECT_EQ(0u, zel::current_slot());
    const u64 bar_canvas = app::canvas_widget();
    zel::run_window(p);
    EXPECT_EQ(0u, zel::current_slot());
    EXPECT_EQ(bar_canvas, app::canvas_widget());
    EXPECT_EQ(0u, zel::frames_painted()); // the bar's own record
    ASSERT_TRUE(zel::select_window(p));
    EXPECT_EQ(1u, zel::frames_painted()); // what the popup's frame left
    EXPECT_NE(zel::NONE, zel::find_node(22));
    EXPECT_EQ(320u, app::width());
    ASSERT_TRUE(zel::select_window(0));
    EXPECT_EQ(640u, app::width());
    EXPECT_EQ(zel::NONE, zel::find_node(22));
}

TEST_F(Slots, EightWindowsOpenANinthIsRefusedWithNothingSaved) {
    ASSERT_TRUE(open_first(&bar));
    for (u64 i = 1; i < zel::MAX_WINDOWS; ++i)
        ASSERT_EQ(i, open_popup(&pop, 100, 40)) << i;
    EXPECT_EQ(8u, zel::slot_count());
    const u64 windows = wlib::window_count();
    zel::live().key_count = 77; // not yet saved anywhere but the live record
    EXPECT_EQ(zel::NONE, open_popup(&pop, 100, 40));
    EXPECT_EQ(8u, zel::slot_count());
    EXPECT_EQ(0u, zel::current_slot());
    EXPECT_EQ(windows, wlib::window_count());
    EXPECT_EQ(77u, zel::key_count());
    EXPECT_EQ(640u, app::width());
}

TEST_F(Slots, AWindowTheLibraryRefusesLeavesTheCountAsItWas) {
    ASSERT_TRUE(open_first(&bar));
    ws::switches().create_fails = true;
    EXPECT_EQ(zel::NONE, open_popup(&pop));
    EXPECT_EQ(1u, zel::slot_count());
    EXPECT_EQ(0u, zel::current_slot());
    EXPECT_EQ(640u, app::width());
    ws::switches().create_fails = false;
    EXPECT_EQ(1u, open_popup(&pop)); // the slot's record is used again
}

TEST_F(Slots, NoPopupBeforeTheFirstWindow) {
    EXPECT_EQ(zel::NONE, open_popup(&pop));
    EXPECT_EQ(1u, zel::slot_count());
}

// A painted, quiet window runs no frame. A repaint, a relayout, a key, a
// click, a reader's action and a resize each make it run one, and have
// their effect in it.
TEST_F(Slots, WhatMakesAWindowNeedAFrame) {
    ASSERT_TRUE(open_first(&bar));
    // Turns on the virtual clock until the window is quiet (an animation
    // that a press started ends).
    auto settle = [] {
        for (int t = 0; t < 200 && zel::needs_frame(0); ++t) {
            zel::run_window(0);
            lx::nanosleep(10'000'000);
        }
        const u64 before = zel::frames_painted();
        EXPECT_EQ(0u, zel::run_window(0));
        return zel::frames_painted() == before;
    };
    // One turn: a frame must run; what it returned.
    auto runs = [](const char* what) {
        const u64 before = zel::frames_painted();
        const u64 r = zel::run_window(0);
        EXPECT_EQ(before + 1, zel::frames_painted()) << what;
        return r;
    };
    ASSERT_TRUE(settle());

    zel::request_repaint();
    runs("a repaint");
    ASSERT_TRUE(settle());
    const u64 builds = zel::rebuilds();
    zel::request_relayout();
    runs("a relayout");
    EXPECT_EQ(builds + 1, zel::rebuilds());
    ASSERT_TRUE(settle());
    key(wlib::KEY_TAB);
    runs("a key");
    EXPECT_EQ(0u, queued());
    EXPECT_EQ(1u, zel::focused_key()) << "Tab reached the scene";
    ASSERT_TRUE(settle());
    click(cx(1), cy(1));
    EXPECT_EQ(1u, runs("a click"));
    ASSERT_TRUE(settle());
    snapshot::action(0x8000 + zel::find_node(1), nullptr); // slot 0's node
    EXPECT_EQ(1u, runs("a reader's action"));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(zel::resize_window(600, 48));
    runs("a resize");
    EXPECT_EQ(600u, app::width());
    EXPECT_TRUE(settle());
}

TEST_F(Slots, HooksActOnlyInTheirOwnWindow) {
    ASSERT_TRUE(open_first(&bar));
    const u64 p = open_popup(&pop);
    std::vector<u64> seen;
    u64 presents = 0;
    struct Env {
        std::vector<u64>* seen;
        u64* presents;
    } env{&seen, &presents};
    zel::set_event_hook(
        {[](u64 kind, i64, i64, i64, u64, void* e) { static_cast<Env*>(e)->seen->push_back(kind); }, &env});
    zel::set_present_hook({[](void* e) { ++*static_cast<Env*>(e)->presents; }, &env});
    zel::run_window(0);
    EXPECT_EQ(1u, presents);
    ASSERT_TRUE(zel::select_window(p));
    key('a');
    ASSERT_TRUE(zel::select_window(0));
    zel::run_window(p);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(1u, presents); // the popup painted without the hook
    key('b');
    zel::run_window(0);
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(u64(app::EV_KEY), seen[0]);
}

TEST_F(Slots, AccessorsAndScaleHelpers) {
    ASSERT_TRUE(open_first(&bar, 1000, 48));
    zel::run_window(0);
    zel::live().scale = 3;
    EXPECT_EQ(333u, zel::logical_width());
    EXPECT_EQ(16u, zel::logical_height());
    EXPECT_EQ(66, zel::row_height());
    EXPECT_EQ(15, zel::scale_px(5));
    EXPECT_EQ(0.0, zel::diff_or_zero(3, 5));
    EXPECT_EQ(2.0, zel::diff_or_zero(5, 3));
    zel::live().scale = 1;
    EXPECT_EQ(0u, zel::key_at(999, 47)); // the root's padding: no keyed node
    EXPECT_EQ(1u, zel::key_at(cx(1), cy(1)));
    EXPECT_EQ(app::pixels(), zel::surface_pixels());
    zel::live().take_key = 27;
    EXPECT_EQ(27u, zel::take_key());
    EXPECT_EQ(0u, zel::take_key());
}

} // namespace
