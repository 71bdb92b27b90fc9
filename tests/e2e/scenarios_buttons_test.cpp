// Task buttons on a bottom bar too narrow for their app's symbol, judged by
// the pixels of a user's screen. On a 1366x768 and a 1280x720 screen, at UI
// scales 1 and 2, with the bar as it comes, as the demo sets it and that
// crowded further, a user opens apps one after another, from ten to
// twenty-four; after each a screenshot is taken. The buttons' and pins'
// rectangles come from the bar's trace lines ("taskbar: btn i=", "taskbar:
// pin "), everything else from the screenshot:
//
//   edge      no ink in a button's first or last column, where the edge of
//             a symbol cut by the button's end would lie (what ran past
//             the end is cut by the button's clip, never drawn beside it)
//   whole     a symbol (every one of these apps' is square) is drawn, as
//             wide as it is tall (a cut one is narrower), and takes at
//             least half the room its button leaves it: the button's
//             height, its width less the first and last columns
//   centred   a symbol on a button without a label (with the mark beside
//             it, where one is drawn) has as much room left as right of it
//
// The apps' symbols are the end-to-end root's: 32 x 32 ones resampled to
// the button (the browser's globe among them), a 16 x 16 one drawn in
// whole-pixel blocks (weather), one with a network mark beside it (mail),
// the initials of apps without one, and the generic app symbol of a window
// whose names have no initial. The theme is the rounded one, dark and
// opaque (so no legibility plate stands behind an initial): a button's
// ground is one colour, the bar's where it is not focused, the focus
// panel's where it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "../support/toolkit_reset.h"
#include "host/png.h"
#include "scenario_runner.h"

