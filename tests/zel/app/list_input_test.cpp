// The list widget's input through the frame of a toolkit window: double
// presses (two on one row of one list), header presses and column resizing,
// marks by press, range and drag with automatic scrolling, drag-out, the
// drop record, keys over separators, the wheel, the scroll bar, cell texts
// of a text source, hover and the pointer shapes.
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "../../support/joined_form.h"
#include "components_fixture.h"
#include "host/screen.h"
#include "sys/screen.h"
#include "zel/app/list.h"
#include "zel/app/list_internal.h"
#include "zel/app/zel_internal.h"

namespace {

using namespace comptest;

constexpr u32 K_A = 40, K_B = 41;
constexpr i64 LW = 600, ROWS_H = 2 + 10 * 28; // ten rows of 28 at scale 1

class List : public Window {
  protected:
    void SetUp() override {
        Window::SetUp();
        list::reset_shared();
        ASSERT_TRUE(open([this] { build(); }));
        zel::ListTable& t = lists();
        t.count = 2;
        t.key[0] = K_A;
        t.key[1] = K_B;
        t.rows[0] = t.rows[1] = 100;
        t.selected[0] = t.selected[1] = zel::NONE;
        zel::request_relayout();
        frame();
        ASSERT_NE(zel::NONE, t.node[0]);
    }
    void TearDown() override {
        list::reset_shared();
        Window::TearDown();
    }
    void build() {
        zel::ListTable& t = lists();
        for (u64 i = 0; i < 2; ++i) {
            const u64 n = zel::add_box(zel::content_root());
            zel::set_size(n, LW, height_ + (t.header[i] ? 28 : 0));
            scene::set_key(zel::scene(), n, i == 0 ? K_A : K_B);
            t.node[i] = n;
        }
    }
    void rebuild() {
        zel::request_relayout();
        frame();
    }
    // A drop from the system's drag, in a frame.
    static u64 drop_at(i64 x, i64 y) {
        app::queue_drop(x, y);
        move(x, y); // a frame runs for the window's own events
        return frame();
    }
    static zel::ListTable& lists() { return zel::live().lists; }
    static Box box(u64 l) { return box_of(0, l == 0 ? K_A : K_B); }
    // A point in row v of the view of list l (after the header, if any).
    static i64 row_y(u64 l, u64 v) { return box(l).y + 2 + (lists().header[l] ? 28 : 0) + i64(v) * 28 + 10; }
    static i64 mid_x(u64 l) { return box(l).x + 50; }
    i64 height_ = ROWS_H;
};

// Only the second press of a pair on one row of one list activates: a
// press on another row or on the other list's same row begins a new pair,
// and a third press on one row begins the next pair instead of ending one.
TEST_F(List, ADoublePressIsTwoPressesOnOneRowOfOneList) {
    // A press on a row, or one that is not a row press: on the window's
    // empty space below the lists, or of the secondary button on a row.
    height_ = 2 + 6 * 28; // six rows each: room below the lists
    rebuild();
    ASSERT_LT(box(1).y + box(1).h, H - 10);
    enum Kind { ROW, EMPTY, SECONDARY };
    struct Press {
        u64 list, row, after_ms;
        Kind kind = ROW;
    };
    struct Case {
        const char* name;
        std::vector<Press> presses;
        std::vector<u64> results; // of the row presses
    };
    const Case cases[] = {
        {"same row", {{0, 3, 0}, {0, 3, 300}}, {0, K_A}},
        {"same row, 999 ms", {{0, 3, 0}, {0, 3, 999}}, {0, K_A}},
        {"next row", {{0, 3, 0}, {0, 4, 300}}, {0, 0}},
        {"the other list's same row", {{0, 3, 0}, {1, 3, 300}}, {0, 0}},
        {"the other list's same row, then it again", {{0, 3, 0}, {1, 3, 300}, {1, 3, 300}}, {0, 0, K_B}},
        {"slow second press", {{0, 3, 0}, {0, 3, 1000}}, {0, 0}},
        {"triple press", {{0, 3, 0}, {0, 3, 200}, {0, 3, 200}}, {0, K_A, 0}},
        {"four presses are two pairs", {{1, 2, 0}, {1, 2, 200}, {1, 2, 200}, {1, 2, 200}}, {0, K_B, 0, K_B}},
        {"the other list between", {{0, 3, 0}, {1, 5, 100}, {0, 3, 100}}, {0, 0, 0}},
        {"empty space between", {{0, 3, 0}, {0, 0, 100, EMPTY}, {0, 3, 100}}, {0, 0}},
        {"a secondary press between", {{0, 3, 0}, {0, 3, 100, SECONDARY}, {0, 3, 100}}, {0, 0}},
        {"empty space, then a pair", {{0, 0, 0, EMPTY}, {0, 3, 100}, {0, 3, 100}}, {0, K_A}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        advance_ms(5000); // no pair open from the case before
        std::size_t row_press = 0;
        for (std::size_t i = 0; i < c.presses.size(); ++i) {
            const Press& p = c.presses[i];
            advance_ms(p.after_ms);
            const i64 x = mid_x(p.list), y = p.kind == EMPTY ? H - 10 : row_y(p.list, p.row);
            press(x, y, p.kind == SECONDARY ? 2 : 1);
            release(x, y);
            const u64 result = frame();
            if (p.kind != ROW) continue;
            EXPECT_EQ(c.results[row_press++], result) << "press " << i;
            EXPECT_EQ(p.row, lists().selected[p.list]) << "press " << i;
        }
    }
}

TEST_F(List, HeaderPressesAndColumnResizeAtScaleOneAndTwo) {
    for (u64 scale : {1u, 2u}) {
        zel::live().scale = scale;
        const i64 s = i64(scale);
        zel::ListTable& t = lists();
        t.header[0] = 1;
        t.columns[0] = 3;
        t.column_width[0][0] = u64(150 * s);
        t.column_width[0][1] = u64(100 * s);
        t.column_width[0][2] = 0;
        list::set_resizable_columns(0, true);
        rebuild();
        const i64 border = box(0).x + 250 * s, hy = box(0).y + 10 * s;
        struct Case {
            i64 dx;
            bool resize;
        };
        for (const Case& c :
             {Case{-4 * s, true}, Case{4 * s, true}, Case{-5 * s, false}, Case{5 * s, false}}) {
            t.clicked_column = zel::NONE;
            press(border + c.dx, hy);
            const u64 r = frame();
            EXPECT_EQ(c.resize ? 0u : K_A, r) << scale << " " << c.dx;
            EXPECT_EQ(c.resize ? zel::NONE : c.dx < 0 ? 1u : 2u, t.clicked_column) << scale << " " << c.dx;
            move(border + c.dx, hy, 1);
            frame();
            EXPECT_EQ(c.resize ? 3 : 0, host::screen::cursor_shape()) << scale << " " << c.dx;
            release(border + c.dx, hy);
            frame();
        }
        // Dragging the border 200 px left stops the left column at 48 x scale.
        const u64 auto_w = u64((box(0).w - 2) / 3);
        press(border, hy);
        move(border - 200, hy, 1);
        frame();
        EXPECT_EQ(u64(150 * s), t.column_width[0][0]);
        EXPECT_EQ(u64(48 * s), t.column_width[0][1]);
        EXPECT_EQ(auto_w + u64(100 * s - 48 * s), t.column_width[0][2]) << "the automatic width got fixed";
        release(border - 200, hy);
        move(border - 200, hy + 100 * s);
        frame();
        EXPECT_EQ(0, host::screen::cursor_shape());
        t.header[0] = 0;
        t.column_width[0][2] = 0;
    }
}

TEST_F(List, MarksByPressToggleRangeAndAutoScrollingDrag) {
    zel::ListTable& t = lists();
    t.multi[0] = 1;
    press(mid_x(0), row_y(0, 2));
    release(mid_x(0), row_y(0, 2));
    press(mid_x(0), row_y(0, 5), 0x10); // toggle
    release(mid_x(0), row_y(0, 5));
    frame();
    EXPECT_TRUE(list::marked(0, 2));
    EXPECT_TRUE(list::marked(0, 5));
    press(mid_x(0), row_y(0, 7), 0x8); // range from the anchor 5
    release(mid_x(0), row_y(0, 7));
    frame();
    EXPECT_FALSE(list::marked(0, 2));
    for (u64 r = 5; r <= 7; ++r)
        EXPECT_TRUE(list::marked(0, r)) << r;

    // Holding the button below the rows scrolls a row per move and marks
    // down to the last visible row.
    press(mid_x(0), row_y(0, 8));
    frame();
    const i64 below = box(0).y + box(0).h + 5;
    for (int i = 0; i < 3; ++i) {
        move(mid_x(0), below + i, 1);
        frame();
    }
    EXPECT_EQ(3u, t.top_row[0]);
    EXPECT_EQ(12u, t.selected[0]);
    for (u64 r = 0; r < 20; ++r)
        EXPECT_EQ(r >= 8 && r <= 12, list::marked(0, r)) << r;
    release(mid_x(0), below);
    move(mid_x(0), below, 0);
    frame();
    EXPECT_EQ(3u, t.top_row[0]) << "released: no more scrolling";
}

TEST_F(List, DragOutOnceThenADropRecordsKeyRowAndPoint) {
    zel::ListTable& t = lists();
    t.drag_out[0] = 1;
    press(mid_x(0), row_y(0, 2));
    frame();
    move(mid_x(0) + 5, row_y(0, 2) + 5, 1);
    EXPECT_EQ(0u, frame()) << "within the pressed row";
    move(mid_x(0), row_y(0, 3), 1);
    EXPECT_EQ(list::RESULT_DRAG_OUT, frame());
    EXPECT_EQ(K_A, t.drag_source_key);
    EXPECT_EQ(2u, t.drag_source_row);
    move(mid_x(0), row_y(0, 6), 1);
    move(mid_x(1), row_y(1, 1), 1);
    EXPECT_EQ(0u, frame()) << "once per press";
    EXPECT_EQ(0u, t.top_row[0]);

    const i64 dx = mid_x(1), dy = row_y(1, 4);
    EXPECT_EQ(zel::RESULT_DROP, drop_at(dx, dy));
    EXPECT_EQ(K_B, t.drop_key);
    EXPECT_EQ(4u, t.drop_row);
    EXPECT_EQ(dx, t.drop_x);
    EXPECT_EQ(dy, t.drop_y);
    EXPECT_EQ(zel::NONE, t.press_list);
    EXPECT_EQ(zel::RESULT_DROP, drop_at(box(1).x + box(1).w + 5, dy)); // beside the lists
    EXPECT_EQ(0u, t.drop_key);
    EXPECT_EQ(zel::NONE, t.drop_row);
}

TEST_F(List, RowAtStartsTwoPixelsDownAndBelowTheHeader) {
    zel::ListTable& t = lists();
    const Box b = box(0);
    struct Case {
        bool header;
        i64 dy;
        u64 row;
    };
    for (const Case& c :
         {Case{false, 1, zel::NONE}, Case{false, 2, 0}, Case{false, 29, 0}, Case{false, 30, 1},
          Case{true, 29, zel::NONE}, Case{true, 30, 0}, Case{true, 58, 1}}) {
        t.header[0] = c.header ? 1 : 0;
        EXPECT_EQ(c.row, list::row_at(K_A, b.x + 5, b.y + c.dy)) << c.header << " " << c.dy;
    }
    EXPECT_EQ(zel::NONE, list::row_at(99, b.x + 5, b.y + 40)) << "no list has the key";
    // The row height is the program's, in device pixels, at any scale.
    zel::live().scale = 2;
    t.header[0] = 0;
    EXPECT_EQ(10u, list::visible_rows(0, 280));
    t.header[0] = 1;
    EXPECT_EQ(8u, list::visible_rows(0, 280));
}

TEST_F(List, KeysMoveOverSeparatorsAndFollowTheSelection) {
    zel::ListTable& t = lists();
    t.rows[0] = 6;
    static const std::uint8_t seps[6] = {1, 1, 0, 0, 0, 1};
    t.separators[0] = seps;
    zel::focus_key(K_A);
    ASSERT_EQ(t.node[0], runner::focused_node(&zel::live().runner));
    struct Case {
        u64 from, code, to, result;
    };
    const u64 END = 262, HOME = 261, UP = 257, DOWN = 258, ENTER = 13;
    for (const Case& c : {Case{3, HOME, 2, 0}, Case{3, END, 5, 0}, Case{2, UP, 2, 0}, Case{4, DOWN, 5, 0},
                          Case{zel::NONE, DOWN, 2, 0}, Case{zel::NONE, UP, 4, 0}, Case{3, ENTER, 3, K_A}}) {
        t.selected[0] = c.from;
        key(c.code);
        EXPECT_EQ(c.result, frame()) << c.from << " " << c.code;
        EXPECT_EQ(c.to, t.selected[0]) << c.from << " " << c.code;
    }
    // Activate on press reports key moves; Down scrolls the selection in.
    t.separators[0] = nullptr;
    t.rows[0] = 100;
    t.activate_on_press[0] = 1;
    t.selected[0] = 9;
    t.clicked_column = 1;
    key(DOWN);
    EXPECT_EQ(K_A, frame());
    EXPECT_EQ(1u, t.top_row[0]);
    EXPECT_EQ(zel::NONE, t.clicked_column);
}

TEST_F(List, WheelAndScrollBar) {
    zel::ListTable& t = lists();
    height_ = 2 + 4 * 28;
    rebuild();
    t.rows[0] = 10;
    struct Case {
        u64 from;
        i64 notches;
        u64 to;
    };
    for (const Case& c : {Case{5, -1, 6}, Case{2, 1, 0}, Case{0, -100, 6}}) {
        t.top_row[0] = c.from;
        push(wlib::CE_WHEEL, mid_x(0), row_y(0, 1), u64(c.notches) & 0xFFFF);
        frame();
        EXPECT_EQ(c.to, t.top_row[0]) << c.from << " " << c.notches;
    }
    // The scroll bar: the track's bottom shows the last rows.
    const i64 sx = box(0).x + box(0).w - 3;
    t.top_row[0] = 0;
    press(sx, row_y(0, 0));
    move(sx, box(0).y + box(0).h - 1, 1);
    frame();
    EXPECT_EQ(6u, t.top_row[0]);
    EXPECT_EQ(zel::NONE, t.selected[0]) << "the bar's press selects nothing";
}

// A cell cut to its 198 bytes inside a word, at each byte offset of it,
// draws its last letter in the form it has in the word; so does a cell
// shortened with dots to fit its column.
TEST_F(List, CellsCutInsideAWordKeepTheLastLettersForm) {
    zel::ListTable& t = lists();
    t.headerless_text[0] = 1;
    for (const std::string& cell : joinedform::titles_cut_inside_words(198)) {
        SCOPED_TRACE(cell);
        t.text_source[0] = cell.c_str();
        EXPECT_TRUE(joinedform::last_letter_as_in_word(cell, list::cell_text(0, 0, 0)));
    }
    t.text_source[0] = nullptr;
    for (const std::string& cell : joinedform::titles_cut_inside_words(31)) {
        SCOPED_TRACE(cell);
        for (i64 room = 40; room < 200; room += 7) {
            const std::string shown = list::ellipsize(cell.c_str(), room, 13);
            if (shown == cell) continue;
            EXPECT_TRUE(joinedform::last_letter_as_in_word(cell, shown)) << room;
        }
    }
}

TEST_F(List, CellsOfATextSourceAndTheRowTextClosure) {
    zel::ListTable& t = lists();
    t.text_source[0] = "Name\tSize\nA\t1\nB";
    const struct {
        u64 row, column;
        const char* text;
    } cases[] = {{zel::NONE, 0, "Name"},
                 {zel::NONE, 1, "Size"},
                 {0, 0, "A"},
                 {0, 1, "1"},
                 {1, 0, "B"},
                 {1, 1, ""},
                 {2, 0, ""},
                 {0, 2, ""}};
    for (const auto& c : cases)
        EXPECT_STREQ(c.text, list::cell_text(0, c.row, c.column)) << c.row << " " << c.column;
    {
        // While a list paints, each scan goes on from where the last ended:
        // the same cells forwards, backwards and past the last line.
        const list::ScanScope scan;
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t i = 0; i < std::size(cases); ++i) {
                const auto& c = cases[pass ? std::size(cases) - 1 - i : i];
                EXPECT_STREQ(c.text, list::cell_text(0, c.row, c.column)) << c.row << " " << c.column;
            }
    }
    t.headerless_text[0] = 1;
    EXPECT_STREQ("", list::cell_text(0, zel::NONE, 0));
    EXPECT_STREQ("A", list::cell_text(0, 1, 0));

    const std::string long_cell = "x\t" + std::string(300, 'y');
    t.text_source[0] = long_cell.c_str();
    EXPECT_EQ(198u, std::strlen(list::cell_text(0, 0, 1)));

    t.text_source[1] = nullptr;
    EXPECT_STREQ("", list::cell_text(1, 0, 0));
    t.row_text[1] = {[](u64 row, u64 column, void*) -> const char* {
                         return row == zel::NONE ? "Title" : column ? "c" : nullptr;
                     },
                     nullptr};
    EXPECT_STREQ("Title", list::cell_text(1, zel::NONE, 0));
    EXPECT_STREQ("c", list::cell_text(1, 4, 1));
    EXPECT_STREQ("", list::cell_text(1, 4, 0));
}

TEST_F(List, HoverRowsAndThePointerShapes) {
    zel::ListTable& t = lists();
    t.hover_rows[0] = 1;
    move(mid_x(0), row_y(0, 4));
    frame();
    EXPECT_EQ(1u, t.hovered_list);
    EXPECT_EQ(5u, t.hovered_row);
    EXPECT_EQ(2, host::screen::cursor_shape());
    move(mid_x(1), row_y(1, 4));
    frame();
    EXPECT_EQ(0u, t.hovered_list);
    EXPECT_EQ(0, host::screen::cursor_shape());
    ASSERT_TRUE(list::add_pointer_shape(K_B, 1));
    move(mid_x(1), row_y(1, 3));
    frame();
    EXPECT_EQ(1, host::screen::cursor_shape()) << "the shape table";
}

} // namespace
