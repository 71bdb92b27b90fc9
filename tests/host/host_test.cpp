#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/png_read.h"
#include "../support/time_limit.h"
#include "abi/calls.h"
#include "abi/errors.h"
#include "host/clock.h"
#include "host/fontsvc.h"
#include "host/gateway.h"
#include "host/host.h"
#include "host/programs.h"
#include "host/scenario.h"
#include "host/screen.h"
#include "host/tour.h"
#include "runtime/kcall.h"
#include "runtime/lx.h"
#include "runtime/start.h"

namespace {

std::int64_t echo_handler(const std::uint64_t a[6]) {
    return std::int64_t(a[0] + a[5]);
}
std::int64_t error_handler(const std::uint64_t a[6]) {
    return -std::int64_t(a[0]);
}

TEST(Gateway, RoutesByNumberAndAnswersUnknownWithNosys) {
    ASSERT_TRUE(host::gateway::add(2050, echo_handler));
    EXPECT_FALSE(host::gateway::add(2050, error_handler)); // taken
    EXPECT_FALSE(host::gateway::add(1000, echo_handler));  // out of range
    EXPECT_FALSE(host::gateway::add(2142, echo_handler));
    EXPECT_EQ(7, kcall::call(2050, 3, 0, 0, 0, 0, 4));
    EXPECT_EQ(-38, kcall::call(2051));
    EXPECT_EQ(-38, kcall::call(999));
    EXPECT_EQ(-38, kcall::call(1u << 31));
}

TEST(Gateway, ErrorRange) {
    ASSERT_TRUE(host::gateway::add(2060, error_handler));
    EXPECT_TRUE(kcall::is_error(kcall::call(2060, 1)));
    EXPECT_TRUE(kcall::is_error(kcall::call(2060, 4095)));
    EXPECT_FALSE(kcall::is_error(kcall::call(2060, 4096)));
    EXPECT_FALSE(kcall::is_error(kcall::call(2060, 0)));
}

TEST(Gateway, InjectionByCallOpAndCount) {
    ASSERT_TRUE(host::gateway::add(2070, echo_handler));
    host::gateway::inject(2070, -5, 1, 9, 2); // only op 9, twice
    EXPECT_EQ(8, kcall::call(2070, 8));
    EXPECT_EQ(-5, kcall::call(2070, 9));
    EXPECT_EQ(-5, kcall::call(2070, 9));
    EXPECT_EQ(9, kcall::call(2070, 9));
    host::gateway::inject(2070, -12); // every call until cleared
    EXPECT_EQ(-12, kcall::call(2070, 1));
    EXPECT_EQ(-12, kcall::call(2070, 2));
    host::gateway::clear_injections();
    EXPECT_EQ(1, kcall::call(2070, 1));
    // An injection also answers for numbers nobody handles.
    host::gateway::inject(2140, -1, 0, 0, 1);
    EXPECT_EQ(-1, kcall::call(2140));
}

TEST(Gateway, CallLog) {
    ASSERT_TRUE(host::gateway::add(2080, echo_handler));
    host::gateway::log_enable(true);
    kcall::call(2080, 1, 2, 3, 4, 5, 6);
    kcall::call(2081);
    ASSERT_EQ(2u, host::gateway::log_size());
    const auto* c = host::gateway::log_at(0);
    EXPECT_EQ(2080u, c->number);
    EXPECT_EQ(6u, c->a[5]);
    EXPECT_EQ(7, c->result);
    EXPECT_EQ(-38, host::gateway::log_at(1)->result);
    EXPECT_EQ(1u, host::gateway::log_count(2081));
    host::gateway::log_clear();
    EXPECT_EQ(0u, host::gateway::log_size());
}

bool setup_nothing(const host::scenario::Words&, std::string*) {
    return true;
}
bool action_nothing(const host::scenario::Words&, host::scenario::Action*, std::string*) {
    return true;
}
bool g_main_ran = false;
int fake_main(const start::StartupArgs*) {
    g_main_ran = true;
    return 0;
}

// The test main installed the stand-in as the program's start does, so
// every call number and keyword of it is taken: a second claim is refused
// with a message that names it, and the first registration stays.
TEST(Install, NumbersAndKeywordsTakenTwiceAreRefusedLoudly) {
    struct Case {
        bool (*claim)();
        const char* message;
    };
    const Case cases[] = {
        {[] { return host::gateway::add(kabi::SYS_CLOCK_GET, echo_handler); },
         "host: private call 1002 registered twice\n"},
        {[] { return host::scenario::add_setup("screen", setup_nothing); },
         "host: scenario set-up keyword 'screen' registered twice\n"},
        {[] { return host::scenario::add_action("quit", action_nothing); },
         "host: scenario action keyword 'quit' registered twice\n"},
        // Staged set-up lines share the set-up keywords' names both ways.
        {[] { return host::scenario::add_staged_setup("screen", action_nothing); },
         "host: scenario set-up keyword 'screen' registered twice\n"},
        {[] { return host::scenario::add_setup("write-file", setup_nothing); },
         "host: scenario set-up keyword 'write-file' registered twice\n"},
        // Installing the whole stand-in again stops at its first keyword.
        {[] { return host::install(); }, "host: scenario set-up keyword 'clock' registered twice\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(c.claim()) << c.message;
        EXPECT_EQ(c.message, testing::internal::GetCapturedStderr());
    }
    EXPECT_EQ(kabi::E_INVAL, kcall::call(kabi::SYS_CLOCK_GET, 5)); // the clock, not the echo
    std::string err;
    EXPECT_TRUE(host::scenario::load_text("s", "screen 64 48\n", &err)) << err;
    EXPECT_FALSE(host::scenario::load_text("s", "bogus 1\n", &err));

    // The program's start turns the refusal into exit status 2 and never
    // runs the program's main.
    const char* argv[] = {"/bin/taskbar"};
    testing::internal::CaptureStderr();
    EXPECT_EQ(2, start::run(1, argv, fake_main));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("registered twice"));
    EXPECT_FALSE(g_main_ran);
}

TEST(Clock, SleepAdvancesVirtualTimeAndAllBasesAgree) {
    std::int64_t t0 = host::clock::monotonic_ns();
    std::int64_t w0 = kcall::call(1002, 1);
    std::int64_t k0 = kcall::call(1002, 0);
    EXPECT_EQ(t0, host::clock::monotonic_ns()); // no time passes by itself
    lx::sched_yield();
    EXPECT_EQ(t0, host::clock::monotonic_ns());
    lx::nanosleep(2500000000); // 2.5 s
    EXPECT_EQ(t0 + 2500000000, host::clock::monotonic_ns());
    EXPECT_EQ(w0 + 2500, kcall::call(1002, 1));
    EXPECT_EQ(k0 + 250, kcall::call(1002, 0));
    EXPECT_EQ(host::clock::monotonic_ns() / 1000000, lx::monotonic_ms());
    std::int64_t ns;
    EXPECT_EQ(0, lx::clock_gettime(lx::clock_realtime, &ns));
    EXPECT_EQ(kcall::call(1002, 1) * 1000000, ns);
    EXPECT_EQ(-22, kcall::call(1002, 5));
    EXPECT_EQ(-22, kcall::call(1002, 19));
}

struct CalendarCase {
    host::clock::Civil start;
    std::int64_t step_ms;
    int y, mo, d, h, mi, s;
};

TEST(Clock, CalendarFieldsAcrossMidnightMonthEndsAndLeapDays) {
    const CalendarCase cases[] = {
        {{2026, 12, 14, 23, 59, 59, 500}, 1000, 2026, 12, 15, 0, 0, 0},
        {{2026, 12, 31, 23, 59, 59, 0}, 1000, 2027, 1, 1, 0, 0, 0},
        {{2028, 2, 28, 23, 59, 59, 0}, 1000, 2028, 2, 29, 0, 0, 0},
        {{2028, 2, 29, 23, 59, 59, 0}, 1000, 2028, 3, 1, 0, 0, 0},
        {{2026, 2, 28, 23, 59, 59, 0}, 1000, 2026, 3, 1, 0, 0, 0},
        {{2100, 2, 28, 12, 0, 0, 0}, 86400000, 2100, 3, 1, 12, 0, 0},  // not a leap year
        {{2000, 2, 28, 12, 0, 0, 0}, 86400000, 2000, 2, 29, 12, 0, 0}, // a leap year
        {{2026, 4, 30, 8, 30, 0, 0}, 3600000, 2026, 4, 30, 9, 30, 0},
        {{1969, 12, 31, 23, 59, 59, 0}, 1000, 1970, 1, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        host::clock::set_wall_civil(c.start);
        host::clock::advance_ns(c.step_ms * 1000000);
        EXPECT_EQ(c.y, kcall::call(1002, 12));
        EXPECT_EQ(c.mo, kcall::call(1002, 13));
        EXPECT_EQ(c.d, kcall::call(1002, 14));
        EXPECT_EQ(c.h, kcall::call(1002, 15));
        EXPECT_EQ(c.mi, kcall::call(1002, 16));
        EXPECT_EQ(c.s, kcall::call(1002, 17));
    }
    // Round trip over four centuries of days.
    for (std::int64_t day = -800000; day < 800000; day += 97) {
        int y, m, d;
        host::clock::civil_from_days(day, &y, &m, &d);
        ASSERT_EQ(day, host::clock::days_from_civil(y, m, d));
    }
    EXPECT_EQ(0, kcall::call(1002, 18));
    host::clock::set_local_time(true);
    EXPECT_EQ(1, kcall::call(1002, 18));
}

// Each scenario test starts from a fresh machine and leaves one behind.
class Machine : public ::testing::Test {
  protected:
    void SetUp() override { fresh(); }
    void TearDown() override { fresh(); }
    static void fresh() {
        host::scenario::clear();
        host::clock::reset();
        host::screen::reset();
    }
};

TEST_F(Machine, MalformedLinesNameFileAndLine) {
    struct Bad {
        const char* text;
        const char* message;
    };
    const Bad cases[] = {
        {"screen 800 600\n\n# fine\nbogus 1\n", "demo.scn:4: unknown directive 'bogus'"},
        {"at 1s dance\n", "demo.scn:1: unknown action 'dance'"},
        {"at soon quit\n", "demo.scn:1: bad time 'soon' (use 250ms, 2s or 1.5s; at most 1000000000s)"},
        // Past the limit: once taken as a time long past, and run at once.
        {"at 10000000000s quit\n",
         "demo.scn:1: bad time '10000000000s' (use 250ms, 2s or 1.5s; at most 1000000000s)"},
        {"at 1000000000.5s quit\n",
         "demo.scn:1: bad time '1000000000.5s' (use 250ms, 2s or 1.5s; at most 1000000000s)"},
        {"at 1000000000001ms quit\n",
         "demo.scn:1: bad time '1000000000001ms' (use 250ms, 2s or 1.5s; at most 1000000000s)"},
        {"screen 0 600\n", "demo.scn:1: screen size must be 1..8192 pixels each way"},
        {"scale 5\n", "demo.scn:1: scale must be 1 to 4"},
        {"clock 2026-13-01 10:00\n", "demo.scn:1: no such date or time: 2026-13-01 10:00"},
        // Days a month lacks were once carried into the next month.
        {"clock 2026-02-30 10:00\n", "demo.scn:1: no such date or time: 2026-02-30 10:00"},
        {"clock 2027-02-29 10:00\n", "demo.scn:1: no such date or time: 2027-02-29 10:00"},
        {"clock 2026-04-31 10:00\n", "demo.scn:1: no such date or time: 2026-04-31 10:00"},
        {"clock 2026-02-28 24:00\n", "demo.scn:1: no such date or time: 2026-02-28 24:00"},
        // Anything after a field was once ignored.
        {"clock 2026-02-28x 10:00\n",
         "demo.scn:1: bad date or time in clock line (expected YYYY-MM-DD HH:MM[:SS])"},
        {"clock 2026-02-28 10:00junk\n",
         "demo.scn:1: bad date or time in clock line (expected YYYY-MM-DD HH:MM[:SS])"},
        {"clock 2026-02-28 10:00:00:00\n",
         "demo.scn:1: bad date or time in clock line (expected YYYY-MM-DD HH:MM[:SS])"},
        {"clock 2026-2-+8 10:00\n",
         "demo.scn:1: bad date or time in clock line (expected YYYY-MM-DD HH:MM[:SS])"},
        {"at 1s set-clock 2026-02-30 10:00\n", "demo.scn:1: no such date or time: 2026-02-30 10:00"},
        {"window mail 0 0 10 10 colour=-12345\n", "demo.scn:1: colour takes six hex digits"},
        {"\n\nat 1s screenshot\n", "demo.scn:3: 'screenshot' takes 1 value(s)"},
        {"at 1s\n", "demo.scn:1: expected: at TIME ACTION ..."},
        {"\nat 1s key Ctrl+Shift+Ctrl+End\n",
         "demo.scn:2: modifier Ctrl+ given twice in 'Ctrl+Shift+Ctrl+End'"},
        {"at 1s key Shift+Shift+Left\n", "demo.scn:1: modifier Shift+ given twice in 'Shift+Shift+Left'"},
        {"\nat 1s click 10 10 shift shift ctrl\n", "demo.scn:2: 'shift' given twice"},
        {"at 1s press 10 10 ctrl secondary ctrl\n", "demo.scn:1: 'ctrl' given twice"},
        {"at 1s release 10 10 secondary secondary\n", "demo.scn:1: 'secondary' given twice"},
        {"at 1s click 10 10 hold=5 shift hold=9\n", "demo.scn:1: 'hold=' given twice"},
        {"disk-sync 60001\n", "demo.scn:1: bad sync time '60001' (0 to 60000 ms)"},
        {"disk-sync -1\n", "demo.scn:1: bad sync time '-1' (0 to 60000 ms)"},
        {"disk-sync 5ms\n", "demo.scn:1: bad sync time '5ms' (0 to 60000 ms)"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_FALSE(host::scenario::load_text("demo.scn", c.text, &err)) << c.text;
        EXPECT_EQ(c.message, err);
    }
    EXPECT_EQ(0u, host::scenario::pending()); // a failed load stages nothing
}

// A key word of many modifiers is read in one walk, not one nested call
// and copy per modifier (5,000 overflowed the stack, 200,000 took
// minutes): its second Shift+ is refused at once, with file and line.
TEST_F(Machine, AKeyWordOfManyModifiersIsRefusedAtOnce) {
    for (const int n : {2, 5000, 200000}) {
        std::string word;
        for (int i = 0; i < n; ++i)
            word += "Shift+";
        std::string err;
        const double ms = testsupport::time_ms([&] {
            EXPECT_FALSE(host::scenario::load_text("k.scn", "at 1s key Escape " + word + "Left\n", &err))
                << n;
        });
        const std::string name = word + "Left";
        EXPECT_EQ("k.scn:1: modifier Shift+ given twice in '" + name.substr(0, 40) +
                      (name.size() > 40 ? "...'" : "'"),
                  err);
        EXPECT_LT(ms, testsupport::HANG_GUARD_MS) << n;
    }
    std::string err;
    EXPECT_TRUE(host::scenario::load_text("k.scn", "at 1s key Ctrl+Shift+End Shift+Ctrl+Left Ctrl+a\n", &err))
        << err;
}

// A slow disk for a program run whole (a live run, another process): each
// sync of a file's data waits as long on the wall clock, and a fresh machine
// syncs at once again.
TEST_F(Machine, ADiskSyncLineMakesEverySyncWaitOnTheWallClock) {
    // Long enough that a real sync of a small file on a loaded machine
    // stays below it.
    constexpr long SYNC_MS = 500;
    std::FILE* f = std::tmpfile();
    ASSERT_NE(nullptr, f);
    auto sync_ms = [f] {
        const auto t0 = std::chrono::steady_clock::now();
        lx::fsync(fileno(f));
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
            .count();
    };
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("s.scn", "disk-sync " + std::to_string(SYNC_MS) + "\n", &err))
        << err;
    EXPECT_GE(sync_ms(), SYNC_MS);
    EXPECT_GE(sync_ms(), SYNC_MS); // every sync, not the first only
    host::reset();
    EXPECT_LT(sync_ms(), SYNC_MS);
    std::fclose(f);
}

TEST(Scenario, EveryKeywordIsDocumented) {
    std::ifstream in(TEST_SOURCE_DIR "/docs/scenario.md");
    ASSERT_TRUE(in) << "docs/scenario.md is missing";
    const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto words = host::scenario::keywords();
    EXPECT_LT(40u, words.size());
    for (const auto& w : words)
        EXPECT_NE(std::string::npos, doc.find("`" + w + "`")) << w << " is not described in docs/scenario.md";
}

TEST_F(Machine, ClockLinesTakeRealDatesWhole) {
    struct {
        const char* line;
        int year, month, day, hour, minute, second;
    } good[] = {
        {"clock 2028-02-29 23:59:59\n", 2028, 2, 29, 23, 59, 59},
        {"clock 2000-02-29 00:00\n", 2000, 2, 29, 0, 0, 0},
        {"clock 2026-12-31 7:05:09\n", 2026, 12, 31, 7, 5, 9},
    };
    for (const auto& g : good) {
        std::string err;
        ASSERT_TRUE(host::scenario::load_text("c.scn", g.line, &err)) << g.line << err;
        host::clock::Civil c = host::clock::civil_now();
        EXPECT_EQ(g.year, c.year) << g.line;
        EXPECT_EQ(g.month, c.month) << g.line;
        EXPECT_EQ(g.day, c.day) << g.line;
        EXPECT_EQ(g.hour, c.hour) << g.line;
        EXPECT_EQ(g.minute, c.minute) << g.line;
        EXPECT_EQ(g.second, c.second) << g.line;
    }
    std::string err;
    EXPECT_FALSE(host::scenario::load_text("c.scn", "clock 1900-02-29 10:00\n", &err)); // not a leap year
}

TEST_F(Machine, TimesAndSleepsStopAtTheLimitInsteadOfWrapping) {
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("t.scn", "at 1000000000s quit\n", &err)) << err;
    lx::nanosleep(1000000000);
    EXPECT_FALSE(host::scenario::quit_requested());
    // A sleep longer than the clock can count ends at the clock's end: the
    // clock never runs backwards, and the late action runs on the way.
    const std::int64_t before = host::clock::monotonic_ns();
    lx::nanosleep(INT64_MAX);
    EXPECT_TRUE(host::scenario::quit_requested());
    EXPECT_EQ(INT64_MAX, host::clock::monotonic_ns());
    EXPECT_GT(host::clock::monotonic_ns(), before);
    lx::nanosleep(INT64_MAX); // and stays there
    EXPECT_EQ(INT64_MAX, host::clock::monotonic_ns());
    // An action set at the end still comes due, at the end.
    ASSERT_TRUE(host::scenario::load_text("t.scn", "at 5s quit\n", &err)) << err;
    EXPECT_EQ(1u, host::scenario::pending());
    host::scenario::run_all();
    EXPECT_EQ(0u, host::scenario::pending());
}

TEST_F(Machine, AFolderIsNoScenarioFile) {
    std::string err;
    EXPECT_FALSE(host::scenario::load_file(TEST_SOURCE_DIR "/tests/host", &err));
    EXPECT_EQ(TEST_SOURCE_DIR "/tests/host: a folder, not a scenario file", err);
    EXPECT_FALSE(host::scenario::load_file(TEST_SOURCE_DIR "/tests/host/none.scenario", &err));
    EXPECT_EQ(TEST_SOURCE_DIR "/tests/host/none.scenario: cannot open scenario file", err);
}

TEST_F(Machine, LongTimelinesRunInLinearTime) {
    // 300,000 actions, given out of order: a run that took each action from
    // the front of a list (quadratic) took minutes for a third of them on a
    // busy machine, and nine times that for these, past the guard; taking
    // them in order from the timeline takes seconds at most, even sanitized
    // on two loaded cores.
    constexpr int ACTIONS = 300000;
    std::string text;
    constexpr std::int64_t STRIDE = 7919;      // prime to ACTIONS: every time once, out of order
    for (std::int64_t i = 0; i < ACTIONS; ++i) // i * STRIDE passes the int range
        text += "at " + std::to_string((i * STRIDE) % ACTIONS + 1) + "ms monitor-disconnect 0\n";
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("long.scn", text, &err)) << err;
    EXPECT_EQ(std::size_t(ACTIONS), host::scenario::pending());
    std::int64_t last = 0, due = 0;
    bool ordered = true;
    const double ms = testsupport::time_ms([&] { // the run alone
        while (host::scenario::next_due(&due)) {
            ordered = ordered && due >= last;
            last = due;
            host::scenario::run_next();
        }
    });
    EXPECT_TRUE(ordered);
    EXPECT_LT(ms, testsupport::HANG_GUARD_MS);
}

