#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../support/utf8_cases.h"
#include "fixture.h"
#include "host/gateway.h"
#include "runtime/kcall.h"
#include "wlib/wlib.h"

namespace {

using namespace wlibtest;
using Glyphs = Strip;
namespace gw = host::gateway;

// Synthetic font 0 at size 16: 8 x 12 boxes, left 1, top 12, 10 pixels apart;
// "AV" kerns by -1 pixel (-64 in 26.6).
constexpr u64 S = 16, ADV = 10;

// The text in a heap block of exactly its length, so that a read past the
// end is caught by the address sanitizer.
struct Exact {
    explicit Exact(const std::string& s) : n(s.size()), p(new char[s.size() ? s.size() : 1]) {
        std::memcpy(p.get(), s.data(), s.size());
    }
    u64 n;
    std::unique_ptr<char[]> p;
};

u64 width(const std::string& s, u64 font = 0, u64 size = S) {
    Exact e(s);
    return wlib::text_width(font, size, e.p.get(), e.n);
}

TEST_F(Glyphs, HitsAskTheServiceOnce) {
    start();
    gw::log_enable(true);
    EXPECT_EQ(3 * ADV, width("aaa"));
    EXPECT_EQ(1u, gw::log_count(wlib::SYS_FONT_GLYPH));
    EXPECT_EQ(3 * ADV, width("aaa"));
    EXPECT_EQ(1u, gw::log_count(wlib::SYS_FONT_GLYPH));
    EXPECT_EQ(2 * ADV, width("ab"));
    EXPECT_EQ(2u, gw::log_count(wlib::SYS_FONT_GLYPH));
    // Another size or font is another glyph.
    width("a", 0, 17);
    width("a", 1, S);
    EXPECT_EQ(4u, gw::log_count(wlib::SYS_FONT_GLYPH));
    // Kerning is asked for every pair, every time.
    EXPECT_EQ(5u, gw::log_count(wlib::SYS_FONT_KERN));
}

TEST_F(Glyphs, AFailedFillIsAskedAgain) {
    start();
    gw::log_enable(true);
    gw::inject(wlib::SYS_FONT_GLYPH, -5, 3, 'x', 1);
    EXPECT_EQ(-1, wlib::glyph_lookup(0, S, 'x'));
    EXPECT_EQ(ADV, width("x"));
    EXPECT_EQ(ADV, width("x"));
    EXPECT_EQ(2u, gw::log_count(wlib::SYS_FONT_GLYPH));
}

TEST_F(Glyphs, KerningIn26Dot6) {
    start();
    EXPECT_EQ(-64, wlib::glyph_kern(0, S, 'A', 'V'));
    EXPECT_EQ(2 * ADV - 1, width("AV"));
    Exact av("AVA");
    EXPECT_EQ(ADV - 1, wlib::text_x_of_index(0, S, av.p.get(), av.n, 1)); // includes the pair's kerning
    EXPECT_EQ(2 * ADV - 2, wlib::text_x_of_index(0, S, av.p.get(), av.n, 2));
    // Fractions add up before the conversion to pixels: "To" kerns -0.5.
    EXPECT_EQ(-32, wlib::glyph_kern(0, S, 'T', 'o'));
    EXPECT_EQ(2 * ADV - 1, width("To"));   // 20 - 0.5 floors to 19
    EXPECT_EQ(4 * ADV - 1, width("ToTo")); // 40 - 1.0
}

// A full table starts afresh: glyph 513 (and every one after it) is
// found, measured and drawn, and the glyphs flushed out come back.
TEST_F(Glyphs, AFullTableIsFlushedAndStartsAfresh) {
    start();
    for (u64 i = 0; i < wlib::GLYPH_SLOTS; ++i)
        ASSERT_GE(wlib::glyph_lookup(0, S, 0x100 + i), 0) << i;
    for (u64 i = wlib::GLYPH_SLOTS; i < 3 * wlib::GLYPH_SLOTS; ++i) {
        const i64 s = wlib::glyph_lookup(0, S, 0x100 + i);
        ASSERT_GE(s, 0) << i;
        ASSERT_NE(nullptr, wlib::glyph_slot(s)->bitmap) << i;
    }
    EXPECT_EQ(ADV, width("\xCC\x80")); // U+0300, the 513th
    EXPECT_EQ(ADV, width("\xC4\x80")); // U+0100, the first, back again
    fill(0);
    Exact e("\xCC\x80");
    wlib::text_draw(0, S, 10, 40, e.p.get(), e.n, 0xFFFFFF);
    EXPECT_GT(count_not(0), 0);
}

TEST_F(Glyphs, SizesTheKeyCannotHoldAreMissing) {
    start();
    gw::log_enable(true);
    EXPECT_EQ(-1, wlib::glyph_lookup(0, 256, 'a'));
    EXPECT_EQ(-1, wlib::glyph_lookup(0, 272, 'a'));
    EXPECT_EQ(-1, wlib::glyph_lookup(0, S, 0x1000000));
    EXPECT_EQ(0u, gw::log_count(wlib::SYS_FONT_GLYPH));
    // Size 16 + 256 must not answer the glyph of size 16.
    i64 a = wlib::glyph_lookup(0, S, 'a');
    ASSERT_GE(a, 0);
    EXPECT_EQ(-1, wlib::glyph_lookup(0, S + 256, 'a'));
    EXPECT_GE(wlib::glyph_lookup(0, 255, 'a'), 0);
}

TEST_F(Glyphs, LargeGlyphsFit) {
    start();
    // An icon of 255 x 255 needs 48 + 65025 bytes.
    i64 s = wlib::glyph_lookup(wlib::FONT_ICON, 255, 0xE000);
    ASSERT_GE(s, 0);
    EXPECT_EQ(255u, wlib::glyph_slot(s)->width);
    EXPECT_EQ(255u, wlib::glyph_slot(s)->height);
    ASSERT_NE(nullptr, wlib::glyph_slot(s)->bitmap);
    EXPECT_EQ(255, wlib::glyph_slot(s)->bitmap[128 * 255 + 128]);
}

TEST_F(Glyphs, MetricsHelpers) {
    start();
    EXPECT_EQ(18u, wlib::line_height(15));
    EXPECT_EQ(37u, wlib::line_height(30));
    EXPECT_EQ(12u, wlib::text_ascent(0, S)); // the top of 'l'
    EXPECT_EQ(8u, wlib::digit_width(12));    // font 1 at 12: 480 = 7.5 pixels
    gw::inject(wlib::SYS_FONT_GLYPH, -2, 2, 20);
    EXPECT_EQ(20u, wlib::text_ascent(0, 20)); // missing 'l': the size
    EXPECT_EQ(20u, wlib::digit_width(20));
}

// The glyph cache decodes strictly: one U+FFFD per maximal ill-formed part.
TEST(GlyphUtf8, IsTheStrictForm) {
    for (const testsupport::Utf8Case& c : testsupport::utf8_cases()) {
        Exact e(c.bytes);
        u64 n = 0;
        EXPECT_EQ(c.strict.cp, wlib::utf8_decode(e.p.get(), e.n, c.pos, &n)) << c.what;
        EXPECT_EQ(c.strict.len, n) << c.what;
    }
}

TEST(GlyphUtf8, Decoding) {
    struct Case {
        std::string bytes;
        std::vector<u32> want;
    } cases[] = {
        {"a\xC3\xA9", {'a', 0xE9}},
        {"\xC3\x28", {0xFFFD, '('}}, // a lead byte without its tail
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xE2\x82", {0xFFFD}}, // cut by the length: one U+FFFD
        {"\xF0\x9F\x98\x80x", {0x1F600, 'x'}},
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},             // a surrogate
        {"\xC0\x80", {0xFFFD, 0xFFFD}},                         // overlong
        {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}}, // above U+10FFFF
        {"\x80\xBF", {0xFFFD, 0xFFFD}},
        {"\xF0\x9F\x98", {0xFFFD}},
        {"\xFF", {0xFFFD}},
    };
    for (const Case& c : cases) {
        Exact e(c.bytes);
        std::vector<u32> got;
        for (u64 i = 0, len = 0; i < e.n; i += len) {
            got.push_back(wlib::utf8_decode(e.p.get(), e.n, i, &len));
            ASSERT_GE(len, 1u);
        }
        EXPECT_EQ(c.want, got) << c.bytes;
    }
}

