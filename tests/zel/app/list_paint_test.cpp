// The list node painter on a toolkit window's canvas: the thumb only when
// rows overflow the view, marks taking the selected row's place, texts cut
// with "...", progress bars and tints, the icon words, two-line rows and
// their trace line while the caret does not blink, and the symbol item.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../../support/temp_root.h"
#include "components_fixture.h"
#include "wlib/icon.h"
#include "zel/app/list.h"
#include "zel/app/list_internal.h"
#include "zel/app/zel_internal.h"
#include "zel/scene/element.h"
#include "zel/text/glyph.h"

namespace {

using namespace comptest;

constexpr u32 K_LIST = 50;

class ListPaint : public Window {
  protected:
    void SetUp() override {
        Window::SetUp();
        open_list();
    }
    void open_list() {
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

// A text of ASCII is cut where measuring every prefix cuts it: the
// longest prefix that leaves room for the dots, kerned pairs and all.
TEST_F(ListPaint, EllipsisCutsWhereEveryPrefixMeasures) {
    const std::string text = "AVA Toyota WAVE To Tomorrow, LT Yo. AV AV AV To To";
    const u64 dots = wlib::text_width(wlib::FONT_UI, 15, "...", 3);
    // From the narrowest room that is cut at all.
    for (i64 width = zel::scale_px(list::MIN_ELLIPSIS_W); width < 400; width += 7) {
        std::string want = text;
        if (wlib::text_width(wlib::FONT_UI, 15, text.c_str(), text.size()) > u64(width))
            for (u64 k = text.size(); k-- > 0;)
                if (wlib::text_width(wlib::FONT_UI, 15, text.c_str(), k) + dots <= u64(width)) {
                    want = text.substr(0, k) + "...";
                    break;
                }
        EXPECT_EQ(want, list::ellipsize(text.c_str(), width, 15)) << width;
    }
}

// Kerning asked of the renderer, counted on the way to the glyph module.
u64 g_kern_asks = 0;
i64 counting_kern(u64 style, u64 size, u32 left, u32 right, void* closure) {
    ++g_kern_asks;
    return glyph::kern_pair(style, size, left, right, closure);
}

// A long cell is measured and placed in a few passes over its text: its
// pairs' kerning is asked for a few times each, not once per candidate
// cut and once per character drawn.
TEST_F(ListPaint, ALongCellIsKernedInAFewPasses) {
    constexpr u64 ROWS = 4, CHARS = 200, PASSES = 8;
    std::string text;
    for (u64 r = 0; r < ROWS; ++r) {
        for (u64 i = 0; i < CHARS; ++i)
            text += "AVTo "[(i + r) % 5];
        text += "\tB\n";
    }
    zel::ListTable& t = zel::live().lists;
    t.text_source[0] = text.c_str();
    t.rows[0] = ROWS;
    t.columns[0] = 2;
    t.column_width[0][0] = 150;
    t.column_width[0][1] = 148;
    t.fitted_text[0] = 1;
    repaint();
    wlib::glyph_set_renderer(glyph::render, counting_kern, nullptr);
    g_kern_asks = 0;
    repaint();
    const u64 asks = g_kern_asks;
    ASSERT_TRUE(glyph::install());
    EXPECT_GT(asks, 0u);
    EXPECT_LE(asks, ROWS * CHARS * PASSES);
    t.text_source[0] = nullptr;
}

// Whether a pixel lies within 1 of the colour in every channel.
bool near(u32 want, u32 got) {
    for (int sh = 0; sh < 24; sh += 8) {
        const int a = int(want >> sh & 0xFF), b = int(got >> sh & 0xFF);
        if (a - b > 1 || b - a > 1) return false;
    }
    return true;
}

// The colour over the field at the alpha, as the canvas blends it.
u32 over(u32 top, u32 under, u32 alpha) {
    u32 out = 0;
    for (int sh = 0; sh < 24; sh += 8) {
        const u32 a = top >> sh & 0xFF, b = under >> sh & 0xFF;
        out |= ((a * alpha + b * (255 - alpha) + 127) / 255) << sh;
    }
    return out;
}

TEST_F(ListPaint, ProgressBarsAndTints) {
    zel::ListTable& t = zel::live().lists;
    t.rows[0] = 3;
    const u32 track = role_rgb(palette::border), accent = role_rgb(palette::accent),
              danger = role_rgb(palette::danger), field = role_rgb(palette::input_bg);
    struct Case {
        bool bars;
        u64 value;
        i64 dx; // from the bar's start (bars) or the cell's left (tint)
        u32 want;
    };
    // The bar's track runs from x + 10 to 10 before the column's end, 11
    // above the row's end; the one column is the box less 2 wide.
    const i64 quarter = (box().w - 2 - 20) / 4;
    for (const Case& c :
         {Case{true, 1, quarter, track}, Case{true, 501, quarter, accent},
          Case{true, 501, 3 * quarter, track}, Case{true, 951, 3 * quarter, danger},
          Case{true, 0, quarter, field}, Case{false, 1000, 200, over(accent, field, 110)},
          Case{false, 5000, 200, over(accent, field, 110)}, Case{false, 1, 200, over(accent, field, 20)}}) {
        SCOPED_TRACE(testing::Message() << c.bars << " " << c.value);
        list::set_progress(K_LIST, 0, 99, c.bars);
        list::set_row_progress(0, 0, c.value);
        repaint();
        const i64 y = c.bars ? box().y + 2 + 28 - 11 + 3 : box().y + 2 + 6;
        const i64 x = box().x + (c.bars ? 10 : 0) + c.dx;
        EXPECT_TRUE(near(c.want, px(x, y))) << std::hex << c.want << " " << px(x, y);
    }
    // A selected row keeps its bar but shows no tint.
    t.selected[0] = 0;
    list::set_progress(K_LIST, 0, 99, false);
    repaint();
    EXPECT_EQ(role_rgb(palette::selection_bg), px(box().x + 200, box().y + 2 + 6));
}

// A symbol image of side x side literal pixels of one colour.
std::vector<std::uint8_t> symbol(u32 side, u32 rgb) {
    std::vector<std::uint8_t> b(12 + side * side * 4);
    std::memcpy(b.data(), "ZIMG", 4);
    std::memcpy(&b[4], &side, 4);
    std::memcpy(&b[8], &side, 4);
    const u32 word = 0xFF000000u | rgb;
    for (u32 i = 0; i < side * side; ++i)
        std::memcpy(&b[12 + i * 4], &word, 4);
    return b;
}

TEST_F(ListPaint, IconWordsSymbolImageAndSwatch) {
    static std::vector<std::uint8_t> green = symbol(8, 0x00A000);
    ASSERT_TRUE(icon::static_symbol_add(green.data(), green.size()));
    const u64 image = u64(reinterpret_cast<std::uintptr_t>(green.data()));
    const u64 coloured = 1ull << 63 | 1ull << 56 | 0x30ull << 48 | 0x20ull << 40 | 0xC0ull << 32 | 0xE010;
    static u64 words[4] = {};
    words[0] = 1ull << 63 | 0xE010; // a symbol of the icon face, in the text colour
    words[1] = coloured;
    words[2] = image;
    words[3] = 0x3080C0; // a swatch: red C0, green 80, blue 30
    zel::ListTable& t = zel::live().lists;
    t.rows[0] = 4;
    t.icons[0] = words;
    repaint();
    // The icon square: 22 pixels at x + 8 + 1, 3 below the row's top.
    auto square_has = [&](u64 v, auto pred) {
        const i64 x0 = box().x + 9, y0 = box().y + 2 + i64(v) * 28 + 3;
        for (i64 y = y0; y < y0 + 22; ++y)
            for (i64 x = x0; x < x0 + 24; ++x)
                if (pred(px(x, y))) return true;
        return false;
    };
    const u32 text = role_rgb(palette::text_primary);
    EXPECT_TRUE(square_has(0, [&](u32 c) { return near(text, c); })) << "a symbol in the text colour";
    EXPECT_TRUE(square_has(1, [](u32 c) { return c == 0xC02030; }))
        << "a symbol in its own colour, as written";
    // A small image grows by 2 to 16 x 16, centred: 3 in from the square.
    EXPECT_EQ(0x00A000u, px(box().x + 8 + 1 + 3 + 2, box().y + 2 + 2 * 28 + 3 + 3 + 2));
    EXPECT_EQ(0x00A000u, px(box().x + 8 + 1 + 3 + 15, box().y + 2 + 2 * 28 + 3 + 3 + 15));
    EXPECT_EQ(0xC08030u, px(box().x + 8 + 1 + 11, box().y + 2 + 3 * 28 + 3 + 20)) << "below the initial";
    EXPECT_TRUE(square_has(3, [&](u32 c) { return c == role_rgb(palette::on_accent); }))
        << "the first cell's initial on the swatch";
    // Texts move right past the icon cell (30): no ink before it in row 3.
    EXPECT_FALSE(square_has(3, [&](u32 c) { return near(text, c); }));
    icon::static_symbols_reset();
    t.icons[0] = nullptr;
}

TEST_F(ListPaint, FittedCellsStayInTheirColumn) {
    zel::ListTable& t = zel::live().lists;
    t.text_source[0] = "Wide text of the first column that goes on and on\tB\nShort\tB";
    t.rows[0] = 2;
    t.columns[0] = 2;
    t.column_width[0][0] = 100;
    t.column_width[0][1] = 198;
    t.fitted_text[0] = 1;
    repaint();
    const u32 field = role_rgb(palette::input_bg);
    auto ink_between = [&](u64 v, i64 from, i64 to) {
        for (i64 y = box().y + 2 + i64(v) * 28; y < box().y + 2 + i64(v + 1) * 28; ++y)
            for (i64 x = box().x + from; x < box().x + to; ++x)
                if (px(x, y) != field) return true;
        return false;
    };
    // The room: 88 pixels from x + 10.
    EXPECT_TRUE(ink_between(0, 70, 98)) << "the cut text with its dots reaches the room's end";
    EXPECT_FALSE(ink_between(0, 98, 108)) << "nothing past the room, nothing before column 1's text";
    EXPECT_TRUE(ink_between(0, 110, 120)) << "column 1";
}

// A paint at the end of a long text source reads the text up to its rows
// once, as one at the top reads it up to its own: its cells are not each
// found by reading the text from the start (which made the last rows of
// 20,000 cost tens of times the first). The lines stepped over are counted.
TEST_F(ListPaint, TheEndOfALongTextSourceIsReadOnceAPaint) {
    constexpr u64 ROWS = 20000, COLUMNS = 6;
    std::string text;
    for (u64 r = 0; r < ROWS; ++r)
        text += "Row " + std::to_string(r) + "\tText\t12 KB\t2026\tada\t" + std::to_string(r % 7) + "\n";
    zel::ListTable& t = zel::live().lists;
    t.text_source[0] = text.c_str();
    t.rows[0] = ROWS;
    t.columns[0] = COLUMNS;
    t.fitted_text[0] = 1;
    repaint();
    element::Element* e = scene::element_at(zel::scene(), t.node[0]);
    ASSERT_NE(nullptr, e);
    auto scanned = [&](u64 top) {
        t.top_row[0] = top;
        const u64 before = list::scanned_lines();
        list::paint(0, app::ui_context(), e, nullptr);
        return list::scanned_lines() - before;
    };
    const u64 head = scanned(0), tail = scanned(ROWS - 10);
    EXPECT_GT(head, 0u);
    EXPECT_LE(tail, ROWS - 10 + head);
    t.text_source[0] = nullptr;
}

TEST_F(ListPaint, SymbolItemShowsItsSymbolAndText) {
    static u64 item = zel::NONE;
    ASSERT_TRUE(open([] {
        item = zel::add_box(zel::content_root());
        zel::set_size(item, 200, 40);
        scene::set_key(zel::scene(), item, 60);
        scene::set_painter(zel::scene(), item, 2, list::paint_symbol_item, nullptr);
        element::set_value(scene::element_at(zel::scene(), item), 0xE010);
    }));
    list::set_item_text(0, "Settings");
    repaint();
    const Box b = box_of(0, 60);
    const u32 text = role_rgb(palette::text_primary);
    auto ink = [&](i64 x0, i64 x1) {
        for (i64 y = b.y; y < b.y + b.h; ++y)
            for (i64 x = b.x + x0; x < b.x + x1; ++x)
                if (near(text, px(x, y))) return true;
        return false;
    };
    EXPECT_TRUE(ink(8, 8 + 18)) << "the symbol";
    EXPECT_TRUE(ink(32, 100)) << "the item's text";
    list::set_item_text(0, nullptr);
}

// Two-line rows, and the trace line of their detail (and of header titles)
// with tracing on and so the caret not blinking: a root with /etc/uitrace.
class ListTrace : public ListPaint {
  protected:
    void SetUp() override {
        Window::SetUp();
        fresh();
        ASSERT_TRUE(root_.make("list_trace", {"/etc"}));
        for (const char* d : {"/lib", "/apps", "/usr"})
            std::filesystem::create_directory_symlink(textsupport::demo_root() + d, root_.dir() + d);
        for (const auto& f : std::filesystem::directory_iterator(textsupport::demo_root() + "/etc"))
            if (f.is_regular_file())
                std::filesystem::copy(f.path(), root_.dir() + "/etc/" + f.path().filename().string());
        root_.put("/etc/uitrace", "");
        testing::internal::CaptureStdout();
        ASSERT_TRUE(zel::init_once());
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(zel::blink_off());
        if (bridge::started())
            painter::set_font(bridge::app_painter(), glyph::font_for_style(glyph::STYLE_SANS));
        open_list();
    }
    testsupport::TempRoot root_;
};

// The trace lines of a paint that start with the head.
std::vector<std::string> lines_of(const std::string& out, const std::string& head) {
    std::vector<std::string> lines;
    for (std::size_t a = 0, b; (b = out.find('\n', a)) != std::string::npos; a = b + 1)
        if (out.compare(a, head.size(), head) == 0) lines.push_back(out.substr(a, b - a));
    return lines;
}

TEST_F(ListTrace, TwoLineRowsAndTheirTraceLines) {
    zel::ListTable& t = zel::live().lists;
    t.text_source[0] = "Title\tDetail\nReport\tEdited today\nNotes\tTwo pages";
    t.headerless_text[0] = 0;
    t.rows[0] = 2;
    t.columns[0] = 2;
    t.two_line[0] = 1;
    t.row_height[0] = 60;
    t.selected[0] = 1;
    t.header[0] = 1;
    testing::internal::CaptureStdout();
    repaint();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::vector<std::string> lines = lines_of(out, "wlib: text2 ");
    ASSERT_EQ(4u, lines.size()) << out;
    const Box b = box();
    auto hex = [](u32 v) { return std::to_string(v); };
    const std::string head = "wlib: text2 win=" + std::to_string(app::window_id()) + " kind=5 x=";
    // The header titles: secondary text over the band, the UI font size.
    EXPECT_EQ(0u, lines[0].find(head + std::to_string(b.x + 10) + " base="));
    EXPECT_NE(std::string::npos, lines[0].find(" fg=" + hex(role_rgb(palette::text_secondary)) +
                                               " bg=" + hex(role_rgb(palette::control_bg))));
    EXPECT_NE(std::string::npos, lines[0].find(" px=15 t=Title"));
    // The details: the unselected row's in secondary text over the field,
    // the selected row's in selection text over the selection.
    const i64 rows_top = b.y + 2 + 28;
    const std::string tw = std::to_string(wlib::text_width(wlib::FONT_UI, 12, "Edited today", 12));
    EXPECT_EQ(head + std::to_string(b.x + 10) + " base=" + std::to_string(rows_top + 46) +
                  " fg=" + hex(role_rgb(palette::text_secondary)) +
                  " bg=" + hex(role_rgb(palette::input_bg)) + " tw=" + tw + " ax=0 ay=0 px=12 t=Edited today",
              lines[2]);
    EXPECT_NE(std::string::npos, lines[3].find(" fg=" + hex(role_rgb(palette::selection_text)) +
                                               " bg=" + hex(role_rgb(palette::selection_bg))));
    EXPECT_NE(std::string::npos, lines[3].find(" base=" + std::to_string(rows_top + 60 + 46)));
    // The selected row's detail in the selection's text colour: some of
    // its ink lies nearer that than the secondary text, none of the other
    // row's does (whatever the theme, when the two differ).
    const u32 sel_text = role_rgb(palette::selection_text), secondary = role_rgb(palette::text_secondary);
    auto dist = [](u32 a, u32 c) {
        int d = 0;
        for (int sh = 0; sh < 24; sh += 8)
            d += std::abs(int(a >> sh & 0xFF) - int(c >> sh & 0xFF));
        return d;
    };
    auto ink_nearer_selection_text = [&](u64 v) {
        for (i64 y = rows_top + i64(v) * 60 + 36; y < rows_top + i64(v) * 60 + 50; ++y)
            for (i64 x = b.x + 10; x < b.x + 110; ++x)
                if (dist(px(x, y), sel_text) < dist(px(x, y), secondary)) return true;
        return false;
    };
    if (dist(sel_text, secondary) > 30) {
        EXPECT_TRUE(ink_nearer_selection_text(1));
        EXPECT_FALSE(ink_nearer_selection_text(0));
    }
}

TEST_F(ListPaint, NoTraceLineWhileTheCaretBlinks) {
    ASSERT_FALSE(zel::blink_off());
    zel::ListTable& t = zel::live().lists;
    t.text_source[0] = "Report\tEdited today";
    t.rows[0] = 1;
    t.columns[0] = 2;
    t.two_line[0] = 1;
    t.header[0] = 1;
    testing::internal::CaptureStdout();
    repaint();
    EXPECT_EQ(std::string::npos, testing::internal::GetCapturedStdout().find("text2"));
}

} // namespace
