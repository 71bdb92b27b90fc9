// The frame of a toolkit window: results of clicks and keys, where the
// loop stops, the secondary button, the event hook, wheel steps, keys
// nothing focused takes, size changes and the paint log's press line.
#include "app_fixture.h"
#include "zel/app/menu.h"
#include "zel/scene/runner.h"
#include "zel/scene/scroll.h"
#include "zel/scene/widget_input.h"

namespace {

using namespace apptest;

class Frame : public App {
  protected:
    Build b{[] { buttons({5, 6}); }};
    void SetUp() override {
        App::SetUp();
        ASSERT_TRUE(open_first(&b, 640, 80));
        zel::run_window(0); // built and painted
        zel::run_window(0); // the first size check
    }
    static void focus(u32 k) { widget::set_focus(&zel::live().runner.controller, zel::find_node(k)); }
};

TEST_F(Frame, AClickReturnsTheButtonsKey) {
    click(cx(5), cy(5));
    EXPECT_EQ(5u, zel::run_window(0));
    // Two clicks in one frame: the last result wins, the loop goes on.
    click(cx(5), cy(5));
    click(cx(6), cy(6));
    EXPECT_EQ(6u, zel::run_window(0));
    EXPECT_EQ(0u, queued());
}

TEST_F(Frame, AKeyWithAResultEndsTheLoopTheNextKeyWaits) {
    focus(5);
    key(wlib::KEY_ENTER);
    key(wlib::KEY_TAB);
    EXPECT_EQ(5u, frame());
    EXPECT_EQ(1u, queued());
    EXPECT_EQ(1u, zel::key_count());
    EXPECT_TRUE(zel::needs_frame(0));
    EXPECT_EQ(0u, frame());
    EXPECT_EQ(6u, zel::focused_key()); // Tab moved on
    EXPECT_EQ(2u, zel::key_count());
}

TEST_F(Frame, SecondaryPressAlone) {
    press(cx(5), cy(5), 2);
    EXPECT_EQ(zel::RESULT_SECONDARY, frame());
    EXPECT_EQ(cx(5), zel::menu_x());
    EXPECT_EQ(cy(5), zel::menu_y());
    // Nothing else saw it: no press on the button.
    EXPECT_EQ(widget::NO_ELEMENT, widget::pressed_index(&zel::live().runner.controller));
    // Both buttons held: an ordinary press.
    press(cx(6), cy(6), 3);
    release(cx(6), cy(6));
    EXPECT_EQ(6u, frame());
}

TEST_F(Frame, AFrameWithoutEventsPaintsNothing) {
    const u64 painted = zel::frames_painted();
    EXPECT_EQ(0u, frame());
    EXPECT_EQ(painted, zel::frames_painted());
    // A queued accessibility action is reported once.
    zel::live().pending_action = 6;
    EXPECT_EQ(6u, frame());
    EXPECT_EQ(0u, frame());
}

TEST_F(Frame, TheEventHookMaySwallowPointerEventsKeysStillReachTheScene) {
    zel::set_event_hook({[](u64 kind, i64, i64, i64, u64, void*) {
                             if (kind != app::EV_KEY) zel::consume_event();
                         },
                         nullptr});
    click(cx(5), cy(5));
    EXPECT_EQ(0u, frame());
    focus(6);
    key(' ');
    EXPECT_EQ(6u, frame());
}

TEST_F(Frame, EscapeWithNothingFocusedOnlySetsTakeKey) {
    ASSERT_EQ(0u, zel::focused_key());
    key(wlib::KEY_ESCAPE);
    EXPECT_EQ(0u, frame());
    EXPECT_EQ(27u, zel::take_key());
    EXPECT_EQ(27u, zel::last_key());
    EXPECT_EQ(0u, zel::focused_key());
    // A printable key goes to the runner as a character: space activates.
    focus(5);
    key(' ');
    EXPECT_EQ(5u, frame());
    EXPECT_EQ(u64(' '), zel::take_key());
}

TEST_F(Frame, BackTabMovesTheFocusBackwards) {
    focus(6);
    key(wlib::KEY_BACK_TAB);
    EXPECT_EQ(0u, frame());
    EXPECT_EQ(5u, zel::focused_key());
    EXPECT_EQ(0u, zel::take_key()); // back-tab is not a key for the app
}

struct Steps {
    u64 count = 0;
    double dx = 0, dy = 0;
};
std::uint32_t count_steps(std::uint64_t env, std::uint32_t kind, std::uint32_t, double x, double y) {
    auto* s = reinterpret_cast<Steps*>(env);
    if (kind == runner::pointer_wheel) {
        ++s->count;
        s->dx = x;
        s->dy = y;
    }
    return 0;
}

TEST_F(Frame, WheelDeltasAreLimitedToSixteenSteps) {
    // Without a scroll box under the point each step reaches the runner's
    // pointer hook with its direction.
    Steps steps;
    runner::SceneRunner& r = zel::live().runner;
    r.pointer_hook = count_steps;
    r.pointer_env = reinterpret_cast<std::uint64_t>(&steps);
    r.pointer_set = 1;
    struct Case {
        u64 type;
        i64 delta;
        u64 count;
        double dx, dy;
    } cases[] = {
        {wlib::CE_WHEEL, 40, 16, 0, -1}, {wlib::CE_WHEEL, -2, 2, 0, 1}, {wlib::CE_WHEEL, -40, 16, 0, 1},
        {wlib::CE_WHEEL2, -3, 3, -1, 0}, {wlib::CE_WHEEL2, 1, 1, 1, 0}, {wlib::CE_WHEEL, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        steps = {};
        push(c.type, 10, 10, u64(c.delta) & 0xFFFF);
        frame();
        EXPECT_EQ(c.count, steps.count) << c.delta;
        EXPECT_EQ(c.dx, steps.dx) << c.delta;
        EXPECT_EQ(c.dy, steps.dy) << c.delta;
    }
    r.pointer_set = 0;
}

TEST_F(Frame, AWheelDeltaOfFortyScrollsABoxSixteenSteps) {
    static scroll::ScrollState view;
    view = {};
    view.bar_thickness = 10;
    u64 box = zel::NONE;
    b.fn = [&] {
        zel::WindowState& w = zel::live();
        box = scene::add_node(&w.scene, zel::content_root(), scene::kind_scroll);
        scene::set_fixed_size(&w.scene, box, 200, 60);
        scene::node_at(&w.scene, box)->scroller = &view;
        scroll::set_content_size(&view, 180, 3000); // the owner sizes the content
    };
    zel::request_relayout();
    frame();
    const i64 x = zel::node_x(box) + 20, y = zel::node_y(box) + 20;
    push(wlib::CE_WHEEL, x, y, u64(-40) & 0xFFFF);
    frame();
    EXPECT_EQ(16.0 * runner::WHEEL_STEP, view.offset_y);
    push(wlib::CE_WHEEL, x, y, 3);
    frame();
    EXPECT_EQ(13.0 * runner::WHEEL_STEP, view.offset_y);
}

TEST_F(Frame, WheelOnAListMovesItsTopRow) {
    // A list of 100 rows on a node ten rows of 28 pixels high.
    b.fn = [] {
        buttons({5});
        zel::set_size(zel::find_node(5), 100, 280);
    };
    zel::request_relayout();
    frame();
    zel::WindowState& w = zel::live();
    w.lists.count = 1;
    w.lists.node[0] = zel::find_node(5);
    w.lists.rows[0] = 100;
    w.lists.top_row[0] = 50;
    const i64 x = cx(5), y = cy(5);
    ASSERT_EQ(0u, zel::list_at(x, y));
    zel::wheel(app::EV_WHEEL, x, y, -2);
    EXPECT_EQ(56u, w.lists.top_row[0]);
    w.lists.top_row[0] = 50;
    zel::wheel(app::EV_WHEEL, x, y, 20);
    EXPECT_EQ(2u, w.lists.top_row[0]);
    zel::wheel(app::EV_WHEEL, x, y, -40);
    EXPECT_EQ(50u, w.lists.top_row[0]);
    zel::wheel(app::EV_WHEEL, x, y, -40);
    EXPECT_EQ(90u, w.lists.top_row[0]); // the last ten rows show
}

TEST_F(Frame, ASizeChangeIsFollowedAndRebuilt) {
    const u64 rebuilds = zel::rebuilds();
    wlib::window_resized(app::window_id(), 700, 90);
    EXPECT_TRUE(zel::needs_frame(0));
    frame();
    EXPECT_EQ(700u, app::width());
    EXPECT_EQ(90u, app::height());
    EXPECT_EQ(rebuilds + 1, zel::rebuilds());
    EXPECT_FALSE(zel::needs_frame(0));
}

TEST_F(Frame, MenuInput) {
    const zel::WindowMenu& m = zel::live().menu;
    ASSERT_TRUE(menu::open(10, 10, 100, "A\0B\0C", 3, 0));
    key(wlib::KEY_DOWN);
    key(wlib::KEY_DOWN);
    key(wlib::KEY_DOWN);
    key(wlib::KEY_ENTER);
    EXPECT_EQ(zel::RESULT_MENU_ROW, frame());
    EXPECT_EQ(3u, menu::result());
    EXPECT_EQ(0, m.open);
    // Rows are 28 high from 4 below the card's top: y + 4 + 28 + 5 is row 1.
    ASSERT_TRUE(menu::open(10, 10, 100, "A\0B\0C", 3, 0));
    press(50, 10 + 4 + 28 + 5);
    EXPECT_EQ(zel::RESULT_MENU_ROW, frame());
    EXPECT_EQ(2u, menu::result());
    ASSERT_TRUE(menu::open(10, 10, 100, "A\0B\0C", 3, 0));
    key(wlib::KEY_ESCAPE);
    EXPECT_EQ(0u, frame());
    EXPECT_EQ(0, m.open);
}

} // namespace
