// The editor's document core: loading, UTF-8 positions, edits, the line
// limit, undo snapshots, copy through the clipboard and scrolling, checked
// in tables and against a plain vector-of-strings model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "wlib/lib.h"
#include "zel/app/editor_doc.h"

namespace {

using editor::u64;
using editor::u8;
constexpr u64 D = editor::VIEW_DOC;

// The document's state is read and written as numbered words through doc_get and doc_set, and
// these helpers wrap that. They are static and public because code outside the fixture uses them
// too: differ, a free function, calls EditorDoc::lines().
class EditorDoc : public ::testing::Test {
  public:
    void TearDown() override {
        // The default allocator goes back in before the reset. The random test can stop early on a
        // failed ASSERT with flaky_alloc still installed, and the next test would then start with
        // an allocator that may refuse memory.
        editor::set_allocator(nullptr);
        editor::reset();
    }
    // L_BYTES holds the buffer's address as a number, 0 for a row that has no buffer yet, and such
    // a row reads as an empty string. The length comes from L_LENGTH, so no terminating zero is
    // relied on.
    static std::string line(u64 row, u64 d = D) {
        const auto* b = reinterpret_cast<const char*>(editor::line_get(d, row, editor::L_BYTES));
        return b ? std::string(b, editor::line_get(d, row, editor::L_LENGTH)) : std::string();
    }
    static std::vector<std::string> lines(u64 d = D) {
        std::vector<std::string> out;
        for (u64 r = 0; r < editor::doc_get(d, editor::W_LINE_COUNT); ++r)
            out.push_back(line(r, d));
        return out;
    }
    static void load(const std::string& s) { editor::set_text(D, s.data(), s.size()); }
    // Columns are byte offsets, not characters. The caret and the anchor are separate words, so a
    // test that wants no selection must set both to the same place.
    static void caret(u64 l, u64 c) {
        editor::doc_set(D, editor::W_CARET_LINE, l);
        editor::doc_set(D, editor::W_CARET_COL, c);
    }
    static void anchor(u64 l, u64 c) {
        editor::doc_set(D, editor::W_ANCHOR_LINE, l);
        editor::doc_set(D, editor::W_ANCHOR_COL, c);
    }
    static u64 word(u64 w) { return editor::doc_get(D, w); }
    static std::string clipboard() {
        // The buffer is twice the 4096 bytes the copy test expects back, so a clipboard that kept
        // more would show up as a longer string. Zero or a negative count reads as empty.
        std::string buf(8192, '\0');
        const std::int64_t n = wlib::clipboard_read(buf.data(), buf.size());
        return n > 0 ? buf.substr(0, std::size_t(n)) : std::string();
    }
};

TEST_F(EditorDoc, SetTextSplitsLinesAndNotesCrLf) {
    struct Case {
        std::string text;
        std::vector<std::string> want;
        u64 cr_seen;
    };
    // A line feed ends a line, so text that ends in one loads with an empty line after it, and the
    // empty text is still one line. A lone CR is a line's last CR: it is dropped, leaves one empty
    // line and sets the flag.
    const Case cases[] = {
        {"a\r\nb", {"a", "b"}, 1},
        {"a\nb\n", {"a", "b", ""}, 0},
        {"", {""}, 0},
        {"\r", {""}, 1},
        {"x\r\r\ny", {"x\r", "y"}, 1}, // only the last CR of a line goes
        {"\xC3\xA9t\xC3\xA9\n", {"\xC3\xA9t\xC3\xA9", ""}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editor::LOADED, editor::set_text(D, c.text.data(), c.text.size()));
        EXPECT_EQ(c.want, lines()) << c.text;
        EXPECT_EQ(c.cr_seen, word(editor::W_CR_SEEN)) << c.text;
        // text_size counts one byte more than flatten writes. "a\r\nb" flattens to "a\nb", 3
        // bytes, so text_size must be 4; the empty text gives 0 and 1.
        EXPECT_EQ(editor::text_size(D) - 1, editor::flatten(D, std::string(1 << 10, 0).data(), 1 << 10));
    }
}

TEST_F(EditorDoc, TheLineLimitCutsLoadsAndRefusesNewLines) {
    std::string text;
    // The text has 12001 lines, the last one empty. Each line holds its own index, so reading
    // "9998" at row 9998 below shows that the cut dropped the end of the text and not its start.
    for (int i = 0; i < 12000; ++i)
        text += std::to_string(i) + "\n";
    EXPECT_EQ(editor::LOAD_CUT, editor::set_text(D, text.data(), text.size()));
    EXPECT_EQ(editor::MAX_LINES, word(editor::W_LINE_COUNT));
    EXPECT_EQ("9998", line(9998));
    EXPECT_FALSE(editor::line_insert(D, 0));
    caret(5, 1);
    anchor(5, 1);
    // Traced on line "5" with the caret at column 1: "a" makes "5a", the line feed is refused at
    // the limit and the caret stays at column 2, then "b" lands there and gives "5ab" with the
    // caret at 3.
    editor::insert_text(D, "a\nb", 3); // no line is added: b stays on the caret line
    EXPECT_EQ(editor::MAX_LINES, word(editor::W_LINE_COUNT));
    EXPECT_EQ("5ab", line(5));
    EXPECT_EQ(3u, word(editor::W_CARET_COL));
    EXPECT_EQ(editor::LOADED, editor::set_text(D, "a", 1)); // a short text is not cut
}

TEST_F(EditorDoc, CharacterStepsNeverSplitAUtf8Character) {
    load("a\xC3\xA9"
         "\xE2\x82\xAC"
         "b"); // a, é (2 bytes), € (3 bytes), b
    struct Case {
        u64 at, prev, next, chars;
    };
    // The characters start at bytes 0, 1, 3 and 6 and the line ends at 7. Offset 2 lies inside é:
    // stepping back gives its first byte 1, stepping on gives 3, and é already counts as passed.
    // Offset 99 is treated as the line end, 7.
    const Case cases[] = {{0, 0, 1, 0}, {1, 0, 3, 1}, {2, 1, 3, 2}, {3, 1, 6, 2},
                          {6, 3, 7, 3}, {7, 6, 7, 4}, {99, 6, 7, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.prev, editor::prev_char(D, 0, c.at)) << c.at;
        EXPECT_EQ(c.next, editor::next_char(D, 0, c.at)) << c.at;
        EXPECT_EQ(c.chars, editor::char_count(D, 0, c.at)) << c.at;
    }
    // Columns 0 to 3 map to the characters' first bytes. Column 4 is the line end, and column 5,
    // past it, stays there.
    const u64 bytes_of_column[] = {0, 1, 3, 6, 7, 7};
    for (u64 col = 0; col < 6; ++col)
        EXPECT_EQ(bytes_of_column[col], editor::byte_of_column(D, 0, col)) << col;
    // A row index past the table must read as zero rather than reach outside it.
    EXPECT_EQ(0u, editor::line_get(D, editor::MAX_ROWS, editor::L_LENGTH));
}

TEST_F(EditorDoc, DeletingASelectionAcrossThreeLinesJoinsTheEnds) {
    load("abcd\nef\nghi");
    // The anchor is behind the caret in the text, so this also covers a selection made backwards.
    // What goes is "cd", the whole of "ef" and "g"; "ab" and "hi" are joined and the caret stands
    // at the seam.
    anchor(2, 1);
    caret(0, 2);
    EXPECT_TRUE(editor::delete_selection(D));
    EXPECT_EQ(std::vector<std::string>{"abhi"}, lines());
    EXPECT_EQ(editor::pack(0, 2), editor::selection_start(D));
    EXPECT_FALSE(editor::has_selection(D));
    EXPECT_FALSE(editor::delete_selection(D));
}

TEST_F(EditorDoc, WordMovesStopAtWordStartsAndLineEnds) {
    load("x\nfoo  bar\n\xC3\xA9t\xC3\xA9 ok");
    struct Case {
        bool right;
        u64 from_line, from_col, line, col;
    };
    // In "foo  bar" the words start at bytes 0 and 5 and the line ends at 8. A move left from
    // column 0 goes to the end of the line above, a move right from a line end to the start of the
    // next, and at the document's ends the caret stays.
    const Case cases[] = {
        {false, 1, 8, 1, 5}, {false, 1, 5, 1, 0}, {false, 1, 0, 0, 1}, {false, 0, 0, 0, 0},
        {true, 1, 0, 1, 5},  {true, 1, 5, 1, 8},  {true, 1, 8, 2, 0},  {true, 2, 0, 2, 6}, // é is a word byte
        {false, 2, 6, 2, 0}, {true, 2, 8, 2, 8},
    };
    for (const Case& c : cases) {
        caret(c.from_line, c.from_col);
        c.right ? editor::word_right(D) : editor::word_left(D);
        EXPECT_EQ(c.line, word(editor::W_CARET_LINE)) << c.from_line << ":" << c.from_col << " " << c.right;
        EXPECT_EQ(c.col, word(editor::W_CARET_COL)) << c.from_line << ":" << c.from_col << " " << c.right;
    }
}

TEST_F(EditorDoc, IndentWidthCountsLeadingBlanksOfNonBlankLines) {
    load("\t  x\n    \nx\n  \xC3\xA9\n");
    // A tab counts as one blank, so the first line gives 3. The second line holds nothing but
    // blanks and so counts as 0, as does the empty line after the last line feed.
    const u64 want[] = {3, 0, 0, 2, 0};
    for (u64 r = 0; r < 5; ++r)
        EXPECT_EQ(want[r], editor::indent_width(D, r)) << r;
}

TEST_F(EditorDoc, VerticalMovesKeepTheGoalColumn) {
    load("abcdefghij\n\xC3\xA9\xC3\xA9\xC3\xA9\nabcdefghij");
    // A vertical move takes its goal from the caret when the word says NO_GOAL. Setting the caret
    // directly does not count on clearing an older goal, so the test does it here and again before
    // the upward moves.
    editor::doc_set(D, editor::W_GOAL_COL, editor::NO_GOAL);
    caret(0, 7);
    editor::move_vertical(D, false, 1);
    EXPECT_EQ(1u, word(editor::W_CARET_LINE));
    EXPECT_EQ(6u, word(editor::W_CARET_COL)); // the end of three two-byte characters
    EXPECT_EQ(7u, word(editor::W_GOAL_COL));
    editor::move_vertical(D, false, 5);
    EXPECT_EQ(2u, word(editor::W_CARET_LINE));
    EXPECT_EQ(7u, word(editor::W_CARET_COL));
    editor::doc_set(D, editor::W_GOAL_COL, editor::NO_GOAL);
    caret(2, 2);
    editor::move_vertical(D, true, 1);
    EXPECT_EQ(4u, word(editor::W_CARET_COL)); // character column 2, byte 4
    editor::move_vertical(D, true, 9);
    EXPECT_EQ(0u, word(editor::W_CARET_LINE));
}

TEST_F(EditorDoc, SeventeenSnapshotsDropTheOldest) {
    for (int i = 0; i < 17; ++i) {
        const std::string t = "text " + std::to_string(i) + "\nline";
        load(t);
        // "line" has four bytes, so the columns 0 to 3 lie inside it and need no clamping on
        // restore. They let the loop below tell which snapshot it got back.
        caret(1, u64(i % 4));
        editor::undo_push(D);
    }
    EXPECT_EQ(16u, word(editor::W_UNDO_COUNT));
    EXPECT_EQ(16u, word(editor::W_UNDO_POS));
    for (u64 s = 0; s < 16; ++s) {
        editor::undo_restore(D, s);
        // Snapshot 0 was pushed out by the seventeenth, so slot s holds text s + 1: slot 0 gives
        // "text 1" and slot 15 gives "text 16".
        EXPECT_EQ("text " + std::to_string(s + 1), line(0));
        EXPECT_EQ((s + 1) % 4, word(editor::W_CARET_COL));
        // Dropping the oldest moves the others down a slot. Two neighbouring slots must not end up
        // with the same buffer, or a later snapshot written to one would overwrite the other.
        EXPECT_NE(editor::undo_get(D, s, editor::U_TEXT), editor::undo_get(D, (s + 1) % 16, editor::U_TEXT));
        EXPECT_EQ(0u, editor::undo_get(D, s, editor::U_CAPACITY) % 4096);
    }
    // A snapshot after going back drops the ones above the position.
    editor::doc_set(D, editor::W_UNDO_POS, 3);
    editor::undo_push(D);
    EXPECT_EQ(4u, word(editor::W_UNDO_COUNT));
}

TEST_F(EditorDoc, UndoSlotsAreCheckedAndRestoresKeepCrLf) {
    load("one\ntwo");
    editor::undo_push(D);
    load("x\r\ny");
    editor::undo_restore(D, 0);
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), lines());
    // The flag was set by the load of "x\r\ny". Restoring a snapshot that has no CR leaves it set,
    // unlike a load, which works it out from the new text.
    EXPECT_EQ(1u, word(editor::W_CR_SEEN));

    const u64 text = editor::undo_get(D, 0, editor::U_TEXT);
    editor::undo_set(D, 0, editor::U_TEXT, 0x1234);     // the buffer is the editor's own
    editor::undo_set(D, 0, editor::U_LENGTH, 1u << 20); // beyond the capacity
    // Sixteen slots are numbered 0 to 15, so slot 16 does not exist, and neither does field 5 in
    // the next call. Such writes are ignored and such reads give 0.
    editor::undo_set(D, 16, editor::U_CARET_LINE, 5);
    editor::undo_set(D, 0, 5, 5);
    EXPECT_EQ(text, editor::undo_get(D, 0, editor::U_TEXT));
    EXPECT_EQ(7u, editor::undo_get(D, 0, editor::U_LENGTH));
    EXPECT_EQ(0u, editor::undo_get(D, 16, editor::U_LENGTH));
    EXPECT_EQ(0u, editor::undo_get(D, 0, 5));
    EXPECT_EQ(0u, editor::undo_get(editor::DOC_HANDLES, 0, editor::U_LENGTH));
    // A length within the capacity is accepted and cuts the snapshot: 3 of the 7 bytes of
    // "one\ntwo" restore as "one". The caret column 99 then becomes 3, the end of that line.
    editor::undo_set(D, 0, editor::U_LENGTH, 3);
    editor::undo_set(D, 0, editor::U_CARET_COL, 99); // clamped into the line on restore
    editor::undo_restore(D, 0);
    EXPECT_EQ(std::vector<std::string>{"one"}, lines());
    EXPECT_EQ(3u, word(editor::W_CARET_COL));
}

