// The taskbar program in this process: start-up against the stand-in
// (the window-server requests it makes, against a golden log), its exit
// status on "once" and on every start-up failure, the main loop's schedule
// and back-off on the virtual clock, the statistics line, the exit when the
// bar window is closed, and the band store and present hook held to the
// pixel buffer; the quick-settings panel through its hot key, a tile and a
// press on the bar.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../support/demo_fonts.h"
#include "../support/e2e_root.h"
#include "../support/png_read.h"
#include "../support/toolkit_reset.h"
#include "host/clock.h"
#include "host/scenario.h"
#include "host/wserver.h"
#include "runtime/lx.h"
#include "runtime/start.h"
#include "sys/screen.h"
#include "sys/setfile.h"
#include "sys/theme.h"
#include "taskbar/popups/qs.h"
#include "taskbar/taskbar.h"
#include "taskbar/taskbar_internal.h"
#include "wlib/lib.h"
#include "wlib/wlib.h"
#include "zel/app/app.h"
#include "zel/app/zel.h"
#include "zel/scene/widget.h"

namespace {

using taskbar::u64;

constexpr std::int64_t NS_PER_MS = 1'000'000;
// The golden start-up log; TASKBAR_UPDATE_GOLDEN=1 writes it anew.
const std::string GOLDEN = std::string(TEST_SOURCE_DIR) + "/tests/taskbar/golden/startup_requests.log";

// An argument block as the runtime hands it over.
struct Args {
    u64 count;
    const char* arg[8];
    const start::StartupArgs* get() const { return reinterpret_cast<const start::StartupArgs*>(this); }
};

class Program : public ::testing::Test {
  protected:
    void SetUp() override {
        for (u64 id : host::wserver::own_windows())
            host::wserver::close(id);
        fresh();
        ASSERT_TRUE(root_.make("mainloop"));
        log_ = root_.dir() + "/requests.log";
        host::wserver::set_request_log(log_.c_str());
    }
    void TearDown() override {
        host::wserver::set_request_log(nullptr);
        if (taskbar::pixels()) lx::munmap(taskbar::pixels(), taskbar::pixels_bytes());
        fresh();
    }
    static void fresh() { testsupport::reset_toolkit(); }

    void load(const std::string& scenario) {
        std::string err;
        ASSERT_TRUE(host::scenario::load_text("main", scenario, &err)) << err;
    }

    // Runs the program with the arguments; its status and trace output.
    int run(std::vector<const char*> extra, std::string* out = nullptr) {
        Args a{};
        a.arg[a.count++] = "/bin/taskbar";
        for (const char* e : extra)
            a.arg[a.count++] = e;
        testing::internal::CaptureStdout();
        const int rc = taskbar::main(a.get());
        const std::string text = testing::internal::GetCapturedStdout();
        if (out) *out = text;
        return rc;
    }

    std::vector<std::string> requests() const {
        std::ifstream f(log_);
        std::vector<std::string> lines;
        for (std::string l; std::getline(f, l);)
            lines.push_back(l);
        return lines;
    }

    // The request log without its times and with window ids as the order
    // they were made in, so that the golden file holds across id schemes.
    std::string normalised() const {
        std::ostringstream os;
        std::map<std::string, std::string> ids;
        for (const std::string& l : requests()) {
            const std::string rest = l.substr(l.find(' ') + 1);
            std::string out;
            std::size_t pos = 0;
            for (std::size_t at; (at = rest.find("0x", pos)) != std::string::npos;) {
                std::size_t end = at + 2;
                while (end < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[end])))
                    ++end;
                const std::string id = rest.substr(at, end - at);
                if (!ids.count(id)) ids[id] = "W" + std::to_string(ids.size());
                out += rest.substr(pos, at - pos) + ids[id];
                pos = end;
            }
            os << out << rest.substr(pos) << "\n";
        }
        return os.str();
    }

    // The times (ms) of the request lines that contain the text.
    std::vector<std::int64_t> times_of(const std::string& text) const {
        std::vector<std::int64_t> t;
        for (const std::string& l : requests())
            if (l.find(text) != std::string::npos) t.push_back(std::stoll(l.substr(0, l.find(' '))));
        return t;
    }

    static std::vector<std::string> lines_with(const std::string& out, const std::string& prefix) {
        std::vector<std::string> v;
        std::istringstream in(out);
        for (std::string l; std::getline(in, l);)
            if (l.rfind(prefix, 0) == 0) v.push_back(l);
        return v;
    }

    testsupport::E2eRoot root_;
    std::string log_;
};

