// The live bar while other programs hold or keep changing the settings
// files it writes: its loop never waits for them. Each test runs the real
// program live under a private X server and judges it as its user would,
// by the wall clock, the window's pixels, the files' bytes and the trace:
// another user's program holding the lock that the writers of /etc take
// turns by, a second bar stopped inside its save, and a slow disk under a
// file that another program rewrites every few milliseconds.
#include "live_saves.h"

#ifdef HAVE_X11
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace livetest;

// The bar and the quick settings panel take a new theme at the bar's
// periodic turn, every quarter second, and paint it then: their next paint
// comes this soon after the click (on two loaded cores under the
// sanitizers, after about 400 ms at the latest).
constexpr long THEME_PAINT_MS = 800;
// A save that could not have its turn is in the file this soon after the
// other writer lets go.
constexpr long WRITTEN_MS = 1000;
// How long another program holds the turn.
constexpr long HOLD_MS = 5000;
// The second bar's disk: slow enough that its save holds the turn long
// after the test sees it taken, so that it is stopped inside the save.
constexpr long SECOND_SYNC_MS = 500;
// The user another user's program runs as, where the test may take it.
constexpr uid_t OTHER_UID = 65534;
constexpr gid_t OTHER_GID = 65534;

std::size_t lines_with(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        n += text.substr(at, end - at).find(part) != std::string::npos;
    return n;
}

// Whether something came at most bound ms after the moment it is timed
// from (ms: -1 when it never came while the test looked).
testing::AssertionResult within(const std::string& what, std::int64_t ms, long bound) {
    figure(what, ms, bound);
    if (ms >= 0 && ms <= bound) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << (ms < 0 ? std::string("never, while the test looked") : "after " + std::to_string(ms) + " ms")
           << " (at most " << bound << " ms)";
}

// Another program holding the lock by which the writers of a folder take
// turns (flock on the folder), as another user where the test runs as
// root: the bar can neither end it nor take the lock from it. It holds
// until let go, and lets go by itself should the test end first.
class Holder {
  public:
    bool hold(const std::string& folder) {
        int ready[2], go[2];
        if (pipe(ready) != 0) return false;
        if (pipe(go) != 0) {
            close(ready[0]);
            close(ready[1]);
            return false;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(go[1]);
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            // The folder is opened first: the test's private root is its
            // own user's alone, and a lock needs no more than the open.
            if (fd < 0) _exit(1);
            if (getuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setgid(OTHER_GID) != 0 || setuid(OTHER_UID) != 0))
                _exit(1);
            if (flock(fd, LOCK_EX) != 0) _exit(1);
            const char held = 'h';
            if (write(ready[1], &held, 1) != 1) _exit(1);
            pollfd p{go[0], POLLIN, 0};
            poll(&p, 1, 2 * WAIT_MS);
            _exit(0);
        }
        close(ready[1]);
        close(go[0]);
        go_ = go[1];
        char c = 0;
        pollfd p{ready[0], POLLIN, 0};
        const bool held = pid_ > 0 && poll(&p, 1, WAIT_MS) == 1 && read(ready[0], &c, 1) == 1;
        close(ready[0]);
        return held;
    }
    // Lets go: the lock is free from the moment this returns.
    Clock::time_point let_go() {
        if (go_ >= 0) close(go_);
        go_ = -1;
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return Clock::now();
    }
    ~Holder() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (go_ >= 0) close(go_);
    }

  private:
    pid_t pid_ = -1;
    int go_ = -1;
};

// Whether another process holds the lock on the folder now. Looking takes
// the lock for a moment where it is free.
bool held_elsewhere(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd); // gives the lock up where it was taken
    return held;
}

// Whether another process is inside its save of the file in the folder: its
// temporary made, the lock held. The lock alone may be a look that takes it
// for a moment (a bar's choice looks whether another holds the turn).
bool saving_elsewhere(const std::string& folder, const std::string& name) {
    std::error_code ec;
    bool made = false;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        made = made || e.path().filename().string().rfind("." + name + ".saving-", 0) == 0;
    return made && held_elsewhere(folder);
}

