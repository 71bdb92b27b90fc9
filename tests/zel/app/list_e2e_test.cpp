// A toolkit window with a table of six columns and 10,000 rows from a text
// source, driven through the window's frames as a program runs it: the
// wheel, a click, Shift+Down, a double press answering the list's key, a
// drag-out and a tooltip, at scale 1 and 2; the pictures
// components-list.png and components-list-2x.png show the end state.
#include <cstdio>
#include <string>
#include <vector>

#include "components_fixture.h"
#include "host/png.h"
#include "host/screen.h"
#include "sys/screen.h"
#include "wlib/keys.h"
#include "zel/app/list.h"
#include "zel/app/scenetip.h"
#include "zel/app/zel_internal.h"

namespace {

using namespace comptest;

constexpr u32 K_LIST = 70, K_REFRESH = 71;
constexpr u64 ROWS = 10000, COLUMNS = 6, PROGRESS_COLUMN = 5;
constexpr i64 WIN_W = 900, WIN_H = 560, LIST_W = 860, LIST_H = 2 + 28 + 14 * 28;

// Name, kind, size, modified, owner and an empty progress column.
const std::string& table_text() {
    static std::string text;
    if (!text.empty()) return text;
    static const char* kinds[] = {"Text", "Picture", "Archive", "Sound", "Folder"};
    static const char* owners[] = {"ada", "root", "kim", "ola"};
    text = "Name\tKind\tSize\tModified\tOwner\tProgress\n";
    char line[160];
    for (u64 r = 0; r < ROWS; ++r) {
        std::snprintf(
            line, sizeof line,
            "Document %05llu with a long name.txt\t%s\t%llu KB\t2026-%02llu-%02llu %02llu:%02llu\t%s\t\n",
            static_cast<unsigned long long>(r), kinds[r % 5],
            static_cast<unsigned long long>(r * 37 % 9000 + 1), static_cast<unsigned long long>(r % 12 + 1),
            static_cast<unsigned long long>(r % 28 + 1), static_cast<unsigned long long>(r % 24),
            static_cast<unsigned long long>(r * 7 % 60), owners[r % 4]);
        text += line;
    }
    return text;
}

// "Item 0" to "Item 29", one a line: the text of the small lists.
constexpr u64 ITEM_ROWS = 30;
const std::string& item_text() {
    static std::string text;
    if (!text.empty()) return text;
    for (u64 r = 0; r < ITEM_ROWS; ++r)
        text += "Item " + std::to_string(r) + "\n";
    return text;
}

// Swatches, and every fifth row a symbol of the icon face.
const std::vector<u64>& icon_words() {
    static std::vector<u64> words;
    if (!words.empty()) return words;
    static const u64 swatches[] = {0xC0672B, 0x3E8E2E, 0x2B5FD0, 0x9C27B0};
    for (u64 r = 0; r < ROWS; ++r)
        words.push_back(r % 5 == 4 ? 1ull << 63 | 0xE010 : swatches[r % 4]);
    return words;
}

class ListWindow : public Window {
  protected:
    void TearDown() override {
        scenetip::reset();
        list::reset_shared();
        Window::TearDown();
        screen::reset();
        host::screen::set_ui_scale(1);
    }

