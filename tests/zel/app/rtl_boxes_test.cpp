// Texts in the boxes their painters give them, at scales 1 and 2: Latin,
// Arabic, Hebrew and mixed texts in the choice pill (centred), in a list's
// right-aligned column (its title and a cell) and through the app text
// painter itself. The ink a text adds (the picture with it against the
// same picture without it) lies inside the box it was drawn for, and there
// is ink: a right-to-left text stands at the right of the width it is
// given, so a painter that moves x and passes the whole box pushes it out.
#include <string>
#include <vector>

#include "components_fixture.h"
#include "host/screen.h"
#include "sys/screen.h"
#include "zel/app/list.h"
#include "zel/app/scenetip.h"
#include "zel/app/zel_internal.h"
#include "zel/scene/uictx.h"
#include "zel/text/text.h"

namespace {

using namespace comptest;

constexpr u32 K_LIST = 70;
constexpr i64 WIN_W = 420, WIN_H = 260;
// The table: a name column and a right-aligned one (logical pixels).
constexpr i64 LIST_W = 380, LIST_H = 2 + 28 + 2 * 28, NAME_W = 150, RIGHT_W = 200;

const char* const TEXTS[] = {"Dark", "داكن", "כהה", "Wi-Fi شبكة", "שלום world"};

// First and last column where two pictures differ inside rows [y0, y1).
struct Ink {
    i64 left = -1, right = -1;
};
Ink diff(const std::vector<u32>& a, const std::vector<u32>& b, i64 w, i64 y0, i64 y1) {
    Ink k;
    const i64 h = i64(a.size()) / w;
    for (i64 x = 0; x < w; ++x)
        for (i64 y = std::max<i64>(y0, 0); y < std::min(y1, h); ++y)
            if (a[std::size_t(y * w + x)] != b[std::size_t(y * w + x)]) {
                if (k.left < 0) k.left = x;
                k.right = x;
                break;
            }
    return k;
}

class RtlBoxes : public Window, public testing::WithParamInterface<int> {
  protected:
    void TearDown() override {
        list::reset_shared();
        Window::TearDown();
        screen::reset();
        host::screen::set_ui_scale(1);
    }
    void boot() {
        fresh();
        screen::reset();
        host::screen::set_ui_scale(GetParam());
        ASSERT_TRUE(zel::init_once());
        // Text drawn as the program draws it, whatever ran before in this
        // process: the bridge turns the gamma correction off when it first
        // starts, and only then, while a reset puts the default back.
        text::set_gamma(0, 0);
        painter::set_font(bridge::app_painter(), glyph::font_for_style(glyph::STYLE_SANS));
        list::reset_shared();
    }
    static std::vector<u32> surface() {
        const u32* p = zel::surface_pixels();
        return std::vector<u32>(p, p + app::width() * app::height());
    }
    // The ink lies in [x0, x1) (a pixel of slack each side for side
    // bearings and the anti-aliased edge) and exists.
    static void expect_inside(const Ink& k, i64 x0, i64 x1, const std::string& what) {
        ASSERT_GE(k.left, 0) << what << ": no ink";
        EXPECT_GE(k.left, x0 - 1) << what;
        EXPECT_LE(k.right, x1) << what;
    }
    std::string table_;
};

TEST_P(RtlBoxes, ThePillCentresEveryTextInsideItself) {
    boot();
    ASSERT_TRUE(open([] {}, WIN_W * GetParam(), WIN_H * GetParam()));
    const i64 s = GetParam();
    const i64 x = 40 * s, y = 40 * s, w = 120 * s, h = 28 * s;
    for (const char* text : TEXTS)
        for (u64 value : {0x0201u, 0x0202u}) { // not selected, selected (bold)
            const std::string what = std::string(text) + (value == 0x0202u ? " selected" : "");
            auto paint = [&](const char* t) {
                element::Element e;
                element::init(&e, element::button);
                element::set_rect(&e, double(x), double(y), double(w), double(h));
                element::set_text(&e, t, std::strlen(t));
                zel::paint_choice_pill(value, app::ui_context(), &e, nullptr);
                return surface();
            };
            const std::vector<u32> blank = paint(""), drawn = paint(text);
            const Ink k = diff(blank, drawn, i64(app::width()), y, y + h);
            expect_inside(k, x, x + w, what);
            // Centred on the width it is drawn with: the middle of the ink
            // on the pill's ground (inside its rounded ends) is the pill's,
            // give or take the glyphs' side bearings.
            const i64 W = i64(app::width()), in = 8 * s;
            const u32 ground = drawn[std::size_t((y + h / 2) * W + x + in / 2)];
            Ink text_ink;
            for (i64 xx = x + in; xx < x + w - in; ++xx)
                for (i64 yy = y + 3 * s; yy < y + h - 3 * s; ++yy)
                    if (drawn[std::size_t(yy * W + xx)] != ground) {
                        if (text_ink.left < 0) text_ink.left = xx;
                        text_ink.right = xx;
                        break;
                    }
            ASSERT_GE(text_ink.left, 0) << what;
            EXPECT_NEAR(double(x) + double(w) / 2, double(text_ink.left + text_ink.right + 1) / 2,
                        1.5 * double(s))
                << what;
        }
}

TEST_P(RtlBoxes, ARightAlignedColumnKeepsItsTitleAndCellsInside) {
    boot();
    const i64 s = GetParam();
    for (const char* text : TEXTS) {
        SCOPED_TRACE(text);
        auto paint = [&](const char* t) {
            table_ = std::string("Name\t") + t + "\nfile\t" + t + "\n";
            boot();
            EXPECT_TRUE(
                open([] { list::add_node(zel::content_root(), 0, LIST_W, LIST_H); }, WIN_W * s, WIN_H * s));
            zel::ListTable& l = zel::live().lists;
            l.count = 1;
            l.key[0] = K_LIST;
            l.rows[0] = 1;
            l.columns[0] = 2;
            l.header[0] = 1;
            l.row_height[0] = u64(zel::scale_px(28));
            l.selected[0] = zel::NONE;
            l.fitted_text[0] = 1;
            l.right_aligned[0] = 1u << 1;
            l.text_source[0] = table_.c_str();
            l.column_width[0][0] = u64(zel::scale_px(NAME_W));
            l.column_width[0][1] = u64(zel::scale_px(RIGHT_W));
            zel::request_relayout();
            frame();
            return surface();
        };
        const std::vector<u32> blank = paint(""), drawn = paint(text);
        const u64 node = zel::find_node(K_LIST);
        ASSERT_NE(zel::NONE, node);
        const i64 X = zel::node_x(node), Y = zel::node_y(node);
        const i64 col = X + NAME_W * s, end = col + RIGHT_W * s, header = 28 * s;
        const i64 w = i64(app::width());
        expect_inside(diff(blank, drawn, w, Y, Y + 2 + header), col, end, "title");
        expect_inside(diff(blank, drawn, w, Y + 2 + header, Y + 2 + 2 * header), col, end, "cell");
    }
}

// The app text painter draws a text whole in the width it measures (its
// width rounded as the callers measure it) and inside that width.
TEST_P(RtlBoxes, TheTextPainterDrawsAMeasuredTextWholeInItsWidth) {
    boot();
    const i64 s = GetParam();
    ASSERT_TRUE(open([] {}, WIN_W * s, WIN_H * s));
    const i64 size = screen::ui_font_px();
    for (const char* text : TEXTS)
        for (bool bold : {false, true}) {
            const std::string what = std::string(text) + (bold ? " bold" : "");
            const i64 tw = zel::text_width(text, size, bold), x = 30 * s, base = 60 * s;
            auto paint = [&](const char* t, i64 width) {
                zel::fill_round_rect_rgb(0, 0, i64(app::width()), i64(app::height()), 0, 0);
                zel::draw_text_rgb(x, base, width, t, size, bold, 0xFFFFFF);
                return surface();
            };
            const std::vector<u32> blank = paint("", tw);
            const Ink k = diff(blank, paint(text, tw), i64(app::width()), 0, i64(app::height()));
            expect_inside(k, x, x + tw, what);
            EXPECT_GE(k.right - k.left + 1, tw - 2 * s - 1) << what << ": drawn whole";
            // Given more room, it stands at the room's right when it reads
            // right to left; the same ink either way.
            const Ink wide = diff(blank, paint(text, tw + 40 * s), i64(app::width()), 0, i64(app::height()));
            EXPECT_EQ(k.right - k.left, wide.right - wide.left) << what;
        }
}

// A label (the notification centre's rows are labels) of no set direction
// stands where its text starts: at its right when the text reads right to
// left, inside its box either way.
TEST_P(RtlBoxes, ALabelStandsWhereItsTextStarts) {
    boot();
    const i64 s = GetParam();
    static std::vector<u64> nodes;
    nodes.clear();
    ASSERT_TRUE(open(
        [] {
            const u64 root = zel::content_root();
            for (const char* t : TEXTS) {
                nodes.push_back(zel::add_label(root, t));
                zel::set_size(nodes.back(), 300, 28);
            }
        },
        WIN_W * s, WIN_H * s));
    const std::vector<u32> shot = surface();
    const i64 w = i64(app::width());
    const bool rtl[] = {false, true, true, false, true};
    for (u64 i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(TEXTS[i]);
        const i64 x = zel::node_x(nodes[i]), y = zel::node_y(nodes[i]), nw = zel::node_w(nodes[i]),
                  nh = zel::node_h(nodes[i]);
        ASSERT_GT(nw, 0);
        const u32 bg = shot[std::size_t(y * w + x)];
        Ink k;
        for (i64 xx = x; xx < x + nw; ++xx)
            for (i64 yy = y; yy < y + nh; ++yy)
                if (shot[std::size_t(yy * w + xx)] != bg) {
                    if (k.left < 0) k.left = xx;
                    k.right = xx;
                    break;
                }
        ASSERT_GE(k.left, 0) << "no ink";
        const i64 middle = x + nw / 2;
        if (rtl[i])
            EXPECT_GT(k.left, middle) << "at the right";
        else
            EXPECT_LT(k.right, middle) << "at the left";
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, RtlBoxes, testing::Values(1, 2));

} // namespace
