#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "../support/time_limit.h"
#include "fixture.h"
#include "runtime/kcall.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "sys/wm.h"
#include "wlib/wlib.h"

namespace {

using namespace wlibtest;
using Paint = Strip;

constexpr u32 WHITE = 0xFFFFFF;
constexpr u64 NEG = std::numeric_limits<u64>::max(); // -1 as an unsigned coordinate

TEST(PaintBlend, EndsAndRounding) {
    struct Case {
        u32 dst, src;
        u64 alpha;
        u32 want;
    } cases[] = {
        {0x01123456, 0xABCDEF, 0, 0x01123456}, // alpha 0 keeps the whole word, mark and all
        {0x000000, 0xABCDEF, 255, 0xABCDEF},   {0x000000, 0xABCDEF, 300, 0xABCDEF},
        {0x000000, WHITE, 128, 0x808080},   // (255 * 128 + 127) / 255
        {0x01000000, WHITE, 128, 0x808080}, // a partial blend drops the mark
        {0xFFFFFF, 0x000000, 1, 0xFEFEFE},     {0x102030, 0x405060, 64, 0x1C2C3C},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, wlib::blend(c.dst, c.src, c.alpha)) << std::hex << c.dst << " " << c.alpha;
    // Blending a channel with itself never drifts, at any alpha.
    for (u64 v = 0; v < 256; ++v)
        for (u64 a = 0; a < 256; ++a)
            ASSERT_EQ(v, wlib::mix_channel(v, v, a)) << v << " " << a;
}

TEST(PaintCoverage, CornerTable) {
    struct Case {
        u64 a, b, r, want;
    } cases[] = {
        {0, 0, 0, 255}, {0, 0, 1, 207},                 // radius 1: its one pixel
        {1, 1, 2, 95},  {0, 1, 2, 239}, {1, 0, 2, 239}, // radius 2: corner and neighbours
        {2, 2, 3, 0},   {1, 2, 3, 143}, {0, 2, 3, 239}, // radius 3 along the outer row
        {3, 3, 4, 0},   {2, 3, 4, 47},  {1, 3, 4, 175}, // radius 4 along the outer row
        {0, 0, 4, 255}, {5, 0, 4, 0},   {NEG, 0, 4, 0}, // inside; outside; far outside
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, wlib::corner_coverage(c.a, c.b, c.r)) << c.a << "," << c.b << " r" << c.r;
    // Sixteen samples give multiples of 255 / 16.
    EXPECT_EQ(255u, wlib::disc_coverage(3, 3, 4, 4, 0));
    EXPECT_EQ(255u, wlib::disc_coverage(3, 3, 4, 4, 2));
    EXPECT_EQ(0u, wlib::disc_coverage(10, 10, 0, 0, 2));
    EXPECT_EQ(207u, wlib::disc_coverage(0, 0, 0, 0, 1));     // 13 of 16 samples
    EXPECT_EQ(0u, wlib::disc_coverage(NEG, NEG, 0, 0, NEG)); // no overflow on huge values
}

TEST(PaintCoverage, RadiusCap) {
    EXPECT_EQ(20u, wlib::radius_cap(30, 100, 40));
    EXPECT_EQ(24u, wlib::radius_cap(30, 100, 100));
    EXPECT_EQ(2u, wlib::radius_cap(30, 5, 100));
}

TEST_F(Paint, RoundRectCornersAndCap) {
    start();
    wlib::soft_round_rect(10, 10, 20, 10, 2, WHITE);
    EXPECT_EQ(grey(95), px(10, 10));
    EXPECT_EQ(grey(239), px(11, 10));
    EXPECT_EQ(grey(239), px(10, 11));
    EXPECT_EQ(WHITE, px(11, 11));
    EXPECT_EQ(grey(95), px(29, 10)); // the other three corners mirror it
    EXPECT_EQ(grey(95), px(10, 19));
    EXPECT_EQ(grey(95), px(29, 19));
    EXPECT_EQ(WHITE, px(20, 10));
    EXPECT_EQ(0u, px(9, 10));
    EXPECT_EQ(0u, px(30, 19));
    EXPECT_EQ(0u, px(20, 20));
    EXPECT_EQ(20 * 10, count_not(0)); // radius 2 leaves no corner pixel empty
}

TEST_F(Paint, RadiusAboveTheCapDrawsWithTheCap) {
    start();
    wlib::soft_round_rect(4, 4, 100, 40, 30, WHITE);
    auto a = snapshot();
    fill(0);
    wlib::soft_round_rect(4, 4, 100, 40, 20, WHITE);
    EXPECT_EQ(a, snapshot());
    fill(0);
    wlib::soft_round_rect(4, 4, 100, 100, 30, WHITE);
    a = snapshot();
    fill(0);
    wlib::soft_round_rect(4, 4, 100, 100, 24, WHITE);
    EXPECT_EQ(a, snapshot());
}

TEST_F(Paint, BorderedRect) {
    start();
    // Radius 0 and width 1: an outline around the fill.
    wlib::soft_round_rect_bordered(2, 2, 6, 5, 0, 1, 0xFF0000, 0x00FF00);
    EXPECT_EQ(0xFF0000u, px(2, 2));
    EXPECT_EQ(0xFF0000u, px(7, 6));
    EXPECT_EQ(0x00FF00u, px(3, 3));
    EXPECT_EQ(0x00FF00u, px(6, 5));
    // A border too wide for the box falls back to 1 pixel.
    wlib::soft_round_rect_bordered(20, 20, 10, 40, 0, 6, 0xFF0000, 0x00FF00);
    EXPECT_EQ(0xFF0000u, px(20, 30));
    EXPECT_EQ(0x00FF00u, px(21, 30));
    EXPECT_EQ(0x00FF00u, px(28, 30));
    EXPECT_EQ(0xFF0000u, px(29, 30));
    // A rounded border: the inner shape is inset by the width.
    wlib::soft_round_rect_bordered(50, 20, 30, 30, 8, 3, 0xFF0000, 0x00FF00);
    EXPECT_EQ(0xFF0000u, px(65, 20));
    EXPECT_EQ(0xFF0000u, px(65, 22));
    EXPECT_EQ(0x00FF00u, px(65, 23));
    EXPECT_EQ(0x00FF00u, px(65, 35));
    // Nothing for a thin box or no border.
    fill(0);
    wlib::soft_round_rect_bordered(2, 2, 1, 10, 0, 1, WHITE, WHITE);
    wlib::soft_round_rect_bordered(2, 2, 10, 10, 0, 0, WHITE, WHITE);
    EXPECT_EQ(0, count_not(0));
}

TEST_F(Paint, Rings) {
    start();
    // Square ring of thickness 2.
    wlib::soft_round_ring(10, 10, 10, 8, 0, 2, WHITE);
    EXPECT_EQ(WHITE, px(10, 10));
    EXPECT_EQ(WHITE, px(11, 11));
    EXPECT_EQ(0u, px(12, 12));
    EXPECT_EQ(WHITE, px(19, 17));
    EXPECT_EQ(WHITE, px(18, 16));
    EXPECT_EQ(32 + 24, count_not(0)); // outlines of 10 x 8 and 8 x 6
    fill(0);
    // Rounded ring: straight strips of the thickness, hollow inside, the
    // corner ring is outer minus inner coverage.
    wlib::soft_round_ring(10, 10, 40, 30, 6, 2, WHITE);
    EXPECT_EQ(WHITE, px(30, 10));
    EXPECT_EQ(WHITE, px(30, 11));
    EXPECT_EQ(0u, px(30, 12));
    EXPECT_EQ(WHITE, px(10, 25));
    EXPECT_EQ(WHITE, px(49, 25));
    EXPECT_EQ(0u, px(12, 25));
    EXPECT_EQ(0u, px(30, 25));
    EXPECT_EQ(0u, px(10, 10)); // the very corner lies outside
    u64 outer = wlib::corner_coverage(4, 4, 6), inner = wlib::corner_coverage(4, 4, 4);
    ASSERT_GT(outer, inner);
    EXPECT_EQ(grey(outer - inner), px(11, 11)); // a = b = 4 from the centre
    // Thickness 0 or a thin box: nothing.
    fill(0);
    wlib::soft_round_ring(10, 10, 40, 30, 6, 0, WHITE);
    wlib::soft_round_ring(10, 10, 1, 30, 6, 2, WHITE);
    EXPECT_EQ(0, count_not(0));
}

TEST_F(Paint, LayeredShadow) {
    start();
    // Three layers at 100 %: 63, 127 and 191 from the outside in, each grown
    // by its index and moved a pixel down.
    wlib::soft_shadow(30, 30, 20, 20, 0, 100, 3, WHITE);
    EXPECT_EQ(grey(63), px(40, 28));
    EXPECT_EQ(grey(127), px(40, 29));
    EXPECT_EQ(grey(191), px(40, 30));
    EXPECT_EQ(0u, px(40, 27));
    EXPECT_EQ(0u, px(40, 40));        // the box itself is left alone
    EXPECT_EQ(grey(191), px(40, 51)); // bottom row of layer 1: rows 30..51
    EXPECT_EQ(grey(63), px(27, 40));
    // At x = 1 the outer layers start at 0 and lose the cut on the right.
    fill(0);
    wlib::soft_shadow(1, 30, 20, 20, 0, 100, 3, WHITE);
    EXPECT_EQ(grey(63), px(23, 40));  // layer 3: x 0..23
    EXPECT_EQ(grey(127), px(22, 40)); // layer 2: x 0..22
    EXPECT_EQ(grey(191), px(21, 40)); // layer 1: x 0..21
    EXPECT_EQ(0u, px(24, 40));
    // Nothing at 0 % or with no layers.
    fill(0);
    wlib::soft_shadow(30, 30, 20, 20, 4, 0, 3, WHITE);
    wlib::soft_shadow(30, 30, 20, 20, 4, 100, 0, WHITE);
    EXPECT_EQ(0, count_not(0));
}

// Shadows and rounded corners visit only what the clip lets through: the
// pixels inside any clip are those of the unclipped drawing, and a shadow
// of very many layers whose corners all lie outside the clip costs next
// to nothing.
TEST_F(Paint, ShadowsAndCornersAreCutToTheClip) {
    start();
    auto draw = [] {
        wlib::soft_shadow(30, 30, 50, 40, 10, 90, 6, WHITE);
        wlib::soft_round_ring(40, 36, 30, 26, 9, 2, 0x336699);
    };
    draw();
    std::vector<u32> whole(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            whole[std::size_t(y * W + x)] = px(x, y);
    struct Clip {
        int x0, y0, x1, y1;
    } clips[] = {{20, 20, 34, 34}, {70, 60, 90, 80}, {50, 20, 60, 90}, {0, 70, 128, 74}, {40, 36, 46, 42}};
    for (const Clip& c : clips) {
        fill(0);
        screen::set_clip(c.x0, c.y0, c.x1, c.y1);
        draw();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool in = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                ASSERT_EQ(in ? whole[std::size_t(y * W + x)] : 0u, px(x, y)) << x << "," << y;
            }
    }
    fill(0);
    screen::set_clip(60, 60, 64, 64); // inside the box: no ring reaches it
    const double ms = testsupport::time_ms([] { wlib::soft_shadow(30, 30, 70, 70, 24, 100, 400000, WHITE); });
    EXPECT_LT(ms, testsupport::HANG_GUARD_MS);
    EXPECT_EQ(0, count_not(0));
    screen::set_clip(0, 0, W, H);
}

TEST_F(Paint, ShadowRingCorners) {
    start();
    wlib::soft_shadow_ring(10, 10, 30, 30, 4, WHITE, 200);
    EXPECT_EQ(grey(200), px(20, 10));
    EXPECT_EQ(grey(200), px(10, 20));
    EXPECT_EQ(0u, px(20, 11));
    // Corner pixel (a, b) = (3, 3) from the corner centre: 200 * (outer - inner) / 255.
    u64 k = 200 * (wlib::corner_coverage(2, 3, 4) - wlib::corner_coverage(2, 3, 3)) / 255;
    EXPECT_EQ(grey(k), px(11, 10));
}

TEST_F(Paint, DividerFollowsTheTheme) {
    put("/etc/theme.conf", "shape=flat\n");
    put("/etc/shapes/flat", "divider=50\n");
    start();
    ASSERT_EQ(50u, theme::metric(theme::M_DIVIDER));
    wlib::soft_divider(5, 5, 10, WHITE);
    EXPECT_EQ(grey(127), px(5, 5));
    EXPECT_EQ(grey(127), px(14, 5));
    EXPECT_EQ(0u, px(15, 5));
}

TEST_F(Paint, DividerOffAndFull) {
    put("/etc/theme.conf", "shape=flat\n");
    put("/etc/shapes/flat", "divider=0\n");
    start();
    wlib::soft_divider(5, 5, 10, WHITE);
    EXPECT_EQ(0, count_not(0));
}

TEST_F(Paint, ClipRightAndBottomAreExclusive) {
    start();
    screen::set_clip(10, 20, 30, 40);
    wlib::soft_fill_rect(0, 0, W, H, WHITE);
    EXPECT_EQ(20 * 20, count_not(0));
    EXPECT_EQ(WHITE, px(10, 20));
    EXPECT_EQ(WHITE, px(29, 39));
    EXPECT_EQ(0u, px(30, 39));
    EXPECT_EQ(0u, px(29, 40));
    EXPECT_EQ(0u, px(9, 20));
    // Reads ignore the clip.
    EXPECT_EQ(0u, wlib::get_pixel(0, 0));
    screen::strip_pixels()[0] = 0x123456;
    EXPECT_EQ(0x123456u, wlib::get_pixel(0, 0));
    wlib::put_pixel(0, 0, 0);
    EXPECT_EQ(0x123456u, px(0, 0));
}

TEST_F(Paint, StripRowsAndWidthBoundWrites) {
    start();
    screen::set_clip(0, 0, 10000, 10000); // wider than the strip
    screen::set_strip_origin_row(50);     // the strip now holds rows 50..177
    wlib::put_pixel(3, 49, WHITE);
    wlib::put_pixel(3, 178, WHITE);
    wlib::put_pixel(W, 60, WHITE);
    EXPECT_EQ(0, count_not(0));
    EXPECT_EQ(0u, wlib::get_pixel(3, 49));
    EXPECT_EQ(0u, wlib::get_pixel(W, 60));
    wlib::put_pixel(3, 50, WHITE);
    EXPECT_EQ(WHITE, px(3, 0));
    EXPECT_EQ(WHITE, wlib::get_pixel(3, 50));
    wlib::put_pixel(3, 177, 0x0000FF);
    EXPECT_EQ(0x0000FFu, px(3, 127));
}

TEST_F(Paint, NegativeAndHugeSizesStayBounded) {
    start();
    // A shape starting left of 0 draws its visible part.
    wlib::soft_fill_rect(NEG - 4, 2, 10, 1, WHITE); // x = -5
    EXPECT_EQ(WHITE, px(0, 2));
    EXPECT_EQ(WHITE, px(4, 2));
    EXPECT_EQ(0u, px(5, 2));
    // A size that went negative is huge: the loop is cut to the strip, and
    // the strip shows what a size just past its edge draws.
    constexpr u64 PAST = 3 * W;
    struct Row {
        const char* what;
        void (*huge)();
        void (*past)();
        int drawn; // pixels the call changes
    } rows[] = {
        {"fill_rect", [] { wlib::soft_fill_rect(0, 5, NEG, 1, WHITE); },
         [] { wlib::soft_fill_rect(0, 5, PAST, 1, WHITE); }, W},
        {"hline", [] { wlib::soft_hline(0, 6, NEG, WHITE); }, [] { wlib::soft_hline(0, 6, PAST, WHITE); }, W},
        {"vline", [] { wlib::soft_vline(7, 0, NEG, WHITE); }, [] { wlib::soft_vline(7, 0, PAST, WHITE); }, H},
        {"divider", [] { wlib::soft_divider(0, 9, NEG, WHITE); },
         [] { wlib::soft_divider(0, 9, PAST, WHITE); }, -1},
        {"shadow_ring", [] { wlib::soft_shadow_ring(0, 0, NEG, NEG, 4, WHITE, 100); },
         [] { wlib::soft_shadow_ring(0, 0, PAST, PAST, 4, WHITE, 100); }, -1},
        {"round_ring", [] { wlib::soft_round_ring(0, 0, W, H, 6, NEG, WHITE); },
         [] { wlib::soft_round_ring(0, 0, W, H, 6, PAST, WHITE); }, -1},
    };
    for (const Row& r : rows) {
        fill(0);
        r.past();
        const std::vector<u32> want = snapshot();
        const int changed = count_not(0);
        fill(0);
        r.huge();
        EXPECT_EQ(want, snapshot()) << r.what;
        EXPECT_LT(0, changed) << r.what; // something of it shows
        if (r.drawn >= 0) {
            EXPECT_EQ(r.drawn, changed) << r.what;
        }
    }
}

TEST_F(Paint, NoStripNoWrites) {
    // Before the screen is set up there is no strip: writes go nowhere (a
    // write through the missing strip would crash) and set nothing up.
    ASSERT_EQ(nullptr, screen::strip_pixels());
    wlib::put_pixel(0, 0, WHITE);
    wlib::soft_fill_rect(0, 0, 10, 10, WHITE);
    wlib::soft_round_rect(0, 0, 10, 10, 3, WHITE);
    wlib::soft_hline(0, 1, 10, WHITE);
    EXPECT_EQ(0u, wlib::get_pixel(0, 0));
    EXPECT_FALSE(screen::initialised());
    EXPECT_EQ(nullptr, screen::strip_pixels());
    // A strip set up afterwards holds none of it; the same calls now draw.
    start();
    EXPECT_EQ(0, count_not(0));
    wlib::soft_fill_rect(0, 0, 10, 10, WHITE);
    EXPECT_EQ(WHITE, wlib::get_pixel(0, 0));
    EXPECT_EQ(100, count_not(0));
}

// ---- text marks ----

class Marks : public Strip {
  protected:
    void translucent() {
        put("/etc/theme.conf", "transparency=strong\nwindow_alpha=90\n");
        start(0x202020);
        ASSERT_LT(theme::window_opacity(), 100u);
    }
};

TEST_F(Marks, OnePixelMarksAFiveByFiveSquare) {
    translucent();
    screen::strip_pixels()[20 * W + 20] = WHITE;
    wlib::mark_text(10, 10, 20, 20);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            bool near = x >= 18 && x <= 22 && y >= 18 && y <= 22;
            ASSERT_EQ(near ? 1u : 0u, px(x, y) >> 24) << x << "," << y;
        }
    }
    EXPECT_EQ(WHITE | wlib::TEXT_MARK, px(20, 20)); // the colour stays
    EXPECT_EQ(0x202020u | wlib::TEXT_MARK, px(18, 18));
}

