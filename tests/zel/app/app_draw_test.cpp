// The immediate drawing helpers on a canvas with the demo root's sans
// face: the text field (bullets, caret, selection, the borderless mode of
// a field painter), the primary button's focus ring, the popup card's
// shadow, and a label and a button through their temporary elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "fields_fixture.h"
#include "zel/scene/element.h"
#include "zel/scene/widget.h"
#include "zel/text/text.h"

namespace {

using uitest::Px;
using uitest::Ui;

// The field every test draws: (10, 10), 200 x 36.
constexpr int FX = 10, FY = 10, FW = 200, FH = 36;

class AppDraw : public fieldstest::AppUi {
  protected:
    std::vector<std::uint8_t> field(const char* text, std::uint64_t caret, bool focused, bool masked,
                                    bool reveal, bool caret_visible, bool select_all = false,
                                    std::uint64_t capacity = 64) {
        Ui& u = canvas(220, 56);
        app::draw_text_field(FX, FY, FW, FH, text, capacity, caret, focused, masked, reveal, caret_visible,
                             select_all);
        return u.bytes();
    }
    // The columns where two drawings differ.
    static std::vector<int> diff_columns(const std::vector<std::uint8_t>& a,
                                         const std::vector<std::uint8_t>& b, int width) {
        std::vector<int> cols;
        for (std::size_t i = 0; i < a.size(); i += 4) {
            if (a[i] == b[i] && a[i + 1] == b[i + 1] && a[i + 2] == b[i + 2]) continue;
            const int x = int(i / 4) % width;
            if (cols.empty() || cols.back() != x) cols.push_back(x);
        }
        std::sort(cols.begin(), cols.end());
        cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
        return cols;
    }
    // The pen x after the first n bytes of text in a field's text style.
    double pen_after(const char* text, std::uint64_t n) {
        Ui& u = canvas(220, 56);
        element::Element e = uitest::make(element::text_field, FX, FY, FW, FH);
        widget::TextRunContext run;
        widget::text_run_init(&run, &u.ctx, &e);
        return widget::text_x(&u.ctx, &e) + widget::measure_run(&run, text, n);
    }
};

TEST_F(AppDraw, AMaskedFieldShowsOnlyBullets) {
    const auto abc = field("abc", 0, false, true, false, false);
    EXPECT_EQ(abc, field("xyz", 0, false, true, false, false)); // three bullets each
    EXPECT_NE(abc, field("abcd", 0, false, true, false, false));
    const auto clear = field("abc", 0, false, false, false, false);
    EXPECT_NE(abc, clear);
    EXPECT_EQ(clear, field("abc", 0, false, true, true, false)); // revealed
}

TEST_F(AppDraw, TheCaretIsOneColumnAfterItsText) {
    const auto none = field("abc", 3, true, false, false, false);
    const auto with = field("abc", 3, true, false, false, true);
    const std::vector<int> cols = diff_columns(none, with, 220);
    ASSERT_EQ(1u, cols.size());
    EXPECT_NEAR(pen_after("abc", 3), cols[0], 0.5);
    // In the caret's column its middle row is the primary text colour.
    Ui& u = canvas(220, 56);
    app::draw_text_field(FX, FY, FW, FH, "abc", 64, 3, true, false, false, true, false);
    EXPECT_EQ(u.role_px(palette::text_primary), u.get(cols[0], FY + FH / 2));
    // At caret 1 it stands after the first character.
    const auto at1 = field("abc", 1, true, false, false, true);
    const std::vector<int> cols1 = diff_columns(field("abc", 1, true, false, false, false), at1, 220);
    ASSERT_EQ(1u, cols1.size());
    EXPECT_NEAR(pen_after("abc", 1), cols1[0], 0.5);
}

TEST_F(AppDraw, NoCaretWithoutFocus) {
    EXPECT_EQ(field("abc", 3, false, false, false, false), field("abc", 3, false, false, false, true));
}

TEST_F(AppDraw, AMaskedCaretStandsAfterItsBullet) {
    // A two-character text with a two-byte character: the caret after the
    // first character is where it is after the first of any two.
    EXPECT_EQ(field("a\xC3\xA9", 1, true, true, false, true), field("xy", 1, true, true, false, true));
    EXPECT_EQ(field("a\xC3\xA9", 3, true, true, false, true), field("xy", 2, true, true, false, true));
    EXPECT_NE(field("a\xC3\xA9", 1, true, true, false, true), field("a\xC3\xA9", 3, true, true, false, true));
}

TEST_F(AppDraw, SelectAllHighlightsTheText) {
    auto count_selection = [&](bool select_all) {
        Ui& u = canvas(220, 56);
        app::draw_text_field(FX, FY, FW, FH, "selected", 64, 0, true, false, false, false, select_all);
        const Px sel = u.role_px(palette::selection_bg);
        int n = 0;
        for (int y = 0; y < 56; ++y)
            for (int x = 0; x < 220; ++x)
                n += u.get(x, y) == sel;
        return n;
    };
    EXPECT_EQ(0, count_selection(false));
    EXPECT_GT(count_selection(true), 50);
}

TEST_F(AppDraw, AFieldPainterModeDrawsNoBox) {
    // Inside the box, clear of the text: the field's own fill, or the ground.
    Ui& u = canvas(220, 56, false, palette::accent);
    app::draw_text_field(FX, FY, FW, FH, "", 64, 0, false, false, false, false, false);
    EXPECT_NE(u.role_px(palette::accent), u.get(FX + FW - 20, FY + FH / 2));
    Ui& v = canvas(220, 56, false, palette::accent);
    app::set_field_painting(true);
    app::draw_text_field(FX, FY, FW, FH, "", 64, 0, false, false, false, false, false);
    EXPECT_EQ(v.role_px(palette::accent), v.get(FX + FW - 20, FY + FH / 2));
    EXPECT_TRUE(app::field_painting());
}

TEST_F(AppDraw, ThePrimaryButtonsRingOnlyWhenFocused) {
    constexpr int X = 20, Y = 12, W = 100, H = 32;
    Ui& u = canvas(160, 60);
    const Px ground = u.get(0, 0);
    app::draw_primary_button(X, Y, W, H, "OK", false);
    EXPECT_EQ(ground, u.get(X - 3, Y + H / 2));
    EXPECT_EQ(ground, u.get(X - 2, Y + H / 2));
    Ui& v = canvas(160, 60);
    app::draw_primary_button(X, Y, W, H, "OK", true);
    const Px ring = v.role_px(palette::text_primary);
    EXPECT_EQ(ring, v.get(X - 3, Y + H / 2)); // two pixels inside the outline
    EXPECT_EQ(ring, v.get(X - 2, Y + H / 2));
    EXPECT_EQ(ground, v.get(X - 4, Y + H / 2));
    EXPECT_EQ(ground, v.get(X - 1, Y + H / 2));
    EXPECT_EQ(ring, v.get(X + W / 2, Y - 3));
}

TEST_F(AppDraw, ThePopupCardsShadowSitsThreePixelsDown) {
    constexpr int X = 20, Y = 20, W = 120, H = 60;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Ui& u = canvas(160, 110, dark);
        const Px ground = u.get(0, 0);
        app::draw_popup_panel(X, Y, W, H);
        const double keep = 1.0 - (dark ? 22.0 : 11.0) / 255.0;
        auto shaded = [&](int layers) {
            const double f = std::pow(keep, layers);
            return Px{int(std::lround(ground.r * f)), int(std::lround(ground.g * f)),
                      int(std::lround(ground.b * f)), 255};
        };
        auto near = [](Px a, Px b) {
            return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
        };
        // Below the card every layer reaches; above it only the three widest.
        EXPECT_PRED2(near, shaded(6), u.get(X + W / 2, Y + H + 1));
        EXPECT_PRED2(near, shaded(3), u.get(X + W / 2, Y - 1));
        EXPECT_PRED2(near, shaded(1), u.get(X + W / 2, Y + H + 8));
        EXPECT_EQ(ground, u.get(X + W / 2, Y + H + 9));
        EXPECT_EQ(ground, u.get(X + W / 2, Y - 4));
        // The card and its border.
        EXPECT_EQ(u.role_px(palette::card_bg), u.get(X + W / 2, Y + H / 2));
        EXPECT_EQ(u.role_px(palette::border), u.get(X + W / 2, Y));
    }
}

TEST_F(AppDraw, ALabelAndAButtonPaintInTheirBoxes) {
    Ui& u = canvas(200, 80);
    const Px ground = u.get(0, 0);
    app::draw_label(10, 5, 150, "Label");
    const uitest::Ink label = uitest::ink(u, ground);
    ASSERT_TRUE(label.any());
    EXPECT_GE(label.x0, 10);
    EXPECT_GE(label.y0, 5);
    EXPECT_LT(label.y1, 5 + app::LABEL_H);
    app::draw_button(10, 40, 80, 30, nullptr, false);
    const uitest::Ink all = uitest::ink(u, ground, 0, 34);
    EXPECT_GE(all.x0, 10);
    EXPECT_LE(all.x1, 89 + 2);
    EXPECT_GE(all.y0, 38);
    EXPECT_NE(ground, u.get(50, 55));
}

} // namespace
