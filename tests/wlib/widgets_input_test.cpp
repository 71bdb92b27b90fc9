// What presses, releases, drags and keys do to the widget kinds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../support/typed_chars.h"
#include "widgets_fixture.h"

namespace {

using namespace wlibtest;

class KindInput : public Form {
  protected:
    static void advance_ticks(u64 ticks) { host::clock::advance_ns(i64(ticks) * 10'000'000); }
};

constexpr u64 ADVANCE = 9; // the synthetic UI font's advance
// Key codes: Space, Backspace and the control bytes of Ctrl+A, C, V and X.
constexpr u64 SPACE = 32, BACKSPACE = 8, CTRL_A = 1, CTRL_C = 3, CTRL_V = 22, CTRL_X = 24;

TEST_F(KindInput, ButtonClicksOnlyWhenReleasedOverIt) {
    open();
    u64 b = make(wlib::K_BUTTON, "OK", 10, 10, 80, 30);
    press(20, 20);
    EXPECT_TRUE(get(b, wlib::D_FLAGS) & wlib::F_PRESSED);
    EXPECT_EQ(b, wlib::pressed_widget());
    expect_no_result();
    release(300, 300); // moved off
    EXPECT_FALSE(get(b, wlib::D_FLAGS) & wlib::F_PRESSED);
    expect_no_result();
    press(20, 20);
    release(25, 25);
    expect_result(b, wlib::RESULT_CLICKED, 0);
    for (u64 k : {u64(wlib::KEY_ENTER), SPACE}) {
        key(k);
        expect_result(b, wlib::RESULT_CLICKED, 0);
    }
    key('x');
    expect_no_result();
    EXPECT_EQ(wlib::NO_KIND_SHAPE, wlib::kind_cursor(b, 20, 0));
}

TEST_F(KindInput, CheckBoxChoiceTileMenuBarAndTabs) {
    open();
    u64 c = make(wlib::K_CHECK, "Wi-Fi", 10, 10, 100, 24);
    u64 ch = make(wlib::K_CHOICE, "One\nTwo", 10, 40, 100, 24);
    u64 tile = make(wlib::K_TILE, nullptr, 10, 70, 100, 50);
    u64 bar = make(wlib::K_MENU_BAR, "a\nb\nc\nd\ne\nf\ng\nh\ni", 10, 130, 500, 24); // 9 titles
    u64 tabs = make(wlib::K_TABS, "abcd\nabcd\nabcd", 10, 160, 400, 30);
    press(15, 15);
    expect_result(c, wlib::RESULT_TOGGLED, 1);
    key(SPACE);
    expect_result(c, wlib::RESULT_TOGGLED, 0);
    press(15, 45);
    expect_result(ch, wlib::RESULT_CHOICE, 4096);
    key(wlib::KEY_ENTER);
    expect_result(ch, wlib::RESULT_CHOICE, 4096);
    press(15, 75);
    expect_result(tile, wlib::RESULT_TILE, 0);
    EXPECT_EQ(u64(screen::CURSOR_HAND), wlib::kind_cursor(tile, 15, 0));
    // Menu-bar titles are their width + 16 from x + 4: "c" spans 14 + 2 x 25.
    const u64 title = ADVANCE + 16;
    press(14 + 2 * title + 1, 131);
    expect_result(bar, wlib::RESULT_MENU, 4096 + 2);
    EXPECT_EQ(3u, get(bar, wlib::D_VALUE));
    press(14 + 8 * title + 1, 131); // the ninth title is not shown
    expect_no_result();
    // Tabs: a press on another tab selects it; arrows move along.
    press(10 + 56 + 5, 165);
    expect_result(tabs, wlib::RESULT_TAB, 1);
    press(10 + 56 + 5, 165); // the selected one again: nothing
    expect_no_result();
    key(wlib::KEY_RIGHT);
    expect_result(tabs, wlib::RESULT_TAB, 2);
    key(wlib::KEY_RIGHT); // no fourth tab
    expect_no_result();
    key(wlib::KEY_LEFT);
    expect_result(tabs, wlib::RESULT_TAB, 1);
    set(tabs, wlib::D_FLAGS, get(tabs, wlib::D_FLAGS) | wlib::F_DISABLED);
    EXPECT_EQ(wlib::NO_KIND_SHAPE, wlib::kind_cursor(tabs, 20, 0));
}

TEST_F(KindInput, DoubleClickWithinAHundredTicks) {
    open();
    const u64 rh = wlib::row_height();
    u64 l = make(wlib::K_LIST, "a\nb\nc\nd\ne", 10, 10, 200, 5 * rh + 4);
    set(l, wlib::D_ROWS, 5);
    advance_ticks(1000);
    const u64 row1 = 12 + rh + 1, row2 = 12 + 2 * rh + 1;
    auto click = [&](u64 y) { press(20, y); };
    click(row1);
    expect_no_result();
    EXPECT_EQ(1u, get(l, wlib::D_VALUE));
    advance_ticks(99);
    click(row1);
    expect_result(l, wlib::RESULT_ROW, 1);
    advance_ticks(10);
    click(row1); // the second click of a double does not start a third
    expect_no_result();
    advance_ticks(100);
    click(row1); // exactly 100 ticks later: no double click
    expect_no_result();
    advance_ticks(5);
    click(row2); // another row
    expect_no_result();
    // The secondary button reports its row at once.
    press(20, row1, wm::PTR_SECONDARY);
    expect_result(l, wlib::RESULT_ROW_SECONDARY, 1);
    // With the single-click flag every press activates.
    flag(l, wlib::F_SINGLE_CLICK);
    click(row2);
    expect_result(l, wlib::RESULT_ROW, 2);
    EXPECT_EQ(u64(screen::CURSOR_HAND), wlib::kind_cursor(l, 20, 0));
}

TEST_F(KindInput, ListKeysAndScrolling) {
    open();
    const u64 rh = wlib::row_height();
    u64 l = make(wlib::K_LIST, "a\nb\nc\nd\ne", 10, 10, 200, 3 * rh + 4);
    set(l, wlib::D_ROWS, 5);
    wlib::set_focus(l);
    set(l, wlib::D_VALUE, 3);
    key(wlib::KEY_PAGE_DOWN);
    EXPECT_EQ(4u, get(l, wlib::D_VALUE));
    EXPECT_EQ(2u, get(l, wlib::D_FIRST_ROW)); // scrolled into view: 3 rows show
    key(wlib::KEY_DOWN);                      // at the end: nothing
    EXPECT_EQ(4u, get(l, wlib::D_VALUE));
    key(wlib::KEY_HOME);
    EXPECT_EQ(0u, get(l, wlib::D_VALUE));
    EXPECT_EQ(0u, get(l, wlib::D_FIRST_ROW));
    key(wlib::KEY_UP);
    EXPECT_EQ(0u, get(l, wlib::D_VALUE));
    key(wlib::KEY_END);
    EXPECT_EQ(4u, get(l, wlib::D_VALUE));
    key(wlib::KEY_PAGE_UP);
    EXPECT_EQ(0u, get(l, wlib::D_VALUE));
    key(wlib::KEY_ENTER);
    expect_result(l, wlib::RESULT_ROW, 0);
    // A hundred rows: Page Down from 95 stops at 99.
    set(l, wlib::D_ROWS, 100);
    set(l, wlib::D_VALUE, 95);
    key(wlib::KEY_PAGE_DOWN);
    EXPECT_EQ(99u, get(l, wlib::D_VALUE));
    EXPECT_EQ(97u, get(l, wlib::D_FIRST_ROW));
    // An empty list ignores keys.
    set(l, wlib::D_ROWS, 0);
    key(wlib::KEY_DOWN);
    EXPECT_EQ(99u, get(l, wlib::D_VALUE));

    // The scrollbar zone: rows x (y - top) / h, at most rows - visible.
    set(l, wlib::D_ROWS, 100);
    const u64 h = get(l, wlib::D_H);
    press(10 + 200 - 16, 10 + h / 2);
    EXPECT_EQ(100 * (h / 2) / h, get(l, wlib::D_FIRST_ROW));
    press(10 + 200 - 1, 10 + h - 1);
    EXPECT_EQ(97u, get(l, wlib::D_FIRST_ROW));
    // A list of height 0 is never pressed into dividing by it.
    set(l, wlib::D_H, 0);
    wlib::kind_press(win_, l, 10 + 199, 10, wm::PTR_PRIMARY);
    EXPECT_EQ(97u, get(l, wlib::D_FIRST_ROW));
}

TEST_F(KindInput, SelectionBitsByPressAndDrag) {
    open();
    const u64 rh = wlib::row_height();
    std::uint8_t bits[2] = {};
    u64 l = make(wlib::K_LIST, "0\n1\n2\n3\n4\n5\n6\n7\n8\n9", 10, 10, 200, 10 * rh + 4);
    set(l, wlib::D_ROWS, 10);
    set(l, wlib::D_SEL_BITS, reinterpret_cast<u64>(bits));
    set(l, wlib::D_SEL_SIZE, 10);
    auto row_y = [&](u64 r) { return 12 + r * rh + 1; };
    press(20, row_y(7));
    EXPECT_EQ(0x80, bits[0]);
    EXPECT_EQ(7u, wlib::sel_anchor(l));
    press(20, row_y(3), wm::PTR_PRIMARY | wm::PTR_SHIFT);
    EXPECT_EQ(0xF8, bits[0]); // rows 3 to 7 exactly
    EXPECT_EQ(0, bits[1]);
    press(20, row_y(5), wm::PTR_PRIMARY | wm::PTR_CTRL);
    EXPECT_FALSE(wlib::sel_test(l, 5));
    EXPECT_EQ(5u, get(l, wlib::D_VALUE)); // still current, so still painted selected
    release(20, row_y(5));
    // Dragging over rows extends from the anchor while drag and drop is off.
    press(20, row_y(2));
    drag_to(20, row_y(4));
    EXPECT_EQ(0x1C, bits[0]);
    EXPECT_EQ(4u, get(l, wlib::D_VALUE));
    expect_no_result();
    release(20, row_y(4));
    // Nothing beyond the bit set's size is touched.
    set(l, wlib::D_SEL_SIZE, 4);
    wlib::sel_set_anchor(l, 2);
    wlib::sel_range(l, 9);
    EXPECT_EQ(0x0C, bits[0]);
    EXPECT_EQ(0, bits[1]);
}

TEST_F(KindInput, DragGhostAndDrop) {
    open();
    const u64 rh = wlib::row_height();
    std::uint8_t bits[1] = {};
    u64 l = make(wlib::K_LIST, "alpha\nbeta\ngamma", 10, 10, 200, 5 * rh + 4);
    set(l, wlib::D_ROWS, 3);
    set(l, wlib::D_SEL_BITS, reinterpret_cast<u64>(bits));
    set(l, wlib::D_SEL_SIZE, 3);
    u64 target = make(wlib::K_TABLE, "H\nx\ny", 300, 10, 200, 5 * rh + 4);
    set(target, wlib::D_ROWS, 3);
    u64 button = make(wlib::K_BUTTON, "OK", 300, 300, 80, 30);
    auto row_y = [&](u64 r) { return 12 + r * rh + 1; };
    const u64 table_row1 = 10 + rh + 5 + rh + 1;
    EXPECT_FALSE(wlib::drag_and_drop()); // off unless turned on

    wlib::set_drag_and_drop(true);
    press(20, row_y(0));
    drag_to(20, row_y(1));
    expect_result(l, wlib::RESULT_DRAG, 0);
    const u64 ghost = wlib::ghost_window();
    ASSERT_LT(ghost, wlib::MAXWIN);
    const u64 gid = wlib::window_server_id(ghost);
    ws::Info info = ws::info(gid);
    const u64 wx = wlib::win_get(win_, wlib::W_X), wy = wlib::win_get(win_, wlib::W_Y);
    EXPECT_EQ(int(wx + 20 + 14), info.x);
    EXPECT_EQ(int(wy + row_y(1) + 14), info.y);
    EXPECT_EQ(int(wlib::ghost_width("alpha")), info.w);
    EXPECT_EQ(int(rh + 8), info.h);
    EXPECT_FALSE(info.frame);
    EXPECT_EQ(int(wm::LAYER_GHOST), info.layer);
    EXPECT_FALSE(info.surface);
    EXPECT_EQ(win_, wlib::current_window()); // new widgets still go into the form
    EXPECT_EQ(0u, bits[0] & 0x02);           // dragging rows out leaves the selection
    // The ghost follows; the table under the pointer becomes the target.
    drag_to(320, table_row1);
    info = ws::info(gid);
    EXPECT_EQ(int(wx + 320 + 14), info.x);
    EXPECT_EQ(target, wlib::drop_highlight());
    drag_to(310, 310);
    EXPECT_EQ(wlib::MAXWD, wlib::drop_highlight()); // a button is no target
    drag_to(320, table_row1);
    // Released without a system drag: no drop; the ghost is gone.
    release(320, table_row1);
    expect_no_result();
    EXPECT_EQ(wlib::MAXWIN, wlib::ghost_window());
    EXPECT_EQ(wlib::MAXWD, wlib::drop_highlight());
    EXPECT_FALSE(ws::info(gid).exists);

    // During a system drag a release over a widget drops on it.
    host::drag::set_active(true);
    press(20, row_y(0));
    drag_to(20, row_y(2));
    drag_to(320, table_row1);
    release(320, table_row1);
    expect_result(target, wlib::RESULT_DROP, 1); // the table's row under the drop
    EXPECT_EQ(320u, wlib::drop_x());
    EXPECT_EQ(table_row1, wlib::drop_y());
    EXPECT_EQ(wlib::MAXWD, wlib::pressed_widget());
    release(310, 310);
    expect_result(button, wlib::RESULT_DROP, wlib::MAXWD);
    release(590, 390); // over no widget: no drop
    expect_no_result();
    EXPECT_EQ(2u, wlib::drops_reported());
    EXPECT_EQ(2u, wlib::drags_started());

    // With the switch off nothing of this happens.
    wlib::set_drag_and_drop(false);
    release(320, table_row1);
    expect_no_result();
}

TEST_F(KindInput, SliderPointerAndKeys) {
    open();
    u64 s = make(wlib::K_SLIDER, nullptr, 10, 10, 200, 30);
    set(s, wlib::D_SLIDER_MIN, u64(-50));
    set(s, wlib::D_SLIDER_MAX, 500);
    set(s, wlib::D_SLIDER_STEP, 30);
    press(205, 20);
    expect_result(s, wlib::RESULT_SLIDER, 500);
    EXPECT_TRUE(get(s, wlib::D_FLAGS) & wlib::F_PRESSED);
    drag_to(5, 20);
    expect_result(s, wlib::RESULT_SLIDER, u64(-50));
    drag_to(5, 25); // unchanged, still posted
    expect_result(s, wlib::RESULT_SLIDER, u64(-50));
    release(5, 25);
    expect_result(s, wlib::RESULT_SLIDER, u64(-50));
    EXPECT_FALSE(get(s, wlib::D_FLAGS) & wlib::F_PRESSED);
    // Keys step within 0..100 whatever the slider's own ends.
    wlib::set_focus(s);
    struct Case {
        u64 from, key, want;
    } cases[] = {
        {u64(-50), wlib::KEY_DOWN, 0}, {90, wlib::KEY_UP, 100}, {90, wlib::KEY_RIGHT, 100},
        {400, wlib::KEY_LEFT, 100},    {20, wlib::KEY_LEFT, 0}, {50, wlib::KEY_HOME, 0},
        {50, wlib::KEY_END, 100},      {40, wlib::KEY_UP, 70},
    };
    for (const Case& c : cases) {
        set(s, wlib::D_VALUE, c.from);
        key(c.key);
        EXPECT_EQ(c.want, get(s, wlib::D_VALUE)) << i64(c.from) << " " << c.key;
        expect_result(s, wlib::RESULT_SLIDER, c.want);
    }
    set(s, wlib::D_VALUE, 100);
    key(wlib::KEY_END); // no change: no result
    expect_no_result();
}

TEST_F(KindInput, ImageViewSelectsAndPans) {
    open();
    std::vector<u32> px(100 * 100, 0xFF808080u);
    u64 v = make(wlib::K_IMAGE, nullptr, 0, 0, 100, 100);
    set(v, wlib::D_IMAGE_PIXELS, reinterpret_cast<u64>(px.data()));
    set(v, wlib::D_IMAGE_W, 100);
    set(v, wlib::D_IMAGE_H, 100);
    set(v, wlib::D_IMAGE_ZOOM, 100);
    set(v, wlib::D_IMAGE_MODE, wlib::IMAGE_MODE_SELECT);
    auto sel = [] {
        return std::vector<u64>{wlib::image_sel_x0(), wlib::image_sel_y0(), wlib::image_sel_x1(),
                                wlib::image_sel_y1()};
    };
    press(70, 60);
    drag_to(20, 30);
    release(20, 30);
    expect_result(v, wlib::RESULT_IMAGE, 0);
    auto backwards = sel();
    press(20, 30);
    drag_to(70, 60);
    EXPECT_EQ(backwards, sel());
    EXPECT_EQ((std::vector<u64>{20, 30, 70, 60}), sel());
    release(70, 60);
    // Panning follows the pointer's movement.
    set(v, wlib::D_IMAGE_MODE, 0);
    press(50, 50);
    drag_to(40, 45);
    drag_to(30, 47);
    EXPECT_EQ(u64(-20), get(v, wlib::D_IMAGE_PAN_X));
    EXPECT_EQ(u64(-3), get(v, wlib::D_IMAGE_PAN_Y));
    release(30, 47);
    paint(); // the selection outline and the panned image
}

TEST_F(KindInput, TextFieldEditing) {
    open();
    char text[8] = "";
    u64 f = make(wlib::K_TEXT_FIELD, text, 10, 10, 200, 30);
    set(f, wlib::D_CAPACITY, sizeof text);
    wlib::set_focus(f);
    for (char c : std::string("hello"))
        key(u64(std::uint8_t(c)));
    EXPECT_STREQ("hello", text);
    EXPECT_EQ(5u, get(f, wlib::D_CARET));
    key('!');
    key('?');
    key('#'); // the capacity holds 7 bytes: refused
    EXPECT_STREQ("hello!?", text);
    key(BACKSPACE);
    key(wlib::KEY_HOME);
    key(wlib::KEY_DELETE);
    EXPECT_STREQ("ello!", text);
    key(wlib::KEY_END);
    key(wlib::KEY_LEFT);
    EXPECT_EQ(4u, get(f, wlib::D_CARET));
    key(wlib::KEY_ENTER);
    expect_result(f, wlib::RESULT_ENTER, 0);
    key(0x1B); // not a text byte: nothing
    EXPECT_STREQ("ello!", text);

    // Select all, copy and cut through the clipboard; paste keeps the text
    // bytes of whole characters that fit.
    key(CTRL_A);
    key(CTRL_C);
    EXPECT_EQ("ello!", host::clipboard::small());
    key(CTRL_X);
    EXPECT_STREQ("", text);
    host::clipboard::set_small("ab\ncd");
    key(CTRL_V);
    EXPECT_STREQ("abcd", text);
    host::clipboard::set_small("\xC3\xA9\xC3\xA9\xFF");
    key(CTRL_V); // room for 3 bytes: one whole é, the stray byte dropped
    EXPECT_STREQ("abcd\xC3\xA9", text);
    EXPECT_EQ(6u, get(f, wlib::D_CARET));
    key(wlib::KEY_LEFT); // a whole character
    EXPECT_EQ(4u, get(f, wlib::D_CARET));

    // A press places caret and anchor; dragging selects.
    press(10 + wlib::text_inset() + 2 * ADVANCE + 2, 20);
    EXPECT_EQ(2u, get(f, wlib::D_CARET));
    EXPECT_EQ(2u, get(f, wlib::D_ANCHOR));
    drag_to(10 + wlib::text_inset() + 4 * ADVANCE + 3, 20);
    EXPECT_EQ(4u, get(f, wlib::D_CARET));
    EXPECT_EQ(2u, get(f, wlib::D_ANCHOR));
    drag_to(400, 20);
    EXPECT_EQ(6u, get(f, wlib::D_CARET)); // the end
    release(400, 20);
    EXPECT_EQ(u64(screen::CURSOR_TEXT), wlib::kind_cursor(f, 20, 0));
}

// Keys come one byte at a time: a character goes in whole when it fits,
// and not at all (no lone lead byte) when it does not.
TEST_F(KindInput, TypedCharactersGoInWholeOrNotAtAll) {
    open();
    char text[16] = {};
    const u64 f = make(wlib::K_TEXT_FIELD, text, 10, 10, 200, 30);
    wlib::set_focus(f);
    auto start = [&](const char* with, u64 room) {
        std::memset(text, 0, sizeof text);
        std::strcpy(text, with);
        set(f, wlib::D_CAPACITY, std::strlen(with) + room + 1); // the NUL's byte
        set(f, wlib::D_CARET, std::strlen(with));
        set(f, wlib::D_ANCHOR, std::strlen(with));
        key(wlib::KEY_END); // no character in part is left from before
    };
    for (const testsupport::TypedChar& c : testsupport::typed_chars())
        for (u64 room = 0; room <= testsupport::TYPED_ROOM_MAX; ++room) {
            SCOPED_TRACE(std::string(c.name) + ", room " + std::to_string(room));
            start(testsupport::TYPED_BEFORE, room);
            for (char b : c.bytes)
                key(std::uint8_t(b));
            EXPECT_EQ(testsupport::typed_want(c, room), std::string(text));
            EXPECT_EQ(std::strlen(text), get(f, wlib::D_CARET));
        }
    for (const testsupport::TypedRun& r : testsupport::typed_runs()) {
        SCOPED_TRACE(r.name);
        start("", 8);
        for (u64 k : r.keys)
            key(k);
        EXPECT_EQ(r.want, std::string(text));
    }
    // A key that is no byte of text ends a character typed in part.
    start("ab", 8);
    for (u64 k : {u64(0xE2), u64(wlib::KEY_LEFT), u64(0x82), u64(0xAC)})
        key(k);
    EXPECT_STREQ("ab", text);
}

TEST_F(KindInput, SecretFieldsNeverReachTheClipboard) {
    open();
    char text[16] = "hunter2";
    u64 f = make(wlib::K_TEXT_FIELD, text, 10, 10, 200, 30);
    set(f, wlib::D_CAPACITY, sizeof text);
    wlib::set_focus(f);
    host::clipboard::set_small("before");
    struct Case {
        u64 flags;
        const char* name;
    } cases[] = {
        {wlib::F_SECRET, "secret"}, {wlib::F_MASKED, "masked"}, {wlib::F_SECRET | wlib::F_MASKED, "both"}};
    for (const Case& c : cases) {
        set(f, wlib::D_FLAGS, wlib::F_FOCUSABLE | c.flags);
        key(CTRL_A);
        key(CTRL_C);
        key(CTRL_X);
        EXPECT_EQ("before", host::clipboard::small()) << c.name;
        EXPECT_STREQ("hunter2", text) << c.name; // nothing was cut either
    }
    // The reveal button flips the mask and takes no caret.
    set(f, wlib::D_FLAGS, wlib::F_FOCUSABLE | wlib::F_SECRET | wlib::F_MASKED);
    set(f, wlib::D_CARET, 3);
    press(10 + 200 - 5, 20);
    EXPECT_TRUE(wlib::field_revealed(f));
    EXPECT_EQ(3u, get(f, wlib::D_CARET));
    EXPECT_EQ(u64(screen::CURSOR_HAND), wlib::kind_cursor(f, 10 + 200 - 5, 0));
    press(10 + 200 - 5, 20);
    EXPECT_FALSE(wlib::field_revealed(f));
    // Without an editor installed the keys change nothing.
    wlib::set_field_editor(nullptr);
    key('z');
    EXPECT_STREQ("hunter2", text);
}

} // namespace
