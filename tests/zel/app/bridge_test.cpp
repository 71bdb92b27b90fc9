// The bridge on a small screen whose strip holds every row: start and
// software fallback, band-relative shapes, radius clamps, shadow layers,
// counters, the palette derived from the theme, widget faces and turned
// images.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../wlib/fixture.h"
#include "host/screen.h"
#include "runtime/rt.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "wlib/wlib.h"
#include "zel/app/bridge.h"
#include "zel/draw/canvas.h"
#include "zel/draw/effect_frost.h"
#include "zel/draw/painter.h"
#include "zel/draw/palette.h"
#include "zel/scene/element.h"
#include "zel/scene/uictx.h"
#include "zel/scene/widget.h"

namespace {

using wlibtest::H;
using wlibtest::W;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i64 = std::int64_t;

constexpr u32 BLACK = 0x000000, WHITE = 0xFFFFFF, INK = 0x2563EB;

class Bridge : public wlibtest::Strip {
  protected:
    void SetUp() override {
        Strip::SetUp();
        bridge::install();
    }
    // The bridge and the screen live for the process: leave them as found
    // (light default theme, no log, no highlight, the fixture's screen).
    void TearDown() override {
        wlib::set_bridge(nullptr);
        widget::set_painter(nullptr);
        bridge::set_radius_log(false);
        bridge::set_icon_highlight(false);
        root_.remove("/etc/theme.conf");
        theme::load(false);
        if (bridge::started()) bridge::load_palette();
    }
    // Paths that exist only before the bridge has started.
    static bool fresh() { return !bridge::started(); }
    // The strip's colour of a pixel, the alpha the canvas writes left out.
    static u32 rgb(int x, int y) { return px(x, y) & 0xFFFFFF; }
    static int channel(u32 c, int shift) { return int((c >> shift) & 0xFF); }
    // Bands start at a window row; the clip covers the band.
    static void band(i64 origin) {
        screen::set_strip_origin_row(origin);
        screen::set_clip(0, origin, W, origin + H);
    }
};

TEST_F(Bridge, WithoutStripPanelsFallBackAndFacesAreRefused) {
    if (!fresh()) GTEST_SKIP() << "the bridge started earlier in this process";
    // No strip: the software painter has nowhere to draw either.
    const u64 reasons = bridge::fallback_reasons(), fallbacks = bridge::fallback_draws();
    EXPECT_FALSE(bridge::ensure_ready());
    EXPECT_TRUE(bridge::fill_panel(0, 0, 10, 10, 4, INK, 0, 0));
    EXPECT_FALSE(bridge::draw_icon(0, 0, 0, 10, 10, 0, 0));
    EXPECT_FALSE(bridge::draw_image("abcd", 1, 1, 0, 0, 0, 1, 1));
    EXPECT_EQ(fallbacks + 2, bridge::fallback_draws());
    EXPECT_EQ(reasons + 2000000, bridge::fallback_reasons());
}

// A painter that cannot be made leaves the bridge on the software path,
// which draws exactly what the software painter draws; the next call
// starts the bridge.
TEST_F(Bridge, SoftwarePathUntilThePainterCanBeMade) {
    if (!fresh()) GTEST_SKIP() << "the bridge started earlier in this process";
    start(BLACK);
    const u64 reasons = bridge::fallback_reasons(), vector = bridge::vector_draws();
    bridge::set_radius_log(true);
    testing::internal::CaptureStdout();
    rt::mem_fail_next(1);
    EXPECT_TRUE(bridge::fill_panel(10, 10, 60, 30, 40, INK, WHITE, 2));
    rt::mem_fail_next(0);
    std::vector<u32> through_bridge = snapshot();
    EXPECT_EQ(reasons + 1000000, bridge::fallback_reasons());

    fill(BLACK);
    wlib::soft_round_rect_bordered(10, 10, 60, 30, 40, 2, WHITE, INK);
    EXPECT_EQ(snapshot(), through_bridge);

    EXPECT_TRUE(bridge::fill_panel(10, 50, 60, 30, 40, INK, 0, 0));
    EXPECT_TRUE(bridge::started());
    EXPECT_EQ(vector + 1, bridge::vector_draws());
    // The log names each radius once per path: 15 (half the height) both ways.
    EXPECT_EQ("zelb: tafel r=15 weg=rrect\nzelb: tafel r=15 weg=vektor\n",
              testing::internal::GetCapturedStdout());
}

TEST_F(Bridge, RefusalsAreCountedByReason) {
    start(BLACK);
    band(50);
    const u64 reasons = bridge::fallback_reasons(), vector = bridge::vector_draws();
    // Three outlines that start above the band and reach into it are refused.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(bridge::stroke_round_rect(10, 40, 30, 30, 4, 1, INK));
    EXPECT_EQ(reasons + 300, bridge::fallback_reasons());
    // Ending above the band counts as drawn, and draws nothing.
    EXPECT_TRUE(bridge::stroke_round_rect(10, 10, 30, 30, 4, 1, INK));
    EXPECT_TRUE(bridge::fill_panel(10, 10, 30, 30, 4, INK, 0, 0));
    EXPECT_EQ(vector + 2, bridge::vector_draws());
    EXPECT_EQ(0, count_not(BLACK));
    // Zero sizes are refused as empty.
    EXPECT_FALSE(bridge::fill_panel(10, 60, 0, 30, 4, INK, 0, 0));
    EXPECT_FALSE(bridge::stroke_round_rect(10, 60, 30, 30, 4, 0, INK));
    EXPECT_EQ(reasons + 20300, bridge::fallback_reasons());
}

TEST_F(Bridge, RecordSizeCheckSpeaksOnce) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(bridge::records_fit(704, 5088, 264, 56));
    EXPECT_FALSE(bridge::records_fit(704, 9000, 264, 56));
    EXPECT_FALSE(bridge::records_fit(2000, 100, 100, 100));
    EXPECT_EQ("zelb: wlibc fallback, zEl struct grew: cv/pz=704 9000 264 56\n",
              testing::internal::GetCapturedStdout());
}

