// Text styles and measuring on DejaVu Sans, with HarfBuzz's advances and
// kerning as the oracle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "text_fixture.h"
#include "zel/text/ttf.h"

namespace {

using namespace texttest;
using Measure = Fonts;

// HarfBuzz's advance sum of a text in font units.
double hb_units(const char* s, bool kerning) {
    // HarfBuzz folds pair kerning into the glyph advances, so this one sum serves as the reference
    // with kerning on and with it off.
    double sum = 0;
    for (const HbGlyph& g : harfbuzz(s, kerning))
        sum += g.advance;
    return sum;
}

// The em of the test face, which turns font units into pixels as units * size / UPEM: 1024 units
// at 16 px are 1024 * 16 / 2048 = 8 px.
constexpr double UPEM = 2048;

TEST_F(Measure, WidthsAgreeWithHarfBuzz) {
    Canvas c(8, 8, face());
    // The first text is rich in kerned pairs, the second mixes in two-byte characters, and the
    // last has no pair at all.
    const char* texts[] = {"AVATAR Wave To Ya.", "LTA yeah, \xC3\xA9t\xC3\xA9 \xCE\xA9mega", "x"};
    for (const char* s : texts) {
        // Lengths passed to the text functions count bytes, not characters, so each accented
        // letter adds 2.
        const std::uint64_t n = std::strlen(s);
        for (double size : {9.0, 16.0, 27.5}) {
            text::TextStyle st = text::style_init(size);
            EXPECT_NEAR(hb_units(s, true) * size / UPEM, text::width(&c.p, &st, s, n), 1e-9) << s;
            // The builder returns a changed copy, so the style can be assigned over its own
            // source. Kerning was on until here, as style_init leaves it.
            st = text::style_with_kerning(&st, 0);
            EXPECT_NEAR(hb_units(s, false) * size / UPEM, text::width(&c.p, &st, s, n), 1e-9) << s;
        }
    }
    const text::TextStyle st = text::style_init(16);
    // The plain variant takes a bare size and must agree with a fresh style of that size, kerning
    // included.
    EXPECT_DOUBLE_EQ(text::plain_width(&c.p, "AV", 2, 16), text::width(&c.p, &st, "AV", 2));
    EXPECT_EQ(0.0, text::width(&c.p, &st, "AV", 0));
}

// A face record opened again over other bytes at the same address (a font
// file read into the buffer of the one before) never answers with the
// kerning its former face had: every pair follows the tables of the face it
// holds now.
TEST_F(Measure, KerningFollowsAFaceOpenedAgainInPlace) {
    const std::vector<std::uint8_t> sans = file_bytes(demo_font("sans.ttf")),
                                    serif = file_bytes(demo_font("serif.ttf"));
    ASSERT_FALSE(sans.empty());
    ASSERT_FALSE(serif.empty());
    // Sized for the larger font up front, so the second copy never reallocates. Both fonts then
    // sit at the same address, which is the situation under test.
    std::vector<std::uint8_t> image(std::max(sans.size(), serif.size()));
    ttf::FontFace f;
    ttf::face_init(&f);
    Canvas c(8, 8, &f);
    const text::TextStyle st = text::style_init(16);
    const char* pairs[] = {"AV", "To", "Ty", "LT", "Yo", "P.", "Wa", "r,"};
    // Empty only during the first pass, which is how the end of the loop tells the two fonts
    // apart.
    std::vector<double> before;
    for (const std::vector<std::uint8_t>* font : {&sans, &serif}) {
        std::copy(font->begin(), font->end(), image.begin());
        // Opened with the font's own length, since the buffer may be longer and still hold the
        // tail of the font before it.
        ASSERT_TRUE(ttf::open(&f, image.data(), font->size()));
        // The text layer treats a face whose loaded flag is 0 as no face, so the flag is set by
        // hand after opening.
        f.loaded = 1;
        std::vector<double> now;
        for (const char* pair : pairs) {
            // The cast keeps a byte from turning negative where char is signed. The pairs are
            // ASCII, so each byte is also its code point.
            const auto a = std::uint8_t(pair[0]), b = std::uint8_t(pair[1]);
            // The reference is read from the tables of the face open now; text::kern_units and
            // text::kern must both follow it on each pass.
            const std::int32_t units = ttf::kern_glyphs(&f, ttf::glyph_index(&f, a), ttf::glyph_index(&f, b));
            EXPECT_EQ(units, text::kern_units(&f, a, b)) << pair;
            EXPECT_DOUBLE_EQ(double(units) * st.size / double(f.upem), text::kern(&c.p, &st, a, b)) << pair;
            now.push_back(text::kern(&c.p, &st, a, b));
        }
        if (before.empty())
            before = now;
        else
            EXPECT_NE(before, now); // the two faces kern these pairs differently
    }
}

TEST_F(Measure, SpacingLiesBetweenCharactersAndAfterSpaces) {
    Canvas c(8, 8, face());
    const text::TextStyle base = text::style_init(16);
    painter::Painter* p = &c.p;
    // A next character of 0 means the text ends here, so these advances carry neither kerning nor
    // letter spacing.
    const double a = text::advance(p, &base, 'a', 0), b = text::advance(p, &base, 'b', 0);
    const double kab = text::kern(p, &base, 'a', 'b');
    text::TextStyle st = text::style_with_letter_spacing(&base, 2);
    EXPECT_DOUBLE_EQ(a + kab + 2 + b, text::width(p, &st, "ab", 2)); // one spacing, not two
    EXPECT_DOUBLE_EQ(a, text::width(p, &st, "a", 1));

    st = text::style_with_word_spacing(&base, 3);
    const double sp = text::width(p, &base, "   ", 3), nb = text::width(p, &base, "\xC2\xA0", 2);
    // Unlike letter spacing, word spacing also follows the last character: three spaces take 3 * 3
    // = 9.
    EXPECT_DOUBLE_EQ(sp + 9, text::width(p, &st, "   ", 3));
    EXPECT_DOUBLE_EQ(nb, text::width(p, &st, "\xC2\xA0", 2)); // no-break space: no word spacing

    // A kerned pair measures as the plain sum with kerning off.
    ASSERT_LT(text::kern(p, &base, 'A', 'V'), 0.0);
    st = text::style_with_kerning(&base, 0);
    EXPECT_EQ(0.0, text::kern(p, &st, 'A', 'V'));
    EXPECT_DOUBLE_EQ(text::advance(p, &base, 'A', 0) + text::advance(p, &base, 'V', 0),
                     text::width(p, &st, "AV", 2));
    // A NUL as the next character counts as the end.
    EXPECT_DOUBLE_EQ(a, text::advance(p, &st, 'a', 0));
    st = text::style_with_letter_spacing(&base, 2);
    // The byte length ends the text, not the NUL, so three characters are summed. The a is
    // measured as if it were last, because its next character is 0.
    EXPECT_EQ(text::advance(p, &st, 'a', 0) + text::advance(p, &st, 0, 'b') + text::advance(p, &st, 'b', 0),
              text::width(p, &st, "a\0b", 3));
    // The arguments are text, length, offset of the current character and its byte length. Here 1
    // + 1 reaches the end and gives 0; below, 0 + 1 lands on the two bytes of Omega.
    EXPECT_EQ(0u, text::next_code_point("ab", 2, 1, 1));
    EXPECT_EQ(0x3A9u, text::next_code_point("a\xCE\xA9", 3, 0, 1));
}

TEST_F(Measure, HitTestPicksTheCharacterUnderX) {
    Canvas c(8, 8, face());
    const text::TextStyle st = text::style_init(16);
    painter::Painter* p = &c.p;
    const char* s = "a\xCE\xA9z"; // a, Omega (2 bytes), z
    // Each advance includes the kerning towards the following character, so a is where Omega
    // starts and a + o is where z starts.
    const double a = text::advance(p, &st, 'a', 0x3A9), o = text::advance(p, &st, 0x3A9, 'z');
    const double full = text::width(p, &st, s, 4);
    // The index is a byte offset: 0 for a, 1 for Omega, 3 for z, and 4, the length, for anything
    // at or past the end. An x left of the text gives 0.
    struct Case {
        double x;
        std::uint64_t index;
    } cases[] = {
        {-5, 0},        {0, 0},     {a - 0.01, 0},    {a, 1}, // exactly on a boundary: the next character
        {a + o - 1, 1}, {a + o, 3}, {full - 0.01, 3}, {full, 4}, {1e9, 4},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.index, text::index_at(p, &st, s, 4, k.x)) << k.x;
    EXPECT_EQ(1u, text::plain_index_at(p, s, 4, 16, a));
}

TEST_F(Measure, FitLeavesRoomForTheEllipsis) {
    Canvas c(8, 8, face());
    const text::TextStyle base = text::style_init(16);
    const text::TextStyle st = text::style_with_letter_spacing(&base, 1);
    painter::Painter* p = &c.p;
    // A dot followed by another dot carries the letter spacing of 1, the last dot does not. The
    // ellipsis is therefore two of one and one of the other.
    const double dot = text::advance(p, &st, '.', 0), dotdot = text::advance(p, &st, '.', '.');
    const double e = text::ellipsis_width(p, &st);
    EXPECT_DOUBLE_EQ(2 * dotdot + dot, e);
    EXPECT_DOUBLE_EQ(text::width(p, &st, "...", 3), e);

    const char* s = "Settings and more";
    const std::uint64_t n = std::strlen(s);
    const double w = text::width(p, &st, s, n);
    // Starts as the opposite of what the first call must report, so a call that left it unwritten
    // would fail the check below.
    bool cut = true;
    // A width exactly equal to the text's still counts as fitting.
    EXPECT_EQ(n, text::fit(p, &st, s, n, &cut, w));
    EXPECT_FALSE(cut);
    // With less room than the dots need, no characters are kept, yet the text is still reported as
    // cut.
    EXPECT_EQ(0u, text::fit(p, &st, s, n, &cut, e - 0.5));
    EXPECT_TRUE(cut);
    // Otherwise the characters whose advances fit before the ellipsis.
    const std::uint64_t k = text::fit(p, &st, s, n, &cut, w / 2);
    EXPECT_TRUE(cut);
    // The dots are taken off the room first, and the rest is resolved as a hit test: the character
    // that straddles w / 2 - e is the first one dropped.
    EXPECT_EQ(text::index_at(p, &st, s, n, w / 2 - e), k);
    EXPECT_GT(k, 0u);
    EXPECT_LE(text::width(p, &st, s, k) + e, w / 2);
}

TEST_F(Measure, LineHeightBaselineAndCaret) {
    Canvas c(40, 40, face());
    painter::Painter* p = &c.p;
    text::TextStyle st = text::style_init(16);
    // DejaVu Sans: ascender 1901 and descender 483 of 2048 units, each
    // rounded to whole pixels: 15 + 4.
    EXPECT_EQ(15.0, text::plain_ascent(p, 16));
    EXPECT_EQ(4.0, text::plain_descent(p, 16));
    // Without a height of its own, the style uses rounded ascent plus rounded descent, 15 + 4. A
    // height set on the style replaces that sum and is not rounded.
    EXPECT_EQ(19.0, text::line_height(p, &st));
    st = text::style_with_line_height(&st, 22.5);
    EXPECT_EQ(22.5, text::line_height(p, &st));
    EXPECT_EQ(31.0, text::plain_baseline(p, 10, 30, 16)); // 10 + (30 + 15 - 4) / 2 = 30.5

    c.fill({0, 0, 0, 0});
    // The bar's x of 10.6 rounds to column 11 and its width of 0.4 grows to one full pixel. From y
    // 5 with height 12 it covers rows 5 to 16.
    text::caret_bar(p, 0xFF00FF00u, 10.6, 5, 12, 0.4);
    for (int x = 9; x <= 12; ++x)
        EXPECT_EQ(x == 11 ? 255 : 0, c.get(x, 10).a) << x;
    EXPECT_EQ(0, c.get(11, 4).a);
    EXPECT_EQ(255, c.get(11, 16).a);
    EXPECT_EQ(0, c.get(11, 17).a);
}

TEST_F(Measure, WithoutAFaceNothingMeasures) {
    Canvas c(8, 8, nullptr);
    painter::Painter* p = &c.p;
    const text::TextStyle st = text::style_init(10);
    EXPECT_EQ(0.0, text::width(p, &st, "abc", 3));
    // With no widths to compare, the hit test answers the length even for x = 0, and fit below
    // keeps the whole text whatever the room.
    EXPECT_EQ(3u, text::index_at(p, &st, "abc", 3, 0));
    bool cut = true;
    EXPECT_EQ(3u, text::fit(p, &st, "abc", 3, &cut, 1));
    EXPECT_FALSE(cut);
    // The vertical measures fall back to shares of the size, 8 + 2 = 10 here, so layout still has
    // a line height without a face.
    EXPECT_EQ(8.0, text::plain_ascent(p, 10));
    EXPECT_EQ(2.0, text::plain_descent(p, 10));
    EXPECT_EQ(10.0, text::line_height(p, &st));
    // A face opened but not loaded is no face to the text layer.
    ttf::FontFace copy = *glyph::slot_face(glyph::SLOT_SANS);
    // Cleared on a copy, so the face shared with the other tests stays loaded.
    copy.loaded = 0;
    painter::set_font(p, &copy);
    EXPECT_EQ(0.0, text::width(p, &st, "abc", 3));
}

// A size that is not finite and positive is refused as a missing face is:
// nothing measures, nothing is drawn, and no cast of it is undefined.
TEST_F(Measure, SizesNotFiniteAndPositiveAreRefused) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double size : {std::nan(""), -16.0, -inf, inf, 0.0}) {
        Canvas c(48, 32, face());
        painter::Painter* p = &c.p;
        const text::TextStyle base = text::style_init(16);
        for (text::TextStyle st :
             {text::style_init(size), text::style_with_shadow(&base, 0xFF000000u, 1, 1)}) {
            // The shadowed style was built from a valid base, so it gets the size under test only
            // here; the shadow path must refuse it too.
            st.size = size;
            EXPECT_EQ(0.0, text::width(p, &st, "Wave", 4)) << size;
            EXPECT_EQ(4u, text::index_at(p, &st, "Wave", 4, 1)) << size;
            EXPECT_EQ(0.0, text::line_height(p, &st)) << size;
            EXPECT_EQ(0.0, text::advance(p, &st, 'W', 'a')) << size;
            // A refused draw returns the x it was given, so the pen does not move.
            EXPECT_EQ(4.0, c.draw(st, "Wave", 4, 20)) << size;
            EXPECT_EQ(4.0, text::draw_run(p, &st, 0xFFFFFFFFu, "Wave", 4, false, 4, 20, 0)) << size;
            // Arabic goes through the shaper.
            EXPECT_EQ(0.0, text::width(p, &st, "\xD8\xA8\xD9\x8A\xD8\xAA", 6)) << size;
            EXPECT_EQ(4.0, c.draw(st, "\xD8\xA8\xD9\x8A\xD8\xAA", 4, 20)) << size;
        }
        EXPECT_EQ(0.0, text::plain_width(p, "Wave", 4, size)) << size;
        EXPECT_EQ(0.0, text::plain_ascent(p, size)) << size;
        EXPECT_EQ(0.0, text::plain_descent(p, size)) << size;
        // Checked once after all the draws of this size: neither the plain, the shadowed nor the
        // shaped text may have left a pixel.
        for (std::uint8_t a : c.alpha())
            ASSERT_EQ(0, a) << size;
    }
}