TEST_F(EditorDoc, CopyGathersAtMost64KAndTheClipboardKeeps4K) {
    ASSERT_GT(wlib::clipboard_write("before", 6), 0);
    // The text is longer than both limits, so the clipboard's 4096 bytes are what can be seen of
    // the copy. The first copy has nothing selected and must leave "before" in place.
    load(std::string(70000, 'q'));
    editor::copy(D); // no selection
    EXPECT_EQ("before", clipboard());
    anchor(0, 0);
    caret(0, 70000);
    editor::copy(D);
    EXPECT_EQ(std::string(4096, 'q'), clipboard());

    load("ab\ncd\nef");
    anchor(0, 1);
    caret(2, 1);
    editor::copy(D);
    EXPECT_EQ("b\ncd\ne", clipboard());
    // Deleting what was just copied leaves "af" with the caret at column 1. Pasting "b\ncd\ne"
    // there must rebuild the three lines exactly.
    editor::delete_selection(D);
    editor::paste(D);
    EXPECT_EQ((std::vector<std::string>{"ab", "cd", "ef"}), lines());
    EXPECT_EQ(1u, word(editor::W_CHANGED));
}

TEST_F(EditorDoc, ScrollingBringsTheCaretIntoView) {
    editor::doc_set(D, editor::W_VISIBLE_ROWS, 10);
    editor::doc_set(D, editor::W_VISIBLE_COLS, 20);
    struct Case {
        u64 lines, first, caret_line, caret_col, want_first, first_col, want_first_col;
    };
    const Case cases[] = {
        {5, 0, 4, 0, 0, 0, 0},      {5, 3, 4, 0, 0, 0, 0},      {100, 0, 50, 0, 41, 0, 0},
        {100, 60, 50, 0, 50, 0, 0}, {100, 95, 99, 0, 90, 0, 0}, {100, 0, 0, 25, 0, 0, 6},
        {100, 0, 0, 3, 0, 10, 3},
    };
    for (const Case& c : cases) {
        std::string text;
        for (u64 i = 0; i < c.lines; ++i)
            text += std::string(30, 'w') + "\n";
        // The last line feed is left out, since it would add an empty line and shift the expected
        // limit of the scroll by one.
        editor::set_text(D, text.data(), text.size() - 1);
        editor::doc_set(D, editor::W_FIRST_LINE, c.first);
        editor::doc_set(D, editor::W_FIRST_COL, c.first_col);
        caret(c.caret_line, c.caret_col);
        editor::scroll_to_caret(D);
        EXPECT_EQ(c.want_first, word(editor::W_FIRST_LINE)) << c.lines << " " << c.caret_line;
        EXPECT_EQ(c.want_first_col, word(editor::W_FIRST_COL)) << c.caret_col;
    }
    // A widget document without its widget stays where it is.
    editor::set_text(editor::WIDGET_DOC, "a\nb", 3);
    editor::doc_set(editor::WIDGET_DOC, editor::W_CARET_LINE, 1);
    editor::scroll_to_caret(editor::WIDGET_DOC);
    EXPECT_EQ(0u, editor::doc_get(editor::WIDGET_DOC, editor::W_FIRST_LINE));
    EXPECT_EQ(0u, editor::doc_get(editor::WIDGET_DOC, editor::W_VISIBLE_ROWS)); // no such word
}