namespace {

using e2e::i64;
using Lines = std::vector<std::string>;

// Apps opened at the set-up, and the most at the end.
constexpr int FIRST_APPS = 10, LAST_APPS = 24;
// The first screenshot, and the time between one app's window and the next.
constexpr i64 FIRST_MS = 300, STEP_MS = 300;
// The running pill's rows at a bottom bar's buttons' foot.
constexpr i64 PILL_ROWS = 3;
// Pixels a symbol's sides and its margins may differ by: its resampled
// edge blends with the ground on one side and not the other.
constexpr i64 SLACK = 2;

struct App {
    const char* app;
    const char* title;
    const char* options = ""; // window options before the title
};

// In the order they are opened: symbols of every kind among the first ten,
// one with a network mark beside it. "-" is a window without an app name,
// its title a zero-width space: the names have no initial, and the button
// shows the generic app symbol.
const App APPS[LAST_APPS] = {
    {"browser", "News"},  {"editor", "Notes"},  {"maps", "Route"},      {"files", "Home"},
    {"weather", "Today"}, {"-", "\u200b"},      {"terminal", "Shell"},  {"mail", "Inbox", "mark=1 "},
    {"chat", "Team"},     {"alpha", "Alpha"},   {"beta", "Beta board"}, {"paint", "Sketch"},
    {"gamma", "Gamma"},   {"books", "Library"}, {"video", "Film"},      {"games", "Chess"},
    {"radio", "Live"},    {"tasks", "Today"},   {"photos", "Album"},    {"music", "Playlist"},
    {"camera", "Shots"},  {"store", "Updates"}, {"docs", "Report"},     {"notes", "Shopping list"},
};

// The bar as it comes, as the demo sets it (48 high, files, terminal and
// editor pinned), and the demo's crowded further by a long clock, the
// language field and a fourth pin, of an app that does not run.
enum Bar { AS_IT_COMES, DEMO, CROWDED };
const char* const BAR_NAMES[] = {"", "_demo_bar", "_crowded_bar"};
const char* const BAR_SETTINGS[] = {
    "", "height=48\\npins=files,terminal,editor",
    "height=48\\npins=files,terminal,editor,launcher\\ntray_language=1\\nclock_seconds=1\\nclock_date=1"
    "\\nclock_weekday=1"};

struct Machine {
    int w, h, scale;
    Bar bar;
};

void PrintTo(const Machine& m, std::ostream* os) {
    *os << m.w << "x" << m.h << " scale " << m.scale << BAR_NAMES[m.bar];
}

std::string machine_name(const ::testing::TestParamInfo<Machine>& info) {
    const Machine& m = info.param;
    return std::to_string(m.w) + "x" + std::to_string(m.h) + "_s" + std::to_string(m.scale) +
           BAR_NAMES[m.bar];
}

std::string shot_of(int apps) {
    return "apps-" + std::to_string(apps) + ".png";
}

std::string window_line(const char* keyword, const App& a, bool focus) {
    return std::string(keyword) + " " + a.app + " 100 100 400 300 " + (focus ? "focus " : "") + a.options +
           a.title + "\n";
}

// The machine, the first apps' windows (the last focused), then one app
// more at each step, each focused as it opens; a screenshot after each.
std::string scenario(const Machine& m) {
    std::string s = "screen " + std::to_string(m.w) + " " + std::to_string(m.h) + "\nscale " +
                    std::to_string(m.scale) +
                    "\nfonts real\nclock 2026-12-14 14:30:00\nbattery 80\npower off\nvolume 40\n"
                    "network up 10.0.2.15 255.255.255.0 10.0.2.2\n"
                    "write-file /etc/theme.conf shape=rounded\\nmode=dark\\ntransparency=off\n";
    if (m.bar != AS_IT_COMES) s += std::string("write-file /etc/taskbar.conf ") + BAR_SETTINGS[m.bar] + "\n";
    for (int i = 0; i < FIRST_APPS; ++i)
        s += window_line("window", APPS[i], i + 1 == FIRST_APPS);
    i64 t = FIRST_MS;
    for (int n = FIRST_APPS; n <= LAST_APPS; ++n) {
        if (n > FIRST_APPS) {
            s += "at " + std::to_string(t) + "ms " + window_line("open-window", APPS[n - 1], true);
            t += STEP_MS;
        }
        s += "at " + std::to_string(t) + "ms screenshot " + shot_of(n) + "\n";
        t += STEP_MS / 3;
    }
    return s + "at " + std::to_string(t) + "ms quit\n";
}

struct Box {
    i64 x = 0, y = 0, w = 0, h = 0;
};

// A button or pin of one screenshot, in screen pixels.
struct Shown {
    std::string what;
    Box r;
    bool symbol = false;   // its app has a symbol
    bool labelled = false; // a label may stand beside the symbol
    bool marked = false;   // a network mark may stand beside the symbol
};

std::string after(const std::string& line, const std::string& key) {
    const std::size_t at = line.find(key);
    return at == std::string::npos ? "" : line.substr(at + key.size());
}

// The buttons and pins of one paint, in bar pixels, and the newest window
// among the buttons.
struct Paint {
    std::vector<Shown> shown;
    i64 newest = 0;
};

// Every traced paint in order; a paint's trace ends with the start
// button's line.
std::vector<Paint> paints_of(const Lines& trace) {
    const auto word = [](const std::string& l, const std::string& key) {
        const std::string rest = after(l, key);
        return rest.substr(0, rest.find(' '));
    };
    std::vector<Paint> out(1);
    std::map<std::string, std::string> symbol_of; // button index -> app, in this paint
    for (const std::string& l : trace) {
        Paint& p = out.back();
        const Box r{e2e::field(l, "x"), e2e::field(l, "y"), e2e::field(l, "w"), e2e::field(l, "h")};
        if (l.rfind("taskbar: sym btn=", 0) == 0) {
            symbol_of[word(l, "btn=")] = word(l, " app=");
        } else if (l.rfind("taskbar: btn i=", 0) == 0 && r.w > 0) {
            const std::string n = word(l, "i=");
            const bool has = symbol_of.count(n) != 0;
            const std::string title = after(l, " t=");
            p.shown.push_back({"button " + n + (has ? " (" + symbol_of[n] + ")" : ""), r, has,
                               !title.empty() && title.rfind(" netv=", 0) != 0,
                               l.find(" netv=") != std::string::npos});
            p.newest = std::max(p.newest, e2e::field(l, "id"));
        } else if (l.rfind("taskbar: pin ", 0) == 0 && r.w > 0) {
            p.shown.push_back({"pin " + word(l, "pin "), r, e2e::field(l, "sym") == 1, false, false});
        } else if (l.rfind("taskbar: start x=", 0) == 0) {
            out.emplace_back();
            symbol_of.clear();
        }
    }
    out.pop_back(); // begun after the last paint
    return out;
}

// What the bar showed at each screenshot, from ten apps to the last: every
// app opened gets a window newer than all before it, focused, so its
// button is shown; the last paint before the next such window is the one
// the screenshot took.
std::vector<Paint> at_screenshots(const Lines& trace) {
    std::vector<Paint> states;
    for (const Paint& p : paints_of(trace)) {
        if (p.shown.empty()) continue;
        if (states.empty() || p.newest > states.back().newest)
            states.push_back(p);
        else
            states.back() = p;
    }
    const std::size_t steps = LAST_APPS - FIRST_APPS + 1;
    if (states.size() > steps) states.erase(states.begin(), states.end() - steps);
    return states;
}

class NarrowButtons : public ::testing::TestWithParam<Machine> {
  protected:
    void SetUp() override { TearDown(); }
    void TearDown() override { testsupport::reset_toolkit(); }