// Another user's program holds the lock on /etc for five seconds while the
// user clicks the clock every 250 ms and drags the files pin behind mail.
TEST_F(LiveSaves, AnotherUsersLockOnEtcHoldsUpNoClickAndThePinsAreSavedOnceItLetsGo) {
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string conf = "/etc/taskbar.conf", before = root_.get(conf);
    const auto places = pin_places();
    Holder other;
    ASSERT_TRUE(other.hold(root_.dir() + "/etc"));
    const Clock::time_point held = Clock::now();
    const std::size_t touched = watch([&] { return root_.get(conf) != before; });
    click_clock(4);
    calendar_shut();
    const Clock::time_point up = drag_pin(pins_[0], pins_[2]);
    const std::size_t settled = watch_line("taskbar: pin folge editor,mail,files");
    const std::size_t shown = watch([&] {
        const auto now = pin_places();
        return now[0] == places[1] && now[1] == places[2];
    });
    click_clock_until(held + std::chrono::milliseconds(HOLD_MS));
    const Clock::time_point free = other.let_go();
    EXPECT_FALSE(watches_[touched].met && watches_[touched].at < free)
        << "the bar wrote while another held the turn";
    const std::size_t saved = watch([&] { return has_line(root_.get(conf), "pins=editor,mail,files"); });
    click_clock_until(free + std::chrono::milliseconds(WRITTEN_MS));
    look_until(saved, WRITTEN_MS + LATE_LOOK_MS);
    expect_clicks_answered(ANSWER_MS);
    const std::int64_t settled_ms = met_after(settled, up), shown_ms = met_after(shown, up);
    EXPECT_TRUE(within("pin order settled", settled_ms, ANSWER_MS));
    EXPECT_TRUE(within("pin order on screen", shown_ms, PAINT_MS));
    const std::int64_t saved_ms = met_after(saved, free);
    EXPECT_TRUE(within("pin order in the file", saved_ms, WRITTEN_MS))
        << "pin order in the file, timed from the lock let go:\n"
        << root_.get(conf);
    EXPECT_EQ(1u, seen_with("taskbar: conf pending keys=pins written=1"))
        << "the pending save not told written";
    EXPECT_EQ(1u, lines_with(stderr_text(), "/etc/taskbar.conf")) << "told once:\n" << stderr_text();
}