TEST_F(EditorDoc, TheGutterHoldsOneMoreDigitFromAThousandLines) {
    const u64 cw = editor::char_width(), pad = 10 * editor::view_scale();
    struct Case {
        u64 lines, language, digits;
    };
    // The gutter has room for at least three digits, and the fourth comes at 1000 lines. Language
    // 255 is the case with no gutter at all, where the padding goes as well.
    const Case cases[] = {{1, 0, 3}, {999, 1, 3}, {1000, 2, 4}, {9999, 0, 4}, {5, 255, 0}};
    for (const Case& c : cases) {
        const std::string text(c.lines - 1, '\n');
        editor::set_text(D, text.data(), text.size());
        editor::doc_set(D, editor::W_LANGUAGE, c.language);
        EXPECT_EQ(c.digits ? c.digits * cw + pad : 0, editor::view_gutter_width(0)) << c.lines;
    }
}

TEST_F(EditorDoc, ReadOnlyDocumentsTakeNoTypedText) {
    load("abc");
    editor::doc_set(D, editor::W_READ_ONLY, 1);
    editor::insert_text(D, "x", 1);
    EXPECT_EQ("abc", line(0));
    EXPECT_EQ(0u, word(editor::W_CHANGED));
}

// Moving text between lines needs the receiving line to grow; when it
// cannot, the edit is refused whole and the document stays as it was.
TEST_F(EditorDoc, EditsThatCannotGrowALineChangeNothing) {
    const std::string long_line(100, 'z');
    struct Case {
        const char* what;
        u64 caret_line, caret_col, anchor_line, anchor_col;
        std::function<void()> edit;
    };
    const Case cases[] = {
        {"split", 1, 1, 1, 1, [] { editor::split_line(D); }},
        {"join", 0, 0, 0, 0, [] { editor::join_lines(D, 0); }},
        {"delete over lines", 1, 1, 0, 1, [] { EXPECT_FALSE(editor::delete_selection(D)); }},
        {"type over lines", 1, 1, 0, 1, [] { editor::insert_text(D, "q", 1); }},
        {"type", 0, 1, 0, 1, [&] { editor::insert_text(D, long_line.data(), long_line.size()); }},
    };
    for (const Case& c : cases) {
        load("ab\n" + long_line + "\nc");
        caret(c.caret_line, c.caret_col);
        anchor(c.anchor_line, c.anchor_col);
        // Memory fails from here on, after the load and the caret are in place, so that the edit
        // alone is affected. The next load in the loop needs the default allocator back.
        editor::set_allocator([](u64) -> void* { return nullptr; });
        c.edit();
        editor::set_allocator(nullptr);
        EXPECT_EQ((std::vector<std::string>{"ab", long_line, "c"}), lines()) << c.what;
        EXPECT_EQ(c.caret_line, word(editor::W_CARET_LINE)) << c.what;
        EXPECT_EQ(c.caret_col, word(editor::W_CARET_COL)) << c.what;
    }
}

