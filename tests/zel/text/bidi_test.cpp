// Bidirectional ordering cases beyond the conformance files: several
// paragraphs in one run, deep embeddings, the entry test and line steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "runtime/rt.h"
#include "zel/text/shape.h"

namespace {

struct BidiCases : ::testing::Test {
    shape::UnicodeTable* table = shape::unicode_table_create();
    shape::BidiBuffers* buf = static_cast<shape::BidiBuffers*>(rt::mem_alloc(sizeof(shape::BidiBuffers)));
    shape::BidiWork work{};
    std::vector<std::uint32_t> cps;
    ~BidiCases() override {
        shape::unicode_table_free(table);
        rt::mem_free(buf, sizeof(shape::BidiBuffers));
    }
    std::vector<int> resolve(std::vector<std::uint32_t> text, int direction) {
        cps = std::move(text);
        shape::bidi_work_bind(&work, table, cps.data(), cps.size(), buf);
        shape::bidi_resolve(&work, direction);
        return std::vector<int>(buf->levels, buf->levels + cps.size());
    }
    std::vector<int> line(std::size_t s, std::size_t e) {
        std::vector<std::uint8_t> out(e - s);
        shape::bidi_line_levels(&work, s, e, out.data());
        return std::vector<int>(out.begin(), out.end());
    }
};

constexpr std::uint32_t ALEF = 0x627, BEH = 0x628, HE_A = 0x5D0, HE_B = 0x5D1;

TEST_F(BidiCases, ParagraphDirectionAndWeakTypes) {
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(resolve({'a', 'b', 'c', ALEF}, 0), (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(buf->para_rtl[0], 0);
    // The isolate's Hebrew is skipped when the paragraph looks for its direction.
    resolve({0x2067, HE_A, 0x2069, 'a'}, 0);
    EXPECT_EQ(buf->para_rtl[0], 0);
    EXPECT_EQ(resolve({'a', 'b', 'c'}, 2), (std::vector<int>{2, 2, 2}));
    // Digits after an Arabic letter are Arabic numbers.
    EXPECT_EQ(resolve({BEH, '1', '2'}, 2), (std::vector<int>{1, 2, 2}));
    // A dollar sign before digits takes their class.
    resolve({HE_A, '$', '1', '2'}, 2);
    EXPECT_EQ(buf->working_classes[1], shape::BIDI_EN);
    // Brackets around a strong L with an L before them become L.
    EXPECT_EQ(resolve({'a', '(', 'b', ')', 'c'}, 2), (std::vector<int>{2, 2, 2, 2, 2}));
}

TEST_F(BidiCases, EveryParagraphTakesItsOwnDirection) {
    ASSERT_NE(table, nullptr);
    // Left-to-right, U+2029, right-to-left, LF, a digit before a Latin letter.
    std::vector<int> lv = resolve({'a', ' ', HE_A, 0x2029, HE_A, ' ', 'b', HE_B, '\n', '1', 'a'}, 0);
    std::vector<int> rtl(buf->para_rtl, buf->para_rtl + cps.size());
    EXPECT_EQ(rtl, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(lv, (std::vector<int>{0, 0, 1, 0, 1, 1, 2, 1, 1, 0, 0}));
    // Line levels: each separator takes its own paragraph's level.
    EXPECT_EQ(line(0, cps.size()), (std::vector<int>{0, 0, 1, 0, 1, 1, 2, 1, 1, 0, 0}));
}

TEST_F(BidiCases, DeepEmbeddingsOverflow) {
    ASSERT_NE(table, nullptr);
    std::vector<std::uint32_t> text;
    for (int i = 0; i < 64; ++i)
        text.push_back(0x202A); // LRE
    text.push_back('a');
    text.push_back(0x202C); // PDF: uses up an overflow count
    text.push_back('b');
    text.push_back(0x202C);
    text.push_back(0x202C); // this one pops 124 -> 122
    text.push_back('c');
    std::vector<int> lv = resolve(text, 1);
    EXPECT_EQ(lv[64], 124);
    EXPECT_EQ(lv[66], 124);
    EXPECT_EQ(lv[69], 122);
}

TEST_F(BidiCases, LineStepsAndVisualOrder) {
    ASSERT_NE(table, nullptr);
    resolve({HE_A, HE_B, ' ', 'a', ' ', ' '}, 2);
    EXPECT_EQ(line(0, 6), (std::vector<int>{1, 1, 1, 2, 1, 1}));
    std::uint8_t lv[6] = {1, 1, 1, 2, 1, 1};
    std::uint32_t map[6];
    shape::bidi_visual_order(lv, 6, map);
    EXPECT_EQ(std::vector<std::uint32_t>(map, map + 6), (std::vector<std::uint32_t>{5, 4, 3, 2, 1, 0}));
    std::uint8_t even[3] = {0, 2, 2};
    shape::bidi_visual_order(even, 3, map);
    EXPECT_EQ(std::vector<std::uint32_t>(map, map + 3), (std::vector<std::uint32_t>{0, 1, 2}));
}

// L2 as written: reverse every maximal run at or above each level.
std::vector<std::uint32_t> reference_order(const std::vector<std::uint8_t>& lv) {
    std::vector<std::uint32_t> map(lv.size());
    for (std::size_t i = 0; i < lv.size(); ++i)
        map[i] = std::uint32_t(i);
    int hi = 0, lo = 255;
    for (std::uint8_t l : lv) {
        hi = std::max<int>(hi, l);
        if (l & 1) lo = std::min<int>(lo, l);
    }
    for (int l = hi; l >= lo; --l)
        for (std::size_t v = 0; v < map.size();) {
            if (lv[map[v]] < l) {
                ++v;
                continue;
            }
            std::size_t j = v;
            while (j < map.size() && lv[map[j]] >= l)
                ++j;
            std::reverse(map.begin() + std::ptrdiff_t(v), map.begin() + std::ptrdiff_t(j));
            v = j;
        }
    return map;
}

TEST(BidiVisualOrder, MatchesReferenceOnEverySize) {
    // Both the run-wise path (up to 4,096) and the long-text path.
    std::uint32_t seed = 12345;
    for (std::size_t n : {1u, 2u, 17u, 4096u, 4097u, 9000u}) {
        std::vector<std::uint8_t> lv(n);
        for (auto& l : lv) {
            seed = seed * 1103515245u + 12345u;
            l = std::uint8_t((seed >> 16) % 5);
            if ((seed >> 8) % 3) l = lv[0]; // mostly one level, so runs form
        }
        std::vector<std::uint32_t> map(n);
        shape::bidi_visual_order(lv.data(), n, map.data());
        EXPECT_EQ(map, reference_order(lv)) << n;
    }
}

TEST_F(BidiCases, NeedsBidi) {
    ASSERT_NE(table, nullptr);
    std::vector<std::uint32_t> latin = {'a', 0x301, 0x202A, 0x2066, '1'};
    EXPECT_FALSE(shape::needs_bidi(table, latin.data(), latin.size(), 0));
    EXPECT_TRUE(shape::needs_bidi(table, latin.data(), latin.size(), 2));
    for (std::uint32_t cp : {HE_A, ALEF, 0x660u, 0x202Bu, 0x202Eu, 0x2067u}) {
        std::vector<std::uint32_t> t = {'a', cp};
        EXPECT_TRUE(shape::needs_bidi(table, t.data(), t.size(), 0)) << std::hex << cp;
    }
}

TEST(BidiScratch, ArraysAreAlignedAndSized) {
    // An odd count must not leave the u32 arrays after the byte array misaligned.
    EXPECT_EQ(shape::bidi_scratch_size(4096), 25u * 4096 + 888);
    EXPECT_EQ(shape::bidi_scratch_size(3) % 8, 0u);
    shape::UnicodeTable* t = shape::unicode_table_create();
    ASSERT_NE(t, nullptr);
    // Runs of odd lengths in a scratch of exactly their size (ASan/UBSan see
    // any overrun or misaligned access).
    for (std::size_t n : {1u, 3u, 5u, 7u, 13u}) {
        std::vector<std::uint32_t> cps;
        for (std::size_t i = 0; i < n; ++i)
            cps.push_back(i % 2 ? 0x28 : HE_A);
        std::size_t bytes = shape::bidi_scratch_size(n);
        auto* scratch = static_cast<std::uint8_t*>(rt::mem_alloc(bytes));
        std::vector<std::uint8_t> a(n), b(n), lv(n), pr(n);
        shape::BidiWork w;
        shape::bidi_work_init(&w, t, cps.data(), n, a.data(), b.data(), lv.data(), pr.data(), scratch);
        shape::bidi_resolve(&w, 0);
        EXPECT_EQ(pr[0], 1);
        rt::mem_free(scratch, bytes);
    }
    shape::unicode_table_free(t);
}

} // namespace