// A panel that began in an earlier band is drawn band-relative: the band
// holds exactly the rows a whole-window paint gives, with straight sides
// at the band's top edge and the corners where they belong.
TEST_F(Bridge, PanelsAcrossBandsMatchAWholePaint) {
    start(BLACK);
    ASSERT_TRUE(bridge::fill_panel(10, 0, 60, 100, 12, INK, WHITE, 2));
    std::vector<u32> whole = snapshot();
    fill(BLACK);
    band(40);
    ASSERT_TRUE(bridge::fill_panel(10, 0, 60, 100, 12, INK, WHITE, 2));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(whole[std::size_t(y + 40) * W + x], px(x, y)) << x << "," << y;
    // Rows past the panel's end stay untouched.
    for (int x = 0; x < W; ++x)
        EXPECT_EQ(BLACK, px(x, 60));
    EXPECT_EQ(WHITE, rgb(10, 0));  // the border at the band's top edge
    EXPECT_NE(WHITE, rgb(10, 59)); // the bottom-left corner is rounded
}

TEST_F(Bridge, RadiiAreClampedPerPath) {
    start(BLACK);
    bridge::set_radius_log(true);
    testing::internal::CaptureStdout();
    bridge::fill_panel(10, 10, 40, 20, 30, INK, 0, 0);
    bridge::fill_panel(60, 10, 40, 20, 10, INK, 0, 0);
    EXPECT_EQ("zelb: tafel r=10 weg=vektor\n", testing::internal::GetCapturedStdout());
    // The rounded rectangle keeps the software painter's cap of 24.
    auto shape = [&](u64 r) {
        fill(BLACK);
        bridge::fill_round_rect(10, 10, 100, 100, r, INK);
        return snapshot();
    };
    EXPECT_EQ(shape(24), shape(30));
    EXPECT_NE(shape(23), shape(24));
    EXPECT_EQ(24u, bridge::radius_clamp24(30, 100, 100));
    EXPECT_EQ(10u, bridge::radius_half_clamp(30, 40, 20));
}