// ---- the model ---------------------------------------------------------------

// The allocator under test: refuses one request in `rate` (none while the
// rate is 0) and counts the refusals, so a step knows how many of its parts
// went without memory.
struct Flaky {
    std::mt19937 rng{99};
    // The rate is tested before a random number is drawn, so requests made while it is 0 leave the
    // random sequence where it was. With rate 8 about one request in eight is refused.
    u64 rate = 0, refusals = 0;
} g_flaky;
void* flaky_alloc(u64 n) {
    if (g_flaky.rate && g_flaky.rng() % g_flaky.rate == 0) {
        ++g_flaky.refusals;
        return nullptr;
    }
    return std::calloc(1, n);
}

using Pos = std::pair<u64, u64>; // line, byte column

// The lines a text loads as: LF ends a line, and a line's last CR goes.
// The lines of a text as a load makes them (a line's last CR dropped), or,
// with keep_cr, as a snapshot restores them.
std::vector<std::string> parse(const std::string& t, bool* cr = nullptr, bool keep_cr = false) {
    std::vector<std::string> out;
    std::size_t seg = 0;
    // The loop runs one step past the last byte so that the text after the last line feed is
    // stored as well. That makes "" one empty line and "a\n" two lines.
    for (std::size_t i = 0; i <= t.size(); ++i) {
        if (i < t.size() && t[i] != '\n') continue;
        std::string s = t.substr(seg, i - seg);
        if (!keep_cr && !s.empty() && s.back() == '\r') {
            s.pop_back();
            // The flag is set but not cleared here, so the caller must start it at false.
            if (cr) *cr = true;
        }
        out.push_back(s);
        seg = i + 1;
    }
    return out;
}

