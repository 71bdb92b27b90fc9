// The live bar while other programs hold or keep changing the settings
// files it writes: its loop never waits for them. Each test runs the real
// program live under a private X server and judges it as its user would,
// by the wall clock, the window's pixels, the files' bytes and the trace:
// another user's program holding the lock that the writers of /etc take
// turns by, a second bar stopped inside its save, and a slow disk under a
// file that another program rewrites every few milliseconds.
#include "live_x.h"

#ifdef HAVE_X11
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../support/e2e_root.h"
#include "host/png.h"
#include "sys/setfile.h"

namespace {

using namespace livetest;
using Clock = std::chrono::steady_clock;

// What a user of an ordinary disk waits at most, timed from the moment the
// button went down: for a click's answer (the calendar opening or
// shutting, the pin order settled), and for a choice to show (the next
// paint). The bar answers at its next turn (25 ms) and the window server
// shows it at its next frame; a loop held still, the fault these checks
// catch, held it for seconds. The rest is room for a machine with the rest
// of the suite on the same two cores, under the sanitizers too (where the
// latest answers came after about 200 ms).
constexpr long ANSWER_MS = 500;
constexpr long PAINT_MS = 500;
// The bar and the quick settings panel take a new theme at the bar's
// periodic turn, every quarter second, and paint it then: their next paint
// comes this soon after the click (on two loaded cores under the
// sanitizers, after about 400 ms at the latest).
constexpr long THEME_PAINT_MS = 800;
// A save that could not have its turn is in the file this soon after the
// other writer lets go.
constexpr long WRITTEN_MS = 1000;
// How often the user clicks, and how long another program holds the turn.
constexpr long CLICK_EVERY_MS = 250;
constexpr long HOLD_MS = 5000;
// How often the test looks at the trace, the files and the pixels, and how
// long it looks on past a bound, to tell how late something came. A look
// reads files and asks the X server for pixels: looking much more often
// would take the processor from the bar and the server it watches.
constexpr long LOOK_EVERY_MS = 10;
constexpr long LATE_LOOK_MS = 5000;
// A slow disk's wait before each sync; a write syncs its new file and its
// folder.
constexpr long SLOW_SYNC_MS = 200;
constexpr long SYNCS_PER_WRITE = 2;
// The second bar's disk: slow enough that its save holds the turn long
// after the test sees it taken, so that it is stopped inside the save.
constexpr long SECOND_SYNC_MS = 500;
// Disks for the display's timing: a save's first sync ends this long
// after it began, and the screen shows the choice before.
constexpr long SHOWN_SYNC_MS[] = {300, 1000};
// The slow disk under a stream of clicks, the clicks' pace, and how long
// the stream goes on: long enough for a few rounds at the save's pace.
constexpr long STREAM_SYNC_MS = 300;
constexpr long STREAM_CLICK_EVERY_MS = 100;
constexpr long STREAM_MS = 4000;
// The least number of save rounds the stream must see to judge the pace.
constexpr std::size_t STREAM_ROUNDS_MIN = 3;
// Another program's rewrites of a settings file come this often.
constexpr long REWRITE_MIN_MS = 5, REWRITE_MAX_MS = 20;
// How far a hand moves a pressed pin before the bar takes it for a drag
// (past the bar's threshold), and the pause between the hand's steps.
constexpr long DRAG_PAST_PX = 12;
constexpr long HAND_STEP_MS = 40;
// The user another user's program runs as, where the test may take it.
constexpr uid_t OTHER_UID = 65534;
constexpr gid_t OTHER_GID = 65534;
// The quick settings' dark tile, as its trace lines number it.
constexpr long DARK_TILE = 3;
// The bar's and the panel's ground show dark mode when their luma is this
// much below that of the bar's light ground; the panel's ground is looked
// at this far inside its left edge.
constexpr int DARKER_BY = 48;
constexpr long PANEL_INSIDE_PX = 6;

std::int64_t ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
}

bool has_line(const std::string& text, const std::string& line) {
    return text.compare(0, line.size() + 1, line + "\n") == 0 ||
           text.find("\n" + line + "\n") != std::string::npos;
}

std::size_t lines_with(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        n += text.substr(at, end - at).find(part) != std::string::npos;
    return n;
}