// A second bar on the same machine is stopped (SIGSTOP) inside its save of
// the pins, the turn held; while it stands, the user clicks and drags the
// pins into another order, the later one, which the file keeps once the
// second bar goes on and lets go.
TEST_F(LiveSaves, ASecondBarStoppedInsideItsSaveHoldsUpNoClickAndTheLaterPinOrderWins) {
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string conf = "/etc/taskbar.conf", etc = root_.dir() + "/etc";
    const auto places = pin_places();
    // The second bar drags the files pin behind editor on a slow disk, so
    // that its save holds the turn long enough to be stopped inside it.
    const std::string second = root_.dir() + "/second";
    std::filesystem::create_directory(second);
    const long y = centre_y(pins_[0]);
    std::ofstream(second + "/live.scenario")
        << "screen 1024 600\nscale 1\ndisk-sync " << SECOND_SYNC_MS << "\n"
        << "at 300ms press " << centre_x(pins_[0]) << " " << y << "\n"
        << "at 400ms move " << centre_x(pins_[0]) + DRAG_PAST_PX << " " << y << "\n"
        << "at 500ms move " << centre_x(pins_[1]) << " " << y << "\n"
        << "at 600ms release " << centre_x(pins_[1]) << " " << y << "\n"
        << "at 2s quit\n";
    Reaper other{start_live(second, true, {{"TASKBAR_ROOT", root_.dir()}, {"TASKBAR_LIVE", "0"}})};
    ASSERT_GT(other.pid, 0);
    const Clock::time_point started = Clock::now();
    bool taken = false;
    while (!(taken = saving_elsewhere(etc, "taskbar.conf")) && ms_since(started) < WAIT_MS &&
           waitpid(other.pid, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(taken) << "the second bar never began its save";
    ASSERT_EQ(0, kill(other.pid, SIGSTOP));
    int status = 0;
    ASSERT_EQ(other.pid, waitpid(other.pid, &status, WUNTRACED));
    ASSERT_TRUE(WIFSTOPPED(status));
    ASSERT_TRUE(held_elsewhere(etc)) << "the second bar was not stopped inside its save";
    const Clock::time_point held = Clock::now();

    click_clock(4);
    calendar_shut();
    const Clock::time_point up = drag_pin(pins_[0], pins_[2]);
    const std::size_t settled = watch_line("taskbar: pin folge editor,mail,files");
    click_clock_until(held + std::chrono::milliseconds(HOLD_MS));
    const std::size_t saved = watch([&] { return has_line(root_.get(conf), "pins=editor,mail,files"); });
    ASSERT_EQ(0, kill(other.pid, SIGCONT));
    // It lets go of the turn once its save is done, which it traces next.
    Tail other_trace(second + "/trace.txt");
    std::vector<std::string> other_seen;
    const std::size_t let_go = watch([&] {
        for (std::string& l : other_trace.fresh())
            other_seen.push_back(std::move(l));
        return std::any_of(other_seen.begin(), other_seen.end(), [](const std::string& l) {
            return l.find("taskbar: pin folge ") != std::string::npos;
        });
    });
    click_clock_until(Clock::now() + std::chrono::milliseconds(WRITTEN_MS));
    look_until(let_go, WAIT_MS);
    look_until(saved, WRITTEN_MS + LATE_LOOK_MS);
    expect_clicks_answered(ANSWER_MS);
    ASSERT_TRUE(watches_[let_go].met) << "the second bar never finished its save";
    EXPECT_EQ(1, std::count(other_seen.begin(), other_seen.end(),
                            std::string("taskbar: pin folge editor,files,mail written=1")))
        << "the second bar's save was not told written";
    const std::int64_t settled_ms = met_after(settled, up);
    EXPECT_TRUE(within("pin order settled", settled_ms, ANSWER_MS));
    const std::int64_t saved_ms = met_after(saved, watches_[let_go].at);
    EXPECT_TRUE(within("the later pin order in the file", saved_ms, WRITTEN_MS))
        << "the later pin order in the file, timed from the second bar letting go:\n"
        << root_.get(conf);
    const auto now = pin_places();
    EXPECT_TRUE(now[0] == places[1] && now[1] == places[2] && now[2] == places[0])
        << "the screen no longer shows the user's order";
    EXPECT_EQ(1u, seen_with("taskbar: conf pending keys=pins written=1"))
        << "the pending save not told written";
    EXPECT_EQ(1u, lines_with(stderr_text(), "/etc/taskbar.conf")) << "told once:\n" << stderr_text();
}

// The dark tile clicked while another user's program holds the lock on
// /etc: dark on screen at the next paint, in the theme's file once the
// other lets go.
TEST_F(LiveSaves, TheDarkTileIsDarkAtOnceWhileAnotherHoldsTheTurnAndSavedOnceItLetsGo) {
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string theme = "/etc/theme.conf", before = root_.get(theme);
    long tx = 0, ty = 0;
    ASSERT_NO_FATAL_FAILURE(open_quick_settings(&tx, &ty));
    const int light = luma(bar_ground());
    Holder other;
    ASSERT_TRUE(other.hold(root_.dir() + "/etc"));
    const std::size_t touched = watch([&] { return root_.get(theme) != before; });
    hand(tx, ty);
    const Clock::time_point clicked = click_here();
    const std::size_t dark = watch([&] { return luma(bar_ground()) <= light - DARKER_BY; }),
                      panel_dark = watch([&] { return luma(panel_ground()) <= light - DARKER_BY; });
    look_for(HOLD_MS / 2);
    const Clock::time_point free = other.let_go();
    EXPECT_FALSE(watches_[touched].met && watches_[touched].at < free)
        << "the theme's file written while another held the turn";
    const std::size_t saved = watch([&] { return has_line(root_.get(theme), "mode=dark"); });
    look_until(saved, WRITTEN_MS + LATE_LOOK_MS);
    EXPECT_TRUE(within("the panel dark on screen", met_after(panel_dark, clicked), THEME_PAINT_MS));
    EXPECT_TRUE(within("the bar dark on screen", met_after(dark, clicked), THEME_PAINT_MS));
    const std::int64_t saved_ms = met_after(saved, free);
    EXPECT_TRUE(within("dark mode in the file", saved_ms, WRITTEN_MS))
        << "dark mode in the file, timed from the lock let go:\n"
        << root_.get(theme);
    EXPECT_EQ(1u, lines_with(stderr_text(), "/etc/theme.conf")) << "told once:\n" << stderr_text();
}

// A slow disk, and another program rewriting the theme's file every 5 to 20
// ms: the dark tile is dark at the next paint and stays so, clicks wait for
// no more than one write, and once the other program stops, dark mode is in
// the file beside its last line.
TEST_F(LiveSaves, OnASlowDiskAnotherProgramRewritingTheThemeFileHoldsUpNoClickPastAWrite) {
    ASSERT_NO_FATAL_FAILURE(start("disk-sync " + std::to_string(SLOW_SYNC_MS) + "\n"));
    const std::string theme = "/etc/theme.conf";
    long tx = 0, ty = 0;
    ASSERT_NO_FATAL_FAILURE(open_quick_settings(&tx, &ty));
    const int light = luma(bar_ground());
    Rewriter other;
    other.start(root_.dir() + theme, "wallpaper");
    look_for(CLICK_EVERY_MS);
    hand(tx, ty);
    const Clock::time_point clicked = click_here();
    const std::size_t dark = watch([&] { return luma(bar_ground()) <= light - DARKER_BY; }),
                      panel_dark = watch([&] { return luma(panel_ground()) <= light - DARKER_BY; });
    const std::size_t light_again =
        watch([&] { return watches_[dark].met && luma(bar_ground()) > light - DARKER_BY; });
    look_until(dark, THEME_PAINT_MS);
    xdotool("key Escape");
    look_until(watch_line("qs: closed by"), WAIT_MS);
    click_clock(10);
    const Clock::time_point stopped = other.stop();
    const std::size_t saved = watch([&] { return has_line(root_.get(theme), "mode=dark"); });
    click_clock_until(stopped + std::chrono::milliseconds(WRITTEN_MS));
    look_until(saved, WRITTEN_MS + LATE_LOOK_MS);
    expect_clicks_answered(SYNCS_PER_WRITE * SLOW_SYNC_MS + ANSWER_MS);
    EXPECT_TRUE(within("the panel dark on screen", met_after(panel_dark, clicked), THEME_PAINT_MS));
    // The bar paints dark at its next periodic turn, and the mode's save
    // waits for the sleep after it, which shows the frame: no sync comes
    // between.
    EXPECT_TRUE(within("the bar dark on screen", met_after(dark, clicked), THEME_PAINT_MS));
    EXPECT_FALSE(watches_[light_again].met) << "light again on screen while the save waited";
    // The write in progress when the other stopped, and the one that lands.
    const long written_ms = WRITTEN_MS + 2 * SYNCS_PER_WRITE * SLOW_SYNC_MS;
    const std::int64_t saved_ms = met_after(saved, stopped);
    const std::string text = root_.get(theme);
    EXPECT_TRUE(within("dark mode in the file", saved_ms, written_ms))
        << "dark mode in the file, timed from the other program's stop:\n"
        << text;
    EXPECT_TRUE(has_line(text, other.last())) << "the other program's line lost:\n" << text;
}

} // namespace

#endif
