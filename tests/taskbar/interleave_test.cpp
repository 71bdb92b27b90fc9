// The user's actions and other programs' writes of the settings files,
// interleaved at random on the virtual clock: pin drags, pin clicks, bar
// drags between the top and the bottom, clicks on the dark tile of quick
// settings, a press 0 to 30 ms after a pin drop, and another program that
// rewrites one key of taskbar.conf or theme.conf (a key the user's actions
// set, or another) at any millisecond, the last 250 ms before a drop
// included. Each seed starts from the files the last one left, which the
// bar was found to show, and ends quiet; the oracle:
// each file holds every key as its last setter set it (the user at a drop
// or a tile click, the program at its write), the bar and the theme show
// what the files say, and only the pins clicked started their apps.
//
// Other writes include hand edits that add a comment or an unknown key, or
// delete that key's line again, and writes that land inside a save (at a
// sync of the stand-in's disk, before or after the save's rename); a bar
// drag may end on the edge already shown (no change, nothing saved). The
// oracle also holds every comment added, once, and each unknown key as its
// last writer left it.
//
// The user looks at the bar: where a press lands and what a drag makes of
// the pins is worked out, at the press's own moment on the clock, from
// what the bar shows then (or, for a press that comes before the bar took
// the drop just made, from the drop).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/host.h"
#include "input_fixture.h"
#include "sys/theme.h"
#include "taskbar/popups/qs.h"

namespace {

using namespace inputtest;

constexpr int BLOCKS = 8, SEEDS_PER_BLOCK = 25;
constexpr i64 MS = NS_PER_MS;
// A seed ends quiet until every poll has seen the last write: the theme
// looks at its file every half second, at the main loop's periodic turn.
constexpr i64 QUIET_MS = 800;
// Another program's write of a key the user's action sets comes no sooner
// after the drop than the bar's next turn may save it: within one turn the
// two are one moment, and which comes last is not the user's to tell.
constexpr i64 SAME_KEY_AFTER_MS = 60;
// Quick settings' dark tile, from the panel's corner (English labels).
constexpr i64 TILE_DX = 178, TILE_DY = 40;
const std::vector<std::string> NAMES = {"alpha", "beta", "gamma", "delta"};
const char* const CONF_KEYS[] = {"pins", "edge", "clock_seconds", "clock_weekday", "badges"};
// A key no program of the system reads: another program's.
const std::string UNKNOWN_KEY = "weather_city";

std::string file_of(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The value of the key's last line in a text, or "" without one.
std::string value_of(const std::string& text, const std::string& key) {
    std::string v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (l.rfind(key + "=", 0) == 0) v = l.substr(key.size() + 1);
    return v;
}

// Another program's write: the file as it is now with one key set, written
// to a new file renamed over the old one.
// A key given as "#..." adds that comment line; an empty value deletes
// the key's lines.
void rewrite_key(const std::string& path, const std::string& key, const std::string& value) {
    const bool comment = key[0] == '#';
    std::string out;
    bool found = false;
    std::istringstream in(file_of(path));
    for (std::string l; std::getline(in, l);) {
        if (!comment && l.rfind(key + "=", 0) == 0) {
            found = true;
            if (value.empty()) continue;
            l = key + "=" + value;
        }
        out += l + "\n";
    }
    if (comment)
        out += key + "\n";
    else if (!found && !value.empty())
        out += key + "=" + value + "\n";
    const std::string tmp = path + ".other";
    std::ofstream(tmp) << out;
    std::filesystem::rename(tmp, path);
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& n : v)
        s += (s.empty() ? "" : ",") + n;
    return s;
}

std::vector<std::string> shown_pins() {
    std::vector<std::string> v;
    for (u64 i = 0; i < taskbar::pin_count(); ++i)
        v.push_back(taskbar::pin(i)->name);
    return v;
}

enum Kind { PIN_DRAG, PIN_CLICK, EDGE_DRAG, DARK_TILE, KINDS };

class Interleave : public Input, public ::testing::WithParamInterface<int> {
  protected:
    // What the files should hold: each key as its last setter set it.
    std::map<std::string, std::string> conf_, theme_;
    std::vector<std::string> clicked_; // apps whose pins were clicked
    std::vector<std::string> dropped_; // the pins as the last drop leaves them
    bool pins_by_user_ = false;        // the user set the pins last
    int tiles_ = 0, tiles_seen_ = 0, tiles_planned_ = 0;
    std::vector<std::string> comments_; // comment lines other programs added
    int notes_ = 0;
    // Writes that land inside the next save, at its sync before or after
    // its rename (parity_ of the syncs counted).
    std::vector<std::function<void()>> inside_;
    int syncs_ = 0, parity_ = 0;
    std::mt19937 rnd_;
    std::string why_; // the seed's plan, for a failure's message

