// The code editor's keys and pointer in both front ends: key scripts as a
// table, each run on a view document through editor::view_key and on an
// editor widget through the window library's key routing (which reaches
// editor::widget_key), with the modifiers the stand-in's key bytes carry;
// clicks on half cells, scroll-bar presses and Tab's way past the widget.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../../support/temp_root.h"
#include "host/fontsvc.h"
#include "host/screen.h"
#include "host/wserver.h"
#include "sys/screen.h"
#include "wlib/wlib.h"
#include "zel/app/editor.h"
#include "zel/app/editor_doc.h"

namespace {

using editor::u64;
using i64 = std::int64_t;
namespace ws = host::wserver;

// The two document numbers the helpers take as d. It also selects the front end: VIEW goes through
// the view functions, while WIDGET goes through the window library and the focused widget.
constexpr u64 VIEW = editor::VIEW_DOC, WIDGET = editor::WIDGET_DOC;
// Both front ends get the same number of rows, so one table of expected caret and scroll positions
// serves both. With 100 lines the last first line is 100 - 10 = 90.
constexpr u64 ROWS = 10, WIDTH = 400;
// All bits set lies far beyond a line or column used in these tables, so it can't be mistaken for
// an expected position.
constexpr u64 NO = ~u64(0); // an expectation left out

// Fixture with one window holding an editor widget and a button, next to a view document that has
// no window and is driven by direct calls. Tests address either through the same helpers and read
// the results from the document's words, so both front ends are held to the same expectations.
class EditorInput : public ::testing::Test {
  protected:
    // Font and screen settings come before the window library starts, and fresh() runs first so
    // that nothing from an earlier test survives into init. Widgets are created while the column
    // region is current, and the region is closed again afterwards.
    void SetUp() override {
        ASSERT_TRUE(root_.make("editor-input"));
        host::fontsvc::set_synthetic(true);
        host::screen::set_size(1280, 800);
        fresh();
        ASSERT_TRUE(wlib::init(false, false));
        editor::install_widget();
        win_ = wlib::window_create(10, 10, 600, 500, "ed", wlib::WIN_ORDINARY);
        wlib::region_create_column(win_, 0, 0, 600, 500, 0, 0);
        widget_ = editor::widget_create(0, "", 0, WIDTH, 100);
        // A second widget that can take the focus. TabNeverReachesTheWidget needs it as the place
        // where Tab moves the focus.
        other_ = wlib::widget_create(wlib::K_BUTTON, 0, 100, 24, true);
        wlib::region_clear_current();
        ASSERT_LT(widget_, wlib::MAXWD);
        // Ten rows in both front ends.
        wlib::wd_set(widget_, wlib::D_H, 4 + ROWS * editor::widget_line_height());
        // The height set above is ten line heights plus 4 pixels that don't count as a row. This
        // check stops the test early if that sum no longer gives ten rows, since the paging and
        // scrolling expectations depend on it.
        ASSERT_EQ(ROWS, editor::widget_rows(widget_));
        // No view is laid out in this fixture, so its visible size is written straight into the
        // document.
        editor::view_doc_set(0, editor::W_VISIBLE_ROWS, ROWS);
        editor::view_doc_set(0, editor::W_VISIBLE_COLS, 40);
        // Keys sent with wlib::on_key name only the window, so the focus decides that the editor
        // widget gets them.
        wlib::set_focus(widget_);
    }
    void TearDown() override {
        fresh();
        editor::reset();
    }
    // Runs before the set-up as well as after each test, so a test starts from the same library,
    // screen and server state whichever test ran before it.
    static void fresh() {
        wlib::reset();
        wlib::set_editor_input(nullptr);
        screen::reset();
        ws::switches() = {};
    }

