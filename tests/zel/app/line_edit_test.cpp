// The single-line edit routine: one key at a time on a NUL-terminated
// buffer, select-all arming the next key to replace the whole text (and
// only the text of the buffer that armed it), the room kept for the NUL,
// and the bullet offset of a masked caret.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "../../support/typed_chars.h"
#include "zel/app/app.h"

namespace {

constexpr std::uint64_t SELECT_ALL = 1, BACKSPACE = 8, DEL = 127, LEFT = 259, RIGHT = 260, HOME = 261,
                        END = 262, DELETE = 265;

class LineEdit : public ::testing::Test {
  protected:
    void TearDown() override { app::disarm_edit(); }
};

struct Case {
    const char* name;
    const char* text;
    std::uint64_t capacity;
    std::uint64_t caret;
    std::initializer_list<std::uint64_t> keys;
    const char* want;
    std::uint64_t want_caret;
};

TEST_F(LineEdit, KeysOnABuffer) {
    const Case cases[] = {
        {"select all puts the caret at the end", "abc", 16, 0, {SELECT_ALL}, "abc", 3},
        {"a byte after select all replaces", "abc", 16, 1, {SELECT_ALL, 'x'}, "x", 1},
        {"backspace after select all clears", "abc", 16, 1, {SELECT_ALL, BACKSPACE}, "", 0},
        {"delete after select all clears", "abc", 16, 1, {SELECT_ALL, DELETE}, "", 0},
        {"127 after select all clears", "abc", 16, 1, {SELECT_ALL, DEL}, "", 0},
        {"a movement disarms and keeps the text", "abc", 16, 0, {SELECT_ALL, LEFT, 'y'}, "abyc", 3},
        {"an unknown key disarms and keeps the text", "abc", 16, 0, {SELECT_ALL, 300, 'y'}, "abcy", 4},
        {"right steps over a whole character", "h\xC3\xA9llo", 16, 1, {RIGHT}, "h\xC3\xA9llo", 3},
        {"left steps back over it", "h\xC3\xA9llo", 16, 3, {LEFT}, "h\xC3\xA9llo", 1},
        {"home", "hello", 16, 3, {HOME}, "hello", 0},
        {"end", "hello", 16, 1, {END}, "hello", 5},
        {"right at the end stays", "ab", 16, 2, {RIGHT}, "ab", 2},
        {"left at the start stays", "ab", 16, 0, {LEFT}, "ab", 0},
        {"backspace deletes the character before", "h\xC3\xA9!", 16, 3, {BACKSPACE}, "h!", 1},
        {"127 deletes the character before", "abc", 16, 2, {DEL}, "ac", 1},
        {"delete deletes the character after", "h\xC3\xA9!", 16, 1, {DELETE}, "h!", 1},
        {"backspace at the start does nothing", "ab", 16, 0, {BACKSPACE}, "ab", 0},
        {"delete at the end does nothing", "ab", 16, 2, {DELETE}, "ab", 2},
        {"a byte is inserted at the caret", "ac", 16, 1, {'b'}, "abc", 2},
        {"two bytes typed make one character",
         "ab",
         16,
         1,
         {0xC3, 0xA9},
         "a\xC3\xA9"
         "b",
         3},
        {"a caret beyond the text is snapped", "ab", 16, 40, {'c'}, "abc", 3},
        {"control bytes insert nothing", "ab", 16, 1, {9, 13, 27}, "ab", 1},
        {"insertion at capacity - 1 is refused", "abc", 4, 3, {'d'}, "abc", 3},
        {"insertion in the middle at capacity - 1 is refused", "abc", 4, 1, {'d'}, "abc", 1},
        {"the last room is taken", "ab", 4, 2, {'c', 'd'}, "abc", 3},
        {"select all then a byte fits a full buffer", "abc", 4, 3, {SELECT_ALL, 'z'}, "z", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::disarm_edit();
        char buf[64];
        std::memset(buf, 0x55, sizeof buf);
        std::memcpy(buf, c.text, std::strlen(c.text) + 1);
        std::uint64_t caret = c.caret;
        for (std::uint64_t k : c.keys)
            app::line_edit_key(buf, c.capacity, &caret, k, false);
        EXPECT_STREQ(c.want, buf);
        EXPECT_EQ(c.want_caret, caret);
        // Nothing is written past the buffer's capacity.
        for (std::uint64_t i = c.capacity; i < sizeof buf; ++i)
            ASSERT_EQ(0x55, static_cast<unsigned char>(buf[i])) << i;
    }
}

TEST_F(LineEdit, ReplacingZeroesTheWholeBuffer) {
    char buf[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', '\0'};
    std::uint64_t caret = 0;
    app::line_edit_key(buf, sizeof buf, &caret, SELECT_ALL, false);
    app::line_edit_key(buf, sizeof buf, &caret, 'q', false);
    EXPECT_EQ(std::string("q\0\0\0\0\0\0\0", 8), std::string(buf, 8));
}

TEST_F(LineEdit, TheArmingBelongsToItsBuffer) {
    char a[16] = "first", b[16] = "second";
    std::uint64_t ca = 0, cb = 6;
    app::line_edit_key(a, sizeof a, &ca, SELECT_ALL, false);
    EXPECT_TRUE(app::edit_armed());
    EXPECT_TRUE(app::edit_armed_for(a));
    EXPECT_FALSE(app::edit_armed_for(b));
    // A key for another buffer edits that buffer as usual and disarms.
    app::line_edit_key(b, sizeof b, &cb, '!', false);
    EXPECT_STREQ("second!", b);
    EXPECT_FALSE(app::edit_armed());
    // The first buffer's text is no longer selected as a whole.
    app::line_edit_key(a, sizeof a, &ca, 'x', false);
    EXPECT_STREQ("firstx", a);
    EXPECT_EQ(6u, ca);
}

TEST_F(LineEdit, DisarmKeepsTheText) {
    char a[16] = "keep";
    std::uint64_t c = 0;
    app::line_edit_key(a, sizeof a, &c, SELECT_ALL, false);
    app::disarm_edit();
    EXPECT_FALSE(app::edit_armed());
    app::line_edit_key(a, sizeof a, &c, BACKSPACE, false);
    EXPECT_STREQ("kee", a);
}

TEST_F(LineEdit, ASecretBufferEditsTheSame) {
    char a[16] = "pw";
    std::uint64_t c = 2;
    app::line_edit_key(a, sizeof a, &c, '1', true);
    app::line_edit_key(a, sizeof a, &c, BACKSPACE, true);
    app::line_edit_key(a, sizeof a, &c, '2', true);
    EXPECT_STREQ("pw2", a);
}

// Keys come one byte at a time: a character goes in whole when it fits,
// and not at all (no lone lead byte) when it does not.
TEST_F(LineEdit, TypedCharactersGoInWholeOrNotAtAll) {
    for (const testsupport::TypedChar& c : testsupport::typed_chars())
        for (std::uint64_t room = 0; room <= testsupport::TYPED_ROOM_MAX; ++room) {
            SCOPED_TRACE(std::string(c.name) + ", room " + std::to_string(room));
            app::disarm_edit();
            char buf[16] = {};
            std::strcpy(buf, testsupport::TYPED_BEFORE);
            const std::uint64_t capacity = std::strlen(buf) + room + 1; // the NUL's byte
            std::uint64_t caret = std::strlen(buf);
            for (char b : c.bytes)
                app::line_edit_key(buf, capacity, &caret, std::uint8_t(b), false);
            EXPECT_EQ(testsupport::typed_want(c, room), std::string(buf));
            EXPECT_EQ(std::strlen(buf), caret);
        }
    for (const testsupport::TypedRun& r : testsupport::typed_runs()) {
        SCOPED_TRACE(r.name);
        app::disarm_edit();
        char buf[16] = {};
        std::uint64_t caret = 0;
        for (std::uint64_t k : r.keys)
            app::line_edit_key(buf, sizeof buf, &caret, k, false);
        EXPECT_EQ(r.want, std::string(buf));
    }
    // A key that is no byte of text ends a character typed in part.
    app::disarm_edit();
    char buf[16] = "ab";
    std::uint64_t caret = 2;
    for (std::uint64_t k : {std::uint64_t(0xE2), LEFT, std::uint64_t(0x82), std::uint64_t(0xAC)})
        app::line_edit_key(buf, sizeof buf, &caret, k, false);
    EXPECT_STREQ("ab", buf);
}

TEST(MaskedOffset, CountsCharactersThatStartBeforeTheOffset) {
    const char* two = "a\xC3\xA9"; // a, then a two-byte character
    EXPECT_EQ(0u, app::masked_offset(two, 0));
    EXPECT_EQ(3u, app::masked_offset(two, 1));
    EXPECT_EQ(6u, app::masked_offset(two, 2)); // inside the character: it has started
    EXPECT_EQ(6u, app::masked_offset(two, 3));
    EXPECT_EQ(6u, app::masked_offset(two, 50)); // the text ends at its NUL
    EXPECT_EQ(3u * 4, app::masked_offset("\xF0\x9F\x98\x80xyz", 7));
    EXPECT_EQ(0u, app::masked_offset(nullptr, 5));
}

} // namespace
