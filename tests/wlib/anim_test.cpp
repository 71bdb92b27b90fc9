// Animations on the virtual clock: durations from the motion metric, the
// progress and its damage, restarts, and the sixteen slots.
#include <gtest/gtest.h>

#include <string>

#include "core_fixture.h"
#include "host/clock.h"
#include "sys/theme.h"

namespace {

using namespace wlibtest;

class Anim : public Core {
  protected:
    // Starts the library with a shape whose motion metric is ms.
    void start_motion(u64 ms) {
        start();
        use_shape("motion=" + std::to_string(ms) + "\n");
        ASSERT_EQ(ms, theme::metric(theme::M_MOTION));
    }
    // Moves the virtual clock to the start of the next tick, then n ticks on.
    static void ticks(u64 n) { host::clock::advance_ns(i64(n) * 10'000'000); }
    static void align() {
        i64 ns = host::clock::monotonic_ns();
        host::clock::advance_ns(10'000'000 - ns % 10'000'000);
    }
    u64 window() {
        u64 w = wlib::window_create(10, 10, 200, 100, "anim", wlib::WIN_ORDINARY);
        wlib::win_set(w, wlib::W_DAMAGE_COUNT, 0);
        return w;
    }
};

TEST_F(Anim, DurationBySpeedClass) {
    struct Case {
        u64 motion, speed_class, ticks;
    } cases[] = {{200, 0, 15}, {200, 1, 20}, {200, 2, 25}, {200, 7, 20}, {12, 0, 1}, {400, 2, 50}};
    for (const Case& c : cases) {
        start_motion(c.motion);
        u64 s = wlib::anim_start(wlib::ANIM_HOVER, 0, 3, c.speed_class, 1);
        ASSERT_LT(s, wlib::ANIM_SLOTS);
        EXPECT_EQ(c.ticks, wlib::anim_slot(s).duration) << c.motion << " class " << c.speed_class;
        wlib::anim_reset();
    }
}

TEST_F(Anim, ProgressReachesTheEndAndTheSlotIsFreedOneFrameLater) {
    start_motion(200); // class 0: 150 ms, 15 ticks
    u64 w = window();
    align();
    u64 s = wlib::anim_start(wlib::ANIM_MENU_OPEN, w, wlib::MAXWD, 0, 1);
    ASSERT_EQ(0u, s);
    EXPECT_EQ(1u, wlib::anim_count());

    EXPECT_EQ(1u, wlib::anim_tick()); // same tick: progress 0, nothing damaged
    EXPECT_EQ(0u, wlib::win_get(w, wlib::W_DAMAGE_COUNT));
    ticks(7);
    EXPECT_EQ(1u, wlib::anim_tick());
    EXPECT_EQ(7u * 1000 / 15, wlib::anim_slot(s).progress);
    // A whole-window animation damages the whole window.
    ASSERT_EQ(1u, wlib::win_get(w, wlib::W_DAMAGE_COUNT));
    wlib::DamageRect r = wlib::damage_rect(w, 0);
    EXPECT_EQ(200u, r.x1);
    EXPECT_EQ(100u, r.y1);
    ticks(7); // 14 of 15
    EXPECT_EQ(1u, wlib::anim_tick());
    ticks(1);
    EXPECT_EQ(0u, wlib::anim_tick());
    EXPECT_EQ(1000u, wlib::anim_slot(s).progress);
    EXPECT_EQ(u64(wlib::ANIM_FINISHED), wlib::anim_slot(s).state);
    EXPECT_EQ(1u, wlib::anim_count());
    EXPECT_EQ(0u, wlib::anim_tick());
    EXPECT_EQ(u64(wlib::ANIM_FREE), wlib::anim_slot(s).state);
    EXPECT_EQ(0u, wlib::anim_count());
}

TEST_F(Anim, WidgetAnimationDamagesItsBox) {
    start_motion(200);
    u64 w = window();
    wlib::region_create_column(w, 0, 0, 200, 100, 8, 4);
    u64 id = wlib::widget_create(wlib::K_BUTTON, 0, 40, 20, true);
    wlib::win_set(w, wlib::W_DAMAGE_COUNT, 0);
    align();
    wlib::anim_start(wlib::ANIM_PRESS, w, id, 0, 1);
    ticks(3);
    wlib::anim_tick();
    ASSERT_EQ(1u, wlib::win_get(w, wlib::W_DAMAGE_COUNT));
    wlib::DamageRect r = wlib::damage_rect(w, 0);
    EXPECT_EQ(wlib::wd_get(id, wlib::D_X), r.x0);
    EXPECT_EQ(wlib::wd_get(id, wlib::D_Y) + wlib::wd_get(id, wlib::D_H), r.y1);
}

TEST_F(Anim, NoMotionFinishesAtStartWithoutDamage) {
    start_motion(0);
    u64 w = window();
    u64 s = wlib::anim_start(wlib::ANIM_HOVER, w, wlib::MAXWD, 0, 1);
    EXPECT_EQ(1000u, wlib::anim_slot(s).progress);
    EXPECT_EQ(u64(wlib::ANIM_FINISHED), wlib::anim_slot(s).state);
    EXPECT_EQ(0u, wlib::anim_tick());
    EXPECT_EQ(0u, wlib::win_get(w, wlib::W_DAMAGE_COUNT));
    EXPECT_EQ(0u, wlib::anim_count());
}

TEST_F(Anim, SameTargetRestartsItsSlotAndTheSeventeenthIsRefused) {
    start_motion(200);
    align();
    u64 first = wlib::anim_start(wlib::ANIM_HOVER, 0, 5, 0, 1);
    ticks(5);
    wlib::anim_tick();
    EXPECT_GT(wlib::anim_slot(first).progress, 0u);
    // Hovering back and forth over one widget keeps one slot, restarted.
    EXPECT_EQ(first, wlib::anim_start(wlib::ANIM_HOVER, 0, 5, 0, 1));
    EXPECT_EQ(0u, wlib::anim_slot(first).progress);
    EXPECT_EQ(1u, wlib::anim_count());
    for (u64 i = 1; i < wlib::ANIM_SLOTS; ++i)
        EXPECT_EQ(i, wlib::anim_start(wlib::ANIM_HOVER, 0, 5 + i, 0, 1));
    // Another kind on a busy widget is a new animation, not a restart.
    EXPECT_EQ(wlib::ANIM_SLOTS, wlib::anim_start(wlib::ANIM_PRESS, 0, 5, 0, 1));
    EXPECT_EQ(wlib::ANIM_SLOTS, wlib::anim_count());
    EXPECT_EQ(u64(wlib::ANIM_HOVER), wlib::anim_slot(0).what);
}

TEST_F(Anim, TraceLine) {
    start({"/etc/uitrace"});
    use_shape("motion=200\n");
    align();
    wlib::anim_start(wlib::ANIM_HOVER, 0, 7, 0, 1);
    ticks(3);
    capture();
    wlib::anim_tick();
    EXPECT_EQ("wlib: anim was=4 wd=7 p=200 dur=15\n", captured());
}

} // namespace
