// Side bars' task buttons judged by their pixels, from the least height
// the layout gives up to a full button, at UI scales 1 to 4: an initial or
// a symbol is drawn whole (no ink in its button's first row, where a cut
// glyph's edge would lie) and clear of the running pill's rows and the row
// above them, and its legibility plate stays off those rows too; the
// labels of equal buttons stand on one baseline whether or not their
// letters descend. What a button's content inks is what a change of the
// text colour changes, or what a change of every ground colour under it
// (bar, faces, pill) leaves as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/wserver.h"
#include "paint_fixture.h"
#include "sys/theme_internal.h"

namespace {

using namespace painttest;

// The pill's rows and the clear row above them; the least button height
// (times the scale) the column shrinks its buttons to.
constexpr u64 FOOT_ROWS = 4, LEAST_UNITS = 12;
// The side of the block-drawn symbol the test gives an app.
constexpr u64 BLOCK_SIDE = 16;
// Colours no theme uses, put in place of the text's and the grounds'.
constexpr u32 TEXT_TEST = 0xFF00FF;
constexpr u32 GROUND_TEST[] = {0x13A713, 0x1357A7, 0xA71357, 0x57A713, 0x7313A7, 0xA7A713};
constexpr int GROUNDS[] = {taskbar::SLOT_BAR,     taskbar::SLOT_HOVER, taskbar::SLOT_PANEL,
                           taskbar::SLOT_PRESSED, taskbar::SLOT_MUTED, taskbar::SLOT_ACCENT};

// The apps of the windows: "files" to "terminal" have symbols in the demo
// root, "blocks" a 16 x 16 one drawn in whole-pixel blocks, the rest show
// their initials ("P" and "A" among them, whose bowl and apex reach
// highest).
const char* const APPS[] = {"photos", "alarm", "files", "editor", "browser", "terminal", "blocks",
                            "mail",   "maps",  "calc",  "notes",  "chat",    "paint",    "clock",
                            "books",  "video", "games", "radio",  "tasks",   "weather"};
// Titles that all begin with the same flat-footed capital, some with
// descenders after it and some without.
const char* const TITLES[] = {"Home", "Hype query", "Hall", "Hgjpqy", "Hint", "Happy", "Helm", "Hog"};

class SideButtons : public Bar {
  protected:
    void TearDown() override {
        host::wserver::reset();
        Bar::TearDown();
    }

    // A left bar on a translucent screen of the size (so that plates are
    // drawn).
    void screen_of(int w, int h, int scale) {
        start(w, h, scale);
        // Opaque dark pixels to the symbol's edges.
        std::string blocks = std::string("ZIMG") + std::string("\x10\0\0\0\x10\0\0\0", 8);
        for (int i = 0; i < 16 * 16; ++i)
            blocks += std::string("\x20\x20\x20\xff", 4);
        std::filesystem::create_directories(root_.dir() + "/apps/blocks.apb");
        root_.put("/apps/blocks.apb/symbol", blocks);
        theme::apply_style_key("transparency", 12, "strong", 6);
        theme::apply_style_key("taskbar_alpha", 13, "74", 2);
    }
    // That many windows on the bar, the last focused, painted three times:
    // as it is, with the text colour changed and with the grounds changed.
    void paint_three(u64 windows, bool listed = false) {
        if (listed) { // through the window list, past the button cap
            host::wserver::reset();
            for (u64 i = 0; i < windows; ++i) {
                host::wserver::Other o;
                o.app = APPS[i % std::size(APPS)];
                o.title = TITLES[i % std::size(TITLES)];
                o.w = o.h = 1;
                o.focus = i + 1 == windows;
                host::wserver::open_other(o);
            }
            taskbar::windows_update();
        } else {
            taskbar::g.tasks.count = 0;
            for (u64 i = 0; i < windows; ++i)
                add_button(APPS[i % std::size(APPS)], TITLES[i % std::size(TITLES)], i + 1 == windows);
        }
        usual_tray();
        taskbar::config().edge = taskbar::EDGE_LEFT;
        taskbar::set_shown(true);
        paint_bar();
        plain_.assign(taskbar::pixels(), taskbar::pixels() + bar_w() * bar_h());
        theme::detail::State& th = theme::detail::g;
        u64* bank = th.bank[th.read_bank];
        const u64 text = bank[taskbar::SLOT_TEXT];
        bank[taskbar::SLOT_TEXT] = TEXT_TEST;
        paint_bar();
        bank[taskbar::SLOT_TEXT] = text;
        recoloured_.assign(taskbar::pixels(), taskbar::pixels() + bar_w() * bar_h());
        u64 kept[std::size(GROUNDS)] = {};
        for (std::size_t k = 0; k < std::size(GROUNDS); ++k) {
            kept[k] = bank[GROUNDS[k]];
            bank[GROUNDS[k]] = GROUND_TEST[k];
        }
        paint_bar();
        for (std::size_t k = 0; k < std::size(GROUNDS); ++k)
            bank[GROUNDS[k]] = kept[k];
        reground_.assign(taskbar::pixels(), taskbar::pixels() + bar_w() * bar_h());
        plate_ = taskbar::contrast_colour(slot(taskbar::SLOT_BAR));
    }
    u32 at(const std::vector<u32>& p, u64 x, u64 y) const { return p[y * bar_w() + x] & 0xFFFFFF; }
    bool text_ink(u64 x, u64 y) const { return at(plain_, x, y) != at(recoloured_, x, y); }
    bool ink(u64 x, u64 y) const { return text_ink(x, y) || at(plain_, x, y) == at(reground_, x, y); }