TEST_F(Machine, TimelineTiesRunInTheOrderOfTheirLines) {
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("o.scn",
                                          "at 1s monitor-disconnect 0\n"
                                          "at 1s monitor-connect 0\n"
                                          "at 500ms monitor-disconnect 0\n",
                                          &err))
        << err;
    host::scenario::run_all();
    EXPECT_TRUE(host::screen::monitor(0).connected); // the later line of the tie ran last
}

TEST_F(Machine, ConnectingTheNextMonitorKeepsTheDefaultOne) {
    std::string err;
    ASSERT_TRUE(host::scenario::load_text(
        "m.scn", "screen 1920 1080\nat 1s monitor-connect 1 1920 0 1280 1024\n", &err))
        << err;
    host::scenario::run_all();
    ASSERT_EQ(2, host::screen::monitor_count());
    const host::screen::Monitor a = host::screen::monitor(0), b = host::screen::monitor(1);
    EXPECT_EQ(0, a.x);
    EXPECT_EQ(1920, a.w);
    EXPECT_EQ(1080, a.h);
    EXPECT_TRUE(a.connected);
    EXPECT_EQ(1920, b.x);
    EXPECT_EQ(1280, b.w);
    EXPECT_EQ(1024, b.h);
    EXPECT_TRUE(b.connected);
}

