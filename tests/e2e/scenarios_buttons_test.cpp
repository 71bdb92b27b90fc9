// Task buttons narrowed by many apps, judged by the pixels of a user's
// screen. On 1920x1080, 1366x768, 1280x720, 1024x768 and 2560x1440
// screens, at UI scales 1 and 2, on every edge (machines() says which
// where), with the bar as it comes,
// as the demo sets it or that crowded further, a user opens apps one after
// another, from one to twenty-two; after each a screenshot is taken. The
// buttons' and pins' rectangles come from the bar's trace lines ("taskbar:
// btn i=", "taskbar: pin "), everything else from the screenshot:
//
//   edge      no ink in a button's first or last column, where the edge of
//             a symbol cut by the button's end would lie (what ran past
//             the end is cut by the button's clip, never drawn beside it)
//   whole     a symbol is drawn in its own shape (a cut one is narrower)
//             and takes at least half the room its button leaves it: the
//             button's height, its width less the first and last columns
//   centred   a symbol on a button without a label (with the mark beside
//             it, where one is drawn) has as much room left as right of it
//   mark      a window's network mark shows whole on its button: every
//             pixel of the mark's image, in its colour, inside the button;
//             only a button without room for the mark and a symbol of the
//             mark's size beside it may leave it out
//   pill      the focused button's running pill lies inside the button,
//             and on a labelled button under what shows of its content
//
// The apps' symbols are the end-to-end root's: 32 x 32 ones resampled to
// the button (the browser's globe among them), block-drawn ones of every
// size the apps have (16 x 16 weather, 24 x 24 clock, 28 x 12 ruler), the
// initials of apps without one, and the generic app symbol of a window
// whose names have no initial. Every third window (but the generic
// symbol's, which is drawn over the content) carries a network mark,
// and each screen opens the apps in another order, so that each kind of
// symbol is focused, marked and not, at some width. The theme is the
// rounded one, dark and opaque (so no legibility plate stands behind an
// initial): a button's ground is one colour, the bar's where it is not
// focused, the focus panel's where it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../support/toolkit_reset.h"
#include "host/png.h"
#include "scenario_runner.h"
#include "sys/theme.h"

