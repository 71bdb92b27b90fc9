// The tray popup's icons on a toolkit canvas with the demo root's fonts:
// stroke widths, stamped lines, the speaker's waves and cross, network
// states, letter badges, and build/tray-icons.png, the gallery at scales 1
// and 2 in the light and the dark scheme.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "paint_fixture.h"
#include "sys/wm.h"
#include "taskbar/popups/traypop.h"
#include "taskbar/popups/traypop_internal.h"
#include "zel/draw/painter.h"
#include "zel/scene/uictx.h"

namespace {

using namespace painttest;
using traypop::g;
// The ink and the ground of the checks below. Icons are drawn in the text colour over the menu
// background, so a pixel equal to one or the other tells whether a stroke fully covers it.
constexpr int SLOT_WINDOW_TEXT = 1, SLOT_MENU_BG = 17;

// Each test opens a canvas, draws icons straight onto it and reads the pixels back. Waves, crosses
// and badges are judged by exact colours at chosen points, by counts over a region, or by
// comparing two regions pixel by pixel.
class TrayIcons : public painttest::Bar {
  protected:
    void SetUp() override {
        // The popup's state g is global and outlives a test, so it is reset after the bar is up
        // and again before the bar goes down.
        Bar::SetUp();
        traypop::reset();
    }
    void TearDown() override {
        traypop::reset();
        Bar::TearDown();
    }
    // The toolkit started on a canvas window of w x h.
    void canvas(int w, int h) {
        start(1920, 1080, 1);
        ASSERT_TRUE(zel::open_layer_window(0, 0, u64(w), u64(h), "icons", wm::LAYER_TOP, {nothing, nullptr}));
        // The width doubles as the row stride in at(), so it must be that of the open window. A
        // failed ASSERT above returns from this helper alone, leaving both sizes at 0.
        w_ = w;
        h_ = h;
        ground(0, 0, w, h, slot(SLOT_MENU_BG));
    }
    static void nothing(void*) {}
    // The window's pixel as 0xRRGGBB.
    u32 at(int x, int y) const { return zel::surface_pixels()[y * w_ + x] & 0xFFFFFF; }
    // Copies row by row without the position, so two blocks of equal size compare equal when the
    // same picture was drawn at two places. The caller keeps the rectangle inside the window.
    std::vector<u32> block(int x, int y, int w, int h) const {
        std::vector<u32> out;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                out.push_back(at(i, j));
        return out;
    }
    // Counts exact matches only. Edge pixels blended with the ground do not count, which is why
    // most ink checks ask for a minimum.
    u64 count(int x, int y, int w, int h, u32 colour) const {
        u64 n = 0;
        for (u32 p : block(x, y, w, h))
            n += p == colour;
        return n;
    }
    static void ground(int x, int y, int w, int h, u32 rgb) {
        painter::fill_rect(uictx::painter(app::ui_context()), traypop::rgba(rgb, traypop::OPAQUE), x, y, w,
                           h);
    }
    int w_ = 0, h_ = 0;
};

TEST_F(TrayIcons, StrokeWidths) {
    const struct {
        double side, width;
    } cases[] = {{30, 30.0 / 11}, {16, 1.5}, {11, 1.5}, {33, 3.0}, {64, 64.0 / 11}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.width, traypop::stroke_width(c.side)) << c.side;
    EXPECT_EQ(0xFF4D48E5u, traypop::rgba(traypop::MARK_RED, 255)) << "R, G, B, A in memory";
}

TEST_F(TrayIcons, DottedLinesStampTwicePerPixel) {
    canvas(100, 60);
    const u32 bg = slot(SLOT_MENU_BG);
    EXPECT_EQ(2u, traypop::dotted_line(traypop::MARK_RED, 20.5, 20.5, 20.5, 20.5, 3)) << "a zero-length line";
    EXPECT_EQ(traypop::MARK_RED, at(20, 20));
    EXPECT_EQ(bg, at(24, 20));
    // Ten pixels of length at two stamps each, plus the one that closes the line, make 21. The
    // width of 0.2 is raised to 1, so the line still fills one row of ten pixels.
    EXPECT_EQ(21u, traypop::dotted_line(traypop::MARK_RED, 40, 30.5, 50, 30.5, 0.2)) << "width at least 1";
    EXPECT_EQ(10u, count(38, 28, 16, 5, traypop::MARK_RED));
}

// Level 1 starts above 0 and level 2 at 40. Muting leaves the level as it is (volume 40 stays at
// 2) but replaces the waves with the cross; volume 0 without mute shows neither.
TEST_F(TrayIcons, SpeakerWavesFollowTheVolume) {
    canvas(100, 100);
    const u32 fg = slot(SLOT_WINDOW_TEXT), bg = slot(SLOT_MENU_BG);
    const struct {
        u64 volume, muted, level;
        bool near_wave, far_wave, cross;
    } cases[] = {
        {0, 0, 0, false, false, false}, {39, 0, 1, true, false, false}, {40, 0, 2, true, true, false},
        {100, 0, 2, true, true, false}, {40, 1, 2, false, false, true}, {0, 1, 0, false, false, true},
    };
    // The ground is painted anew for each case, or the waves of the last one would still be there.
    // Each flag joins its sample points with "and": true needs full ink at all of them, false
    // means at least one lacks it.
    for (const auto& c : cases) {
        ground(0, 0, 100, 100, bg);
        g.volume = c.volume;
        g.muted = c.muted;
        EXPECT_EQ(c.level, traypop::volume_level());
        traypop::paint_icon(traypop::ICON_SPEAKER, 0, 0, 100, 100);
        const std::string what = std::to_string(c.volume) + (c.muted ? " muted" : "");
        // The cross covers the near wave's place.
        if (!c.muted) {
            EXPECT_EQ(c.near_wave, at(75, 50) == fg && at(72, 44) == fg && at(70, 60) == fg) << what;
        }
        EXPECT_EQ(c.far_wave, at(86, 50) == fg && at(78, 30) == fg) << what;
        EXPECT_EQ(c.cross, at(79, 50) == fg && at(69, 39) == fg) << what;
        EXPECT_EQ(fg, at(15, 50)) << "the body";
    }
}

TEST_F(TrayIcons, NetworkStates) {
    canvas(400, 100);
    const u32 fg = slot(SLOT_WINDOW_TEXT), bg = slot(SLOT_MENU_BG);
    // Icons 64 wide stand 66 apart, so state 3 starts at x = 198 and state 5 at 330, and the
    // blocks compared below do not touch a neighbour.
    for (u64 state : {0, 1, 3, 5})
        traypop::draw_net_icon(double(state * 66), 0, 64, state, fg, traypop::MARK_RED, bg);
    EXPECT_GT(count(0, 0, 64, 64, traypop::MARK_RED), 50u) << "no carrier: the slash";
    EXPECT_GT(count(66, 0, 64, 64, traypop::MARK_RED), 100u) << "no address: the badge dot";
    EXPECT_EQ(0u, count(198, 0, 64, 64, traypop::MARK_RED));
    EXPECT_EQ(block(198, 0, 64, 64), block(330, 0, 64, 64)) << "state 5 is the plain online icon";
    EXPECT_EQ(fg, at(198 + 32, 0 + 50)) << "the stand";
}

TEST_F(TrayIcons, LetterBadgesShowTheOwnersFirstByte) {
    canvas(400, 40);
    const char* owners[] = {"mail", "M", "nail", "7zip", "7", ""};
    // One badge per cell of 40 x 40, at the same offset (4, 4) in each. Whole cells can therefore
    // be compared, and any difference comes from the letter.
    for (int i = 0; i < 6; ++i)
        traypop::draw_letter_badge(i * 40 + 4, 4, 30, owners[i]);
    EXPECT_EQ(block(0, 0, 40, 40), block(40, 0, 40, 40)) << "mail shows M";
    EXPECT_NE(block(0, 0, 40, 40), block(80, 0, 40, 40));
    EXPECT_EQ(block(120, 0, 40, 40), block(160, 0, 40, 40)) << "7zip shows 7";
    const u32 ink = slot(SLOT_WINDOW_TEXT);
    EXPECT_GT(count(4, 4, 30, 30, ink), 10u);
    // No ink here also shows that the square itself is not in the text colour, so the count above
    // it measures the letter alone.
    EXPECT_EQ(0u, count(204, 4, 30, 30, ink)) << "an empty owner: the square alone";
    EXPECT_NE(slot(SLOT_MENU_BG), at(204 + 15, 4 + 2)) << "the accent square";

    // A listed item of a foreign kind is painted as its badge.
    traypop::start_model(); // the demo's items file: mail first
    // Fills g.listed from the started model, so it has to come second. The two ASSERTs then make
    // sure that the first item is mail, or the comparison with the "M" cell would mean nothing.
    traypop::collect_items();
    ASSERT_STREQ("mail", traymodel::item_owner(g.model, g.listed[0]));
    ASSERT_EQ(7u, traymodel::item_kind(g.model, g.listed[0]));
    ground(0, 0, 40, 40, slot(SLOT_MENU_BG));
    traypop::paint_icon(traypop::ICON_ITEM, 0, 4, 38, 30); // a square of 30 centred at (4, 4)
    EXPECT_EQ(block(40, 0, 40, 40), block(0, 0, 40, 40));
}

// A name that starts with a character of several bytes shows that whole
// character (its first byte alone would draw a stray Latin-1 letter),
// inside the square also when it reads right to left; a name whose first
// characters show no ink shows its first one that does.
TEST_F(TrayIcons, LetterBadgesShowTheOwnersFirstCharacter) {
    canvas(400, 40);
    const std::pair<const char*, const char*> cases[] = {
        {"ملاحظات", "م"}, {"שלום", "ש"}, {"éclair", "é"}, {"\u200B\u00ADmail", "m"}};
    const u32 ink = slot(SLOT_WINDOW_TEXT);
    // The expected letter goes through the same function as the name, so a change to upper case
    // affects both sides alike. Two empty squares would compare equal too, which the ink count
    // rules out.
    for (const auto& [owner, letter] : cases) {
        SCOPED_TRACE(owner);
        ground(0, 0, 400, 40, slot(SLOT_MENU_BG));
        traypop::draw_letter_badge(4, 4, 30, owner);
        traypop::draw_letter_badge(44, 4, 30, letter);
        EXPECT_EQ(block(0, 0, 40, 40), block(40, 0, 40, 40)) << "the first character";
        EXPECT_GT(count(4, 4, 30, 30, ink), 10u) << "the letter, inside the square";
        ground(80, 0, 40, 40, slot(SLOT_MENU_BG));
        const std::string first_byte(owner, 1);
        traypop::draw_letter_badge(84, 4, 30, first_byte.c_str());
        // Left out for the last case: its letter is a single byte and does not start the name, so
        // there is no partial character to tell apart.
        if (std::strlen(letter) > 1 && std::strncmp(owner, letter, std::strlen(letter)) == 0) {
            EXPECT_NE(block(0, 0, 40, 40), block(80, 0, 40, 40)) << "not its first byte";
        }
    }
}

TEST_F(TrayIcons, GalleryPicture) {
    // Light on top, dark below; scale 1 on the left, scale 2 on the right.
    constexpr int M = 16;
    const int w1 = int(traypop::gallery_width(1)), w2 = int(traypop::gallery_width(2));
    const int h2 = int(traypop::gallery_height(2));
    // Two bands, one per scheme, each as high as the gallery at scale 2 with a margin above and
    // below.
    canvas(M + w1 + M + w2 + M, 2 * (h2 + 2 * M));
    std::vector<u32> light_bg;
    for (int dark = 0; dark < 2; ++dark) {
        // The scheme comes first because the slot colours follow it; ground and ink are read again
        // for each pass.
        theme::set_scheme(dark ? theme::MODE_DARK : theme::MODE_LIGHT);
        ASSERT_EQ(dark == 1, theme::dark_active());
        const u32 bg = slot(SLOT_MENU_BG), fg = slot(SLOT_WINDOW_TEXT);
        const int top = dark * (h2 + 2 * M);
        ground(0, top, w_, h2 + 2 * M, bg);
        traypop::draw_gallery_scaled(M, top + M, 1);
        traypop::draw_gallery_scaled(M + w1 + M, top + M, 2);
        for (int scale = 1; scale <= 2; ++scale) {
            const int x0 = scale == 1 ? M : M + w1 + M, y0 = top + M, e = 32 * scale, p = 40 * scale;
            EXPECT_GT(count(x0, y0, e, e, traypop::MARK_RED), u64(20 * scale)) << "no carrier's slash";
            EXPECT_EQ(0u, count(x0 + 3 * p, y0, e, e, traypop::MARK_RED)) << "online";
            // The online icon's full ink spans the screen's outline, 0.12 to 0.88 of its side.
            int left = e, right = -1;
            // Finds the outermost columns with full ink. The start values e and -1 lie outside the
            // cell, so an icon without ink fails both checks.
            for (int y = 0; y < e; ++y)
                for (int x = 0; x < e; ++x)
                    if (at(x0 + 3 * p + x, y0 + y) == fg)
                        left = std::min(left, x), right = std::max(right, x);
            // Only pixels wholly inside the outline have full ink. At scale 1, 0.12 x 32 = 3.84
            // makes column 4 the first and 0.88 x 32 = 28.16 makes 27 the last; at scale 2 they
            // are 8 and 55.
            EXPECT_EQ(int(std::ceil(0.12 * e)), left);
            EXPECT_EQ(int(std::floor(0.88 * e)) - 1, right);
            EXPECT_EQ(bg, at(x0 + 4 * p + e / 2, y0 + e / 2)) << "the empty cell";
            EXPECT_GT(count(x0 + 5 * p, y0 + 2 * p, e, e, traypop::MARK_RED), u64(20 * scale)) << "mic muted";
        }
        if (dark) {
            EXPECT_NE(light_bg[0], bg);
        } else {
            light_bg.push_back(bg);
        }
    }
    std::vector<u32> rgb = block(0, 0, w_, h_);
    const std::string path = std::string(TEST_BINARY_DIR) + "/tray-icons.png";
    EXPECT_TRUE(host::png::write(path.c_str(), rgb.data(), w_, h_, w_));
}

} // namespace