const char* const MACHINE = "screen 1280 800\n"
                            "clock 2026-03-02 10:00:00\n"
                            "battery 80\n"
                            "power off\n"
                            "volume 40\n"
                            "network up 10.0.2.15 255.255.255.0 10.0.2.2\n"
                            "window editor 100 100 400 300 focus Notes\n"
                            "window files 200 150 400 300 Home\n";

TEST_F(Program, StartUpMakesTheGoldenRequestsAndOnceEndsBeforeAnyTurn) {
    load(std::string(MACHINE) + "at 5s quit\n");
    std::string out;
    EXPECT_EQ(0, run({"once", "debug"}, &out));
    // No turn ran: no statistics line.
    EXPECT_TRUE(lines_with(out, "taskbar: round=").empty()) << out;
    EXPECT_EQ(std::string::npos, out.find("taskbar: no "));
    EXPECT_EQ(1u, lines_with(out, "taskbar: STEHT x=0 y=770 w=1280 h=30").size()) << out;
    EXPECT_EQ(1u, lines_with(out, "taskbar: deko n=11  form n=21").size()) << out;
    const std::string got = normalised();
    if (std::getenv("TASKBAR_UPDATE_GOLDEN")) std::ofstream(GOLDEN) << got;
    std::ifstream f(GOLDEN);
    std::stringstream want;
    want << f.rdbuf();
    EXPECT_EQ(want.str(), got);
}

TEST_F(Program, TracingOffWritesNothingAndOnceStillEndsWithZero) {
    load(std::string(MACHINE));
    std::string out;
    EXPECT_EQ(0, run({"once"}, &out));
    EXPECT_EQ(std::string::npos, out.find("taskbar: ")) << out;
}

// Each start-up failure the program names ends it with 1 and leaves no
// window of its own behind; a refused layer 2 only moves the bar down.
struct Failure {
    const char* switch_line;
    int rc;
    const char* line;
};

// The bar's window and the popup windows made hidden at start-up: quick
// settings, the tooltip, the toast, the tray popup, the calendar, the task
// view and the notification centre.
constexpr std::size_t BAR_AND_POPUP_WINDOWS = 8;

// A case is named by its switch line (a test's name carries it), not by
// the bytes of its pointers, which change with every build.
void PrintTo(const Failure& c, std::ostream* os) {
    *os << c.switch_line;
}

class StartUpFailure : public Program, public ::testing::WithParamInterface<Failure> {};

