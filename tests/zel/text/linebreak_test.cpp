// Line breaking against the Unicode conformance file, the pair rules' edge
// cases and the strict UTF-8 decoder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../support/utf8_cases.h"
#include "sys/utf8.h"
#include "unicode_files.h"
#include "zel/text/linebreak.h"

namespace {

void put_utf8(std::string& s, std::uint32_t cp) {
    char b[4];
    s.append(b, utf8::encode(cp, b));
}

std::vector<std::uint8_t> breaks(const linebreak::LineBreakTable* t, const std::string& s) {
    std::vector<std::uint8_t> out(s.size() + 1, 0xEE);
    linebreak::break_array(t, reinterpret_cast<const std::uint8_t*>(s.data()), s.size(), out.data());
    return out;
}

// A copy of the table whose two-stage lookup is marked unfilled, as it is
// when the data outgrows it: the ranges must answer alike.
struct RangesOnly {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(linebreak::TABLE_BYTES);
    explicit RangesOnly(const linebreak::LineBreakTable* t) {
        std::memcpy(bytes.data(), t, bytes.size());
        bytes[linebreak::RANGES_BYTES] = 0;
    }
    const linebreak::LineBreakTable* table() const {
        return reinterpret_cast<const linebreak::LineBreakTable*>(bytes.data());
    }
};

TEST(LineBreak, ConformanceFile) {
    std::ifstream in;
    ASSERT_TRUE(unifiles::open("auxiliary/LineBreakTest.txt", in))
        << unifiles::absent("auxiliary/LineBreakTest.txt");
    linebreak::LineBreakTable* t = linebreak::table_create();
    ASSERT_NE(t, nullptr);
    RangesOnly ranges(t);
    std::size_t passed = 0, failed = 0, skipped = 0, unlike = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::string body = line.substr(0, line.find('#'));
        std::istringstream toks(body);
        std::string tok, text;
        std::vector<std::pair<std::size_t, bool>> want; // byte offset, break expected
        bool encodable = true, any = false;
        while (toks >> tok) {
            if (tok == "\xC3\x97" || tok == "\xC3\xB7") {
                want.push_back({text.size(), tok == "\xC3\xB7"});
                continue;
            }
            std::uint32_t cp = std::uint32_t(std::stoul(tok, nullptr, 16));
            if (cp >= 0xD800 && cp < 0xE000) encodable = false;
            put_utf8(text, cp);
            any = true;
        }
        if (!any) continue;
        if (!encodable) {
            ++skipped;
            continue;
        }
        std::vector<std::uint8_t> got = breaks(t, text);
        unlike += got != breaks(ranges.table(), text);
        bool ok = true;
        for (auto [at, brk] : want)
            ok = ok && ((got[at] != 0) == brk);
        if (ok) {
            ++passed;
        } else if (++failed <= 10) {
            ADD_FAILURE() << line;
        }
    }
    std::printf("line-break-test: %zu passed, %zu failed, %zu skipped\n", passed, failed, skipped);
    EXPECT_EQ(failed, 0u);
    EXPECT_EQ(unlike, 0u) << "the ranges and the two-stage table disagree";
    EXPECT_GT(passed, 0u);
}

