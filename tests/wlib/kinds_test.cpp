// The painters' shared helpers: item lines and cells, theme sizes, aligned
// text, the scrollbar and focus ring, list geometry, focus and the text
// trace.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "record_bridge.h"
#include "sys/theme.h"

namespace {

using namespace wlibtest;

// Checks the helpers that the widget painters share, from splitting item text to drawing and
// tracing, mostly with small tables of cases. The fixture supplies a window and a column of
// widgets. A test calls start() first, then sets theme metrics with use_shape, since the expected
// sizes follow from them. Drawing is checked through a RecordBridge, whose recorder keeps the
// calls by name, and trace lines through capture() and captured(). The recorder adds up calls, so
// it is cleared between cases.
class Kinds : public Core {
  protected:
    u64 window() { return wlib::window_create(100, 50, 300, 200, "kinds", wlib::WIN_ORDINARY); }
    // A window with a column of widgets of these kinds, 80 x 24 (lists 200 x 100).
    std::vector<u64> form(std::initializer_list<u64> kinds) {
        u64 w = window();
        wlib::region_create_column(w, 0, 0, 300, 200, 8, 4);
        std::vector<u64> ids;
        // The ids come back in the order of the kinds. The last argument lets each widget take the
        // focus, and the first one gets it at once. The window's id is not returned; tests read it
        // from a widget's D_WINDOW.
        for (u64 k : kinds)
            ids.push_back(k == wlib::K_LIST ? wlib::widget_create(k, 0, 200, 100, true)
                                            : wlib::widget_create(k, 0, 80, 24, true));
        return ids;
    }
};

// A newline ends an item rather than starting one: "a\nb\n" has items 0 and 1 and no item 2, while
// "a\n\nb" has an empty item 1 at offset 2 and "b" as item 2 at offset 3. An empty text has no
// items at all.
TEST(KindsLines, ItemsAndCells) {
    struct Line {
        const char* text;
        u64 n;
        int at; // offset of the item, -1 for null
        u64 len;
    } lines[] = {
        {"a\nb\n", 0, 0, 1}, {"a\nb\n", 1, 2, 1}, {"a\nb\n", 2, -1, 0}, {"a\n\nb", 1, 2, 0},
        {"a\n\nb", 2, 3, 1}, {"", 0, -1, 0},      {"abc", 1, -1, 0},    {"x\ty\nz", 1, 4, 1},
    };
    for (const Line& c : lines) {
        const char* p = wlib::list_line(c.text, c.n);
        if (c.at < 0) {
            EXPECT_EQ(nullptr, p) << c.text << " item " << c.n;
            continue;
        }
        // The result points into the caller's text, which is not copied, and its length ends at
        // the newline or the terminator.
        ASSERT_EQ(c.text + c.at, p) << c.text << " item " << c.n;
        EXPECT_EQ(c.len, wlib::line_len(p));
    }
    EXPECT_EQ(nullptr, wlib::list_line(nullptr, 0));

    // Tabs separate cells, so unlike a last newline a last tab does open an empty cell: "x\t" has
    // cell 1 at offset 2 with length 0. The given length bounds the search: in the first 3 bytes
    // of "a\tb\tc" there is no cell 2.
    struct Cell {
        const char* line;
        u64 len, k;
        int at;
        u64 cell_len;
    } cells[] = {
        {"x\ty", 3, 1, 2, 1}, {"x\t", 2, 1, 2, 0},     {"x", 1, 1, -1, 0},
        {"x\ty", 3, 0, 0, 1}, {"a\tb\tc", 5, 2, 4, 1}, {"a\tb\tc", 3, 2, -1, 0}, // a tab past len is no tab
    };
    for (const Cell& c : cells) {
        const char* p = wlib::cell_at(c.line, c.len, c.k);
        if (c.at < 0) {
            EXPECT_EQ(nullptr, p) << c.line << " cell " << c.k;
            continue;
        }
        ASSERT_EQ(c.line + c.at, p) << c.line << " cell " << c.k;
        // cell_len is given what remains of the line after the cell's start, not the length of the
        // whole line.
        EXPECT_EQ(c.cell_len, wlib::cell_len(p, c.len - u64(c.at)));
    }
}

// The cases sit on both sides of the limits. A ctrl_h of 8 or 30 gives a control 4 lower, but 7 is
// used whole; a row of 10 or 20 gives a scrollbar 6 narrower, but 9 is used whole. The thumb is 4
// narrower than its bar, down to 0.
TEST_F(Kinds, SizesFromTheMetrics) {
    start();
    struct Case {
        const char* shape;
        u64 control, check, scrollbar, thumb;
    } cases[] = {
        {"ctrl_h=7\nrow=9\n", 7, 0, 9, 5},
        {"ctrl_h=8\nrow=10\n", 4, 0, 4, 0},
        {"ctrl_h=30\nrow=20\n", 26, 18, 14, 10},
    };
    for (const Case& c : cases) {
        use_shape(c.shape);
        EXPECT_EQ(c.control, wlib::control_height()) << c.shape;
        EXPECT_EQ(c.check, wlib::check_size()) << c.shape;
        EXPECT_EQ(c.scrollbar, wlib::scrollbar_width()) << c.shape;
        EXPECT_EQ(c.thumb, wlib::scrollbar_thumb_width()) << c.shape;
    }
    // The inset is one less than half the padding, 5 for 12. With a padding of 1 the half is 0,
    // and the inset stays 0 instead of wrapping round.
    use_shape("pad_x=1\n");
    EXPECT_EQ(0u, wlib::half_pad());
    EXPECT_EQ(0u, wlib::text_inset());
    use_shape("pad_x=12\n");
    EXPECT_EQ(6u, wlib::half_pad());
    EXPECT_EQ(5u, wlib::text_inset());
}

TEST_F(Kinds, AlignedTextNeverStartsLeftOfItsBox) {
    start();
    const char* t = "abcd";
    u64 tw = wlib::text_width(0, 15, t, 4);
    // The cases below use a box of tw - 5, which has to be narrower than the text yet still have a
    // width.
    ASSERT_GT(tw, 20u);
    struct Case {
        u64 width, align, start;
    } cases[] = {{100, wlib::ALIGN_LEFT, 10},
                 {100, wlib::ALIGN_CENTRE, 10 + (100 - tw) / 2},
                 {100, wlib::ALIGN_RIGHT, 10 + 100 - tw},
                 {tw - 5, wlib::ALIGN_CENTRE, 10},
                 {tw - 5, wlib::ALIGN_RIGHT, 10}};
    for (const Case& c : cases) {
        // The call returns the x after the text and leaves the start in last_text_x. A text wider
        // than its box starts at the box's left edge, whatever the alignment, and runs over on the
        // right.
        u64 end = wlib::draw_text_aligned(0, 15, 10, 30, c.width, t, 4, 0, c.align);
        EXPECT_EQ(c.start, wlib::last_text_x()) << c.width << " " << c.align;
        EXPECT_EQ(c.start + tw, end);
    }
    // A null text draws nothing, even with a length of 4: the start and the end are both the box's
    // x.
    EXPECT_EQ(77u, wlib::draw_text_aligned(0, 15, 77, 30, 100, nullptr, 4, 0, wlib::ALIGN_RIGHT));
    EXPECT_EQ(77u, wlib::last_text_x());
    // The baseline in a box: centred line, then the ascent.
    u64 lh = wlib::line_height(15), asc = wlib::text_ascent(0, 15);
    EXPECT_EQ(40 + (30 - lh) / 2 + asc, wlib::text_baseline_in(40, 30));
    EXPECT_EQ(40 + asc, wlib::text_baseline_in(40, 2)); // shorter than a line
}

// The result is a count of bytes for the first line. "ab c" fits, but the break goes back to the
// blank at 2, so the c stays with its word and the blank is not counted.
TEST_F(Kinds, WrapPointBreaksAtTheLastBlankThatFits) {
    start();
    u64 four = wlib::text_width(0, 15, "ab c", 4);
    EXPECT_EQ(2u, wlib::wrap_point(0, 15, "ab cd", 5, four));
    u64 three = wlib::text_width(0, 15, "abc", 3);
    EXPECT_EQ(3u, wlib::wrap_point(0, 15, "abcdefgh", 8, three)); // inside the word
    EXPECT_EQ(5u, wlib::wrap_point(0, 15, "ab cd", 5, 1000));     // all fits
    // The result is the whole length and not 0, so a caller that moves on by it does not stand
    // still.
    EXPECT_EQ(5u, wlib::wrap_point(0, 15, "ab cd", 5, 1));        // nothing fits
}

TEST_F(Kinds, ScrollbarThumb) {
    start();
    // A row of 20 makes the bar 14 wide and the thumb 10, which is why the thumb is expected at 10
    // + (14 - 10) / 2 = 12.
    use_shape("row=20\nradius_panel=4\n");
    RecordBridge rb;
    // There is no thumb when the total is 0 or everything is visible. Otherwise its length is the
    // visible share of the track: 50 of 100 gives 50. One of 1000 would be less than a pixel and
    // is raised to 12, but never beyond the track, so a track of 8 gives 8.
    struct Case {
        u64 length, position, visible, total;
        bool thumb;
        u64 t, offset;
    } cases[] = {
        {100, 0, 5, 0, false, 0, 0},        {100, 0, 10, 10, false, 0, 0},  {100, 0, 1, 1000, true, 12, 0},
        {8, 0, 1, 1000, true, 8, 0},        {100, 0, 50, 100, true, 50, 0}, {100, 25, 50, 100, true, 50, 25},
        {100, 100, 50, 100, true, 50, 100}, // past the end: not clamped
    };
    for (const Case& c : cases) {
        recorder().calls.clear();
        wlib::paint_scrollbar(10, 20, c.length, c.position, c.visible, c.total);
        // The track is drawn in every case, with or without a thumb.
        ASSERT_EQ(1u, recorder().of("fill_panel_square").size());
        Call track = recorder().of("fill_panel_square")[0];
        EXPECT_EQ(wlib::scrollbar_width(), track.w);
        EXPECT_EQ(c.length, track.h);
        EXPECT_EQ(u32(theme::colour(theme::SCROLL_TRACK)), track.colour);
        auto thumbs = recorder().of("fill_panel");
        ASSERT_EQ(c.thumb ? 1u : 0u, thumbs.size()) << c.length << " " << c.visible << "/" << c.total;
        if (!c.thumb) continue;
        EXPECT_EQ(c.t, thumbs[0].h);
        EXPECT_EQ(20 + c.offset, thumbs[0].y);
        EXPECT_EQ(12u, thumbs[0].x);
        EXPECT_EQ(wlib::scrollbar_thumb_width(), thumbs[0].w);
        EXPECT_EQ(wlib::PILL_RADIUS, thumbs[0].radius);
        EXPECT_EQ(u32(theme::colour(theme::SCROLL_THUMB)), thumbs[0].colour);
    }
}

TEST_F(Kinds, FocusRing) {
    start();
    use_shape("radius_button=6\nfocus=2\n");
    std::vector<u64> ids = form({wlib::K_BUTTON, wlib::K_BUTTON});
    const u64 a = ids[0], b = ids[1];
    wlib::wd_set(b, wlib::D_FLAGS, wlib::wd_get(b, wlib::D_FLAGS) | wlib::F_ACCENT);
    RecordBridge rb;
    wlib::set_focus(a);
    // Neither call may draw: b does not hold the focus, and the second box has no width. As the
    // recorder is already on when the focus is set, this also shows that set_focus itself paints
    // nothing.
    wlib::paint_focus_ring(b); // not the focus holder
    wlib::paint_focus_ring_at(a, 10, 10, 0, 20);
    EXPECT_TRUE(recorder().calls.empty());
    wlib::paint_focus_ring(a);
    ASSERT_EQ(1u, recorder().calls.size());
    Call c = recorder().calls[0];
    EXPECT_EQ("stroke_round_rect", c.op);
    EXPECT_EQ(6u, c.radius);
    EXPECT_EQ(2u, c.extra);
    EXPECT_EQ(u32(theme::colour(theme::FOCUS_RING)), c.colour);

    // An accent button gets a ring outside it, in the text colour ...
    wlib::set_focus(b);
    recorder().calls.clear();
    // The ring lies 3 outside the box on each side: x is 20 - 3 = 17, the width 80 + 6 = 86 and
    // the radius 6 + 3 = 9.
    wlib::paint_focus_ring_at(b, 20, 40, 80, 24);
    ASSERT_EQ(1u, recorder().calls.size());
    c = recorder().calls[0];
    EXPECT_EQ(17u, c.x);
    EXPECT_EQ(86u, c.w);
    EXPECT_EQ(9u, c.radius);
    EXPECT_EQ(u32(theme::colour(theme::WINDOW_TEXT)), c.colour);
    // ... unless it stands too near the edge: the ordinary ring.
    recorder().calls.clear();
    // At x = 2 there is no room for the 3 pixels on the left, and the unsigned x could not go
    // below 0.
    wlib::paint_focus_ring_at(b, 2, 40, 80, 24);
    ASSERT_EQ(1u, recorder().calls.size());
    EXPECT_EQ(2u, recorder().calls[0].x);
    EXPECT_EQ(u32(theme::colour(theme::FOCUS_RING)), recorder().calls[0].colour);
    // A stroke the table refuses becomes an outline.
    recorder().calls.clear();
    recorder().refuse_stroke = true;
    wlib::paint_focus_ring_at(b, 20, 40, 80, 24);
    // The outline is the third call and stands on the box itself, at 20, not 3 outside it.
    ASSERT_EQ(3u, recorder().calls.size());
    EXPECT_EQ("round_outline", recorder().calls[2].op);
    EXPECT_EQ(20u, recorder().calls[2].x);
}

TEST_F(Kinds, FocusMovesWithDamageAndTrace) {
    start({"/etc/uitrace"});
    std::vector<u64> ids = form({wlib::K_BUTTON, wlib::K_CHECK});
    const u64 a = ids[0], b = ids[1], w = wlib::wd_get(a, wlib::D_WINDOW);
    EXPECT_EQ(a, wlib::focused_widget()); // the first focusable widget
    // Creating the form has already damaged the window; with the count at 0, what is found below
    // comes from set_focus alone.
    wlib::win_set(w, wlib::W_DAMAGE_COUNT, 0);
    capture();
    wlib::set_focus(b);
    std::string out = captured();
    EXPECT_EQ(0u, out.find("wlib: focus id=" + std::to_string(b) + " kind=3 pid="));
    EXPECT_EQ(b, wlib::focused_widget());
    // Both boxes damaged (the two merge into one rectangle).
    ASSERT_EQ(1u, wlib::win_get(w, wlib::W_DAMAGE_COUNT));
    wlib::DamageRect r = wlib::damage_rect(w, 0);
    EXPECT_EQ(wlib::wd_get(a, wlib::D_Y), r.y0);
    EXPECT_EQ(wlib::wd_get(b, wlib::D_Y) + wlib::wd_get(b, wlib::D_H), r.y1);
    capture();
    // MAXWD is the id that stands for no widget. The trace is captured only to keep it out of the
    // test's output.
    wlib::set_focus(wlib::MAXWD);
    captured();
    EXPECT_EQ(wlib::MAXWD, wlib::focused_widget());
}

TEST_F(Kinds, ListGeometryAndState) {
    start();
    use_shape("row=20\n");
    const u64 list = form({wlib::K_LIST})[0], w = wlib::wd_get(list, wlib::D_WINDOW);
    // One text line to an item gives the plain row height, and D_TWO_LINE adds a line height to
    // it. An id that is no widget also gets the plain row.
    EXPECT_EQ(20u, wlib::list_row_pitch(list));
    wlib::wd_set(list, wlib::D_TWO_LINE, 1);
    u64 lh = wlib::line_height(15);
    ASSERT_LT(lh, 20u);
    EXPECT_EQ(20u + lh, wlib::list_row_pitch(list));
    EXPECT_EQ(20u, wlib::list_row_pitch(wlib::MAXWD));
    use_shape("row=12\n"); // the line is taller than a row: two rows
    EXPECT_EQ(24u, wlib::list_row_pitch(list));
    use_shape("row=20\n");
    // With room to spare the offset is half the difference, here 15. For 20 and 10 the half would
    // be 5, but the result is the fixed 3, the same as when nothing is left over.
    EXPECT_EQ((40u - 10) / 2, wlib::centre_offset(40, 10));
    EXPECT_EQ(3u, wlib::centre_offset(20, 10));
    EXPECT_EQ(3u, wlib::centre_offset(40, 40));
    EXPECT_EQ(wlib::wd_get(list, wlib::D_X) + 2 + 3, wlib::list_icon_x(list));

    // An entry counts only with ROW_ICON_FLAG set, and the flag is taken off the result: entry 1
    // gives 0xE010, while 0x12345 gives 0. The list keeps the bare address, so the array has to
    // live as long as it is used.
    const u64 icons[] = {0, wlib::ROW_ICON_FLAG | 0xE010, 0x12345};
    EXPECT_EQ(0u, wlib::row_icon(list, 0)); // no array
    wlib::wd_set(list, wlib::D_ROW_ICONS, reinterpret_cast<u64>(icons));
    EXPECT_EQ(0u, wlib::row_icon(list, 0));
    EXPECT_EQ(0xE010u, wlib::row_icon(list, 1));
    EXPECT_EQ(0u, wlib::row_icon(list, 2));

    // The flags may be set together, and the strongest one decides: disabled before pressed,
    // pressed before hovered.
    struct State {
        u64 flags, state;
    } states[] = {{0, 0},
                  {wlib::F_HOVERED, 1},
                  {wlib::F_PRESSED | wlib::F_HOVERED, 2},
                  {wlib::F_DISABLED | wlib::F_PRESSED, 3}};
    for (const State& s : states) {
        wlib::wd_set(list, wlib::D_FLAGS, s.flags);
        EXPECT_EQ(s.state, wlib::widget_state(list)) << s.flags;
    }
    EXPECT_EQ(u32(theme::colour(theme::WINDOW_BG)), wlib::window_bg_colour(w));
    wlib::win_set(w, wlib::W_TYPE, wlib::WIN_DIALOG);
    EXPECT_EQ(u32(theme::colour(theme::DIALOG_BG)), wlib::window_bg_colour(w));
    for (u64 type : {1, 3, 4}) {
        wlib::win_set(w, wlib::W_TYPE, type);
        EXPECT_EQ(u32(theme::colour(theme::MENU_BG)), wlib::window_bg_colour(w));
    }
}

TEST_F(Kinds, TextTraceLineEscapesControlBytes) {
    start({"/etc/uitrace"});
    u64 w = window();
    // trace_text is given no x of its own; it prints the start that the last drawing left, here
    // 12, so this call has to come first.
    wlib::draw_text_aligned(0, 15, 12, 30, 100, "ok", 2, 0, wlib::ALIGN_LEFT);
    const std::string id = std::to_string(wlib::window_server_id(w));
    const std::string ax = std::to_string(wlib::window_client_x(w)),
                      ay = std::to_string(wlib::window_client_y(w));
    const char text[] = "a\nb\x1b";
    const std::string tw = std::to_string(wlib::text_width(0, 15, text, 4));
    capture();
    wlib::trace_text(w, 5, 30, 0x102030, 0xFFFFFF, text, 4);
    // The colours are printed in decimal: 0x102030 is 1056816. The newline and the escape byte in
    // the text appear as \x0a and \x1b, which keeps the trace at one line for each text.
    EXPECT_EQ("wlib: text win=" + id + " kind=5 x=12 base=30 fg=1056816 bg=16777215 tw=" + tw + " ax=" + ax +
                  " ay=" + ay + " nq=4 nv=4 t=a\\x0ab\\x1b\n",
              captured());
    capture();
    // Here the caller supplies the counts and the size: 1, 9 and 12 come out as nq, nv and px,
    // under the name text2.
    wlib::trace_text_line(w, 5, 44, 1, 2, "cd", 2, 1, 9, 12, true);
    std::string small = captured();
    EXPECT_EQ(0u, small.find("wlib: text2 win=" + id));
    EXPECT_NE(std::string::npos, small.find(" nq=1 nv=9 px=12 t=cd\n"));
    // A long text is cut at the buffer, the newline kept.
    std::string long_text(400, 'x');
    capture();
    wlib::trace_text(w, 1, 0, 0, 0, long_text.c_str(), long_text.size());
    std::string cut = captured();
    EXPECT_EQ(319u, cut.size());
    EXPECT_EQ('\n', cut.back());
    // ... and never inside a character: two-byte characters end whole.
    std::string accents;
    for (int i = 0; i < 200; ++i)
        accents += "\xC3\xA9";
    capture();
    wlib::trace_text(w, 1, 0, 0, 0, accents.c_str(), accents.size());
    cut = captured();
    // From t to the newline there is only text, so an even count means whole two-byte characters.
    // The line may be one byte shorter than the 319 above, when the last character would not fit
    // whole.
    std::size_t t = cut.find(" t=") + 3;
    EXPECT_EQ(0u, (cut.size() - 1 - t) % 2);
    EXPECT_GE(cut.size(), 318u);
    capture();
    // An empty text writes no line at all, not one with an empty field.
    wlib::trace_text(w, 1, 0, 0, 0, "", 0);
    EXPECT_EQ("", captured());
}

} // namespace