    void fail(const std::string& kind, const std::string& what) {
        if (fails_[kind]++ == 0) first_[kind] = what;
    }
    void report() {
        for (const auto& [kind, n] : fails_)
            ADD_FAILURE() << n << " cases: " << kind << ", first " << first_[kind];
    }

    // Judges one button or pin of a screenshot. Its middle rows lie clear
    // of a focus panel's rounded ends (a capsule on the narrowest buttons),
    // and its ground, the bar's or the panel's colour, is the first
    // column's in the middle row, left of whatever the button shows.
    void judge(const e2e::Run& r, const std::string& shot, const Shown& s, const std::string& where) {
        const Box& b = s.r;
        const auto px = [&](i64 x, i64 y) { return r.pixel(shot, int(x), int(y)) & 0xFFFFFFu; };
        const std::uint32_t ground = px(b.x, b.y + b.h / 2);
        const auto ink = [&](i64 x, i64 y) { return px(x, y) != ground; };
        const i64 mid0 = b.y + b.h / 4, mid1 = b.y + 3 * b.h / 4;
        const std::string which =
            where + ", " + s.what + " " + std::to_string(b.w) + "x" + std::to_string(b.h);
        // A label's plate may reach its button's sides, and a label too wide
        // for its button is cut at the button's end, as they always were: of
        // a labelled button only a symbol's side, the first column, is judged.
        const bool first = !s.labelled || s.symbol, last = !s.labelled;
        bool edge = false;
        for (i64 y = mid0; y < mid1; ++y)
            edge = edge || (first && ink(b.x, y)) || (last && ink(b.x + b.w - 1, y));
        if (edge) fail("[edge] ink in a button's first or last column", which);
        ++judged_;
        if (!s.symbol) return;
        ++symbols_;
        // The content's first run of inked columns over the middle rows: the
        // symbol, or all a button without a label shows.
        const auto inked_column = [&](i64 x) {
            for (i64 y = mid0; y < mid1; ++y)
                if (ink(x, y)) return true;
            return false;
        };
        i64 left = b.x;
        while (left < b.x + b.w && !inked_column(left))
            ++left;
        i64 right = left;
        if (s.labelled) {
            while (right + 1 < b.x + b.w && inked_column(right + 1))
                ++right;
        } else {
            right = b.x + b.w - 1;
            while (right > left && !inked_column(right))
                --right;
        }
        if (left >= b.x + b.w) {
            fail("[whole] a symbol not drawn whole", which + ": none drawn");
            return;
        }
        // Its rows along its middle columns, below the panel's blended top
        // row and above the pill.
        i64 top = b.y + b.h, bottom = b.y - 1;
        const i64 centre = (left + right) / 2;
        for (i64 y = b.y + 1; y < b.y + b.h - PILL_ROWS; ++y)
            for (i64 x = centre - 1; x <= centre + 1; ++x)
                if (ink(x, y)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        const i64 ink_w = right - left + 1, ink_h = bottom - top + 1;
        const i64 margin_l = left - b.x, margin_r = b.x + b.w - 1 - right;
        const std::string sizes = which + ": ink " + std::to_string(ink_w) + "x" + std::to_string(ink_h) +
                                  " margins " + std::to_string(margin_l) + "," + std::to_string(margin_r);
        // A mark right after the symbol widens the run. Drawn in whole-pixel
        // blocks, a symbol may be the next block size down from what would
        // fit: half of it at the least.
        if ((!s.marked && std::abs(ink_w - ink_h) > SLACK) ||
            2 * std::min(ink_w, ink_h) < std::min(b.w - 2, b.h))
            fail("[whole] a symbol not drawn whole", sizes);
        if (s.labelled) return;
        ++alone_;
        if (std::abs(margin_l - margin_r) > SLACK) fail("[centred] a symbol off its button's middle", sizes);
    }

    std::map<std::string, int> fails_;
    std::map<std::string, std::string> first_;
    int judged_ = 0, symbols_ = 0, alone_ = 0; // buttons and pins; symbols; symbols without a label
};

// The screen the fault was reported on, with sixteen apps, kept for people
// to look at: the bar's band.
void keep_picture(const e2e::Run& r, const Machine& m, const Lines& trace) {
    if (m.w != 1366 || m.scale != 2 || m.bar != AS_IT_COMES) return;
    const std::string shot = shot_of(16);
    const auto geom = std::find_if(trace.rbegin(), trace.rend(),
                                   [](const std::string& l) { return l.rfind("taskbar: geom ", 0) == 0; });
    ASSERT_NE(geom, trace.rend());
    const i64 y = e2e::field(*geom, "y"), h = e2e::field(*geom, "h");
    const std::vector<std::uint32_t>& px = r.shots.at(shot);
    const std::string path = std::string(TEST_BINARY_DIR) + "/narrow-buttons-1366x768-16apps.png";
    EXPECT_TRUE(host::png::write(path.c_str(), px.data() + y * m.w, m.w, int(h), m.w));
}

TEST_P(NarrowButtons, SymbolsStandWholeAndCentredInTheirButtons) {
    if (e2e::ran_alone()) return;
    const Machine& m = GetParam();
    const e2e::Run r = e2e::play("narrow-buttons", scenario(m));
    ASSERT_TRUE(r.report.empty()) << r.report;
    const Lines trace = e2e::split_lines(r.outputs.at("stdout.log"));
    // The bar stays where it is: its origin moves every rectangle.
    i64 ox = -1, oy = -1;
    for (const std::string& l : trace) {
        if (l.rfind("taskbar: geom ", 0) != 0) continue;
        if (ox >= 0) {
            ASSERT_TRUE(ox == e2e::field(l, "x") && oy == e2e::field(l, "y")) << l;
        }
        ox = e2e::field(l, "x");
        oy = e2e::field(l, "y");
    }
    ASSERT_GE(ox, 0) << "no geometry traced";
    const std::vector<Paint> states = at_screenshots(trace);
    ASSERT_EQ(std::size_t(LAST_APPS - FIRST_APPS + 1), states.size()) << "a paint for every screenshot";
    i64 buttons_min = 1 << 30;
    for (int n = FIRST_APPS; n <= LAST_APPS; ++n) {
        for (Shown s : states[std::size_t(n - FIRST_APPS)].shown) {
            s.r.x += ox;
            s.r.y += oy;
            judge(r, shot_of(n), s, std::to_string(n) + " apps");
            if (s.what.rfind("button", 0) == 0) buttons_min = std::min(buttons_min, s.r.w);
        }
    }
    keep_picture(r, m, trace);
    // Every machine shows symbols to judge.
    EXPECT_GT(symbols_, 0);
    SCOPED_TRACE("narrowest button " + std::to_string(buttons_min) + ", " + std::to_string(judged_) +
                 " buttons and pins judged, " + std::to_string(symbols_) + " symbols, " +
                 std::to_string(alone_) + " without a label");
    report();
}

const Machine MACHINES[] = {
    {1366, 768, 1, AS_IT_COMES}, {1366, 768, 2, AS_IT_COMES}, {1280, 720, 1, AS_IT_COMES},
    {1280, 720, 2, AS_IT_COMES}, {1366, 768, 1, DEMO},        {1366, 768, 2, DEMO},
    {1280, 720, 1, DEMO},        {1280, 720, 2, DEMO},        {1366, 768, 1, CROWDED},
    {1280, 720, 1, CROWDED},
};

INSTANTIATE_TEST_SUITE_P(Screens, NarrowButtons, ::testing::ValuesIn(MACHINES), machine_name);

} // namespace