    // The whole script at the UI scale s; the picture under the name.
    void run(i64 s, const char* picture) {
        // The scale is read once when the screen is set up: set up again.
        fresh();
        screen::reset();
        host::screen::set_ui_scale(int(s));
        ASSERT_TRUE(zel::init_once());
        painter::set_font(bridge::app_painter(), glyph::font_for_style(glyph::STYLE_SANS));
        list::reset_shared();
        scenetip::reset();
        ASSERT_TRUE(scenetip::add(K_REFRESH, "Read the folder again"));
        ASSERT_TRUE(open(
            [] {
                const u64 root = zel::content_root();
                const u64 bar = zel::add_box(root);
                zel::add_label(bar, "Downloads");
                zel::add_button(bar, "Refresh", K_REFRESH);
                list::add_node(root, 0, LIST_W, LIST_H);
                zel::add_secondary_label(root, "10,000 items");
            },
            WIN_W * s, WIN_H * s));
        ASSERT_EQ(s, i64(zel::scale()));
        zel::ListTable& t = zel::live().lists;
        t.count = 1;
        t.key[0] = K_LIST;
        t.rows[0] = ROWS;
        t.columns[0] = COLUMNS;
        t.header[0] = 1;
        t.row_height[0] = u64(zel::scale_px(28));
        t.selected[0] = zel::NONE;
        t.fitted_text[0] = 1;
        t.hover_rows[0] = 1;
        t.multi[0] = 1;
        t.drag_out[0] = 1;
        t.quiet_activation[0] = 1; // a single press selects; a double press answers the key
        t.right_aligned[0] = 1u << 2;
        t.icons[0] = icon_words().data();
        t.text_source[0] = table_text().c_str();
        const u64 widths[COLUMNS] = {300, 90, 90, 160, 70, 150};
        for (u64 c = 0; c < COLUMNS; ++c)
            t.column_width[0][c] = u64(zel::scale_px(i64(widths[c])));
        list::set_resizable_columns(0, true);
        list::set_progress(K_LIST, PROGRESS_COLUMN, 99, true);
        for (u64 r = 0; r < 64; ++r)
            list::set_row_progress(r, 0, r * 97 % 1002);
        zel::request_relayout();
        frame();
        const Box b = box_of(0, K_LIST);
        ASSERT_GT(b.w, 0);
        ASSERT_EQ(14u, list::visible_rows(0, b.h));
        const i64 top = b.y + 2 + 28 * s, rh = 28 * s, mx = b.x + 120 * s;
        auto row_y = [&](u64 v) { return top + i64(v) * rh + rh / 2; };

        // Two notches of the wheel down: six rows.
        push(wlib::CE_WHEEL, mx, row_y(3), u64(-2) & 0xFFFF);
        EXPECT_EQ(0u, frame());
        EXPECT_EQ(6u, t.top_row[0]);

        // A click selects row 8 (view row 2); Shift+Down marks 8 and 9.
        advance_ms(2000);
        click(mx, row_y(2));
        EXPECT_EQ(0u, frame());
        EXPECT_EQ(8u, t.selected[0]);
        zel::focus_key(K_LIST);
        for (char c : std::string("\x1b[1;2B"))
            wlib::inject_key(u64(std::uint8_t(c)));
        EXPECT_EQ(0u, frame());
        EXPECT_EQ(9u, t.selected[0]);
        EXPECT_TRUE(list::marked(0, 8) && list::marked(0, 9) && !list::marked(0, 10));

        // A double press on row 13 answers the list's key.
        advance_ms(1500);
        click(mx, row_y(7));
        EXPECT_EQ(0u, frame());
        advance_ms(300);
        click(mx, row_y(7));
        EXPECT_EQ(K_LIST, frame());
        EXPECT_STREQ("Document 00013 with a long name.txt", list::cell_text(0, t.selected[0], 0));

        // Dragging row 11 out: within the row nothing, on the next row the
        // drag-out once, then nothing until the button comes up.
        advance_ms(1500);
        press(mx, row_y(5));
        EXPECT_EQ(0u, frame());
        move(mx + 30, row_y(5) + 3, 1);
        EXPECT_EQ(0u, frame());
        move(mx + 30, row_y(6), 1);
        EXPECT_EQ(list::RESULT_DRAG_OUT, frame());
        EXPECT_EQ(K_LIST, t.drag_source_key);
        EXPECT_EQ(11u, t.drag_source_row);
        move(mx + 30, row_y(8), 1);
        EXPECT_EQ(0u, frame());
        release(mx + 30, row_y(8));
        frame();

        // Marks back on 8..9 for the picture: a press on 8, Shift+Down.
        advance_ms(1500);
        click(mx, row_y(2));
        frame();
        zel::focus_key(K_LIST);
        for (char c : std::string("\x1b[1;2B"))
            wlib::inject_key(u64(std::uint8_t(c)));
        frame();
        EXPECT_TRUE(list::marked(0, 8) && list::marked(0, 9));

        // The tooltip of the Refresh button after 450 ms (a frame runs for
        // the window's events: the pointer moves within the button).
        const Box refresh = box_of(0, K_REFRESH);
        move(refresh.cx(), refresh.cy());
        frame();
        advance_ms(449);
        move(refresh.cx(), refresh.cy());
        frame();
        EXPECT_FALSE(scenetip::shown());
        advance_ms(1);
        move(refresh.cx(), refresh.cy());
        frame();
        ASSERT_TRUE(scenetip::shown());
        frame();

        const std::string path = std::string(TEST_BINARY_DIR) + "/" + picture;
        EXPECT_TRUE(host::png::write(path.c_str(), zel::surface_pixels(), int(app::width()),
                                     int(app::height()), int(app::width())));

        // A few pixels: the header band, a marked row, a progress bar, the
        // tooltip's card below and right of the pointer.
        EXPECT_EQ(role_rgb(palette::control_bg), px(b.x + 600 * s, b.y + 4 * s));
        EXPECT_EQ(role_rgb(palette::selection_bg), px(b.x + 480 * s, top + 2 * rh + 3 * s));
        EXPECT_EQ(role_rgb(palette::input_bg), px(b.x + 480 * s, top + 4 * rh + 3 * s));
        const i64 bar_x = b.x + (300 + 90 + 90 + 160 + 70 + 10) * s;
        bool bar = false; // row 6 shows 6 * 97 = 582 per mille
        for (i64 y = top; y < top + rh; ++y)
            bar = bar || px(bar_x + 2 * s, y) == role_rgb(palette::accent);
        EXPECT_TRUE(bar);
        EXPECT_EQ(role_rgb(palette::card_bg),
                  px(refresh.cx() + 12 * s + 4 * s, refresh.cy() + 22 * s + 3 * s));
    }
};

// A list beside a button, driven only by clicks and keys: a press on a
// row gives the list the keyboard focus (also when the program had given
// it the focus before), Tab from the button reaches it, and the list's
// keys then move the selection and Enter answers its key.
TEST_F(ListWindow, PressesAndTabGiveTheListTheKeys) {
    constexpr u32 K_OK = 72;
    constexpr u64 SHOWN = 8;
    ASSERT_TRUE(open(
        [] {
            const u64 root = zel::content_root();
            zel::add_button(root, "OK", K_OK);
            list::add_node(root, 0, 300, 2 + i64(SHOWN) * 28);
        },
        400, 400));
    zel::ListTable& t = zel::live().lists;
    t.count = 1;
    t.key[0] = K_LIST;
    t.rows[0] = ITEM_ROWS;
    t.headerless_text[0] = 1;
    t.fitted_text[0] = 1;
    t.row_height[0] = 28;
    t.selected[0] = zel::NONE;
    t.text_source[0] = item_text().c_str();
    zel::request_relayout();
    frame();
    const Box b = box_of(0, K_LIST), ok = box_of(0, K_OK);
    ASSERT_EQ(SHOWN, list::visible_rows(0, b.h));
    auto row_y = [&](u64 v) { return b.y + 2 + i64(v) * 28 + 14; };

    // The program focuses the list; a press on row 3 keeps the focus there
    // and selects the row: a single press activates nothing.
    zel::focus_key(K_LIST);
    click(b.x + 40, row_y(3));
    EXPECT_EQ(0u, frame());
    EXPECT_EQ(3u, t.selected[0]);
    EXPECT_EQ(K_LIST, zel::focused_key());
    key(wlib::KEY_DOWN);
    EXPECT_EQ(0u, frame());
    EXPECT_EQ(4u, t.selected[0]);

    // Focus on the button, then Tab: the list takes the keys again.
    t.quiet_activation[0] = 1;
    click(ok.cx(), ok.cy());
    EXPECT_EQ(K_OK, frame());
    ASSERT_EQ(K_OK, zel::focused_key());
    key(wlib::KEY_TAB);
    frame();
    EXPECT_EQ(K_LIST, zel::focused_key());
    struct Step {
        u64 key, selected, top;
    };
    const Step steps[] = {{wlib::KEY_END, 29, 22}, {wlib::KEY_HOME, 0, 0},    {wlib::KEY_PAGE_DOWN, 8, 1},
                          {wlib::KEY_UP, 7, 1},    {wlib::KEY_PAGE_UP, 0, 0}, {wlib::KEY_DOWN, 1, 0}};
    for (const Step& st : steps) {
        key(st.key);
        EXPECT_EQ(0u, frame()) << st.key;
        EXPECT_EQ(st.selected, t.selected[0]) << st.key;
        EXPECT_EQ(st.top, t.top_row[0]) << st.key;
    }
    key(wlib::KEY_ENTER);
    EXPECT_EQ(K_LIST, frame());
    EXPECT_EQ(1u, t.selected[0]);

    // A press on another row with quiet activation: the focus stays, no key.
    advance_ms(1500);
    click(b.x + 40, row_y(5));
    EXPECT_EQ(0u, frame());
    EXPECT_EQ(5u, t.selected[0]);
    EXPECT_EQ(K_LIST, zel::focused_key());
}

// A list is a scene element, but what a pointer press on it reports is
// the list's own rule: the key only for a double press or a press on a
// list that activates on press; a single press on a row, a press on the
// scroll bar and one below the last row report nothing, whether or not
// the list is quiet. Keys still answer through the list (Enter).
TEST_F(ListWindow, OnlyTheListsOwnRulesAnswerAPointerPress) {
    constexpr u64 SHOWN = 8;
    ASSERT_TRUE(open(
        [] {
            list::add_node(zel::content_root(), 0, 300, 2 + i64(SHOWN) * 28);
            list::add_node(zel::content_root(), 1, 300, 2 + i64(SHOWN) * 28);
        },
        400, 600));
    constexpr u32 K_SHORT = 73;
    zel::ListTable& t = zel::live().lists;
    t.count = 2;
    t.key[0] = K_LIST;
    t.key[1] = K_SHORT;
    t.rows[0] = ITEM_ROWS; // scrollable: a scroll bar at the right
    t.rows[1] = 3;         // rows end above the node's bottom
    for (u64 l = 0; l < 2; ++l) {
        t.headerless_text[l] = 1;
        t.fitted_text[l] = 1;
        t.row_height[l] = 28;
        t.selected[l] = zel::NONE;
        t.text_source[l] = item_text().c_str();
    }
    zel::request_relayout();
    frame();
    const Box boxes[2] = {box_of(0, K_LIST), box_of(0, K_SHORT)};
    ASSERT_TRUE(boxes[0].w > 0 && boxes[1].w > 0);
    struct Case {
        const char* name;
        u64 list, view_row;
        bool on_bar, activate_on_press, quiet, twice;
        u64 result, selected;
    };
    const Case cases[] = {
        {"a single press on a row", 0, 3, false, false, false, false, 0, 3},
        {"a single press, quiet", 0, 4, false, false, true, false, 0, 4},
        {"a press on the scroll bar", 0, 6, true, false, false, false, 0, zel::NONE},
        {"a press below the last row", 1, 5, false, false, false, false, 0, zel::NONE},
        {"a double press", 0, 2, false, false, false, true, K_LIST, 2},
        {"a double press, quiet", 0, 2, false, false, true, true, K_LIST, 2},
        {"a press with activate on press", 1, 1, false, true, true, false, K_SHORT, 1},
        {"a press below the rows, activate on press", 1, 5, false, true, false, false, 0, zel::NONE},
    };
    for (const Case& c : cases) {
        const Box& bx = boxes[c.list];
        const i64 x = c.on_bar ? bx.x + bx.w - 4 : bx.x + 40, y = bx.y + 2 + i64(c.view_row) * 28 + 14;
        t.activate_on_press[c.list] = c.activate_on_press;
        t.quiet_activation[c.list] = c.quiet;
        t.selected[c.list] = zel::NONE;
        t.top_row[c.list] = 0;
        advance_ms(1500); // no double press with the case before
        click(x, y);
        if (c.twice) {
            EXPECT_EQ(0u, frame()) << c.name;
            advance_ms(300);
            click(x, y);
        }
        EXPECT_EQ(c.result, frame()) << c.name;
        EXPECT_EQ(c.selected, t.selected[c.list]) << c.name;
        t.activate_on_press[c.list] = 0;
    }
    // Keys: Enter on the focused list answers its key.
    zel::focus_key(K_LIST);
    key(wlib::KEY_ENTER);
    EXPECT_EQ(K_LIST, frame());
}

TEST_F(ListWindow, ScaleOne) {
    run(1, "components-list.png");
}

TEST_F(ListWindow, ScaleTwo) {
    run(2, "components-list-2x.png");
}

} // namespace