// Each figure a check judges by the wall clock, printed for the record
// whether it passes or not: runs under load say how near their bounds
// they came.
void figure(const std::string& what, std::int64_t ms, long bound) {
    std::printf("live figure: %s %lld ms (bound %ld ms)\n", what.c_str(), static_cast<long long>(ms), bound);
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

// How light a colour looks (Rec. 601 weights), 0 to 255.
int luma(std::uint32_t rgb) {
    return int((299 * (rgb >> 16 & 0xFF) + 587 * (rgb >> 8 & 0xFF) + 114 * (rgb & 0xFF)) / 1000);
}

// The whole lines a file gained since the last look: a trace line is
// written in pieces, and one without its end is taken at the next look.
class Tail {
  public:
    explicit Tail(std::string path = {}) : path_(std::move(path)) {}
    std::vector<std::string> fresh() {
        std::vector<std::string> out;
        std::ifstream f(path_, std::ios::binary);
        if (!f) return out;
        f.seekg(std::streamoff(at_));
        const std::string more((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::size_t pos = 0;
        for (std::size_t end; (end = more.find('\n', pos)) != std::string::npos; pos = end + 1)
            out.push_back(more.substr(pos, end - pos));
        at_ += pos;
        return out;
    }

  private:
    std::string path_;
    std::size_t at_ = 0;
};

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

// Another program rewriting a settings file every few milliseconds, as a
// settings program does: it reads the file, puts its own key's line in
// (in the line's place, or at the end), keeps every other line as it found
// it and renames its new file over the old. It takes no turn.
class Rewriter {
  public:
    void start(const std::string& path, const std::string& key) {
        thread_ = std::thread([this, path, key] { run(path, key); });
    }
    // Stops it; the moment its last rewrite is in.
    Clock::time_point stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return Clock::now();
    }
    ~Rewriter() { stop(); }
    // Its key's line as its last rewrite put it.
    std::string last() const { return last_; }

  private:
    void run(const std::string& path, const std::string& key) {
        std::mt19937 pick(0x5e77);
        std::uniform_int_distribution<long> pause(REWRITE_MIN_MS, REWRITE_MAX_MS);
        const std::string tmp = path + ".rewriter";
        for (long n = 1; !stop_; ++n) {
            std::ifstream in(path, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::string mine = key + "=" + std::to_string(n);
            std::string out;
            bool put = false;
            for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
                end = text.find('\n', at);
                if (end == std::string::npos) end = text.size();
                const std::string line = text.substr(at, end - at);
                const bool own = line.compare(0, key.size() + 1, key + "=") == 0;
                out += (own ? mine : line) + "\n";
                put = put || own;
            }
            if (!put) out += mine + "\n";
            {
                std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
                o << out;
            }
            if (std::rename(tmp.c_str(), path.c_str()) == 0) last_ = mine;
            std::this_thread::sleep_for(std::chrono::milliseconds(pause(pick)));
        }
        std::remove(tmp.c_str());
    }

    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::string last_; // read once the thread is joined
};

// The rounds of the bar's saves, as the folder shows them: each round
// makes a new file (".<name>.saving-<pid>-<mark>"), syncs it, renames it
// over the file and syncs the folder. Stamped at the test's look that
// found them.
class Rounds {
  public:
    ~Rounds() {
        if (fd_ >= 0) close(fd_);
    }
    bool watch(const std::string& folder) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        return fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_FROM) >= 0;
    }
    void look(Clock::time_point now) {
        alignas(inotify_event) char buf[4096];
        for (long n; fd_ >= 0 && (n = read(fd_, buf, sizeof buf)) > 0;)
            for (long at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                at += long(sizeof(inotify_event) + e->len);
                if (e->len == 0) continue;
                const std::string name = e->name;
                for (const char* file : {"taskbar.conf", "theme.conf"})
                    if (name.rfind(std::string(".") + file + ".saving-", 0) == 0)
                        ((e->mask & IN_CREATE) ? made_ : renamed_)[file].push_back(now);
            }
    }
    // When the rounds of the file's saves began (their new file made) and
    // when their new file was renamed over it, after its first sync.
    std::vector<Clock::time_point> made(const std::string& file) { return made_[file]; }
    std::vector<Clock::time_point> renamed(const std::string& file) { return renamed_[file]; }

  private:
    int fd_ = -1;
    std::map<std::string, std::vector<Clock::time_point>> made_, renamed_;
};

