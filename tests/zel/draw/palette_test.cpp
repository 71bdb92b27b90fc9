/*
 * Checks a palette's stored colours, metrics, scaling, colour references, mixing and elevation
 * figures against values worked out by hand. Stored colours hold red in the low byte, the reverse
 * of the 0xRRGGBB lists here, so the colour tests push each one through a model of the canvas's
 * byte layout before comparing. Tests that need a palette build their own, zeroed and then
 * initialised, so no state passes between them. The last test replaces the model with a real
 * canvas, which ties the model to the drawing code.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "zel/draw/canvas.h"
#include "zel/draw/palette.h"

namespace {

using namespace palette;

// The role colours as a person sees them on screen, light then dark.
constexpr std::uint32_t LIGHT_SHOWN[ROLE_COUNT] = {
    0xF3F3F3, 0xF9F9F9, 0xFFFFFF, 0xEEEEEE, 0xE6E6E6, 0xDCDCDC, 0xEEEEEE, 0xE6EFFC, 0xD0D0D0, 0xE0E0E0,
    0x1B1B1B, 0x5C5C5C, 0x6B6B6B, 0xFFFFFF, 0x0067C0, 0xCCE4F7, 0x1B1B1B, 0xA4262C, 0x9D5D00, 0x0F7B0F,
};
// Both lists are indexed by role number, so their order must follow the role constants. Entry 14
// is the accent: 0x0067C0 in light, 0x4CC2FF in dark.
constexpr std::uint32_t DARK_SHOWN[ROLE_COUNT] = {
    0x202020, 0x282828, 0x303030, 0x3A3A3A, 0x454545, 0x2C2C2C, 0x3A3A3A, 0x171717, 0x4A4A4A, 0x3A3A3A,
    0xFFFFFF, 0xC4C4C4, 0xB0B0B0, 0x000000, 0x4CC2FF, 0x264F78, 0xFFFFFF, 0xFF99A4, 0xFCE100, 0x6CCB5F,
};

// What a window-library pixel reads after the canvas stored colour c
// (0xAARRGGBB) over it: the canvas lays down the bytes R, G, B, A, and the
// window library reads the same four bytes as a little-endian 0x00RRGGBB
// word.
std::uint32_t shown_after_canvas(std::uint32_t c) {
    // The net effect is that red and blue swap places: 0xFFC06700 is laid down as C0 67 00 FF and
    // reads back as 0xFF0067C0, which the mask cuts to 0x0067C0.
    unsigned char px[4] = {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                           static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 24)};
    // Each byte is widened to unsigned before its shift. Left as a promoted int, an alpha of 0x80
    // or more shifted by 24 would not fit in the sign-limited type. Building the word by shifts
    // also keeps the result independent of the host's byte order.
    std::uint32_t word = static_cast<std::uint32_t>(px[0]) | static_cast<std::uint32_t>(px[1]) << 8 |
                         static_cast<std::uint32_t>(px[2]) << 16 | static_cast<std::uint32_t>(px[3]) << 24;
    return word & 0xFFFFFF;
}

Palette fresh(std::uint64_t dark) {
    Palette p;
    std::memset(&p, 0, sizeof p);
    init(&p, dark);
    return p;
}

TEST(PaletteColours, DefaultAccentShowsAsListedThroughTheCanvas) {
    Palette p = fresh(0);
    EXPECT_EQ(0x0067C0u, shown_after_canvas(opaque(p.colours[accent])));
    // The stored word itself is not the display word.
    EXPECT_NE(0x0067C0u, p.colours[accent]);
}

TEST(PaletteColours, BothSetsShowAsListedWithAlphaByteZero) {
    for (int dark = 0; dark < 2; ++dark) {
        Palette p = fresh(static_cast<std::uint64_t>(dark));
        const std::uint32_t* shown = dark ? DARK_SHOWN : LIGHT_SHOWN;
        EXPECT_EQ(dark == 1, is_dark(&p));
        EXPECT_EQ(dark, p.dark);
        for (int r = 0; r < ROLE_COUNT; ++r) {
            SCOPED_TRACE(testing::Message() << "dark " << dark << " role " << r);
            // The palette keeps the alpha byte at zero, which is why callers wrap a colour in
            // opaque before handing it to the canvas.
            EXPECT_EQ(0u, p.colours[r] >> 24);
            EXPECT_EQ(shown[r], shown_after_canvas(opaque(p.colours[r])));
            EXPECT_EQ(p.colours[r], role_colour(&p, static_cast<std::uint64_t>(r)));
        }
    }
}

TEST(PaletteColours, OnlyTheLowByteOfTheDarkArgumentCounts) {
    // 0x100 is non-zero as a whole but its low byte is 0, so it means light; 0x101 has low byte 1
    // and means dark.
    Palette p = fresh(0x100);
    EXPECT_FALSE(is_dark(&p));
    set_dark(&p, 0x101);
    EXPECT_TRUE(is_dark(&p));
}

TEST(PaletteMetrics, DefaultsAndScale) {
    Palette p = fresh(0);
    const std::int64_t expected[METRIC_COUNT] = {8,  8, 4,  4,  1,  2,  20,  4,  8, 16, 24,
                                                 16, 8, 12, 32, 32, 14, 160, 64, 8, 0};
    for (int i = 0; i < METRIC_COUNT; ++i)
        EXPECT_EQ(expected[i], metrics(&p)[i]) << i;
    EXPECT_EQ(1000u, p.scale_permille);
    EXPECT_EQ(&p, self(&p));
}

TEST(PaletteMetrics, SetDarkKeepsScaleAndMetrics) {
    Palette p = fresh(0);
    set_scale(&p, 2000);
    // A value set by hand shows whether set_dark refills the metrics: a reload of the defaults
    // would wipe out the 99.
    p.metrics[pad_x] = 99;
    set_dark(&p, 1);
    EXPECT_EQ(2000u, p.scale_permille);
    EXPECT_EQ(99, p.metrics[pad_x]);
    EXPECT_TRUE(is_dark(&p));
    EXPECT_EQ(DARK_SHOWN[accent], shown_after_canvas(opaque(p.colours[accent])));
    set_dark(&p, 0);
    EXPECT_EQ(LIGHT_SHOWN[accent], shown_after_canvas(opaque(p.colours[accent])));
}

// The expected values follow (v * permille + 500) / 1000 after clamping: 3 at 1500 gives 5000 /
// 1000 = 5, and 1 at 1250 gives 1750 / 1000 = 1. At the lowest scale, 500, a length of 1 still
// gives 1000 / 1000 = 1.
TEST(PaletteScale, ClampsAndRoundsHalfUp) {
    struct Case {
        std::uint64_t permille, v, expected;
    };
    const Case cases[] = {
        // UI scales 1 to 4.
        {1000, 0, 0},
        {1000, 1, 1},
        {1000, 17, 17},
        {2000, 0, 0},
        {2000, 1, 2},
        {2000, 7, 14},
        {3000, 1, 3},
        {3000, 5, 15},
        {4000, 1, 4},
        {4000, 9, 36},
        // Fractional scales: half a pixel rounds up, a length never vanishes.
        {500, 1, 1},
        {500, 3, 2},
        {500, 4, 2},
        {500, 0, 0},
        {1500, 1, 2},
        {1500, 3, 5},
        {1250, 2, 3},
        {1250, 1, 1},
        // Clamped into 500..4000.
        {100, 4, 2},
        {9000, 2, 8},
    };
    // One palette serves all the cases, so each set_scale must replace the previous scale and not
    // compound with it.
    Palette p = fresh(0);
    for (const Case& c : cases) {
        set_scale(&p, c.permille);
        EXPECT_EQ(c.expected, scale(&p, c.v)) << c.permille << " " << c.v;
    }
    // The clamp is applied when the scale is stored, so readers of scale_permille see the limited
    // value too.
    set_scale(&p, 100);
    EXPECT_EQ(500u, p.scale_permille);
    set_scale(&p, 9000);
    EXPECT_EQ(4000u, p.scale_permille);
}

TEST(ColourRefs, KindsAndValues) {
    // The top byte of a reference holds its kind and literals are kind 0, so the input's alpha
    // must be dropped or 0xFF would be taken for a kind.
    EXPECT_EQ(0x123456u, ref_rgb(0xFF123456));
    EXPECT_EQ(0x0100000Eu, ref_role(14));
    EXPECT_EQ(0x01000001u, ref_role(0x7F000001));
    EXPECT_EQ(0x02000000u, ref_none());
    EXPECT_EQ(0x03000000u, ref_unset());
    EXPECT_EQ(ref_kind_literal, ref_kind(ref_rgb(0xABCDEF)));
    EXPECT_EQ(ref_kind_role, ref_kind(ref_role(3)));
    EXPECT_EQ(ref_kind_none, ref_kind(ref_none()));
    EXPECT_EQ(ref_kind_unset, ref_kind(ref_unset()));
    EXPECT_EQ(3u, ref_value(ref_role(3)));
    EXPECT_TRUE(ref_paintable(ref_rgb(0)));
    EXPECT_TRUE(ref_paintable(ref_role(0)));
    EXPECT_FALSE(ref_paintable(ref_none()));
    EXPECT_FALSE(ref_paintable(ref_unset()));
    // Kinds above 3 have no meaning and count as not paintable.
    EXPECT_FALSE(ref_paintable(0x04000000u));
    EXPECT_FALSE(ref_paintable(0xFF000000u));
}

TEST(ColourRefs, Resolution) {
    for (int dark = 0; dark < 2; ++dark) {
        Palette p = fresh(static_cast<std::uint64_t>(dark));
        const std::uint32_t text = p.colours[text_primary];
        // A literal is already in the palette's byte order: no conversion.
        EXPECT_EQ(0x3070C0u, resolve_colour(&p, ref_rgb(0x3070C0)));
        EXPECT_EQ(p.colours[accent], resolve_colour(&p, ref_role(accent)));
        EXPECT_EQ(p.colours[success], resolve_colour(&p, ref_role(success)));
        // Anything that cannot be resolved is the primary text colour.
        EXPECT_EQ(text, resolve_colour(&p, ref_role(20)));
        // Roles run from 0 to 19, so 20 is the first one out of range and 25 lies well past it.
        EXPECT_EQ(text, resolve_colour(&p, ref_role(25)));
        EXPECT_EQ(text, resolve_colour(&p, ref_none()));
        EXPECT_EQ(text, resolve_colour(&p, ref_unset()));
        EXPECT_EQ(text, resolve_colour(&p, 0x04000005u));
        // The low 32 bits of this role number are zero. Narrowing it before the range check would
        // wrongly pick role 0.
        EXPECT_EQ(text, role_colour(&p, 1ull << 40));
    }
}

TEST(ColourMix, RoundsHalfUpOnTheMove) {
    // The size of the move is rounded, not the final channel: (255 * 500 + 500) / 1000 = 128, so
    // going up ends at 128 (0x80) and going down ends at 255 - 128 = 127 (0x7F).
    EXPECT_EQ(0x808080u, mix_rgb(0x000000, 0xFFFFFF, 500));
    EXPECT_EQ(0x7F7F7Fu, mix_rgb(0xFFFFFF, 0x000000, 500));
    EXPECT_EQ(0x123456u, mix_rgb(0x123456, 0xABCDEF, 0));
    EXPECT_EQ(0xABCDEFu, mix_rgb(0x123456, 0xABCDEF, 1000));
    // An amount over 1000 acts as 1000, so a channel cannot overshoot its target.
    EXPECT_EQ(0xABCDEFu, mix_rgb(0x123456, 0xABCDEF, 2000));
    // Channels move independently; the alpha byte of the inputs is dropped.
    // red 0x10 -> 0x20 by 250: 16 + (16 * 250 + 500) / 1000 = 20;
    // green 0xF0 -> 0x00: 240 - (240 * 250 + 500) / 1000 = 180;
    // blue 0x64 stays.
    EXPECT_EQ(0x14B464u, mix_rgb(0xFF10F064, 0xAA200064, 250));
}

TEST(Elevation, RowsAndLevelsBeyondFour) {
    const std::uint32_t alpha[5] = {0, 40, 56, 72, 88};
    const std::int64_t spread[5] = {0, 4, 8, 16, 32};
    const std::int64_t drop[5] = {0, 2, 4, 8, 16};
    for (std::uint64_t l = 0; l < 5; ++l) {
        EXPECT_EQ(alpha[l], elevation_alpha(l));
        EXPECT_EQ(spread[l], elevation_spread(l));
        EXPECT_EQ(drop[l], elevation_drop(l));
    }
    // Levels past the last row use row 4, and the largest 64-bit value shows that the limit holds
    // without wrapping.
    for (std::uint64_t l : {5ull, 9ull, ~0ull}) {
        EXPECT_EQ(88u, elevation_alpha(l));
        EXPECT_EQ(32, elevation_spread(l));
        EXPECT_EQ(16, elevation_drop(l));
    }
}

} // namespace

namespace {

// The accent role drawn by a real canvas whose pixels are window-library
// words reads back as the colour a person sees.
TEST(PaletteColours, AccentDrawnThroughARealCanvasReadsAsTheDisplayColour) {
    palette::Palette p;
    std::memset(&p, 0, sizeof p);
    palette::init(&p, 0);
    canvas::Canvas c;
    canvas::clear_record(&c);
    // A failed init ends the test here, before anything is drawn or read.
    ASSERT_TRUE(canvas::init(&c, 4, 2));
    canvas::fill_rect(&c, palette::opaque(p.colours[palette::accent]), 0, 0, 4, 2);
    std::uint32_t word;
    // Byte 20 is pixel 5 at four bytes a pixel, which is column 1 of row 1 in packed rows of four.
    // Copying the bytes out avoids reading them through a mistyped or misaligned pointer.
    std::memcpy(&word, canvas::pixels(&c) + 4 * 5, 4);
    EXPECT_EQ(0x0067C0u, word & 0xFFFFFF);
    canvas::free(&c);
}

} // namespace