// The separator goes between lines and not after the last, so parse gives the same lines back,
// unless a line ends in CR and keep_cr is off.
std::string joined(const std::vector<std::string>& l, const char* eol = "\n") {
    std::string out;
    for (std::size_t i = 0; i < l.size(); ++i)
        out += (i ? eol : "") + l[i];
    return out;
}

// The oracle: a document as plain strings, edited by the editor's rules.
// Parts of an edit that need memory (taking out a selection over several
// lines, typing a segment, moving a split line's tail, joining a non-empty
// line) are refused where the bit of `refuse` for that part is set; a
// refused part changes nothing.
struct Model {
    // There is at least one line at all times: joins need a following line, and erasing a
    // selection keeps the line it starts on. The caret and the anchor are line indexes and byte
    // columns into these strings.
    std::vector<std::string> l{""};
    u64 cl = 0, cc = 0, al = 0, ac = 0, goal = editor::NO_GOAL;
    u64 refuse = 0;
    int parts = 0;

    // Asks about the next part and counts it whether it is refused or not. With refuse at binary
    // 10, the first part goes through and the second is refused. The order of these calls
    // therefore decides which bit belongs to which part.
    bool refused() { return refuse >> parts++ & 1; }
    bool has_sel() const { return cl != al || cc != ac; }
    void collapse() { al = cl, ac = cc; }
    // Pairs compare by line first and then by column, so the result is in text order whichever way
    // the selection was made.
    std::pair<Pos, Pos> span() const {
        const Pos c{cl, cc}, a{al, ac};
        return {std::min(c, a), std::max(c, a)};
    }
    std::string selected() const {
        const auto [s, e] = span();
        if (s.first == e.first) return l[s.first].substr(s.second, e.second - s.second);
        std::string out = l[s.first].substr(s.second);
        for (u64 r = s.first + 1; r < e.first; ++r)
            out += "\n" + l[r];
        return out + "\n" + l[e.first].substr(0, e.second);
    }
    // A selection within one line needs no memory and so is not a part. False means either that
    // nothing was selected or that the part was refused; type() asks has_sel() first to tell them
    // apart.
    bool erase_selection() {
        if (!has_sel()) return false;
        const auto [s, e] = span();
        if (s.first != e.first && refused()) return false;
        l[s.first] = l[s.first].substr(0, s.second) + l[e.first].substr(e.second);
        l.erase(l.begin() + std::ptrdiff_t(s.first) + 1, l.begin() + std::ptrdiff_t(e.first) + 1);
        cl = s.first, cc = s.second;
        collapse();
        return true;
    }
    void split() {
        // The limit is tested before memory, so a split refused at the limit is not counted as a
        // part. An empty tail needs no memory and is not counted either. The anchor is not moved,
        // which is left to the caller.
        if (l.size() + 1 >= editor::MAX_ROWS) return;
        const std::string tail = l[cl].substr(cc);
        if (!tail.empty() && refused()) return;
        l[cl].resize(cc);
        l.insert(l.begin() + std::ptrdiff_t(cl) + 1, tail);
        ++cl, cc = 0;
    }
    void type(const std::string& t) {
        if (has_sel() && !erase_selection()) return;
        std::size_t seg = 0;
        // Each non-empty segment is a part of its own, and a refused one does not stop the rest.
        // Typing "x\ny" at column 1 of "ab" with "x" refused still splits the line and gives "a"
        // and "yb".
        for (std::size_t i = 0; i <= t.size(); ++i) {
            if (i < t.size() && t[i] != '\n') continue;
            std::string s = t.substr(seg, i - seg);
            // Just the CR at the end of a segment goes: "p\rq" keeps its own, and a lone "\r"
            // becomes empty and asks for no memory.
            if (!s.empty() && s.back() == '\r') s.pop_back();
            if (!s.empty() && !refused()) {
                l[cl].insert(cc, s);
                cc += s.size();
            }
            seg = i + 1;
            if (i < t.size()) split();
        }
        collapse();
    }
    void join(u64 row) {
        if (row + 1 >= l.size() || (!l[row + 1].empty() && refused())) return;
        // The caret goes to the seam, so the column must be read before the next line is appended.
        // A refused join has returned by now and leaves the caret where it was.
        cl = row, cc = l[row].size();
        l[row] += l[row + 1];
        l.erase(l.begin() + std::ptrdiff_t(row) + 1);
    }
    // Word starts: a word byte after a non-word byte or the line start.
    bool word_start(const std::string& s, u64 i) const {
        return editor::is_word_byte(u8(s[i])) && (i == 0 || !editor::is_word_byte(u8(s[i - 1])));
    }
    void word_left() {
        if (cc == 0) {
            if (cl > 0) cc = l[--cl].size();
            return;
        }
        u64 i = cc;
        // The step back is in the condition, so the byte at the caret itself is not tested. From
        // column 5 of "foo  bar" it looks at 4 down to 0 and stops at 0.
        while (i > 0 && !word_start(l[cl], --i)) {
        }
        cc = i;
    }
    void word_right() {
        const std::string& s = l[cl];
        if (cc >= s.size()) {
            if (cl + 1 < l.size()) ++cl, cc = 0;
            return;
        }
        // The search starts one byte on, so a word start under the caret does not hold it in
        // place. Without another word in the line it ends at the line's end.
        u64 i = cc + 1;
        while (i < s.size() && !word_start(s, i))
            ++i;
        cc = i;
    }
    // Counts the bytes that are not UTF-8 continuation bytes, those of the form 10xxxxxx. The six
    // bytes of "ééé" give 3 columns.
    static u64 columns(const std::string& s, u64 bytes) {
        u64 n = 0;
        for (u64 i = 0; i < bytes; ++i)
            n += (u8(s[i]) & 0xC0) != 0x80;
        return n;
    }
    // The inverse of columns: it steps over a first byte and then its continuation bytes, and a
    // column past the end gives the line's size.
    static u64 byte_of(const std::string& s, u64 column) {
        u64 i = 0;
        for (u64 k = 0; k < column && i < s.size(); ++k)
            for (++i; i < s.size() && (u8(s[i]) & 0xC0) == 0x80; ++i) {
            }
        return i;
    }
    void vertical(bool up, u64 n) {
        // A goal once taken stays through later moves, and none of the model's other methods
        // clears it. In the random test the steps that place the caret do.
        if (goal == editor::NO_GOAL) goal = columns(l[cl], cc);
        // Lines are unsigned, so going up past the top is tested first; cl - n would wrap to a
        // huge line number.
        cl = up ? (n > cl ? 0 : cl - n) : std::min<u64>(cl + n, l.size() - 1);
        cc = byte_of(l[cl], goal);
    }
};