TEST(LineBreak, EdgeCases) {
    linebreak::LineBreakTable* t = linebreak::table_create();
    ASSERT_NE(t, nullptr);
    struct Case {
        const char* text;
        std::vector<std::uint8_t> want;
    } cases[] = {
        {"", {0}},
        {"a b", {0, 0, 1, 2}},
        {"a\r\nb", {0, 0, 0, 2, 2}},
        // A mark after a space stands alone as a letter; a break is allowed before it.
        {" \xCC\x81", {0, 1, 0, 2}},
        // Regional indicators pair up.
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7",
         {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2}},
        // PR OP NU NU: the lookahead sees the digit.
        {"$(12", {0, 0, 0, 0, 2}},
        // A wide opening parenthesis after a letter allows a break, a narrow one not.
        {"a\xEF\xBC\x88", {0, 1, 0, 0, 2}},
        {"a(", {0, 0, 2}},
        // Marks after a joiner attach to the base before it (LB9 before
        // LB8a): U+4E00 ZWJ U+0308 "a" is an ideograph then a letter, so a
        // break is allowed before the "a". Right after a joiner there is
        // never a break.
        {"\xE4\xB8\x80\xE2\x80\x8D\xCC\x88"
         "a",
         {0, 0, 0, 0, 0, 0, 0, 0, 1, 2}},
        {"\xE4\xB8\x80\xE2\x80\x8D\xE2\x80\x8D"
         "a",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}},
        // After a space the joiner stands alone as a letter and holds the mark.
        {" \xE2\x80\x8D\xCC\x88"
         "a",
         {0, 1, 0, 0, 0, 0, 0, 2}},
        // A malformed byte is one U+FFFD, read as a letter.
        {"a\xFF"
         "b",
         {0, 0, 0, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(breaks(t, c.text), c.want) << c.text;
    // An absent table: every code point a letter without flags.
    EXPECT_EQ(linebreak::lookup(nullptr, 0x20), 0);
    EXPECT_EQ(linebreak::class_of(t, 0x20), linebreak::LB_SP);
    EXPECT_EQ(linebreak::lookup(t, 0xFF08), linebreak::LB_OP | 0x40);
    EXPECT_EQ(linebreak::lookup(t, 0x1FFFD), linebreak::LB_ID | 0x80); // unassigned pictographic
    EXPECT_EQ(linebreak::class_of(t, 0x110000), linebreak::LB_AL);
    // Without a table every character is a letter: no break inside.
    std::vector<std::uint8_t> out(4, 0xEE);
    linebreak::break_array(nullptr, reinterpret_cast<const std::uint8_t*>("a b"), 3, out.data());
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 0, 0, 2}));
}

// The line breaker gives one U+FFFD per byte of a malformed sequence.
TEST(Utf8Decode, IsThePerByteForm) {
    for (const testsupport::Utf8Case& c : testsupport::utf8_cases()) {
        const std::vector<std::uint8_t> b(c.bytes.begin(), c.bytes.end());
        std::size_t n = 99;
        EXPECT_EQ(c.per_byte.cp, linebreak::utf8_decode(b.data(), b.size(), c.pos, &n)) << c.what;
        EXPECT_EQ(c.per_byte.len, n) << c.what;
    }
}

TEST(Utf8Decode, StrictCases) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint32_t cp;
        std::size_t n;
    } cases[] = {
        {{0x41}, 0x41, 1},
        {{0xC3, 0xA9}, 0xE9, 2},
        {{0xE2, 0x82, 0xAC}, 0x20AC, 3},
        {{0xF0, 0x9F, 0x98, 0x80}, 0x1F600, 4},
        {{0xF4, 0x8F, 0xBF, 0xBF}, 0x10FFFF, 4},
        {{0xC0, 0x80}, 0xFFFD, 1},             // overlong NUL
        {{0xC1, 0xBF}, 0xFFFD, 1},             // overlong
        {{0xE0, 0x80, 0xAF}, 0xFFFD, 1},       // overlong '/'
        {{0xF0, 0x8F, 0xBF, 0xBF}, 0xFFFD, 1}, // overlong
        {{0xED, 0xA0, 0x80}, 0xFFFD, 1},       // surrogate
        {{0xED, 0xBF, 0xBF}, 0xFFFD, 1},       // surrogate
        {{0xF4, 0x90, 0x80, 0x80}, 0xFFFD, 1}, // above U+10FFFF
        {{0xF5, 0x80, 0x80, 0x80}, 0xFFFD, 1},
        {{0xFF}, 0xFFFD, 1},
        {{0x80}, 0xFFFD, 1},             // lone continuation byte
        {{0xE2, 0x82}, 0xFFFD, 1},       // cut off
        {{0xF0, 0x9F, 0x98}, 0xFFFD, 1}, // cut off
        {{0xE2, 0x41}, 0xFFFD, 1},       // not a continuation byte
    };
    for (const Case& c : cases) {
        std::size_t n = 99;
        EXPECT_EQ(linebreak::utf8_decode(c.bytes.data(), c.bytes.size(), 0, &n), c.cp)
            << std::hex << int(c.bytes[0]);
        EXPECT_EQ(n, c.n) << std::hex << int(c.bytes[0]);
    }
    // Decoding resumes at the byte after a failure.
    const std::uint8_t text[] = {0xE2, 0x41};
    std::size_t n;
    EXPECT_EQ(linebreak::utf8_decode(text, 2, 0, &n), 0xFFFDu);
    EXPECT_EQ(linebreak::utf8_decode(text, 2, n, &n), 0x41u);
}

} // namespace
