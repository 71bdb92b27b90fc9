// Colour maths and the palette derivation against fixed values and against
// the WCAG formula computed here in floating point.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fixture.h"

namespace {

using namespace theme;
using themetest::Root;

// WCAG 2.x relative luminance and contrast ratio, in doubles.
double wcag_linear(unsigned k) {
    double c = k / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double wcag_luminance(std::uint32_t c) {
    return 0.2126 * wcag_linear((c >> 16) & 255) + 0.7152 * wcag_linear((c >> 8) & 255) +
           0.0722 * wcag_linear(c & 255);
}
double wcag_ratio(std::uint32_t a, std::uint32_t b) {
    double x = wcag_luminance(a), y = wcag_luminance(b);
    if (x < y) std::swap(x, y);
    return (x + 0.05) / (y + 0.05);
}

TEST(ColourMaths, FixedPointBasics) {
    EXPECT_EQ(0u, fx_root5(0));
    EXPECT_EQ(0x1000000u, fx_root5(0x1000000));
    EXPECT_EQ(0x2000000u, fx_root5(0x20000000)); // 32 -> 2
    EXPECT_EQ(0u, srgb_to_linear(0));
    // 10 is still on the linear segment, 11 on the power curve.
    EXPECT_EQ(std::uint64_t(10) * 0x1000000 / 255 * 10000 / 129200, srgb_to_linear(10));
    EXPECT_EQ(50923u, srgb_to_linear(10));
    EXPECT_EQ(56145u, srgb_to_linear(11));
    EXPECT_EQ(16777213u, luminance(0xFFFFFF)); // just below 1.0
    EXPECT_LT(luminance(0xFFFFFF), 0x1000000u);
    EXPECT_EQ(2100u, contrast_ratio(0xFFFFFF, 0x000000));
    EXPECT_EQ(2100u, contrast_ratio(0x000000, 0xFFFFFF));
    EXPECT_EQ(100u, contrast_ratio(0x2563EB, 0x2563EB));
}

TEST(ColourMaths, LinearLightFollowsSrgbCurve) {
    for (unsigned k = 0; k < 256; ++k) {
        double fx = double(srgb_to_linear(k)) / 16777216.0;
        EXPECT_NEAR(wcag_linear(k), fx, 2e-6) << "channel " << k;
    }
}

TEST(ColourMaths, ContrastAgreesWithWcag) {
    // A spread of colours, both orders; fixed point truncates, so the ratio
    // times 100 lies within a step or two below the exact value.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1103515245u + 12345u;
        std::uint32_t a = seed & 0xFFFFFF;
        seed = seed * 1103515245u + 12345u;
        std::uint32_t b = (seed >> 4) & 0xFFFFFF;
        double exact = 100.0 * wcag_ratio(a, b);
        double got = double(contrast_ratio(a, b));
        EXPECT_NEAR(exact, got, 1.5) << std::hex << a << " " << b;
        EXPECT_EQ(contrast_ratio(a, b), contrast_ratio(b, a));
    }
    struct {
        std::uint32_t a, b;
        std::uint64_t ratio;
    } fixed[] = {{0x2563EB, 0xFFFFFF, 516}, {0x777777, 0xFFFFFF, 447}, {0x767676, 0xFFFFFF, 454}};
    for (auto& f : fixed)
        EXPECT_EQ(f.ratio, contrast_ratio(f.a, f.b));
}

TEST(ColourMaths, MixTruncatesEachChannel) {
    // 0x25*12 + 0xFF*88 = 22884 -> 228 (0xE4); 0x63*12 + 255*88 -> 236 (0xEC); 0xEB -> 252 (0xFC)
    EXPECT_EQ(0xE4ECFCu, colour_mix(0x2563EB, 0xFFFFFF, 88));
    EXPECT_EQ(0x2563EBu, colour_mix(0x2563EB, 0x000000, 0));
    EXPECT_EQ(0x000000u, colour_mix(0x2563EB, 0x000000, 100));
    EXPECT_EQ(0x7F7F7Fu, colour_mix(0xFFFFFF, 0x000000, 50));
}

TEST(ColourMaths, RampStepsAndSearchOrder) {
    struct {
        int base;
        bool darker_first;
        int dist;
        bool opposite;
        int step;
    } cases[] = {{5, true, 0, false, 5},  {5, true, 0, true, 9},  {5, true, 3, false, 8},
                 {5, true, 4, false, 9},  {5, true, 2, true, 3},  {3, false, 3, false, 0},
                 {3, false, 4, false, 9}, {3, false, 5, true, 8}, {3, false, 6, true, 9}};
    for (auto& c : cases)
        EXPECT_EQ(c.step, ramp_step(c.base, c.darker_first, c.dist, c.opposite))
            << c.base << " " << c.darker_first << " " << c.dist << " " << c.opposite;

    // The search order, seen through the status colour: with only the steps
    // from position i of the order on readable, the one at i is chosen.
    // Each readable step is a near-black that names its step.
    struct {
        int base;
        bool darker_first;
        int order[RAMP_STEPS];
    } orders[] = {{5, true, {5, 6, 4, 7, 3, 8, 2, 1, 0}},
                  {3, false, {3, 2, 4, 1, 5, 0, 6, 7, 8}},
                  {0, true, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
                  {8, false, {8, 7, 6, 5, 4, 3, 2, 1, 0}}};
    themetest::fresh_theme();
    detail::g.token[T_SURFACE] = 0xFFFFFF;
    constexpr std::uint64_t READABLE = 450;
    for (auto& o : orders)
        for (int i = 0; i < RAMP_STEPS; ++i) {
            for (int k = 0; k < RAMP_STEPS; ++k)
                detail::g.ramp[0][k] = 0xFFFFFF - std::uint64_t(k); // unreadable on white
            for (int j = i; j < RAMP_STEPS; ++j)
                detail::g.ramp[0][o.order[j]] = std::uint64_t(o.order[j]);
            EXPECT_EQ(std::uint64_t(o.order[i]), status_colour(0, o.base, o.darker_first, READABLE))
                << "base " << o.base << ", position " << i;
        }
    themetest::fresh_theme();
}

// The four ramps of the default scheme.
constexpr std::uint64_t RAMP[4][9] = {
    {0xE4ECFC, 0xCAD9FA, 0xA7C0F7, 0x779EF2, 0x4C7FEE, 0x2563EB, 0x1F53C5, 0x18429D, 0x123175},
    {0xFAE4E4, 0xF6CACA, 0xF1A8A8, 0xE97878, 0xE24D4D, 0xDC2626, 0xB81F1F, 0x931919, 0x6E1313},
    {0xF6EAE1, 0xEDD5C3, 0xE1BA9C, 0xD09466, 0xC17135, 0xB45309, 0x974507, 0x783706, 0x5A2904},
    {0xE2EFE7, 0xC6E0D0, 0xA1CCB1, 0x6DB086, 0x3F965F, 0x15803D, 0x116B33, 0x0E5528, 0x0A401E},
};

// The 27 surface tokens of the default scheme.
constexpr std::uint64_t TOK_LIGHT[27] = {0xF8FAFC, 0xFFFFFF, 0xE2E8F0, 0xF1F5F9, 0xE2E8F0, 0x0F172A, 0x475569,
                                         0x94A3B8, 0xCBD5E1, 0x64748B, 0x123175, 0x2563EB, 0x2057CE, 0x1B49AD,
                                         0xAEC5F6, 0xFFFFFF, 0xCFDCFA, 0x0F172A, 0xFFFFFF, 0xDC2626, 0xB45309,
                                         0x15803D, 0x020617, 0xE2E8F0, 0xD5DBE4, 0x94A3B8, 0xF1F5F9};
constexpr std::uint64_t TOK_DARK[27] = {0x0F172A, 0x1E293B, 0x000000, 0x303A4A, 0x475569, 0xF8FAFC, 0xCBD5E1,
                                        0x475569, 0x334155, 0x64748B, 0xE4ECFC, 0x779EF2, 0x87A9F3, 0x9AB7F5,
                                        0x334670, 0x000000, 0x314263, 0xF8FAFC, 0x1E293B, 0xE97878, 0xD09466,
                                        0x6DB086, 0x000000, 0x334155, 0x435062, 0x64748B, 0x020617};
constexpr std::uint64_t TOK_LIGHT_HC[27] = {
    0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xF1F5F9, 0xE2E8F0, 0x000000, 0x000000, 0x64748B, 0x000000,
    0x000000, 0x123175, 0x18429D, 0x153A8A, 0x113074, 0xAEBCDC, 0xFFFFFF, 0x18429D, 0xFFFFFF,
    0xFFFFFF, 0x931919, 0x783706, 0x0E5528, 0x000000, 0xF1F5F9, 0xE2E8F0, 0xCBD5E1, 0xF1F5F9};
constexpr std::uint64_t TOK_DARK_HC[27] = {
    0x000000, 0x000000, 0x000000, 0x1E293B, 0x334155, 0xFFFFFF, 0xFFFFFF, 0x94A3B8, 0xFFFFFF,
    0xFFFFFF, 0xE4ECFC, 0x779EF2, 0x87A9F3, 0x9AB7F5, 0x293754, 0x000000, 0x779EF2, 0x000000,
    0x000000, 0xE97878, 0xD09466, 0x6DB086, 0x000000, 0x1E293B, 0x334155, 0x475569, 0x1E293B};

class Derivation : public Root {};

TEST_F(Derivation, DefaultSchemeTokensInEveryMode) {
    load_default(); // empty root: dark, default scheme
    for (int r = 0; r < 4; ++r)
        for (int s = 0; s < 9; ++s)
            EXPECT_EQ(RAMP[r][s], ramp_entry(r, s)) << r << "/" << s;
    struct {
        const char* name;
        bool dark, contrast;
        const std::uint64_t* want;
    } modes[] = {{"light", false, false, TOK_LIGHT},
                 {"dark", true, false, TOK_DARK},
                 {"light contrast", false, true, TOK_LIGHT_HC},
                 {"dark contrast", true, true, TOK_DARK_HC}};
    for (auto& m : modes) {
        apply_scheme_key("contrast", 8, m.contrast ? "high" : "no", m.contrast ? 4 : 2);
        set_scheme(m.dark ? MODE_DARK : MODE_LIGHT);
        EXPECT_EQ(m.dark, dark_active());
        for (int t = 0; t < TOKENS; ++t)
            EXPECT_EQ(m.want[t], token(t)) << m.name << " token " << token_name(t);
    }
}

TEST_F(Derivation, AccentChoiceFollowsTheReadabilityRules) {
    load_default();
    set_scheme(MODE_LIGHT);
    // Light: the accent itself, white text, hover/pressed darker.
    EXPECT_EQ(0x2563EBu, token(T_ACCENT));
    EXPECT_EQ(0xFFFFFFu, token(T_ON_ACCENT));
    EXPECT_LT(luminance(token(T_ACCENT_HOVER)), luminance(token(T_ACCENT)));
    EXPECT_LT(luminance(token(T_ACCENT_PRESSED)), luminance(token(T_ACCENT_HOVER)));
    EXPECT_EQ(colour_mix(0xFFFFFF, 0x2563EB, 22), token(T_SELECTION));
    EXPECT_EQ(neutral_shade(10), token(T_ON_SELECTION));
    // Dark: step 3, black text, hover/pressed lighter.
    set_scheme(MODE_DARK);
    EXPECT_EQ(ramp_entry(0, 3), token(T_ACCENT));
    EXPECT_EQ(0x000000u, token(T_ON_ACCENT));
    EXPECT_GT(luminance(token(T_ACCENT_HOVER)), luminance(token(T_ACCENT)));
    // Every accepted accent meets both minimums.
    for (bool dark : {false, true}) {
        set_scheme(dark ? MODE_DARK : MODE_LIGHT);
        EXPECT_GE(contrast_ratio(token(T_ON_ACCENT), token(T_ACCENT)), 450u);
        EXPECT_GE(contrast_ratio(token(T_ACCENT), token(T_SURFACE)), 300u);
    }
}

TEST_F(Derivation, UnreachableMinimumsFallBackToBestScore) {
    load_default();
    // A mid-grey accent on mid-grey shades: no ramp step reaches the text
    // minimum, so the best-scoring step wins.
    for (int i = 0; i < SHADES; ++i) {
        char key[16];
        static const int NUM[] = {0, 50, 100, 200, 300, 400, 500, 600, 700, 800, 900, 950, 1000};
        int n = std::snprintf(key, sizeof key, "neutral%d", NUM[i]);
        ASSERT_TRUE(apply_scheme_key(key, std::size_t(n), "808080", 6));
    }
    ASSERT_TRUE(apply_scheme_key("accent", 6, "808080", 6));
    set_scheme(MODE_LIGHT);
    // Text contrast is at most 3.43:1 on every step; step 0 scores
    // 76 + 100, more than any other, and wins over the base step 5.
    EXPECT_EQ(0xEFEFEFu, ramp_entry(0, 0));
    EXPECT_EQ(0xEFEFEFu, token(T_ACCENT));
    EXPECT_EQ(0x808080u, token(T_ON_ACCENT));
}

} // namespace