// How the document differs from the model, or "" when it does not; also
// checks the row table: every buffer holds its length in whole 64-byte
// steps, and the first row out of use is empty.
std::string differ(const Model& m) {
    std::string out;
    const u64 n = editor::doc_get(D, editor::W_LINE_COUNT);
    // When the line counts differ, same is false from the start, and the test of it in the loop
    // keeps m.l[r] from being read past the model's last line.
    bool same = n == m.l.size();
    for (u64 r = 0; r < n; ++r) {
        const u64 bytes = editor::line_get(D, r, editor::L_BYTES),
                  len = editor::line_get(D, r, editor::L_LENGTH),
                  cap = editor::line_get(D, r, editor::L_CAPACITY);
        if (len > cap || cap % 64 || (bytes == 0) != (cap == 0))
            out += "row " + std::to_string(r) + " len/cap " + std::to_string(len) + "/" +
                   std::to_string(cap) + "; ";
        same = same && m.l[r].size() == len &&
               (len == 0 || std::memcmp(m.l[r].data(), reinterpret_cast<const void*>(bytes), len) == 0);
    }
    if (editor::line_get(D, n, editor::L_BYTES) || editor::line_get(D, n, editor::L_CAPACITY))
        out += "row past the end in use; ";
    if (!same) out += "lines [" + joined(EditorDoc::lines(), "|") + "] want [" + joined(m.l, "|") + "]; ";
    const u64 w[] = {editor::W_CARET_LINE, editor::W_CARET_COL, editor::W_ANCHOR_LINE, editor::W_ANCHOR_COL,
                     editor::W_GOAL_COL};
    const u64 want[] = {m.cl, m.cc, m.al, m.ac, m.goal};
    for (int i = 0; i < 5; ++i)
        if (editor::doc_get(D, w[i]) != want[i])
            out += "word " + std::to_string(w[i]) + " " + std::to_string(editor::doc_get(D, w[i])) +
                   " want " + std::to_string(want[i]) + "; ";
    // The flattened text, in a buffer kept across steps.
    static std::string flat;
    // The buffer is made large enough by text_size and then cut to the bytes flatten wrote.
    flat.resize(editor::text_size(D));
    flat.resize(editor::flatten(D, flat.data(), flat.size()));
    if (same) {
        bool flat_same = true;
        std::size_t at = 0;
        // The loop stops at the first mismatch, so at is never past the end when compare is
        // called, which would throw. Bytes left over after the last line are caught by the check
        // of at below.
        for (std::size_t r = 0; flat_same && r < m.l.size(); ++r) {
            if (r && (at >= flat.size() || flat[at++] != '\n')) flat_same = false;
            flat_same = flat_same && flat.compare(at, m.l[r].size(), m.l[r]) == 0;
            at += m.l[r].size();
        }
        if (!flat_same || at != flat.size()) out += "flatten differs; ";
    }
    return out;
}

