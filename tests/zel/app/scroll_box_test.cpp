// Scroll boxes a builder adds: the content column's measured size becomes
// the scrolled content's, the wheel moves the content within the
// viewport, nothing outside the viewport is hit, and a node that takes the
// keyboard focus is scrolled into view once, so the wheel may look
// elsewhere after.
#include <gtest/gtest.h>

#include "build_fixture.h"
#include "zel/scene/runner.h"
#include "zel/scene/scroll.h"

namespace {

using namespace buildtest;
using ScrollBox = Window;

constexpr int ROWS = 6, ROW_W = 80, ROW_H = 30, GAP = 4, BOX_W = 120, BOX_H = 70;
scroll::ScrollState view{};

void build_rows(void*) {
    const u64 col = zel::add_scroll_box(zel::content_root(), &view, BOX_W, BOX_H);
    zel::set_gap(col, GAP);
    for (int i = 0; i < ROWS; ++i)
        zel::set_size(zel::add_button(col, "row", u32(100 + i)), ROW_W, ROW_H);
}

bool shown_in(u64 n, const scroll::ScrollState& v) {
    return double(zel::node_y(n)) >= v.y && double(zel::node_y(n) + zel::node_h(n)) <= v.y + v.h;
}

TEST_F(ScrollBox, TheWheelAndTheFocusBringTheLastRowIntoView) {
    view = scroll::ScrollState{};
    open(build_rows);
    frame();
    frame(); // the content's size, measured by the first paint
    const double content = ROWS * ROW_H + (ROWS - 1) * GAP;
    EXPECT_EQ(content, scroll::content_h(&view));
    EXPECT_EQ(double(BOX_H), scroll::viewport_h(&view));
    const u64 last = zel::find_node(100 + ROWS - 1), first = zel::find_node(100);
    ASSERT_NE(zel::NONE, last);
    EXPECT_FALSE(shown_in(last, view));
    // Below the viewport nothing is hit, though a row lies there.
    const u64 hidden = zel::find_node(100 + 3);
    ASSERT_GT(double(zel::node_y(hidden)), view.y + view.h);
    EXPECT_NE(hidden,
              scene::hit(zel::scene(), double(zel::node_x(hidden) + 5), double(zel::node_y(hidden) + 5)));

    runner::SceneRunner* r = zel::runner();
    for (int i = 0; i < 20 && !shown_in(last, view); ++i) {
        runner::button_down(r, view.x + 10, view.y + 10, 5); // the wheel down
        frame();
    }
    EXPECT_TRUE(shown_in(last, view));
    EXPECT_DOUBLE_EQ(scroll::max_y(&view), scroll::offset_y(&view));
    EXPECT_FALSE(shown_in(first, view));

    // The focus on the first row scrolls back to it, once.
    zel::sync_scroll_areas(first);
    frame();
    EXPECT_TRUE(shown_in(first, view));
    runner::button_down(r, view.x + 10, view.y + 10, 5);
    frame();
    zel::sync_scroll_areas(first); // the same focus: the wheel's view stays
    frame();
    EXPECT_LT(0.0, scroll::offset_y(&view));
}

} // namespace
