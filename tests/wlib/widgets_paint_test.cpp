// The widget kinds' painters and models, drawn into a simulated window.
#include <gtest/gtest.h>

#include <string>

#include "record_bridge.h"
#include "widgets_fixture.h"
#include "wlib/icon.h"
#include "zel/app/bridge.h"

namespace {

using namespace wlibtest;

class KindPaint : public Form {};

// The synthetic UI font advances 9 pixels a character at 15 pixels.
constexpr u64 ADVANCE = 9;

TEST_F(KindPaint, WrappingLabelsBreakAtBlanksOrInsideAWordAndEndInDots) {
    open({"/etc/uitrace"});
    const std::string fits = "ab cd";                          // 45 px
    const std::string long_word = "abcdefghijklmnop";          // 144 px
    const std::string three = "aaaa bbbb cccc dddd eeee ffff"; // 29 chars
    u64 a = make(wlib::K_LABEL, fits.c_str(), 10, 10, 100, 40, false);
    u64 b = make(wlib::K_LABEL, long_word.c_str(), 10, 60, 90, 40, false);
    u64 c = make(wlib::K_LABEL, three.c_str(), 10, 110, 90, 40, false);
    for (u64 id : {a, b, c})
        flag(id, wlib::F_WRAP);
    EXPECT_EQ(wlib::line_height(15), wlib::measure_label_height(a, 100));
    EXPECT_EQ(2 * wlib::line_height(15), wlib::measure_label_height(b, 90));
    EXPECT_EQ(wlib::line_height(15), wlib::measure_label_height(b, 0));
    capture();
    paint();
    auto lines = lines_with(captured(), "kind=1 ");
    ASSERT_EQ(5u, lines.size());
    EXPECT_EQ("ab cd", field(lines[0], "t"));
    EXPECT_EQ("abcdefghij", field(lines[1], "t")); // 10 x 9 = 90: broken inside the word
    EXPECT_EQ("klmnop", field(lines[2], "t"));
    EXPECT_EQ("aaaa bbbb", field(lines[3], "t"));
    EXPECT_EQ("cccc dd...", field(lines[4], "t")); // the rest ends in dots
    EXPECT_EQ("7", field(lines[4], "nq"));
    EXPECT_EQ("19", field(lines[4], "nv"));
}

TEST_F(KindPaint, ButtonFacesBordersAndBevels) {
    open({"/etc/uitrace"});
    // Square corners get a bevel whose sides swap while pressed.
    use_shape("radius_button=0\nborder=1\n");
    const u32 light = u32(theme::colour(theme::BUTTON_HOVER)), dark = u32(theme::colour(theme::BORDER));
    u64 b = make(wlib::K_BUTTON, "OK", 10, 10, 80, 30, false);
    paint();
    EXPECT_EQ(light, pixel(40, 10));
    EXPECT_EQ(dark, pixel(40, 39));
    flag(b, wlib::F_PRESSED);
    paint();
    EXPECT_EQ(dark, pixel(40, 10));
    EXPECT_EQ(light, pixel(40, 39));
    EXPECT_EQ(u32(theme::colour(theme::BUTTON_PRESSED)), pixel(12, 20));

    // Rounded with no border width: the face is filled twice, no border.
    use_shape("radius_button=6\nborder=0\n");
    {
        RecordBridge rb;
        paint();
        auto fills = recorder().of("fill_round_rect");
        ASSERT_EQ(2u, fills.size());
        EXPECT_EQ(dark, fills[0].colour);
        EXPECT_EQ(u32(theme::colour(theme::BUTTON_PRESSED)), fills[1].colour);
        EXPECT_EQ(80u, fills[1].w); // the whole box again
    }
    // A disabled accent button: muted text on the accent face.
    set(b, wlib::D_FLAGS, wlib::F_ACCENT | wlib::F_DISABLED);
    capture();
    paint();
    auto text = lines_with(captured(), "kind=2 ");
    ASSERT_EQ(1u, text.size());
    EXPECT_EQ(std::to_string(theme::colour(theme::TEXT_MUTED)), field(text[0], "fg"));
    EXPECT_EQ(std::to_string(theme::colour(theme::ACCENT)), field(text[0], "bg"));
}

TEST_F(KindPaint, CheckBoxMarkHasAFixedSize) {
    open();
    use_shape("ctrl_h=8\n");
    ASSERT_EQ(0u, wlib::check_size());
    u64 c = make(wlib::K_CHECK, nullptr, 10, 10, 120, 24, false); // no caption: only the box
    set(c, wlib::D_VALUE, 1);
    RecordBridge rb;
    paint();
    // 20 accent pixels drawn one by one (the table's pixel call is the
    // software painter's), so count the accent pixels of the mark's area.
    const u32 accent = u32(theme::colour(theme::ACCENT));
    u64 marked = 0;
    for (u64 y = 20; y < 40; ++y)
        for (u64 x = 10; x < 24; ++x)
            marked += pixel(x, y) == accent;
    EXPECT_EQ(20u, marked);
    EXPECT_EQ(1u, recorder().of("rect_outline").size()); // the box, of side 0
}

TEST_F(KindPaint, TextFieldSelectionCaretAndMask) {
    open();
    RecordBridge rb;
    char text[32] = "hello";
    u64 f = make(wlib::K_TEXT_FIELD, text, 10, 10, 200, 30);
    set(f, wlib::D_CAPACITY, sizeof text);
    const u32 select = u32(theme::colour(theme::SELECT_BG));
    auto selection = [&](u64 caret, u64 anchor) {
        set(f, wlib::D_CARET, caret);
        set(f, wlib::D_ANCHOR, anchor);
        recorder() = Recorder{};
        paint();
        for (const Call& c : recorder().of("fill_rect"))
            if (c.colour == select) return std::pair<u64, u64>{c.x, c.w};
        return std::pair<u64, u64>{0, 0};
    };
    auto forward = selection(1, 3), backward = selection(3, 1);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(2 * ADVANCE, forward.second);
    EXPECT_EQ(0u, selection(9, 9).second); // past the end: clamped, nothing selected

    // Masked: one bullet per character, offsets mapped into the bullets.
    wlib::Bridge masking{};
    masking.mask_password = bridge::mask_password;
    wlib::set_bridge(&masking);
    std::string two = "\xC3\xA9x"; // é, x
    set(f, wlib::D_DATA, reinterpret_cast<u64>(two.c_str()));
    flag(f, wlib::F_MASKED);
    EXPECT_EQ("\xE2\x80\xA2\xE2\x80\xA2", std::string(wlib::field_display_text(f)));
    EXPECT_EQ(3u, wlib::field_display_index(f, 2));
    EXPECT_EQ(6u, wlib::field_display_index(f, 3));
    wlib::set_bridge(nullptr);
    // Without a mask the software default shows nothing of a masked text.
    EXPECT_EQ("", std::string(wlib::field_display_text(f)));
}

TEST_F(KindPaint, RevealButtonIsASquareAtTheRightEnd) {
    open({"/etc/uitrace"});
    char text[16] = "pw";
    u64 f = make(wlib::K_TEXT_FIELD, text, 100, 10, 200, 30);
    set(f, wlib::D_FLAGS, wlib::F_FOCUSABLE | wlib::F_SECRET | wlib::F_MASKED);
    EXPECT_EQ(30u, wlib::field_eye_width(f));
    EXPECT_TRUE(wlib::field_eye_hit(f, 100 + 200 - 30));
    EXPECT_FALSE(wlib::field_eye_hit(f, 100 + 200 - 31));
    EXPECT_FALSE(wlib::field_revealed(f));
    capture();
    paint();
    paint();
    wlib::field_set_revealed(f, true);
    paint();
    std::string out = captured();
    auto eyes = lines_with(out, "wlib: eyerect");
    ASSERT_EQ(2u, eyes.size()); // once per change, not once per paint
    EXPECT_EQ("270", field(eyes[0], "x"));
    EXPECT_EQ("0", field(eyes[0], "shown"));
    EXPECT_EQ("1", field(eyes[1], "shown"));
    EXPECT_EQ(1u, lines_with(out, "wlib: eye id=").size());
    EXPECT_TRUE(wlib::field_revealed(f));
}

TEST_F(KindPaint, ListRowsSwatchesAndScrollbar) {
    open({"/etc/uitrace"});
    RecordBridge rb;
    u64 avatars[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    u64 l = make(wlib::K_LIST, "Ann\nBob\tboss\nCyd", 10, 10, 200, 10 * wlib::row_height() + 4);
    set(l, wlib::D_ROWS, 3);
    set(l, wlib::D_ROW_ARRAY, reinterpret_cast<u64>(avatars));
    capture();
    paint();
    std::string out = captured();
    // Three rows of ten: the track, no thumb.
    EXPECT_EQ(0u, recorder().of("fill_panel").size());
    // A swatch at one-line pitch sits 3 pixels below its row's top.
    auto swatches = recorder().of("fill_round_rect");
    ASSERT_EQ(3u, swatches.size());
    EXPECT_EQ(10u + 2 + 3, swatches[0].y);
    EXPECT_EQ(0xFF0000u, swatches[0].colour);
    EXPECT_EQ(3u, lines_with(out, "kind=5 ").size());
    EXPECT_TRUE(lines_with(out, "text2").empty()); // one-line rows have no subtitle

    // Two-line rows: centred swatches, the subtitle traced as the small line.
    set(l, wlib::D_TWO_LINE, 1);
    const u64 d = wlib::list_row_pitch(l), cs = wlib::check_size();
    recorder() = Recorder{};
    capture();
    paint();
    out = captured();
    swatches = recorder().of("fill_round_rect");
    ASSERT_FALSE(swatches.empty());
    EXPECT_EQ(10u + 2 + (d - cs) / 2, swatches[0].y);
    auto small = lines_with(out, "text2");
    ASSERT_EQ(1u, small.size());
    EXPECT_EQ("boss", field(small[0], "t"));
    EXPECT_EQ(std::to_string(theme::font_px(theme::TEXT_SMALL)), field(small[0], "px"));

    // Scrolled past its last row: no row, the thumb past the track's end.
    set(l, wlib::D_TWO_LINE, 0);
    set(l, wlib::D_ROWS, 30);
    set(l, wlib::D_FIRST_ROW, 40);
    recorder() = Recorder{};
    paint();
    EXPECT_TRUE(recorder().of("fill_round_rect").empty());
    auto thumbs = recorder().of("fill_panel");
    ASSERT_EQ(1u, thumbs.size());
    EXPECT_GT(thumbs[0].y + thumbs[0].h, 10u + 1 + wlib::wd_get(l, wlib::D_H) - 2);
}

TEST_F(KindPaint, AvatarsTellBuiltInSymbolsFromColoursByTheRegistry) {
    open();
    RecordBridge rb;
    // Two copies of one 2 x 2 red symbol; only the first is the program's own.
    auto symbol = [] {
        std::vector<std::uint8_t> b = {'Z', 'I', 'M', 'G', 2, 0, 0, 0, 2, 0, 0, 0};
        for (int i = 0; i < 4; ++i)
            b.insert(b.end(), {0x00, 0x00, 0xFF, 0xFF});
        return b;
    };
    static std::vector<std::uint8_t> own = symbol(), other = symbol();
    ASSERT_TRUE(icon::static_symbol_add(own.data(), own.size()));
    u64 avatars[2] = {reinterpret_cast<u64>(own.data()), reinterpret_cast<u64>(other.data())};
    u64 l = make(wlib::K_LIST, "own\nother", 10, 10, 200, 100);
    set(l, wlib::D_ROWS, 2);
    set(l, wlib::D_ROW_ARRAY, reinterpret_cast<u64>(avatars));
    paint();
    icon::static_symbols_reset();
    // The unregistered address is a colour: a swatch of that value.
    auto swatches = recorder().of("fill_round_rect");
    ASSERT_EQ(1u, swatches.size());
    EXPECT_EQ(u32(avatars[1]), swatches[0].colour);
    EXPECT_EQ(10u + 2 + wlib::row_height() + 3, swatches[0].y);
    // The registered one is drawn as the image, scaled into the check size.
    const u64 k = wlib::check_size() / 2;
    EXPECT_EQ(0xFF0000u, pixel(10 + 5 + 1, 10 + 2 + 3 + 1));
    EXPECT_EQ(0xFF0000u, pixel(10 + 5 + 2 * k - 1, 10 + 2 + 3 + 2 * k - 1));
}

TEST_F(KindPaint, TableColumnsHeaderAndCutCells) {
    open({"/etc/uitrace"});
    const std::string lines = "Name\tSize\tKind\nreport.txt\t12 KB\ttext\n"
                              "a-very-long-file-name.txt\t1 MB\tdata\n";
    u64 t = make(wlib::K_TABLE, lines.c_str(), 10, 10, 400, 120);
    set(t, wlib::D_ROWS, 3);
    set(t, wlib::D_COLUMNS, 3);
    capture();
    paint();
    auto header = lines_with(captured(), "kind=6 ");
    ASSERT_EQ(3u, header.size());
    EXPECT_EQ("16", field(header[0], "x"));  // x + 6
    EXPECT_EQ("116", field(header[1], "x")); // 100 apart without a width array
    EXPECT_EQ("216", field(header[2], "x"));
    // A cell is cut near its column's edge (94 px: 10 characters), no dots.
    EXPECT_EQ(10u, wlib::text_index_at(0, 15, "a-very-long-file-name.txt", 25, 94));
    EXPECT_EQ(2u, wlib::list_rows(t));
    EXPECT_EQ(10u + wlib::row_height() + 5, wlib::list_first_top(t));
}

TEST_F(KindPaint, TabStripRowsSplitAndShrink) {
    open();
    // Natural widths: 8, 4 and 4 characters + 20 = 92, 56, 56 (total 204).
    u64 t = make(wlib::K_TABS, "abcdefgh\nabcd\nabcd", 10, 10, 180, 60);
    EXPECT_EQ(92u, wlib::tab_natural_width(t, 0));
    EXPECT_EQ(204u, wlib::tabs_total_width(t));
    EXPECT_EQ(3u, wlib::tab_count(t));
    EXPECT_EQ(2u, wlib::tab_rows(t));
    EXPECT_EQ(2u, wlib::tab_split(t)); // 92 x 2 < 204, 148 x 2 >= 204
    EXPECT_EQ(0u, wlib::tab_row_of(t, 1));
    EXPECT_EQ(1u, wlib::tab_row_of(t, 2));
    EXPECT_EQ(92u, wlib::tab_width(t, 0)); // 148 fits in 180
    EXPECT_EQ(10u + 92, wlib::tab_x(t, 1));
    EXPECT_EQ(10u, wlib::tab_x(t, 2));
    const u64 rh = wlib::tab_row_height(t);
    EXPECT_EQ(0u, rh % 4);
    EXPECT_EQ(10u + rh, wlib::tab_y(t, 2));
    EXPECT_EQ(2 * rh, wlib::measure_tabs_height(t, 180));
    // One row: the control height metric itself.
    EXPECT_EQ(theme::metric(theme::M_CTRL_H), wlib::tab_row_height_for(t, 400));

    // A single tab wider than its strip shrinks, to at least 24.
    u64 one = make(wlib::K_TABS, "abcdefghijklmnopqrstuvwxyz", 10, 80, 100, 30);
    EXPECT_EQ(1u, wlib::tab_rows(one));
    EXPECT_EQ(100u, wlib::tab_width(one, 0));
    set(one, wlib::D_W, 10);
    EXPECT_EQ(24u, wlib::tab_width(one, 0));
    // A row twice as wide as the strip: each tab at half its width.
    u64 half = make(wlib::K_TABS, "abcd\nabcd\nabcd\nabcd", 10, 120, 56, 30); // 4 x 56 in 56
    EXPECT_EQ(2u, wlib::tab_split(half));
    EXPECT_EQ(28u, wlib::tab_width(half, 1));
    set(half, wlib::D_W, 0); // no width: one row
    EXPECT_EQ(1u, wlib::tab_rows(half));

    // Alternating strips measure again; the same strip does not.
    wlib::tab_count(t);
    const u64 before = wlib::tabs_measured();
    wlib::tab_count(t);
    EXPECT_EQ(before, wlib::tabs_measured());
    wlib::tab_count(one);
    wlib::tab_count(t);
    EXPECT_EQ(before + 2, wlib::tabs_measured());
    paint(); // every kind paints without trouble
}

TEST_F(KindPaint, SeparatorsAndCardsFollowTheTheme) {
    open();
    make(wlib::K_SEPARATOR, nullptr, 10, 10, 100, 8, false);
    make(wlib::K_CARD, nullptr, 10, 40, 100, 60, false);
    RecordBridge rb;
    use_shape("divider=0\nradius_panel=8\n");
    const u32 bg = u32(theme::colour(theme::WINDOW_BG)), border = u32(theme::colour(theme::BORDER));
    paint();
    EXPECT_EQ(bg, pixel(50, 14));
    EXPECT_EQ(1u, recorder().of("fill_panel").size()); // the card
    use_shape("divider=100\nradius_panel=0\n");
    recorder() = Recorder{};
    paint();
    EXPECT_EQ(border, pixel(50, 14));
    EXPECT_TRUE(recorder().of("fill_panel").empty()); // a flat theme draws no card
}

TEST_F(KindPaint, TileHeightsDecideTheSmallWindowAndItsButton) {
    open();
    RecordBridge rb;
    u64 style[wlib::TILE_STYLE_WORDS] = {0xEEEEEE, 0xFFFFFF, 0x3366CC, 0xFFFFFF,
                                         0x333333, 0x999999, 0x222222};
    u64 t = make(wlib::K_TILE, nullptr, 10, 10, 200, 29);
    set(t, wlib::D_RECORD, reinterpret_cast<u64>(style));
    struct Case {
        u64 h, framed; // framed rounded rectangles: the small window and its button
    } cases[] = {{29, 0}, {43, 1}, {44, 2}};
    for (const Case& c : cases) {
        set(t, wlib::D_H, c.h);
        recorder() = Recorder{};
        paint();
        EXPECT_EQ(c.framed, recorder().of("framed_round_rect").size()) << c.h;
        EXPECT_FALSE(recorder().of("fill_rect").empty()) << c.h; // the bar and its mark
    }
    set(t, wlib::D_H, 19); // too small: nothing
    recorder() = Recorder{};
    paint();
    EXPECT_TRUE(recorder().of("fill_round_rect").empty());
}

TEST_F(KindPaint, ChartPositions) {
    open();
    u64 a[3] = {0, 5, 10};
    u64 data[wlib::CHART_WORDS] = {3, 0, reinterpret_cast<u64>(a), 0, 0};
    u64 c = make(wlib::K_CHART, nullptr, 10, 20, 102, 53, false);
    set(c, wlib::D_RECORD, reinterpret_cast<u64>(data));
    // Divisor 0: every point on x; maximum 0 counts as 1 (above 0 is the top).
    EXPECT_EQ(10u, wlib::chart_x(c, 2));
    EXPECT_EQ(20u + 1, wlib::chart_y(c, 5));
    EXPECT_EQ(20u + 53 - 2, wlib::chart_y(c, 0));
    data[wlib::CH_DIVISOR] = 2;
    data[wlib::CH_MAX] = 10;
    EXPECT_EQ(10u + 1 + 50, wlib::chart_x(c, 1));
    EXPECT_EQ(20u + 1 + 50 - 25, wlib::chart_y(c, 5));
    paint();
    EXPECT_EQ(u32(theme::token(theme::T_ACCENT)), pixel(10 + 1 + 100, 21));
}

TEST_F(KindPaint, ImageViewPlacesTurnsAndSamples) {
    open();
    std::vector<u32> px(200 * 100, 0xFF000000u | 0x102030u);
    u64 v = make(wlib::K_IMAGE, nullptr, 0, 0, 100, 100, false);
    set(v, wlib::D_IMAGE_PIXELS, reinterpret_cast<u64>(px.data()));
    set(v, wlib::D_IMAGE_W, 200);
    set(v, wlib::D_IMAGE_H, 100);
    set(v, wlib::D_IMAGE_ZOOM, 50);
    EXPECT_EQ(0u, wlib::image_left(v));
    EXPECT_EQ(25u, wlib::image_top(v));
    set(v, wlib::D_IMAGE_TURNS, 1);
    EXPECT_EQ(50u, wlib::image_shown_width(v) / 2);
    EXPECT_EQ(25u, wlib::image_left(v));
    EXPECT_EQ(0u, wlib::image_top(v));
    // A zoom of 0 counts as 1: positions divide by it.
    set(v, wlib::D_IMAGE_ZOOM, 0);
    EXPECT_EQ(1u, wlib::image_zoom(v));
    EXPECT_EQ(199u, wlib::image_col_at(v, 99));

    // Nearest-pixel drawing of a 2 x 2 image at 10 x 10 pixels a pixel,
    // a quarter turn clockwise: the bottom-left pixel comes to the top left.
    u32 four[4] = {0xFF110000, 0xFF220000, 0xFF330000, 0x80FFFFFF}; // TL TR BL BR (BR half alpha)
    u64 s = make(wlib::K_IMAGE, nullptr, 200, 100, 20, 20, false);
    set(s, wlib::D_IMAGE_PIXELS, reinterpret_cast<u64>(four));
    set(s, wlib::D_IMAGE_W, 2);
    set(s, wlib::D_IMAGE_H, 2);
    set(s, wlib::D_IMAGE_ZOOM, 1000);
    set(s, wlib::D_IMAGE_TURNS, 1);
    paint();
    EXPECT_EQ(0x330000u, pixel(205, 105));
    EXPECT_EQ(0x110000u, pixel(215, 105));
    EXPECT_EQ(0x220000u, pixel(215, 115));
    const u32 under = u32(theme::colour(theme::INPUT_BG));
    EXPECT_EQ(wlib::blend(under, 0xFFFFFF, 0x80), pixel(205, 115));
}

TEST_F(KindPaint, SliderPercentTrackAndValueMapping) {
    open();
    u64 s = make(wlib::K_SLIDER, nullptr, 10, 10, 200, 30);
    set(s, wlib::D_SLIDER_MIN, 10);
    set(s, wlib::D_SLIDER_MAX, 20);
    set(s, wlib::D_VALUE, 15);
    EXPECT_EQ(50u, wlib::slider_percent(s));
    EXPECT_EQ(10u, wlib::slider_track_x(s));
    EXPECT_EQ(200u - 42, wlib::slider_track_width(s));
    RecordBridge rb;
    paint();
    auto panels = recorder().of("fill_panel");
    ASSERT_EQ(3u, panels.size()); // track, filled half, thumb
    const u64 g = 14, span = 158 - g;
    EXPECT_EQ(50 * span / 100 + g / 2, panels[1].w);
    EXPECT_EQ(10 + 50 * span / 100, panels[2].x);

    // Maximum below minimum: 0 per cent, and positions map to an end.
    set(s, wlib::D_SLIDER_MIN, 50);
    set(s, wlib::D_SLIDER_MAX, u64(-50));
    EXPECT_EQ(0u, wlib::slider_percent(s));
    wlib::slider_set_from_x(s, 100);
    EXPECT_EQ(50u, wlib::wd_get(s, wlib::D_VALUE));
    wlib::slider_set_from_x(s, 500);
    EXPECT_EQ(u64(-50), wlib::wd_get(s, wlib::D_VALUE));

    // Signed ends; left of the mapped span is the minimum, not the maximum.
    set(s, wlib::D_SLIDER_MIN, u64(-100));
    set(s, wlib::D_SLIDER_MAX, 100);
    const u64 t = wlib::scrollbar_thumb_width(), x0 = 10 + t / 2, span2 = 200 - t;
    wlib::slider_set_from_x(s, x0 + span2 / 2);
    EXPECT_NEAR(0, i64(wlib::wd_get(s, wlib::D_VALUE)), 1);
    wlib::slider_set_from_x(s, 2);
    EXPECT_EQ(-100, i64(wlib::wd_get(s, wlib::D_VALUE)));
    wlib::slider_set_from_x(s, 10 + 200);
    EXPECT_EQ(100, i64(wlib::wd_get(s, wlib::D_VALUE)));
}

TEST_F(KindPaint, DragTextAndGhostSizes) {
    open();
    std::string cell(120, 'x');
    const std::string lines = "Name\tSize\nfirst\t1\n" + cell + "\t2\n";
    u64 t = make(wlib::K_TABLE, lines.c_str(), 10, 10, 300, 100);
    set(t, wlib::D_ROWS, 3);
    EXPECT_EQ("first", std::string(wlib::drag_text(t, 0))); // the first cell, not the header
    EXPECT_EQ(94u, std::string(wlib::drag_text(t, 1)).size());
    EXPECT_EQ(nullptr, wlib::drag_text(t, 2));
    EXPECT_EQ(nullptr, wlib::drag_text(wlib::MAXWD, 0));
    u64 l = make(wlib::K_LIST, "one\ttwo\n", 10, 120, 300, 100);
    EXPECT_EQ("one", std::string(wlib::drag_text(l, 0)));
    EXPECT_EQ(96u, wlib::ghost_width(nullptr));
    EXPECT_EQ(48u, wlib::ghost_width(""));
    EXPECT_EQ(4 * ADVANCE + 20, wlib::ghost_width("abcd"));
    EXPECT_EQ(320u, wlib::ghost_width(std::string(40, 'w').c_str()));
}

TEST_F(KindPaint, DropOutlineShowsInEveryBand) {
    host::screen::set_size(1920, 1080); // a strip of fewer rows than the form
    open();
    ASSERT_LT(screen::strip_rows(), 200);
    bridge::install(); // the canvas declines boxes that start above its band
    u64 l = make(wlib::K_LIST, "a\nb", 100, 50, 200, 300, false);
    set(l, wlib::D_ROWS, 2);
    wlib::set_drop_highlight(l);
    paint();
    wlib::set_bridge(nullptr);
    const u32 accent = u32(theme::colour(theme::ACCENT));
    EXPECT_EQ(accent, pixel(100, 60));
    EXPECT_EQ(accent, pixel(100, 300)); // a later band
    EXPECT_EQ(accent, pixel(299, 300));
    EXPECT_EQ(accent, pixel(200, 349));
}

} // namespace