TEST(TextStyle, BuildersCopyWithOneChange) {
    const text::TextStyle base = text::style_init(12);
    EXPECT_EQ(12.0, base.size);
    EXPECT_EQ(1u, base.kerning);
    EXPECT_EQ(text::NORMAL_WEIGHT, base.weight);
    // Joined with OR, so one comparison proves all four switches are off.
    EXPECT_EQ(0u, base.outline_on | base.shadow_on | base.gradient_on | base.italic);
    // Any nonzero argument is stored as 1, so 7 reads back as 1.
    EXPECT_EQ(1u, text::style_with_kerning(&base, 7).kerning);
    const text::TextStyle o = text::style_with_outline(&base, 0x80FF0000u, 1.5);
    EXPECT_EQ(1u, o.outline_on);
    EXPECT_EQ(0x80FF0000u, o.outline_colour);
    EXPECT_EQ(1.5, o.outline_width);
    const text::TextStyle sh = text::style_with_shadow(&o, 0x40000000u, -3, 2);
    EXPECT_EQ(1u, sh.shadow_on);
    EXPECT_EQ(1u, sh.outline_on); // the rest is kept
    EXPECT_EQ(-3.0, sh.shadow_dx);
    EXPECT_EQ(0u, o.shadow_on); // the source is not changed
    const text::TextStyle gr = text::style_with_gradient(&base, 0x3060C0u);
    EXPECT_EQ(1u, gr.gradient_on);
    EXPECT_EQ(2u, text::style_with_direction(&base, 2).direction);
    // The weight is kept as given, not snapped to a named one.
    EXPECT_EQ(701u, text::style_with_weight(&base, 701).weight);
    EXPECT_EQ(1u, text::style_with_italic(&base, 1).italic);
}

} // namespace