// Three layers at 100 %: outlines of alpha 63, 127 and 191, outermost first,
// grown by 3, 2 and 1 and one pixel lower than the box; a percent above 100
// is held at an opaque layer instead of wrapping.
TEST_F(Bridge, ShadowLayersTakeTheirAlphas) {
    struct Case {
        u64 percent;
        int row38, row39, row40;
    } cases[] = {{100, 63, 127, 191}, {150, 95, 191, 255}};
    for (const Case& c : cases) {
        start(BLACK);
        bridge::soft_shadow(40, 40, 40, 30, 0, c.percent, 3, WHITE);
        EXPECT_NEAR(c.row38, channel(rgb(60, 38), 0), 1) << c.percent;
        EXPECT_NEAR(c.row39, channel(rgb(60, 39), 0), 1) << c.percent;
        EXPECT_NEAR(c.row40, channel(rgb(60, 40), 0), 1) << c.percent;
        EXPECT_EQ(BLACK, rgb(60, 41)) << "inside the box";
        EXPECT_EQ(BLACK, rgb(60, 37)) << "beyond the outermost layer";
        // Layer 1 of the bottom edge lies on row 40 + 30 + 1.
        EXPECT_NEAR(c.row40, channel(rgb(60, 71), 0), 1);
        EXPECT_EQ(BLACK, rgb(60, 74));
    }
}

// On whole pixels the bridge and the software painter agree.
TEST_F(Bridge, RectangularShapesMatchTheSoftwarePainter) {
    struct Case {
        const char* name;
        void (*draw)(const wlib::Bridge&);
    } cases[] = {
        {"fill", [](const wlib::Bridge& b) { b.fill_rect(5, 7, 50, 20, INK); }},
        {"lines",
         [](const wlib::Bridge& b) {
             b.hline(3, 3, 90, INK);
             b.vline(100, 2, 80, WHITE);
             b.pixel(120, 120, INK);
         }},
        {"outline", [](const wlib::Bridge& b) { b.rect_outline(10, 10, 40, 30, INK); }},
        {"bevel", [](const wlib::Bridge& b) { b.bevel(10, 10, 40, 30, WHITE, INK, false); }},
        {"bevel sunken", [](const wlib::Bridge& b) { b.bevel(10, 10, 40, 30, WHITE, INK, true); }},
        {"square outline", [](const wlib::Bridge& b) { b.round_outline(10, 10, 40, 30, 0, 3, INK); }},
        {"framed", [](const wlib::Bridge& b) { b.framed_round_rect(10, 10, 40, 30, 0, 1, WHITE, INK); }},
        {"square panel", [](const wlib::Bridge& b) { b.fill_panel_square(0, 90, 128, 20, WHITE); }},
    };
    start(BLACK);
    for (const Case& c : cases) {
        wlib::set_bridge(nullptr);
        fill(BLACK);
        c.draw(wlib::bridge());
        std::vector<u32> soft = snapshot();
        bridge::install();
        fill(BLACK);
        c.draw(wlib::bridge());
        for (int i = 0; i < W * H; ++i)
            ASSERT_EQ(soft[std::size_t(i)], screen::strip_pixels()[i] & 0xFFFFFF) << c.name << " at " << i;
    }
}

TEST_F(Bridge, ThePaintersDefaultsStandUntilInstalled) {
    start(BLACK);
    wlib::set_bridge(nullptr);
    u64 vector = bridge::vector_draws();
    EXPECT_TRUE(wlib::bridge().fill_panel(10, 10, 30, 30, 6, INK, 0, 0));
    EXPECT_FALSE(wlib::bridge().draw_icon(0, 10, 10, 30, 30, 0, 0));
    char out[8] = {};
    EXPECT_EQ(0u, wlib::bridge().mask_password("secret", 6, out, sizeof out));
    EXPECT_EQ(vector, bridge::vector_draws());
    // Only the members given replace the software painter.
    wlib::Bridge some{};
    some.fill_panel = bridge::fill_panel;
    wlib::set_bridge(&some);
    EXPECT_TRUE(wlib::bridge().fill_panel(10, 10, 30, 30, 6, INK, 0, 0));
    EXPECT_EQ(vector + 1, bridge::vector_draws());
    EXPECT_FALSE(wlib::bridge().draw_image("abcd", 1, 1, 0, 0, 0, 1, 1));
    bridge::install();
    EXPECT_EQ(6u, wlib::bridge().mask_password("se\xC3\xA9", 4, out, sizeof out));
    EXPECT_EQ(0, std::memcmp(out, "\xE2\x80\xA2\xE2\x80\xA2", 6));
}

