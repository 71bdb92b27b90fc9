// Text fields of a toolkit window without painting: the field table, texts
// cut where a character ends, the keys of a focused field (Enter's result,
// editing, copy, cut and paste through the system clipboard).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "wlib/lib.h"
#include "zel/app/app.h"
#include "zel/app/zel.h"
#include "zel/app/zel_internal.h"

namespace {

constexpr std::uint64_t SELECT_ALL = 1, COPY = 3, CUT = 24, PASTE = 22, ENTER = 13;

class Fields : public ::testing::Test {
  protected:
    void TearDown() override {
        app::disarm_edit();
        zel::reset();
    }
    static void put_clipboard(const std::string& s) {
        ASSERT_EQ(std::int64_t(s.size()), wlib::clipboard_write(s.data(), s.size()));
    }
    static std::string clipboard() {
        char buf[512];
        const std::int64_t n = wlib::clipboard_read(buf, sizeof buf);
        return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
    }
    // Sets a field's text and answers its index.
    static std::uint64_t field(std::uint32_t key, const char* text) {
        zel::set_field_text(key, text);
        return zel::field_by_key(key);
    }
};

TEST_F(Fields, TheTableKeepsTwentyFourFieldsByKey) {
    for (std::uint32_t k = 1; k <= zel::MAX_FIELDS; ++k)
        zel::set_field_text(100 + k, "x");
    zel::set_field_text(999, "the 25th");
    EXPECT_EQ(zel::MAX_FIELDS, zel::live().field_count);
    EXPECT_EQ(zel::NONE, zel::field_by_key(999));
    EXPECT_EQ(3u, zel::field_by_key(104));
    // A known key is set again, not added.
    zel::set_field_text(104, "again");
    EXPECT_STREQ("again", zel::field_text(3));
    EXPECT_EQ(5u, zel::live().field_caret[3]);
    EXPECT_EQ(nullptr, zel::field_text(zel::MAX_FIELDS));
    // No field is shown by a node until the builder binds one.
    EXPECT_EQ(zel::NONE, zel::field_of_node(0));
    zel::live().field_node[7] = 12;
    EXPECT_EQ(7u, zel::field_of_node(12));
    EXPECT_EQ(zel::NONE, zel::field_of_node(zel::NONE));
}

TEST_F(Fields, TextsAreCutWhereACharacterEnds) {
    const std::string head(254, 'a');
    const std::uint64_t i = field(7, (head + "\xC3\xA9"
                                             "tail")
                                         .c_str());
    EXPECT_EQ(head, zel::field_text(i)); // the two-byte character would end at byte 256
    EXPECT_EQ(254u, zel::live().field_caret[i]);
    const std::string fits(253, 'b');
    field(7, (fits + "\xC3\xA9"
                     "tail")
                 .c_str());
    EXPECT_EQ(fits + "\xC3\xA9", zel::field_text(i));
    field(7, std::string(400, 'c').c_str());
    EXPECT_EQ(255u, std::strlen(zel::field_text(i)));
    field(7, nullptr);
    EXPECT_STREQ("", zel::field_text(i));
}

TEST_F(Fields, EnterReturnsTheFieldKeyAndEditsNothing) {
    const std::uint64_t i = field(42, "abc");
    zel::live().caret_visible = 0;
    EXPECT_EQ(42u, zel::field_key_event(i, ENTER));
    EXPECT_STREQ("abc", zel::field_text(i));
    EXPECT_EQ(0, zel::live().caret_visible);
    // Other keys edit and show the caret.
    EXPECT_EQ(0u, zel::field_key_event(i, 'd'));
    EXPECT_STREQ("abcd", zel::field_text(i));
    EXPECT_EQ(1, zel::live().caret_visible);
    EXPECT_EQ(0u, zel::field_key_event(i, SELECT_ALL));
    EXPECT_EQ(0u, zel::field_key_event(i, 'z'));
    EXPECT_STREQ("z", zel::field_text(i));
    // Tab is the frame's navigation; a field that does not exist takes nothing.
    EXPECT_EQ(0u, zel::field_key_event(i, 9));
    EXPECT_EQ(0u, zel::field_key_event(5, ENTER));
}

TEST_F(Fields, CopyNeedsTheWholeTextSelected) {
    const std::uint64_t i = field(5, "hello");
    put_clipboard("before");
    zel::field_key_event(i, COPY);
    EXPECT_EQ("before", clipboard());
    zel::field_key_event(i, SELECT_ALL);
    zel::field_key_event(i, COPY);
    EXPECT_EQ("hello", clipboard());
    EXPECT_STREQ("hello", zel::field_text(i));
}

TEST_F(Fields, ASecretFieldNeverReachesTheClipboard) {
    const std::uint64_t i = field(5, "hunter2");
    zel::live().field_secret[i] = 1;
    put_clipboard("before");
    zel::field_key_event(i, SELECT_ALL);
    zel::field_key_event(i, COPY);
    EXPECT_EQ("before", clipboard());
    zel::field_key_event(i, CUT);
    EXPECT_EQ("before", clipboard());
    EXPECT_STREQ("hunter2", zel::field_text(i));
}

TEST_F(Fields, CutEmptiesTheField) {
    const std::uint64_t i = field(5, "move me");
    zel::field_key_event(i, SELECT_ALL);
    zel::field_key_event(i, CUT);
    EXPECT_EQ("move me", clipboard());
    EXPECT_STREQ("", zel::field_text(i));
    EXPECT_EQ(0u, zel::live().field_caret[i]);
    EXPECT_FALSE(app::edit_armed());
}

TEST_F(Fields, SelectAllInOneFieldIsNotCopiedFromAnother) {
    const std::uint64_t a = field(1, "one"), b = field(2, "two");
    put_clipboard("before");
    zel::field_key_event(a, SELECT_ALL);
    zel::field_key_event(b, COPY);
    EXPECT_EQ("before", clipboard());
}

TEST_F(Fields, PasteStopsAtALineBreak) {
    const std::uint64_t i = field(5, "");
    put_clipboard("ab\ncd");
    zel::field_key_event(i, PASTE);
    EXPECT_STREQ("ab", zel::field_text(i));
    EXPECT_EQ(2u, zel::live().field_caret[i]);
    // A tab neither inserts nor ends the paste.
    put_clipboard("x\ty\rz");
    zel::field_key_event(i, PASTE);
    EXPECT_STREQ("abxy", zel::field_text(i));
}

TEST_F(Fields, PasteReplacesASelectAll) {
    const std::uint64_t i = field(5, "old text");
    put_clipboard("\tn\xC3\xA9w");
    zel::field_key_event(i, SELECT_ALL);
    zel::field_key_event(i, PASTE);
    EXPECT_STREQ("n\xC3\xA9w", zel::field_text(i));
}

TEST_F(Fields, PasteTakesWholeCharactersOnly) {
    const std::uint64_t i = field(5, std::string(253, 'a').c_str());
    // One byte of room is left: the two-byte character does not go in half.
    put_clipboard("b\xC3\xA9");
    zel::field_key_event(i, PASTE);
    EXPECT_EQ(std::string(253, 'a') + "b", zel::field_text(i));
    // A character the clipboard cut short is left out.
    const std::uint64_t j = field(6, "");
    put_clipboard("ok\xE2\x82");
    zel::field_key_event(j, PASTE);
    EXPECT_STREQ("ok", zel::field_text(j));
}

// Bytes that are no well-formed character are left out, as the window
// library's text field leaves them; U+FFFD written out is a character.
TEST_F(Fields, PasteLeavesOutMalformedBytes) {
    const std::uint64_t i = field(5, "");
    put_clipboard("a\xFF"
                  "b\xC0\xAF"
                  "c\xED\xA0\x80"
                  "d\xE2\x82"
                  "e\x80"
                  "f\xEF\xBF\xBD"
                  "g\xF4\x90\x80\x80"
                  "h");
    zel::field_key_event(i, PASTE);
    EXPECT_STREQ("abcdef\xEF\xBF\xBDgh", zel::field_text(i));
    EXPECT_EQ(std::strlen(zel::field_text(i)), zel::live().field_caret[i]);
}

TEST_F(Fields, AnEmptyClipboardPastesNothing) {
    const std::uint64_t i = field(5, "keep");
    zel::field_key_event(i, PASTE);
    EXPECT_STREQ("keep", zel::field_text(i));
}

} // namespace