TEST_P(StartUpFailure, EndsWithItsStatusAndLeavesNoWindow) {
    const Failure& c = GetParam();
    load(std::string(MACHINE) + c.switch_line + "\n");
    std::string out;
    EXPECT_EQ(c.rc, run({"once", "debug"}, &out));
    EXPECT_EQ(1u, lines_with(out, c.line).size()) << out;
    std::size_t made = 0;
    for (const std::string& l : requests())
        if (l.find(" create ") != std::string::npos && l.find(" = -") == std::string::npos &&
            l.substr(l.size() - 4) != " = 0")
            ++made;
    if (c.rc == 1) {
        EXPECT_TRUE(host::wserver::own_windows().empty());
        EXPECT_EQ(made, times_of(" destroy ").size());
        EXPECT_TRUE(lines_with(out, "taskbar: STEHT").empty());
    } else {
        EXPECT_EQ(0u, taskbar::ontop_in_effect());
        EXPECT_EQ(1u, taskbar::config().ontop); // in memory only: a later write keeps the user's choice
        EXPECT_FALSE(times_of("attr=0 value=1").empty());
        EXPECT_EQ(BAR_AND_POPUP_WINDOWS, host::wserver::own_windows().size());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StartUpFailure,
                         ::testing::Values(Failure{"window-server create-fails", 1, "taskbar: no surface"},
                                           Failure{"window-server create-zero", 1, "taskbar: no surface"},
                                           Failure{"window-server attr-fails 2", 1, "taskbar: no surface"},
                                           Failure{"window-server layer2-refused", 0,
                                                   "taskbar: no layer 2 -- not root?"}));

// A popup window that cannot be made costs only that popup: the bar
// stands, the other popups are made, and nothing is left half made.
struct PopupLoss {
    const char* switch_line;
    const char* line;
    std::size_t windows;
};

void PrintTo(const PopupLoss& c, std::ostream* os) {
    *os << c.switch_line;
}

class PopupWindowLost : public Program, public ::testing::WithParamInterface<PopupLoss> {};

TEST_P(PopupWindowLost, TheBarStandsWithoutIt) {
    const PopupLoss& c = GetParam();
    load(std::string(MACHINE) + c.switch_line + "\n");
    std::string out;
    EXPECT_EQ(0, run({"once", "debug"}, &out));
    EXPECT_EQ(1u, lines_with(out, c.line).size()) << out;
    EXPECT_EQ(1u, lines_with(out, "taskbar: STEHT").size()) << out;
    EXPECT_EQ(c.windows, host::wserver::own_windows().size());
    EXPECT_TRUE(times_of(" destroy ").empty());
}

// Windows are made in the order bar, quick settings, tooltip, toast, tray
// popup, calendar, task view, notification centre; without a tooltip window
// the toast's is not tried.
INSTANTIATE_TEST_SUITE_P(
    Cases, PopupWindowLost,
    ::testing::Values(PopupLoss{"window-server create-fails 3", "taskbar: no tooltip/toast host", 6},
                      PopupLoss{"window-server create-fails 4", "taskbar: no tooltip/toast host", 7},
                      PopupLoss{"window-server create-fails 6", "taskbar: no calpop", 7}));

TEST_F(Program, ThePixelBufferThatCannotBeMadeIsRefused) {
    lx::fail_next(lx::Op::Mmap, -12);
    EXPECT_FALSE(taskbar::pixels_alloc(1280, 800));
    EXPECT_EQ(nullptr, taskbar::pixels());
    EXPECT_TRUE(taskbar::pixels_alloc(1280, 800));
}

// The loop's marks on the virtual clock: the window list every 5 counts
// (125 ms), the settings file every 10 (250 ms); one count per 25-ms turn.
TEST_F(Program, ScheduleMarksHoldOnTheVirtualClock) {
    load(std::string(MACHINE) + "at 1010ms write-file /etc/taskbar.conf edge=top\nat 1700ms quit\n");
    std::string out;
    EXPECT_EQ(0, run({"debug"}, &out));
    const std::vector<std::int64_t> lists = times_of("list-entry slot=0 ");
    ASSERT_GE(lists.size(), 10u);
    const std::int64_t t0 = times_of(" create ").at(0); // start-up runs when the scenario is loaded
    // The first reading is the start-up's; the loop's follow every 125 ms.
    for (std::size_t i = 2; i < lists.size(); ++i)
        EXPECT_EQ(125, lists[i] - lists[i - 1]) << i;
    // The loop's first list reading is at count 5, its first periodic look
    // at count 10, 125 ms later; the new edge is taken at the first
    // periodic look after the file changed.
    const std::int64_t first_periodic = lists[1] + 125;
    const std::vector<std::int64_t> moves = times_of(" move ");
    ASSERT_FALSE(moves.empty());
    const std::int64_t moved = moves.back();
    EXPECT_GE(moved, t0 + 1010);
    EXPECT_LT(moved, t0 + 1010 + 250);
    EXPECT_EQ(0, (moved - first_periodic) % 250) << moved << " " << first_periodic;
    EXPECT_EQ(1u, lines_with(out, "taskbar: geom edge=1 x=0 y=0 w=1280 h=30").size()) << out;
}

// The statistics line comes in turn 1 and then every 200 turns; "qw="
// gathers the flags of the turns in between. After 81 quiet turns the loop
// sleeps 50 ms and counts twice; the first activity brings 25 ms back.
TEST_F(Program, StatisticsEvery200TurnsAndTheQuietBackOff) {
    load(std::string(MACHINE) + "at 4500ms move 640 400\nat 4600ms move 100 100\n");
    bool once = false;
    testing::internal::CaptureStdout();
    Args a{2, {"/bin/taskbar", "debug"}};
    ASSERT_EQ(0, taskbar::start_up(a.get(), &once));
    testing::internal::GetCapturedStdout();
    taskbar::g.main.theme_hash = 0; // taken by main before the loop
    std::vector<std::int64_t> sleep_ms;
    std::vector<u64> counts;
    testing::internal::CaptureStdout();
    for (int t = 0; t < 401; ++t) {
        const std::int64_t before = host::clock::monotonic_ns();
        ASSERT_TRUE(taskbar::turn());
        sleep_ms.push_back((host::clock::monotonic_ns() - before) / NS_PER_MS);
        counts.push_back(taskbar::schedule_count());
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const std::vector<std::string> stats = lines_with(out, "taskbar: round=");
    ASSERT_EQ(3u, stats.size()) << out;
    EXPECT_EQ(0u, stats[0].find("taskbar: round=1 "));
    EXPECT_EQ(0u, stats[1].find("taskbar: round=201 "));
    EXPECT_EQ(0u, stats[2].find("taskbar: round=401 "));
    EXPECT_NE(std::string::npos, stats[0].find(" qw=0 ")) << stats[0];
    // Quiet turns: the first look at the theme and the clock's minute
    // changed the bar early, the pointer moved at 4.5 s.
    const std::size_t qw = stats[1].find(" qw=");
    ASSERT_NE(std::string::npos, qw);
    EXPECT_NE(0, std::stoi(stats[1].substr(qw + 4)) & int(taskbar::ACT_CHANGED));
    // Find the first 50-ms turn: it follows 81 quiet turns.
    std::size_t first_long = sleep_ms.size();
    for (std::size_t i = 0; i < sleep_ms.size(); ++i)
        if (sleep_ms[i] == 50) {
            first_long = i;
            break;
        }
    ASSERT_LT(first_long, sleep_ms.size());
    for (std::size_t i = 0; i < first_long; ++i)
        EXPECT_EQ(25, sleep_ms[i]) << i;
    for (std::size_t i = first_long > 80 ? first_long - 80 : 0; i < first_long; ++i)
        EXPECT_EQ(counts[i], (i ? counts[i - 1] : counts[i] - 1) + 1) << i;
    EXPECT_EQ(counts[first_long], counts[first_long - 1] + 2);
    // The pointer's move at 4.5 s ends the back-off in that turn.
    std::size_t moved = 0;
    std::int64_t at = 0;
    for (std::size_t i = 0; i < sleep_ms.size() && !moved; ++i) {
        at += sleep_ms[i];
        if (i > first_long && sleep_ms[i] == 25) moved = i;
    }
    ASSERT_NE(0u, moved);
    EXPECT_EQ(50, sleep_ms[moved - 1]);
}

// A bar of odd sizes runs its frames: the present hook copies the buffer
// over the canvas (under ASan: nothing past either).
TEST_F(Program, OddScreenSizesRunTheirFrames) {
    load("screen 1001 613\nwindow editor 10 10 300 200 Notes\nat 400ms quit\n");
    EXPECT_EQ(0, run({}));
    EXPECT_FALSE(times_of(" commit ").empty() && times_of(" blit ").empty());
}

// The bar reaches the screen: the screenshot's bottom band is the bar's
// pixels (its colour, not the desktop's), the desktop above it is not.
TEST_F(Program, TheBarIsOnTheScreen) {
    const std::string shot = root_.dir() + "/shot.png";
    load(std::string(MACHINE) + "at 300ms screenshot " + shot + "\nat 400ms quit\n");
    EXPECT_EQ(0, run({}));
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(testsupport::read_png(shot, &px, &w, &h));
    ASSERT_EQ(1280, w);
    ASSERT_EQ(800, h);
    const std::uint32_t desktop = px[std::size_t(700 * w + 1000)] & 0xFFFFFF;
    const std::uint32_t bar = px[std::size_t(795 * w + 700)] & 0xFFFFFF; // between buttons and tray
    EXPECT_NE(desktop, bar);
    const std::uint32_t* buf = taskbar::pixels();
    ASSERT_NE(nullptr, buf);
    EXPECT_EQ(buf[25 * 1280 + 700] & 0xFFFFFF, bar); // bar row 25 of 30 is screen row 795
}

// Keyboard mode: the bar window takes keys and focuses the start button;
// Esc leaves it, and so does a fresh press of the primary button, but not
// one already held when the mode came on.
TEST_F(Program, KeyboardModeEndsOnEscOrAFreshPress) {
    load(std::string(MACHINE) + "at 100ms press 600 300\nat 200ms release 600 300\nat 300ms press 600 300\n"
                                "at 400ms key Escape\n");
    bool once = false;
    Args a{2, {"/bin/taskbar", "debug"}};
    testing::internal::CaptureStdout();
    ASSERT_EQ(0, taskbar::start_up(a.get(), &once));
    auto turns_until = [](std::int64_t ms) {
        const std::int64_t end = host::clock::monotonic_ns() + ms * NS_PER_MS;
        while (host::clock::monotonic_ns() < end)
            taskbar::turn();
    };
    turns_until(150); // the button is down
    taskbar::keys_mode(true);
    EXPECT_TRUE(taskbar::keys_on());
    turns_until(100); // held since before: the mode stays; then released
    EXPECT_TRUE(taskbar::keys_on());
    turns_until(100); // a fresh press
    EXPECT_FALSE(taskbar::keys_on());
    taskbar::keys_mode(true);
    turns_until(150); // Esc
    EXPECT_FALSE(taskbar::keys_on());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(2u, lines_with(out, "taskbar: keys on").size()) << out;
    EXPECT_EQ(2u, lines_with(out, "taskbar: keys off ").size()) << out;
    EXPECT_EQ(1u, lines_with(out, "taskbar: key n=27").size()) << out;
    char bar_keys[64];
    std::snprintf(bar_keys, sizeof bar_keys, "win=0x%llx attr=4 value=1",
                  static_cast<unsigned long long>(taskbar::window_id()));
    EXPECT_EQ(2u, times_of(bar_keys).size());
}

TEST_F(Program, ClosingTheBarWindowEndsTheLoopWithZero) {
    load(std::string(MACHINE) + "at 600ms close own\nat 30s quit\n");
    EXPECT_EQ(0, run({}));
    EXPECT_LT(host::clock::monotonic_ns() / NS_PER_MS, 2000);
}

// Band store and present hook: whatever the sizes, nothing is copied past
// the buffer, and a bar larger than the buffer is not stored at all.
TEST_F(Program, BandStoreAndPresentStayWithinTheBuffer) {
    screen::set_strip_origin_row(0);
    ASSERT_TRUE(taskbar::pixels_alloc(37, 11)); // odd: 37 x rows
    const u64 bytes = taskbar::pixels_bytes();
    ASSERT_EQ(37 * taskbar::pixel_rows(37, 11) * 4, bytes);
    struct Case {
        std::int64_t w, h;
        u64 row, count;
    } cases[] = {
        {37, 9, 0, 9},   {37, 9, 5, 100}, {37, 9, 9, 1}, {1, 1, 0, 1},  {37, 200000, 0, 80},
        {9999, 7, 0, 7}, {0, 7, 0, 7},    {37, 9, 0, 0}, {31, 3, 2, 5}, {37, 1000000, 999990, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " row " + std::to_string(c.row));
        taskbar::g.geometry.window = {0, 0, c.w, c.h};
        const std::int64_t rows = screen::strip_rows();
        screen::set_strip_origin_row(std::int64_t(c.row));
        const u64 n = taskbar::band_store(c.row, c.count);
        if (n == 0) continue;
        const u64 stored = n / u64(c.w);
        EXPECT_LE((c.row + stored) * u64(c.w) * 4, bytes);
        EXPECT_LE(stored, c.count);
        EXPECT_LE(std::int64_t(stored), rows);
        EXPECT_LE(c.row + stored, u64(c.h));
    }
    // A present with no canvas copies nothing.
    taskbar::on_present();
}

// Quick settings in the running program: the hot key opens the panel in the
// work area's corner (356 x 429 with the English labels at 1280 - 356 - 4,
// 770 - 429 - 4), a click on the dark-mode tile (its plate at 128..228,
// 16..64 in the panel) turns the panel and the bar dark within 250 ms of
// the click, and a press on the bar outside the panel closes it.
// A drop's save that another program kept from its turn (the lock on the
// settings folder held) goes again at its own pace once the holder lets
// go, on a quiet bar too, whose look at its settings file comes only once
// a second: on the virtual clock, from the letting go, once that second's
// look is past, to the edge in the file.
TEST_F(Program, APendingSaveGoesAtItsPaceOnAQuietBarNotAtTheOnceASecondLook) {
    // The once-a-second look comes at the first periodic turn of a second,
    // a quarter second apart on a quiet bar: past by this time into it.
    constexpr std::int64_t DROP_DONE_MS = 1000, MS_PER_S = 1000, LOOK_PAST_MS = 300, LOOK_PAST_UNTIL_MS = 400;
    // Its next try comes RETRY_MS after the last, at a periodic turn (a
    // quarter second apart on a quiet bar): within both of the letting go.
    constexpr std::int64_t PACE_MS = setfile::RETRY_MS + 250;
    load(std::string(MACHINE) +
         "at 500ms press 640 785\nat 600ms move 640 700\nat 700ms move 640 5\nat 800ms release 640 5\n");
    root_.put("/etc/taskbar.conf", "edge=bottom\n");
    const int held = ::open((root_.dir() + "/etc").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(0, ::flock(held, LOCK_EX));
    bool once = false;
    Args a{2, {"/bin/taskbar", "debug"}};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int rc = taskbar::start_up(a.get(), &once);
    const std::int64_t start = host::clock::monotonic_ns();
    while (host::clock::monotonic_ns() < start + DROP_DONE_MS * NS_PER_MS)
        taskbar::turn();
    const bool pending = taskbar::g.config.save_pending != 0;
    // Quiet until the bar looks at its file once a second, then on past
    // that look in a second.
    while (taskbar::idle_turns() <= 400 || host::clock::wall_ms() % MS_PER_S < LOOK_PAST_MS ||
           host::clock::wall_ms() % MS_PER_S >= LOOK_PAST_UNTIL_MS)
        taskbar::turn();
    const bool still_pending = taskbar::g.config.save_pending != 0;
    ::close(held);
    const std::int64_t free = host::clock::monotonic_ns();
    while (root_.get("/etc/taskbar.conf") == "edge=bottom\n" &&
           host::clock::monotonic_ns() < free + 4 * MS_PER_S * NS_PER_MS)
        taskbar::turn();
    const std::int64_t saved_ms = (host::clock::monotonic_ns() - free) / NS_PER_MS;
    const std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(0, rc);
    EXPECT_TRUE(pending) << out;
    EXPECT_TRUE(still_pending);
    EXPECT_EQ("edge=top\n", root_.get("/etc/taskbar.conf"));
    EXPECT_LE(saved_ms, PACE_MS);
}

TEST_F(Program, QuickSettingsHotKeyDarkTileAndAPressOnTheBar) {
    load(std::string(MACHINE) + "at 100ms hotkey a\nat 300ms click 1098 377\n"
                                "at 900ms press 100 790\nat 950ms release 100 790\n");
    root_.put("/etc/theme.conf", "mode=light\n");
    qs::reset();
    bool once = false;
    Args a{2, {"/bin/taskbar", "debug"}};
    root_.put("/etc/uitrace", "1\n");
    const std::int64_t start = host::clock::monotonic_ns();
    auto turns_until = [start](std::int64_t ms) {
        while (host::clock::monotonic_ns() < start + ms * NS_PER_MS)
            taskbar::turn();
    };
    auto bar_px = [] { return taskbar::pixels()[25 * 1280 + 700] & 0xFFFFFF; };
    // A pixel of the (off) do-not-disturb tile's plate.
    auto plate_px = [] {
        return host::wserver::pixel(u64(qs::window_sysid()), 16 + 100 + 12 + 6, 16 + 90 + 12 + 6) & 0xFFFFFF;
    };
    testing::internal::CaptureStdout();
    const int rc = taskbar::start_up(a.get(), &once);
    const bool light_at_start = !theme::dark_active();
    turns_until(250);
    const bool opened = qs::is_open();
    const std::int64_t x = qs::panel_x(), y = qs::panel_y();
    const std::uint32_t light_bar = bar_px(), light_plate = plate_px();
    turns_until(600); // the click ended at 350 ms
    const bool dark = theme::dark_active(), still_open = qs::is_open();
    const std::uint32_t dark_bar = bar_px(), dark_plate = plate_px();
    turns_until(1000);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(0, rc);
    EXPECT_TRUE(light_at_start);
    EXPECT_TRUE(opened);
    EXPECT_EQ(920, x);
    EXPECT_EQ(337, y);
    EXPECT_TRUE(dark);
    EXPECT_TRUE(still_open);
    EXPECT_NE(light_bar, dark_bar);
    EXPECT_NE(light_plate, dark_plate);
    EXPECT_EQ(std::uint32_t(theme::colour(theme::BUTTON_FACE)), dark_plate);
    EXPECT_FALSE(qs::is_open());
    EXPECT_EQ(1u, lines_with(out, "qs: open x=920 y=337 w=356 h=429 edge=0 ").size()) << out;
    EXPECT_EQ(1u, lines_with(out, "qs: tile n=3 to=1 rc=0").size()) << out;
    EXPECT_EQ(1u, lines_with(out, "qs: closed by outside").size()) << out;
    EXPECT_NE(std::string::npos, root_.get("/etc/theme.conf").find("mode=dark\n"));
    qs::reset();
}

} // namespace
