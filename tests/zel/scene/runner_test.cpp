/*
 * Drives a scene runner with short scripts of pointer, key, character and paint events, and checks
 * the activations, hover, scroll offsets, slider values, repaint regions and hook calls that come
 * out. The fixture lays out one small scene and turns event letters into runner calls, so most
 * tests are tables of scripts with the outcome each must give. The scene, the scroll state and the
 * runner are shared by the rows of a table, so a loop puts back whatever an earlier row could have
 * changed before it runs the next. Layout has to come first, because event positions are read from
 * the laid-out nodes.
 */
#include "zel/scene/runner.h"

#include <gtest/gtest.h>

#include <vector>

#include "scene_fixture.h"
#include "zel/scene/bindings.h"
#include "zel/scene/scroll.h"

namespace {

using runner::SceneRunner;
using scene::NONE;

// Where an event happens: the centre of one of the fixture's nodes, or a
// point of the root that no element covers.
enum Spot { A, B, SLIDER, BOX, EMPTY };

// One scripted event. Keys, characters and paints pass no position to the runner, so their spot is
// only a filler, by habit EMPTY.
struct Ev {
    char op; // m move, d down, u up, k key, c char, p before_paint + frame_end (a = time)
    Spot at;
    std::uint32_t a = 0; // button, code, character or time
    std::uint32_t mods = 0;
};

// Four nodes in one row: two buttons 60 wide, a slider of 100 and a scroll box of 100, which add
// up to the 320 of the canvas. Changing a size here shifts the expected numbers in the tests.
class Runner : public scenetest::SceneUi {
  protected:
    void SetUp() override {
        scenetest::SceneUi::SetUp();
        // A fatal assertion in the base only returns from the base's own SetUp, so without this
        // check the code below would go on with a null scene.
        if (HasFatalFailure()) return;
        const std::uint64_t root = scene::add_box(s, NONE, 0, flex::row, 0, flex::align_start);
        nodes[A] = button(root, 1);
        nodes[B] = button(root, 2);
        nodes[SLIDER] = sized(root, scene::kind_element, 100, 20);
        scene::set_element_kind(s, nodes[SLIDER], element::slider);
        nodes[BOX] = sized(root, scene::kind_scroll, 100, 100);
        // The scene keeps a pointer to the view. The view is a fixture member, so it outlives the
        // scene, which the base's TearDown releases.
        at(nodes[BOX])->scroller = &view;
        view.bar_thickness = 10;
        // Content 1000 tall in a box 100 tall gives a furthest offset of 900. Its width of 80 fits
        // beside the bar of 10, so there is nothing to scroll sideways.
        scroll::set_content_size(&view, 80, 1000);
        nodes[EMPTY] = root;
        scene::set_culling(s, true);
        // Gives the nodes the positions that cx() and cy() read, so it must come before the first
        // event.
        frame();
        runner::init(&r, s, ctx());
        runner::bind_scene(&r);
        // Closes the first frame, so that a test starts with no redraw wanted.
        runner::frame_end(&r);
    }
    // The key is what a binding is matched by, so the two buttons need different ones.
    std::uint64_t button(std::uint64_t parent, std::uint32_t key) {
        const std::uint64_t id = sized(parent, scene::kind_element, 60, 30);
        scene::set_element_kind(s, id, element::button);
        scene::set_key(s, id, key);
        return id;
    }
    double cx(Spot p) {
        // The point (10, 200) lies under the tallest child, which ends at 100, and still inside
        // the canvas height of 240.
        if (p == EMPTY) return 10;
        return scene::node_x(s, nodes[p]) + scene::node_w(s, nodes[p]) / 2;
    }
    double cy(Spot p) {
        if (p == EMPTY) return 200;
        return scene::node_y(s, nodes[p]) + scene::node_h(s, nodes[p]) / 2;
    }
    // Runs the events; answers the last one's result.
    std::uint32_t run(const std::vector<Ev>& evs) {
        std::uint32_t res = 0;
        for (const Ev& e : evs) {
            const double x = cx(e.at), y = cy(e.at);
            switch (e.op) {
            case 'm':
                res = runner::pointer_move(&r, x, y);
                break;
            case 'd':
                res = runner::button_down(&r, x, y, e.a);
                break;
            case 'u':
                res = runner::button_up(&r, x, y, e.a);
                break;
            case 'k':
                res = runner::key(&r, e.a, e.mods);
                break;
            case 'c':
                res = runner::character(&r, e.a, e.mods);
                break;
            case 'p':
                res = runner::before_paint(&r, e.a);
                runner::frame_end(&r);
                // Runs after frame_end, which leaves the repaint region empty, so that a hover
                // change found here counts towards the next frame.
                runner::refresh_hover(&r);
                break;
            default:
                ADD_FAILURE() << e.op;
            }
        }
        return res;
    }
    std::uint64_t hovered() { return r.controller.hovered; }