    // Every shown button's content checked; the failures counted by class
    // with the first of each named. Answers the buttons' height (0: none).
    u64 check_bar(const std::string& what) {
        u64 height = 0;
        std::map<u64, std::set<u64>> feet; // label baseline rows below the button's top
        for (u64 i = 0; i < taskbar::task_count(); ++i) {
            const taskbar::TaskButton& b = *taskbar::task_button(i);
            if (b.w == 0) continue;
            height = b.h;
            const std::string which =
                what + ", button " + std::to_string(i) + " (" + b.app + ", h " + std::to_string(b.h) + ")";
            const bool labelled = b.fitted[0] != '\0';
            // A block-drawn symbol is no smaller than its own pixels: on a
            // button lower than those, the pill's rows and a row each side,
            // it cannot stand whole (left so: noted, not judged here).
            if (!labelled && std::string(b.app) == "blocks" && b.h < BLOCK_SIDE + FOOT_ROWS + 2) continue;
            const u64 foot = std::min<u64>(FOOT_ROWS, b.h);
            u64 inked = 0, first_col = b.x + b.w, in_foot = 0, at_top = 0, at_sides = 0, plate_in_foot = 0;
            for (u64 y = b.y; y < b.y + b.h; ++y)
                for (u64 x = b.x; x < b.x + b.w; ++x) {
                    const bool in_the_foot = y >= b.y + b.h - foot;
                    plate_in_foot += in_the_foot && !labelled && at(plain_, x, y) == plate_;
                    if (!ink(x, y)) continue;
                    ++inked;
                    in_foot += in_the_foot;
                    at_top += y == b.y;
                    at_sides += x == b.x || x + 1 == b.x + b.w;
                    if (text_ink(x, y)) first_col = std::min(first_col, x);
                }
            if (inked == 0) fail("[empty] a button shows nothing", which);
            if (in_foot != 0)
                fail(labelled
                         ? "[pill] a label's ink in the pill's rows or the row above them"
                         : "[pill] an initial's or symbol's ink in the pill's rows or the row above them",
                     which);
            if (labelled) {
                ++labels_;
                // The first letter's stem ends on the baseline.
                u64 last = 0;
                for (u64 y = b.y; y < b.y + b.h && first_col < b.x + b.w; ++y)
                    if (text_ink(first_col, y)) last = y - b.y;
                feet[b.h].insert(last);
                continue;
            }
            ++initials_;
            if (at_top != 0) fail("[top] an initial or symbol cut at its button's top", which);
            if (at_sides != 0) fail("[side] an initial or symbol cut at its button's side", which);
            if (plate_in_foot != 0) fail("[plate] an initial's plate in the pill's rows", which);
        }
        for (const auto& [h, rows] : feet)
            if (rows.size() > 1)
                fail("[baseline] labels of equal buttons on " + std::to_string(rows.size()) + " baselines",
                     what);
        return height;
    }
    void fail(const std::string& kind, const std::string& what) {
        if (fails_[kind]++ == 0) first_[kind] = what;
    }
    void report() {
        for (const auto& [kind, n] : fails_)
            ADD_FAILURE() << n << " cases: " << kind << ", first " << first_[kind];
    }

    std::vector<u32> plain_, recoloured_, reground_;
    u64 labels_ = 0, initials_ = 0; // buttons checked of each kind
    u32 plate_ = 0;
    std::map<std::string, int> fails_;
    std::map<std::string, std::string> first_;
};

// At each scale a screen on which sixteen windows (the button cap) bring
// the column's buttons down to the least height, and fewer windows raise
// them step by step to a full button.
TEST_F(SideButtons, InitialsWholeAndClearOfThePillLabelsOnOneBaseline) {
    const int SCREEN_H[] = {0, 340, 680, 1020, 1300}; // by scale
    for (int scale = 1; scale <= 4; ++scale) {
        screen_of(1366, SCREEN_H[scale], scale);
        std::set<u64> heights;
        for (u64 windows = 16; windows >= 2; windows -= 2) {
            paint_three(windows);
            const u64 got = check_bar("1366x" + std::to_string(SCREEN_H[scale]) + " scale " +
                                      std::to_string(scale) + ", " + std::to_string(windows) + " windows");
            if (got != 0) heights.insert(got);
        }
        std::string seen;
        for (u64 h : heights)
            seen += " " + std::to_string(h);
        SCOPED_TRACE("heights" + seen);
        ASSERT_FALSE(heights.empty()) << "scale " << scale;
        // The column's room shared out may leave its buttons a few pixels
        // above the least height.
        EXPECT_LT(*heights.begin(), (LEAST_UNITS + 1) * u64(scale))
            << "scale " << scale << ": down to the least height";
        EXPECT_EQ(taskbar::button_size(), *heights.rbegin()) << "scale " << scale << ": up to a full button";
        fresh();
    }
    // The sweep reaches what it is for: labels and initials or symbols.
    EXPECT_GT(labels_, 50u);
    EXPECT_GT(initials_, 50u);
    report();
}

// The bars the fault was seen on, for people to look at too: a left bar
// at 1366x768 scale 2 with sixteen windows (its buttons at the least
// height) and at 1600x900 scale 2 with twenty (the task view standing for
// the four without a button).
TEST_F(SideButtons, TheBarsSeenCut) {
    screen_of(1366, 768, 2);
    paint_three(16);
    const u64 h = check_bar("1366x768 scale 2, 16 windows");
    EXPECT_LT(h, 2 * LEAST_UNITS * 2) << "buttons near the least height";
    std::copy(plain_.begin(), plain_.end(), taskbar::pixels());
    write_png("side-bar-1366x768-scale2-16win.png");
    fresh();
    screen_of(1600, 900, 2);
    paint_three(20, true);
    EXPECT_NE(0u, taskbar::taskview_rect().w) << "the task view stands for the windows left out";
    check_bar("1600x900 scale 2, 20 windows");
    report();
}

} // namespace
