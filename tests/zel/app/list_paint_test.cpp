// The list node painter on a toolkit window's canvas: the thumb only when
// rows overflow the view, marks taking the selected row's place, and
// texts cut with "...".
#include <cstring>
#include <string>

#include "components_fixture.h"
#include "zel/app/list.h"
#include "zel/app/zel_internal.h"

namespace {

using namespace comptest;

constexpr u32 K_LIST = 50;

class ListPaint : public Window {
  protected:
    void SetUp() override {
        Window::SetUp();
        list::reset_shared();
        ASSERT_TRUE(open([] {
            zel::ListTable& t = zel::live().lists;
            const u64 n = zel::add_box(zel::content_root());
            zel::set_size(n, 300, 2 + 10 * 28);
            scene::set_key(zel::scene(), n, K_LIST);
            scene::set_painter(zel::scene(), n, 0, list::paint, nullptr);
            t.node[0] = n;
        }));
        zel::ListTable& t = zel::live().lists;
        t.count = 1;
        t.key[0] = K_LIST;
        t.selected[0] = zel::NONE;
        t.text_source[0] = "Name\nAlpha\nBeta\nGamma\nDelta\nEpsilon\nZeta\nEta\nTheta\nIota\nKappa\nLambda";
        t.headerless_text[0] = 1;
    }
    void TearDown() override {
        list::reset_shared();
        Window::TearDown();
    }
    static void repaint() {
        zel::request_relayout();
        frame();
    }
    static Box box() { return box_of(0, K_LIST); }
    // A pixel at the right end of view row v, clear of texts and the thumb.
    static u32 row_px(u64 v) { return px(box().x + box().w - 40, box().y + 2 + i64(v) * 28 + 14); }
    // Whether anything but the field's colour shows in the thumb's strip.
    static bool thumb_shown() {
        const u32 field = role_rgb(palette::input_bg);
        for (i64 y = box().y + 4; y < box().y + box().h - 4; ++y)
            for (i64 x = box().x + box().w - 12; x < box().x + box().w - 2; ++x)
                if (px(x, y) != field) return true;
        return false;
    }
};

TEST_F(ListPaint, ThumbOnlyWhenRowsOverflowAndMarksBeforeTheSelection) {
    zel::ListTable& t = zel::live().lists;
    t.rows[0] = 3;
    repaint();
    EXPECT_FALSE(thumb_shown());
    t.rows[0] = 11;
    repaint();
    EXPECT_TRUE(thumb_shown());

    const u32 sel = role_rgb(palette::selection_bg), field = role_rgb(palette::input_bg);
    t.multi[0] = 1;
    t.selected[0] = 1;
    repaint();
    EXPECT_EQ(sel, row_px(1)) << "no marks: the selected row shows";
    t.marks[0][0] = 1 << 3 | 1 << 4;
    repaint();
    EXPECT_EQ(field, row_px(1));
    EXPECT_EQ(sel, row_px(3));
    EXPECT_EQ(sel, row_px(4));
}

TEST_F(ListPaint, EllipsisCutsAtCharactersOrKeepsTheText) {
    const char* fits = "Beta";
    EXPECT_EQ(fits, list::ellipsize(fits, 200, 15));
    const std::string long_text(300, 'w');
    EXPECT_EQ(long_text.c_str(), list::ellipsize(long_text.c_str(), 50, 15));
    const char* too_narrow = "Wide enough text";
    EXPECT_EQ(too_narrow, list::ellipsize(too_narrow, 20, 15));
    const char* cut = list::ellipsize("Gr\xC3\xBC\xC3\x9F"
                                      "e aus der Ferne",
                                      60, 15);
    const std::string s = cut;
    ASSERT_GT(s.size(), 3u);
    EXPECT_EQ("...", s.substr(s.size() - 3));
    EXPECT_LE(wlib::text_width(wlib::FONT_UI, 15, cut, s.size()), 60u);
    const auto last = std::uint8_t(s[s.size() - 4]);
    EXPECT_FALSE(last >= 0xC3 && last < 0xE0) << "no character cut in half";
}

} // namespace