TEST_F(Glyphs, Utf8TextMeasures) {
    start();
    EXPECT_EQ(2 * ADV, width("\xC3\x28")); // U+FFFD and '('
    std::string nul("ab\0cd", 5);
    EXPECT_EQ(2 * ADV, width(nul));
    Exact e(nul);
    EXPECT_EQ(2u, wlib::text_index_at(0, S, e.p.get(), e.n, 1000)); // stops at the NUL
    EXPECT_EQ(2 * ADV, wlib::text_x_of_index(0, S, e.p.get(), e.n, 4));
}

TEST_F(Glyphs, HitTesting) {
    start();
    Exact e("a\xC3\xA9z");
    struct Case {
        u64 offset, index;
    } cases[] = {{0, 0}, {9, 0}, {10, 1}, {19, 1}, {20, 3}, {29, 3}, {30, 4}, {1000, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(c.index, wlib::text_index_at(0, S, e.p.get(), e.n, c.offset)) << c.offset;
    struct XCase {
        u64 index, x;
    } xs[] = {{0, 0}, {1, 10}, {2, 30}, {3, 20}, {4, 30}, {99, 30}}; // 2 is inside a character
    for (const XCase& c : xs)
        EXPECT_EQ(c.x, wlib::text_x_of_index(0, S, e.p.get(), e.n, c.index)) << c.index;
    // Malformed bytes each take a place.
    Exact bad("\xC3(\xFF");
    EXPECT_EQ(2u, wlib::text_index_at(0, S, bad.p.get(), bad.n, 25));
}

// A cursor answers every index as text_x_of_index does, in order or not,
// through kerned pairs, malformed bytes, a NUL and a character cut by the
// length; walked in order it asks for each pair's kerning once.
TEST_F(Glyphs, TheCursorAnswersAsTextXOfIndex) {
    start();
    const std::string malformed = std::string("\xC3(\xFF") + "AV";
    const std::string texts[] = {
        "AVAToTo", "a\xC3\xA9zAV", malformed, std::string("AV\0AV", 5), "ab\xE2\x82", "", "To"};
    for (const std::string& t : texts) {
        Exact e(t);
        wlib::TextCursor in_order = wlib::text_cursor(0, S, e.p.get(), e.n);
        for (u64 i = 0; i <= e.n + 1; ++i) {
            const u64 want = wlib::text_x_of_index(0, S, e.p.get(), e.n, i);
            EXPECT_EQ(want, wlib::text_cursor_x(&in_order, i)) << t << " at " << i;
            EXPECT_EQ(want, wlib::text_cursor_x(&in_order, i)) << t << " again at " << i;
        }
        wlib::TextCursor backwards = wlib::text_cursor(0, S, e.p.get(), e.n);
        for (u64 i = e.n + 1; i-- > 0;)
            EXPECT_EQ(wlib::text_x_of_index(0, S, e.p.get(), e.n, i), wlib::text_cursor_x(&backwards, i))
                << t << " backwards at " << i;
    }
    EXPECT_EQ(0u, [] {
        wlib::TextCursor none = wlib::text_cursor(0, S, nullptr, 4);
        return wlib::text_cursor_x(&none, 2);
    }());
    // "AV" and "VA" both kern by -1 pixel.
    const u64 N = 300;
    std::string av;
    for (u64 i = 0; i < N; ++i)
        av += i % 2 ? 'V' : 'A';
    Exact e(av);
    wlib::TextCursor c = wlib::text_cursor(0, S, e.p.get(), e.n);
    gw::log_enable(true);
    for (u64 i = 0; i < N; ++i)
        EXPECT_EQ(i * (ADV - 1), wlib::text_cursor_x(&c, i)) << i;
    EXPECT_EQ(N - 1, gw::log_count(wlib::SYS_FONT_KERN));
}

TEST_F(Glyphs, DrawPlacesGlyphsOnTheBaseline) {
    start();
    Exact e("ab");
    EXPECT_EQ(20u + 2 * ADV, wlib::text_draw(0, S, 20, 40, e.p.get(), e.n, 0xFFFFFF));
    // 'a' spans x 21..28 and rows 28..39; a frame of coverage 32.
    EXPECT_EQ(grey(32), px(21, 28));
    EXPECT_EQ(0xFFFFFFu, px(22, 29));
    EXPECT_EQ(0xFFFFFFu, px(27, 38));
    EXPECT_EQ(grey(32), px(28, 39));
    EXPECT_EQ(0u, px(20, 29));
    EXPECT_EQ(0u, px(22, 40));
    EXPECT_EQ(0xFFFFFFu, px(32, 29)); // 'b' from x 31
    EXPECT_EQ(2 * 8 * 12, count_not(0));
}

TEST_F(Glyphs, TextIsMarkedWhileTranslucent) {
    put("/etc/theme.conf", "transparency=strong\nwindow_alpha=80\n");
    start(0x101010);
    Exact e("a");
    wlib::text_draw(0, S, 20, 40, e.p.get(), e.n, 0xFFFFFF);
    EXPECT_EQ(1u, px(22, 30) >> 24);
    EXPECT_EQ(1u, px(19, 28) >> 24); // two around the ink
    EXPECT_EQ(0u, px(17, 30) >> 24);
}

// ---- the renderer hook ----

struct Fake {
    int renders = 0, kerns = 0;
    u64 answer = 0;   // 0 declines; else the bytes to answer
    u64 w = 4, h = 4; // header written
    i64 kern = 0;
};

u64 fake_render(u64, u64, u32, std::uint8_t* buf, u64 cap, void* closure) {
    auto* f = static_cast<Fake*>(closure);
    ++f->renders;
    EXPECT_EQ(wlib::GLYPH_BUFFER, cap);
    if (f->answer == 0) return 0;
    u64 words[6] = {f->w, f->h, 0, u64(i64(f->h)), 5 * 64, f->w * f->h};
    std::memcpy(buf, words, sizeof words);
    if (f->answer > 48) std::memset(buf + 48, 200, f->answer - 48);
    return f->answer;
}

i64 fake_kern(u64, u64, u32, u32, void* closure) {
    auto* f = static_cast<Fake*>(closure);
    ++f->kerns;
    return f->kern;
}

TEST_F(Glyphs, RendererIsAskedFirstAndItsZeroFallsBack) {
    start();
    gw::log_enable(true);
    EXPECT_EQ(ADV, width("a"));
    Fake f;
    f.kern = -128;
    wlib::glyph_set_renderer(fake_render, fake_kern, &f);
    EXPECT_TRUE(wlib::glyph_renderer_installed());
    std::size_t kernel_kerns = gw::log_count(wlib::SYS_FONT_KERN);
    // The table was emptied: 'a' is asked again, first of the renderer,
    // which declines, then of the kernel.
    EXPECT_EQ(ADV, width("a"));
    EXPECT_EQ(1, f.renders);
    EXPECT_EQ(2u, gw::log_count(wlib::SYS_FONT_GLYPH));
    // An answering renderer is used alone; its kerning too.
    f.answer = 48 + 16;
    EXPECT_EQ(5u + 5 - 2, width("bc"));
    EXPECT_EQ(3, f.renders);
    EXPECT_EQ(1, f.kerns);
    EXPECT_EQ(2u, gw::log_count(wlib::SYS_FONT_GLYPH));
    EXPECT_EQ(kernel_kerns, gw::log_count(wlib::SYS_FONT_KERN));
}

TEST_F(Glyphs, BadRendererAnswersLeaveTheGlyphMissing) {
    start();
    Fake f;
    wlib::glyph_set_renderer(fake_render, fake_kern, &f);
    struct Case {
        u64 answer, w, h;
    } cases[] = {
        {47, 4, 4},         // shorter than the header
        {48 + 15, 4, 4},    // too few coverage bytes
        {48 + 300, 300, 1}, // wider than 256
        {48 + 300, 1, 300}, // taller than 256
    };
    u32 code = 'a';
    for (const Case& c : cases) {
        f.answer = c.answer, f.w = c.w, f.h = c.h, f.renders = 0;
        gw::inject(wlib::SYS_FONT_GLYPH, -2); // and the kernel has nothing
        EXPECT_EQ(-1, wlib::glyph_lookup(0, S, code)) << c.answer;
        EXPECT_EQ(-1, wlib::glyph_lookup(0, S, code)) << c.answer;
        EXPECT_EQ(2, f.renders) << c.answer; // asked again each time
        ++code;
    }
    // An empty glyph of 48 bytes is a valid answer with its advance.
    f.answer = 48, f.w = 0, f.h = 0;
    i64 s = wlib::glyph_lookup(0, S, 'z');
    ASSERT_GE(s, 0);
    EXPECT_EQ(nullptr, wlib::glyph_slot(s)->bitmap);
    EXPECT_EQ(5 * 64, wlib::glyph_slot(s)->advance);
}

TEST_F(Glyphs, OutOfBitmapMemoryKeepsTheAdvance) {
    start();
    lx::fail_next(lx::Op::Mmap, -12);
    i64 s = wlib::glyph_lookup(0, S, 'q');
    ASSERT_GE(s, 0);
    EXPECT_EQ(0u, wlib::glyph_slot(s)->width);
    EXPECT_EQ(nullptr, wlib::glyph_slot(s)->bitmap);
    EXPECT_EQ(ADV, width("q"));
}

TEST(GlyphAlloc, SixteenByteGranulesIn64KBlocks) {
    std::uint8_t* a = wlib::glyph_alloc(1);
    std::uint8_t* b = wlib::glyph_alloc(17);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a + 16, b);
    EXPECT_EQ(nullptr, wlib::glyph_alloc(65537));
    std::uint8_t* c = wlib::glyph_alloc(65536); // a fresh block
    ASSERT_NE(nullptr, c);
    EXPECT_NE(b + 32, c);
}

// ---- shortening ----

TEST_F(Glyphs, FitPrefixKeepsCharactersWhole) {
    start();
    Exact one("\xC3\xA9");
    EXPECT_EQ(0u, wlib::fit_prefix(0, S, one.p.get(), one.n, 5));
    EXPECT_EQ(2u, wlib::fit_prefix(0, S, one.p.get(), one.n, 10));
    Exact e("a\xC3\xA9z");
    EXPECT_EQ(3u, wlib::fit_prefix(0, S, e.p.get(), e.n, 29));
    EXPECT_EQ(1u, wlib::fit_prefix(0, S, e.p.get(), e.n, 19));
    // A length that ends inside a character still reads nothing beyond it.
    Exact cut("ab\xE2\x82");
    EXPECT_EQ(4u, wlib::fit_prefix(0, S, cut.p.get(), cut.n, 100));
    EXPECT_EQ(2u, wlib::fit_prefix(0, S, cut.p.get(), cut.n, 29));
}

// Shortening walks the text once: a long title asks for each pair's
// kerning about once, not once per candidate length.
TEST_F(Glyphs, ShorteningIsOnePass) {
    start();
    const u64 N = 400;
    Exact e(std::string(N, 'a'));
    gw::log_enable(true);
    EXPECT_EQ(3u, wlib::fit_prefix(0, S, e.p.get(), e.n, 3 * ADV + 5));
    EXPECT_LE(gw::log_count(wlib::SYS_FONT_KERN), N);
    gw::log_clear();
    EXPECT_EQ(1u + 3, wlib::ellipsize(0, S, e.p.get(), e.n, 4 * ADV));
    EXPECT_LE(gw::log_count(wlib::SYS_FONT_KERN), N + 2);
    EXPECT_STREQ("a...", wlib::ellipsis_text());
    // The answers are those of measuring every prefix.
    std::string mixed;
    for (int i = 0; i < 40; ++i)
        mixed += i % 3 ? "AV" : "\xC3\xA9T";
    Exact m(mixed);
    for (u64 w : {0u, 9u, 10u, 55u, 137u, 300u, 2000u}) {
        u64 want = 0;
        for (u64 k = 1; k <= m.n; ++k)
            if ((k == m.n || (m.p[k] & 0xC0) != 0x80) && wlib::text_width(0, S, m.p.get(), k) <= w) want = k;
        EXPECT_EQ(want, wlib::fit_prefix(0, S, m.p.get(), m.n, w)) << w;
    }
}

TEST_F(Glyphs, EllipsisCutsOnABoundary) {
    start();
    Exact fits("abc");
    EXPECT_EQ(0u, wlib::ellipsize(0, S, fits.p.get(), fits.n, 30));
    EXPECT_EQ(3u, wlib::ellipsize(0, S, fits.p.get(), fits.n, 29)); // nothing beside the dots
    EXPECT_STREQ("...", wlib::ellipsis_text());
    Exact six("abcdef");
    EXPECT_EQ(4u, wlib::ellipsize(0, S, six.p.get(), six.n, 40));
    EXPECT_STREQ("a...", wlib::ellipsis_text());
    // 'a' then 100 two-byte characters: 188 would split one; 187 is kept.
    std::string s = "a";
    for (int i = 0; i < 100; ++i)
        s += "\xC3\xA9";
    Exact e(s);
    u64 r = wlib::ellipsize(0, S, e.p.get(), e.n, 101 * ADV - 1);
    EXPECT_EQ(187u + 3, r);
    std::string got(wlib::ellipsis_text(), r);
    EXPECT_EQ(s.substr(0, 187) + "...", got);
}

TEST_F(Glyphs, WrapPoint) {
    start();
    Exact e("ab cd");
    EXPECT_EQ(2u, wlib::wrap_point(0, S, e.p.get(), e.n, 4 * ADV));
    EXPECT_EQ(5u, wlib::wrap_point(0, S, e.p.get(), e.n, 5 * ADV));
    Exact word("abcdef");
    EXPECT_EQ(3u, wlib::wrap_point(0, S, word.p.get(), word.n, 3 * ADV));
}

} // namespace