    i64 pick(i64 lo, i64 hi) { return std::uniform_int_distribution<i64>(lo, hi)(rnd_); }
    std::string conf_path() const { return root_.dir() + "/etc/taskbar.conf"; }
    std::string theme_path() const { return root_.dir() + "/etc/theme.conf"; }

    static void at(i64 t_ms, host::scenario::Action a) {
        host::scenario::schedule_ns(t_ms * MS, std::move(a));
    }
    static void input(const std::string& line) {
        std::string err;
        EXPECT_TRUE(host::scenario::load_text("user", "at 0ms " + line + "\n", &err)) << err;
    }
    // A point of the bar in screen pixels: the centre of pin slot i, or
    // empty space midway from the last pin to the tray.
    static std::string pin_point(u64 i) {
        const taskbar::Pin& p = *taskbar::pin(i);
        const taskbar::Rect b = taskbar::bar_rect();
        return std::to_string(b.x + i64(p.x + p.w / 2)) + " " + std::to_string(b.y + i64(p.y + p.h / 2));
    }
    static std::string empty_point() {
        const taskbar::Pin& p = *taskbar::pin(taskbar::pin_count() - 1);
        const taskbar::TrayField& f = *taskbar::tray_field(taskbar::FIELD_NETWORK);
        const taskbar::Rect b = taskbar::bar_rect();
        const i64 x = (i64(p.x + p.w) + f.x) / 2, y = i64(p.y + p.h / 2);
        EXPECT_EQ(taskbar::pin_count(), taskbar::pin_at(u64(x), u64(y)));
        return std::to_string(b.x + x) + " " + std::to_string(b.y + y);
    }
    // The pins the user sees, from what the user did: the last drop's,
    // until another program writes the pins, and then the bar's (which
    // shows that write once it read it, and until then what it showed).
    std::vector<std::string> seen_pins() const { return pins_by_user_ ? dropped_ : shown_pins(); }

    // Plans one action from t; the time it ends (its release).
    i64 plan(Kind k, i64 t) {
        static const char* const names[] = {"drag", "click", "edge", "tile"};
        why_ += " " + std::string(names[k]) + "@" + std::to_string(t);
        const i64 hold = pick(110, 300), rest = pick(110, 400);
        switch (k) {
        case PIN_DRAG: {
            const u64 from = u64(pick(0, 3));
            u64 to = u64(pick(0, 2));
            to += to >= from ? 1 : 0;
            auto start = std::make_shared<std::vector<std::string>>();
            at(t, [this, from, start] {
                *start = seen_pins();
                input("press " + pin_point(from));
            });
            at(t + hold, [to] { input("move " + pin_point(to)); });
            at(t + hold + rest, [this, from, to, start] {
                std::vector<std::string> p = *start;
                const std::string taken = p[from];
                p.erase(p.begin() + i64(from));
                p.insert(p.begin() + i64(to), taken);
                dropped_ = p;
                pins_by_user_ = true;
                conf_["pins"] = joined(p);
                input("release " + pin_point(to));
            });
            return t + hold + rest;
        }
        case PIN_CLICK: {
            const u64 i = u64(pick(0, 3));
            at(t, [this, i] {
                clicked_.push_back("/apps/" + seen_pins()[i] + ".apb/start");
                input("press " + pin_point(i));
            });
            at(t + 50, [i] { input("release " + pin_point(i)); });
            return t + 50;
        }
        case EDGE_DRAG: {
            const bool stay = pick(0, 2) == 0;
            if (stay) why_ += "=";
            at(t, [] { input("press " + empty_point()); });
            at(t + hold + rest, [this, stay] {
                // To the other edge than the one the bar shows now, or,
                // moved away and back, to that edge: no change.
                const bool top = taskbar::config().edge == taskbar::EDGE_TOP;
                const std::string to = top != stay ? "512 595" : "512 5";
                if (!stay) conf_["edge"] = top ? "bottom" : "top";
                input("move " + std::string(top != stay ? "512 5" : "512 595"));
                input("move " + to);
                input("release " + to);
            });
            return t + hold + rest;
        }
        default: {
            ++tiles_planned_;
            at(t, [] {
                if (!qs::is_open()) input("hotkey a");
            });
            at(t + 250, [this] {
                if (!qs::is_open()) return;
                const bool dark = !theme::dark_active();
                theme_["mode"] = dark ? "dark" : "light";
                ++tiles_;
                input("click " + std::to_string(qs::panel_x() + TILE_DX) + " " +
                      std::to_string(qs::panel_y() + TILE_DY) + " hold=0");
                at(60, [this, dark] { tiles_seen_ += theme::dark_active() == dark ? 1 : 0; });
            });
            return t + 250;
        }
        }
    }

