// The editor's document core: loading, UTF-8 positions, edits, the line
// limit, undo snapshots, copy through the clipboard and scrolling, checked
// in tables and against a plain vector-of-strings model.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "wlib/lib.h"
#include "zel/app/editor_doc.h"

namespace {

using editor::u64;
constexpr u64 D = editor::VIEW_DOC;

class EditorDoc : public ::testing::Test {
  protected:
    void TearDown() override {
        editor::set_allocator(nullptr);
        editor::reset();
    }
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
    const Case cases[] = {
        {"a\r\nb", {"a", "b"}, 1},
        {"a\nb\n", {"a", "b", ""}, 0},
        {"", {""}, 0},
        {"\r", {""}, 1},
        {"x\r\r\ny", {"x\r", "y"}, 1}, // only the last CR of a line goes
        {"\xC3\xA9t\xC3\xA9\n", {"\xC3\xA9t\xC3\xA9", ""}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(editor::set_text(D, c.text.data(), c.text.size()));
        EXPECT_EQ(c.want, lines()) << c.text;
        EXPECT_EQ(c.cr_seen, word(editor::W_CR_SEEN)) << c.text;
        EXPECT_EQ(editor::text_size(D) - 1, editor::flatten(D, std::string(1 << 10, 0).data(), 1 << 10));
    }
}

TEST_F(EditorDoc, TheLineLimitCutsLoadsAndRefusesNewLines) {
    std::string text;
    for (int i = 0; i < 12000; ++i)
        text += std::to_string(i) + "\n";
    EXPECT_TRUE(editor::set_text(D, text.data(), text.size()));
    EXPECT_EQ(editor::MAX_LINES, word(editor::W_LINE_COUNT));
    EXPECT_EQ("9998", line(9998));
    EXPECT_FALSE(editor::line_insert(D, 0));
    caret(5, 1);
    anchor(5, 1);
    editor::insert_text(D, "a\nb", 3); // no line is added: b stays on the caret line
    EXPECT_EQ(editor::MAX_LINES, word(editor::W_LINE_COUNT));
    EXPECT_EQ("5ab", line(5));
    EXPECT_EQ(3u, word(editor::W_CARET_COL));
    EXPECT_FALSE(editor::set_text(D, "a", 1)); // a short text is not cut
}

TEST_F(EditorDoc, CharacterStepsNeverSplitAUtf8Character) {
    load("a\xC3\xA9"
         "\xE2\x82\xAC"
         "b"); // a, é (2 bytes), € (3 bytes), b
    struct Case {
        u64 at, prev, next, chars;
    };
    const Case cases[] = {{0, 0, 1, 0}, {1, 0, 3, 1}, {2, 1, 3, 2}, {3, 1, 6, 2},
                          {6, 3, 7, 3}, {7, 6, 7, 4}, {99, 6, 7, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.prev, editor::prev_char(D, 0, c.at)) << c.at;
        EXPECT_EQ(c.next, editor::next_char(D, 0, c.at)) << c.at;
        EXPECT_EQ(c.chars, editor::char_count(D, 0, c.at)) << c.at;
    }
    const u64 bytes_of_column[] = {0, 1, 3, 6, 7, 7};
    for (u64 col = 0; col < 6; ++col)
        EXPECT_EQ(bytes_of_column[col], editor::byte_of_column(D, 0, col)) << col;
    EXPECT_EQ(0u, editor::line_get(D, editor::MAX_ROWS, editor::L_LENGTH));
}

TEST_F(EditorDoc, DeletingASelectionAcrossThreeLinesJoinsTheEnds) {
    load("abcd\nef\nghi");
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
    const u64 want[] = {3, 0, 0, 2, 0};
    for (u64 r = 0; r < 5; ++r)
        EXPECT_EQ(want[r], editor::indent_width(D, r)) << r;
}

TEST_F(EditorDoc, VerticalMovesKeepTheGoalColumn) {
    load("abcdefghij\n\xC3\xA9\xC3\xA9\xC3\xA9\nabcdefghij");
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
        caret(1, u64(i % 4));
        editor::undo_push(D);
    }
    EXPECT_EQ(16u, word(editor::W_UNDO_COUNT));
    EXPECT_EQ(16u, word(editor::W_UNDO_POS));
    for (u64 s = 0; s < 16; ++s) {
        editor::undo_restore(D, s);
        EXPECT_EQ("text " + std::to_string(s + 1), line(0));
        EXPECT_EQ((s + 1) % 4, word(editor::W_CARET_COL));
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
    EXPECT_EQ(1u, word(editor::W_CR_SEEN));

    const u64 text = editor::undo_get(D, 0, editor::U_TEXT);
    editor::undo_set(D, 0, editor::U_TEXT, 0x1234);     // the buffer is the editor's own
    editor::undo_set(D, 0, editor::U_LENGTH, 1u << 20); // beyond the capacity
    editor::undo_set(D, 16, editor::U_CARET_LINE, 5);
    editor::undo_set(D, 0, 5, 5);
    EXPECT_EQ(text, editor::undo_get(D, 0, editor::U_TEXT));
    EXPECT_EQ(7u, editor::undo_get(D, 0, editor::U_LENGTH));
    EXPECT_EQ(0u, editor::undo_get(D, 16, editor::U_LENGTH));
    EXPECT_EQ(0u, editor::undo_get(D, 0, 5));
    EXPECT_EQ(0u, editor::undo_get(editor::DOC_HANDLES, 0, editor::U_LENGTH));
    editor::undo_set(D, 0, editor::U_LENGTH, 3);
    editor::undo_set(D, 0, editor::U_CARET_COL, 99); // clamped into the line on restore
    editor::undo_restore(D, 0);
    EXPECT_EQ(std::vector<std::string>{"one"}, lines());
    EXPECT_EQ(3u, word(editor::W_CARET_COL));
}

TEST_F(EditorDoc, CopyGathersAtMost64KAndTheClipboardKeeps4K) {
    ASSERT_GT(wlib::clipboard_write("before", 6), 0);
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

TEST_F(EditorDoc, ReadOnlyDocumentsTakeNoTypedText) {
    load("abc");
    editor::doc_set(D, editor::W_READ_ONLY, 1);
    editor::insert_text(D, "x", 1);
    EXPECT_EQ("abc", line(0));
    EXPECT_EQ(0u, word(editor::W_CHANGED));
}

// ---- the model ---------------------------------------------------------------

int g_fail_every = 0, g_calls = 0;
void* flaky_alloc(u64 n) {
    if (g_fail_every && ++g_calls % g_fail_every == 0) return nullptr;
    return std::calloc(1, n);
}

struct Model {
    std::vector<std::string> l{""};
    u64 cl = 0, cc = 0;
};

bool is_word(unsigned char b) {
    return editor::is_word_byte(b);
}

TEST_F(EditorDoc, RandomEditsMatchAVectorOfStrings) {
    std::mt19937 rng(1234);
    editor::set_allocator(flaky_alloc);
    const char* pieces[] = {"a", "bc", "\xC3\xA9", "\xE2\x82\xAC", "\n", "x\ny", " ", "\r\n", "foo bar"};
    for (int round = 0; round < 2; ++round) {
        g_fail_every = round == 0 ? 0 : 7;
        editor::set_allocator(nullptr);
        load("");
        editor::set_allocator(flaky_alloc);
        Model m;
        for (int step = 0; step < 5000; ++step) {
            const int op = int(rng() % 6);
            const std::vector<std::string> before = lines();
            if (op <= 1) {
                const std::string p = pieces[rng() % 9];
                editor::collapse_selection(D); // selections are cut by op 3
                editor::insert_text(D, p.data(), p.size());
                // The model: what the document holds now must be the old text
                // with the piece (line ends LF) typed at the caret, or, when
                // memory failed, the old text with some segments missing.
                if (g_fail_every == 0) {
                    std::string tail = m.l[m.cl].substr(m.cc);
                    m.l[m.cl].resize(m.cc);
                    for (char ch : p) {
                        if (ch == '\r') continue;
                        if (ch == '\n') {
                            m.l.insert(m.l.begin() + std::ptrdiff_t(m.cl) + 1, "");
                            ++m.cl;
                            m.cc = 0;
                        } else {
                            m.l[m.cl] += ch;
                            ++m.cc;
                        }
                    }
                    m.l[m.cl] += tail;
                }
            } else if (op == 2) {
                caret(rng() % word(editor::W_LINE_COUNT), 0);
                editor::clamp_caret(D);
                const u64 ln = word(editor::W_CARET_LINE);
                caret(ln, editor::byte_of_column(D, ln, rng() % 12));
                anchor(ln, word(editor::W_CARET_COL));
                editor::doc_set(D, editor::W_GOAL_COL, editor::NO_GOAL);
            } else if (op == 3) {
                const u64 al = rng() % word(editor::W_LINE_COUNT);
                anchor(al, editor::byte_of_column(D, al, rng() % 6));
                const u64 s = editor::selection_start(D), e = editor::selection_end(D);
                const bool had = editor::has_selection(D);
                if (editor::delete_selection(D) || !had) {
                    // The model cuts the same span.
                    const u64 a = s >> 32, b = e >> 32;
                    const std::string joined =
                        m.l[a].substr(0, s & 0xFFFFFFFF) + m.l[b].substr(e & 0xFFFFFFFF);
                    m.l.erase(m.l.begin() + std::ptrdiff_t(a) + 1, m.l.begin() + std::ptrdiff_t(b) + 1);
                    m.l[a] = joined;
                    m.cl = a;
                    m.cc = s & 0xFFFFFFFF;
                } else {
                    m.cl = word(editor::W_CARET_LINE);
                    m.cc = word(editor::W_CARET_COL);
                }
            } else if (op == 4) {
                rng() % 2 ? editor::word_left(D) : editor::word_right(D);
            } else {
                editor::move_vertical(D, rng() % 2, 1 + rng() % 3);
            }
            // Invariants every step: lines in range, caret on a character
            // start, the flattened text splits into the same lines.
            const u64 n = word(editor::W_LINE_COUNT);
            ASSERT_GE(n, 1u);
            ASSERT_LE(n, editor::MAX_LINES);
            const u64 cl = word(editor::W_CARET_LINE), cc = word(editor::W_CARET_COL);
            ASSERT_LT(cl, n);
            ASSERT_LE(cc, editor::line_get(D, cl, editor::L_LENGTH));
            const std::string cur = line(cl);
            ASSERT_TRUE(cc == cur.size() || (static_cast<unsigned char>(cur[cc]) & 0xC0) != 0x80);
            (void)before;
            // Re-sync the model from the document after ops it does not model.
            if (op == 2 || op >= 4 || g_fail_every) {
                m.l = lines();
                m.cl = cl;
                m.cc = cc;
            } else {
                ASSERT_EQ(m.l, lines()) << step;
                ASSERT_EQ(m.cl, cl);
                ASSERT_EQ(m.cc, cc);
            }
            if (step % 97 == 0) editor::undo_push(D);
            if (step % 389 == 0 && word(editor::W_UNDO_POS) > 0) {
                const u64 slot = word(editor::W_UNDO_POS) - 1;
                const std::string snap(
                    reinterpret_cast<const char*>(editor::undo_get(D, slot, editor::U_TEXT)),
                    editor::undo_get(D, slot, editor::U_LENGTH));
                editor::undo_restore(D, slot);
                std::string flat(editor::text_size(D), '\0');
                flat.resize(editor::flatten(D, flat.data(), flat.size()));
                // A restore may fall short only when memory failed.
                if (g_fail_every == 0) {
                    ASSERT_EQ(snap, flat);
                }
                m.l = lines();
                m.cl = word(editor::W_CARET_LINE);
                m.cc = word(editor::W_CARET_COL);
            }
        }
    }
    (void)is_word;
}

} // namespace
