// The single-line edit buffer: capacity, character boundaries, selection,
// composition and the clipboard helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zel/text/edit.h"

namespace {

struct Buf {
    std::uint8_t bytes[32] = {};
    edit::EditBuffer b;
    Buf(const char* text, std::size_t capacity = 32) {
        edit::clear(&b);
        edit::init(&b, bytes, capacity);
        std::size_t n = std::strlen(text);
        std::memcpy(bytes, text, n < sizeof bytes ? n : sizeof bytes);
        edit::set_length(&b, n);
    }
    std::string text() const { return std::string(reinterpret_cast<const char*>(bytes), edit::length(&b)); }
};

const std::uint8_t* u(const char* s) {
    return reinterpret_cast<const std::uint8_t*>(s);
}

TEST(Edit, CapacityAndSetLength) {
    Buf f("abcdefgh", 10);
    edit::end(&f.b, false);
    EXPECT_FALSE(edit::insert(&f.b, u("xyz"), 3));
    EXPECT_EQ(f.text(), "abcdefgh");
    EXPECT_EQ(edit::caret(&f.b), 8u);
    EXPECT_TRUE(edit::insert(&f.b, u("xy"), 2));
    EXPECT_EQ(f.text(), "abcdefghxy");
    edit::set_length(&f.b, 50);
    EXPECT_EQ(edit::length(&f.b), 10u);
}

// Bound without clear first, as a buffer declared and bound at once: init
// alone leaves nothing of what the memory held (a stray secret flag made
// copy answer nothing).
TEST(Edit, InitSetsEveryField) {
    std::uint8_t bytes[8] = {'a', 'b'};
    edit::EditBuffer b;
    std::memset(static_cast<void*>(&b), 0x01, sizeof b);
    edit::init(&b, bytes, sizeof bytes);
    edit::set_length(&b, 2);
    EXPECT_FALSE(edit::is_secret(&b));
    EXPECT_FALSE(edit::has_composition(&b));
    edit::select_all(&b);
    std::uint8_t out[8];
    EXPECT_EQ(edit::copy(&b, out, sizeof out), 2u);
}

TEST(Edit, CharacterBoundaries) {
    Buf f("\xC3\xA9");
    edit::set_selection(&f.b, 2, 2);
    EXPECT_EQ(edit::caret(&f.b), 2u);
    edit::set_selection(&f.b, 1, 1);
    EXPECT_EQ(edit::caret(&f.b), 0u);

    Buf g("a\xC3\xA9");
    edit::end(&g.b, false);
    EXPECT_TRUE(edit::backspace(&g.b));
    EXPECT_EQ(g.text(), "a");
    Buf h("a\xC3\xA9");
    edit::move_caret(&h.b, 1, false);
    EXPECT_TRUE(edit::delete_forward(&h.b));
    EXPECT_EQ(h.text(), "a");
    EXPECT_FALSE(edit::delete_forward(&h.b));
    edit::home(&h.b, false);
    EXPECT_FALSE(edit::backspace(&h.b));

    Buf k("\xE2\x82\xAC"
          "b");
    EXPECT_EQ(edit::next_boundary(&k.b, 0), 3u);
    EXPECT_EQ(edit::prev_boundary(&k.b, 3), 0u);
    EXPECT_EQ(edit::prev_boundary(&k.b, 0), 0u);
    EXPECT_EQ(edit::next_boundary(&k.b, 4), 4u);
    EXPECT_EQ(edit::snap(&k.b, 2), 0u);
    EXPECT_EQ(edit::snap(&k.b, 99), 4u);
}

// Bytes that are no whole character join the text beside them: a lead
// typed before a stray continuation byte, or a deletion that brings the
// two together, makes one character of both. The caret goes past it,
// never inside.
TEST(Edit, EditsThatJoinBytesKeepTheCaretOnACharacterStart) {
    Buf f("\xAB");
    edit::home(&f.b, false);
    ASSERT_TRUE(edit::insert(&f.b, u("\xF1"), 1));
    EXPECT_EQ(f.text(), "\xF1\xAB");
    EXPECT_EQ(edit::caret(&f.b), 2u);
    EXPECT_TRUE(edit::is_char_start(&f.b, edit::caret(&f.b)));

    Buf g("\xF1x\xAB");
    ASSERT_TRUE(edit::delete_range(&g.b, 1, 2));
    EXPECT_EQ(g.text(), "\xF1\xAB");
    EXPECT_EQ(edit::caret(&g.b), 2u);
    EXPECT_EQ(edit::anchor(&g.b), 2u);
}

// Text that is not UTF-8 (here Latin-1) has its characters as the strict
// decoder reads them: a stray continuation byte is one character.
TEST(Edit, StrayContinuationBytesAreCharacters) {
    Buf f("\xA3"
          "5"); // "£5" in Latin-1
    for (const char* c : {"x", "y", "z"})
        ASSERT_TRUE(edit::insert(&f.b, u(c), 1));
    EXPECT_EQ(f.text(), "xyz\xA3"
                        "5");
    EXPECT_EQ(edit::caret(&f.b), 3u);
    // Boundaries: an é, a stray continuation byte, a euro sign, another
    // stray byte, a three-byte form cut short and a q.
    Buf g("\xC3\xA9\xA9\xE2\x82\xAC\x80\xE2\x82q");
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i <= edit::length(&g.b); i = edit::next_boundary(&g.b, i)) {
        starts.push_back(i);
        if (i == edit::length(&g.b)) break;
    }
    EXPECT_EQ(starts, (std::vector<std::size_t>{0, 2, 3, 6, 7, 9, 10}));
    EXPECT_EQ(edit::prev_boundary(&g.b, 3), 2u);
    EXPECT_EQ(edit::prev_boundary(&g.b, 7), 6u);
    EXPECT_EQ(edit::snap(&g.b, 1), 0u);
    EXPECT_EQ(edit::snap(&g.b, 5), 3u);
    EXPECT_EQ(edit::snap(&g.b, 8), 7u);
    edit::move_caret(&g.b, 2, false);
    edit::move_right(&g.b, false);
    EXPECT_EQ(edit::caret(&g.b), 3u);
    EXPECT_TRUE(edit::backspace(&g.b));
    EXPECT_EQ(g.text(), "\xC3\xA9\xE2\x82\xAC\x80\xE2\x82q");
}