// The bar live on a private copy of the end-to-end root, its pins files,
// editor and mail, in light mode; the test looks at what it shows, traces
// and writes every few milliseconds while the user acts.
class LiveSaves : public LiveX {
  protected:
    void TearDown() override {
        if (HasFailure()) keep_for_failure();
        if (win_) close_window(x_, win_);
        LiveX::TearDown();
    }

    // A failed check keeps what tells why: the bar's trace and standard
    // error, and the window as the X server showed it at the end, in
    // build/live-failed/<test>/.
    void keep_for_failure() {
        if (root_.dir().empty()) return;
        const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(t->test_suite_name()) + "." + t->name();
        std::replace(name.begin(), name.end(), '/', '_');
        const std::string dir = std::string(TEST_BINARY_DIR) + "/live-failed/" + name;
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        for (const std::string f : {"/trace.txt", "/stderr.txt", "/etc/taskbar.conf", "/etc/theme.conf"})
            std::filesystem::copy_file(root_.dir() + f, dir + f.substr(f.rfind('/')),
                                       std::filesystem::copy_options::overwrite_existing, ec);
        if (win_) {
            const std::vector<std::uint32_t> px = grab(win_, RUN_W, RUN_H);
            if (px.size() == std::size_t(RUN_W) * RUN_H)
                host::png::write((dir + "/window.png").c_str(), px.data(), RUN_W, RUN_H, RUN_W);
        }
        std::printf("the bar's trace, standard error, files and window: %s\n", dir.c_str());
    }

    // Starts the bar, with more set-up lines for its scenario, and waits
    // until it stands with its pins and clock traced.
    void start(const std::string& setup = "") {
        ASSERT_TRUE(root_.make("live-saves"));
        root_.put("/etc/taskbar.conf", "pins=files,editor,mail\n");
        root_.put("/etc/theme.conf", "mode=light\n");
        root_.put("/etc/uitrace", "1\n"); // the popups trace their rectangles
        root_.put("/live.scenario", "screen 1024 600\nscale 1\n" + setup);
        bar_.pid = start_live(root_.dir(), true, {{"TASKBAR_ROOT", root_.dir()}});
        ASSERT_GT(bar_.pid, 0);
        win_ = window_id();
        ASSERT_NE(0u, win_) << "no live window";
        const std::string trace = root_.dir() + "/trace.txt";
        const std::string steht = wait_line(trace, {"taskbar: STEHT "});
        clock_ = wait_line(trace, {"taskbar: field clock "});
        for (const char* name : {"files", "editor", "mail"})
            pins_.push_back(wait_line(trace, {std::string("taskbar: pin ") + name + " x="}));
        ASSERT_FALSE(steht.empty());
        ASSERT_FALSE(clock_.empty());
        for (const std::string& p : pins_)
            ASSERT_FALSE(p.empty());
        bx_ = field_of(steht, "x");
        bh_ = field_of(steht, "h");
        ASSERT_TRUE(rounds_.watch(root_.dir() + "/etc"));
        by_ = field_of(steht, "y");
        trace_ = Tail(trace);
        buttons_ = std::make_unique<Buttons>(x_);
        ASSERT_TRUE(shows([this] { return bar_ground(); })) << "the bar never showed";
        xdotool("windowfocus --sync " + std::to_string(win_));
    }

    // Whether a point of the window, once the window shows something
    // there other than the desktop, does so within the guard's time.
    bool shows(const std::function<std::uint32_t()>& point) {
        const Clock::time_point t0 = Clock::now();
        while (point() == host::screen::DESKTOP && ms_since(t0) < WAIT_MS)
            std::this_thread::sleep_for(std::chrono::milliseconds(LOOK_EVERY_MS));
        return point() != host::screen::DESKTOP;
    }

    // One look at the trace and at what is watched.
    void look() {
        const Clock::time_point now = Clock::now();
        for (std::string& l : trace_.fresh()) {
            if (std::any_of(answer_lines_.begin(), answer_lines_.end(),
                            [&](const char* a) { return l.find(a) != std::string::npos; }))
                answers_.push_back(now);
            seen_.push_back(std::move(l));
        }
        rounds_.look(now);
        for (Watch& w : watches_)
            if (!w.met && w.ok()) {
                w.met = true;
                w.at = now;
            }
    }
    void look_for(long ms) {
        const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
        do {
            look();
            std::this_thread::sleep_for(std::chrono::milliseconds(LOOK_EVERY_MS));
        } while (Clock::now() < until);
    }
    // Looks until the watch is met, or for ms at most.
    void look_until(std::size_t w, long ms) {
        const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
        while (!watches_[w].met && Clock::now() < until)
            look_for(LOOK_EVERY_MS);
    }

