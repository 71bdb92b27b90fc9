// Tooltip driving and the two windows, on a bar of the simulated machine:
// the half-second wait to the tick, a shown tip following its element's
// text, no tip while the calendar, quick settings or the tray popup is open, the
// retry when no window can show it, texts capped at a character boundary,
// and the window sizes the scale and the limits give.
#include <gtest/gtest.h>

#include <string>

#include "bar_fixture.h"
#include "host/clock.h"
#include "taskbar/popups/calpop.h"
#include "taskbar/popups/qs.h"
#include "taskbar/popups/tooltip.h"
#include "taskbar/popups/traypop.h"

namespace {

using bartest::i64;
using bartest::u64;

constexpr std::int64_t NS_PER_TICK = 10'000'000;

class Tips : public bartest::Bar {
  protected:
    void SetUp() override {
        Bar::SetUp();
        ASSERT_TRUE(open_bar());
        taskbar::layout();
        zel::select_window(0);
    }
    static void wait_ticks(std::int64_t n) { host::clock::advance_ns(n * NS_PER_TICK); }
    // One turn's hover on the clock, the pointer at the bar's middle.
    static void on_clock() {
        const taskbar::Rect bar = taskbar::bar_rect();
        taskbar::tip_hover(taskbar::ELEM_CLOCK, "10:00", u64(bar.w / 2), u64(bar.y + bar.h / 2));
    }
};

TEST_F(Tips, ShowsAfterFiftyTicksOnTheSameElementNotBefore) {
    ASSERT_TRUE(tooltip::init());
    on_clock(); // first seen: the wait starts
    wait_ticks(taskbar::TIP_DELAY - 1);
    on_clock();
    EXPECT_FALSE(taskbar::tip_shown());
    wait_ticks(1);
    on_clock();
    ASSERT_TRUE(taskbar::tip_shown());
    EXPECT_STREQ("10:00", tooltip::tip_text());
    // Another element hides it and starts the wait again.
    taskbar::tip_hover(taskbar::ELEM_START, "Start", 10, 10);
    EXPECT_FALSE(taskbar::tip_shown());
    wait_ticks(taskbar::TIP_DELAY);
    taskbar::tip_hover(taskbar::ELEM_START, "Start", 10, 10);
    EXPECT_TRUE(taskbar::tip_shown());
    EXPECT_STREQ("Start", tooltip::tip_text());
}

// The element's text changing under the resting pointer (a group stepped
// to its next window, the battery began to charge) changes the shown tip
// at once; the same text keeps it as it is; no text hides it.
TEST_F(Tips, AShownTipFollowsItsElementsText) {
    ASSERT_TRUE(tooltip::init());
    const auto on_battery = [](const char* text) {
        taskbar::tip_hover(taskbar::ELEM_BATTERY, text, 900, 1070);
    };
    on_battery("Akku 5 %, Akku kritisch!");
    wait_ticks(taskbar::TIP_DELAY);
    on_battery("Akku 5 %, Akku kritisch!");
    ASSERT_TRUE(taskbar::tip_shown());
    const u64 shown = taskbar::g.tips.tip_count;
    on_battery("Akku 5 %, Akku kritisch!");
    EXPECT_EQ(shown, taskbar::g.tips.tip_count); // not shown again
    on_battery("Akku 5 %, wird geladen");
    EXPECT_TRUE(taskbar::tip_shown());
    EXPECT_STREQ("Akku 5 %, wird geladen", tooltip::tip_text());
    on_battery("");
    EXPECT_FALSE(taskbar::tip_shown());
}

TEST_F(Tips, NoTipWhileTheCalendarIsOpenAndTheWaitRestartsAfter) {
    ASSERT_TRUE(tooltip::init());
    ASSERT_TRUE(calpop::init());
    on_clock();
    calpop::toggle(1800, 1040, 100, 40);
    ASSERT_TRUE(calpop::is_open());
    wait_ticks(3 * taskbar::TIP_DELAY);
    on_clock();
    EXPECT_FALSE(taskbar::tip_shown());
    calpop::toggle(1800, 1040, 100, 40);
    ASSERT_FALSE(calpop::is_open());
    wait_ticks(taskbar::TIP_DELAY - 1);
    on_clock();
    EXPECT_FALSE(taskbar::tip_shown());
    wait_ticks(1);
    on_clock();
    EXPECT_TRUE(taskbar::tip_shown());
}

// Quick settings and the tray popup open over the bar's end: while either
// is open no tip shows, and a tip already up goes.
TEST_F(Tips, NoTipOverQuickSettingsOrTheTrayPopup) {
    ASSERT_TRUE(tooltip::init());
    ASSERT_TRUE(qs::init());
    ASSERT_TRUE(traypop::init());
    struct Case {
        const char* what;
        void (*toggle)();
        bool (*is_open)();
    } cases[] = {
        {"quick settings", [] { qs::toggle(); }, qs::is_open},
        {"tray popup", [] { traypop::toggle(1800, 1040, 24, 40, true, 3); }, traypop::is_open},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        on_clock();
        wait_ticks(taskbar::TIP_DELAY);
        on_clock();
        ASSERT_TRUE(taskbar::tip_shown());
        c.toggle();
        ASSERT_TRUE(c.is_open());
        on_clock();
        EXPECT_FALSE(taskbar::tip_shown()) << "the shown tip goes";
        wait_ticks(3 * taskbar::TIP_DELAY);
        on_clock();
        EXPECT_FALSE(taskbar::tip_shown());
        c.toggle();
        ASSERT_FALSE(c.is_open());
        wait_ticks(taskbar::TIP_DELAY);
        on_clock();
        EXPECT_TRUE(taskbar::tip_shown());
        taskbar::tip_hover(taskbar::ELEM_NONE, nullptr, 0, 0);
    }
}

TEST_F(Tips, WithoutAWindowEveryTurnTriesAgain) {
    host::wserver::switches().create_fails = true;
    EXPECT_FALSE(tooltip::init());
    host::wserver::switches() = {};
    taskbar::g.trace.on = true;
    testing::internal::CaptureStdout();
    on_clock();
    wait_ticks(taskbar::TIP_DELAY);
    on_clock();
    on_clock();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(taskbar::tip_shown());
    EXPECT_EQ("wlib: tip kein Platz\nwlib: tip kein Platz\n", out);
}

TEST_F(Tips, TextsAreCappedAtACharacterBoundary) {
    ASSERT_TRUE(tooltip::init());
    struct Case {
        std::string text, kept;
    };
    const std::string x97(97, 'x');
    const Case cases[] = {
        {std::string(120, 'a'), std::string(98, 'a')},
        {x97 + "\xC3\xA9" + "zz", x97},             // a two-byte character across the cap
        {x97 + "z\xC3\xA9", x97 + "z"},             // the cap right before one
        {"\xE2\x82\xAC rate", "\xE2\x82\xAC rate"}, // short texts stay whole
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tooltip::SHOWN, tooltip::show(0, 0, 100, 30, c.text.c_str()));
        EXPECT_EQ(c.kept, tooltip::tip_text());
        EXPECT_EQ(tooltip::SHOWN, tooltip::show_toast(0, 0, 300, 40, c.text.c_str(), 1));
        EXPECT_EQ(c.kept, tooltip::toast_text());
    }
}

TEST_F(Tips, WindowSizesFollowTheScaleWithinTheLimits) {
    machine(1920, 1080, 2);
    ASSERT_TRUE(tooltip::init());
    const u64 handle = [] {
        zel::select_window(tooltip::tip_slot());
        const u64 h = zel::window_handle();
        zel::select_window(0);
        return h;
    }();
    ASSERT_EQ(tooltip::SHOWN, tooltip::show(40, 50, 1000, 30, "wide"));
    host::wserver::Info w = host::wserver::info(handle);
    EXPECT_EQ(960, w.w); // 480 logical units at most
    EXPECT_EQ(30, w.h);
    EXPECT_EQ(40, w.x);
    EXPECT_EQ(50, w.y);
    EXPECT_FALSE(w.hidden);
    ASSERT_EQ(tooltip::SHOWN, tooltip::show(40, 50, 11, 9, "odd"));
    w = host::wserver::info(handle);
    EXPECT_EQ(12, w.w); // 11 px round up to 6 logical units
    EXPECT_EQ(10, w.h);
    tooltip::hide();
    EXPECT_TRUE(host::wserver::info(handle).hidden);
}

} // namespace
