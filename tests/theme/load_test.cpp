// Loading the theme files in order, fallbacks, light/dark/automatic mode,
// the polling throttle on the virtual clock and the test hook.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../support/time_limit.h"
#include "fixture.h"

namespace {

using namespace theme;
using themetest::Root;

constexpr std::uint64_t DEFAULT_DARK_BG = 0x0F172A, DEFAULT_LIGHT_BG = 0xF8FAFC;

class Loading : public Root {
  protected:
    static void advance_ms(std::int64_t ms) { host::clock::advance_ns(ms * 1000000); }
};

TEST_F(Loading, WithoutAStyleLineTheThemeIsDark) {
    for (const char* text :
         {static_cast<const char*>(""), "# only a comment\n\n", static_cast<const char*>(nullptr)}) {
        if (text) put("/etc/theme.conf", text);
        load_default();
        EXPECT_EQ(MODE_DARK, mode());
        EXPECT_TRUE(dark_active());
        EXPECT_EQ(DEFAULT_DARK_BG, colour(WINDOW_BG));
        EXPECT_EQ(20u, metric_stored(M_ROW));
        remove("/etc/theme.conf");
    }
    put("/etc/theme.conf", "mode=light\n");
    load_default();
    EXPECT_FALSE(dark_active());
    EXPECT_EQ(DEFAULT_LIGHT_BG, colour(WINDOW_BG));
}

TEST_F(Loading, FilesApplyInOrder) {
    put("/etc/theme.conf", "mode=light\nscheme=ocean\nshape=soft\nshadow=on\nradius=5\n");
    put("/etc/schemas/ocean", "name=Ocean\naccent=0e7490\nneutral50=f0f9ff\nshadow=off\n");
    put("/etc/shapes/soft", "name=Soft\nradius_window=12\nradius_button=8\nrow=28\n");
    put("/etc/theme", "taskbar-bg=102030\n");
    std::uint64_t gen = load_default();
    EXPECT_EQ(generation(), gen);
    EXPECT_TRUE(loaded());
    EXPECT_EQ(0xF0F9FFu, colour(WINDOW_BG));       // the scheme's shade 50
    EXPECT_EQ(0x0E7490u, colour(ACCENT));          // the scheme's accent, readable as it is
    EXPECT_EQ(0x102030u, colour(TASKBAR_BG));      // an override
    EXPECT_FALSE(shadow_on());                     // the scheme is read after the style file
    EXPECT_EQ(5u, metric_stored(M_RADIUS_WINDOW)); // the style radius wins over the shape
    EXPECT_EQ(5u, metric_stored(M_RADIUS_BUTTON));
    EXPECT_EQ(28u, metric_stored(M_ROW));
    EXPECT_EQ(4u, shape_key_count());
    EXPECT_EQ(1u, shape_styled());
    EXPECT_STREQ("Soft", shape_title());
    EXPECT_STREQ("soft", shape_name());

    // A reload starts again from the defaults.
    put("/etc/theme.conf", "mode=light\n");
    load_default();
    EXPECT_EQ(DEFAULT_LIGHT_BG, colour(WINDOW_BG));
    EXPECT_EQ(0x102030u, colour(TASKBAR_BG));
    EXPECT_EQ(20u, metric_stored(M_ROW));
    EXPECT_EQ(0u, shape_key_count());
    EXPECT_STREQ("", shape_title());
}

TEST_F(Loading, ShapeFileWithoutAppliedLinesGivesDefaults) {
    put("/etc/theme.conf", "mode=light\nshape=broken\nradius=3\n");
    put("/etc/shapes/broken", "row=many\nwhat=1\n");
    load_default();
    EXPECT_EQ(0u, shape_key_count());
    EXPECT_EQ(0u, shape_styled());
    EXPECT_EQ(20u, metric_stored(M_ROW));
    EXPECT_EQ(3u, metric_stored(M_RADIUS_PANEL)); // the style radius still applies
}

TEST_F(Loading, HighContrastUsesTheContrastScheme) {
    put("/etc/theme.conf", "mode=light\nscheme=ocean\ndark_scheme=night\n");
    put("/etc/schemas/ocean", "accent=0e7490\n");
    put("/etc/schemas/contrast", "contrast=high\n");
    put("/etc/theme", "bg=123456\n");
    high_contrast(true);
    load_default();
    EXPECT_STREQ("contrast", scheme_file());
    EXPECT_STREQ("", dark_scheme_file());
    EXPECT_TRUE(contrast_flag());
    EXPECT_EQ(0xFFFFFFu, colour(WINDOW_BG)); // no override
    EXPECT_EQ(0u, load_overrides("/etc/theme"));
    EXPECT_EQ(0xFFFFFFu, colour(WINDOW_BG));

    // Without the contrast scheme the defaults apply, without the flag.
    remove("/etc/schemas/contrast");
    load_default();
    EXPECT_FALSE(contrast_flag());
    EXPECT_EQ(DEFAULT_LIGHT_BG, colour(WINDOW_BG));

    high_contrast(false);
    load_default();
    EXPECT_EQ(0x123456u, colour(WINDOW_BG));
    EXPECT_EQ(1u, load_overrides("/etc/theme"));
}

TEST_F(Loading, AutomaticModeByTimeOfDay) {
    struct {
        const char* starts;
        int hour, minute;
        bool dark;
    } rows[] = {
        {"", 18, 59, false},
        {"", 19, 0, true},
        {"", 6, 59, true},
        {"", 7, 0, false},
        {"", 0, 0, true},
        {"", 12, 0, false},
        {"light_start=19:00\ndark_start=7:00\n", 6, 59, false},
        {"light_start=19:00\ndark_start=7:00\n", 7, 0, true},
        {"light_start=19:00\ndark_start=7:00\n", 18, 59, true},
        {"light_start=19:00\ndark_start=7:00\n", 19, 0, false},
        {"light_start=8:00\ndark_start=8:00\n", 8, 0, false},
        {"light_start=8:00\ndark_start=8:00\n", 23, 0, false},
    };
    for (auto& r : rows) {
        put("/etc/theme.conf", std::string("mode=auto\nlight_start=7:00\ndark_start=19:00\n") + r.starts);
        at(r.hour, r.minute);
        load_default();
        EXPECT_EQ(MODE_AUTO, mode());
        EXPECT_EQ(r.dark, dark_active()) << r.starts << r.hour << ":" << r.minute;
        EXPECT_EQ(std::uint64_t(r.hour * 60 + r.minute), minute_of_day());
    }
}

TEST_F(Loading, ClockOffsetAndUnreadableClock) {
    put("/etc/theme.conf", "mode=auto\n");
    put("/etc/time.conf", "zone=here\noffset=60\n");
    at(18, 0);
    load_default();
    EXPECT_EQ(60u, clock_offset());
    EXPECT_EQ(1140u, minute_of_day());
    EXPECT_TRUE(dark_active());
    at(23, 30);
    EXPECT_EQ(30u, minute_of_day()); // wraps past midnight

    // time.conf applying nothing: zeit.conf is read instead.
    put("/etc/time.conf", "nothing here\n");
    put("/etc/zeit.conf", "offset=0\n");
    at(18, 0);
    load_default();
    EXPECT_EQ(0u, clock_offset());
    EXPECT_FALSE(dark_active());

    // No clock: the scheme's own mode decides, dark unless it says light.
    host::gateway::inject(1002, -5, 1, 15);
    EXPECT_EQ(1441u, minute_of_day());
    load_default();
    EXPECT_TRUE(dark_active());
    put("/etc/theme.conf", "mode=auto\nscheme=day\n");
    put("/etc/schemas/day", "mode=light\n");
    load_default();
    EXPECT_FALSE(dark_active());
}

TEST_F(Loading, DarkSchemeIsChosenAtLoadOnly) {
    put("/etc/theme.conf", "mode=auto\nscheme=day\ndark_scheme=night\n");
    put("/etc/schemas/day", "accent=0e7490\n");
    put("/etc/schemas/night", "accent=be185d\nneutral900=1a1a1a\n");
    at(21, 0);
    load_default();
    EXPECT_TRUE(dark_active());
    EXPECT_EQ(0x1A1A1Au, colour(WINDOW_BG));

    at(12, 0);
    load_default();
    EXPECT_FALSE(dark_active());
    EXPECT_EQ(0x0E7490u, scheme_accent());
    // Crossing into night only rebuilds from the scheme already loaded.
    at(19, 0);
    EXPECT_TRUE(poll());
    EXPECT_TRUE(dark_active());
    EXPECT_EQ(0x0E7490u, scheme_accent());
    EXPECT_EQ(DEFAULT_DARK_BG, colour(WINDOW_BG));
    EXPECT_FALSE(poll());
}

TEST_F(Loading, StyleFileChangesAreNoticedAfterHalfASecond) {
    put("/etc/theme.conf", "mode=light\n");
    load_default();
    EXPECT_FALSE(poll()); // first comparison: unchanged
    put("/etc/theme.conf", "mode=dark\n");
    advance_ms(490);
    EXPECT_FALSE(poll()); // not due yet
    EXPECT_FALSE(dark_active());
    advance_ms(9);
    EXPECT_FALSE(poll()); // 499 ms
    advance_ms(1);
    EXPECT_TRUE(poll()); // 500 ms: compared, reloaded
    EXPECT_TRUE(dark_active());
    EXPECT_EQ(DEFAULT_DARK_BG, colour(WINDOW_BG));

    // Writing the same bytes again is no change.
    std::uint64_t gen = generation();
    put("/etc/theme.conf", "mode=dark\n");
    advance_ms(600);
    EXPECT_FALSE(poll());
    EXPECT_EQ(gen, generation());

    // A scheme file alone is not watched.
    put("/etc/theme.conf", "mode=light\nscheme=s\n");
    advance_ms(600);
    EXPECT_TRUE(poll());
    put("/etc/schemas/s", "neutral50=222222\n");
    advance_ms(600);
    EXPECT_FALSE(poll());
    EXPECT_EQ(DEFAULT_LIGHT_BG, colour(WINDOW_BG));

    // A missing style file is a change when the copy held bytes: the
    // reload finds no style line and turns dark.
    remove("/etc/theme.conf");
    advance_ms(600);
    EXPECT_TRUE(poll());
    EXPECT_TRUE(dark_active());
}

// The mode writer's text is new to the poll, which loads it: with it
// another program's change the theme had not polled yet, which the writer
// kept in the file.
TEST_F(Loading, TheModeWritersTextIsLoadedAtTheNextPoll) {
    put("/etc/theme.conf", "mode=light\nradius=2\n");
    load_default();
    const std::uint64_t before = radius();
    EXPECT_FALSE(poll());
    put("/etc/theme.conf", "mode=light\nradius=9\n"); // not polled yet
    ASSERT_TRUE(conf_set_mode(MODE_DARK));
    advance_ms(600);
    EXPECT_TRUE(poll());
    const std::uint64_t polled = radius();
    load_default(); // what a fresh load of the file gives
    EXPECT_NE(before, radius());
    EXPECT_EQ(radius(), polled);
    EXPECT_TRUE(dark_active());
}

TEST_F(Loading, WithoutTicksEveryPollCompares) {
    put("/etc/theme.conf", "mode=light\n");
    load_default();
    host::gateway::inject(1002, -5, 1, 0); // the tick clock fails
    EXPECT_FALSE(poll());
    put("/etc/theme.conf", "mode=dark\n");
    EXPECT_TRUE(poll());
    EXPECT_TRUE(dark_active());
}

TEST_F(Loading, ReloadOfMetricsOutsideTheHashReportsNoChange) {
    put("/etc/theme.conf", "mode=light\nshape=s\n");
    put("/etc/shapes/s", "font=15\n");
    load_default();
    EXPECT_FALSE(poll());
    put("/etc/shapes/s", "font=20\n");
    put("/etc/theme.conf", "mode=light\nshape=s\n# touched\n");
    advance_ms(500);
    EXPECT_FALSE(poll());
    EXPECT_EQ(20u, metric_stored(M_FONT)); // reloaded all the same
}

TEST_F(Loading, HighContrastSwitchIsNoticedAtOnce) {
    put("/etc/theme.conf", "mode=light\n");
    put("/etc/schemas/contrast", "contrast=high\n");
    high_contrast(false);
    load_default();
    EXPECT_FALSE(poll()); // takes the 500 ms slot
    high_contrast(true);
    EXPECT_TRUE(poll());
    EXPECT_TRUE(contrast_flag());
    EXPECT_EQ(0xFFFFFFu, colour(WINDOW_BG));
    EXPECT_FALSE(poll());
    high_contrast(false);
    EXPECT_TRUE(poll());
    EXPECT_EQ(DEFAULT_LIGHT_BG, colour(WINDOW_BG));
}

TEST_F(Loading, ReloadInsideAPaintPassKeepsThePinnedBank) {
    put("/etc/theme.conf", "mode=light\n");
    load_default();
    palette_use_begin();
    put("/etc/theme.conf", "mode=dark\n");
    EXPECT_TRUE(poll());
    EXPECT_EQ(DEFAULT_LIGHT_BG, colour(WINDOW_BG));
    EXPECT_EQ(DEFAULT_DARK_BG, scheme_colour(WINDOW_BG));
    EXPECT_TRUE(palette_use_end());
    EXPECT_EQ(DEFAULT_DARK_BG, colour(WINDOW_BG));
}

TEST_F(Loading, SettingsThatALoadKeeps) {
    put("/etc/theme.conf", "mode=light\nshadow=on\nlight_start=6:00\naa_old=1\nlift=10\n");
    load_default();
    put("/etc/theme.conf", "mode=light\n");
    load_default();
    EXPECT_TRUE(shadow_on());
    EXPECT_EQ(360u, light_start());
    EXPECT_EQ(1u, aa_old());
    EXPECT_EQ(11u, style_stored(S_LIFT));
    EXPECT_EQ(TRANSP_SUBTLE, transparency());
}

TEST_F(Loading, FlakyHookFailsTheFirstReads) {
    put("/etc/themeflaky", "2\n");
    put("/etc/theme.conf", "mode=light\n");
    load_default(); // third try reads the file
    EXPECT_FALSE(dark_active());
}

TEST_F(Loading, FlakyHookBeyondTheRetries) {
    put("/etc/themeflaky", "3");
    put("/etc/theme.conf", "mode=light\n");
    load_default(); // three failed reads: no style file, dark
    EXPECT_TRUE(dark_active());
    EXPECT_TRUE(poll()); // the hook is spent: the file is new to the poll
    EXPECT_FALSE(dark_active());
}

TEST_F(Loading, SetSchemeAndOverridesBeforeLoad) {
    put("/etc/theme.conf", "mode=light\n");
    put("/etc/theme", "accent=abcdef\n");
    EXPECT_EQ(1u, load_overrides("/etc/theme")); // loads first
    EXPECT_TRUE(loaded());
    EXPECT_EQ(0xABCDEFu, colour(ACCENT));
    set_scheme(MODE_DARK);
    EXPECT_TRUE(dark_active());
    set_scheme(7); // ignored
    EXPECT_EQ(MODE_DARK, mode());
    EXPECT_EQ("mode=light\n", get("/etc/theme.conf")); // nothing written
}

TEST_F(Loading, OnlyRegularFilesAreRead) {
    // A pipe or a folder where a theme file belongs counts as missing: a
    // pipe without a writer would hold the reader for good. Each load runs
    // in a child under a watchdog, so a hang fails the test.
    auto load_in_child = [](std::uint64_t want_bg) {
        pid_t kid = fork();
        if (kid == 0) {
            alarm(testsupport::HANG_GUARD_S);
            load_default();
            _exit(loaded() && colour(WINDOW_BG) == want_bg ? 0 : 1);
        }
        int status = 0;
        waitpid(kid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
    };
    const std::string etc = root_.dir() + "/etc";
    put("/etc/theme.conf", "mode=light\nscheme=pipe\nshape=folder\n");
    ASSERT_EQ(0, ::mkfifo((etc + "/schemas/pipe").c_str(), 0644));
    ASSERT_EQ(0, ::mkfifo((etc + "/theme").c_str(), 0644)); // the overrides
    std::filesystem::create_directories(etc + "/shapes/folder");
    EXPECT_EQ(0, load_in_child(DEFAULT_LIGHT_BG));

    remove("/etc/theme.conf");
    ASSERT_EQ(0, ::mkfifo((etc + "/theme.conf").c_str(), 0644));
    EXPECT_EQ(0, load_in_child(DEFAULT_DARK_BG)); // no style file: dark
}

TEST(DemoRoot, EveryLineOfTheShippedFilesApplies) {
    themetest::fresh_theme();
    lx::set_root(TEST_DEMO_ROOT);
    struct {
        const char* path;
        int type;
    } files[] = {{"/etc/theme.conf", FILE_STYLE},
                 {"/etc/schemas/slate", FILE_SCHEME},
                 {"/etc/shapes/rounded", FILE_SHAPE},
                 {"/etc/time.conf", FILE_CLOCK}};
    for (auto& f : files) {
        std::ifstream in(std::string(TEST_DEMO_ROOT) + f.path);
        std::uint64_t lines = 0;
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#') ++lines;
        EXPECT_LT(0u, lines) << f.path;
        EXPECT_EQ(lines, read_conf(f.path, f.type)) << f.path;
    }
    host::clock::set_wall_civil({2026, 6, 1, 22, 0, 0, 0}); // night, yet light by the file
    load_default();
    EXPECT_FALSE(dark_active());
    EXPECT_STREQ("Rounded", shape_title());
    EXPECT_EQ(1u, shape_styled());
    EXPECT_EQ(90u, taskbar_alpha());
    themetest::fresh_theme();
}

} // namespace