    scroll::ScrollState view{};
    std::uint64_t nodes[5] = {};
    SceneRunner r;
};

TEST_F(Runner, ActivatesOnceOnAClickOrAKey) {
    const struct {
        const char* what;
        std::vector<Ev> evs;
        int activated; // Spot, or -1 for none
    } cases[] = {
        {"press and release on A", {{'d', A, 1}, {'u', A, 1}}, A},
        {"release elsewhere", {{'d', A, 1}, {'u', B, 1}}, -1},
        {"out and back", {{'d', A, 1}, {'m', B}, {'m', A}, {'u', A, 1}}, A},
        {"secondary button", {{'d', A, 3}, {'u', A, 3}}, -1},
        {"Tab then Enter", {{'k', EMPTY, 1}, {'k', EMPTY, 2}}, A},
        {"Tab twice then space", {{'k', EMPTY, 1}, {'k', EMPTY, 1}, {'c', EMPTY, ' '}}, B},
        {"Shift-Tab goes back to the last", {{'k', EMPTY, 1, 1}, {'c', EMPTY, ' ', 1}}, SLIDER},
        {"space with modifier bit 2", {{'k', EMPTY, 1}, {'c', EMPTY, ' ', 4}}, -1},
        {"another character", {{'k', EMPTY, 1}, {'c', EMPTY, 'a'}}, -1},
        {"cancelled press", {{'d', A, 1}, {'k', EMPTY, 11}, {'u', A, 1}}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new start drops the focus of the previous row. Otherwise "Tab twice then space" would
        // begin at A, left focused by the row before, and end on the slider instead of B.
        runner::init(&r, s, ctx());
        runner::bind_scene(&r);
        run(c.evs);
        const std::uint64_t want = c.activated < 0 ? NONE : nodes[c.activated];
        EXPECT_EQ(want, runner::take_activated(&r));
        EXPECT_EQ(NONE, runner::take_activated(&r)) << "taken once";
    }
}

TEST_F(Runner, MotionsBeyondSixPerStampWaitForThePressOrThePaint) {
    // Seven motions away, the eighth over B: the hover stays off B.
    std::vector<Ev> evs(7, Ev{'m', EMPTY});
    // Six motions are applied at once, so the seventh already waits and the eighth takes its
    // place: only the latest position matters.
    evs.push_back({'m', B});
    EXPECT_EQ(0u, run(evs));
    EXPECT_EQ(widget::NO_ELEMENT, hovered());
    EXPECT_TRUE(r.pending_motion);
    // A press of a button the scene ignores still applies the eighth first.
    EXPECT_EQ(0u, run({{'d', A, 2}}));
    // The press was at A, yet the hover is B, which shows that it came from the waiting motion and
    // not from the press's own position.
    EXPECT_EQ(nodes[B], hovered());
    EXPECT_FALSE(r.pending_motion);

    // The same burst with a paint in between: the paint applies it and
    // the new stamp starts a new burst.
    runner::init(&r, s, ctx());
    runner::bind_scene(&r);
    run(evs);
    run({{'p', EMPTY, 16}});
    EXPECT_EQ(nodes[B], hovered());
    EXPECT_EQ(16u, r.time_stamp);
    run({{'m', A}});
    EXPECT_EQ(nodes[A], hovered()) << "the first motion of the new stamp";
}

TEST_F(Runner, HoverFollowsTheLongestMotionSequence) {
    const Spot path[] = {A, EMPTY, B, SLIDER, B, A, EMPTY, A, B, B, SLIDER};
    std::uint32_t now = 0;
    for (int i = 0; i < 100; ++i) {
        // The path has 11 spots and a burst has 10 motions, so each burst starts one spot earlier
        // in the path and different spots fall on the motions that wait.
        const Spot p = path[i % std::size(path)];
        run({{'m', p}});
        if (i % 10 == 9) run({{'p', EMPTY, now += 16}});
        // Motions 0 to 5 of a burst apply at once and 9 is followed by a paint. After 6, 7 and 8
        // the hover lags behind, so it is not compared.
        if (i % 10 < 6 || i % 10 == 9) {
            const std::uint64_t want = p == EMPTY ? widget::NO_ELEMENT : nodes[p];
            EXPECT_EQ(want, hovered()) << "motion " << i;
        }
    }
    EXPECT_EQ(nodes[path[99 % std::size(path)]], hovered());
}

TEST_F(Runner, WheelStepsScrollTheBoxUnderThePointer) {
    const struct {
        double start;
        std::uint32_t button;
        Spot at;
        std::uint32_t result;
        double offset;
    } cases[] = {
        {0, 5, BOX, 3, 72},    {100, 4, BOX, 3, 28}, {0, 4, BOX, 0, 0}, // already at the top
        {900, 5, BOX, 0, 900},                                          // already at the end
        {850, 5, BOX, 3, 900}, {0, 5, A, 0, 0},      {0, 6, BOX, 0, 0}, // nothing to scroll sideways
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " button " << c.button);
        scroll::set_offset(&view, 0, c.start);
        // Clears the repaint request of the previous row, so that the checks below see this step
        // alone.
        runner::frame_end(&r);
        EXPECT_EQ(c.result, run({{'d', c.at, c.button}}));
        EXPECT_EQ(c.offset, scroll::offset_y(&view));
        EXPECT_EQ(c.result != 0, runner::wants_redraw(&r));
        EXPECT_EQ(c.result != 0, bool(r.dirty.full));
    }
}

TEST_F(Runner, KeysMoveAFocusedSliderElseScrollTheBox) {
    const struct {
        const char* what;
        std::vector<Ev> evs;
        std::uint32_t result;
        std::int64_t slider;
        double offset;
    } cases[] = {
        {"up on the slider", {{'k', EMPTY, 1, 1}, {'k', EMPTY, 3}}, 3, 10, 0},
        {"right on the slider", {{'k', EMPTY, 1, 1}, {'k', EMPTY, 6}}, 3, 10, 0},
        {"end on the slider", {{'k', EMPTY, 1, 1}, {'k', EMPTY, 10}}, 3, 1000, 0},
        {"down without focus", {{'k', EMPTY, 4}}, 3, 0, 24},
        {"down on a button", {{'k', EMPTY, 1}, {'k', EMPTY, 4}}, 3, 0, 24},
        {"up at the top", {{'k', EMPTY, 3}}, 0, 0, 0},
        {"page down", {{'k', EMPTY, 8}}, 3, 0, 100},
        {"end", {{'k', EMPTY, 10}}, 3, 0, 900},
        {"end then home", {{'k', EMPTY, 10}, {'k', EMPTY, 9}}, 3, 0, 0},
        {"an unknown code", {{'k', EMPTY, 40}}, 0, 0, 0},
        {"other node event without Shift", {{'k', EMPTY, 13}}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The offset and the slider's value live outside the runner, so they are put back by hand
        // next to its init.
        scroll::set_offset(&view, 0, 0);
        element::set_value(scene::element_at(s, nodes[SLIDER]), 0);
        runner::init(&r, s, ctx());
        runner::bind_scene(&r);
        runner::frame_end(&r);
        EXPECT_EQ(c.result, run(c.evs));
        EXPECT_EQ(c.slider, element::value(scene::element(s, nodes[SLIDER])));
        EXPECT_EQ(c.offset, scroll::offset_y(&view));
    }
}

TEST_F(Runner, HoverRepaintsItsRectanglesAndValuesRepaintAll) {
    EXPECT_FALSE(runner::wants_redraw(&r));
    run({{'m', A}});
    EXPECT_TRUE(runner::wants_redraw(&r));
    EXPECT_FALSE(r.dirty.full);
    ASSERT_EQ(1u, r.dirty.count);
    // The rectangle may be larger than the button, so only the cover is checked: at least A's full
    // 60.
    EXPECT_LE(r.dirty.x0[0], scene::node_x(s, nodes[A]));
    EXPECT_GE(r.dirty.x1[0], scene::node_x(s, nodes[A]) + 60);
    run({{'m', B}}); // A loses the hover, B gains it: the two touch and merge
    EXPECT_EQ(1u, r.dirty.count);
    EXPECT_LE(r.dirty.x0[0], scene::node_x(s, nodes[A]));
    EXPECT_GE(r.dirty.x1[0], scene::node_x(s, nodes[B]) + 60);
    run({{'p', EMPTY, 16}});
    EXPECT_FALSE(runner::wants_redraw(&r));
    EXPECT_TRUE(scene::dirty_empty(&r.dirty));
    EXPECT_EQ(1u, r.clock.valid);
    // The stamp is 16000 us, just short of the first tick at 16666, and counts as that tick. The
    // next is then 33332, not 16000 + 16666 = 32666.
    EXPECT_EQ(2 * 16666, r.clock.next_us) << "the stamp of 16 ms keeps the cadence begun at 0";
    run({{'d', SLIDER, 1}});
    EXPECT_TRUE(r.dirty.full) << "a value change repaints everything";
}

TEST_F(Runner, ThumbDragsCaptureThePointer) {
    double x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(scroll::v_bar_rect(&view, &x, &y, &w, &h));
    // The offset is 0, so the thumb starts at the top of the bar and 2 units down is already on
    // it.
    const double tx = x + w / 2, ty = y + 2; // the thumb at the top of the bar
    EXPECT_EQ(3u, runner::button_down(&r, tx, ty, 1));
    EXPECT_EQ(nodes[BOX], r.capture);
    EXPECT_EQ(3u, runner::pointer_move(&r, tx, ty + 20));
    EXPECT_GT(scroll::offset_y(&view), 0.0);
    EXPECT_EQ(1u, runner::button_up(&r, tx, ty + 20, 1));
    // The release ends the capture, and a drag does not count as a click on the box.
    EXPECT_EQ(NONE, r.capture);
    EXPECT_EQ(NONE, runner::take_activated(&r));
}

// Secondary presses and node-event keys reach the hook after the bindings.
struct Seen {
    std::uint64_t node = NONE;
    std::uint32_t phase = 0, calls = 0;
};

TEST_F(Runner, NodeEventsGoThroughTheBindingsFirst) {
    Seen seen;
    r.node_event_set = 1;
    // The hook is a plain function pointer and can't capture, so the address of seen travels as an
    // integer. The object must stay in place while the hook is set.
    r.node_event_env = reinterpret_cast<std::uint64_t>(&seen);
    r.node_event_hook = [](std::uint64_t env, std::uint64_t node, std::uint32_t phase, std::uint32_t, double,
                           double) {
        Seen* out = reinterpret_cast<Seen*>(env);
        out->node = node, out->phase = phase, ++out->calls;
        return true;
    };
    EXPECT_EQ(1u, run({{'d', B, 3}}));
    EXPECT_EQ(nodes[B], seen.node);
    EXPECT_EQ(1u, seen.phase);
    EXPECT_EQ(1u, run({{'k', EMPTY, 1}, {'k', EMPTY, 12}}));
    EXPECT_EQ(nodes[A], seen.node) << "the focused node";
    EXPECT_EQ(4u, seen.phase);
    EXPECT_EQ(1u, run({{'k', EMPTY, 13, 1}}));
    EXPECT_EQ(5u, seen.phase);

    bindings::BindingTable table{};
    // Key 2 is the one SetUp gave to B, so a press on A is not stopped by this binding.
    ASSERT_TRUE(bindings::add(
        &table, 2, bindings::kind_bit(bindings::KIND_POINTER), 0,
        [](std::uint64_t, bindings::BindingEvent*) { return bindings::flag::prevent; }, 0));
    r.bindings = &table;
    // Assigns in place, so the address held in node_event_env stays good.
    seen = Seen{};
    EXPECT_EQ(0u, run({{'d', B, 3}})) << "B's binding prevents the default";
    EXPECT_EQ(0u, seen.calls);
    EXPECT_EQ(1u, run({{'d', A, 3}}));
    EXPECT_EQ(1u, seen.calls);
}

} // namespace