TEST(Edit, SelectionMoves) {
    Buf f("abcdef");
    edit::set_selection(&f.b, 4, 2);
    edit::move_left(&f.b, false);
    EXPECT_EQ(edit::caret(&f.b), 2u);
    EXPECT_EQ(edit::anchor(&f.b), 2u);
    edit::set_selection(&f.b, 2, 4);
    edit::move_right(&f.b, false);
    EXPECT_EQ(edit::caret(&f.b), 4u);
    edit::move_right(&f.b, true);
    EXPECT_EQ(edit::caret(&f.b), 5u);
    EXPECT_EQ(edit::anchor(&f.b), 4u);
    edit::select_all(&f.b);
    EXPECT_EQ(edit::sel_start(&f.b), 0u);
    EXPECT_EQ(edit::sel_end(&f.b), 6u);
    EXPECT_TRUE(edit::insert(&f.b, u("Z"), 1));
    EXPECT_EQ(f.text(), "Z");
}

TEST(Edit, CompositionFollowsEdits) {
    auto with_comp = [](std::size_t at) {
        Buf f("abcdef");
        f.b.comp_start = 2;
        f.b.comp_end = 4;
        edit::move_caret(&f.b, at, false);
        EXPECT_TRUE(edit::insert(&f.b, u("X"), 1));
        return std::pair<std::size_t, std::size_t>(edit::comp_start(&f.b), edit::comp_end(&f.b));
    };
    EXPECT_EQ(with_comp(2), (std::pair<std::size_t, std::size_t>(0, 0))); // at its start: cleared
    EXPECT_EQ(with_comp(4), (std::pair<std::size_t, std::size_t>(2, 4))); // at its end: kept
    EXPECT_EQ(with_comp(1), (std::pair<std::size_t, std::size_t>(3, 5))); // before: shifted
}

