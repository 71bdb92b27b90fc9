// Screens and bar instances: the monitor a bar serves (and the whole screen
// when none is usable), the working screen handed to the popups, starting a
// bar per further monitor and again after a reconnect, a "--head" instance
// ending with its monitor, the resize retries and the always-written
// "follow screen" line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abi/calls.h"
#include "abi/display.h"
#include "abi/errors.h"
#include "bar_fixture.h"
#include "host/clock.h"
#include "host/programs.h"
#include "host/scenario.h"
#include "runtime/lx.h"

namespace {

using bartest::i64;
using bartest::u64;
using taskbar::Rect;

std::string str(const Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
           std::to_string(r.h);
}

class Screens : public bartest::Bar {
  protected:
    void SetUp() override {
        bartest::Bar::SetUp();
        machine_fresh();
    }
    void TearDown() override {
        machine_fresh();
        bartest::Bar::TearDown();
    }
    static void machine_fresh() {
        host::screen::reset();
        host::programs::reset();
        host::scenario::clear();
        host::gateway::clear_injections();
        screen::set_override(0, 0, 0, 0);
        host::screen::set_size(1920, 1080);
    }
    // Monitors of a fresh machine: each rectangle, connected unless listed
    // in `off`.
    static void monitors(std::initializer_list<Rect> rects, std::initializer_list<int> off = {}) {
        for (const Rect& r : rects)
            ASSERT_TRUE(host::screen::add_monitor(int(r.x), int(r.y), int(r.w), int(r.h)));
        for (int i : off)
            ASSERT_TRUE(host::screen::set_monitor_connected(i, false));
    }
    // The "--head" arguments of every recorded start, in order.
    // Moves (or adds, at the count) monitor n, as the scenario's word does.
    static void move_monitor(int n, const Rect& r) {
        std::string err;
        const std::string line = "at 1ms monitor-connect " + std::to_string(n) + " " + std::to_string(r.x) +
                                 " " + std::to_string(r.y) + " " + std::to_string(r.w) + " " +
                                 std::to_string(r.h) + "\n";
        ASSERT_TRUE(host::scenario::load_text("move", line, &err)) << err;
        host::scenario::run_all();
    }
    static std::vector<std::string> started_heads() {
        std::vector<std::string> out;
        for (const host::programs::Start& s : host::programs::starts())
            out.push_back(s.args.size() == 3 ? s.args[2] : "?");
        return out;
    }
};

const Rect MON0{0, 0, 1920, 1080}, MON1{1920, 0, 1280, 1024}, WHOLE{0, 0, 1920, 1080};

TEST_F(Screens, HeadSelection) {
    constexpr int NO_HEAD = -1;
    struct Case {
        const char* what;
        std::vector<Rect> mons; // empty: the machine's one default monitor
        std::vector<int> off;
        int given; // "--head n", or NO_HEAD
        Rect rect;
        bool on;
        u64 head;
    };
    const Case cases[] = {
        {"the default monitor", {}, {}, NO_HEAD, WHOLE, true, 0},
        {"two monitors: the first", {MON0, MON1}, {}, NO_HEAD, MON0, true, 0},
        {"first disconnected: the next", {MON0, MON1}, {0}, NO_HEAD, MON1, true, 1},
        {"no monitor connected", {MON0, MON1}, {0, 1}, NO_HEAD, WHOLE, false, 0},
        {"width 0", {{0, 0, 0, 1080}}, {}, NO_HEAD, WHOLE, false, 0},
        {"height 0", {{100, 50, 800, 0}}, {}, NO_HEAD, WHOLE, false, 0},
        {"--head 1", {MON0, MON1}, {}, 1, MON1, true, 1},
        {"--head 1, disconnected", {MON0, MON1}, {1}, 1, WHOLE, false, 1},
        {"--head 3 of two monitors", {MON0, MON1}, {}, 3, WHOLE, false, 3},
        {"--head 0 of size 0", {{0, 0, 0, 0}, MON1}, {}, 0, WHOLE, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        machine_fresh();
        taskbar::reset();
        for (const Rect& r : c.mons)
            ASSERT_TRUE(host::screen::add_monitor(int(r.x), int(r.y), int(r.w), int(r.h)));
        for (int i : c.off)
            ASSERT_TRUE(host::screen::set_monitor_connected(i, false));
        if (c.given != NO_HEAD) taskbar::set_head(u64(c.given));

        EXPECT_TRUE(taskbar::head_select()); // from nothing, always a change
        const Rect r = taskbar::head_rect();
        EXPECT_EQ(str(c.rect), str(r));
        EXPECT_EQ(c.on, taskbar::head_on());
        EXPECT_EQ(c.head, taskbar::head());
        EXPECT_EQ(c.given != NO_HEAD, taskbar::head_given());
        // The popups place themselves in the same rectangle.
        EXPECT_EQ(c.rect.x, screen::override_x());
        EXPECT_EQ(c.rect.y, screen::override_y());
        EXPECT_EQ(c.rect.w, screen::effective_width());
        EXPECT_EQ(c.rect.h, screen::effective_height());
        EXPECT_FALSE(taskbar::head_select()); // nothing changed since
    }
}

TEST_F(Screens, HeadSelectionSeesEveryKindOfChange) {
    monitors({MON0, MON1});
    taskbar::set_head(1);
    ASSERT_TRUE(taskbar::head_select());
    // The same size elsewhere is a change.
    move_monitor(1, {0, 1080, 1280, 1024});
    EXPECT_TRUE(taskbar::head_select());
    EXPECT_EQ(str({0, 1080, 1280, 1024}), str(taskbar::head_rect()));
    // A field that cannot be read leaves the monitor unusable.
    host::gateway::inject(kabi::SYS_DISPLAY_INPUT, kabi::E_IO, 3, kabi::display::MON_H);
    EXPECT_TRUE(taskbar::head_select());
    EXPECT_FALSE(taskbar::head_on());
    EXPECT_EQ(str(WHOLE), str(taskbar::head_rect()));
    host::gateway::clear_injections();
    // The whole screen as a monitor differs from it as the fallback by the
    // "on" flag alone.
    machine_fresh();
    taskbar::reset();
    ASSERT_TRUE(host::screen::set_monitor_connected(0, false));
    EXPECT_TRUE(taskbar::head_select());
    EXPECT_FALSE(taskbar::head_on());
    ASSERT_TRUE(host::screen::set_monitor_connected(0, true));
    EXPECT_TRUE(taskbar::head_select());
    EXPECT_TRUE(taskbar::head_on());
    EXPECT_EQ(str(WHOLE), str(taskbar::head_rect()));
    // "--head" past the last monitor is not taken.
    taskbar::reset();
    taskbar::set_head(8);
    EXPECT_FALSE(taskbar::head_given());
}

TEST_F(Screens, SpawnHeadStartsTheBarOfAMonitor) {
    taskbar::g.trace.on = true;
    testing::internal::CaptureStdout();
    const i64 pid = taskbar::spawn_head(5);
    host::programs::set_spawn_fails(0);
    const i64 failed = taskbar::spawn_head(2);
    const i64 refused = taskbar::spawn_head(9);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kabi::E_IO, failed);
    EXPECT_EQ(kabi::E_INVAL, refused);
    ASSERT_EQ(1u, host::programs::starts().size());
    const host::programs::Start& s = host::programs::starts()[0];
    EXPECT_EQ(kabi::SYS_SPAWN, s.call);
    EXPECT_EQ("/bin/taskbar", s.path);
    EXPECT_EQ((std::vector<std::string>{"/bin/taskbar", "--head", "5"}), s.args);
    EXPECT_EQ("taskbar: head my=5 spawn" + std::to_string(pid) +
                  "\ntaskbar: head my=2 spawn-5\ntaskbar: head my=9 spawn-22\n",
              out);
}

// Runs a scenario's timeline with the main loop's pace for screen
// following: a turn every 25 ms, follow_screen every 8 counts, the loop
// ending after the turn that lost the screen. Each start is noted with the
// time of its turn; the time the loop ended, or -1.
struct Timeline {
    std::vector<std::string> starts; // "<ms>:<monitor>"
    i64 lost_ms = -1;
};
constexpr i64 TURN_NS = 25'000'000, NS_PER_MS = 1'000'000;
constexpr u64 FOLLOW_EVERY = 8, MAX_TURNS = 400;

Timeline run_follow(const std::string& scenario, int given) {
    Timeline t;
    std::string err;
    EXPECT_TRUE(host::scenario::load_text("heads", scenario, &err)) << err;
    if (given >= 0) taskbar::set_head(u64(given));
    const i64 start_ns = host::clock::monotonic_ns();
    testing::internal::CaptureStdout(); // the "follow screen" lines
    taskbar::head_select();
    u64 next_follow = FOLLOW_EVERY;
    for (u64 count = 1; count <= MAX_TURNS; ++count) {
        lx::nanosleep(TURN_NS);
        if (count < next_follow) continue;
        next_follow = count + FOLLOW_EVERY;
        const std::size_t before = host::programs::starts().size();
        taskbar::follow_screen();
        const i64 ms = (host::clock::monotonic_ns() - start_ns) / NS_PER_MS;
        for (std::size_t i = before; i < host::programs::starts().size(); ++i)
            t.starts.push_back(std::to_string(ms) + ":" + host::programs::starts()[i].args.back());
        if (taskbar::screen_lost()) {
            t.lost_ms = ms;
            break;
        }
    }
    testing::internal::GetCapturedStdout();
    host::scenario::clear();
    return t;
}

TEST_F(Screens, InstancesFollowTheMonitors) {
    const std::string two = "monitor 0 0 1920 1080\nmonitor 1920 0 1280 1024\n";
    struct Case {
        const char* what;
        std::string scenario;
        int given;
        std::vector<std::string> starts;
        i64 lost_ms;
    };
    const Case cases[] = {
        {"one monitor: no further bar", "", -1, {}, -1},
        {"nothing connected: no bar started",
         "monitor 0 0 1920 1080\nmonitor 1920 0 1280 1024\nat 1ms monitor-disconnect 0\n"
         "at 1ms monitor-disconnect 1\n",
         -1,
         {},
         -1},
        {"a second monitor gets one bar, about 200 ms in", two, -1, {"200:1"}, -1},
        // A change is taken at the second look that finds it.
        {"reconnected: a new bar; the next connect too",
         two +
             "at 1s monitor-disconnect 1\nat 2s monitor-connect 1\nat 3s monitor-connect 2 3200 0 800 600\n",
         -1,
         {"200:1", "2200:1", "3200:2"},
         -1},
        {"a quick flicker between two looks starts nothing",
         two + "at 1010ms monitor-disconnect 1\nat 1100ms monitor-connect 1\n",
         -1,
         {"200:1"},
         -1},
        {"a dropout one look saw starts nothing",
         two + "at 990ms monitor-disconnect 1\nat 1050ms monitor-connect 1\n",
         -1,
         {"200:1"},
         -1},
        {"a failed start is tried again at the next look", "spawn-fails 1\n" + two, -1, {"400:1"}, -1},
        // The primary takes the first connected monitor (whose own bar ends,
        // below) and, when the first one is back, returns there and starts
        // one bar for the monitor it leaves: never one for its own.
        {"the first monitor gone and back: the primary moves there and back",
         "monitor 0 0 1920 1080\nmonitor 1920 0 1280 1024\nmonitor 3200 0 800 600\n"
         "at 1s monitor-disconnect 0\nat 2s monitor-connect 0\n",
         -1,
         {"200:1", "200:2", "2200:1"},
         -1},
        {"the first monitor gone: the second one's bar ends, the primary serves it",
         two + "at 2s monitor-disconnect 0\n",
         1,
         {},
         2200},
        {"a --head instance starts nothing and ends with its monitor",
         two + "at 1s monitor-disconnect 1\n",
         1,
         {},
         1200},
        {"a --head instance stays through a dropout one look saw",
         two + "at 990ms monitor-disconnect 1\nat 1050ms monitor-connect 1\n",
         1,
         {},
         -1},
        {"a --head instance of a missing monitor ends at its first look", two, 4, {}, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        machine_fresh();
        taskbar::reset();
        const Timeline t = run_follow(c.scenario, c.given);
        EXPECT_EQ(c.starts, t.starts);
        EXPECT_EQ(c.lost_ms, t.lost_ms);
    }
}

TEST_F(Screens, AStartThatAlwaysFailsIsTriedAtEveryLook) {
    monitors({MON0, MON1});
    host::programs::set_spawn_fails(0);
    taskbar::head_select();
    host::gateway::log_enable(true);
    for (int i = 0; i < 3; ++i) {
        taskbar::follow_screen();
        EXPECT_EQ(0u, taskbar::heads_started());
    }
    EXPECT_EQ(3u, host::gateway::log_count(kabi::SYS_SPAWN));
    host::programs::set_spawn_fails(-1);
    taskbar::follow_screen();
    EXPECT_EQ(u64(1) << 1, taskbar::heads_started());
    taskbar::follow_screen();
    EXPECT_EQ((std::vector<std::string>{"1"}), started_heads());
}

TEST_F(Screens, ALostScreenChangesNothingElse) {
    monitors({MON0, MON1});
    ASSERT_TRUE(open_bar());
    taskbar::set_head(1);
    taskbar::head_select();
    taskbar::follow_screen();
    EXPECT_FALSE(taskbar::screen_lost());
    ASSERT_TRUE(host::screen::set_monitor_connected(1, false));
    host::gateway::log_clear();
    host::gateway::log_enable(true);
    testing::internal::CaptureStdout();
    taskbar::follow_screen();
    EXPECT_FALSE(taskbar::screen_lost()); // one look is no loss yet
    taskbar::follow_screen();
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(taskbar::screen_lost());
    EXPECT_EQ(0u, host::gateway::log_count(kabi::SYS_WINDOW_RESIZE));
    EXPECT_EQ(0u, host::gateway::log_count(kabi::SYS_SPAWN));
    EXPECT_EQ(str(MON1), str(taskbar::head_rect())); // the bar stays where it was
}

TEST_F(Screens, AChangedScreenReplacesTheBarAndSaysSo) {
    monitors({MON0, MON1});
    ASSERT_TRUE(open_bar());
    taskbar::set_head(1);
    taskbar::head_select();
    taskbar::geometry_update();
    taskbar::geometry_apply();
    taskbar::set_shown(false); // auto-hidden before the change
    // Left of the first monitor: a position that reads like an error
    // number is still a position.
    move_monitor(1, {-1280, 200, 1366, 768});

    for (bool tracing : {false, true}) {
        SCOPED_TRACE(tracing ? "tracing" : "not tracing");
        taskbar::g.trace.on = tracing;
        testing::internal::CaptureStdout();
        taskbar::follow_screen(); // the first look only notes the change
        taskbar::follow_screen();
        const std::string out = testing::internal::GetCapturedStdout();
        if (!tracing) {
            // The line is written whether tracing is on or not; nothing else is.
            EXPECT_EQ("taskbar: follow screen w=1366 h=768\n", out);
            const Rect bar = taskbar::bar_rect();
            EXPECT_EQ(str({-1280, 200 + 768 - 30, 1366, 30}), str(bar));
            EXPECT_TRUE(taskbar::shown());
            EXPECT_EQ(str(bar), str(taskbar::window_rect()));
            const host::wserver::Info info = host::wserver::info(taskbar::window_id());
            EXPECT_EQ(bar.x, info.x);
            EXPECT_EQ(bar.y, info.y);
            EXPECT_EQ(bar.w, info.w);
            move_monitor(1, MON1); // back, for the traced round
        } else {
            EXPECT_EQ(0u, out.find("taskbar: follow screen w=1280 h=1024\ntaskbar: size w=1280 h=30 rc=0\n"))
                << out;
            EXPECT_NE(std::string::npos,
                      out.find("taskbar: head my=1 on=1\ntaskbar: geom edge=0 x=1920 y=994 w=1280 h=30 "
                               "vertical=0 thick=30 shown=1\n"))
                << out;
        }
    }
    // No change, no line.
    testing::internal::CaptureStdout();
    taskbar::follow_screen();
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

TEST_F(Screens, AFailedResizeIsRetriedThirtyTimesAfterEachChange) {
    monitors({MON0});
    ASSERT_TRUE(open_bar());
    taskbar::head_select();
    host::wserver::switches().resize_fails = 0; // every resize fails
    taskbar::geometry_apply();
    ASSERT_TRUE(taskbar::resize_failed());
    host::gateway::log_enable(true);

    struct Step {
        const char* what;
        int calls;
        u64 resizes, retries;
    };
    const Step steps[] = {
        {"retried at each look", 29, 29, 29},
        {"the thirtieth", 1, 1, 30},
        {"then no more", 10, 0, 30},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        host::gateway::log_clear();
        for (int i = 0; i < s.calls; ++i)
            taskbar::follow_screen();
        EXPECT_EQ(s.resizes, host::gateway::log_count(kabi::SYS_WINDOW_RESIZE));
        EXPECT_EQ(s.retries, taskbar::resize_retries());
    }
    // A change of the screen starts the count again.
    move_monitor(0, {0, 0, 1600, 900});
    host::gateway::log_clear();
    testing::internal::CaptureStdout();
    taskbar::follow_screen(); // noted, taken at the next look
    EXPECT_EQ(0u, host::gateway::log_count(kabi::SYS_WINDOW_RESIZE));
    taskbar::follow_screen();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(0u, taskbar::resize_retries());
    EXPECT_EQ(1u, host::gateway::log_count(kabi::SYS_WINDOW_RESIZE));
    taskbar::follow_screen();
    EXPECT_EQ(1u, taskbar::resize_retries());
    // A retry that succeeds ends the retries.
    host::wserver::switches().resize_fails = -1;
    taskbar::follow_screen();
    EXPECT_FALSE(taskbar::resize_failed());
    host::gateway::log_clear();
    taskbar::follow_screen();
    EXPECT_EQ(0u, host::gateway::log_count(kabi::SYS_WINDOW_RESIZE));
    EXPECT_EQ(2u, taskbar::resize_retries());
}

} // namespace