namespace {

using e2e::i64;
using Lines = std::vector<std::string>;

// Apps opened at the set-up, and the most at the end: the stand-in lists
// the first 32 windows, the bar's own among them, so that a window opened
// past these shows no button.
constexpr int FIRST_APPS = 1, LAST_APPS = 22;
// The apps the windows take turns among.
constexpr int APP_KINDS = 30;
// The first screenshot, and the time between one app's window and the next.
constexpr i64 FIRST_MS = 300, STEP_MS = 300;
// The running pill's rows at a button's foot (its head on a top bar).
constexpr i64 PILL_ROWS = 3;
// Pixels a symbol's sides and its margins may differ by: its resampled
// edge blends with the ground on one side and not the other.
constexpr i64 SLACK = 2;
// The network mark's side (times the scale), and the least button that
// holds it beside a symbol of its size: an edge column each side.
constexpr i64 MARK_SIDE = 12, MARK_EDGES = 2;
// Every MARK_EVERY-th window carries a mark; the orders the screens open
// the apps in start this many apps further on each.
constexpr int MARK_EVERY = 3, ORDER_STEP = 7;
constexpr int MARKS = 3;
// The share of its button's width, percent, a pill without a label takes.
constexpr i64 PILL_SHARE = 45;
const char* const MARK_FILES[MARKS] = {"mark-filtered", "mark-faked", "mark-none"};

struct App {
    const char* app;
    const char* title;
    int sym_w = 1, sym_h = 1; // the symbol's shape, where it has one
};

// Symbols of every kind among them. "-" is a window without an app name,
// its title a zero-width space: the names have no initial, and the button
// shows the generic app symbol.
const App APPS[APP_KINDS] = {
    {"browser", "News"},    {"editor", "Notes"},        {"maps", "Route"},
    {"files", "Home"},      {"weather", "Today"},       {"-", "\u200b"},
    {"terminal", "Shell"},  {"mail", "Inbox"},          {"clock", "Alarm"},
    {"chat", "Team"},       {"alpha", "Alpha"},         {"ruler", "Measure", 28, 12},
    {"beta", "Beta board"}, {"paint", "Sketch"},        {"gamma", "Gamma"},
    {"books", "Library"},   {"video", "Film"},          {"games", "Chess"},
    {"radio", "Live"},      {"tasks", "Today"},         {"photos", "Album"},
    {"music", "Playlist"},  {"camera", "Shots"},        {"store", "Updates"},
    {"docs", "Report"},     {"notes", "Shopping list"}, {"atlas", "World"},
    {"forum", "Threads"},   {"piano", "Scales"},        {"ledger", "Accounts"},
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
enum Edge { BOTTOM, TOP, LEFT, RIGHT };
const char* const EDGE_NAMES[] = {"bottom", "top", "left", "right"};

struct Machine {
    int w, h, scale;
    Edge edge;
    Bar bar;
    int order; // the first app opened; the others follow in the list's order
};

void PrintTo(const Machine& m, std::ostream* os) {
    *os << m.w << "x" << m.h << " scale " << m.scale << " " << EDGE_NAMES[m.edge] << BAR_NAMES[m.bar]
        << " from app " << m.order;
}

std::string machine_name(const ::testing::TestParamInfo<Machine>& info) {
    const Machine& m = info.param;
    return std::to_string(m.w) + "x" + std::to_string(m.h) + "_s" + std::to_string(m.scale) + "_" +
           EDGE_NAMES[m.edge] + BAR_NAMES[m.bar];
}

std::string shot_of(int apps) {
    return "apps-" + std::to_string(apps) + ".png";
}

// The k-th window the machine opens: its app, and its network mark (0 for
// none).
const App& app_of(const Machine& m, int k) {
    return APPS[(m.order + k) % APP_KINDS];
}

int mark_of(const Machine& m, int k) {
    if (std::string(app_of(m, k).app) == "-") return 0;
    return k % MARK_EVERY == MARK_EVERY - 1 ? 1 + (k / MARK_EVERY) % MARKS : 0;
}

std::string window_line(const char* keyword, const Machine& m, int k, bool focus) {
    const App& a = app_of(m, k);
    const int mark = mark_of(m, k);
    return std::string(keyword) + " " + a.app + " 100 100 400 300 " + (focus ? "focus " : "") +
           (mark != 0 ? "mark=" + std::to_string(mark) + " " : "") + a.title + "\n";
}

// The machine, the first apps' windows (the last focused), then one app
// more at each step, each focused as it opens; a screenshot after each.
std::string scenario(const Machine& m) {
    std::string s = "screen " + std::to_string(m.w) + " " + std::to_string(m.h) + "\nscale " +
                    std::to_string(m.scale) +
                    "\nfonts real\nclock 2026-12-14 14:30:00\nbattery 80\npower off\nvolume 40\n"
                    "network up 10.0.2.15 255.255.255.0 10.0.2.2\n"
                    "write-file /etc/theme.conf shape=rounded\\nmode=dark\\ntransparency=off\n";
    std::string bar = BAR_SETTINGS[m.bar];
    if (m.edge != BOTTOM) bar += std::string(bar.empty() ? "" : "\\n") + "edge=" + EDGE_NAMES[m.edge];
    if (!bar.empty()) s += "write-file /etc/taskbar.conf " + bar + "\n";
    for (int i = 0; i < FIRST_APPS; ++i)
        s += window_line("window", m, i, i + 1 == FIRST_APPS);
    i64 t = FIRST_MS;
    for (int n = FIRST_APPS; n <= LAST_APPS; ++n) {
        if (n > FIRST_APPS) {
            s += "at " + std::to_string(t) + "ms " + window_line("open-window", m, n - 1, true);
            t += STEP_MS;
        }
        s += "at " + std::to_string(t) + "ms screenshot " + shot_of(n) + "\n";
        t += STEP_MS / 3;
    }
    return s + "at " + std::to_string(t) + "ms quit\n";
}

// A mark image of the end-to-end root: its colour and its inked pixels (of
// one colour each).
struct MarkInk {
    std::uint32_t colour = 0;
    i64 pixels = 0;
};

MarkInk mark_ink(int mark) {
    const std::string path = std::string(TEST_E2E_ROOT) + "/etc/netview/" + MARK_FILES[mark - 1];
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto word = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | std::uint8_t(bytes[at + std::size_t(i)]);
        return v;
    };
    MarkInk ink;
    if (bytes.size() < 12) return ink;
    const std::size_t n = std::size_t(word(4)) * word(8);
    for (std::size_t i = 0; i < n && 12 + 4 * i + 4 <= bytes.size(); ++i) {
        const std::uint32_t px = word(12 + 4 * i);
        if (px >> 24 != 0xFF) continue;
        ink.colour = px & 0xFFFFFFu;
        ++ink.pixels;
    }
    return ink;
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
    bool focused = false;
    int mark = 0; // the window's network mark (0: none)
    int sym_w = 1, sym_h = 1;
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
    i64 running_pins = 0; // a pinned app's window shows on its pin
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
    const auto shape = [](const std::string& app, Shown& s) {
        for (const App& a : APPS)
            if (app == a.app) {
                s.sym_w = a.sym_w;
                s.sym_h = a.sym_h;
            }
    };
    for (const std::string& l : trace) {
        Paint& p = out.back();
        const Box r{e2e::field(l, "x"), e2e::field(l, "y"), e2e::field(l, "w"), e2e::field(l, "h")};
        if (l.rfind("taskbar: sym btn=", 0) == 0) {
            symbol_of[word(l, "btn=")] = word(l, " app=");
        } else if (l.rfind("taskbar: btn i=", 0) == 0 && r.w > 0) {
            const std::string n = word(l, "i=");
            const bool has = symbol_of.count(n) != 0;
            const std::string title = after(l, " t=");
            Shown s{"button " + n + (has ? " (" + symbol_of[n] + ")" : ""), r, has,
                    !title.empty() && title.rfind(" netv=", 0) != 0, l.find(" netv=") != std::string::npos};
            s.focused = e2e::field(l, "focus") == 1;
            s.mark = int(e2e::field(l, "netv"));
            if (has) shape(symbol_of[n], s);
            p.shown.push_back(s);
            p.newest = std::max(p.newest, e2e::field(l, "id"));
        } else if (l.rfind("taskbar: pin ", 0) == 0 && r.w > 0) {
            Shown s{"pin " + word(l, "pin "), r, e2e::field(l, "sym") == 1, false, false};
            shape(word(l, "pin "), s);
            p.shown.push_back(s);
            p.running_pins += e2e::field(l, "laeuft");
        } else if (l.rfind("taskbar: start x=", 0) == 0) {
            out.emplace_back();
            symbol_of.clear();
        }
    }
    out.pop_back(); // begun after the last paint
    return out;
}

// What the bar showed at each screenshot, from the first app to the last:
// every app opened gets a window newer than all before it, focused, so its
// button is shown, or its pin runs; the last paint before the next such
// window is the one the screenshot took.
std::vector<Paint> at_screenshots(const Lines& trace) {
    std::vector<Paint> states;
    for (const Paint& p : paints_of(trace)) {
        if (p.shown.empty()) continue;
        if (states.empty() || p.newest > states.back().newest || p.running_pins > states.back().running_pins)
            states.push_back(p);
        else
            states.back() = p;
    }
    const std::size_t steps = LAST_APPS - FIRST_APPS + 1;
    if (states.size() > steps) states.erase(states.begin(), states.end() - steps);
    return states;
}

// One screenshot's pixels, found once: a grid judges thousands of them.
struct Picture {
    const std::vector<std::uint32_t>* px = nullptr;
    i64 w = 0, h = 0;
    Picture(const e2e::Run& r, const std::string& shot) {
        const auto it = r.shots.find(shot);
        if (it == r.shots.end()) return;
        px = &it->second;
        w = r.shot_size.at(shot).first;
        h = r.shot_size.at(shot).second;
    }
    // 0xRRGGBB, or 0xFF000000 outside.
    std::uint32_t at(i64 x, i64 y) const {
        if (!px || x < 0 || y < 0 || x >= w || y >= h) return 0xFF000000u;
        return (*px)[std::size_t(y * w + x)] & 0xFFFFFFu;
    }
};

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