TEST(Edit, CopyAndCutKeepEveryByte) {
    std::uint8_t out[8];
    // A short output: cut removes exactly what it copied, the rest stays.
    Buf f("abcdefgh");
    edit::set_selection(&f.b, 7, 1);
    EXPECT_EQ(edit::cut(&f.b, out, 4), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "bcde");
    EXPECT_EQ(f.text(), "afgh");
    EXPECT_EQ(edit::caret(&f.b), 1u);
    // Neither copy nor cut splits a character: "é€" with room for 4 bytes takes the é only.
    Buf g("\xC3\xA9\xE2\x82\xAC!");
    edit::set_selection(&g.b, 0, 5);
    EXPECT_EQ(edit::copy(&g.b, out, 4), 2u);
    EXPECT_EQ(edit::cut(&g.b, out, 4), 2u);
    EXPECT_EQ(g.text(), "\xE2\x82\xAC!");
    // No room for even the first character: nothing copied, nothing deleted.
    Buf h("\xE2\x82\xAC");
    edit::select_all(&h.b);
    EXPECT_EQ(edit::cut(&h.b, out, 2), 0u);
    EXPECT_EQ(h.text(), "\xE2\x82\xAC");
    // Enough room: the whole selection.
    Buf k("abc");
    edit::select_all(&k.b);
    EXPECT_EQ(edit::cut(&k.b, out, 8), 3u);
    EXPECT_EQ(k.text(), "");
    // A selection that starts inside a character (its fields set
    // directly): cut removes exactly the bytes it copied.
    Buf m("a\xC3\xA9"
          "bc");
    m.b.caret = 2;
    m.b.anchor = 4;
    const std::string before = m.text();
    const std::size_t got = edit::cut(&m.b, out, 8);
    ASSERT_GT(got, 0u);
    const std::string copied(reinterpret_cast<char*>(out), got);
    const std::size_t at = before.find(copied);
    ASSERT_NE(std::string::npos, at);
    EXPECT_EQ(before.substr(0, at) + before.substr(at + got), m.text());
    EXPECT_EQ(copied, "\xC3\xA9"
                      "b");
    // Secret text gives nothing and loses nothing.
    Buf s("secret");
    edit::set_secret(&s.b, true);
    edit::select_all(&s.b);
    EXPECT_EQ(edit::copy(&s.b, out, 8), 0u);
    EXPECT_EQ(edit::cut(&s.b, out, 8), 0u);
    EXPECT_EQ(s.text(), "secret");
    // No selection.
    Buf n("abc");
    EXPECT_EQ(edit::copy(&n.b, out, 8), 0u);
}

TEST(Edit, MeasurePrefixSnapsAndSkipsEmpty) {
    struct Measure {
        edit::TextRunMeasure head;
        std::size_t last_n = 99;
    } m;
    m.head.fn = [](const void* ctx, const std::uint8_t*, std::size_t n, edit::TextRunMeasure* self) {
        reinterpret_cast<Measure*>(self)->last_n = n;
        return double(n) * *static_cast<const double*>(ctx);
    };
    double scale = 2.5;
    Buf f("a\xC3\xA9");
    EXPECT_EQ(edit::measure_prefix(&f.b, 2, &m.head, &scale), 2.5);
    EXPECT_EQ(m.last_n, 1u);
    m.last_n = 99;
    EXPECT_EQ(edit::measure_prefix(&f.b, 0, &m.head, &scale), 0.0);
    EXPECT_EQ(m.last_n, 99u);
}

} // namespace
