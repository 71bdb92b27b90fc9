// The UTF-8 decoder's three forms over the shared table, and the strict
// form against ICU's decoder over every two-byte start.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "../support/utf8_cases.h"
#include "sys/utf8.h"

#ifdef HAVE_ICU
#include <unicode/utf8.h>
#endif

namespace {

TEST(Utf8, FormsOverTheTable) {
    using Form = std::uint32_t (*)(const std::uint8_t*, std::uint64_t, std::uint64_t, std::uint64_t*);
    for (const testsupport::Utf8Case& c : testsupport::utf8_cases()) {
        const std::vector<std::uint8_t> b(c.bytes.begin(), c.bytes.end());
        const struct {
            const char* name;
            Form form;
            testsupport::Utf8Answer want;
        } forms[] = {{"strict", utf8::decode, c.strict},
                     {"per byte", utf8::decode_per_byte, c.per_byte},
                     {"lenient", utf8::decode_lenient, c.lenient}};
        for (const auto& f : forms) {
            std::uint64_t len = 99;
            EXPECT_EQ(f.want.cp, f.form(b.data(), b.size(), c.pos, &len)) << c.what << ", " << f.name;
            EXPECT_EQ(f.want.len, len) << c.what << ", " << f.name;
        }
    }
}

TEST(Utf8, AtTheEndOrWithoutText) {
    const std::uint8_t x[] = {'x'};
    for (auto form : {utf8::decode, utf8::decode_per_byte, utf8::decode_lenient}) {
        std::uint64_t len = 99;
        EXPECT_EQ(0u, form(x, 1, 1, &len));
        EXPECT_EQ(1u, len);
        len = 99;
        EXPECT_EQ(0u, form(x, 1, 5, &len));
        EXPECT_EQ(1u, len);
        len = 99;
        EXPECT_EQ(0u, form(nullptr, 4, 0, &len));
        EXPECT_EQ(1u, len);
    }
}

TEST(Utf8, ContinuationBytes) {
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(b >= 0x80 && b <= 0xBF, utf8::is_continuation(std::uint8_t(b))) << b;
}

// A byte of 0x80 or above anywhere in a text of any length, in or out of
// the eight-byte words, makes it not ASCII; NUL and DEL are ASCII.
TEST(Utf8, IsAsciiSeesEveryByte) {
    EXPECT_TRUE(utf8::is_ascii(nullptr, 0));
    for (std::uint64_t n = 1; n <= 20; ++n) {
        std::vector<std::uint8_t> s(n);
        for (std::uint64_t i = 0; i < n; ++i)
            s[i] = std::uint8_t(i % 2 ? 0x7F : i % 3 ? 'a' : 0x00);
        EXPECT_TRUE(utf8::is_ascii(s.data(), n)) << n;
        for (std::uint64_t at = 0; at < n; ++at)
            for (std::uint8_t high : {std::uint8_t(0x80), std::uint8_t(0xC3), std::uint8_t(0xFF)}) {
                std::vector<std::uint8_t> t = s;
                t[at] = high;
                EXPECT_FALSE(utf8::is_ascii(t.data(), n)) << n << " at " << at;
            }
    }
}

#ifdef HAVE_ICU
// Every first and second byte, with third and fourth bytes from each range
// that matters, cut at every length: the strict form answers as ICU's
// U8_NEXT (maximal subparts), and the per-byte form agrees on what is well
// formed.
TEST(Utf8, StrictAgreesWithIcu) {
    const std::uint8_t tails[] = {0x00, 0x41, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xF4, 0xFF};
    // A heap buffer of each length, exactly that long, so a read past the
    // bytes is caught; made once, as a new one for each of the eight million
    // cases took most of the test's time under the sanitizers.
    std::unique_ptr<std::uint8_t[]> sized[5];
    for (std::uint64_t n = 1; n <= 4; ++n)
        sized[n] = std::make_unique<std::uint8_t[]>(n);
    std::uint64_t checked = 0;
    for (int b0 = 0; b0 < 256; ++b0)
        for (int b1 = 0; b1 < 256; ++b1)
            for (std::uint8_t b2 : tails)
                for (std::uint8_t b3 : tails)
                    for (std::uint64_t n = 1; n <= 4; ++n) {
                        if (n <= 1 && b1 != 0) continue;
                        if (n <= 2 && (b2 != 0 || b3 != 0)) continue;
                        if (n <= 3 && b3 != 0) continue;
                        const std::uint8_t all[4] = {std::uint8_t(b0), std::uint8_t(b1), b2, b3};
                        std::uint8_t* const s = sized[n].get();
                        std::memcpy(s, all, n);
                        std::int32_t i = 0;
                        UChar32 c;
                        U8_NEXT(s, i, std::int32_t(n), c);
                        const std::uint32_t want = c < 0 ? utf8::REPLACEMENT : std::uint32_t(c);
                        std::uint64_t len = 0;
                        ASSERT_EQ(want, utf8::decode(s, n, 0, &len)) << b0 << " " << b1 << " n " << n;
                        ASSERT_EQ(std::uint64_t(i), len) << b0 << " " << b1 << " n " << n;
                        ASSERT_EQ(want, utf8::decode_per_byte(s, n, 0, &len));
                        ASSERT_EQ(c < 0 ? 1u : std::uint64_t(i), len);
                        ++checked;
                    }
    EXPECT_GT(checked, 65536u);
}

// A text cut at a room ("ab" and then one to three bytes of every kind):
// what goes is what ICU's U8_TRUNCATE_IF_INCOMPLETE takes off.
TEST(Utf8, CompleteLengthAgreesWithIcu) {
    const std::uint8_t tails[] = {0x41, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC2, 0xE0, 0xF0, 0xF4, 0xFF};
    for (int b0 = 0; b0 < 256; ++b0)
        for (int b1 = 0; b1 < 256; ++b1)
            for (std::uint8_t b2 : tails)
                for (std::int32_t n = 3; n <= 5; ++n) {
                    const std::uint8_t all[5] = {'a', 'b', std::uint8_t(b0), std::uint8_t(b1), b2};
                    std::int32_t want = n;
                    U8_TRUNCATE_IF_INCOMPLETE(all, 0, want);
                    ASSERT_EQ(std::uint64_t(want), utf8::complete_length(all, std::uint64_t(n)))
                        << b0 << " " << b1 << " " << int(b2) << " n " << n;
                }
    EXPECT_EQ(0u, utf8::complete_length(nullptr, 0));
}
#else
TEST(Utf8, StrictAgreesWithIcu) {
    GTEST_SKIP() << "ICU absent (install libicu-dev)";
}
#endif

#ifdef HAVE_ICU
// Every scalar value encodes as ICU's U8_APPEND writes it.
TEST(Utf8, EncodeAgreesWithIcu) {
    for (std::uint32_t cp = 0; cp < 0x110000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        char ours[4] = {};
        const std::uint64_t n = utf8::encode(cp, ours);
        std::uint8_t icu[4] = {};
        std::int32_t len = 0;
        UBool error = false;
        U8_APPEND(icu, len, 4, UChar32(cp), error);
        ASSERT_FALSE(error);
        ASSERT_EQ(std::uint64_t(len), n) << cp;
        ASSERT_EQ(0, std::memcmp(ours, icu, n)) << cp;
    }
}
#endif

} // namespace