    // Another program's write of a key of one of the files, at a moment
    // from when(): the key is chosen first, so that a key the user sets is
    // not written in the moment the user sets it (clash).
    template <typename When, typename Clash> void other_write(When when, Clash clash) {
        const bool theme_file = pick(0, 3) == 0;
        const i64 k = pick(0, 6);
        std::string key = theme_file ? (pick(0, 1) ? "mode" : "radius")
                          : k < 5    ? CONF_KEYS[k]
                          : k == 5   ? UNKNOWN_KEY
                                     : "# note " + std::to_string(++notes_);
        std::string value;
        if (key[0] == '#') {
        } else if (key == UNKNOWN_KEY) {
            value = pick(0, 1) ? "Lisbon" : ""; // set, or its line deleted
        } else if (key == "pins") {
            std::vector<std::string> p = NAMES;
            std::shuffle(p.begin(), p.end(), rnd_);
            value = joined(p);
        } else if (key == "edge") {
            value = pick(0, 1) ? "top" : "bottom";
        } else if (key == "mode") {
            value = pick(0, 1) ? "dark" : "light";
        } else {
            value = std::to_string(pick(0, key == "radius" ? 8 : key == "badges" ? 2 : 1));
        }
        const i64 t = when();
        if (clash(key, t)) return;
        // A key no action of the user sets may land inside a save.
        const bool inside = key != "pins" && key != "edge" && key != "mode" && pick(0, 2) == 0;
        why_ += std::string(inside ? " s" : " w") + std::to_string(t) + ":" + key + "=" + value;
        const std::string path = theme_file ? theme_path() : conf_path();
        auto write = [this, theme_file, path, key, value] {
            if (key == "pins") pins_by_user_ = false;
            if (key[0] == '#')
                comments_.push_back(key);
            else
                (theme_file ? theme_ : conf_)[key] = value;
            rewrite_key(path, key, value);
        };
        if (inside)
            at(t, [this, write] { inside_.push_back(write); });
        else
            at(t, write);
    }

    // A sync of the stand-in's disk: a write waiting for a save lands.
    static void on_sync(void* self) {
        Interleave& me = *static_cast<Interleave*>(self);
        if (++me.syncs_ % 2 != me.parity_ || me.inside_.empty()) return;
        const auto write = me.inside_.front();
        me.inside_.erase(me.inside_.begin());
        write();
    }

    void run_until(i64 end_ns) {
        while (host::clock::monotonic_ns() < end_ns)
            taskbar::turn();
    }

    // One seed: its plan is laid on the clock from now, played, and judged.
    void seed(int n) {
        rnd_.seed(std::uint32_t(n));
        why_ = "seed " + std::to_string(n) + ":";
        conf_.clear();
        theme_.clear();
        clicked_.clear();
        tiles_ = tiles_seen_ = tiles_planned_ = 0;
        inside_.clear();
        syncs_ = 0;
        parity_ = int(pick(0, 1));
        pins_by_user_ = false;
        const std::size_t starts_before = host::programs::starts().size();
        const i64 t0 = host::clock::monotonic_ns();
        const std::string conf = file_of(conf_path()), theme_text = file_of(theme_path());
        for (const char* k : CONF_KEYS)
            conf_[k] = value_of(conf, k);
        conf_[UNKNOWN_KEY] = value_of(conf, UNKNOWN_KEY);
        for (const char* k : {"mode", "radius"})
            theme_[k] = value_of(theme_text, k);
        // The user's actions, each after the last, or 0-30 ms after a drop.
        const int actions = int(pick(2, 3));
        i64 t = 0, end = 0;
        std::vector<std::pair<i64, i64>> drops, tiles; // the moments the user sets keys
        Kind last = KINDS;
        for (int a = 0; a < actions; ++a) {
            const Kind k = Kind(pick(0, KINDS - 1));
            const bool chained = last == PIN_DRAG && k != DARK_TILE && pick(0, 1);
            t = chained ? end + pick(0, 30) : end + pick(60, 400);
            if (chained) why_ += " ^"; // a press right after the drop
            end = plan(k, t);
            if (k == PIN_DRAG || k == EDGE_DRAG) {
                drops.push_back({end, k});
                why_ += "/" + std::to_string(end); // dropped then
            }
            if (k == DARK_TILE) tiles.push_back({end, end + 100});
            last = k;
        }
        // Other programs' writes: some in the last 250 ms before a drop,
        // the rest anywhere in the seed.
        const int writes = int(pick(1, 4));
        for (int w = 0; w < writes; ++w) {
            const auto when = [&] {
                const i64 at = drops.empty() || pick(0, 1)
                                   ? pick(0, end + 200)
                                   : drops[std::size_t(pick(0, i64(drops.size()) - 1))].first - pick(1, 250);
                return at < 0 ? 0 : at;
            };
            const auto clash = [&](const std::string& key, i64 at) {
                bool c = false;
                if (key == "pins" || key == "edge")
                    for (const auto& d : drops)
                        c = c || (at >= d.first && at <= d.first + SAME_KEY_AFTER_MS);
                if (key == "mode")
                    for (const auto& d : tiles)
                        c = c || (at >= d.first && at <= d.second);
                return c;
            };
            other_write(when, clash);
        }
        host::set_disk_sync_hook(on_sync, this);
        run_until(t0 + (end + 200) * MS);
        host::set_disk_sync_hook(nullptr, nullptr);
        // Writes no save came for land now.
        for (const auto& write : inside_)
            write();
        inside_.clear();
        run_until(t0 + (end + 200 + QUIET_MS) * MS);
        judge();
        EXPECT_EQ(tiles_planned_, tiles_) << "quick settings did not open for a tile click; " << why_;
        EXPECT_EQ(tiles_, tiles_seen_) << why_;
        std::vector<std::string> started;
        for (std::size_t i = starts_before; i < host::programs::starts().size(); ++i)
            started.push_back(host::programs::starts()[i].path);
        EXPECT_EQ(clicked_, started) << why_;
    }