// The palette comes from the theme with red and blue exchanged for the
// canvas, so colours show on screen as the theme names them; the toolkit's
// own roles 17..19 are converted once only.
TEST_F(Bridge, PaletteShowsTheThemesColours) {
    for (bool dark : {false, true}) {
        put("/etc/theme.conf", dark ? "mode=dark\n" : "mode=light\n");
        theme::load(false);
        start(BLACK);
        ASSERT_TRUE(bridge::ensure_ready());
        bridge::load_palette();
        palette::Palette* p = bridge::palette();
        EXPECT_EQ(dark, palette::is_dark(p));
        u32 accent = u32(theme::colour(theme::ACCENT));
        EXPECT_EQ(bridge::swap_rb(accent), p->colours[palette::accent]);
        EXPECT_EQ(bridge::swap_rb(u32(theme::colour(theme::MENU_BG))), p->colours[palette::card_bg]);
        EXPECT_EQ(i64(theme::metric(theme::M_RADIUS_BUTTON)), p->metrics[palette::radius_control]);

        bridge::clip_to_band();
        painter::Painter* pt = bridge::window_painter();
        painter::fill_rect(pt, p->colours[palette::accent], 0, 0, 10, 10);
        painter::fill_rect(pt, p->colours[palette::danger], 10, 0, 10, 10);
        EXPECT_EQ(accent, rgb(5, 5));
        EXPECT_EQ(dark ? 0xFF99A4u : 0xA4262Cu, rgb(15, 5));
    }
}

// Widget faces become toolkit elements: kind, box, state and value, and the
// accent button's pressed accent in role 5 only while it paints.
struct Seen {
    int calls;
    u32 kind, flags;
    double x, y, w, h;
    i64 value;
    u32 role5;
};
Seen g_seen;

void record(uictx::UiContext* ui, element::Element* e) {
    ++g_seen.calls;
    g_seen.kind = e->kind;
    g_seen.flags = e->flags;
    g_seen.x = e->x, g_seen.y = e->y, g_seen.w = e->w, g_seen.h = e->h;
    g_seen.value = e->value;
    g_seen.role5 = uictx::palette(ui)->colours[palette::control_pressed];
}

TEST_F(Bridge, WidgetFacesPaintAsElements) {
    start(BLACK);
    band(20);
    widget::set_painter(record);
    struct Case {
        u64 kind, state;
        u32 element_kind, flags;
    } cases[] = {
        {0, 1, element::button, element::bit::hover},
        {2, 2, element::check_box, element::bit::pressed},
        {3, 3, element::text_field, element::bit::disabled},
        {4, 4, element::slider, element::bit::focused},
        {6, 0, element::titled_panel, 0},
        {12, 7, element::progress_bar, 0},
    };
    for (const Case& c : cases) {
        g_seen = {};
        ASSERT_TRUE(bridge::draw_icon(c.kind, 5, 30, 40, 20, c.state, 700));
        EXPECT_EQ(1, g_seen.calls);
        EXPECT_EQ(c.element_kind, g_seen.kind) << c.kind;
        EXPECT_EQ(c.flags, g_seen.flags) << c.kind;
        EXPECT_EQ(10.0, g_seen.y);
        EXPECT_EQ(700, g_seen.value);
    }
    const u32 role5 = bridge::palette()->colours[palette::control_pressed];
    bridge::set_icon_highlight(true);
    g_seen = {};
    ASSERT_TRUE(bridge::draw_icon(0, 5, 30, 40, 20, 0, 0));
    EXPECT_EQ(element::bit::selected, g_seen.flags);
    EXPECT_EQ(bridge::swap_rb(u32(theme::colour(theme::ACCENT_PRESSED))), g_seen.role5);
    EXPECT_EQ(role5, bridge::palette()->colours[palette::control_pressed]);
    bridge::set_icon_highlight(false);

    u64 reasons = bridge::fallback_reasons();
    EXPECT_FALSE(bridge::draw_icon(13, 5, 30, 40, 20, 0, 0));
    EXPECT_FALSE(bridge::draw_icon(0, 5, 10, 40, 20, 0, 0)); // starts above the band
    EXPECT_EQ(reasons + 101, bridge::fallback_reasons());
}

