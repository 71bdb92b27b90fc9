// The node painters: the icon button's icon, the state bits and boxes
// handed to app closures, off-canvas elements, the percentage bar, the
// flat button, the switch row, the choice pill, label wrapping and the
// scroll-area content sizer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "build_fixture.h"
#include "zel/scene/scroll.h"
#include "zel/scene/uictx.h"
#include "zel/scene/widget.h"

namespace {

using namespace buildtest;
using Painters = Window;

element::Element make(u32 kind, double x, double y, double w, double h, const char* text = "") {
    element::Element e;
    element::init(&e, kind);
    element::set_rect(&e, x, y, w, h);
    element::set_text(&e, text, std::strlen(text));
    return e;
}

uictx::UiContext* ctx() {
    return app::ui_context();
}

// The icon button painted, and the same look built from its parts: the
// button without text and the icon at (ix, iy) of side size in a role.
struct IconCase {
    bool disabled;
    u64 value;
    u32 role;
};

TEST_F(Painters, IconButtonCentresItsIconInTheRightColour) {
    const IconCase cases[] = {
        {false, 0, palette::text_primary},
        {false, 1, palette::on_accent},
        {true, 1, palette::text_disabled}, // disabled wins
    };
    for (const IconCase& c : cases) {
        SCOPED_TRACE(c.role);
        element::Element e = make(element::button, 30, 20, 40, 12, "Vol");
        element::set_value(&e, 0xE010);
        element::set_disabled(&e, c.disabled);
        element::Element ref = e;
        std::fill(pixels.begin(), pixels.end(), 0u);
        zel::paint_icon_button(c.value, ctx(), &e, nullptr);
        EXPECT_EQ(3u, e.text_len); // its text comes back
        const std::vector<u32> painted = pixels;
        ASSERT_GT(count_not(0), 0);

        // At scale 1 the icon is 12 pixels (the height) at x + 14.
        const u32 colour = palette::role_colour(app::palette(), c.role) | 0xFF000000u;
        auto reference = [&](i64 ix) {
            std::fill(pixels.begin(), pixels.end(), 0u);
            element::Element r = ref;
            r.text_len = 0;
            widget::paint_default(ctx(), &r);
            app::draw_symbol(0xE010, ix, 20, 12, colour);
            return pixels;
        };
        EXPECT_EQ(0, differing(painted, reference(44)));
        EXPECT_GT(differing(painted, reference(45)), 0);
    }
}

struct Call {
    u64 value;
    i64 x, y, w, h;
    u32 bits;
};
std::vector<Call> g_calls;
void record(u64 value, i64 x, i64 y, i64 w, i64 h, u32 bits, void*) {
    g_calls.push_back({value, x, y, w, h, bits});
}
void record_drawn(u64 key, i64 x, i64 y, i64 w, i64 h, void*) {
    g_calls.push_back({key, x, y, w, h, 0});
}
void record_field(i64 x, i64 y, i64 w, i64 h, u32 flags, void*) {
    g_calls.push_back({0, x, y, w, h, flags});
}

TEST_F(Painters, AppClosuresGetTheStateBitsAndTheTruncatedBox) {
    g_calls.clear();
    zel::live().custom_painter = {record, nullptr};
    zel::live().drawn_button_painter = {record_drawn, nullptr};
    element::Element e = make(element::button, 10.9, 20.5, 60.7, 30.2);
    element::set_selected(&e, 1);
    element::set_hover(&e, 1);
    element::set_focused(&e, 1);
    zel::paint_custom_button(33, ctx(), &e, nullptr);
    zel::paint_custom_states(34, ctx(), &e, nullptr);
    zel::paint_drawn_button(35, ctx(), &e, nullptr);
    EXPECT_EQ(0, count_not(0)); // none of them paints by itself
    zel::paint_custom_boxed(36, ctx(), &e, nullptr);
    EXPECT_GT(count_not(0), 0); // the button's own box under the app's
    element::set_pressed(&e, 1);
    element::set_disabled(&e, 1); // drops hover and pressed
    zel::paint_custom_button(37, ctx(), &e, nullptr);
    ASSERT_EQ(5u, g_calls.size());
    const u32 bits[] = {0xB, 0xA, 0, 0xB, 0x19};
    for (std::size_t i = 0; i < g_calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(33 + i, g_calls[i].value);
        EXPECT_EQ(10, g_calls[i].x);
        EXPECT_EQ(20, g_calls[i].y);
        EXPECT_EQ(60, g_calls[i].w);
        EXPECT_EQ(30, g_calls[i].h);
        EXPECT_EQ(bits[i], g_calls[i].bits);
    }

    // Wholly left of the canvas (scrolled out of view): none of them is
    // called. One partly in view is, at its place to the pixel.
    g_calls.clear();
    zel::state().field_painter = {record_field, nullptr};
    element::Element off = make(element::button, -20, 5, 20, 20);
    zel::paint_custom_button(1, ctx(), &off, nullptr);
    zel::paint_custom_boxed(1, ctx(), &off, nullptr);
    zel::paint_custom_states(1, ctx(), &off, nullptr);
    zel::paint_drawn_button(1, ctx(), &off, nullptr);
    zel::paint_panel_custom(0, ctx(), &off, nullptr);
    zel::paint_icon_button(0, ctx(), &off, nullptr);
    EXPECT_TRUE(g_calls.empty());
    std::fill(pixels.begin(), pixels.end(), 0u);
    zel::paint_icon_button(0, ctx(), &off, nullptr);
    EXPECT_EQ(0, count_not(0));
    element::Element part = make(element::button, -1.5, -7.25, 20, 20);
    zel::paint_custom_button(2, ctx(), &part, nullptr);
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(-2, g_calls[0].x);
    EXPECT_EQ(-8, g_calls[0].y);
    g_calls.clear();
    // The field painter of a custom panel gets state 0.
    zel::paint_panel_custom(0, ctx(), &e, nullptr);
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(0u, g_calls[0].bits);
    EXPECT_EQ(60, g_calls[0].w);
}

TEST_F(Painters, PanelCardDrawsEvenOffCanvas) {
    element::Element e = make(element::plain, -10, 10, 60, 40);
    zel::paint_panel_box(0, ctx(), &e, nullptr);
    EXPECT_EQ(shown(palette::card_bg), px(20, 30));
    EXPECT_EQ(shown(palette::border), px(20, 10));
}

// A card rounds its corners inside its window; one that covers the whole
// window (the canvas) is the window's face and keeps its square corners,
// the border running into them: the server shows a window whole, so
// nothing behind would show where the corners were cut off.
TEST_F(Painters, PanelCardThatFillsItsWindowHasSquareCorners) {
    bridge::palette()->metrics[palette::radius_card] = 8;
    struct Case {
        const char* name;
        double x, y, w, h;
        bool square;
    };
    for (const Case& c :
         {Case{"the whole window", 0, 0, W, H, true}, Case{"beyond it", -2, -2, W + 4, H + 4, true},
          Case{"inside it", 0, 0, W - 1, H, false}, Case{"lower", 0, 1, W, H - 1, false}}) {
        std::fill(pixels.begin(), pixels.end(), 0u);
        element::Element e = make(element::plain, c.x, c.y, c.w, c.h);
        zel::paint_panel_box(0, ctx(), &e, nullptr);
        const int x0 = int(c.x < 0 ? 0 : c.x), y0 = int(c.y < 0 ? 0 : c.y);
        EXPECT_EQ(c.square, px(x0, y0) != 0u) << c.name << ": the corner";
        EXPECT_EQ(shown(palette::card_bg), px(W / 2, H / 2)) << c.name;
        if (c.square && c.x == 0) {
            EXPECT_EQ(shown(palette::border), px(0, 0)) << c.name;
            EXPECT_EQ(shown(palette::border), px(W - 1, H - 1)) << c.name;
            EXPECT_EQ(shown(palette::card_bg), px(1, 1)) << c.name;
        }
    }
}

TEST_F(Painters, ProgressBarTrackAndFill) {
    const int x = 10, y = 10, w = 100, h = 10, mid = y + h / 2;
    auto paint = [&](i64 value) {
        std::fill(pixels.begin(), pixels.end(), 0u);
        element::Element e = make(element::plain, x, y, w, h);
        element::set_value(&e, value);
        zel::paint_progress(0, ctx(), &e, nullptr);
    };
    paint(0);
    EXPECT_EQ(shown(palette::input_bg), px(x + 10, mid));
    EXPECT_EQ(shown(palette::input_bg), px(x + w / 2, mid));
    EXPECT_EQ(shown(palette::border), px(x + w / 2, y)); // the outline
    paint(250);                                          // beyond 100: the whole width
    EXPECT_EQ(shown(palette::accent), px(x + 10, mid));
    EXPECT_EQ(shown(palette::accent), px(x + w - 8, mid));
    paint(40);
    EXPECT_EQ(shown(palette::accent), px(x + 30, mid));
    EXPECT_EQ(shown(palette::input_bg), px(x + 60, mid));
    paint(-3);
    EXPECT_EQ(shown(palette::input_bg), px(x + 10, mid));
}

TEST_F(Painters, FlatButtonShowsItsBoxOnlyOnHover) {
    element::Element e = make(element::flat_button, 10, 10, 80, 30, "Flat");
    zel::paint_flat_button(0, ctx(), &e, nullptr);
    EXPECT_EQ(0u, px(13, 13));                  // no background at rest
    EXPECT_GT(count_not(0, 10, 10, 90, 40), 0); // its text
    element::Element hover = make(element::flat_button, 10, 50, 80, 30, "Flat");
    element::set_hover(&hover, 1);
    zel::paint_flat_button(0, ctx(), &hover, nullptr);
    EXPECT_EQ(shown(palette::control_hover), px(50, 53));
}

TEST_F(Painters, SwitchRowTrackByState) {
    element::Element on = make(element::plain, 0, 0, 200, 40, "Bluetooth");
    element::set_value(&on, 1);
    zel::paint_switch_row(0, ctx(), &on, nullptr);
    // Track 36 x 18 at the right, 4 from the edge; the knob at its right end.
    const int tx = 200 - 4 - 36, ty = (40 - 18) / 2;
    EXPECT_EQ(shown(palette::accent), px(tx + 10, ty + 9));
    EXPECT_EQ(0xFFFFFFu, px(tx + 36 - 4 - 5, ty + 9));
    EXPECT_GT(count_not(shown(palette::panel_bg), 0, 0, tx - 4, 40), 0); // the label
    element::Element off = make(element::plain, 0, 50, 200, 40, "Bluetooth");
    zel::paint_switch_row(0, ctx(), &off, nullptr);
    EXPECT_EQ(shown(palette::panel_bg), px(tx + 20, 50 + ty + 9));
    EXPECT_EQ(shown(palette::border), px(tx + 18, 50 + ty));
}

TEST_F(Painters, WrappedLabelLines) {
    char lines[zel::WRAP_LINES][zel::WRAP_LINE_BYTES];
    EXPECT_EQ(1u, zel::wrap_label_lines("Wi-Fi", 200, lines));
    EXPECT_EQ(std::string("Wi-Fi"), lines[0]);
    const i64 two = zel::text_width("ab cd", 13);
    EXPECT_EQ(2u, zel::wrap_label_lines("ab cd ef gh", two, lines));
    EXPECT_EQ(std::string("ab cd"), lines[0]);
    EXPECT_EQ(std::string("ef gh"), lines[1]);
    // A word wider than the width is not split; the third line takes the rest.
    EXPECT_EQ(3u, zel::wrap_label_lines("Supercalifragilistic ab cd ef gh ij", two, lines));
    EXPECT_EQ(std::string("Supercalifragilistic"), lines[0]);
    EXPECT_EQ(std::string("ab cd"), lines[1]);
    EXPECT_EQ(std::string("ef gh ij"), lines[2]);
    EXPECT_EQ(0u, zel::wrap_label_lines("", 100, lines));
    EXPECT_EQ(0u, zel::wrap_label_lines(nullptr, 100, lines));
    // Lines keep at most 79 bytes, cut at a character.
    std::string long_text(40, 'x');
    for (int i = 0; i < 30; ++i)
        long_text += "\xC3\xA9";
    EXPECT_EQ(1u, zel::wrap_label_lines(long_text.c_str(), 100000, lines));
    EXPECT_EQ(79u - 1, std::strlen(lines[0]));
}

TEST_F(Painters, ChoicePillSelectedWhenBothBytesAgree) {
    auto fill_at = [&](u64 value) {
        std::fill(pixels.begin(), pixels.end(), 0u);
        element::Element e = make(element::button, 20, 20, 80, 24, "Dark");
        zel::paint_choice_pill(value, ctx(), &e, nullptr);
        return px(28, 23);
    };
    EXPECT_EQ(shown(palette::accent), fill_at(0x0202));
    EXPECT_EQ(shown(palette::input_bg), fill_at(0x0201));
    EXPECT_EQ(shown(palette::accent), fill_at(0x0000));
    EXPECT_GT(count_not(shown(palette::input_bg), 30, 22, 90, 42), 0); // the text
}

TEST_F(Painters, ScrollContentFollowsTheElement) {
    open([](void*) {});
    scroll::ScrollState* st = zel::scroll_area_state(0);
    scroll::set_viewport(st, 0, 0, 120, 60);
    element::Element e = make(element::plain, 0, 0, 120, 300);
    zel::live().runner.redraw = 0;
    zel::paint_scroll_content(0, ctx(), &e, nullptr);
    EXPECT_EQ(112.0, scroll::content_w(st));
    EXPECT_EQ(300.0, scroll::content_h(st));
    EXPECT_TRUE(runner::wants_redraw(zel::runner()));
    zel::live().runner.redraw = 0;
    zel::paint_scroll_content(0, ctx(), &e, nullptr); // unchanged: no repaint
    EXPECT_FALSE(runner::wants_redraw(zel::runner()));
    zel::paint_scroll_content(2, ctx(), &e, nullptr); // no such area
}

} // namespace