// Runs an edit on the document and on copies of the model, once for each
// way the memory refusals it met can fall on its parts, and keeps the copy
// that matches the document.
template <class Doc, class Edit> std::string settle(Model& m, Doc doc, Edit edit) {
    const u64 before = g_flaky.refusals;
    doc();
    const u64 refusals = g_flaky.refusals - before;
    if (refusals == 0) {
        Model c = m;
        c.refuse = 0, c.parts = 0;
        edit(c);
        const std::string d = differ(c);
        // The model moves on only when it matches, so a failed step is reported against the state
        // before it.
        if (d.empty()) m = std::move(c);
        return d;
    }
    Model all = m;
    // A run with nothing refused counts the parts the edit has, and so how many bits the masks
    // below need.
    all.refuse = 0, all.parts = 0;
    edit(all);
    const int parts = all.parts;
    if (refusals > u64(parts)) return "more refusals than parts";
    std::string first;
    for (u64 mask = 0; mask < (u64(1) << parts); ++mask) {
        // The document tells how many requests were refused but not which. With 2 parts and 1
        // refusal, the masks 01 and 10 are both tried.
        if (u64(__builtin_popcountll(mask)) != refusals) continue;
        Model c = m;
        c.refuse = mask, c.parts = 0;
        edit(c);
        // A refusal can end the edit early. Typing over a selection of several lines has two
        // parts, but with the first refused the second is never asked for, so mask 11 has a bit
        // left over and cannot be what happened.
        if (mask >> c.parts) continue; // refuses a part this outcome never met
        const std::string d = differ(c);
        if (d.empty()) {
            // Taking the first match is enough: differ compares the lines, the caret, the anchor
            // and the goal, so another outcome that also matches would be the same model.
            m = c;
            return "";
        }
        if (first.empty()) first = d;
    }
    return first.empty() ? "no outcome" : first;
}

