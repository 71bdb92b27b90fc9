// The bar's element sizes at every UI scale, the status symbols, the trace
// switch, the settings re-read throttle and the text-buffer writers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/clock.h"
#include "host/screen.h"
#include "runtime/start.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "sys/theme_internal.h"
#include "taskbar/taskbar.h"
#include "tests/support/temp_root.h"
#include "wlib/wlib.h"

namespace {

using taskbar::u64;

// Pins down sizes, symbols, colours, trace output and re-read timing as exact values, each
// computed from a known theme and a known scale. Every test starts in an empty temporary root at
// scale 1, and at_scale() rebuilds the state in order: scale, theme, settings, geometry.
// with_metrics() then overwrites two theme values in place, so it must come after at_scale(),
// which discards them. Theme, settings and geometry are process-wide, so a test that changes them
// relies on the next set-up to rebuild them.
class Metrics : public ::testing::Test {
  protected:
    void SetUp() override {
        // The root must exist before the link is made in its /lib and before the theme loads. It
        // holds no theme files, which is what makes the default theme load.
        ASSERT_TRUE(root_.make("taskbar-roots", {"/etc", "/lib"}));
        // The demo's text font, for the widths of texts.
        std::filesystem::create_symlink(std::string(TEST_DEMO_ROOT) + "/lib/sans.ttf",
                                        root_.dir() + "/lib/sans.ttf");
        // Also undoes a larger scale left behind by the test before.
        at_scale(1);
    }
    // The theme state is global, so metrics written by with_metrics() would otherwise leak into
    // whatever test runs next in the process.
    void TearDown() override { theme::detail::g = theme::detail::State{}; }

    // The default theme (no theme files) at this UI scale.
    void at_scale(int s) {
        // The order matters: the settings take the bar's height from the loaded theme (30 x
        // scale), and the geometry is worked out from the settings.
        host::screen::set_ui_scale(s);
        screen::reset();
        theme::detail::g = theme::detail::State{};
        theme::load(false);
        taskbar::config_defaults();
        taskbar::geometry_update();
    }
    // A theme with this control height and smallest spacing (unscaled).
    void with_metrics(u64 ctrl_h, u64 spacing_xs) {
        // Only the theme changes here. The settings and geometry keep their values from at_scale()
        // until geometry_update() runs, while default_thickness() and button_size_for() follow the
        // new numbers at once.
        theme::detail::g.metric[theme::M_CTRL_H] = ctrl_h;
        theme::detail::g.metric[theme::M_SPACING_XS] = spacing_xs;
    }

