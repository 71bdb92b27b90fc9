// What the live bar's tests of its saves share: the bar started live on a
// private copy of the end-to-end root, the test's looks at its trace, its
// settings folder and its window while the user acts, the clicks and drags
// of a hand, another program rewriting a settings file, and the figures
// each check judges by the wall clock.
#pragma once
#include "live_x.h"

#ifdef HAVE_X11
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
#include "host/wserver.h"

namespace livetest {

using Clock = std::chrono::steady_clock;

// What a user of an ordinary disk waits at most, timed from the moment the
// button went down: for a click's answer (the calendar opening or
// shutting, the pin order settled), and for a choice to show (the next
// paint). The bar answers at its next turn (25 ms) and the window server
// shows it at its next frame; a loop held still, the fault these checks
// catch, held it for seconds. The rest is room for a machine with the rest
// of the suite on the same two cores, under the sanitizers too (where the
// latest answers came after about 200 ms).
inline constexpr long ANSWER_MS = 500;
inline constexpr long PAINT_MS = 500;
// How often the user clicks.
inline constexpr long CLICK_EVERY_MS = 250;
// How often the test looks at the trace, the files and the pixels, and how
// long it looks on past a bound, to tell how late something came. A look
// reads files and asks the X server for pixels: looking much more often
// would take the processor from the bar and the server it watches.
inline constexpr long LOOK_EVERY_MS = 10;
inline constexpr long LATE_LOOK_MS = 5000;
// A slow disk's wait before each sync; a write syncs its new file and its
// folder.
inline constexpr long SLOW_SYNC_MS = 200;
inline constexpr long SYNCS_PER_WRITE = 2;
// Another program's rewrites of a settings file come this often.
inline constexpr long REWRITE_MIN_MS = 5, REWRITE_MAX_MS = 20;
// How far a hand moves a pressed pin before the bar takes it for a drag
// (past the bar's threshold), and the pause between the hand's steps.
inline constexpr long DRAG_PAST_PX = 12;
inline constexpr long HAND_STEP_MS = 40;
// The quick settings' dark tile, as its trace lines number it.
inline constexpr long DARK_TILE = 3;
// The bar's and the panel's ground show dark mode when their luma is this
// much below that of the bar's light ground; the panel's ground is looked
// at this far inside its left edge.
inline constexpr int DARKER_BY = 48;
inline constexpr long PANEL_INSIDE_PX = 6;
// What a point of the live window shows before anything is drawn there.
inline constexpr std::uint32_t BLANK = 0x000000;

inline std::int64_t ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
}

inline bool has_line(const std::string& text, const std::string& line) {
    return text.compare(0, line.size() + 1, line + "\n") == 0 ||
           text.find("\n" + line + "\n") != std::string::npos;
}

// Each figure a check judges by the wall clock, printed for the record
// whether it passes or not: runs under load say how near their bounds
// they came.
inline void figure(const std::string& what, std::int64_t ms, long bound) {
    std::printf("live figure: %s %lld ms (bound %ld ms)\n", what.c_str(), static_cast<long long>(ms), bound);
}

// How light a colour looks (Rec. 601 weights), 0 to 255.
inline int luma(std::uint32_t rgb) {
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
        // The pins as the test found them at its start and at its last
        // look, side by side, left to right: a pixel check of their order
        // is judged against the first.
        keep_pins(pins_first_, dir + "/pins-first.png");
        keep_pins(pins_last_, dir + "/pins-last.png");
        std::printf("the bar's trace, standard error, files and window: %s\n", dir.c_str());
    }
    static void keep_pins(const std::vector<std::vector<std::uint32_t>>& places, const std::string& png) {
        if (places.empty() || places[0].empty()) return;
        const std::size_t n = places.size(), side = places[0].size();
        int w = 1;
        while (std::size_t(w) * std::size_t(w) < side)
            ++w;
        if (std::size_t(w) * std::size_t(w) != side) return; // pins are square
        std::vector<std::uint32_t> strip(n * side);
        for (std::size_t p = 0; p < n; ++p)
            for (std::size_t i = 0; i < side && i < places[p].size(); ++i)
                strip[(i / std::size_t(w)) * n * std::size_t(w) + p * std::size_t(w) + i % std::size_t(w)] =
                    places[p][i];
        host::png::write(png.c_str(), strip.data(), int(n) * w, w, int(n) * w);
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

    // Whether a point of the window shows something drawn there, neither
    // the desktop nor blank, within the guard's time. Blank (black) is the
    // live window before its first frame, and a window whose program has
    // not drawn in it yet: a bar that stands so has not shown itself.
    bool shows(const std::function<std::uint32_t()>& point) {
        static_assert(BLANK == host::wserver::WINDOW_BG);
        const auto drawn = [](std::uint32_t p) { return p != host::screen::DESKTOP && p != BLANK; };
        const Clock::time_point t0 = Clock::now();
        while (!drawn(point()) && ms_since(t0) < WAIT_MS)
            std::this_thread::sleep_for(std::chrono::milliseconds(LOOK_EVERY_MS));
        return drawn(point());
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
        std::string which; // the late clicks, counted from 1, and their answers' delays
        for (std::size_t i = 0; i < clicks_.size() && i < answers_.size(); ++i) {
            const std::int64_t d = ms_between(clicks_[i], answers_[i]);
            if (d > bound_ms) {
                ++late;
                which += " #" + std::to_string(i + 1) + " " + std::to_string(d) + " ms";
            }
            worst = std::max(worst, d);
        }
        figure("latest click answer", worst, bound_ms);
        EXPECT_EQ(0u, late) << late << " of " << clicks_.size() << " clicks answered later than " << bound_ms
                            << " ms (or never); the latest answer came after " << worst
                            << " ms; late:" << which;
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

    // The pixels of each pin's place, left to right (the first and the
    // latest kept for a failure).
    std::vector<std::vector<std::uint32_t>> pin_places() {
        std::vector<std::vector<std::uint32_t>> out;
        for (const std::string& p : pins_)
            out.push_back(grab(win_, int(field_of(p, "w")), int(field_of(p, "h")),
                               int(bx_ + field_of(p, "x")), int(by_ + field_of(p, "y"))));
        if (pins_first_.empty()) pins_first_ = out;
        pins_last_ = out;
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
    std::vector<std::vector<std::uint32_t>> pins_first_, pins_last_;
    Tail trace_;
    std::vector<std::string> seen_;
    std::vector<Clock::time_point> clicks_, answers_;
    std::vector<Watch> watches_;
    std::size_t drags_ = 0; // the pin drags the hand made
};

} // namespace livetest

#endif