    void judge() {
        const std::string conf = file_of(conf_path()), theme_text = file_of(theme_path());
        for (const auto& [k, v] : conf_)
            EXPECT_EQ(v, value_of(conf, k)) << k << " in\n" << conf << why_;
        for (const auto& [k, v] : theme_)
            EXPECT_EQ(v, value_of(theme_text, k)) << k << " in\n" << theme_text << why_;
        for (const std::string& c : comments_) {
            const std::string lines = "\n" + conf, line = "\n" + c + "\n";
            const std::size_t first = lines.find(line);
            EXPECT_TRUE(first != std::string::npos && lines.find(line, first + 1) == std::string::npos)
                << c << " in\n"
                << conf << why_;
        }
        // The bar and the theme show what the files say.
        const taskbar::TaskbarConfig& c = taskbar::config();
        EXPECT_EQ(value_of(conf, "pins"), joined(shown_pins())) << why_;
        EXPECT_EQ(value_of(conf, "edge") == "top" ? taskbar::EDGE_TOP : taskbar::EDGE_BOTTOM, c.edge) << why_;
        EXPECT_EQ(value_of(conf, "edge") == "top", taskbar::bar_rect().y == 0) << why_;
        EXPECT_EQ(value_of(conf, "clock_seconds"), std::to_string(c.clock_seconds)) << why_;
        EXPECT_EQ(value_of(conf, "clock_weekday"), std::to_string(c.clock_weekday)) << why_;
        EXPECT_EQ(value_of(conf, "badges"), std::to_string(c.badges)) << why_;
        EXPECT_EQ(value_of(theme_text, "mode") == "dark", theme::dark_active()) << why_;
    }
};

TEST_P(Interleave, EveryActionAndEveryOtherWriteIsKept) {
    // A small screen: every turn's paint is copied to the window server.
    std::string machine =
        "screen 1024 600\nbattery 80\nvolume 40\nnetwork up 10.0.2.15 255.255.255.0 10.0.2.2\n"
        "write-file /etc/taskbar.conf edge=bottom\\npins=alpha,beta,gamma,delta\\nclock_seconds=0\\n"
        "clock_weekday=0\\nbadges=0\n"
        "write-file /etc/theme.conf mode=light\\nradius=4\n";
    for (const std::string& n : NAMES)
        machine += "program /apps/" + n + ".apb/start none\n";
    boot(machine);
    // The trace writes each piece of a line on its own: off, the seeds run
    // in a fraction of the time, and the oracle reads no trace.
    taskbar::g.trace.on = false;
    host::wserver::set_request_log(nullptr); // nor reads the window server's log
    for (int s = 0; s < SEEDS_PER_BLOCK; ++s)
        seed(GetParam() * SEEDS_PER_BLOCK + s);
}

INSTANTIATE_TEST_SUITE_P(Input, Interleave, ::testing::Range(0, BLOCKS));

} // namespace