    // Something the test watches for at every look: when it first held.
    struct Watch {
        std::function<bool()> ok;
        bool met = false;
        Clock::time_point at{};
    };
    std::size_t watch(std::function<bool()> ok) {
        watches_.push_back({std::move(ok)});
        return watches_.size() - 1;
    }
    std::size_t watch_line(const std::string& text) {
        return watch([this, text] {
            return std::any_of(seen_.begin(), seen_.end(),
                               [&](const std::string& l) { return l.find(text) != std::string::npos; });
        });
    }
    // How long after t the watch was met, or -1 when it never was.
    std::int64_t met_after(std::size_t w, Clock::time_point t) const {
        return watches_[w].met ? ms_between(t, watches_[w].at) : -1;
    }

    // Moves the pointer to a point of the screen (where it is not yet:
    // xdotool's synced move waits for a motion that never comes).
    void hand(long sx, long sy) {
        if (sx == px_ && sy == py_) return;
        click_at(sx, sy, win_, x_, "");
        px_ = sx;
        py_ = sy;
    }
    // The primary button there, down and up: the moment the user clicked.
    Clock::time_point click_here() { return buttons_->press(true, true); }

    // Clicks the clock every CLICK_EVERY_MS until the time, looking
    // between the clicks; each click opens or shuts the calendar.
    void click_clock_until(Clock::time_point until) {
        const long cx = bx_ + field_of(clock_, "x") + field_of(clock_, "w") / 2,
                   cy = by_ + field_of(clock_, "y") + field_of(clock_, "h") / 2;
        hand(cx, cy);
        while (Clock::now() < until) {
            const Clock::time_point next = Clock::now() + std::chrono::milliseconds(CLICK_EVERY_MS);
            clicks_.push_back(click_here());
            while (Clock::now() < next)
                look_for(LOOK_EVERY_MS);
        }
    }
    void click_clock(int n) {
        click_clock_until(Clock::now() + std::chrono::milliseconds(n * CLICK_EVERY_MS - CLICK_EVERY_MS / 2));
    }

    // Every click answered once (a burst of clicks let through at once
    // merges them, or reads them as a drag), each within bound_ms of the
    // click, and no drag but the hand's; the answers of the last clicks
    // are waited for that long.
    void expect_clicks_answered(long bound_ms) {
        expect_answered_within(bound_ms);
        EXPECT_EQ(0u, seen_with("taskbar: drag edge=")) << "a burst of clicks read as a drag of the bar";
        EXPECT_EQ(drags_, seen_with("taskbar: pin ziehe")) << "a burst of clicks read as a drag of a pin";
    }
    void expect_answered_within(long bound_ms) {
        look_for(bound_ms);
        EXPECT_EQ(clicks_.size(), answers_.size()) << "clicks not answered one by one";
        std::size_t late = clicks_.size() > answers_.size() ? clicks_.size() - answers_.size() : 0;
        std::int64_t worst = 0;
        for (std::size_t i = 0; i < clicks_.size() && i < answers_.size(); ++i) {
            const std::int64_t d = ms_between(clicks_[i], answers_[i]);
            late += d > bound_ms;
            worst = std::max(worst, d);
        }
        figure("latest click answer", worst, bound_ms);
        EXPECT_EQ(0u, late) << late << " of " << clicks_.size() << " clicks answered later than " << bound_ms
                            << " ms (or never); the latest answer came after " << worst << " ms";
    }
    std::size_t seen_with(const std::string& text) const {
        return std::size_t(std::count_if(seen_.begin(), seen_.end(), [&](const std::string& l) {
            return l.find(text) != std::string::npos;
        }));
    }

    // Shuts the calendar should the clicks have left it open.
    void calendar_shut() {
        if (clicks_.size() % 2 == 1) click_clock(1);
    }

    // The centre of a bar element of a trace line, on the screen.
    long centre_x(const std::string& line) const {
        return bx_ + field_of(line, "x") + field_of(line, "w") / 2;
    }
    long centre_y(const std::string& line) const {
        return by_ + field_of(line, "y") + field_of(line, "h") / 2;
    }

