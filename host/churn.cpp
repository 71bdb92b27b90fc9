/*
 * Plays a long random session against the program through the scenario language. The churn action
 * checks its words when a scenario is parsed and, when run, starts a stream that draws one line,
 * loads it, and schedules its own next step until its span is over. The line makers share the
 * stream's generator and its memory of what it has opened, while one file-wide state keeps the
 * totals and the generation number that tells a live stream from a stale one.
 */
#include "host/churn.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/host.h"
#include "host/scenario.h"
#include "host/screen.h"

namespace host::churn {
namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

constexpr i64 NS_PER_MS = 1'000'000;
// The programs whose windows come and go; "-" is a window without an app
// name, and the last is a name no one may put into a path as it stands.
constexpr std::array<const char*, 8> APPS = {"editor", "files", "mail", "alpha",
                                             "beta",   "gamma", "-",    "../../etc/passwd"};
// Beside plain ASCII, these hold UTF-8 sequences of two, three and four bytes, control bytes, and
// 0xFF 0xFE, which never occur in valid UTF-8. A \x escape takes in every hex digit after it, so
// the character that follows one must not be a hex digit.
constexpr std::array<const char*, 12> TITLES = {"Notes",
                                                "Inbox (3)",
                                                "Home",
                                                "Report - final",
                                                "Caf\xc3\xa9 \xc3\xbc",
                                                "\xe6\x9d\xb1\xe4\xba\xac",
                                                "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d",
                                                "\xf0\x9f\x93\x81 files",
                                                "bell\x07 esc\x1b[31m",
                                                "bad \xff\xfe bytes",
                                                "x",
                                                "Downloads"};
constexpr std::array<const char*, 16> KEYS = {"Up",  "Down",    "Left",   "Right",  "Home",  "End",
                                              "Tab", "BackTab", "Enter",  "Escape", "Space", "Delete",
                                              "F1",  "a",       "Ctrl+C", "z"};
constexpr std::array<const char*, 5> HOTKEYS = {"start", "a", "n", "d", "65"};
constexpr std::array<const char*, 4> EDGES = {"bottom", "top", "left", "right"};
constexpr std::array<const char*, 3> MODES = {"dark", "light", "auto"};
constexpr std::array<const char*, 3> PLUGS = {"backup", "vpn", "sync"};
constexpr int LONG_TITLE = 300; // bytes: past any title room
constexpr int LONG_LINE = 5000; // bytes of a broken file's endless line
constexpr int SECOND_MONITOR_W = 1280, SECOND_MONITOR_H = 1024;
constexpr int BATTERY_LOW = 3; // a drop this large now and then runs the battery low

// One churn's stream. A reset or a newer churn bumps the generation, and
// the steps of an older stream then end.
struct Stream {
    // Every choice and every time gap comes from this one generator, so one draw added or removed
    // anywhere changes all the later lines of a given seed.
    std::mt19937_64 rng;
    // Each line's time on the clock, counted from the churn's start (not
    // from when the last line ran, which a real clock makes late), and the
    // end of its span.
    i64 at_ns = 0, end_ns = 0, mean_ms = MEAN_MS_DEFAULT;
    u64 generation = 0;
    // An app with two windows stands here twice. The list follows the lines the stream has made,
    // not the program: a window closed by a random click stays in it.
    std::vector<std::string> open; // apps with a window open, oldest first
    bool second_monitor = false, second_connected = false;
};

// Totals run on across churns; only reset() clears them.
struct State {
    u64 generation = 0;
    u64 lines = 0, refused = 0;
    std::set<std::string> touched;
    std::string last;
};
State g;

// Takes the remainder of the raw output, which the standard fixes for mt19937_64, whereas the
// results of the std distributions differ between libraries. A count of 0 gives 0 without a draw.
u64 below(Stream& s, u64 n) {
    return n ? s.rng() % n : 0;
}
// Both ends are included: -3 to 3 gives seven values. hi must be at least lo - 1; there the count
// is 0 and lo comes back, but any lower and the count wraps to a huge unsigned number.
int between(Stream& s, int lo, int hi) {
    return lo + int(below(s, u64(hi - lo + 1)));
}
template <typename A> const char* pick(Stream& s, const A& a) {
    return a[below(s, a.size())];
}
std::string num(i64 v) {
    return std::to_string(v);
}

std::string title(Stream& s) {
    if (below(s, 20) == 0) return std::string(LONG_TITLE, 'W');
    return pick(s, TITLES);
}

std::string point(Stream& s) {
    // Half of the input lands near the screen's edges, where the bar lies.
    const int w = screen::width(), h = screen::height();
    if (below(s, 2)) return num(between(s, 0, w - 1)) + " " + num(between(s, 0, h - 1));
    const int band = 60;
    // One edge each: bottom, top, left, right. On a screen 768 high the bottom band is y 708 to
    // 767; the max and min keep the point on a screen smaller than the band.
    switch (below(s, 4)) {
    case 0:
        return num(between(s, 0, w - 1)) + " " + num(between(s, std::max(0, h - band), h - 1));
    case 1:
        return num(between(s, 0, w - 1)) + " " + num(between(s, 0, std::min(h, band) - 1));
    case 2:
        return num(between(s, 0, std::min(w, band) - 1)) + " " + num(between(s, 0, h - 1));
    default:
        return num(between(s, std::max(0, w - band), w - 1)) + " " + num(between(s, 0, h - 1));
    }
}

// A settings file for the bar: mostly sound, sometimes broken.
std::string taskbar_conf(Stream& s) {
    // Three of the six cases are odd files: a height too large for 64 bits with stray bytes, one
    // endless line, and an empty text. Each \\n puts a backslash and an n in the text, not a line
    // break, so the whole file fits on one scenario line.
    switch (below(s, 6)) {
    case 0:
        return "edge=\\nheight=99999999999999999999999\\n=\\n\xff\xfe\\nlabels";
    case 1:
        return "pins=" + std::string(LONG_LINE, 'a');
    case 2:
        return "";
    default:
        break;
    }
    std::string t = std::string("edge=") + pick(s, EDGES) + "\\nheight=" + num(between(s, 0, 200)) +
                    "\\nautohide=" + num(below(s, 2)) + "\\nlabels=" + (below(s, 2) ? "room" : "none") +
                    "\\nclock_seconds=" + num(below(s, 2)) + "\\ntaskview=" + num(below(s, 2));
    if (below(s, 2)) t += "\\npins=files,editor,mail,../x,alpha";
    return t;
}

// The tray's item file ("name|level|text" lines): mostly sound, sometimes broken.
std::string tray_items(Stream& s) {
    switch (below(s, 4)) {
    case 0:
        return "|||\\n\xff|99999999999|\\nno-bars-here\\n" + std::string(LONG_LINE, '|');
    case 1:
        return "";
    default:
        return std::string("mail|") + num(between(s, 0, 9)) + "|New mail\\nbackup|3|" + title(s);
    }
}

// The path counts as touched before the line is run, for a deletion too. The caller has already
// built the text, so its draws are spent even when one line in ten deletes the file instead.
std::string file_line(Stream& s, const char* path, const std::string& text) {
    g.touched.insert(path);
    if (below(s, 10) == 0) return std::string("delete-file ") + path;
    return std::string("write-file ") + path + " " + text;
}

std::string window_line(Stream& s) {
    const int w = screen::width(), h = screen::height();
    const u64 what = below(s, 10);
    // With nothing open, any draw opens a window. At WINDOWS_MAX the draws 0 to 3 match no case
    // below and end in the default, so focus then takes half the lines instead of a tenth.
    if (s.open.empty() || (what < 4 && int(s.open.size()) < WINDOWS_MAX)) {
        const std::string app = pick(s, APPS);
        s.open.push_back(app);
        return "open-window " + app + " " + num(between(s, -50, w - 100)) + " " +
               num(between(s, -20, h - 100)) + " " + num(between(s, 1, w / 2)) + " " +
               num(between(s, 1, h / 2)) + (below(s, 2) ? " focus " : " ") + title(s);
    }
    const std::size_t i = below(s, s.open.size());
    const std::string app = s.open[i];
    switch (what) {
    case 4:
    case 5: {
        // close-window closes the app's newest window: forget the newest one.
        for (std::size_t k = s.open.size(); k-- > 0;)
            if (s.open[k] == app) {
                // With editor, mail, editor open and the first editor picked, this drops index 2.
                s.open.erase(s.open.begin() + std::ptrdiff_t(k));
                break;
            }
        return "close-window " + app;
    }
    case 6:
    case 7:
        return "retitle " + app + " " + title(s);
    case 8:
        return "minimise " + app;
    default:
        return "focus " + app;
    }
}

std::string monitor_line(Stream& s) {
    if (!s.second_monitor) {
        s.second_monitor = s.second_connected = true;
        return "monitor-connect " + num(screen::monitor_count()) + " " + num(screen::width()) + " 0 " +
               num(SECOND_MONITOR_W) + " " + num(SECOND_MONITOR_H);
    }
    // Later calls flip the same monitor, named by the last index. That holds only while
    // monitor_count() still includes a disconnected one.
    s.second_connected = !s.second_connected;
    return std::string(s.second_connected ? "monitor-connect " : "monitor-disconnect ") +
           num(screen::monitor_count() - 1);
}

// One random line of the scenario language.
std::string make_line(Stream& s) {
    // The limits add up, so a kind's weight is the distance from the limit before it: window
    // lines, from 37 to 54, get 18 in 100. What is left from 84 on goes to moves, which makes them
    // 30 in 100 altogether.
    const u64 r = below(s, 100);
    if (r < 14) return "move " + point(s);
    if (r < 22) return "click " + point(s);
    if (r < 25) return "click " + point(s) + " secondary";
    if (r < 27) return "wheel " + point(s) + " " + num(between(s, -3, 3));
    if (r < 33) return std::string("key ") + pick(s, KEYS);
    if (r < 35) return "type " + title(s);
    if (r < 37) return std::string("hotkey ") + pick(s, HOTKEYS);
    if (r < 55) return window_line(s);
    if (r < 59) return "notify " + num(between(s, 0, 2)) + " " + title(s);
    if (r < 61) return "notify-dismiss 0";
    if (r < 63) return "battery " + num(between(s, 0, 100));
    if (r < 64) return "battery-drain " + num(BATTERY_LOW);
    if (r < 66) return below(s, 2) ? "power on" : "power off";
    if (r < 68) {
        switch (below(s, 3)) {
        case 0:
            return "network down";
        case 1:
            return "network noaddr";
        default:
            return "network up 10.0." + num(between(s, 0, 255)) + ".15 255.255.255.0 10.0.2.2";
        }
    }
    if (r < 70) return "volume " + num(between(s, 0, 100));
    if (r < 71) return below(s, 2) ? "mute on" : "mute off";
    if (r < 72) return monitor_line(s);
    if (r < 75) return file_line(s, "/etc/theme.conf", std::string("mode=") + pick(s, MODES));
    if (r < 79) return file_line(s, "/etc/taskbar.conf", taskbar_conf(s));
    if (r < 82) return file_line(s, "/etc/tray.items", tray_items(s));
    if (r < 84) return std::string(below(s, 2) ? "tray-plug " : "tray-unplug ") + pick(s, PLUGS);
    return "move " + point(s);
}

void step(const std::shared_ptr<Stream>& s) {
    // A churn plays to the program: once it quit or ended, no line follows.
    if (s->generation != g.generation || s->at_ns >= s->end_ns || scenario::quit_requested() ||
        machine_finished())
        return;
    const std::string line = make_line(*s);
    ++g.lines;
    // Set before loading, so last_line() already names this line whatever loading it does.
    g.last = line;
    std::string err;
    // A refused line is counted and reported, but the stream goes on.
    if (!scenario::load_text("churn", "at 0ms " + line, &err)) {
        ++g.refused;
        message("churn: refused its own line: %s", err.c_str());
    }
    // The gap is 1 to twice the mean: a mean of 50 gives 1 to 100 ms. It is added to the planned
    // time, so if a line planned for 100 ms runs at 130 and the gap is 50, the next is due at 150,
    // after a delay of 20.
    s->at_ns += (1 + i64(below(*s, u64(2 * s->mean_ms)))) * NS_PER_MS;
    // The copied pointer keeps the stream alive between steps; when a step returns without
    // scheduling, the last copy goes and the stream with it.
    if (s->at_ns < s->end_ns) scenario::schedule_ns(s->at_ns - clock::monotonic_ns(), [s] { step(s); });
}

// "churn SEED SPAN [MEAN]"
bool act_churn(const scenario::Words& w, scenario::Action* out, std::string* err) {
    if (w.size() != 3 && w.size() != 4) {
        *err = "expected: churn SEED SPAN [MEAN_MS]";
        return false;
    }
    i64 seed = 0, span = 0, mean = MEAN_MS_DEFAULT;
    if (!scenario::parse_int(w[1], &seed) || seed < 0) {
        *err = "bad seed '" + w[1] + "'";
        return false;
    }
    if (!scenario::parse_time_ns(w[2], &span) || span <= 0) {
        *err = "bad span '" + w[2] + "' (use 3600s)";
        return false;
    }
    constexpr i64 MEAN_MAX_MS = 3'600'000;
    if (w.size() == 4 && (!scenario::parse_int(w[3], &mean) || mean < 1 || mean > MEAN_MAX_MS)) {
        *err = "bad mean '" + w[3] + "' (1 to " + num(MEAN_MAX_MS) + " ms)";
        return false;
    }
    *out = [seed, span, mean] {
        // Made when the action runs, not when it is parsed, so the span counts from that moment
        // and each run starts the seed afresh.
        auto s = std::make_shared<Stream>();
        s->rng.seed(u64(seed));
        s->at_ns = clock::monotonic_ns();
        // Compares before adding, since a huge span would overflow the sum; the end then stays at
        // the largest time.
        s->end_ns = span > INT64_MAX - s->at_ns ? INT64_MAX : s->at_ns + span;
        s->mean_ms = mean;
        s->generation = ++g.generation;
        step(s);
    };
    return true;
}

} // namespace

bool install() {
    return scenario::add_action("churn", act_churn);
}

u64 lines() {
    return g.lines;
}
u64 refused() {
    return g.refused;
}
// Refers to the live set, which reset() empties; copy it first if it is needed afterwards.
const std::set<std::string>& touched() {
    return g.touched;
}
const std::string& last_line() {
    return g.last;
}

// The generation moves on instead of returning to 0. Otherwise a pending step of stream 1 would
// match the next churn, also numbered 1, and both would play.
void reset() {
    const u64 generation = g.generation + 1;
    g = State{};
    g.generation = generation;
}

} // namespace host::churn
