// Pointer input and hit testing: canvas events, release clamping, wheels,
// hit-test order, pointer shapes, hover, the code editor's pointer.
#include <gtest/gtest.h>

#include <vector>

#include "core_fixture.h"
#include "sys/screen.h"

namespace {

using namespace wlibtest;

// A window with a canvas at (0, 0) 200 x 100 and, below it, a button under
// a separator and a card, and a disabled button.
class Pointer : public Core {
  protected:
    void SetUp() override {
        Core::SetUp();
        start();
        make();
    }
    void make() {
        win = wlib::window_create(10, 10, 200, 200, "p", wlib::WIN_ORDINARY);
        wlib::region_create_column(win, 0, 0, 200, 200, 0, 0);
        canvas = wlib::canvas_create(nullptr, 200, 100);
        button = wlib::widget_create(wlib::K_BUTTON, 0, 200, 40, true);
        off = wlib::widget_create(wlib::K_BUTTON, 0, 200, 40, true);
        wlib::wd_set(off, wlib::D_FLAGS, wlib::wd_get(off, wlib::D_FLAGS) | wlib::F_DISABLED);
        wlib::region_clear_current();
        // Laid over the button afterwards: they come later in id order, so
        // the button is found first; made first they would be skipped anyway.
        for (u64 kind : {wlib::K_SEPARATOR, wlib::K_CARD}) {
            u64 id = wlib::widget_create(kind, 0, 200, 40, false);
            wlib::wd_set(id, wlib::D_X, 0);
            wlib::wd_set(id, wlib::D_Y, 100);
            wlib::wd_set(id, wlib::D_W, 200);
            wlib::wd_set(id, wlib::D_H, 40);
        }
    }
    static wlib::CanvasEvent pop(u64 id) {
        wlib::CanvasEvent e{};
        EXPECT_TRUE(wlib::event_pop(id, &e));
        return e;
    }
    u64 win = 0, canvas = 0, button = 0, off = 0;
};

TEST_F(Pointer, HitTestSkipsSeparatorsCardsAndDisabledWidgets) {
    EXPECT_EQ(canvas, wlib::hit_test(win, 0, 0));
    EXPECT_EQ(canvas, wlib::hit_test(win, 199, 99));
    EXPECT_EQ(button, wlib::hit_test(win, 50, 100));
    EXPECT_EQ(wlib::MAXWD, wlib::hit_test(win, 50, 150)); // the disabled button
    EXPECT_EQ(wlib::MAXWD, wlib::hit_test(win, 200, 50));
    EXPECT_EQ(wlib::MAXWD, wlib::hit_test(win + 1, 10, 10));
    // A separator alone over a point takes nothing either.
    wlib::wd_set(button, wlib::D_FLAGS, wlib::wd_get(button, wlib::D_FLAGS) | wlib::F_DEAD);
    EXPECT_EQ(wlib::MAXWD, wlib::hit_test(win, 50, 100));
}

TEST_F(Pointer, CanvasPressMotionAndReleaseClampedAtTheLeftAndTop) {
    wlib::set_focus(button);
    wlib::on_button_down(win, 30, 40, wlib::PTR_PRIMARY | wlib::PTR_SHIFT);
    EXPECT_EQ(canvas, wlib::focused_widget()); // focusable: takes the focus
    EXPECT_EQ(canvas + 1, wlib::pressed());
    wlib::on_pointer_move(win, 31, 41, wlib::PTR_PRIMARY);
    wlib::on_pointer_move(win, 32, 42, wlib::PTR_PRIMARY); // merged into the one before
    wlib::on_button_up(win, 0, 0);
    EXPECT_EQ(0u, wlib::pressed());
    ASSERT_EQ(3u, wlib::event_count(canvas));
    wlib::CanvasEvent e = pop(canvas);
    EXPECT_EQ(wlib::CE_PRESS, e.type);
    EXPECT_EQ(30u << 16 | 40u, e.value);
    EXPECT_EQ(wlib::PTR_PRIMARY | wlib::PTR_SHIFT, e.flags);
    e = pop(canvas);
    EXPECT_EQ(wlib::CE_MOTION, e.type);
    EXPECT_EQ(32u << 16 | 42u, e.value);
    EXPECT_EQ(wlib::PTR_PRIMARY, e.flags);
    EXPECT_EQ(wlib::CE_RELEASE, pop(canvas).type);

    // A canvas that does not start at the window's corner: a release left
    // of and above it gives 0, one beyond its right and bottom edges the
    // plain difference.
    wlib::wd_set(canvas, wlib::D_X, 20);
    wlib::wd_set(canvas, wlib::D_Y, 10);
    struct Case {
        u64 x, y, value;
    } cases[] = {{5, 3, 0}, {5, 150, 140}, {300, 2, 280u << 16}, {300, 150, 280u << 16 | 140}};
    for (const Case& c : cases) {
        wlib::on_button_down(win, 25, 15, wlib::PTR_PRIMARY);
        wlib::on_button_up(win, c.x, c.y);
        EXPECT_EQ(wlib::CE_PRESS, pop(canvas).type);
        e = pop(canvas);
        EXPECT_EQ(wlib::CE_RELEASE, e.type);
        EXPECT_EQ(c.value, e.value) << c.x << "," << c.y;
        EXPECT_EQ(0u, e.flags);
    }
    // A release with nothing pressed does nothing.
    wlib::on_button_up(win, 25, 15);
    EXPECT_EQ(0u, wlib::event_count(canvas));
}

TEST_F(Pointer, WheelsReachOnlyACanvas) {
    wlib::on_wheel(win, 10, 20, 0xFFFD); // -3 as sent
    wlib::on_wheel2(win, 11, 21, 2);
    wlib::on_wheel(win, 50, 110, 1); // the button: nothing
    ASSERT_EQ(2u, wlib::event_count(canvas));
    wlib::CanvasEvent e = pop(canvas);
    EXPECT_EQ(wlib::CE_WHEEL, e.type);
    EXPECT_EQ(10u << 16 | 20u, e.value);
    EXPECT_EQ(0xFFFDu, e.flags); // bit 15 set: a step below zero
    e = pop(canvas);
    EXPECT_EQ(wlib::CE_WHEEL2, e.type);
    EXPECT_EQ(2u, e.flags);
}

TEST_F(Pointer, HitTestingSwitchedOffReachesNoWidget) {
    wlib::reset();
    start({}, true);
    make();
    EXPECT_EQ(wlib::MAXWD, wlib::hit_test(win, 10, 10));
    wlib::on_button_down(win, 10, 10, wlib::PTR_PRIMARY);
    wlib::on_pointer_move(win, 11, 11, 0);
    wlib::on_wheel(win, 10, 10, 1);
    wlib::on_button_up(win, 10, 10);
    EXPECT_EQ(0u, wlib::event_count(canvas));
    EXPECT_EQ(0u, wlib::pressed());
}

u64 shape_over_button(u64 id, u64, u64) {
    return wlib::wd_get(id, wlib::D_KIND) == wlib::K_BUTTON ? u64(screen::CURSOR_HAND) : wlib::NO_SHAPE;
}

TEST_F(Pointer, PointerShapes) {
    const wlib::WidgetInput calls{.shape = shape_over_button};
    wlib::set_widget_input(&calls);
    struct Case {
        u64 x, y;
        int shape;
    } cases[] = {
        {50, 110, int(screen::CURSOR_HAND)},  // the kind's own shape
        {50, 50, int(screen::CURSOR_ARROW)},  // a canvas: the arrow
        {50, 150, int(screen::CURSOR_ARROW)}, // nothing under it
        {50, 110, int(screen::CURSOR_HAND)},
    };
    for (const Case& c : cases) {
        wlib::on_pointer_move(win, c.x, c.y, 0);
        EXPECT_EQ(c.shape, host::screen::cursor_shape()) << c.x << "," << c.y;
    }
    // Once the toolkit has claimed the shape, a canvas leaves it alone.
    screen::cursor_lock();
    wlib::on_pointer_move(win, 50, 50, 0);
    EXPECT_EQ(int(screen::CURSOR_HAND), host::screen::cursor_shape());
    wlib::on_pointer_move(win, 50, 150, 0);
    EXPECT_EQ(int(screen::CURSOR_ARROW), host::screen::cursor_shape());
    wlib::set_widget_input(nullptr);
}

TEST_F(Pointer, HoverFollowsThePointerAndDamagesButtons) {
    wlib::on_pointer_move(win, 50, 110, 0);
    EXPECT_TRUE(wlib::wd_get(button, wlib::D_FLAGS) & wlib::F_HOVERED);
    EXPECT_FALSE(wlib::wd_get(canvas, wlib::D_FLAGS) & wlib::F_HOVERED);
    EXPECT_EQ(1u, wlib::anim_count());
    EXPECT_EQ(wlib::ANIM_HOVER, wlib::anim_slot(0).what);
    EXPECT_EQ(button, wlib::anim_slot(0).widget);
    wlib::win_set(win, wlib::W_DAMAGE_COUNT, 0);
    wlib::on_pointer_move(win, 50, 50, 0);
    EXPECT_FALSE(wlib::wd_get(button, wlib::D_FLAGS) & wlib::F_HOVERED);
    EXPECT_TRUE(wlib::wd_get(canvas, wlib::D_FLAGS) & wlib::F_HOVERED);
    // The button's box is damaged; the canvas's hover damages nothing.
    ASSERT_EQ(1u, wlib::win_get(win, wlib::W_DAMAGE_COUNT));
    EXPECT_EQ(100u, wlib::damage_rect(win, 0).y0);
    // A motion over nothing clears every hover.
    wlib::on_pointer_move(win, 50, 199, 0);
    EXPECT_FALSE(wlib::wd_get(canvas, wlib::D_FLAGS) & wlib::F_HOVERED);
    // While a canvas is dragged the hovers stay as they are.
    wlib::on_button_down(win, 5, 5, wlib::PTR_PRIMARY);
    wlib::on_pointer_move(win, 50, 110, wlib::PTR_PRIMARY);
    EXPECT_FALSE(wlib::wd_get(button, wlib::D_FLAGS) & wlib::F_HOVERED);
}

// Widget input by kind sees presses, releases and drags of other kinds.
std::vector<std::vector<u64>> g_calls;
void note_press(u64 slot, u64 id, u64 x, u64 y, u64 bits) {
    g_calls.push_back({1, slot, id, x, y, bits});
    wlib::set_pressed(id + 1);
}
void note_release(u64 slot, u64 id, u64 x, u64 y) {
    g_calls.push_back({2, slot, id, x, y});
}
void note_drag(u64 slot, u64 id, u64 x, u64 y) {
    g_calls.push_back({3, slot, id, x, y});
}
bool g_drop = false;
bool maybe_drop(u64, u64, u64) {
    return g_drop;
}

TEST_F(Pointer, OtherKindsGoToWidgetInput) {
    g_calls.clear();
    const wlib::WidgetInput calls{
        .press = note_press, .release_drop = maybe_drop, .release = note_release, .drag = note_drag};
    wlib::set_widget_input(&calls);
    wlib::on_button_down(win, 50, 110, wlib::PTR_SECONDARY);
    EXPECT_EQ(button, wlib::focused_widget());
    wlib::on_pointer_move(win, 60, 111, wlib::PTR_PRIMARY);
    wlib::on_pointer_move(win, 61, 112, 0); // no button held: no drag
    wlib::on_button_up(win, 70, 120);
    g_drop = true; // a drop ends the release before the pressed widget
    wlib::on_button_down(win, 50, 110, wlib::PTR_PRIMARY);
    wlib::on_button_up(win, 70, 120);
    g_drop = false;
    wlib::set_widget_input(nullptr);
    EXPECT_EQ((std::vector<std::vector<u64>>{{1, win, button, 50, 110, wlib::PTR_SECONDARY},
                                             {3, win, button, 60, 111},
                                             {2, win, button, 70, 120},
                                             {1, win, button, 50, 110, wlib::PTR_PRIMARY}}),
              g_calls);
    EXPECT_EQ(button + 1, wlib::pressed());
}

// The code editor: a fake document with its caret and anchor.
struct Doc {
    u64 words[15];
    u64 clicks, collapses;
} g_doc[2];
u64 doc_get(u64 d, u64 w) {
    return d < 2 && w < 15 ? g_doc[d].words[w] : 0;
}
void doc_set(u64 d, u64 w, u64 v) {
    if (d < 2 && w < 15) g_doc[d].words[w] = v;
}
constexpr u64 CARET_LINE = 1, CARET_COLUMN = 2;
void collapse(u64 d) {
    ++g_doc[d].collapses;
    g_doc[d].words[wlib::EDITOR_ANCHOR_LINE] = g_doc[d].words[CARET_LINE];
    g_doc[d].words[wlib::EDITOR_ANCHOR_COLUMN] = g_doc[d].words[CARET_COLUMN];
}
// The click moves caret and anchor alike, so the drag must put the anchor back.
void click(u64 id, u64 x, u64 y) {
    Doc& d = g_doc[wlib::wd_get(id, wlib::D_VALUE)];
    ++d.clicks;
    d.words[CARET_LINE] = d.words[wlib::EDITOR_ANCHOR_LINE] = y;
    d.words[CARET_COLUMN] = d.words[wlib::EDITOR_ANCHOR_COLUMN] = x;
}

TEST_F(Pointer, EditorPressSelectsWithShiftAndDragKeepsTheAnchor) {
    const wlib::EditorInput calls{
        .doc_get = doc_get, .doc_set = doc_set, .collapse_selection = collapse, .click = click};
    wlib::set_editor_input(&calls);
    g_doc[0] = g_doc[1] = {};
    wlib::wd_set(button, wlib::D_KIND, wlib::K_EDITOR); // document 0
    wlib::wd_set(off, wlib::D_KIND, wlib::K_EDITOR);
    wlib::wd_set(off, wlib::D_FLAGS, wlib::F_FOCUSABLE);
    wlib::wd_set(off, wlib::D_VALUE, 2); // no such document
    wlib::on_button_down(win, 50, 110, wlib::PTR_PRIMARY);
    EXPECT_EQ(button, wlib::focused_widget());
    EXPECT_EQ(button + 1, wlib::pressed());
    wlib::on_pointer_move(win, 80, 130, wlib::PTR_PRIMARY);
    EXPECT_EQ(80u, g_doc[0].words[CARET_COLUMN]);
    EXPECT_EQ(50u, g_doc[0].words[wlib::EDITOR_ANCHOR_COLUMN]); // kept
    EXPECT_EQ(110u, g_doc[0].words[wlib::EDITOR_ANCHOR_LINE]);
    wlib::on_button_up(win, 80, 130);
    EXPECT_EQ(1u, g_doc[0].collapses);
    wlib::on_button_down(win, 90, 135, wlib::PTR_PRIMARY | wlib::PTR_SHIFT);
    EXPECT_EQ(3u, g_doc[0].clicks);
    EXPECT_EQ(1u, g_doc[0].collapses); // Shift extends the selection
    wlib::on_button_up(win, 90, 135);
    wlib::on_button_down(win, 50, 150, wlib::PTR_PRIMARY); // document 2: nothing
    EXPECT_EQ(3u, g_doc[0].clicks);
    EXPECT_EQ(0u, g_doc[1].clicks);
    EXPECT_EQ(0u, wlib::pressed());
    wlib::set_editor_input(nullptr);
}

} // namespace