    // Drags the first pin onto the place of the other as a hand does:
    // press, a move past the drag's threshold, the move onto the other
    // pin, release. When the release went in.
    Clock::time_point drag_pin(const std::string& from, const std::string& onto) {
        const long y = centre_y(from);
        hand(centre_x(from), y);
        buttons_->press(true, false);
        look_for(HAND_STEP_MS);
        hand(centre_x(from) + DRAG_PAST_PX, y);
        look_for(HAND_STEP_MS);
        hand(centre_x(onto), y);
        look_for(HAND_STEP_MS);
        ++drags_;
        return buttons_->press(false, true);
    }

    // The pixels of each pin's place, left to right.
    std::vector<std::vector<std::uint32_t>> pin_places() {
        std::vector<std::vector<std::uint32_t>> out;
        for (const std::string& p : pins_)
            out.push_back(grab(win_, int(field_of(p, "w")), int(field_of(p, "h")),
                               int(bx_ + field_of(p, "x")), int(by_ + field_of(p, "y"))));
        return out;
    }

    // The bar's ground, midway between the pins and the clock.
    std::uint32_t bar_ground() {
        const std::vector<std::uint32_t> px =
            grab(win_, 1, 1, int(bx_ + (field_of(pins_.back(), "x") + field_of(clock_, "x")) / 2),
                 int(by_ + field_of(clock_, "y") + field_of(clock_, "h") / 2));
        return px.empty() ? 0 : px[0];
    }

    // The quick settings panel's ground, at its left edge.
    std::uint32_t panel_ground() {
        const std::vector<std::uint32_t> px = grab(win_, 1, 1, int(panel_x_), int(panel_y_));
        return px.empty() ? 0 : px[0];
    }

    // Opens quick settings by its hot key: the dark tile's centre on the
    // screen.
    void open_quick_settings(long* tx, long* ty) {
        xdotool("key ctrl+alt+a");
        const std::string trace = root_.dir() + "/trace.txt";
        const std::string open = wait_line(trace, {"qs: open "}),
                          tile = wait_line(trace, {"qs: kachel n=" + std::to_string(DARK_TILE) + " "});
        ASSERT_FALSE(open.empty()) << "Ctrl+Alt+A did not open quick settings";
        ASSERT_FALSE(tile.empty()) << "no dark tile";
        *tx = field_of(open, "x") + field_of(tile, "x") + field_of(tile, "w") / 2;
        *ty = field_of(open, "y") + field_of(tile, "y") + field_of(tile, "h") / 2;
        panel_x_ = field_of(open, "x") + PANEL_INSIDE_PX;
        panel_y_ = field_of(open, "y") + field_of(open, "h") / 2;
        ASSERT_TRUE(shows([this] { return panel_ground(); })) << "the panel never showed";
    }

    std::string stderr_text() const { return root_.get("/stderr.txt"); }

    void edge_drop_shown_before_its_save(long sync_ms);
    void dark_tile_shown_before_its_save(long sync_ms);

