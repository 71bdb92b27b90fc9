// The code editor's painters: the picture components-editor.png (above, a
// toolkit window with a focused view of 999 lines of code scrolled to its
// middle with a selection over a line break, and a view of plain text
// without a gutter; below, a window-library window with an editor widget of
// 1,000 lines of shell script), a few of its pixels checked; the widget
// gives back the screen clip it found, and view tokens are cut at a
// character boundary.
#include <string>
#include <vector>

#include "components_fixture.h"
#include "host/png.h"
#include "host/screen.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "wlib/wlib.h"
#include "zel/app/editor.h"
#include "zel/app/editor_doc.h"
#include "zel/app/editor_syntax.h"
#include "zel/draw/painter.h"

namespace {

using namespace comptest;

constexpr u64 VIEW = editor::VIEW_DOC, WIDGET = editor::WIDGET_DOC;
constexpr i64 WIDGET_WIN_W = 640, WIDGET_WIN_H = 260;

std::string code(int lines) {
    static const char* const cycle[] = {
        "fn add(a: u64, b: u64) -> u64 {",
        "    let s = \"sum\"; // adds two",
        "    return a + b + 0x1F;",
        "}",
        "",
        "pub static mut COUNT: u64 = 42; // a long line that runs past the right edge of the view",
    };
    std::string s;
    for (int i = 0; i < lines; ++i)
        s += std::string(cycle[i % 6]) + (i + 1 < lines ? "\n" : "");
    return s;
}

std::string shell(int lines) {
    static const char* const cycle[] = {
        "# build the tree",
        "if [ -f \"$1\" ]; then",
        "    echo 'found' 42",
        "fi",
        "for f in *.txt; do cat \"$f\" | wc -l; done # every text file, counted, one after another",
    };
    std::string s;
    for (int i = 0; i < lines; ++i)
        s += std::string(cycle[i % 5]) + (i + 1 < lines ? "\n" : "");
    return s;
}

class EditorPaint : public Window {
  protected:
    void TearDown() override {
        editor::reset();
        Window::TearDown();
    }
    u64 view0_ = zel::NONE, view1_ = zel::NONE;
};

// Does a w x h box at (x, y) of the picture hold the colour?
bool holds(const std::vector<u32>& px, i64 stride, i64 x, i64 y, i64 w, i64 h, u32 colour) {
    for (i64 j = y; j < y + h; ++j)
        for (i64 i = x; i < x + w; ++i)
            if ((px[std::size_t(j * stride + i)] & 0xFFFFFF) == colour) return true;
    return false;
}

TEST_F(EditorPaint, WidgetAndViewsPicture) {
    const std::string c = code(999), plain = "plain text, no gutter\nsecond line\n\xC3\xA9t\xC3\xA9";
    editor::view_set_text(0, c.data(), c.size());
    editor::view_doc_set(0, editor::W_LANGUAGE, editor::LANG_ONE);
    editor::view_set_text(1, plain.data(), plain.size());
    editor::view_doc_set(1, editor::W_LANGUAGE, editor::LANG_NO_GUTTER);
    ASSERT_TRUE(open([this] {
        const u64 row = zel::add_box(zel::content_root());
        view0_ = editor::add_view(row, 0, 70, 380, 300);
        view1_ = editor::add_view(row, 1, 71, 220, 120);
    }));
    const i64 x0 = zel::node_x(view0_), y0 = zel::node_y(view0_), w0 = zel::node_w(view0_),
              h0 = zel::node_h(view0_);
    const i64 x1 = zel::node_x(view1_), y1 = zel::node_y(view1_), h1 = zel::node_h(view1_);
    ASSERT_GT(w0, 0);
    // A press focuses the view; then a selection from line 494 (index
    // 493) column 4 over its line break to column 4 of the next line, where
    // the caret is, scrolled to them.
    click(x0 + w0 / 2, y0 + 40);
    frame();
    editor::view_doc_set(0, editor::W_ANCHOR_LINE, 493);
    editor::view_doc_set(0, editor::W_ANCHOR_COL, 4);
    editor::view_doc_set(0, editor::W_CARET_LINE, 494);
    editor::view_doc_set(0, editor::W_CARET_COL, 4);
    editor::scroll_to_caret(VIEW);
    zel::request_repaint();
    frame();

    // The widget's window below the toolkit window.
    const u64 keep = wlib::current_window();
    const u64 win =
        wlib::window_create(0, 420, WIDGET_WIN_W, WIDGET_WIN_H, "editor widget", wlib::WIN_ORDINARY);
    wlib::region_create_column(win, 0, 0, WIDGET_WIN_W, WIDGET_WIN_H, 20, 0);
    const std::string sh = shell(1000);
    const u64 widget = editor::widget_create(0, sh.data(), sh.size(), WIDGET_WIN_W - 40, WIDGET_WIN_H - 40);
    wlib::region_clear_current();
    wlib::set_current_window(keep);
    ASSERT_LT(widget, wlib::MAXWD);
    editor::widget_doc_set(0, editor::W_LANGUAGE, editor::LANG_SHELL);
    editor::widget_doc_set(0, editor::W_ANCHOR_LINE, 1);
    editor::widget_doc_set(0, editor::W_ANCHOR_COL, 3);
    editor::widget_doc_set(0, editor::W_CARET_LINE, 2);
    editor::widget_doc_set(0, editor::W_CARET_COL, 4);
    wlib::set_focus(widget);
    wlib::paint_all_now();

    const i64 W = i64(app::width()), H = i64(app::height());
    std::vector<u32> pic(std::size_t(W * (H + WIDGET_WIN_H)), 0x404040);
    for (i64 y = 0; y < H; ++y)
        for (i64 x = 0; x < W; ++x)
            pic[std::size_t(y * W + x)] = zel::surface_pixels()[y * W + x] & 0xFFFFFF;
    const u64 sid = wlib::window_server_id(win);
    for (i64 y = 0; y < WIDGET_WIN_H; ++y)
        for (i64 x = 0; x < WIDGET_WIN_W && x < W; ++x)
            pic[std::size_t((H + y) * W + x)] = host::wserver::pixel(sid, int(x), int(y)) & 0xFFFFFF;
    const std::string path = std::string(TEST_BINARY_DIR) + "/components-editor.png";
    EXPECT_TRUE(host::png::write(path.c_str(), pic.data(), int(W), int(H + WIDGET_WIN_H), int(W)));

    // The view: a gutter of three digit cells at 999 lines, its separator.
    const i64 cw = i64(editor::char_width()), lh = i64(editor::view_line_height());
    const i64 g = i64(editor::view_gutter_width(0)), s = i64(editor::view_scale());
    EXPECT_EQ(3 * cw + 10 * s, g);
    EXPECT_EQ(role_rgb(palette::panel_bg), px(x0 + 2, y0 + h0 / 2));
    EXPECT_EQ(role_rgb(palette::divider), px(x0 + g, y0 + h0 / 2));
    // The selection: line 494 from column 4 and its line-break cell, whose
    // cell holds no ink.
    const i64 f = i64(editor::view_doc_get(0, editor::W_FIRST_LINE)), tx = x0 + g + 2;
    const i64 fc = i64(editor::view_doc_get(0, editor::W_FIRST_COL));
    ASSERT_EQ(0, fc);
    ASSERT_LE(f, 487);
    auto top = [&](i64 line) { return y0 + 2 + (line - f) * lh; };
    const i64 len = i64(editor::line_get(VIEW, 493, editor::L_LENGTH));
    EXPECT_EQ(role_rgb(palette::selection_bg), px(tx + len * cw + cw / 2, top(493) + 1));
    EXPECT_EQ(role_rgb(palette::input_bg), px(tx + (len + 1) * cw + cw / 2, top(493) + 1))
        << "the selection ends after the line-break cell";
    // The caret at column 4 of line 495, in the accent, before the keyword
    // "return", which shows in the accent too; the keyword "fn" of line 493
    // and the string of line 488 in their colours.
    EXPECT_EQ(role_rgb(palette::accent), px(tx + 4 * cw, top(494) + lh / 2));
    EXPECT_TRUE(holds(pic, W, tx + 5 * cw, top(494), 5 * cw, lh, role_rgb(palette::accent))) << "return";
    EXPECT_TRUE(holds(pic, W, tx, top(492), 2 * cw, lh, role_rgb(palette::accent))) << "fn";
    const u32 literal = palette::opaque(editor::view_token_colour(editor::T_STRING, app::palette()));
    const u32 literal_rgb = (literal & 0xFF) << 16 | (literal & 0xFF00) | (literal >> 16 & 0xFF);
    EXPECT_TRUE(holds(pic, W, tx + 12 * cw, top(487), 5 * cw, lh, literal_rgb)) << "the string";
    EXPECT_FALSE(holds(pic, W, tx + 4 * cw, top(487), 7 * cw, lh, literal_rgb)) << "let s = is no string";
    // Both thumbs: the vertical one in the middle of its track, the
    // horizontal one at its start.
    const i64 b = 12 * s, track = h0 - 2 - b;
    const i64 n = 999, r = i64(editor::view_rows(0));
    i64 t = track * r / n;
    t = t < 16 ? 16 : t;
    const i64 off = (track - t) * f / (n - r);
    EXPECT_EQ(role_rgb(palette::text_secondary), px(x0 + w0 - b / 2, y0 + 1 + off + t / 2));
    EXPECT_EQ(role_rgb(palette::window_bg), px(x0 + w0 - b / 2, y0 + 1 + (off > t ? off / 2 : off + t + 4)));
    EXPECT_EQ(role_rgb(palette::text_secondary), px(x0 + g + 1 + 8, y0 + h0 - b / 2 - 1));
    // The text pointer over a view, the arrow beside it.
    move(x1 + 20, y1 + 20);
    frame();
    EXPECT_EQ(1, host::screen::cursor_shape());
    move(x1 + 20, y1 + h1 + 30);
    frame();
    EXPECT_EQ(0, host::screen::cursor_shape());
    // Language 255: no gutter, no numbers; the text starts 2 pixels in.
    EXPECT_EQ(role_rgb(palette::input_bg), px(x1 + 3, y1 + h1 - 20));
    EXPECT_EQ(0, i64(editor::view_gutter_width(1)));

    // The widget: four digit cells at 1,000 lines, the selection's
    // line-break cell on line 2, the caret, the vertical thumb.
    const i64 wx = i64(wlib::wd_get(widget, wlib::D_X)), wy = H + i64(wlib::wd_get(widget, wlib::D_Y));
    const i64 wg = i64(editor::widget_gutter_width(0)), wlh = i64(editor::widget_line_height());
    EXPECT_EQ(4 * cw + 10, wg);
    auto at = [&](i64 x, i64 y) { return pic[std::size_t(y * W + x)]; };
    EXPECT_EQ(u32(theme::colour(theme::HEADER_BG)), at(wx + 2, wy + 40));
    EXPECT_EQ(u32(theme::colour(theme::BORDER)), at(wx + wg, wy + 40));
    const i64 wtx = wx + wg + 2, len1 = i64(editor::line_get(WIDGET, 1, editor::L_LENGTH));
    EXPECT_EQ(u32(theme::colour(theme::SELECT_BG)), at(wtx + len1 * cw + cw / 2, wy + 2 + wlh + 1));
    EXPECT_EQ(u32(theme::colour(theme::ACCENT)), at(wtx + 4 * cw, wy + 2 + 2 * wlh + wlh / 2));
    const i64 bar = i64(wlib::scrollbar_width()), ww = i64(wlib::wd_get(widget, wlib::D_W));
    EXPECT_EQ(u32(theme::colour(theme::SCROLL_THUMB)), at(wx + ww - 1 - bar / 2, wy + 1 + 6));
}

TEST_F(EditorPaint, TheWidgetGivesBackTheClipItFound) {
    ASSERT_TRUE(open([] { zel::add_label(zel::content_root(), "x"); }));
    const u64 keep = wlib::current_window();
    const u64 win = wlib::window_create(0, 420, 400, 200, "w", wlib::WIN_ORDINARY);
    wlib::region_create_column(win, 0, 0, 400, 200, 10, 0);
    const std::string sh = shell(50);
    const u64 widget = editor::widget_create(1, sh.data(), sh.size(), 300, 150);
    wlib::region_clear_current();
    wlib::set_current_window(keep);
    ASSERT_LT(widget, wlib::MAXWD);
    struct Clip {
        i64 x0, y0, x1, y1;
    };
    // Clips that cut the widget, miss it whole, or leave no text area.
    const Clip clips[] = {{0, 0, 400, 200}, {50, 40, 120, 90}, {390, 190, 400, 200}, {0, 0, 12, 12}};
    for (const Clip& c : clips) {
        screen::set_clip(c.x0, c.y0, c.x1, c.y1);
        editor::widget_paint(widget);
        EXPECT_EQ(c.x0, screen::clip_x0());
        EXPECT_EQ(c.y0, screen::clip_y0());
        EXPECT_EQ(c.x1, screen::clip_x1());
        EXPECT_EQ(c.y1, screen::clip_y1());
    }
}

// Views and widgets too small for their scroll bars' ends paint without
// dividing by a track length of 0 (a division would stop the test).
TEST_F(EditorPaint, BoxesSmallerThanTheirBarsPaint) {
    ASSERT_TRUE(open([] { zel::add_label(zel::content_root(), "x"); }));
    const std::string c = code(200);
    editor::view_set_text(0, c.data(), c.size());
    const i64 b = i64(editor::view_bar_width());
    for (i64 side = 0; side <= b + 4; ++side) {
        editor::view_set_viewport(0, u64(side), u64(side));
        editor::view_paint(0, 10, 10, side, side, true, true);
        editor::view_set_viewport(0, 300, u64(side));
        editor::view_paint(0, 10, 10, 300, side, true, true);
        editor::view_set_viewport(0, u64(side), 300);
        editor::view_paint(0, 10, 10, side, 300, true, true);
    }
    for (u64 side = 0; side <= 24; ++side) {
        editor::widget_hscrollbar(10, 10, side, 50, 10, 200);
        editor::widget_hscrollbar(10, 10, side, 0, 0, 0);
    }
    SUCCEED();
}

// A token running past the view's last column is drawn only up to the
// last whole character that fits, never into the middle of one.
TEST(EditorTokenCut, EndsOnACharacterStartWithinTheLimit) {
    const std::string t = "ab\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"; // a b e-acute euro emoji z: 6 characters
    const auto* b = reinterpret_cast<const std::uint8_t*>(t.data());
    struct Case {
        u64 column, limit, end;
    };
    const Case cases[] = {
        {0, 10, t.size()}, // fits whole
        {0, 6, t.size()},  // ends exactly at the limit
        {0, 5, 11},        // the z goes
        {0, 4, 7},         // the emoji (4 bytes) goes whole
        {0, 3, 4},         // the euro sign (3 bytes) goes whole
        {0, 2, 2},         // the e-acute goes whole
        {3, 4, 1},         // from column 3 one character fits
        {4, 4, 0},         // nothing fits
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.end, editor::view_token_fit(b, 0, t.size(), c.column, c.limit))
            << c.column << " " << c.limit;
}

} // namespace