TEST_F(Machine, StartLogEscapesControlBytesAndStartsAfreshEachRun) {
    const std::string log = std::string(TEST_BINARY_DIR) + "/host-start-log.txt";
    ::setenv("TASKBAR_HOST_LOG", log.c_str(), 1);
    std::ofstream(log) << "start pid=1 path=/bin/from-an-earlier-run flags=0x0\n";
    ASSERT_TRUE(host::boot()); // no scenario set: the log is emptied
    const char* argv[] = {"/bin/viewer", "a\nstart pid=1 path=/bin/forged flags=0x0", "back\\slash\x7f"};
    host::programs::clear();
    EXPECT_GT(kcall::call(1001, kcall::ptr("/bin/vie\rwer"), kcall::ptr(argv), 3), 0);
    ::unsetenv("TASKBAR_HOST_LOG");
    host::programs::clear();
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::remove(log.c_str());
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos,
              lines[0].find(" path=/bin/vie\\x0dwer arg=/bin/viewer arg=a\\x0astart pid=1 path=/bin/forged "
                            "flags=0x0 arg=back\\x5cslash\\x7f flags=0x0"))
        << lines[0];
}

TEST_F(Machine, TimelineRunsWhileTheProgramSleeps) {
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("t.scn",
                                          "clock 2026-12-14 10:00:00  # set-up\n"
                                          "at 1.5s set-clock 2027-01-01 00:00:00\n"
                                          "at 250ms quit\n",
                                          &err))
        << err;
    EXPECT_EQ(2u, host::scenario::pending());
    lx::nanosleep(200000000);
    EXPECT_FALSE(host::scenario::quit_requested());
    lx::nanosleep(100000000);
    EXPECT_TRUE(host::scenario::quit_requested());
    EXPECT_EQ(2026, kcall::call(1002, 12));
    lx::nanosleep(2000000000);
    EXPECT_EQ(2027, kcall::call(1002, 12));
    EXPECT_EQ(0, kcall::call(1002, 15));
    EXPECT_EQ(0u, host::scenario::pending());
}