TEST_F(Marks, NearTheEdgeAndAcrossTheClip) {
    translucent();
    screen::strip_pixels()[0] = WHITE; // (0, 0): negative neighbours are skipped
    screen::set_clip(0, 0, 2, 2);
    wlib::mark_text(0, 1, 4, 4); // sample (0, 1); the text pixel is outside the box
    EXPECT_EQ(0, count_not(0x202020) - 1);
    wlib::mark_text(0, 0, 4, 4);   // sample (0, 0) is the white pixel itself
    EXPECT_EQ(1u, px(0, 0) >> 24); // every other pixel differs: all marked within the clip
    EXPECT_EQ(1u, px(1, 1) >> 24);
    EXPECT_EQ(0u, px(2, 0) >> 24);
}

TEST_F(Marks, SingleColourBoxAndMarkRect) {
    translucent();
    wlib::mark_text(0, 0, W, H);
    EXPECT_EQ(0, count_not(0x202020));
    wlib::mark_rect(5, 5, 3, 2);
    EXPECT_EQ(6, count_not(0x202020));
    EXPECT_EQ(0x202020u | wlib::TEXT_MARK, px(7, 6));
    // A blend of alpha 0 keeps the mark.
    EXPECT_EQ(px(7, 6), wlib::blend(px(7, 6), WHITE, 0));
}

TEST_F(Marks, NothingWhileOpaque) {
    start(0x202020);
    ASSERT_EQ(100u, theme::window_opacity());
    screen::strip_pixels()[20 * W + 20] = WHITE;
    wlib::mark_text(10, 10, 20, 20);
    wlib::mark_rect(0, 0, W, H);
    for (int i = 0; i < W * H; ++i)
        ASSERT_EQ(0u, screen::strip_pixels()[i] >> 24);
}

TEST_F(Marks, NothingOnceAStrutIsReserved) {
    translucent();
    std::int64_t win =
        kcall::call(wm::SYS_WINDOW_CREATE, wm::pack(0, 0), wm::pack(50, 20), kcall::ptr("bar"), 0, 0);
    ASSERT_GT(win, 0);
    ASSERT_EQ(0, wm::set_strut(std::uint64_t(win), wm::EDGE_BOTTOM, 20));
    screen::strip_pixels()[20 * W + 20] = WHITE;
    wlib::mark_text(10, 10, 20, 20);
    wlib::mark_rect(0, 0, W, H);
    for (int i = 0; i < W * H; ++i)
        ASSERT_EQ(0u, screen::strip_pixels()[i] >> 24);
}

} // namespace