    // The key names of a script, blank-separated; name*N repeats.
    static std::vector<std::string> names(const std::string& script) {
        std::vector<std::string> out;
        std::istringstream in(script);
        for (std::string w; in >> w;) {
            // For "Ctrl+Down*89" the star is at index 9: the count is 89 and the name is the first
            // 9 characters. Without a star the position is npos, so the count is 1 and substr
            // returns the whole word. A star with no number after it makes stoi throw.
            const auto star = w.find('*');
            const int n = star == std::string::npos ? 1 : std::stoi(w.substr(star + 1));
            for (int i = 0; i < n; ++i)
                out.push_back(w.substr(0, star));
        }
        return out;
    }
    // One key as the stand-in sends it, into the document's front end.
    void press_key(u64 d, const std::string& name) const {
        const std::string bytes = ws::key_sequence(name);
        // A failed ASSERT leaves only this helper, not the calling test, so the remaining keys of
        // a script still run and the later comparisons may fail as well.
        ASSERT_FALSE(bytes.empty()) << name;
        for (char c : bytes) {
            // Going through unsigned char keeps bytes from 0x80 up in the range 128 to 255. A
            // signed char would be sign-extended into a huge u64.
            const u64 b = static_cast<unsigned char>(c);
            if (d == WIDGET) {
                // The widget path passes raw bytes, because the window library decodes them itself
                // before routing the key.
                wlib::on_key(win_, b);
            } else {
                // The view path has to decode here. A key made of several bytes gives 0 until its
                // sequence is complete, and only the finished key is handed on.
                const u64 key = wlib::key_decode(b);
                if (key != 0) editor::view_key(0, key);
            }
        }
    }
    static std::string text(u64 d) {
        // The buffer is one byte larger than the text, and the string is then cut to the length
        // flatten reports, so the spare byte never shows up in a comparison.
        std::string s(editor::text_size(d) + 1, '\0');
        s.resize(editor::flatten(d, s.data(), s.size()));
        return s;
    }
    static u64 word(u64 d, u64 w) { return editor::doc_get(d, w); }
    // The caret and the anchor as a host sets them (and, unless told not
    // to, no goal column as the scripts start from).
    static void put(u64 d, u64 line, u64 col, u64 aline, u64 acol, bool clear_goal = true) {
        editor::doc_set(d, editor::W_CARET_LINE, line);
        editor::doc_set(d, editor::W_CARET_COL, col);
        editor::doc_set(d, editor::W_ANCHOR_LINE, aline);
        editor::doc_set(d, editor::W_ANCHOR_COL, acol);
        // A goal column left by an earlier vertical move would steer the next Up or Down. The
        // CARET steps of the undo scripts pass false to leave it alone, which lets them detect a
        // load that failed to clear it.
        if (clear_goal) editor::doc_set(d, editor::W_GOAL_COL, editor::NO_GOAL);
    }
    // A load as the front end's host does it: the view's text, or a new
    // editor widget on the widget document taking the keys from now on.
    void load(u64 d, const std::string& t) {
        if (d == VIEW) {
            editor::view_set_text(0, t.data(), t.size());
            return;
        }
        // A widget is placed in the current region, so a column has to be opened around the
        // creation and closed afterwards. Each load adds another widget; widget_ keeps naming the
        // one from the set-up.
        wlib::region_create_column(win_, 0, 0, 600, 500, 0, 0);
        const u64 w = editor::widget_create(0, t.data(), t.size(), WIDTH, 100);
        wlib::region_clear_current();
        // Without a free widget slot the load gives up quietly, and the caller's text comparison
        // then shows the difference.
        if (w >= wlib::MAXWD) return;
        // The same height as in the set-up gives the new widget ten rows too. It then needs the
        // focus, or the following keys would still go to the widget focused before.
        wlib::wd_set(w, wlib::D_H, 4 + ROWS * editor::widget_line_height());
        wlib::set_focus(w);
    }
    static std::string hundred_lines() {
        std::string s;
        for (int i = 0; i < 100; ++i)
            s += "line " + std::to_string(i) + (i < 99 ? "\n" : "");
        return s;
    }

