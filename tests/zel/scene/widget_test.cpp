// Popup placement and password masking.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zel/scene/widget.h"

namespace {

// Each row fixes one rule of the placement. Centred on the anchor, 960 - 200 / 2 = 860; above it,
// 500 - 8 - 100 = 392; with no room there, below it, 90 + 8 = 98. If both sides overflow, the
// roomier one is taken and the popup pushed back inside: 1080 - 800 = 280. The right edge wins
// over the left for a popup wider than the area: 1920 - 3000 = -1080. No expected value is built
// from 12345.
TEST(Widget, PopupPlacement) {
    struct Case {
        const char* name;
        double anchor_x, w, h, area_w, area_h, top, bottom, band_left, band_right, gap;
        double x, y;
    } cases[] = {
        {"above the anchor", 960, 200, 100, 1920, 1080, 500, 540, 0, 0, 8, 860, 392},
        {"below when no room above", 960, 200, 100, 1920, 1080, 50, 90, 0, 0, 8, 860, 98},
        {"below overflows, more room above", 960, 200, 700, 1920, 1080, 600, 640, 0, 0, 8, 860, 0},
        {"below overflows, more room below", 960, 200, 800, 1920, 1080, 300, 340, 0, 0, 8, 860, 280},
        {"held at the left edge", 20, 200, 30, 1920, 1080, 500, 540, 0, 0, 8, 0, 462},
        {"held at the right edge", 1900, 200, 30, 1920, 1080, 500, 540, 0, 0, 8, 1720, 462},
        {"beside the band, to its right", 250, 200, 30, 1920, 1080, 500, 540, 100, 300, 8, 300, 462},
        {"beside the band, to its left", 1700, 200, 30, 1920, 1080, 500, 540, 1600, 1800, 8, 1400, 462},
        {"band too wide on both sides", 500, 600, 30, 1000, 1080, 500, 540, 450, 550, 8, 200, 462},
        {"wider than the area", 100, 3000, 30, 1920, 1080, 500, 540, 0, 0, 8, -1080, 462},
    };
    for (const Case& c : cases) {
        // No row expects -1, so an output left unwritten fails.
        double x = -1, y = -1;
        widget::place_popup(&x, &y, c.anchor_x, 12345, c.w, c.h, c.area_w, c.area_h, c.top, c.bottom,
                            c.band_left, c.band_right, c.gap);
        EXPECT_EQ(c.x, x) << c.name;
        EXPECT_EQ(c.y, y) << c.name;
    }
}

// A bullet takes three bytes, so a capacity of 8 holds two (6 bytes) and a capacity of 9 holds
// three.
TEST(Widget, PasswordMaskOneBulletPerCharacter) {
    const std::string bullet = "\xE2\x80\xA2";
    struct Case {
        const char* text;
        std::uint64_t capacity;
        std::size_t bullets;
    } cases[] = {
        {"abc", 64, 3},
        {"\xC3\xA9t\xC3\xA9", 64, 3}, // two-byte characters count once
        {"\xF0\x9F\x98\x80!", 64, 2}, // four bytes, one bullet
        {"abcdef", 8, 2},             // stops before a bullet that would not fit
        {"abcdef", 9, 3},
        {"ab", 2, 0},
        {"", 64, 0},
        {"\x80\x80", 64, 0}, // stray continuation bytes show nothing
    };
    for (const Case& c : cases) {
        char out[64];
        std::memset(out, 0, sizeof out);
        // The result counts bytes, not bullets, and is the only length used to read out.
        std::uint64_t n = widget::mask_password(c.text, std::strlen(c.text), out, c.capacity);
        std::string want;
        for (std::size_t i = 0; i < c.bullets; ++i)
            want += bullet;
        EXPECT_EQ(want, std::string(out, n)) << c.text << " cap " << c.capacity;
    }
    // Null text gives 0 even with a length of 3.
    EXPECT_EQ(0u, widget::mask_password(nullptr, 3, nullptr, 9));
}

} // namespace