    testsupport::TempRoot root_;
};

TEST_F(Metrics, SizesOfTheDefaultThemeAtEveryScale) {
    for (u64 s = 1; s <= 4; ++s) {
        SCOPED_TRACE(s);
        at_scale(int(s));
        // Control height 26 and smallest spacing 2: a bar of 30 x scale.
        EXPECT_EQ(30 * s, taskbar::default_thickness());
        EXPECT_EQ(30 * s, taskbar::config().height);
        EXPECT_EQ(20 * s, taskbar::min_thickness());
        EXPECT_EQ(48 * s, taskbar::max_thickness());
        EXPECT_EQ(2 * s, taskbar::gap_small());
        EXPECT_EQ(6 * s, taskbar::gap());
        EXPECT_EQ(26 * s, taskbar::button_size());
        EXPECT_EQ(16 * s, taskbar::font_ascent()); // 12 x scale, x 4/3 on the 4 x scale grid
        EXPECT_EQ(16 * s, taskbar::size16());
        EXPECT_EQ(16 * s, taskbar::size16_b());
        EXPECT_EQ(4 * s, taskbar::size4());
        EXPECT_EQ(6 * s, taskbar::size6());
        EXPECT_EQ(12 * s, taskbar::size12());
        EXPECT_EQ(24 * s, taskbar::icon_box());
        // The 4 is not scaled: 20 at scale 1, but 92 at scale 4.
        EXPECT_EQ(24 * s - 4, taskbar::icon_box_inner());
        // The start button: its text, the symbol, 4 x scale and 8, at
        // least two buttons wide, on the 4 x scale grid.
        u64 tw = wlib::text_width(0, theme::font_px(theme::TEXT_BODY), "Start", 5);
        // Shows that the font really measured the text. It also means the text decides the width
        // below: more than 20 x scale plus 30 x scale plus 8 is more than 52 x scale at every
        // scale up to 4, for example above 208 against 208 at scale 4.
        EXPECT_GT(tw, 20 * s);
        EXPECT_EQ(tw, taskbar::text_width("Start"));
        u64 w = tw + 26 * s + 4 * s + 8, least = theme::round_to_grid(52 * s);
        EXPECT_EQ(theme::round_to_grid(w > least ? w : least), taskbar::start_width());
        EXPECT_EQ(0u, taskbar::start_width() % (4 * s));
        EXPECT_GE(taskbar::start_width(), 52 * s);
    }
}

TEST_F(Metrics, ButtonSizeByThicknessAndDirection) {
    // Control height 24 and spacing 4 at scale 1.
    with_metrics(24, 4);
    // 24 + 2 x 4; the height in the settings is still the 30 set by at_scale().
    EXPECT_EQ(32u, taskbar::default_thickness());
    // The button keeps the control height until the bar is thick enough, then fills it less a gap
    // on both sides: 47 still gives 24, 48 gives 48 - 2 x 4 = 40. With the second argument true,
    // 48 stays at 24.
    EXPECT_EQ(24u, taskbar::button_size_for(32, false));
    EXPECT_EQ(40u, taskbar::button_size_for(48, false)); // the whole inner size
    EXPECT_EQ(24u, taskbar::button_size_for(48, true));
    EXPECT_EQ(24u, taskbar::button_size_for(47, false));
    EXPECT_EQ(8u, taskbar::button_size_for(8, false)); // at most twice the gap: the whole thickness
    EXPECT_EQ(22u, taskbar::button_size_for(0, true)); // 0 gives 22 x scale
    with_metrics(0, 4);
    EXPECT_EQ(22u, taskbar::button_size_for(32, false));
    // The bar as configured: a left bar of the width setting.
    with_metrics(24, 4);
    taskbar::config().edge = taskbar::EDGE_LEFT;
    taskbar::geometry_update();
    EXPECT_EQ(24u, taskbar::button_size());
    at_scale(2);
    // Set again because at_scale() reloaded the default theme; the values are unscaled, so they
    // count as 48 and 8 here.
    with_metrics(24, 4);
    EXPECT_EQ(64u, taskbar::default_thickness()); // 48 + 2 x 8, inside 40 .. 96
    EXPECT_EQ(80u, taskbar::button_size_for(96, false));
    EXPECT_EQ(48u, taskbar::button_size_for(95, false));
    with_metrics(48, 64);
    // 96 + 2 x 128 = 352 is cut to the maximum of 48 x 2; with both metrics 0 the minimum of 20 x
    // 2 applies instead.
    EXPECT_EQ(96u, taskbar::default_thickness()); // limited
    with_metrics(0, 0);
    EXPECT_EQ(40u, taskbar::default_thickness());
}

TEST_F(Metrics, StatusSymbolsAndColours) {
    struct Battery {
        bool present;
        u64 level;
        bool charging, power;
        std::uint32_t glyph;
        // The rows sit on both sides of the limits: the symbol changes between 67 and 66, 34 and
        // 33, and 10 and 9, while the warning colour is already there at 19. Charging overrides
        // the level's symbol and colour, with or without power; power without charging changes the
        // symbol but keeps the danger colour. A missing battery ignores its level.
        int slot;
    } batteries[] = {
        {false, 80, false, false, 0xE025, theme::TEXT_MUTED},
        {true, 67, false, false, 0xE020, theme::WINDOW_TEXT},
        {true, 66, false, false, 0xE021, theme::WINDOW_TEXT},
        {true, 34, false, false, 0xE021, theme::WINDOW_TEXT},
        {true, 33, false, false, 0xE022, theme::WINDOW_TEXT},
        {true, 19, false, false, 0xE022, theme::WARNING},
        {true, 10, false, false, 0xE022, theme::WARNING},
        {true, 9, false, false, 0xE023, theme::DANGER},
        {true, 5, true, false, 0xE024, theme::WINDOW_TEXT},
        {true, 5, true, true, 0xE024, theme::WINDOW_TEXT},
        {true, 5, false, true, 0xE028, theme::DANGER},
    };
    for (const Battery& b : batteries) {
        SCOPED_TRACE(b.level);
        EXPECT_EQ(b.glyph, taskbar::battery_glyph(b.present, b.level, b.charging, b.power));
        EXPECT_EQ(b.slot, taskbar::battery_colour(b.present, b.level, b.charging, b.power));
    }
    EXPECT_EQ(0xE010u, taskbar::volume_glyph(false, 50));
    EXPECT_EQ(0xE011u, taskbar::volume_glyph(false, 49));
    EXPECT_EQ(0xE012u, taskbar::volume_glyph(false, 0));
    // Mute wins over the level: 80 would otherwise show the symbol for 50 and above.
    EXPECT_EQ(0xE013u, taskbar::volume_glyph(true, 80));
    EXPECT_EQ(theme::TEXT_MUTED, taskbar::volume_colour(true));
    EXPECT_EQ(theme::WINDOW_TEXT, taskbar::volume_colour(false));
    // Indexed by network state. States 0 and 4 share a symbol and differ only in colour.
    const std::uint32_t net[] = {0xE001, 0xE004, 0xE002, 0xE000, 0xE001};
    const int net_slot[] = {theme::TEXT_MUTED, theme::WARNING, theme::WARNING, theme::WINDOW_TEXT,
                            theme::WARNING};
    for (u64 st = 0; st < 5; ++st) {
        EXPECT_EQ(net[st], taskbar::net_glyph(st));
        EXPECT_EQ(net_slot[st], taskbar::net_colour(st));
    }
}

TEST_F(Metrics, TraceSwitch) {
    const char* plain[] = {"/bin/taskbar", "once", "--head", "1"};
    const char* debug[] = {"/bin/taskbar", "once", "debug"};
    const char* path_only[] = {"debug"};
    taskbar::trace_init(start::build_args(4, plain));
    EXPECT_FALSE(taskbar::trace_on());
    taskbar::trace_init(start::build_args(1, path_only)); // the program's path is no argument
    EXPECT_FALSE(taskbar::trace_on());
    // With the switch off, every writer has to stay silent, including the one that ends the line.
    testing::internal::CaptureStdout();
    taskbar::trace("taskbar: x");
    taskbar::trace_num(-5);
    taskbar::trace_outside("t", 1);
    taskbar::trace_end();
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    taskbar::trace_init(start::build_args(3, debug));
    EXPECT_TRUE(taskbar::trace_on());
    testing::internal::CaptureStdout();
    taskbar::trace("taskbar: x n=");
    taskbar::trace_num(-5);
    taskbar::trace(" t=");
    taskbar::trace_outside("a\nb", 3);
    taskbar::trace_end();
    // Text from outside has its newline escaped as \x0a, so it cannot break the trace line in two;
    // the only real newline comes from trace_end().
    EXPECT_EQ("taskbar: x n=-5 t=a\\x0ab\n", testing::internal::GetCapturedStdout());
    // Clears the switch that "debug" turned on, so the next result can come only from the file,
    // which works even when empty.
    taskbar::reset();
    root_.put("/etc/uitrace", "");
    taskbar::trace_init(start::build_args(4, plain));
    EXPECT_TRUE(taskbar::trace_on());
}

TEST_F(Metrics, SettingsAreCheckedAtMostOnceASecondWhenIdle) {
    // Starts 200 ms into a second. Up to 400 idle, every call is due and does not use up the
    // second's one idle check, so the first 401 is still due and the next is not.
    host::clock::set_wall_ms(1'000'000'200);
    EXPECT_TRUE(taskbar::config_check_due(0));
    EXPECT_TRUE(taskbar::config_check_due(400));
    EXPECT_TRUE(taskbar::config_check_due(400));
    EXPECT_TRUE(taskbar::config_check_due(401));
    EXPECT_FALSE(taskbar::config_check_due(401));
    host::clock::set_wall_ms(1'000'000'999);
    EXPECT_FALSE(taskbar::config_check_due(5000));
    EXPECT_TRUE(taskbar::config_check_due(10)); // in use again: every time
    // Only 800 ms after the last idle check, yet due again: the limit goes by the wall clock's
    // second, not by 1000 ms elapsed.
    host::clock::set_wall_ms(1'000'001'000);
    EXPECT_TRUE(taskbar::config_check_due(401));
    EXPECT_FALSE(taskbar::config_check_due(401));
}

TEST_F(Metrics, ClockInTicks) {
    u64 t = taskbar::now_ticks();
    // A tick is 10 ms, so 250 ms are 25 ticks whatever the starting value.
    host::clock::advance_ns(250'000'000);
    EXPECT_EQ(t + 25, taskbar::now_ticks());
}

TEST(MetricsText, Writers) {
    char buf[48] = {};
    taskbar::put2(buf, 0, 7);
    // Only the last two digits are written: 1234 gives "34".
    taskbar::put2(buf, 2, 1234);
    EXPECT_EQ("0734", std::string(buf, 4));
    std::size_t p = taskbar::put_dec(buf, 0, 0);
    EXPECT_EQ(1u, p);
    EXPECT_STREQ("0", buf);
    p = taskbar::append(buf, p, ":");
    // The largest 64-bit value has 20 digits: one for "0", one for ":" and 20 more end at position
    // 22. Each writer returns the position where the next one continues.
    p = taskbar::put_dec(buf, p, 18446744073709551615u);
    EXPECT_EQ(22u, p);
    EXPECT_STREQ("0:18446744073709551615", buf);
    EXPECT_EQ(22u, taskbar::str_len(buf));
    EXPECT_EQ(0u, taskbar::str_len(nullptr));
    // A null text appends nothing and returns the position unchanged.
    EXPECT_EQ(p, taskbar::append(buf, p, nullptr));
    EXPECT_STREQ("Start", taskbar::tr_or("taskbar.no.such.key", "Start"));
}

} // namespace
