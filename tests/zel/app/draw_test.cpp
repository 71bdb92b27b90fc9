// The drawing calls for app painters: 0xRRGGBB colours shown as the window
// library means them, alpha, theme codes, text clipped character by
// character, widths, the icon glyph and the pointer shape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "build_fixture.h"
#include "host/screen.h"
#include "wlib/wlib.h"
#include "zel/app/list.h"
#include "zel/draw/painter.h"
#include "zel/scene/uictx.h"
#include "zel/text/glyph.h"
#include "zel/text/text.h"

namespace {

using namespace buildtest;
using ZelDraw = Window;

painter::Painter* app_painter() {
    return uictx::painter(app::ui_context());
}

TEST_F(ZelDraw, RgbColoursShowAsTheWindowLibraryMeansThem) {
    zel::fill_round_rect_rgb(10, 10, 20, 20, 4, 0x123456);
    EXPECT_EQ(0x123456u, px(20, 20));
    EXPECT_EQ(0xFFu, pixels[20 * W + 20] >> 24);
    // The painter got red in its low byte: red and blue exchanged.
    zel::stroke_round_rect_rgb(40, 10, 20, 20, 0, 2, 0xFF0000);
    EXPECT_EQ(0xFF0000u, px(40, 20));
    EXPECT_EQ(0u, px(50, 20)); // the stroke only
    zel::fill_rect_theme(70, 10, 10, 10, 2);
    EXPECT_EQ(shown(palette::accent), px(75, 15));
    zel::fill_round_rect_theme(90, 10, 10, 10, 0, 4);
    EXPECT_EQ(shown(palette::text_primary), px(95, 15));
    zel::stroke_round_rect_theme(110, 10, 10, 10, 0, 1);
    EXPECT_EQ(shown(palette::border), px(110, 15));
    EXPECT_EQ(0u, px(115, 15));
}

TEST_F(ZelDraw, AlphaBlendsAndNoAlphaDrawsNothing) {
    zel::fill_round_rect_rgba(0, 0, 10, 10, 0, 0xFF0000, 128);
    const u32 c = px(5, 5);
    EXPECT_NEAR(128, int(c >> 16), 1);
    EXPECT_EQ(0u, c & 0xFFFF);
    zel::fill_round_rect_rgba(20, 0, 10, 10, 0, 0xFFFFFF, 0); // would read as opaque to the painter
    EXPECT_EQ(0, count_not(0, 20, 0, 30, 10));
    zel::fill_round_rect_rgba(40, 0, 10, 10, 0, 0x00FF00, 300); // at most opaque
    EXPECT_EQ(0x00FF00u, px(45, 5));
}

TEST_F(ZelDraw, ThemeCodesNameRoles) {
    const std::pair<u64, u32> cases[] = {
        {1, palette::border},       {2, palette::accent},         {3, palette::success},
        {4, palette::text_primary}, {5, palette::text_secondary}, {6, palette::panel_bg},
        {8, palette::warning},      {9, palette::danger},         {0, palette::input_bg},
        {7, palette::input_bg},     {10, palette::input_bg},      {~u64(0), palette::input_bg}};
    for (auto [code, role] : cases)
        EXPECT_EQ(palette::role_colour(app::palette(), role) | 0xFF000000u, zel::theme_colour(code)) << code;
    EXPECT_EQ(zel::theme_colour(0), zel::theme_colour(7));
}

TEST_F(ZelDraw, ClippedTextSkipsCharactersFromTheEdgeOn) {
    painter::Painter* p = app_painter();
    painter::set_font(p, glyph::font_for_style(glyph::STYLE_SANS));
    // "C" starts at its kerned offset as the window library measures it.
    const i64 edge = i64(wlib::text_x_of_index(wlib::FONT_UI, 20, "ABCD", 4, 2));
    ASSERT_GT(edge, 10);

    EXPECT_EQ(0u, list::draw_text_clipped(10, 40, 1000, "AB", 20, false, 0xFFFFFFFF));
    const std::vector<u32> two = pixels;
    ASSERT_GT(count_not(0), 50);
    EXPECT_EQ(0, count_not(0, 0, 0, 10, H)); // from x on
    std::fill(pixels.begin(), pixels.end(), 0u);
    EXPECT_EQ(0u, list::draw_text_clipped(10, 40, edge, "ABCD", 20, false, 0xFFFFFFFF));
    EXPECT_EQ(0, differing(two, pixels));
    std::fill(pixels.begin(), pixels.end(), 0u);
    // A character starting inside is drawn within the width that is left:
    // "C" fits up to where "D" starts, not in one pixel.
    list::draw_text_clipped(10, 40, edge + 1, "ABCD", 20, false, 0xFFFFFFFF);
    EXPECT_EQ(0, differing(two, pixels));
    const i64 d_edge = i64(wlib::text_x_of_index(wlib::FONT_UI, 20, "ABCD", 4, 3));
    list::draw_text_clipped(10, 40, d_edge, "ABCD", 20, false, 0xFFFFFFFF);
    EXPECT_GT(differing(two, pixels), 0);
    EXPECT_EQ(0, count_not(0, int(10 + d_edge + 3), 0, W, H)) << "nothing of D";

    // Bold takes the bold face; the painter's face comes back.
    ttf::FontFace* icons = glyph::font_for_style(glyph::STYLE_ICONS);
    painter::set_font(p, icons);
    std::fill(pixels.begin(), pixels.end(), 0u);
    list::draw_text_clipped(10, 40, 1000, "AB", 20, true, 0xFFFFFFFF);
    EXPECT_GT(differing(two, pixels), 0);
    EXPECT_EQ(icons, painter::font(p));

    // The 0xRRGGBB and theme forms draw the same run.
    std::fill(pixels.begin(), pixels.end(), 0u);
    zel::draw_text_rgb(10, 40, 1000, "AB", 20, false, 0xFFFFFF);
    EXPECT_EQ(0, differing(two, pixels));
}

TEST_F(ZelDraw, EmptyTextsDrawNothingAndAnswerOne) {
    EXPECT_EQ(1u, list::draw_text_clipped(10, 40, 100, "", 20, false, 0xFFFFFFFF));
    EXPECT_EQ(1u, list::draw_text_clipped(10, 40, 100, nullptr, 20, true, 0xFFFFFFFF));
    zel::draw_text_theme(10, 40, 100, "", 20, false, 4);
    EXPECT_EQ(0u, list::draw_text_clipped(10, 40, 0, "Wide", 20, false, 0xFFFFFFFF)); // no room
    EXPECT_EQ(0, count_not(0));
}

// The width the window library measures (its glyph cache, advances in
// 64ths of a pixel, the sum cut to whole pixels) is the width the text
// engine measures from the same face and size, to a pixel.
TEST_F(ZelDraw, TextWidthIsTheWindowLibrarys) {
    painter::Painter* p = app_painter();
    painter::set_font(p, glyph::font_for_style(glyph::STYLE_SANS));
    for (const char* t : {"Wi-Fi", "Wi-Fi 87%", "Volume", "h\xC3\xA9llo W\xC3\xB6rld", "iiiiiiii", "MMMM"})
        for (i64 size : {9, 13, 20, 32}) {
            const double engine = text::plain_width(p, t, std::strlen(t), double(size));
            ASSERT_GT(engine, 0.0);
            EXPECT_NEAR(engine, double(zel::text_width(t, size)), 1.0 + 0.05 * double(std::strlen(t)))
                << t << " at " << size;
        }
    EXPECT_GT(zel::text_width("Wi-Fi Wi-Fi", 13), zel::text_width("Wi-Fi", 13));
    EXPECT_EQ(0, zel::text_width("Wi-Fi", 0));
    EXPECT_EQ(0, zel::text_width(nullptr, 13));
}

TEST_F(ZelDraw, TheIconGlyphDrawsInItsBox) {
    painter::Painter* p = app_painter();
    ttf::FontFace* before = painter::font(p);
    app::draw_symbol(0xE010, 20, 30, 24, 0xFFFFFFFF);
    EXPECT_EQ(before, painter::font(p));
    const int inside = count_not(0, 20, 30, 44, 54);
    EXPECT_GT(inside, 40);
    EXPECT_EQ(inside, count_not(0)); // nothing outside its square
    std::fill(pixels.begin(), pixels.end(), 0u);
    app::draw_symbol(0xE010, 20, 30, 0, 0xFFFFFFFF);
    zel::draw_icon_rgb(0xE010, 20, 30, -4, 0xFFFFFF);
    EXPECT_EQ(0, count_not(0));
    // The 0xRRGGBB form: the same glyph in the colour shown as given.
    zel::draw_icon_rgb(0xE010, 20, 30, 24, 0x00FF00);
    int green = 0;
    for (u32 c : pixels)
        green += (c & 0xFFFFFF) == 0x00FF00;
    EXPECT_GT(green, 0);
}

TEST_F(ZelDraw, PointerShapeIsTextOverTextNodesOnly) {
    open([](void*) {
        zel::add_button(zel::content_root(), "Area", 1);
        zel::add_button(zel::content_root(), "Editor", 2);
        zel::add_button(zel::content_root(), "Plain", 3);
        zel::add_button(zel::content_root(), "Field", 4);
    });
    frame();
    zel::WindowState& w = zel::live();
    const u64 area = zel::find_node(1), editor = zel::find_node(2), plain = zel::find_node(3);
    auto shape_at = [](u64 n) {
        list::update_pointer_shape(zel::node_x(n) + 2, zel::node_y(n) + 2);
        return host::screen::cursor_shape();
    };
    EXPECT_EQ(int(screen::CURSOR_ARROW), shape_at(area));
    EXPECT_TRUE(screen::cursor_locked());
    w.textarea.node = area;
    w.editors.node[0] = editor;
    w.editors.count = 1;
    EXPECT_EQ(int(screen::CURSOR_TEXT), shape_at(area));
    EXPECT_EQ(int(screen::CURSOR_ARROW), shape_at(plain));
    EXPECT_EQ(int(screen::CURSOR_TEXT), shape_at(editor));
    EXPECT_EQ(int(screen::CURSOR_ARROW), shape_at(plain));
    const u64 field = zel::find_node(4);
    EXPECT_EQ(int(screen::CURSOR_ARROW), shape_at(field));
    w.field_count = 1;
    w.field_node[0] = field;
    EXPECT_EQ(int(screen::CURSOR_TEXT), shape_at(field));
}

} // namespace
