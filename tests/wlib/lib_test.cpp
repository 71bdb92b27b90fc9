// Library start-up, the marker switches, the frame result, the caret and
// the two trace-line builders.
#include <gtest/gtest.h>

#include <string>

#include "core_fixture.h"
#include "host/clock.h"
#include "host/services.h"
#include "runtime/lx.h"
#include "sys/theme.h"
#include "sys/wm.h"

namespace {

using namespace wlibtest;
using Lib = Core;

// Nanoseconds in a millisecond; tick() multiplies by it because the simulated clock is advanced in
// nanoseconds.
constexpr std::int64_t MS = 1000000;

TEST_F(Lib, InitFailsWithoutAScreenAndDoesNothingElse) {
    // The failure path needs a process whose screen was never set up, so the test depends on
    // running before any other that does so.
    if (screen::initialised()) GTEST_SKIP() << "an earlier test of this program set the screen up";
    // With the tracing marker present, tracing() staying false below shows that init gave up
    // before acting on the markers.
    root_.put("/etc/uitrace", "");
    host::screen::set_size(0, 0);
    capture();
    EXPECT_FALSE(wlib::init(true, false));
    EXPECT_EQ("", captured());
    EXPECT_FALSE(wlib::tracing());
    EXPECT_FALSE(wlib::hit_test_off());
    host::screen::set_size(SCREEN_W, SCREEN_H);
    // A failed init is not final: once the screen has a size, the same process can initialise.
    EXPECT_TRUE(wlib::init(false, false));
}

// Which markers exist decides tracing, the font line and the caret blink.
// The clipboard and notifications under the library's names reach the
// system's clipboard slots and notification list.
TEST_F(Lib, ClipboardAndNotificationAliases) {
    start();
    EXPECT_EQ(5, wlib::clipboard_write("hello", 5));
    EXPECT_EQ("hello", host::clipboard::small());
    char buf[16] = {};
    EXPECT_EQ(5, wlib::clipboard_read(buf, sizeof buf));
    EXPECT_EQ("hello", std::string(buf, 5));
    // Counted relative to what is already listed, so earlier notifications do not matter; the new
    // one is then expected at index 0, the front of the list.
    const std::size_t before = host::notify::count();
    EXPECT_GE(wlib::post_notification(2, "battery low", 11), 0);
    ASSERT_EQ(before + 1, host::notify::count());
    EXPECT_EQ(2, host::notify::at(0)->level);
    EXPECT_EQ("battery low", host::notify::at(0)->text);
}

TEST_F(Lib, InitStepsBySwitches) {
    struct Case {
        bool uitrace, uiblink, no_hit_test;
        bool tracing, blink;
    } cases[] = {
        {false, false, false, false, true}, // no tracing: the caret blinks
        {true, false, false, true, false},  // tracing alone stops the blinking
        {true, true, false, true, true},    // /etc/uiblink brings it back
        {false, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.uitrace << c.uiblink << c.no_hit_test);
        // Marker answers are kept after the first look, so without this reset a case would see the
        // switches of the one before it.
        wlib::reset();
        root_.remove("/etc/uitrace");
        root_.remove("/etc/uiblink");
        if (c.uitrace) root_.put("/etc/uitrace", "");
        if (c.uiblink) root_.put("/etc/uiblink", "");
        capture();
        ASSERT_TRUE(wlib::init(c.no_hit_test, false));
        std::string out = captured();
        EXPECT_EQ(c.tracing, wlib::tracing());
        EXPECT_EQ(c.blink, wlib::caret_blink_enabled());
        EXPECT_EQ(c.no_hit_test, wlib::hit_test_off());
        EXPECT_TRUE(wlib::caret_visible());
        // The UI font is 15 px per scale step and the line height adds a quarter, rounded down:
        // scale 1 gives px=15 h=18, scale 2 gives px=30 h=37.
        u64 px = 15 * u64(screen::ui_scale());
        std::string want = "wlib: font ui px=" + std::to_string(px) +
                           " asc=" + std::to_string(wlib::text_ascent(wlib::FONT_UI, px)) +
                           " h=" + std::to_string(px + px / 4) + "\n";
        EXPECT_EQ(c.tracing ? want : "", out);
    }
}

TEST_F(Lib, InitAppliesTheColourOverridesAndInstallsTheGlyphRenderer) {
    root_.put("/etc/theme", "taskbar-bg=102030\n");
    // Static, so that the lambda can count without capturing anything; it is zeroed separately
    // because a repeated run in the same process would keep the old count.
    static int installs;
    installs = 0;
    wlib::set_glyph_installer([] {
        ++installs;
        return false; // without fonts the kernel's glyphs stay in use
    });
    // The theme file and the installer must both be in place before this call, as their effects
    // are checked straight after it.
    start();
    // Taken out again so that a later init does not call this test's installer.
    wlib::set_glyph_installer(nullptr);
    EXPECT_EQ(1, installs);
    EXPECT_EQ(0x102030u, theme::colour(theme::TASKBAR_BG));
    root_.remove("/etc/theme");
    theme::load_overrides("/etc/theme");
}

TEST_F(Lib, MarkerSwitchesAreTestedOnceAndKept) {
    root_.put("/etc/paintlog", "");
    EXPECT_TRUE(wlib::paintlog_enabled());
    // This query matters for the rest of the test: it fixes the answer "no", so the marker created
    // two lines below goes unnoticed until reset().
    EXPECT_FALSE(wlib::fulldamage_enabled());
    root_.remove("/etc/paintlog");
    root_.put("/etc/fulldamage", "");
    EXPECT_TRUE(wlib::paintlog_enabled()); // until the process restarts
    EXPECT_FALSE(wlib::fulldamage_enabled());
    wlib::reset();
    EXPECT_FALSE(wlib::paintlog_enabled());
    EXPECT_TRUE(wlib::fulldamage_enabled());
}

// Results are not queued: a second post replaces kind, value and window together. The widget is
// stored plus one, so widget 5 reads back as 6 and 0 can mean that no widget reported.
TEST_F(Lib, LastResultOfAFrameWins) {
    EXPECT_EQ(wlib::RESULT_NONE, wlib::result_kind());
    wlib::post_result(3, wlib::RESULT_CLICKED, 0, 1);
    wlib::post_result(5, wlib::RESULT_ROW, 7, 2);
    EXPECT_EQ(wlib::RESULT_ROW, wlib::result_kind());
    wlib::FrameResult r = wlib::frame_result();
    EXPECT_EQ(6u, r.widget_plus_1);
    EXPECT_EQ(7u, r.value);
    EXPECT_EQ(2u, r.window);
    wlib::result_reset();
    r = wlib::frame_result();
    EXPECT_EQ(0u, r.widget_plus_1);
    EXPECT_EQ(wlib::RESULT_NONE, r.kind);
    EXPECT_EQ(0u, r.value);
    EXPECT_EQ(2u, r.window); // the window word is not part of the reset
}

// ---- trace builders -------------------------------------------------------

TEST_F(Lib, TraceLinesAreCutNotWrapped) {
    // Longer than either builder holds, so both cut inside the text and whatever is appended
    // afterwards, the number or the pid, is lost.
    const std::string long_text(400, 'a');
    capture();
    wlib::TraceLong().text(long_text.c_str()).num(12345).emit();
    wlib::TraceShort().text(long_text.c_str()).emit();
    wlib::TraceShort().text("focus id=").num(-3).emit();
    // The long builder prints numbers unsigned, so all bits set gives the largest 64-bit value.
    // Text from outside has newline, backslash and 0x7f written as \x and two hex digits, which
    // keeps the trace on one line.
    wlib::TraceLong().text("n=").num(~u64(0)).text(" t=").outside("a\nb\\c\x7f", 6).emit();
    std::string out = captured();
    std::string pid = std::to_string(lx::getpid());
    // The six characters of "wlib: " count towards the limit, leaving 312 and 174 letters; the
    // newline comes on top.
    std::string want = "wlib: " + std::string(318 - 6, 'a') + "\n" + // the long builder keeps 318
                       "wlib: " + std::string(180 - 6, 'a') + "\n" + // the short one 180, pid and all
                       "wlib: focus id=-3 pid=" + pid + "\n" +       // short numbers are signed
                       "wlib: n=18446744073709551615 t=a\\x0ab\\x5cc\\x7f\n";
    EXPECT_EQ(want, out);
}

TEST_F(Lib, TableMessagesAreWrittenWithoutTracing) {
    start();
    ASSERT_FALSE(wlib::tracing());
    capture();
    wlib::trace_always("wlib: WIDGETTAFEL VOLL -- MAXWD erreicht");
    EXPECT_EQ("wlib: WIDGETTAFEL VOLL -- MAXWD erreicht\n", captured());
}

// ---- the caret ----------------------------------------------------------

class Caret : public Core {
  protected:
    // A focused text field (or another kind) in a live window; damage cleared.
    void field(u64 kind = wlib::K_TEXT_FIELD) {
        win_ = wlib::window_create(10, 10, 300, 100, "caret", wlib::WIN_ORDINARY);
        ASSERT_LT(win_, wlib::MAXWIN);
        // The padding of 8 puts the widget at (8, 8); with its size of 200 by 24 it covers x 8 to
        // 208 and y 8 to 32, the rectangle the blink test expects.
        wlib::region_create_column(win_, 0, 0, 300, 100, 8, 4);
        id_ = wlib::widget_create(kind, 0, 200, 24, true);
        // Focus is held as the widget's id plus one. A failed ASSERT here leaves only this helper,
        // not the calling test.
        ASSERT_EQ(id_ + 1, wlib::focus());
        // Creating the window and widget may leave damage behind; it is cleared so that tick()
        // counts only what the caret causes.
        wlib::win_set(win_, wlib::W_DAMAGE_COUNT, 0);
        wlib::caret_restart();
    }
    // Advances the clock and runs one caret tick; the damage count after it
    // (cleared again).
    u64 tick(std::int64_t ms) {
        host::clock::advance_ns(ms * MS);
        wlib::caret_tick();
        u64 n = wlib::win_get(win_, wlib::W_DAMAGE_COUNT);
        wlib::win_set(win_, wlib::W_DAMAGE_COUNT, 0);
        return n;
    }
    u64 win_ = 0, id_ = 0;
};

TEST_F(Caret, BlinksEvery500msAndDamagesTheField) {
    start();
    field();
    EXPECT_EQ(0u, tick(499));
    EXPECT_TRUE(wlib::caret_visible());
    EXPECT_EQ(1u, tick(1));
    EXPECT_FALSE(wlib::caret_visible());
    // tick() has zeroed the count, but the first rectangle's entry can still be read until new
    // damage overwrites it.
    wlib::DamageRect r = wlib::damage_rect(win_, 0);
    EXPECT_EQ(8u, r.x0);
    EXPECT_EQ(8u, r.y0);
    EXPECT_EQ(208u, r.x1);
    EXPECT_EQ(32u, r.y1);
    EXPECT_EQ(0u, tick(499));
    EXPECT_EQ(1u, tick(1));
    EXPECT_TRUE(wlib::caret_visible());
    EXPECT_EQ(2u, wlib::caret_flips());
    // A restart shows a hidden caret (damaging the field) and starts the
    // period again.
    EXPECT_EQ(1u, tick(500));
    ASSERT_FALSE(wlib::caret_visible());
    wlib::caret_restart();
    EXPECT_TRUE(wlib::caret_visible());
    // Read directly, since the restart itself damages the field without a tick.
    EXPECT_EQ(1u, wlib::win_get(win_, wlib::W_DAMAGE_COUNT));
    wlib::win_set(win_, wlib::W_DAMAGE_COUNT, 0);
    EXPECT_EQ(0u, tick(499));
}

TEST_F(Caret, TracingStopsTheBlinkUnlessUiblinkExists) {
    start({"/etc/uitrace"});
    field();
    // Each step is longer than the 500 ms period, so a running blink would have flipped both
    // times.
    EXPECT_EQ(0u, tick(600));
    EXPECT_EQ(0u, tick(600));
    EXPECT_TRUE(wlib::caret_visible());
    EXPECT_EQ(0u, wlib::caret_flips());
}

TEST_F(Caret, BlinkTraceWithUiblink) {
    start({"/etc/uitrace", "/etc/uiblink"});
    field();
    // Capturing starts after the field is set up, so trace lines from start-up and focus stay out
    // of the comparison.
    capture();
    EXPECT_EQ(1u, tick(500));
    EXPECT_EQ("wlib: caret vis=0 n=1 pid=" + std::to_string(lx::getpid()) + "\n", captured());
}

TEST_F(Caret, CanvasCaretNeverBlinksNorDamages) {
    start();
    field(wlib::K_CANVAS);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0u, tick(500));
    EXPECT_TRUE(wlib::caret_visible());
}

TEST_F(Caret, SteadyCaretIsShownOnceThenLeftAlone) {
    start();
    field();
    EXPECT_EQ(1u, tick(500));
    ASSERT_FALSE(wlib::caret_visible());
    // Switched on while the caret is hidden, the case in which a steady caret must still repaint
    // once to become visible.
    ws::switches().caret_steady = true;
    EXPECT_EQ(1u, tick(500)); // shown again, once
    EXPECT_TRUE(wlib::caret_visible());
    EXPECT_EQ(0u, tick(500));
    EXPECT_EQ(0u, tick(500));
    EXPECT_TRUE(wlib::caret_visible());
    // Only the first blink is counted; bringing the caret back for steady mode is not a flip.
    EXPECT_EQ(1u, wlib::caret_flips());
}

} // namespace