TEST_F(EditorDoc, RandomEditsMatchAPlainModelEvenWhenMemoryFails) {
    // Fixed seeds here and in g_flaky make a failing step come back at the same rate and step
    // number.
    std::mt19937 rng(1234);
    const std::string pieces[] = {"a", "bc", "\xC3\xA9", "\xE2\x82\xAC", "\n", "x\ny", " ", "\r\n", "foo bar",
                                  "\r", "p\rq", "_9\n\nz", "if (a) {",
                                  // longer than a line's first buffer, so lines grow and move
                                  "the quick brown fox jumps over the lazy dog, and back to its den"};
    // The instance's copy buffer is made on the first copy and kept: made
    // here, before memory starts failing.
    load("x");
    // The copy needs something selected. It also leaves "x" on the clipboard, so a paste step that
    // comes before the first copy step has text to insert.
    anchor(0, 1);
    editor::copy(D);
    load("");
    editor::doc_set(D, editor::W_GOAL_COL, editor::NO_GOAL);
    editor::set_allocator(flaky_alloc);

    struct Snap {
        std::string text;
        u64 line, col;
    };
    // The expected undo snapshots: count of them are in use, and pos is the place the next one
    // goes to.
    std::vector<Snap> slots(editor::UNDO_SLOTS);
    u64 count = 0, pos = 0;
    Model m;
    const auto pick = [&](u64 n) { return u64(rng() % n); };
    const auto place = [&](u64& line, u64& col) {
        line = pick(m.l.size());
        // Picks a character column, the line end included, and turns it into bytes, so a position
        // never falls inside a UTF-8 character.
        col = Model::byte_of(m.l[line], pick(Model::columns(m.l[line], m.l[line].size()) + 1));
    };
    struct Round {
        int steps;
        u64 rate;
    };
    // First no request fails, then about one in eight, then about one in two. The document, the
    // model and the snapshots carry over from round to round.
    const Round rounds[] = {{4000, 0}, {4000, 8}, {2000, 2}};
    for (const Round& round : rounds) {
        g_flaky.rate = round.rate;
        for (int step = 0; step < round.steps; ++step) {
            SCOPED_TRACE("rate " + std::to_string(round.rate) + " step " + std::to_string(step));
            const u64 op = pick(20);
            const u64 before = g_flaky.refusals;
            std::string bad;
            if (op <= 5) {
                const std::string& p = pieces[pick(std::size(pieces))];
                bad = settle(
                    m, [&] { editor::insert_text(D, p.data(), p.size()); }, [&](Model& c) { c.type(p); });
            } else if (op <= 7) {
                place(m.cl, m.cc);
                if (pick(2))
                    place(m.al, m.ac);
                else
                    m.collapse();
                m.goal = editor::NO_GOAL;
                caret(m.cl, m.cc);
                anchor(m.al, m.ac);
                editor::doc_set(D, editor::W_GOAL_COL, editor::NO_GOAL);
                bad = differ(m);
            } else if (op == 8) {
                bool said = false, want = m.has_sel();
                bad = settle(
                    m, [&] { said = editor::delete_selection(D); }, [&](Model& c) { c.erase_selection(); });
                // The answer must be true exactly when no memory was refused. It is not judged
                // when there was no selection, since false is then the right answer as well.
                if (want && said != (g_flaky.refusals == before)) bad += "delete_selection answered wrong";
            } else if (op == 9) {
                bad = settle(
                    m,
                    [&] {
                        editor::split_line(D);
                        // Splitting moves the caret and not the anchor, so both sides collapse
                        // afterwards. Otherwise the step would leave a selection behind.
                        editor::collapse_selection(D);
                    },
                    [](Model& c) {
                        c.split();
                        c.collapse();
                    });
            } else if (op == 10) {
                // The range includes the last row, which has no line to join, and one row past the
                // end. Both must change nothing.
                const u64 row = pick(m.l.size() + 1);
                bad = settle(
                    m,
                    [&] {
                        editor::join_lines(D, row);
                        editor::collapse_selection(D);
                    },
                    [&](Model& c) {
                        c.join(row);
                        c.collapse();
                    });
            } else if (op <= 12) {
                // Word moves and the vertical moves below leave the anchor behind, so they also
                // make selections for the later steps to delete, copy or type over.
                if (op == 11) {
                    editor::word_left(D);
                    m.word_left();
                } else {
                    editor::word_right(D);
                    m.word_right();
                }
                bad = differ(m);
            } else if (op <= 14) {
                const bool up = pick(2);
                const u64 n = 1 + pick(3);
                editor::move_vertical(D, up, n);
                m.vertical(up, n);
                bad = differ(m);
            } else if (op == 15) {
                // The marker shows whether the copy wrote anything: with no selection it must
                // still be there.
                ASSERT_GT(wlib::clipboard_write("-", 1), 0);
                editor::copy(D);
                const std::string want = m.has_sel() ? m.selected().substr(0, 4096) : "-";
                if (clipboard() != want) bad = "clipboard [" + clipboard() + "] want [" + want + "]";
            } else if (op == 16) {
                const std::string text = clipboard();
                ASSERT_FALSE(text.empty());
                // A long paste has too many ways to fail part-way to try each.
                Model probe = m;
                probe.type(text);
                // Ten parts already allow up to 1024 masks, each with its own copy of the model.
                // Above that the paste runs without failures, and the round's rate is put back
                // after it.
                if (probe.parts > 10) g_flaky.rate = 0;
                bad = settle(
                    m, [] { editor::paste(D); }, [&](Model& c) { c.type(text); });
                g_flaky.rate = round.rate;
            } else if (op == 17) {
                editor::undo_push(D);
                u64 p = std::min<u64>(pos, editor::UNDO_SLOTS);
                // Snapshots at and above the position go even if the new one then fails. With pos
                // 3 and count 7, a push gives 4 and 4, and a refused one gives 3 and 3.
                count = p;
                if (p == editor::UNDO_SLOTS) {
                    std::rotate(slots.begin(), slots.begin() + 1, slots.end());
                    // When all slots are full the oldest is gone before memory is asked for, so a
                    // refused push leaves 15 snapshots and the position at 15.
                    count = pos = p = editor::UNDO_SLOTS - 1;
                }
                if (g_flaky.refusals == before) {
                    slots[p] = {joined(m.l), m.cl, m.cc};
                    count = pos = p + 1;
                }
                for (u64 s = 0; s < count; ++s) {
                    const auto* t = reinterpret_cast<const char*>(editor::undo_get(D, s, editor::U_TEXT));
                    if (std::string(t, editor::undo_get(D, s, editor::U_LENGTH)) != slots[s].text)
                        bad += "slot " + std::to_string(s) + " differs; ";
                }
            } else if (op == 18 || op == 19) {
                // A restore of a snapshot (then the undo position moves to
                // it, as the undo command does) or a load of the text with
                // LF or CR LF ends: without memory for a line, nothing of
                // the document changes and the call says so.
                const bool restore = op == 18;
                // Without a snapshot there is nothing to restore, and pick(0) would divide by
                // zero.
                if (restore && count == 0) continue;
                const u64 s = pick(restore ? count : 1);
                const bool crlf = pick(2);
                bool cr = false, cut = false, done = false;
                const u64 cr_before = editor::doc_get(D, editor::W_CR_SEEN);
                const std::string text = restore ? slots[s].text : joined(m.l, crlf ? "\r\n" : "\n");
                // A restore keeps a CR at a line's end. Such a line comes about when "p\rq" is
                // typed and later split before the "q".
                const std::vector<std::string> want = parse(text, &cr, restore);
                if (restore) {
                    cr = cr_before != 0;
                    done = editor::undo_restore(D, s);
                    if (done) editor::doc_set(D, editor::W_UNDO_POS, pos = s);
                } else {
                    const editor::LoadResult r = editor::set_text(D, text.data(), text.size());
                    done = r != editor::LOAD_NO_MEMORY;
                    cut = r == editor::LOAD_CUT;
                }
                if (done != (g_flaky.refusals == before))
                    bad = "the answer does not tell whether memory failed";
                if (!done) {
                    // The model was not touched in this branch, so comparing with it shows that
                    // the failed call left the lines, caret, anchor and goal alone.
                    bad += differ(m);
                    if (editor::doc_get(D, editor::W_CR_SEEN) != cr_before) bad += " CR seen changed";
                } else {
                    const std::vector<std::string> got = lines();
                    if (cut || got != want)
                        bad += "loaded [" + joined(got, "|") + "] want [" + joined(want, "|") + "]";
                    if (editor::doc_get(D, editor::W_CR_SEEN) != cr) bad += " CR seen wrong";
                    m.l = got;
                    // A restore brings back the caret saved with the snapshot, kept within the
                    // lines, while a load puts it at the start of the text. Either way no
                    // selection remains.
                    m.cl = restore ? std::min<u64>(slots[s].line, got.size() - 1) : 0;
                    m.cc = restore ? std::min<u64>(slots[s].col, got[m.cl].size()) : 0;
                    m.collapse();
                    bad += differ(m);
                }
            }
            // An ASSERT, because once the two sides differ each later step would fail as well. The
            // undo count and position are compared after each step that gets here, whatever its
            // kind.
            ASSERT_EQ("", bad) << "op " << op;
            ASSERT_EQ(count, word(editor::W_UNDO_COUNT));
            ASSERT_EQ(pos, word(editor::W_UNDO_POS));
        }
    }
    EXPECT_GT(g_flaky.refusals, 100u); // memory did fail, often
    g_flaky.rate = 0;
}

} // namespace