    testsupport::TempRoot root_;
    u64 win_ = 0, widget_ = 0, other_ = 0;
};

// One group of keys and the state expected once all of them have been pressed. An anchor left out
// means it must equal the caret, that is, no selection; a first line left out isn't checked.
struct Step {
    const char* keys;
    std::string text;
    u64 line, col;             // the caret
    u64 aline = NO, acol = NO; // the anchor, when it is not the caret
    u64 first = NO;            // the first visible line
};
// A starting text with its caret and anchor, then steps that build on each other: each step
// continues from the state the previous one left.
struct Script {
    const char* name;
    std::string start;
    u64 line, col, aline, acol;
    std::vector<Step> steps;
    bool read_only = false;
};

// Sets up the document afresh for each script, presses the keys through the chosen front end and
// compares text, caret and anchor after each step. The view pass and the widget pass share the
// table, so a difference between the front ends fails under a trace naming the script and the
// front end.
TEST_F(EditorInput, KeyScriptsRunAlikeInTheViewAndTheWidget) {
    const std::string h = hundred_lines();
    const Script scripts[] = {
        {"typed, undone and redone",
         "",
         0,
         0,
         0,
         0,
         {{"a b Space c d", "ab cd", 0, 5},
          {"Ctrl+Z", "ab", 0, 2},
          {"Ctrl+Z", "", 0, 0},
          {"Ctrl+Z", "", 0, 0},
          {"Ctrl+Y", "ab", 0, 2},
          {"Ctrl+Y", "ab cd", 0, 5},
          {"Ctrl+Y", "ab cd", 0, 5}}},
        {"Home toggles between the indentation and the line start",
         "    foo\n    ",
         0,
         7,
         0,
         7,
         {{"Home", "    foo\n    ", 0, 4},
          {"Home", "    foo\n    ", 0, 0},
          {"Home", "    foo\n    ", 0, 4},
          {"Down Home", "    foo\n    ", 1, 0}}},
        {"Page Down from line 95 of 100", h, 95, 0, 95, 0, {{"PageDown", h, 99, 0}, {"PageUp", h, 89, 0}}},
        {"Ctrl+Down scrolls to the end and stops",
         h,
         0,
         0,
         0,
         0,
         {{"Ctrl+Down*89", h, 0, 0, NO, NO, 89},
          {"Ctrl+Down*5", h, 0, 0, NO, NO, 90},
          {"Ctrl+Up", h, 0, 0, NO, NO, 89}}},
        {"Enter keeps the indentation",
         "    foobar",
         0,
         7,
         0,
         7,
         {{"Enter", "    foo\n    bar", 1, 4}, {"x", "    foo\n    xbar", 1, 5}}},
        {"Enter inside the indentation adds none",
         "    foobar",
         0,
         2,
         0,
         2,
         {{"Enter", "  \n  foobar", 1, 0}}},
        {"Backspace at the start removes nothing", "ab", 0, 0, 0, 0, {{"Backspace", "ab", 0, 0}}},
        {"Backspace twice removes two characters and joins lines",
         "ab\ncd",
         1,
         1,
         1,
         1,
         {{"Backspace", "ab\nd", 1, 0}, {"Backspace", "abd", 0, 2}, {"Delete Delete", "ab", 0, 2}}},
        {"Left and Right with a selection",
         "abc\nde",
         0,
         2,
         0,
         1,
         {{"Left", "abc\nde", 0, 1},
          {"Shift+Right Shift+Right", "abc\nde", 0, 3, 0, 1},
          {"Right", "abc\nde", 0, 3},
          {"Right", "abc\nde", 1, 0},
          {"Ctrl+End Right", "abc\nde", 1, 2}}},
        {"Shift+Down on the last line keeps caret and anchor",
         "abc\nde",
         1,
         1,
         0,
         0,
         {{"Shift+Down", "abc\nde", 1, 1, 0, 0}, {"Shift+Up", "abc\nde", 0, 1, 0, 0}}},
        {"Ctrl moves by words and to the document's ends",
         "foo  bar\nbaz",
         0,
         8,
         0,
         8,
         {{"Ctrl+Left", "foo  bar\nbaz", 0, 5},
          {"Ctrl+Home", "foo  bar\nbaz", 0, 0},
          {"Ctrl+Right", "foo  bar\nbaz", 0, 5},
          {"Ctrl+Shift+End", "foo  bar\nbaz", 1, 3, 0, 5}}},
        {"Deleting everything and taking it back",
         "hello world",
         0,
         11,
         0,
         6,
         {{"Ctrl+A Delete", "", 0, 0}, {"Ctrl+Z", "hello world", 0, 11}, {"Ctrl+Y", "", 0, 0}}},
        {"Cut on a read-only document copies and changes nothing",
         "abc",
         0,
         2,
         0,
         0,
         {{"Ctrl+X", "abc", 0, 2, 0, 0}, {"Backspace Enter q Ctrl+V", "abc", 0, 2, 0, 0}},
         true},
    };
    for (u64 d : {VIEW, WIDGET}) {
        for (const Script& s : scripts) {
            SCOPED_TRACE(std::string(s.name) + (d == VIEW ? " (view)" : " (widget)"));
            // After the reset, the widget binding and the view's visible size are set again, as
            // the set-up had done. Without equal sizes the paging steps could not share their
            // expectations.
            editor::reset();
            editor::bind_widget(0, widget_);
            editor::view_doc_set(0, editor::W_VISIBLE_ROWS, ROWS);
            editor::view_doc_set(0, editor::W_VISIBLE_COLS, 40);
            // The text goes in before the caret and anchor, whose positions refer to its lines,
            // and before the read-only flag, which is meant to hold only for the keys that follow.
            editor::set_text(d, s.start.data(), s.start.size());
            editor::doc_set(d, editor::W_READ_ONLY, s.read_only);
            put(d, s.line, s.col, s.aline, s.acol);
            for (const Step& st : s.steps) {
                for (const std::string& n : names(st.keys))
                    press_key(d, n);
                EXPECT_EQ(st.text, text(d)) << st.keys;
                EXPECT_EQ(st.line, word(d, editor::W_CARET_LINE)) << st.keys;
                EXPECT_EQ(st.col, word(d, editor::W_CARET_COL)) << st.keys;
                // Both anchor words fall back to the caret's expected values. After "Shift+Right
                // Shift+Right" the table names them, since the caret is at column 3 and the anchor
                // still at 1.
                EXPECT_EQ(st.aline == NO ? st.line : st.aline, word(d, editor::W_ANCHOR_LINE)) << st.keys;
                EXPECT_EQ(st.acol == NO ? st.col : st.acol, word(d, editor::W_ANCHOR_COL)) << st.keys;
                if (st.first != NO) {
                    EXPECT_EQ(st.first, word(d, editor::W_FIRST_LINE)) << st.keys;
                }
            }
            if (s.read_only) {
                // Cut, Backspace, Enter, a letter and paste must all leave the changed flag at 0
                // here. On a writable document even a Backspace that removes nothing sets it, as a
                // later test checks.
                EXPECT_EQ(0u, word(d, editor::W_CHANGED));
            }
        }
    }
}

// Loads through the front ends, host caret placements, keys and keys
// while line memory runs out, each followed by the text (and caret) it
// leaves: undo and redo never bring back another load's text, never lose
// a replaced selection or a byte of a line, and a restore or load without
// memory changes nothing.
TEST_F(EditorInput, UndoScriptsAcrossLoadsSelectionsAndMemoryFailures) {
    // The STARVED kinds do the same as KEYS and LOAD, but with an allocator that refuses small
    // blocks for the length of that one step.
    enum Do { KEYS, LOAD, CARET, STARVED_KEYS, STARVED_LOAD };
    // One action and the text it must leave. The caret is compared only when a line is given; a
    // CARET step uses the same two fields as its input and as its expectation.
    struct Edit {
        Do what;
        std::string arg; // the keys, or the text loaded
        std::string text;
        u64 line = NO, col = NO; // the caret after it; for CARET where the host puts it
    };
    struct EditScript {
        const char* name;
        std::vector<Edit> edits;
    };
    // In the goal column script, Down from column 5 sets a goal of 5. After the load the caret is
    // put at column 1 of "ab", and Down must stay at 1; a goal left over from the old text would
    // take it to the line's end, column 2. In the selection script "x" replaces "hello" and "y"
    // replaces "x", and each replacement must be its own undo step, so two Ctrl+Z bring "hello
    // world" back.
    const EditScript scripts[] = {
        {"a load starts a fresh history",
         {{LOAD, "file A", "file A"},
          {KEYS, "End x", "file Ax"},
          {LOAD, "file B", "file B"},
          {KEYS, "Ctrl+Z", "file B"},
          {KEYS, "Ctrl+Y", "file B"},
          {KEYS, "End y Ctrl+Z", "file B"},
          {KEYS, "Ctrl+Y", "file By"}}},
        {"no goal column after a load, also in a fresh document",
         {{LOAD, "abcdef\nabcdef", "abcdef\nabcdef"},
          {CARET, "", "abcdef\nabcdef", 0, 5},
          {KEYS, "Down", "abcdef\nabcdef", 1, 5},
          {LOAD, "ab\nab", "ab\nab", 0, 0},
          {CARET, "", "ab\nab", 0, 1},
          {KEYS, "Down", "ab\nab", 1, 1}}},
        {"a word byte typed over a selection can be undone",
         {{LOAD, "hello world", "hello world"},
          {CARET, "", "hello world", 0, 5},
          {KEYS, "Shift+Home x", "x world", 0, 1},
          {KEYS, "Ctrl+Z", "hello world"},
          {KEYS, "Ctrl+Y", "x world"},
          {KEYS, "Shift+Home y", "y world"},
          {KEYS, "Ctrl+Z", "x world"},
          {KEYS, "Ctrl+Z", "hello world"}}},
        {"undo keeps a lone CR at a line's end",
         {{LOAD, "a\r\r\nb", "a\r\nb"},
          {KEYS, "Ctrl+End x", "a\r\nbx"},
          {KEYS, "Ctrl+Z", "a\r\nb", 1, 1},
          {KEYS, "Ctrl+Y", "a\r\nbx", 1, 2}}},
        {"an undo or redo without memory changes nothing",
         {{LOAD, "abc", "abc"},
          {KEYS, "End Space d", "abc d"},
          {STARVED_KEYS, "Ctrl+Z", "abc d", 0, 5},
          {KEYS, "Ctrl+Z", "abc", 0, 3},
          {STARVED_KEYS, "Ctrl+Y", "abc", 0, 3},
          {KEYS, "Ctrl+Y", "abc d", 0, 5},
          {KEYS, "Ctrl+Y", "abc d"}}},
        {"a load without memory keeps the document and its history",
         {{LOAD, "one", "one"},
          {KEYS, "End Space t w o", "one two"},
          {STARVED_LOAD, "three", "one two", 0, 7},
          {KEYS, "Ctrl+Z", "one"}}},
    };
    for (u64 d : {VIEW, WIDGET}) {
        for (const EditScript& s : scripts) {
            SCOPED_TRACE(std::string(s.name) + (d == VIEW ? " (view)" : " (widget)"));
            editor::reset();
            editor::bind_widget(0, widget_);
            editor::view_doc_set(0, editor::W_VISIBLE_ROWS, ROWS);
            editor::view_doc_set(0, editor::W_VISIBLE_COLS, 40);
            for (const Edit& e : s.edits) {
                // Snapshot buffers (4096 bytes and more) can still be had;
                // line buffers cannot.
                const bool starved = e.what == STARVED_KEYS || e.what == STARVED_LOAD;
                // The lambda captures nothing, so it can be passed as a plain function pointer.
                // Requests from 4096 bytes up succeed, so an undo or redo gets past its snapshot
                // and fails only when it rebuilds the lines, the point where a half-restored
                // document could arise.
                if (starved)
                    editor::set_allocator([](u64 n) { return n < 4096 ? nullptr : std::calloc(1, n); });
                if (e.what == LOAD || e.what == STARVED_LOAD)
                    load(d, e.arg);
                else if (e.what == CARET)
                    put(d, e.line, e.col, e.line, e.col, false);
                else
                    for (const std::string& n : names(e.arg))
                        press_key(d, n);
                // Put back after each step, starved or not, before the text is read and the next
                // step runs. Nothing between the two calls returns from the test, so the failing
                // allocator can't leak into a later step.
                editor::set_allocator(nullptr);
                // For the lone CR script: loading "a\r\r\nb" takes one CR as part of the line end
                // and keeps the other, giving "a\r\nb". An undo that split its saved text by the
                // same rule would lose the second CR, and this comparison would show it.
                EXPECT_EQ(e.text, text(d)) << e.arg;
                if (e.line != NO) {
                    EXPECT_EQ(e.line, word(d, editor::W_CARET_LINE)) << e.arg;
                    EXPECT_EQ(e.col, word(d, editor::W_CARET_COL)) << e.arg;
                }
            }
        }
    }
}

// The caret is at the very start, so the text stays "ab". The snapshot is taken before it is known
// whether anything will be removed, so the undo count tells how many edits were tried, not how
// many changed the text.
TEST_F(EditorInput, BackspaceAtTheStartStillTakesASnapshotAndMarksTheChange) {
    editor::set_text(VIEW, "ab", 2);
    press_key(VIEW, "Backspace");
    EXPECT_EQ(1u, word(VIEW, editor::W_UNDO_COUNT));
    EXPECT_EQ(1u, word(VIEW, editor::W_CHANGED));
}

// Types more undo steps than the history holds, then checks that one Ctrl+Z goes back exactly one
// step, and that undo and redo still work once the document is read-only while ordinary edits
// don't.
TEST_F(EditorInput, UndoWorksOnAReadOnlyDocumentAndAFullHistoryReturnsOneStep) {
    editor::set_text(VIEW, "", 0);
    press_key(VIEW, "a");
    for (int i = 0; i < 20; ++i)
        press_key(VIEW, "Space"); // a snapshot before every blank: the ring is full
    // Twenty blanks each take a snapshot but only 16 are kept, so the oldest have been dropped.
    // The text is now "a" and 20 blanks, and the undo below must give 19, not an older state.
    ASSERT_EQ(16u, word(VIEW, editor::W_UNDO_COUNT));
    press_key(VIEW, "Ctrl+Z");
    EXPECT_EQ("a" + std::string(19, ' '), text(VIEW)) << "the state before the last edit";
    // Set between two undos: the next one goes from 19 blanks to 18 and the redo returns to 19, so
    // the flag stops neither of them.
    editor::doc_set(VIEW, editor::W_READ_ONLY, 1);
    press_key(VIEW, "Ctrl+Z");
    EXPECT_EQ("a" + std::string(18, ' '), text(VIEW));
    press_key(VIEW, "Ctrl+Y");
    EXPECT_EQ("a" + std::string(19, ' '), text(VIEW));
    press_key(VIEW, "Tab");
    EXPECT_EQ("a" + std::string(19, ' '), text(VIEW)) << "read-only: no edit";
}

TEST_F(EditorInput, TabNeverReachesTheWidget) {
    editor::set_text(WIDGET, "ab", 2);
    // If the focus were already elsewhere, the checks below would pass without showing anything
    // about Tab.
    ASSERT_EQ(widget_, wlib::focused_widget());
    press_key(WIDGET, "Tab");
    EXPECT_EQ("ab", text(WIDGET));
    EXPECT_EQ(other_, wlib::focused_widget()) << "Tab moved the focus on";
    // The view takes Tab as blanks, the tab width's worth.
    editor::set_text(VIEW, "ab", 2);
    editor::doc_set(VIEW, editor::W_TAB_WIDTH, 2);
    // The caret is at the start after the text is set, so a tab width of 2 puts two blanks before
    // "ab".
    press_key(VIEW, "Tab");
    EXPECT_EQ("  ab", text(VIEW));
}

TEST_F(EditorInput, ClicksPickTheNearestCellBoundary) {
    const std::string t = "abcd\nxy";
    const u64 cw = editor::char_width();
    for (u64 d : {VIEW, WIDGET}) {
        SCOPED_TRACE(d == VIEW ? "view" : "widget");
        editor::set_text(d, t.data(), t.size());
        // The view's functions are given its box with each call, so any origin will do. The
        // widget's place comes from the window library, which laid it out.
        const i64 bx = d == VIEW ? 30 : i64(wlib::wd_get(widget_, wlib::D_X));
        const i64 by = d == VIEW ? 40 : i64(wlib::wd_get(widget_, wlib::D_Y));
        const u64 g = d == VIEW ? editor::view_gutter_width(0) : editor::widget_gutter_width(0);
        const u64 lh = d == VIEW ? editor::view_line_height() : editor::widget_line_height();
        // The text starts 2 pixels right of the gutter and 2 below the top. row0 and row1 are each
        // one pixel inside their row, so an error of one row at the edge would show.
        const i64 tx = bx + i64(g) + 2, row0 = by + 3, row1 = by + 2 + i64(lh) + 1;
        auto click = [&](i64 x, i64 y) {
            if (d == VIEW)
                editor::view_click(0, bx, by, x, y, false);
            else
                editor::widget_click(widget_, u64(x), u64(y));
            return std::pair{word(d, editor::W_CARET_LINE), word(d, editor::W_CARET_COL)};
        };
        using P = std::pair<u64, u64>;
        // The cell of "b" runs from tx + cw to tx + 2 * cw. One pixel past its left edge rounds
        // down to column 1, and one pixel before its right edge rounds up to column 2.
        EXPECT_EQ(P(0, 1), click(tx + i64(cw) + 1, row0)) << "left half of b: before it";
        EXPECT_EQ(P(0, 2), click(tx + i64(2 * cw) - 1, row0)) << "right half of b: after it";
        EXPECT_EQ(P(0, 0), click(bx, row0)) << "on the gutter";
        // Cell 30 is far past "xy", so the column is cut to the line's length, 2. In the next
        // check the y of the sixth row is cut to the last line, 1, while the x still picks column
        // 1.
        EXPECT_EQ(P(1, 2), click(tx + i64(30 * cw), row1)) << "right of the line's end";
        EXPECT_EQ(P(1, 1), click(tx + i64(cw), by + 2 + i64(5 * lh))) << "below the last line";
    }
    // A drag in the view keeps the anchor where the press left it.
    editor::view_click(0, 30, 40, 30 + i64(editor::view_gutter_width(0)) + 2, 43, false);
    // Moves one row down and three cells right of the press at (0, 0). Only the caret may follow;
    // if the anchor moved too, there would be no selection.
    editor::view_drag(0, 30, 40, 30 + i64(editor::view_gutter_width(0) + 2 + 3 * cw),
                      43 + i64(editor::view_line_height()));
    EXPECT_EQ(1u, word(VIEW, editor::W_CARET_LINE));
    EXPECT_EQ(0u, word(VIEW, editor::W_ANCHOR_LINE));
    EXPECT_EQ(0u, word(VIEW, editor::W_ANCHOR_COL));
    // The last argument is the range modifier: the caret goes to column 1 and the anchor stays at
    // 0 from the earlier press.
    editor::view_click(0, 30, 40, 30 + i64(editor::view_gutter_width(0) + 2 + cw), 43, true);
    EXPECT_EQ(0u, word(VIEW, editor::W_ANCHOR_COL)) << "the range modifier keeps the anchor";
    EXPECT_EQ(1u, word(VIEW, editor::W_CARET_COL));
}

// Checks the mapping at both ends and the middle of the track, then the bar's left and right
// edges, and finally the cases that have no usable track. A press returns true only if the bar
// took it.
TEST_F(EditorInput, ScrollBarPressesMapTheTrackOntoTheLines) {
    const std::string h = hundred_lines();
    editor::set_text(VIEW, h.data(), h.size());
    const i64 b = i64(editor::view_bar_width());
    constexpr i64 vx = 20, vy = 30, vw = 300, vh = 200;
    const i64 bar_x = vx + vw - b / 2;
    auto press_in = [&](i64 x, i64 y, i64 height) {
        return editor::view_scrollbar_drag(0, vx, vy, vw, height, x, y);
    };
    auto press = [&](i64 x, i64 y) { return press_in(x, y, vh); };
    EXPECT_TRUE(press(bar_x, vy));
    EXPECT_EQ(0u, word(VIEW, editor::W_FIRST_LINE)) << "the track's top";
    // The track starts at vy + 1 and is vh - 2 - b long, so this y is exactly its end and must
    // give 100 - 10 = 90. Half that length, pressed further down, gives 45.
    EXPECT_TRUE(press(bar_x, vy + vh - 2 - b + 1));
    EXPECT_EQ(90u, word(VIEW, editor::W_FIRST_LINE)) << "the track's bottom: count - rows";
    EXPECT_TRUE(press(bar_x, vy + vh + 50));
    EXPECT_EQ(90u, word(VIEW, editor::W_FIRST_LINE)) << "below the track";
    EXPECT_TRUE(press(vx + vw - b - 1, vy + 1 + (vh - 2 - b) / 2));
    EXPECT_EQ(45u, word(VIEW, editor::W_FIRST_LINE));
    EXPECT_EQ(0u, word(VIEW, editor::W_CARET_LINE)) << "the caret stays";
    // One pixel left of the previous press, which was still taken, so the two together fix the
    // bar's left edge.
    EXPECT_FALSE(press(vx + vw - b - 2, vy)) << "left of the bar";
    EXPECT_FALSE(press(vx + vw, vy)) << "right of the view";
    // A view no taller than the bar's ends has no track: never a division by it.
    for (i64 short_h : {i64(0), i64(1), b + 2})
        EXPECT_FALSE(press_in(bar_x, vy + 1, short_h)) << short_h;
    // The heights 0, 1 and b + 2 leave a track length of zero or less. Those presses are refused
    // and must also leave the first line at 45 from the press before.
    EXPECT_EQ(45u, word(VIEW, editor::W_FIRST_LINE));
    // Without more lines than rows there is no bar.
    editor::set_text(VIEW, "a\nb", 3);
    EXPECT_FALSE(press(bar_x, vy));
}

} // namespace