TEST_F(Machine, ScreenshotIsAPng) {
    std::string path = std::string(TEST_BINARY_DIR) + "/host-empty-screen.png";
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("s.scn", "screen 64 48\nat 1s screenshot " + path + "\n", &err));
    std::remove(path.c_str());
    host::finish();
    std::ifstream f(path, std::ios::binary);
    char sig[8] = {};
    f.read(sig, 8);
    EXPECT_EQ(0, std::memcmp(sig, "\x89PNG\r\n\x1a\n", 8));
    std::remove(path.c_str());
}

// The tour's sheet: every screenshot scaled to the cell's width, in the
// order taken, each over its label (else its file name), numbered. With
// the synthetic face the label's first glyph is a box 7 x 11 set 3 pixels
// into the strip, its top 7 below the strip's top.
TEST_F(Machine, TourSheetHoldsEveryScreenshotUnderItsLabel) {
    namespace tour = host::tour;
    const bool was_synthetic = host::fontsvc::synthetic();
    host::fontsvc::set_synthetic(true);
    const std::string dir = std::string(TEST_BINARY_DIR) + "/host-tour";
    std::filesystem::create_directories(dir);
    const std::string sheet = dir + "/tour.png";
    std::remove(sheet.c_str());
    tour::set_path(sheet.c_str());
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("s.scn",
                                          "screen 64 48\nat 1s screenshot " + dir +
                                              "/a.png The desktop\n"
                                              "at 2s open-window red 0 0 40 40 colour=ff0000\n"
                                              "at 3s screenshot " +
                                              dir + "/b.png\n",
                                          &err))
        << err;
    EXPECT_TRUE(host::finish());
    host::fontsvc::set_synthetic(was_synthetic);
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(testsupport::read_png(sheet, &px, &w, &h));
    constexpr int GAP = 12, STRIP = 26;
    const int cell_h = 48 * tour::THUMB_W / 64;
    ASSERT_EQ(GAP + 2 * (tour::THUMB_W + GAP), w);
    ASSERT_EQ(GAP + cell_h + STRIP + GAP, h);
    auto p = [&](int x, int y) { return px[std::size_t(y) * std::size_t(w) + std::size_t(x)] & 0xFFFFFF; };
    const int second = GAP + tour::THUMB_W + GAP, scale = tour::THUMB_W / 64;
    EXPECT_EQ(host::screen::DESKTOP, p(GAP + 20 * scale, 20 * scale));
    EXPECT_EQ(0xff0000u, p(second + 20 * scale, GAP + 30 * scale)); // the red window's client area
    EXPECT_EQ(host::screen::DESKTOP, p(second + 60 * scale, GAP + 30 * scale));
    const int strip = GAP + cell_h;
    EXPECT_EQ(tour::LABEL_INK, p(GAP + 5, strip + 10));    // inside "1"
    EXPECT_EQ(tour::SHEET_BG, p(GAP + 5, strip + 2));      // above it
    EXPECT_EQ(tour::LABEL_INK, p(second + 5, strip + 10)); // inside "2"
    // "1. The desktop" is longer than "2. b.png": ink past the second's end.
    const int glyph = 9; // the advance of a 15-pixel synthetic glyph
    EXPECT_EQ(tour::LABEL_INK, p(GAP + 2 + 1 + 10 * glyph + 3, strip + 10));
    EXPECT_EQ(tour::SHEET_BG, p(second + 2 + 1 + 10 * glyph + 3, strip + 10));
    std::filesystem::remove_all(dir);
}