// An image of four coloured quarters, turned by 0..3 quarter turns into a
// box; where each quarter lands follows the window library's own mapping
// of a turned image (shown row and column back to the image pixel).
TEST_F(Bridge, ImagesTurnByQuarters) {
    constexpr int IW = 10, IH = 20;
    const u32 quarter[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    std::vector<u32> img(IW * IH);
    auto quarter_of = [&](int ix, int iy) { return (ix >= IW / 2 ? 1 : 0) + (iy >= IH / 2 ? 2 : 0); };
    for (int y = 0; y < IH; ++y)
        for (int x = 0; x < IW; ++x)
            img[std::size_t(y * IW + x)] = quarter[quarter_of(x, y)];
    start(BLACK);
    for (u64 q = 0; q < 4; ++q) {
        const int dw = 40, dh = (q % 2) ? 20 : 80; // the turned image is 20 x 10 or 10 x 20
        const int sw = (q % 2) ? IH : IW, sh = (q % 2) ? IW : IH;
        fill(BLACK);
        ASSERT_TRUE(bridge::draw_image(img.data(), IW, IH, q | 4, 30, 20, dw, dh));
        for (double fy : {0.25, 0.75}) {
            for (double fx : {0.25, 0.75}) {
                int bx = int(fx * dw), by = int(fy * dh);
                int sc = bx * sw / dw, sr = by * sh / dh;
                int ix = sc, iy = sr;
                if (q == 1) ix = sr, iy = IH - 1 - sc;
                if (q == 2) ix = IW - 1 - sc, iy = IH - 1 - sr;
                if (q == 3) ix = IW - 1 - sr, iy = sc;
                EXPECT_EQ(quarter[quarter_of(ix, iy)] & 0xFFFFFF, rgb(30 + bx, 20 + by))
                    << "turns " << q << " at " << bx << "," << by;
            }
        }
        EXPECT_EQ(BLACK, rgb(29, 20 + dh / 2));
        EXPECT_EQ(BLACK, rgb(30 + dw, 20 + dh / 2));
    }
    fill(BLACK);
    EXPECT_FALSE(bridge::draw_image(nullptr, IW, IH, 0, 0, 0, 10, 10));
    EXPECT_FALSE(bridge::draw_image(img.data(), IW, IH, 0, 0, 0, 0, 10));
    EXPECT_FALSE(bridge::draw_image(img.data(), 0, IH, 0, 0, 0, 10, 10));
    EXPECT_EQ(0, count_not(BLACK));
}

// The window painter keeps the shape box it was made with; after the
// screen grows, the strip is wider than that box, and a wide panel must
// still be drawn rather than silently vanish.
TEST_F(Bridge, PainterGrowsWithTheStrip) {
    start(BLACK);
    ASSERT_TRUE(bridge::ensure_ready());
    // A screen wider than anything the painter was made for (an earlier
    // test of this program may have made it for a wide screen already, so
    // the strip of the wider one may hold no more than about a hundred rows).
    const u64 old = bridge::window_painter()->max_w;
    const int wide = int(old) + 300, tall = 100;
    host::screen::set_size(wide, tall);
    ASSERT_EQ(1, screen::requery());
    ASSERT_EQ(wide, screen::strip_stride());
    ASSERT_LE(tall, screen::strip_rows());
    screen::set_clip(0, 0, wide, tall);
    const bool drawn = bridge::fill_panel(0, 0, old + 200, 100, 8, INK, 0, 0);
    const u32 seen = screen::strip_pixels()[50 * wide + int(old) + 100] & 0xFFFFFF;
    const i64 width = bridge::window_canvas()->width;
    // Back to the fixture's screen for the tests that follow in this process.
    host::screen::set_size(W, H);
    screen::requery();
    EXPECT_TRUE(drawn);
    EXPECT_EQ(INK, seen);
    EXPECT_EQ(wide, width);
}

TEST_F(Bridge, AppCanvasGrowsAndKeepsItsPainter) {
    start(BLACK);
    std::vector<u32> small(40 * 30), big(90 * 60);
    EXPECT_FALSE(bridge::bind_app_canvas(nullptr, 40, 30));
    EXPECT_FALSE(bridge::bind_app_canvas(small.data(), 0, 30));
    ASSERT_TRUE(bridge::bind_app_canvas(small.data(), 40, 30));
    painter::Painter* p = bridge::app_painter();
    EXPECT_EQ(bridge::app_canvas(), painter::canvas(p));
    EXPECT_EQ(uictx::painter(bridge::app_ui_context()), p);
    EXPECT_EQ(uictx::palette(bridge::app_ui_context()), bridge::palette());
    ASSERT_TRUE(bridge::bind_app_canvas(big.data(), 90, 60));
    EXPECT_GE(p->max_w, 92u);
    EXPECT_GE(p->max_h, 63u);
    ASSERT_TRUE(bridge::bind_app_canvas(small.data(), 40, 30));
    EXPECT_GE(p->max_w, 92u); // not made smaller for a smaller buffer
    painter::fill_rect(p, bridge::swap_rb(INK), 0, 0, 40, 30);
    EXPECT_EQ(INK, small[0] & 0xFFFFFF);
}

TEST_F(Bridge, TooltipsStayOnScreen) {
    i64 x = -1, y = -1;
    bridge::place_tooltip(20, 0, 200, 30, 1920, 1080, 1040, 1080, 0, 0, 8, &x, &y);
    EXPECT_EQ(0, x);
    EXPECT_EQ(1002, y);
    // Wider than the screen: placement would go negative; held at 0.
    bridge::place_tooltip(100, 0, 3000, 30, 1920, 1080, 1040, 1080, 0, 0, 8, &x, &y);
    EXPECT_EQ(0, x);
}

// The frost's dark tint shows on screen as the colour the preset names
// (14, 18, 26): bluish, never brownish.
TEST_F(Bridge, FrostTintShowsInItsOwnColours) {
    put("/etc/theme.conf", "mode=dark\n");
    start(BLACK);
    ASSERT_TRUE(bridge::ensure_ready());
    bridge::clip_to_band();
    uictx::UiContext* ui = bridge::window_ui_context();
    ASSERT_TRUE(palette::is_dark(uictx::palette(ui)));
    EXPECT_FALSE(
        effect::frost_backdrop(ui->painter, ui->palette, 0, 1, 20, 20, 80, 60, 8)); // effects level 0
    bridge::palette()->metrics[palette::effects_level] = 2;
    ASSERT_TRUE(effect::frost_backdrop(ui->painter, ui->palette, 0, 1, 20, 20, 80, 60, 8));
    // Kind 1 has no rim light: over black the pane is the tint itself,
    // 137/255 of (14, 18, 26) with the same grain on every channel.
    for (int y = 30; y < 70; y += 7) {
        for (int x = 30; x < 90; x += 7) {
            u32 c = rgb(x, y);
            EXPECT_EQ(6, channel(c, 0) - channel(c, 16)) << x << "," << y;
            EXPECT_EQ(2, channel(c, 8) - channel(c, 16)) << x << "," << y;
        }
    }
    bridge::palette()->metrics[palette::effects_level] = 0;
}

} // namespace