namespace {

// Random keys, clicks, drags and scroll-bar presses on a view document of
// UTF-8 text, with the read-only flag thrown now and then: after every
// step the caret and the anchor lie on character starts inside the
// document and the line count stays within its limits.
TEST_F(EditorInput, RandomInputKeepsTheDocumentConsistent) {
    // A fixed seed, so a failure at some step can be met again on the next run.
    std::mt19937 rng(7);
    // Holds two-byte and three-byte characters. Columns count bytes, so a caret moved by one byte
    // instead of one character would land inside one of them.
    const std::string start = "fn x() {\n    \xC3\xA9t\xC3\xA9 \xE2\x82\xAC\n}\n";
    editor::set_text(VIEW, start.data(), start.size());
    // Keys, and the whole UTF-8 characters typed byte by byte (0 ends one).
    const std::vector<std::vector<u64>> keys = {{1},
                                                {3},
                                                {24},
                                                {22},
                                                {26},
                                                {25},
                                                {8},
                                                {127},
                                                {265},
                                                {266},
                                                {9},
                                                {13},
                                                {257},
                                                {258},
                                                {259},
                                                {260},
                                                {261},
                                                {262},
                                                {263},
                                                {264},
                                                {'a'},
                                                {' '},
                                                {'('},
                                                {27},
                                                {0xC3, 0xA9},
                                                {0xE2, 0x82, 0xAC},
                                                {0xF0, 0x9F, 0x98, 0x80}};
    // Arrow-up sequences with the terminal modifier numbers 2, 5 and 6: Shift, Ctrl and Ctrl with
    // Shift. The key they decode to is thrown away; only the modifier the decoder remembers
    // matters to the view_key call that follows.
    const char* const modifiers[] = {"", "\x1b[1;2A", "\x1b[1;5A", "\x1b[1;6A"};
    const u64 cw = editor::char_width(), lh = editor::view_line_height();
    for (int step = 0; step < 4000; ++step) {
        // Of 100 steps about 80 are keys, 10 clicks or drags, 7 scroll-bar presses and 3 changes
        // of the read-only flag.
        const u64 r = rng() % 100;
        if (r < 80) {
            // The decoder's modifier comes from the last sequence it read.
            for (const char* m = modifiers[rng() % 4]; *m; ++m)
                wlib::key_decode(static_cast<unsigned char>(*m));
            // All bytes of a character go in within one step, so the checks below never see a
            // half-typed character.
            for (u64 k : keys[rng() % keys.size()])
                editor::view_key(0, k);
        } else if (r < 90) {
            // The range covers the gutter, columns past the line ends and rows below the visible
            // ten, so the clamping is exercised as well.
            const i64 x = i64(rng() % (60 * cw)), y = i64(rng() % (14 * lh));
            if (rng() % 2)
                editor::view_click(0, 0, 0, x, y, rng() % 2);
            else
                editor::view_drag(0, 0, 0, x, y);
        } else if (r < 97) {
            // Heights from 0 to 199 include views too short for a track, and y up to 219 includes
            // presses below the view.
            editor::view_scrollbar_drag(0, 0, 0, 300, i64(rng() % 200), 300 - 3, i64(rng() % 220));
        } else {
            editor::doc_set(VIEW, editor::W_READ_ONLY, rng() % 2);
        }
        const u64 n = word(VIEW, editor::W_LINE_COUNT);
        // Even an empty document keeps one line, so the caret has a line to be on.
        ASSERT_GE(n, 1u);
        ASSERT_LE(n, editor::MAX_LINES);
        // The column is read as word w + 1, so this relies on each column word following its line
        // word directly.
        for (u64 w : {editor::W_CARET_LINE, editor::W_ANCHOR_LINE}) {
            const u64 line = word(VIEW, w), col = word(VIEW, w + 1);
            ASSERT_LT(line, n) << step;
            const u64 len = editor::line_get(VIEW, line, editor::L_LENGTH);
            ASSERT_LE(col, len) << step;
            const auto* b =
                reinterpret_cast<const std::uint8_t*>(editor::line_get(VIEW, line, editor::L_BYTES));
            // A column equal to the length is the valid place after the last character, and there
            // is no byte of the line there to look at.
            if (col < len) {
                // UTF-8 continuation bytes have the form 10xxxxxx. For 0xA9 the mask gives 0x80,
                // inside a character; for the lead byte 0xC3 it gives 0xC0, a valid start.
                ASSERT_NE(0x80, b[col] & 0xC0) << "inside a character at step " << step;
            }
        }
        // Deleting lines can shorten the document under a scrolled view, so the first visible line
        // is checked after each step as well.
        ASSERT_LT(word(VIEW, editor::W_FIRST_LINE), n);
    }
}

} // namespace