    testsupport::E2eRoot root_;
    std::unique_ptr<Buttons> buttons_;
    Reaper bar_{-1};
    unsigned long win_ = 0;
    long bx_ = 0, by_ = 0, bh_ = 0;
    // The trace lines that answer a click: the calendar opening or shutting.
    std::vector<const char*> answer_lines_{"calpop: open today=", "calpop: shut toggle"};
    Rounds rounds_;
    long px_ = -1, py_ = -1; // where the pointer is
    long panel_x_ = 0, panel_y_ = 0;
    std::string clock_;
    std::vector<std::string> pins_; // files, editor, mail: their trace lines
    Tail trace_;
    std::vector<std::string> seen_;
    std::vector<Clock::time_point> clicks_, answers_;
    std::vector<Watch> watches_;
    std::size_t drags_ = 0; // the pin drags the hand made
};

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
    while (!(taken = held_elsewhere(etc)) && ms_since(started) < WAIT_MS &&
           waitpid(other.pid, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(taken) << "the second bar never took the turn";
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

// The display's timing on a slow disk: the choice the user made is on the
// screen before the first sync of its save ends (its new file renamed over
// the file), whatever the disk's pace. The bar dragged from the bottom
// edge to the top: the top of the screen shows the bar.
void LiveSaves::edge_drop_shown_before_its_save(long sync_ms) {
    ASSERT_NO_FATAL_FAILURE(start("disk-sync " + std::to_string(sync_ms) + "\n"));
    const long gx = bx_ + (field_of(pins_.back(), "x") + field_of(clock_, "x")) / 2, gy = by_ + bh_ / 2;
    const auto top = [&] {
        const std::vector<std::uint32_t> px = grab(win_, 1, 1, int(gx), int(bh_ / 2));
        return px.empty() ? 0 : px[0];
    };
    const std::uint32_t desktop = top(), ground = bar_ground();
    ASSERT_NE(ground, desktop) << "the top of the screen shows the bar before the drag";
    hand(gx, gy);
    buttons_->press(true, false);
    look_for(HAND_STEP_MS);
    hand(gx, gy - DRAG_PAST_PX);
    look_for(HAND_STEP_MS);
    hand(gx, bh_ / 2);
    look_for(HAND_STEP_MS);
    const Clock::time_point up = buttons_->press(false, true);
    const std::size_t shown = watch([&] { return top() == ground; }),
                      done = watch_line("taskbar: drag done edge=1 written=1");
    look_until(done, WAIT_MS);
    ASSERT_TRUE(watches_[done].met) << "the drop never saved";
    rounds_.look(Clock::now()); // a rename the last look's file reads saw, but its folder read did not
    const std::vector<Clock::time_point> renamed = rounds_.renamed("taskbar.conf");
    ASSERT_FALSE(renamed.empty()) << "no save's file renamed over taskbar.conf";
    figure("the bar at the top (its save's first sync done " +
               std::to_string(ms_between(up, renamed.front())) + " ms after the drop)",
           met_after(shown, up), long(ms_between(up, renamed.front())));
    EXPECT_TRUE(watches_[shown].met && watches_[shown].at < renamed.front())
        << "the bar at the top " << met_after(shown, up) << " ms after the drop, its save's first sync done "
        << ms_between(up, renamed.front()) << " ms after it";
    EXPECT_TRUE(has_line(root_.get("/etc/taskbar.conf"), "edge=top")) << root_.get("/etc/taskbar.conf");
}

// The same for the dark tile: the panel and the bar dark on the screen
// before the first sync of the mode's save ends.
void LiveSaves::dark_tile_shown_before_its_save(long sync_ms) {
    ASSERT_NO_FATAL_FAILURE(start("disk-sync " + std::to_string(sync_ms) + "\n"));
    long tx = 0, ty = 0;
    ASSERT_NO_FATAL_FAILURE(open_quick_settings(&tx, &ty));
    const int light = luma(bar_ground());
    hand(tx, ty);
    const Clock::time_point clicked = click_here();
    const std::size_t dark = watch([&] { return luma(bar_ground()) <= light - DARKER_BY; }),
                      panel_dark = watch([&] { return luma(panel_ground()) <= light - DARKER_BY; }),
                      saved = watch([&] { return has_line(root_.get("/etc/theme.conf"), "mode=dark"); });
    look_until(saved, WAIT_MS);
    ASSERT_TRUE(watches_[saved].met) << "dark mode never saved";
    rounds_.look(Clock::now()); // the rename the last look's file read saw, but its folder read did not
    const std::vector<Clock::time_point> renamed = rounds_.renamed("theme.conf");
    ASSERT_FALSE(renamed.empty()) << "no save's file renamed over theme.conf";
    const std::int64_t synced = ms_between(clicked, renamed.front());
    figure("the panel dark (the save's first sync done after the bound)", met_after(panel_dark, clicked),
           long(synced));
    figure("the bar dark (the save's first sync done after the bound)", met_after(dark, clicked),
           long(synced));
    EXPECT_TRUE(watches_[panel_dark].met && watches_[panel_dark].at < renamed.front())
        << "the panel dark " << met_after(panel_dark, clicked)
        << " ms after the click, the save's first sync done " << synced << " ms after it";
    EXPECT_TRUE(watches_[dark].met && watches_[dark].at < renamed.front())
        << "the bar dark " << met_after(dark, clicked) << " ms after the click, the save's first sync done "
        << synced << " ms after it";
}

TEST_F(LiveSaves, TheEdgeDroppedOnA300msDiskIsOnScreenBeforeItsSavesFirstSyncEnds) {
    edge_drop_shown_before_its_save(SHOWN_SYNC_MS[0]);
}
TEST_F(LiveSaves, TheEdgeDroppedOnA1sDiskIsOnScreenBeforeItsSavesFirstSyncEnds) {
    edge_drop_shown_before_its_save(SHOWN_SYNC_MS[1]);
}
TEST_F(LiveSaves, TheDarkTileOnA300msDiskIsOnScreenBeforeItsSavesFirstSyncEnds) {
    dark_tile_shown_before_its_save(SHOWN_SYNC_MS[0]);
}
TEST_F(LiveSaves, TheDarkTileOnA1sDiskIsOnScreenBeforeItsSavesFirstSyncEnds) {
    dark_tile_shown_before_its_save(SHOWN_SYNC_MS[1]);
}

// A pin drop's save kept from the file by another program rewriting it
// every few milliseconds on a slow disk, while the user clicks the bar's
// empty room ten times a second (each click a bar drag that does not
// move, which reads the file again): the save is tried again at its own
// pace, never sooner, and each click is answered within a round.
TEST_F(LiveSaves, AStreamOfClicksWhileASaveWaitsTriesItAgainOnlyAtItsPace) {
    ASSERT_NO_FATAL_FAILURE(start("disk-sync " + std::to_string(STREAM_SYNC_MS) + "\n"));
    answer_lines_ = {"taskbar: drag done "};
    Rewriter other;
    other.start(root_.dir() + "/etc/taskbar.conf", "note");
    look_for(CLICK_EVERY_MS);
    drag_pin(pins_[0], pins_[2]);
    const std::size_t dropped = watch_line("taskbar: pin folge editor,mail,files written=");
    look_until(dropped, WAIT_MS);
    ASSERT_EQ(1u, seen_with("taskbar: pin folge editor,mail,files written=0"))
        << "the drop's save was not kept from the file";
    const long gx = bx_ + (field_of(pins_.back(), "x") + field_of(clock_, "x")) / 2, gy = by_ + bh_ / 2;
    hand(gx, gy);
    const std::size_t before = rounds_.made("taskbar.conf").size();
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(STREAM_MS);
    while (Clock::now() < until) {
        const Clock::time_point next = Clock::now() + std::chrono::milliseconds(STREAM_CLICK_EVERY_MS);
        clicks_.push_back(click_here());
        while (Clock::now() < next)
            look_for(LOOK_EVERY_MS);
    }
    // Each click waits for one round at most: a write and its syncs.
    expect_answered_within(SYNCS_PER_WRITE * STREAM_SYNC_MS + ANSWER_MS);
    const std::vector<Clock::time_point> made = rounds_.made("taskbar.conf");
    other.stop();
    ASSERT_GE(made.size(), before + STREAM_ROUNDS_MIN) << "too few rounds to judge their pace";
    // A round begins RETRY_MS after the last one ended, its write and
    // syncs done: at least one sync and RETRY_MS after the last began (one
    // sync where its last look found the file changed again and it renamed
    // nothing, as the other program's rewrites make almost every round
    // here; two where it renamed). A round at a click comes one sync and a
    // turn after the last began. Half of RETRY_MS tells the two apart, and
    // leaves room for the test's own looks, which stamp the rounds.
    const long pace = STREAM_SYNC_MS + setfile::RETRY_MS / 2;
    std::size_t soon = 0;
    std::int64_t least = WAIT_MS;
    for (std::size_t i = std::max<std::size_t>(before, 1); i < made.size(); ++i) {
        const std::int64_t gap = ms_between(made[i - 1], made[i]);
        soon += gap < pace;
        least = std::min(least, gap);
    }
    figure("the soonest round after the one before (at least the bound)", least, pace);
    std::string gaps;
    for (std::size_t i = 1; i < made.size(); ++i)
        gaps += " " + std::to_string(ms_between(made[i - 1], made[i]));
    EXPECT_EQ(0u, soon) << soon << " of " << made.size() - before << " rounds began sooner than " << pace
                        << " ms after the one before; the soonest after " << least
                        << " ms; the gaps:" << gaps;
    const std::size_t saved =
        watch([&] { return has_line(root_.get("/etc/taskbar.conf"), "pins=editor,mail,files"); });
    look_until(saved, WAIT_MS);
    EXPECT_TRUE(watches_[saved].met) << root_.get("/etc/taskbar.conf");
}

} // namespace

#endif