TEST_F(Machine, ATourThatCannotBeWrittenFailsTheRun) {
    host::tour::set_path("/nonexistent-folder/tour.png");
    const std::string shot = std::string(TEST_BINARY_DIR) + "/host-tour-shot.png";
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("s.scn", "screen 64 48\nat 1s screenshot " + shot + "\n", &err));
    EXPECT_FALSE(host::finish());
    std::remove(shot.c_str());
}

TEST(Programs, StartsAreRecordedNotRun) {
    host::programs::clear();
    const char* argv[] = {"/bin/launcher", "--x"};
    std::int64_t pid = kcall::call(1001, kcall::ptr("/bin/launcher"), kcall::ptr(argv), 2);
    EXPECT_GT(pid, 0);
    std::int64_t pid2 = kcall::call(1005, kcall::ptr("/bin/elevate"), kcall::ptr(argv), 1 + 0x10000);
    EXPECT_GT(pid2, pid);
    EXPECT_EQ(0, kcall::call(1001, kcall::ptr("/bin/snip"), 0, 0) < 0);
    const auto& s = host::programs::starts();
    ASSERT_EQ(3u, s.size());
    EXPECT_EQ("/bin/launcher", s[0].path);
    ASSERT_EQ(2u, s[0].args.size());
    EXPECT_EQ("--x", s[0].args[1]);
    EXPECT_EQ(0x10000u, s[1].flags);
    EXPECT_EQ(1u, s[1].args.size());
    EXPECT_TRUE(s[2].args.empty());
    host::programs::set_spawn_ex_missing(true);
    EXPECT_EQ(-38, kcall::call(1005, kcall::ptr("/bin/x"), 0, 0));
    host::programs::set_spawn_ex_missing(false);
    host::programs::clear();
}

} // namespace
