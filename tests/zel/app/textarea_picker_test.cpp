// The text area and the image pickers of a toolkit window, driven through
// its frames: the area's keys (Enter, Up and Down over multi-byte
// characters, Home, End, the line editor's keys), scrolling, the full text,
// clicks and its look; the pickers' geometry, zoom, turns, presses, pans and
// selections, and four quarter turns that give the picture of none.
#include <cstring>
#include <string>
#include <vector>

#include "components_fixture.h"
#include "zel/app/picker.h"
#include "zel/app/textarea.h"
#include "zel/scene/element.h"
#include "zel/scene/uictx.h"
#include "zel/scene/widget.h"

namespace {

using namespace comptest;

// The height is 6 of padding above and below and 22 for each line: 12 + 3 * 22 = 78. One pixel
// less would show two lines.
constexpr u32 K_AREA = 7, K_BUTTON = 8;
constexpr i64 AREA_W = 300, AREA_H = 78; // three lines at scale 1

// Puts the area beside a button, which gives Tab somewhere to go. The box is read once after
// opening, and its height is asserted because the tests work out line positions from it.
class TextArea : public Window {
  protected:
    void SetUp() override {
        Window::SetUp();
        ASSERT_TRUE(open([] {
            const u64 row = zel::add_box(zel::content_root());
            textarea::add_node(row, K_AREA, AREA_W, AREA_H);
            zel::add_button(row, "Other", K_BUTTON);
        }));
        area = box_of(0, K_AREA);
        ASSERT_EQ(AREA_H, area.h);
    }
    // Copies without a bound, so the text must fit the buffer with its NUL. The caret is set
    // second, when the text it points into is in place.
    static void set_text(const char* text, u64 caret) {
        std::strcpy(textarea::buffer(), text);
        textarea::set_caret(caret);
    }
    Box area;
};

TEST_F(TextArea, KeysThroughTheFrame) {
    const u64 UP = wlib::KEY_UP, DOWN = wlib::KEY_DOWN, HOME = wlib::KEY_HOME, END = wlib::KEY_END;
    const u64 ENTER = wlib::KEY_ENTER, LEFT = wlib::KEY_LEFT;
    struct Case {
        const char* name;
        const char* text;
        u64 caret;
        std::vector<u64> keys;
        const char* after;
        u64 caret_after;
    };
    const std::vector<Case> cases = {
        {"Enter in an empty text", "", 0, {ENTER}, "\n", 1},
        {"Enter mid-line", "abcd", 2, {ENTER}, "ab\ncd", 3},
        {"Down into a 3-byte character",
         "abcd\n\xE2\x82\xAC"
         "xy",
         2,
         {DOWN},
         nullptr,
         5},
        {"Up into a 3-byte character",
         "\xE2\x82\xAC"
         "xy\nabcd",
         8,
         {UP},
         nullptr,
         0},
        {"Down keeps the byte column", "ab\ncdef", 1, {DOWN}, nullptr, 4},
        {"Down to a shorter line", "abcdef\nxy", 5, {DOWN}, nullptr, 9},
        {"Up on line 0", "ab\ncd", 1, {UP}, nullptr, 1},
        {"Down on the last line", "ab\ncd", 4, {DOWN}, nullptr, 4},
        {"Home", "ab\ncd", 4, {HOME}, nullptr, 3},
        {"End", "ab\ncd", 3, {END}, nullptr, 5},
        {"Left crosses the line break", "ab\ncd", 3, {LEFT}, nullptr, 2},
        {"Backspace joins lines", "ab\ncd", 3, {8}, "abcd", 2},
        {"Delete joins lines", "ab\ncd", 2, {wlib::KEY_DELETE}, "abcd", 2},
        {"typing", "ab", 2, {'x', 'y'}, "abxy", 4},
        {"select-all then a letter", "ab\ncd", 1, {1, 'z'}, "z", 1},
    };
    for (const Case& c : cases) {
        set_text(c.text, c.caret);
        zel::focus_key(K_AREA);
        frame();
        // Cleared after the frame that settles the focus, so the 1 expected below must come from
        // the keys, even where the caret cannot move.
        zel::live().caret_visible = 0;
        for (u64 k : c.keys)
            key(k);
        EXPECT_EQ(0u, frame()) << c.name << ": the area reports nothing";
        EXPECT_EQ(std::string(c.after ? c.after : c.text), textarea::buffer()) << c.name;
        EXPECT_EQ(c.caret_after, textarea::caret()) << c.name;
        EXPECT_EQ(1, zel::live().caret_visible) << c.name;
        EXPECT_EQ(K_AREA, zel::focused_key()) << c.name;
    }
    // The comma expression sets an empty text, sends Enter and runs a frame before it counts. A
    // lone newline makes two lines, the second one empty.
    EXPECT_EQ(2u, (set_text("", 0), key(ENTER), frame(), textarea::line_count()));
    EXPECT_EQ(1u, textarea::caret_line());
    key(wlib::KEY_TAB);
    frame();
    EXPECT_EQ(K_BUTTON, zel::focused_key()) << "Tab leaves the area";
}

// The lines that fit are (h - 12) / 22, rounded down and at least 1: 55 gives 43 / 22 = 1, 56
// gives 44 / 22 = 2, and 0 or a negative height still gives 1.
TEST_F(TextArea, LinesAndScrolling) {
    struct Height {
        i64 h;
        u64 lines;
    };
    for (const Height& c : {Height{20, 1}, Height{33, 1}, Height{55, 1}, Height{56, 2}, Height{77, 2},
                            Height{78, 3}, Height{0, 1}, Height{-5, 1}})
        EXPECT_EQ(c.lines, textarea::visible_lines(c.h)) << c.h;
    set_text("a\nbb\nccc\nd\ne", 0);
    EXPECT_EQ(5u, textarea::line_count());
    EXPECT_EQ(5u, textarea::line_start(2));
    // line_length takes the byte offset where a line starts, not the line's number: 5 is the start
    // of "ccc", after "a", "bb" and their two newlines.
    EXPECT_EQ(3u, textarea::line_length(5));
    // A line number past the last gives the end of the text.
    EXPECT_EQ(std::strlen(textarea::buffer()), textarea::line_start(9));
    zel::focus_key(K_AREA);
    const zel::TextArea& t = zel::live().textarea;
    struct Step {
        u64 key, first_line;
    };
    for (const Step& s :
         {Step{wlib::KEY_DOWN, 0}, Step{wlib::KEY_DOWN, 0}, Step{wlib::KEY_DOWN, 1}, Step{wlib::KEY_DOWN, 2},
          Step{wlib::KEY_UP, 2}, Step{wlib::KEY_UP, 2}, Step{wlib::KEY_UP, 1}, Step{wlib::KEY_UP, 0}}) {
        key(s.key);
        frame();
        EXPECT_EQ(s.first_line, t.first_line) << "caret line " << textarea::caret_line();
    }
}

// At MAX_TEXT bytes both a newline and a letter are dropped. Backspace frees one byte, and the
// Enter sent after it takes that byte, so the newline becomes the last one.
TEST_F(TextArea, AFullTextTakesNothingMore) {
    const std::string full(textarea::MAX_TEXT, 'a');
    set_text(full.c_str(), textarea::MAX_TEXT);
    zel::focus_key(K_AREA);
    for (u64 k : {u64(wlib::KEY_ENTER), u64('b')}) {
        key(k);
        frame();
        EXPECT_EQ(full, textarea::buffer()) << k;
    }
    key(8);
    key(wlib::KEY_ENTER);
    frame();
    EXPECT_EQ(textarea::MAX_TEXT, std::strlen(textarea::buffer()));
    EXPECT_EQ('\n', textarea::buffer()[textarea::MAX_TEXT - 1]);
    // The buffer keeps its NUL whatever the program wrote.
    std::memset(textarea::buffer(), 'c', zel::TEXTAREA_BYTES);
    // The memset has overwritten the last byte too. The new call of buffer() is what ends the text
    // at MAX_TEXT again, so strlen stays inside the array.
    EXPECT_EQ(textarea::MAX_TEXT, std::strlen(textarea::buffer()));
}

// A click picks the line by its height and then the boundary between characters nearest to x.
// "World" starts at offset 6, so w1 belongs to caret 7 and w2 to caret 8, and mid is where the
// choice changes from one to the other.
TEST_F(TextArea, ClicksPlaceTheCaret) {
    set_text("Hello\nWorld", 0);
    // The text x and the widths of the line's first bytes, as the area
    // measures them.
    element::Element e;
    // An element with the area's left edge and width, one line high, gives the same text x and
    // widths as the area, so the expected points don't depend on the font's figures.
    element::init(&e, element::text_field);
    element::set_rect(&e, double(area.x), double(area.y), double(area.w), 22);
    widget::TextRunContext run;
    widget::text_run_init(&run, app::ui_context(), &e);
    const double tx = widget::text_x(app::ui_context(), &e);
    auto width = [&](const char* s, u64 n) { return widget::measure_run(&run, s, n); };
    const double w1 = width("World", 1), w2 = width("World", 2);
    // With widths closer together than this the points around the half-way mark could not be told
    // apart.
    ASSERT_GT(w2, w1 + 2) << "the demo font measures";
    const i64 line1 = area.y + 6 + 22 + 11;
    struct Case {
        const char* name;
        i64 x, y;
        u64 caret;
    };
    const i64 mid = i64(tx + (w1 + w2) / 2);
    const std::vector<Case> cases = {
        {"left of the text", area.x + 1, line1, 6},
        {"nearer the first boundary", i64(tx + w1 + 1), line1, 7},
        {"just before the half-way point", mid - 1, line1, 7},
        {"past the half-way point", mid + 2, line1, 8},
        {"right of the text", area.x + area.w - 4, line1, 11},
        {"below the last line", area.x + 1, area.y + area.h - 3, 6},
        {"on line 0", area.x + 1, area.y + 10, 0},
        {"above the lines", area.x + 1, area.y + 2, 0},
    };
    for (const Case& c : cases) {
        // No case expects caret 3, so a click that did nothing would be noticed.
        textarea::set_caret(3);
        zel::live().caret_visible = 0;
        click(c.x, c.y);
        EXPECT_EQ(0u, frame()) << c.name;
        EXPECT_EQ(c.caret, textarea::caret()) << c.name;
        EXPECT_EQ(1, zel::live().caret_visible) << c.name;
        EXPECT_EQ(K_AREA, zel::focused_key()) << c.name << ": a press focuses the area";
    }
    // Outside the node nothing moves.
    textarea::set_caret(3);
    click(area.x + area.w + 5, area.y + 10);
    frame();
    EXPECT_EQ(3u, textarea::caret());
}

// Offset 1 is before the space and offset 4 after its three bytes, and both measure the same. The
// click falls as close to one as to the other and must give 1.
TEST_F(TextArea, EqualDistancesPickTheEarlierOffset) {
    // A zero-width space makes two offsets of one width: a click there
    // takes the first.
    set_text("a\xE2\x80\x8B"
             "b",
             0);
    element::Element e;
    element::init(&e, element::text_field);
    element::set_rect(&e, double(area.x), double(area.y), double(area.w), 22);
    widget::TextRunContext run;
    widget::text_run_init(&run, app::ui_context(), &e);
    const char* t = textarea::buffer();
    // Holds only if the font gives the space no width; otherwise the two offsets would not be a
    // tie and the test would prove nothing.
    ASSERT_EQ(widget::measure_run(&run, t, 1), widget::measure_run(&run, t, 4)) << "a zero-width space";
    const double tx = widget::text_x(app::ui_context(), &e);
    // The 0.5 rounds to the nearest pixel, as the conversion alone would cut the fraction off.
    click(i64(tx + widget::measure_run(&run, t, 1) + 0.5), area.y + 6 + 11);
    frame();
    EXPECT_EQ(1u, textarea::caret());
}

// The text is written straight into the buffer, so the first repaint is asked for by hand. The
// left edge then changes from the border colour to the accent once the area has the focus.
TEST_F(TextArea, LookFocusedAndNot) {
    set_text("one\ntwo", 7);
    zel::request_repaint();
    frame();
    const i64 edge_y = area.y + area.h / 2;
    EXPECT_EQ(role_rgb(palette::border), px(area.x, edge_y));
    EXPECT_EQ(role_rgb(palette::input_bg), px(area.x + area.w - 20, edge_y));
    zel::focus_key(K_AREA);
    frame();
    EXPECT_EQ(role_rgb(palette::accent), px(area.x, edge_y));
    // Ink on both lines, the caret after "two".
    auto ink_in = [](i64 x0, i64 y0, i64 w, i64 h) {
        // Counts the pixels that differ from the field's fill. The strips start 4 pixels in, clear
        // of the outline, and take 18 of a line's 22 pixels from 2 below its top: 6 + 2 = 8, then
        // 30, then 52.
        int n = 0;
        for (i64 y = y0; y < y0 + h; ++y)
            for (i64 x = x0; x < x0 + w; ++x)
                n += px(x, y) != role_rgb(palette::input_bg);
        return n;
    };
    EXPECT_GT(ink_in(area.x + 4, area.y + 8, 40, 18), 10);
    EXPECT_GT(ink_in(area.x + 4, area.y + 30, 40, 18), 10);
    EXPECT_EQ(0, ink_in(area.x + 4, area.y + 52, 40, 18)) << "no third line";
}

// ---- pickers ----

constexpr u32 K_PICK = 40, K_CLICK = 41;
// The sides differ so that a quarter turn shows in the size, and both are smaller than the node at
// zoom 100.
constexpr u64 IW = 40, IH = 30;
constexpr i64 NODE = 200;

// A 40 x 30 image whose pixels tell their place: red the column, green the
// row, blue a constant, opaque.
std::vector<std::uint8_t> make_image(u64 w, u64 h) {
    // With 40 columns and 30 rows the largest values are 39 * 6 = 234 and 29 * 8 = 232. Neither
    // wraps in a byte, so no two pixels are alike; a larger image could repeat.
    std::vector<std::uint8_t> px(w * h * 4);
    for (u64 y = 0; y < h; ++y)
        for (u64 x = 0; x < w; ++x) {
            std::uint8_t* p = &px[(y * w + x) * 4];
            p[0] = std::uint8_t(x * 6);
            p[1] = std::uint8_t(y * 8);
            p[2] = 0x80;
            p[3] = 0xFF;
        }
    return px;
}

// An image pixel as the canvas word px() reads: the canvas takes the
// image's bytes in their order, as every image the toolkit draws.
u32 word_at(const std::vector<std::uint8_t>& img, u64 w, u64 x, u64 y) {
    // The first byte becomes the lowest of the word and the opacity is left out. Pixel (3, 2) has
    // the bytes 0x12, 0x10, 0x80 and gives 0x801012.
    const std::uint8_t* p = &img[(y * w + x) * 4];
    return u32(p[2]) << 16 | u32(p[1]) << 8 | u32(p[0]);
}

// Holds a selectable picker with an image and a clickable one without, side by side. The image is
// a member, so its bytes stay in place for the frames that draw them.
class Picker : public Window {
  protected:
    void SetUp() override {
        Window::SetUp();
        image = make_image(IW, IH);
        // Runs more than once. At the first run both numbers are still NONE and no picker node is
        // added; the relayout asked for below runs it again when the pickers exist.
        ASSERT_TRUE(open([this] {
            const u64 row = zel::add_box(zel::content_root());
            if (pick != zel::NONE) picker::add_node(row, pick, NODE, NODE);
            if (second != zel::NONE) picker::add_node(row, second, NODE, NODE);
        }));
        pick = picker::create(K_PICK, image.data(), IW, IH, picker::SELECTABLE);
        second = picker::create(K_CLICK, nullptr, 0, 0, picker::CLICKABLE);
        ASSERT_EQ(0u, pick);
        zel::request_relayout();
        frame();
        box = box_of(0, K_PICK);
        ASSERT_EQ(NODE, box.w);
    }
    picker::Picker& p() { return *picker::get(pick); }
    // The drawn image of a picker at zoom 100 as RGBA bytes, its shown size.
    static std::vector<std::uint8_t> drawn(u64 i, u64* w, u64* h) {
        // Reads the canvas, so a frame must have drawn the picker first. The shown size is counted
        // in image pixels, which equals canvas pixels at zoom 100 and at no other zoom.
        i64 ox = 0, oy = 0;
        picker::origin(i, &ox, &oy);
        *w = picker::shown_width(i);
        *h = picker::shown_height(i);
        std::vector<std::uint8_t> out(*w * *h * 4);
        for (u64 y = 0; y < *h; ++y)
            for (u64 x = 0; x < *w; ++x) {
                const u32 c = px(ox + i64(x), oy + i64(y));
                std::uint8_t* p = &out[(y * *w + x) * 4];
                // The reverse of word_at, with full opacity put back, so the result can be
                // compared with image bytes and can serve as a picker's image again.
                p[0] = std::uint8_t(c);
                p[1] = std::uint8_t(c >> 8);
                p[2] = std::uint8_t(c >> 16);
                p[3] = 0xFF;
            }
        return out;
    }

