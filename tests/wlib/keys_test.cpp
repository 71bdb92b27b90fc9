// Key decoding, key routing and focus traversal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_fixture.h"
#include "sys/wm.h"

namespace {

using namespace wlibtest;
using Keys = Core;

// The keys a byte string decodes to, each with the modifier it left.
struct Decoded {
    u64 key, modifier;
    bool operator==(const Decoded&) const = default;
};
std::vector<Decoded> decode(const std::string& bytes) {
    std::vector<Decoded> out;
    for (unsigned char b : bytes)
        if (u64 k = wlib::key_decode(b)) out.push_back({k, wlib::key_modifier()});
    return out;
}

TEST_F(Keys, DecoderTable) {
    const std::string E = "\x1b";
    struct Case {
        std::string bytes;
        std::vector<Decoded> keys;
    } cases[] = {
        {"a", {{'a', 0}}},
        {"\x01\x03\x16\x18", {{1, 0}, {3, 0}, {22, 0}, {24, 0}}},
        {"\x08\x7f\t", {{8, 0}, {127, 0}, {9, 0}}},
        {"\r\n", {{13, 0}, {13, 0}}},
        {"\x0e", {{wlib::KEY_UP, 0}}},
        {"\xc3\xa9", {{0xc3, 0}, {0xa9, 0}}},
        {"\x02", {{2, 0}}}, // other control bytes pass through
        {E + "[A" + E + "[B" + E + "[C" + E + "[D",
         {{wlib::KEY_UP, 0}, {wlib::KEY_DOWN, 0}, {wlib::KEY_RIGHT, 0}, {wlib::KEY_LEFT, 0}}},
        {E + "[H" + E + "[1~" + E + "[F" + E + "[4~",
         {{wlib::KEY_HOME, 0}, {wlib::KEY_HOME, 0}, {wlib::KEY_END, 0}, {wlib::KEY_END, 0}}},
        {E + "[5~" + E + "[6~" + E + "[3~" + E + "[Z",
         {{wlib::KEY_PAGE_UP, 0}, {wlib::KEY_PAGE_DOWN, 0}, {wlib::KEY_DELETE, 0}, {wlib::KEY_BACK_TAB, 0}}},
        {E + "[3;2~", {{wlib::KEY_SHIFT_DELETE, 2}}},
        {E + "[11~" + E + "[15~" + E + "[17~" + E + "[21~", {{272, 0}, {276, 0}, {277, 0}, {281, 0}}},
        {E + "[20;3~" + E + "[21;3~" + E + "[27;3~" + E + "[22;3~" + E + "[80;3~",
         {{289, 3}, {290, 3}, {288, 3}, {291, 3}, {292, 3}}},
        {E + "[30;5~" + E + "[31;5~", {{304, 5}, {305, 5}}},
        {E + "[20;5~", {{280, 5}}}, // F9 with Ctrl is plain F9
        // Right with Shift, then Delete with no modifier.
        {E + "[1;2C" + E + "[3~", {{wlib::KEY_RIGHT, 2}, {wlib::KEY_DELETE, 0}}},
        {E + "[1;5C", {{wlib::KEY_RIGHT, 5}}},
        {E + "x", {{27, 0}}},                         // the x is consumed
        {E + E + "[A", {{27, 0}, {wlib::KEY_UP, 0}}}, // the second ESC starts the sequence
        {E + "[16~" + E + "[7~" + E + "[Q" + E + "[99999999999999999999~", {}},
        {E + "[16~a", {{'a', 0}}}, // back to ground after nothing
    };
    for (const Case& c : cases) {
        wlib::keys_reset();
        EXPECT_EQ(c.keys, decode(c.bytes)) << testing::PrintToString(c.bytes);
    }
}

TEST_F(Keys, ShiftAndCtrlFollowTheLastKey) {
    struct Case {
        std::string bytes;
        bool shift, ctrl;
    } cases[] = {
        {"\x1b[1;2A", true, false},  {"\x1b[1;5A", false, true}, {"\x1b[1;6A", true, true},
        {"\x1b[1;3A", false, false}, {"\x1b[1;8A", true, true},  {"\x1b[1;6Ax", false, false},
    };
    for (const Case& c : cases) {
        wlib::keys_reset();
        decode(c.bytes);
        EXPECT_EQ(c.shift, wlib::key_shift_held()) << c.bytes.substr(1);
        EXPECT_EQ(c.ctrl, wlib::key_ctrl_held()) << c.bytes.substr(1);
    }
}

TEST_F(Keys, TextBytes) {
    EXPECT_FALSE(wlib::is_text_byte(31));
    EXPECT_TRUE(wlib::is_text_byte(32));
    EXPECT_TRUE(wlib::is_text_byte(126));
    EXPECT_FALSE(wlib::is_text_byte(127));
    EXPECT_TRUE(wlib::is_text_byte(255));
    EXPECT_FALSE(wlib::is_text_byte(256));
}

// Two windows: a has a canvas, a disabled button and two buttons; b one
// button of its own.
class Focus : public Core {
  protected:
    void SetUp() override {
        Core::SetUp();
        start();
        a = wlib::window_create(10, 10, 300, 200, "a", wlib::WIN_ORDINARY);
        wlib::region_create_column(a, 0, 0, 300, 200, 0, 0);
        canvas = wlib::canvas_create(nullptr, 300, 100);
        off = wlib::widget_create(wlib::K_BUTTON, 0, 100, 24, true);
        wlib::wd_set(off, wlib::D_FLAGS, wlib::wd_get(off, wlib::D_FLAGS) | wlib::F_DISABLED);
        one = wlib::widget_create(wlib::K_BUTTON, 0, 100, 24, true);
        label = wlib::widget_create(wlib::K_LABEL, 0, 100, 24, false);
        two = wlib::widget_create(wlib::K_BUTTON, 0, 100, 24, true);
        b = wlib::window_create(400, 10, 100, 100, "b", wlib::WIN_ORDINARY);
        wlib::region_create_column(b, 0, 0, 100, 100, 0, 0);
        other = wlib::widget_create(wlib::K_BUTTON, 0, 100, 24, true);
        wlib::region_clear_current();
    }
    static u64 focused() { return wlib::focused_widget(); }
    u64 a = 0, b = 0, canvas = 0, off = 0, one = 0, label = 0, two = 0, other = 0;
};

TEST_F(Focus, TabWrapsAndBackTabGoesBack) {
    EXPECT_EQ(canvas, focused()); // the first focusable widget took it
    std::vector<u64> seen;
    for (int i = 0; i < 4; ++i) {
        wlib::key_dispatch(a, wlib::KEY_TAB);
        seen.push_back(focused());
    }
    EXPECT_EQ((std::vector<u64>{one, two, canvas, one}), seen);
    wlib::key_dispatch(a, wlib::KEY_BACK_TAB);
    EXPECT_EQ(canvas, focused());
    wlib::key_dispatch(a, wlib::KEY_BACK_TAB);
    EXPECT_EQ(two, focused()); // wraps to the last
    // Tab works on the window it came for, wherever the focus is.
    wlib::key_dispatch(b, wlib::KEY_TAB);
    EXPECT_EQ(other, focused());
}

TEST_F(Focus, WithNothingFocusedBackTabTakesTheLast) {
    wlib::set_focus(wlib::MAXWD);
    ASSERT_EQ(wlib::MAXWD, focused());
    wlib::key_dispatch(a, wlib::KEY_BACK_TAB);
    EXPECT_EQ(two, focused());
    wlib::set_focus(wlib::MAXWD);
    wlib::key_dispatch(a, wlib::KEY_TAB);
    EXPECT_EQ(canvas, focused());
}

TEST_F(Focus, KeysReachTheFocusedCanvasOfTheirWindowOnly) {
    wlib::on_key(a, 'q');
    wlib::on_key(b, 'r'); // b's own focus is its button: not the canvas's
    wlib::CanvasEvent e{};
    ASSERT_TRUE(wlib::event_pop(canvas, &e));
    EXPECT_EQ(wlib::CE_KEY, e.type);
    EXPECT_EQ(u64('q'), e.value);
    EXPECT_EQ(0u, e.flags);
    EXPECT_FALSE(wlib::event_pop(canvas, &e));
    // Tab moves the focus unless the canvas takes it.
    wlib::set_canvas_takes_tab(true);
    wlib::key_dispatch(a, wlib::KEY_BACK_TAB);
    EXPECT_EQ(canvas, focused());
    ASSERT_TRUE(wlib::event_pop(canvas, &e));
    EXPECT_EQ(wlib::KEY_BACK_TAB, e.value);
    // The current window's keys come through inject_key.
    wlib::set_current_window(a);
    wlib::inject_key('\n');
    ASSERT_TRUE(wlib::event_pop(canvas, &e));
    EXPECT_EQ(wlib::KEY_ENTER, e.value);
}

// Widget input by kind gets the other kinds' keys.
u64 g_key_id = 0, g_key = 0;
void note_key(u64, u64 id, u64 key) {
    g_key_id = id;
    g_key = key;
}

TEST_F(Focus, OtherKindsGetTheirKeysThroughWidgetInput) {
    const wlib::WidgetInput calls{.key = note_key};
    wlib::set_widget_input(&calls);
    wlib::set_focus(one);
    wlib::on_key(a, ' ');
    wlib::set_widget_input(nullptr);
    EXPECT_EQ(one, g_key_id);
    EXPECT_EQ(u64(' '), g_key);
    wlib::on_key(a, 'x'); // the default does nothing
    EXPECT_EQ(u64(' '), g_key);
}

// Every window keeps its own focus: a press moves only the focus of the
// window it came for, and a key the server delivers to a window goes to
// that window's focused widget, wherever the focus moved last.
TEST_F(Focus, EveryWindowKeepsItsOwnFocus) {
    EXPECT_EQ(canvas, wlib::window_focused_widget(a)); // each window's first focusable widget
    EXPECT_EQ(other, wlib::window_focused_widget(b));
    const wlib::WidgetInput calls{.key = note_key};
    wlib::set_widget_input(&calls);
    auto press = [](u64 slot, u64 id) {
        wlib::on_button_down(slot, wlib::wd_get(id, wlib::D_X) + 2, wlib::wd_get(id, wlib::D_Y) + 2,
                             wm::PTR_PRIMARY);
        wlib::on_button_up(slot, wlib::wd_get(id, wlib::D_X) + 2, wlib::wd_get(id, wlib::D_Y) + 2);
    };
    // A press in b moves the focus there; a keeps its canvas.
    press(b, other);
    EXPECT_EQ(other, focused());
    EXPECT_EQ(canvas, wlib::window_focused_widget(a));
    while (wlib::event_pop(canvas, nullptr)) {
    }
    wlib::on_key(a, 'q');
    wlib::CanvasEvent e{};
    ASSERT_TRUE(wlib::event_pop(canvas, &e));
    EXPECT_EQ(u64('q'), e.value);
    // A press in a moves a's focus and leaves b's alone.
    press(a, one);
    EXPECT_EQ(one, wlib::window_focused_widget(a));
    EXPECT_EQ(other, wlib::window_focused_widget(b));
    g_key_id = g_key = 0;
    wlib::on_key(b, ' ');
    EXPECT_EQ(other, g_key_id);
    EXPECT_EQ(u64(' '), g_key);
    // Tab moves within the window it came for.
    wlib::key_dispatch(a, wlib::KEY_TAB);
    EXPECT_EQ(two, wlib::window_focused_widget(a));
    EXPECT_EQ(other, wlib::window_focused_widget(b));
    wlib::set_widget_input(nullptr);
}

TEST_F(Focus, TheOpenMenuTakesEveryKey) {
    wlib::set_current_window(a);
    const u64 menu = wlib::menu_open(7, 50, 50, "A\nB", 2);
    ASSERT_LT(menu, wlib::MAXWIN);
    wlib::key_dispatch(b, wlib::KEY_TAB); // no traversal while the menu is open
    EXPECT_EQ(canvas, focused());
    wlib::key_dispatch(a, wlib::KEY_DOWN);
    EXPECT_EQ(1u, wlib::win_get(menu, wlib::W_MENU_ROW));
    EXPECT_EQ(0u, wlib::event_count(canvas));
}

} // namespace