    // A pixel that is neither the bar's ground nor a focus panel's, nor a
    // blend of the two along a panel's rounded ends.
    bool inked(std::uint32_t c) const {
        for (int shift = 0; shift <= 16; shift += 8) {
            const int v = int(c >> shift & 0xFF), a = int(bar_ >> shift & 0xFF),
                      p = int(panel_ >> shift & 0xFF);
            if (v < std::min(a, p) - 1 || v > std::max(a, p) + 1) return true;
        }
        return false;
    }

    // Judges one button or pin of a screenshot, over its middle rows.
    void judge(const e2e::Run& r, const std::string& shot, const Shown& s, const std::string& where) {
        const Box& b = s.r;
        const Picture pic(r, shot);
        const auto px = [&](i64 x, i64 y) { return pic.at(x, y); };
        const auto ink = [&](i64 x, i64 y) { return inked(px(x, y)); };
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
        const auto inked_column = [&](i64 x) {
            for (i64 y = mid0; y < mid1; ++y)
                if (ink(x, y)) return true;
            return false;
        };
        if (s.mark != 0) judge_mark(r, shot, s, which);
        if (s.focused) judge_pill(r, shot, s, which, inked_column);
        if (!s.symbol) return;
        ++symbols_;
        // The content's first run of inked columns over the middle rows: the
        // symbol, or all a button without a label shows.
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
        // row and clear of the pill's rows.
        i64 top = b.y + b.h, bottom = b.y - 1;
        const i64 centre = (left + right) / 2;
        const i64 row0 = edge_ == TOP ? b.y + PILL_ROWS : b.y + 1;
        const i64 row1 = edge_ == TOP ? b.y + b.h - 1 : b.y + b.h - PILL_ROWS;
        for (i64 y = row0; y < row1; ++y)
            for (i64 x = centre - 1; x <= centre + 1; ++x)
                if (ink(x, y)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        const i64 ink_w = right - left + 1, ink_h = bottom - top + 1;
        const i64 margin_l = left - b.x, margin_r = b.x + b.w - 1 - right;
        const std::string sizes = which + ": ink " + std::to_string(ink_w) + "x" + std::to_string(ink_h) +
                                  " margins " + std::to_string(margin_l) + "," + std::to_string(margin_r);
        // In its own shape: a mark right after the symbol widens the run.
        // Drawn in whole-pixel blocks, a symbol may be the next block size
        // down from what would fit: half of it at the least.
        // Where the width limits it, that is; the height's limits are the
        // bar's own.
        const i64 room = b.w - 2 - (s.marked ? MARK_SIDE * scale_ : 0);
        const double across = double(room) / s.sym_w, down = double(b.h) / s.sym_h;
        const bool shaped =
            s.marked || std::abs(ink_w * s.sym_h - ink_h * s.sym_w) <= SLACK * std::max(s.sym_w, s.sym_h);
        if (!shaped || (across < down &&
                        (2.0 * ink_h < across * s.sym_h || (!s.marked && 2.0 * ink_w < across * s.sym_w))))
            fail("[whole] a symbol not drawn whole", sizes);
        // A side bar's buttons are wide, their content centred as it always
        // was; a row's narrow ones are judged.
        if (s.labelled || edge_ == LEFT || edge_ == RIGHT) return;
        ++alone_;
        if (std::abs(margin_l - margin_r) > SLACK) fail("[centred] a symbol off its button's middle", sizes);
    }

    // Every pixel of the mark's image inside the button, or, on a button
    // too narrow for it beside a symbol of its size, none.
    void judge_mark(const e2e::Run& r, const std::string& shot, const Shown& s, const std::string& which) {
        const Box& b = s.r;
        const MarkInk want = marks_[s.mark - 1];
        const Picture pic(r, shot);
        i64 n = 0;
        for (i64 y = b.y; y < b.y + b.h; ++y)
            for (i64 x = b.x; x < b.x + b.w; ++x)
                n += pic.at(x, y) == want.colour;
        ++marks_judged_;
        // In blocks of the scale; on a side bar's buttons too short for
        // them, of fewer pixels.
        const i64 whole = want.pixels * scale_ * scale_;
        bool whole_at_some_block = false;
        for (i64 k = 1; k <= scale_; ++k)
            whole_at_some_block = whole_at_some_block || n == want.pixels * k * k;
        const bool side = edge_ == LEFT || edge_ == RIGHT;
        const std::string seen = which + ": " + std::to_string(n) + " of " + std::to_string(whole) + " px";
        if (n == 0 && b.w >= 2 * MARK_SIDE * scale_ + MARK_EDGES && s.symbol)
            fail("[mark] a network mark left out where it fits", seen);
        else if (n != 0 && n != whole && !(side && whole_at_some_block))
            fail("[mark] a network mark not whole", seen);
    }

    // The focused button's pill: the run of the accent colour along the
    // pill's middle row, looked for a button's width either side.
    template <typename Inked>
    void judge_pill(const e2e::Run& r, const std::string& shot, const Shown& s, const std::string& which,
                    const Inked& inked_column) {
        const Box& b = s.r;
        if (b.w < 12 || b.h < 6) return; // no pill on the least buttons
        const i64 row = edge_ == TOP ? b.y + 1 : b.y + b.h - 2;
        const Picture pic(r, shot);
        const i64 x0 = std::max<i64>(0, b.x - b.w), x1 = std::min<i64>(screen_w_, b.x + 2 * b.w);
        i64 p0 = -1, p1 = -1;
        for (i64 x = x0; x < x1; ++x)
            if (pic.at(x, row) == accent_) {
                if (p0 < 0) p0 = x;
                p1 = x;
            }
        if (p0 < 0) return; // a button that shows no pill, as on a side bar too short for one
        ++pills_;
        const std::string seen =
            which + ": pill " + std::to_string(p0 - b.x) + ".." + std::to_string(p1 - b.x);
        if (p0 < b.x || p1 >= b.x + b.w) {
            fail("[pill] a running pill outside its button", seen);
            return;
        }
        // A button that shows no label has its pill at its middle, a share
        // of its width long; under a label the pill lies under what shows
        // of it, or under the symbol: its middle under the content's ink.
        const i64 length = p1 - p0 + 1;
        if (!s.labelled || std::abs(length - b.w * PILL_SHARE / 100) <= 1) return;
        i64 c0 = b.x, c1 = b.x + b.w - 1;
        while (c0 < b.x + b.w && !inked_column(c0))
            ++c0;
        while (c1 > c0 && !inked_column(c1))
            --c1;
        if ((p0 + p1) / 2 < c0 || (p0 + p1) / 2 > c1)
            fail("[pill] a running pill beside what its button shows",
                 seen + ", content " + std::to_string(c0 - b.x) + ".." + std::to_string(c1 - b.x));
    }

    std::map<std::string, int> fails_;
    std::map<std::string, std::string> first_;
    int judged_ = 0, symbols_ = 0, alone_ = 0; // buttons and pins; symbols; symbols without a label
    int marks_judged_ = 0, pills_ = 0;
    MarkInk marks_[MARKS];
    std::uint32_t accent_ = 0, bar_ = 0, panel_ = 0;
    i64 scale_ = 1, screen_w_ = 0;
    Edge edge_ = BOTTOM;
};

// The bar's band of a screenshot, kept for people to look at: the screen
// the fault was first reported on with sixteen apps, and the narrowest
// rows, every app open, on bottom bars.
void keep_picture(const e2e::Run& r, const Machine& m, const Lines& trace) {
    if (m.edge != BOTTOM) return;
    const auto geom = std::find_if(trace.rbegin(), trace.rend(),
                                   [](const std::string& l) { return l.rfind("taskbar: geom ", 0) == 0; });
    ASSERT_NE(geom, trace.rend());
    const i64 y = e2e::field(*geom, "y"), h = e2e::field(*geom, "h");
    const std::string screen = std::to_string(m.w) + "x" + std::to_string(m.h);
    std::vector<std::pair<int, std::string>> keep = {
        {LAST_APPS, "narrow-buttons-" + screen + "-s" + std::to_string(m.scale) + BAR_NAMES[m.bar] + "-" +
                        std::to_string(LAST_APPS) + "apps.png"}};
    if (m.w == 1366 && m.scale == 2) keep.push_back({16, "narrow-buttons-1366x768-16apps.png"});
    for (const auto& [apps, name] : keep) {
        const std::vector<std::uint32_t>& px = r.shots.at(shot_of(apps));
        const std::string path = std::string(TEST_BINARY_DIR) + "/" + name;
        EXPECT_TRUE(host::png::write(path.c_str(), px.data() + y * m.w, m.w, int(h), m.w));
    }
}

TEST_P(NarrowButtons, SymbolsMarksAndPillsStandWholeInTheirButtons) {
    if (e2e::ran_alone()) return;
    const Machine& m = GetParam();
    const e2e::Run r = e2e::play("narrow-buttons", scenario(m));
    ASSERT_TRUE(r.report.empty()) << r.report;
    const Lines trace = e2e::split_lines(r.outputs.at("stdout.log"));
    for (int k = 0; k < MARKS; ++k) {
        marks_[k] = mark_ink(k + 1);
        ASSERT_GT(marks_[k].pixels, 0) << MARK_FILES[k];
    }
    theme::set_scheme(theme::MODE_DARK);
    accent_ = std::uint32_t(theme::colour(theme::ACCENT)) & 0xFFFFFFu;
    bar_ = std::uint32_t(theme::colour(theme::TASKBAR_BG)) & 0xFFFFFFu;
    panel_ = std::uint32_t(theme::colour(theme::BUTTON_HOVER)) & 0xFFFFFFu;
    scale_ = m.scale;
    screen_w_ = m.w;
    edge_ = m.edge;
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
    // Every machine shows symbols, marks and pills to judge.
    EXPECT_GT(symbols_, 0);
    EXPECT_GT(marks_judged_, 0);
    EXPECT_GT(pills_, 0);
    SCOPED_TRACE("narrowest button " + std::to_string(buttons_min) + ", " + std::to_string(judged_) +
                 " buttons and pins judged, " + std::to_string(symbols_) + " symbols, " +
                 std::to_string(alone_) + " without a label, " + std::to_string(marks_judged_) + " marks, " +
                 std::to_string(pills_) + " pills");
    report();
}

// Every screen at scales 1 and 2 on the bottom and top edges (but the
// largest at scale 1, whose buttons never narrow), and two at both scales
// on the side edges, whose buttons are as wide as the bar; the bar as it
// comes, as the demo sets it or (at scale 1) crowded in turn, each opening
// the apps from another one. Each machine costs seconds under the
// sanitizers: the grid keeps to those that narrow the buttons.
std::vector<Machine> machines() {
    const int screens[][2] = {{1920, 1080}, {1366, 768}, {1280, 720}, {1024, 768}, {2560, 1440}};
    std::vector<Machine> out;
    for (const auto& sc : screens)
        for (int scale = 1; scale <= 2; ++scale)
            for (Edge e : {BOTTOM, TOP, LEFT, RIGHT}) {
                const bool side = e == LEFT || e == RIGHT;
                if (sc[0] == 2560 && scale == 1) continue;
                if (side && sc[1] != 768) continue;
                const int i = int(out.size());
                // At scale 2 the crowded tray leaves the small screens' bars
                // no room for a button.
                const Bar bar = Bar(scale == 1 ? i % 3 : i % 2);
                out.push_back({sc[0], sc[1], scale, e, bar, (i * ORDER_STEP) % APP_KINDS});
            }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Screens, NarrowButtons, ::testing::ValuesIn(machines()), machine_name);

} // namespace