    std::vector<std::uint8_t> image;
    u64 pick = zel::NONE, second = zel::NONE;
    Box box;
};

// The origin is half of what the node leaves free, plus the pan. At 250 the image is 100 x 75, so
// the origin is 50 and 125 / 2 = 62. An odd number of turns swaps the sides, and 7 turns count as
// 3. With a pan of (5, -7) at zoom 100 it is 80 + 5 and 85 - 7. At 1000 the image is larger than
// the node and the origin is negative.
TEST_F(Picker, GeometryZoomAndTurns) {
    struct Case {
        u64 zoom, rotation;
        i64 pan_x, pan_y;
        i64 ox, oy, dw, dh; // the origin relative to the node
    };
    for (const Case& c : {Case{250, 0, 0, 0, 50, 62, 100, 75}, Case{250, 1, 0, 0, 62, 50, 75, 100},
                          Case{250, 2, 0, 0, 50, 62, 100, 75}, Case{250, 7, 0, 0, 62, 50, 75, 100},
                          Case{100, 0, 5, -7, 85, 78, 40, 30}, Case{1000, 0, 0, 0, -100, -50, 400, 300},
                          Case{0, 0, 0, 0, 100, 100, 0, 0}}) {
        p().zoom = c.zoom;
        p().rotation = c.rotation;
        p().pan_x = c.pan_x;
        p().pan_y = c.pan_y;
        i64 ox = 0, oy = 0;
        picker::origin(pick, &ox, &oy);
        EXPECT_EQ(c.ox, ox - box.x) << c.zoom << "/" << c.rotation;
        EXPECT_EQ(c.oy, oy - box.y) << c.zoom << "/" << c.rotation;
        EXPECT_EQ(u64(c.dw), picker::shown_width(pick) * picker::zoom_of(pick) / 100) << c.zoom;
        EXPECT_EQ(u64(c.dh), picker::shown_height(pick) * picker::zoom_of(pick) / 100) << c.zoom;
    }
    // A zoom below 1 counts as 1: pixels under a point stay defined.
    p().zoom = 0;
    p().rotation = 0;
    p().pan_x = p().pan_y = 0;
    EXPECT_EQ(1u, picker::zoom_of(pick));
    i64 col = -1, row = -1;
    picker::cell_at(pick, box.x + 101, box.y + 100, &col, &row);
    EXPECT_EQ(39, col);
    EXPECT_EQ(0, row);
    zel::request_repaint();
    frame(); // draws the empty box without a fault
}

// The column is (x - 50) * 100 / 250, rounded down: 52 gives 200 / 250 = 0, 53 gives 300 / 250 = 1
// and 149 gives 39. Points outside the image take the nearest column and row, each by itself: for
// (-500, 100) the column is held to 0 while the row is 3800 / 250 = 15.
TEST_F(Picker, PixelsUnderPointsAreHeldToTheImage) {
    p().zoom = 250;
    struct Case {
        i64 x, y, col, row;
    };
    for (const Case& c : {Case{50, 62, 0, 0}, Case{52, 64, 0, 0}, Case{53, 65, 1, 1}, Case{149, 136, 39, 29},
                          Case{0, 0, 0, 0}, Case{199, 199, 39, 29}, Case{-500, 100, 0, 15}}) {
        i64 col = -1, row = -1;
        picker::cell_at(pick, box.x + c.x, box.y + c.y, &col, &row);
        EXPECT_EQ(c.col, col) << c.x << "," << c.y;
        EXPECT_EQ(c.row, row) << c.x << "," << c.y;
    }
}

TEST_F(Picker, PressesDragsAndReleases) {
    p().zoom = 250; // the image at (50, 62) in the node, 100 x 75
    const picker::Picker& q = p();
    const Box other = box_of(0, K_CLICK);
    // A drag from pixel (5, 5) to the left of the image selects columns
    // 0..5 and the rows between.
    const i64 x5 = box.x + 50 + 5 * 5 / 2 + 1, y5 = box.y + 62 + 5 * 5 / 2 + 1;
    press(x5, y5);
    // Ten pixels lower is 23 into the image, which is row 9. The drag goes left, so the columns
    // must be put in order, 0 before 5.
    move(box.x + 2, y5 + 10, 1);
    EXPECT_EQ(0u, frame());
    EXPECT_EQ(1, q.selection_shown);
    EXPECT_EQ(0u, q.sel_left);
    EXPECT_EQ(5u, q.sel_right);
    EXPECT_EQ(5u, q.sel_top);
    EXPECT_EQ(9u, q.sel_bottom);
    EXPECT_EQ(0, q.pan_x);
    release(box.x + 2, y5 + 10);
    // Had the release not ended the drag, this point at column 20 would have moved the left side
    // to 5, the column of the press.
    move(box.x + 100, box.y + 100);
    frame();
    EXPECT_EQ(0u, q.sel_left) << "the release ended the selection";
    // Turned, the same picker pans instead.
    p().rotation = 2;
    // The pan is the offset at the press plus the distance from the press. The first move gives
    // (10, -5). The second is 10 to the left of the press and gives -10; added to the pan of the
    // moment it would give 0.
    press(box.x + 100, box.y + 100);
    move(box.x + 110, box.y + 95, 1);
    EXPECT_EQ(0u, frame());
    EXPECT_EQ(10, q.pan_x);
    EXPECT_EQ(-5, q.pan_y);
    move(box.x + 90, box.y + 100, 1);
    release(box.x + 90, box.y + 100);
    move(box.x + 150, box.y + 150);
    frame();
    EXPECT_EQ(-10, q.pan_x) << "panned from the offsets at the press, until the release";
    EXPECT_EQ(0, q.pan_y);
    // A clickable picker without an image reports its key and still pans.
    press(other.cx(), other.cy());
    // Here the frame returns the picker's key at the press, where the selectable picker gave 0.
    EXPECT_EQ(u64(K_CLICK), frame());
    move(other.cx() - 7, other.cy() + 3, 1);
    frame();
    EXPECT_EQ(-7, picker::get(second)->pan_x);
    EXPECT_EQ(3, picker::get(second)->pan_y);
    release(other.cx(), other.cy());
    frame();
    // A press outside every picker does nothing.
    press(box.x + NODE + other.w + 40, box.y + 5);
    EXPECT_EQ(0u, frame());
    EXPECT_EQ(zel::NONE, picker::at(box.x + NODE + other.w + 40, box.y + 5));
}

// SetUp has made numbers 0 and 1, so the loop starts at 2 and fills the table. One more gives
// NONE, and asking for the number past the end gives null.
TEST_F(Picker, TheSixteenthIsTheLast) {
    for (u64 i = 2; i < zel::PICKERS; ++i)
        EXPECT_EQ(i, picker::create(u32(100 + i), nullptr, 0, 0, 0));
    EXPECT_EQ(zel::NONE, picker::create(200, nullptr, 0, 0, 0));
    EXPECT_EQ(nullptr, picker::get(zel::PICKERS));
    // A rebuild unbinds the nodes, the builder binds them again.
    zel::request_relayout();
    frame();
    EXPECT_EQ(box.x, zel::node_x(p().node));
    // The builder adds nodes for the two pickers of the fixture alone, so number 5 exists without
    // a node.
    EXPECT_EQ(zel::NONE, picker::get(5)->node);
}

// Compares one pixel away from the middle and the edges, so that a turn the wrong way or a
// mirrored picture would put it elsewhere.
TEST_F(Picker, TurnsMapPixelsClockwise) {
    p().zoom = 100;
    for (u64 q = 0; q < 4; ++q) {
        p().rotation = q;
        zel::request_repaint();
        frame();
        i64 ox = 0, oy = 0;
        picker::origin(pick, &ox, &oy);
        // Image pixel (u, v) shows at column c, row r of the turned image.
        const u64 u = 7, v = 4;
        // For (7, 4) the places are (7, 4), (25, 7), (32, 25) and (4, 32) after 0, 1, 2 and 3
        // turns. One turn to the right makes the old row, counted from the bottom, the new column.
        const u64 c = q == 0 ? u : q == 1 ? IH - 1 - v : q == 2 ? IW - 1 - u : v;
        const u64 r = q == 0 ? v : q == 1 ? u : q == 2 ? IH - 1 - v : IW - 1 - u;
        EXPECT_EQ(word_at(image, IW, u, v), px(ox + i64(c), oy + i64(r))) << q;
    }
}

TEST_F(Picker, FourQuarterTurnsGiveThePixelsOfNone) {
    // Each step draws the last step's picture turned once and reads it back;
    // after four the picture is the unturned one.
    p().zoom = 100;
    zel::request_repaint();
    frame();
    u64 w = 0, h = 0;
    const std::vector<std::uint8_t> none = drawn(pick, &w, &h);
    ASSERT_EQ(IW, w);
    // The picture drawn without a turn is what the result is measured against, so it is first
    // checked against the image itself.
    ASSERT_EQ(word_at(image, IW, 3, 2), word_at(none, w, 3, 2)) << "zoom 100 draws the image as it is";
    std::vector<std::uint8_t> step = none;
    for (int turn = 1; turn <= 4; ++turn) {
        // The picker draws from the bytes of step, so step is replaced only after the frame has
        // drawn and drawn() has read the result.
        p().pixels = step.data();
        p().width = w;
        p().height = h;
        p().rotation = 1;
        zel::request_repaint();
        frame();
        u64 nw = 0, nh = 0;
        std::vector<std::uint8_t> next = drawn(pick, &nw, &nh);
        // Each turn swaps the sides: 40 x 30 becomes 30 x 40 and back.
        ASSERT_EQ(h, nw);
        ASSERT_EQ(w, nh);
        step = std::move(next);
        w = nw;
        h = nh;
    }
    p().pixels = image.data();
    EXPECT_EQ(none, step);
    // And a rotation of 4 is none.
    p().rotation = 4;
    zel::request_repaint();
    frame();
    EXPECT_EQ(none, drawn(pick, &w, &h));
}

// Sets the selection's fields directly instead of dragging. Column and row 2 begin at 2 * 250 /
// 100 = 5 from the image's origin, so (5, 10) is on the outline's left side and (10, 5) on its
// top, while (9, 9) is past its 2 pixels.
TEST_F(Picker, TheSelectionAndTheOutline) {
    p().zoom = 250;
    p().selection_shown = 1;
    p().sel_left = 2;
    p().sel_top = 2;
    p().sel_right = 5;
    p().sel_bottom = 5;
    zel::request_repaint();
    frame();
    i64 ox = 0, oy = 0;
    picker::origin(pick, &ox, &oy);
    // The outline from (ox + 5, oy + 5), 12 x 12 wide, 2 wide.
    EXPECT_EQ(role_rgb(palette::accent), px(ox + 5, oy + 10));
    EXPECT_EQ(role_rgb(palette::accent), px(ox + 10, oy + 5));
    EXPECT_NE(role_rgb(palette::accent), px(ox + 9, oy + 9)) << "inside, the image";
    EXPECT_NE(role_rgb(palette::input_bg), px(ox + 9, oy + 9)) << "inside, the image";
    EXPECT_EQ(role_rgb(palette::border), px(box.x, box.y + 100)) << "the node's outline";
    // The image starts 50 pixels into the node, so a point 10 in shows the field behind it.
    EXPECT_EQ(role_rgb(palette::input_bg), px(box.x + 10, box.y + 100)) << "the field's fill";
}

} // namespace
