// The value table: values kept by key across rebuilds, the poll that
// reports the user's changes once, values set by the app, the full table,
// and the value labels' text.
#include <gtest/gtest.h>

#include <string>

#include "build_fixture.h"
#include "zel/scene/runner.h"

namespace {

using namespace buildtest;
using Values = Window;

void build_sliders(void*) {
    const u64 row = zel::add_box(zel::content_root());
    zel::add_slider(row, 7, 200, 500);
    zel::add_slider(row, 8, 200, 100);
}

// A press on the slider at fraction f of its width, dragged to fraction t.
void drag(u64 node, double f, double t) {
    runner::SceneRunner* r = zel::runner();
    const double x = double(zel::node_x(node)), y = double(zel::node_y(node) + zel::node_h(node) / 2);
    const double w = double(zel::node_w(node));
    runner::pointer_move(r, x + f * w, y);
    runner::button_down(r, x + f * w, y, 1);
    runner::pointer_move(r, x + t * w, y);
    runner::button_up(r, x + t * w, y, 1);
}

TEST_F(Values, ASliderKeepsTheUsersValueAcrossARebuild) {
    open(build_sliders);
    frame();
    const u64 slider = zel::find_node(7);
    ASSERT_NE(zel::NONE, slider);
    EXPECT_EQ(element::slider, elem(slider)->kind);
    EXPECT_EQ(200, zel::node_w(slider));
    EXPECT_EQ(i64(zel::SLIDER_H), zel::node_h(slider));
    EXPECT_EQ(500, element::value(elem(slider)));
    EXPECT_TRUE(element::is_selected(elem(slider)));
    EXPECT_EQ(0u, zel::poll_values());

    drag(slider, 0.5, 0.8);
    const i64 dragged = element::value(elem(slider));
    ASSERT_GT(dragged, 700);
    EXPECT_EQ(7u, zel::poll_values()); // reported once
    EXPECT_EQ(0u, zel::poll_values());
    EXPECT_EQ(u64(dragged), zel::value_of(7));

    zel::rebuild(); // the builder passes 500 again
    frame();
    EXPECT_EQ(dragged, element::value(elem(zel::find_node(7))));
    EXPECT_EQ(u64(dragged), zel::value_of(7));
    EXPECT_EQ(100u, zel::value_of(8));
    EXPECT_EQ(0u, zel::poll_values());
}

TEST_F(Values, TwoChangesInOneFrameReportTheHigherEntry) {
    open(build_sliders);
    frame();
    element::set_value(elem(zel::find_node(7)), 300);
    element::set_value(elem(zel::find_node(8)), 900);
    EXPECT_EQ(8u, zel::poll_values());
    EXPECT_EQ(300u, zel::value_of(7));
    EXPECT_EQ(900u, zel::value_of(8));
}

TEST_F(Values, SetValueShowsAtOnceAndAsksForARelayout) {
    open(build_sliders);
    element::Element* e = elem(zel::find_node(7));
    zel::set_value(7, 0);
    EXPECT_EQ(0, element::value(e));
    EXPECT_FALSE(element::is_selected(e));
    EXPECT_EQ(1, zel::live().relayout);
    zel::set_value(7, 1);
    EXPECT_TRUE(element::is_selected(e));
    EXPECT_EQ(0u, zel::poll_values()); // the app's own change is not reported

    zel::live().relayout = 0;
    zel::live().runner.redraw = 0;
    zel::set_value(99, 5); // never bound: nothing at all
    EXPECT_EQ(0, zel::live().relayout);
    EXPECT_FALSE(runner::wants_redraw(zel::runner()));
    EXPECT_EQ(0u, zel::value_of(99));

    // Unbound by a rebuild and not added again: the entry keeps its value,
    // no element is touched.
    zel::live().values[zel::value_index(8)].node = zel::NONE;
    zel::set_value(8, 42);
    EXPECT_EQ(42u, zel::value_of(8));
}

void build_twenty_five(void*) {
    for (u32 k = 1; k <= 25; ++k)
        zel::add_slider(zel::content_root(), k, 50, 300);
}

TEST_F(Values, TheTwentyFifthKeyIsIgnored) {
    open(build_twenty_five);
    EXPECT_EQ(24u, zel::live().value_count);
    EXPECT_EQ(23u, zel::value_index(24));
    EXPECT_EQ(zel::NONE, zel::value_index(25));
    const u64 last = zel::find_node(25);
    ASSERT_NE(zel::NONE, last);
    EXPECT_EQ(0, element::value(elem(last)));
    EXPECT_EQ(0u, zel::value_of(25));
    element::set_value(elem(last), 600);
    EXPECT_EQ(0u, zel::poll_values());
    zel::live().relayout = 0;
    zel::set_value(25, 5);
    EXPECT_EQ(0, zel::live().relayout);
    // Rebuilt, every kept key is bound again.
    zel::rebuild();
    EXPECT_EQ(24u, zel::live().value_count);
    EXPECT_EQ(300, element::value(elem(zel::find_node(24))));
}

TEST_F(Values, ValueLabelText) {
    struct Case {
        u64 minimum, maximum;
        bool percent;
        u64 value;
        const char* text;
    };
    const Case cases[] = {
        {0, 100, true, 505, "51 %"},
        {0, 100, false, 1000, "100"},
        {20, 40, false, 0, "20"},
        {100, 50, false, 800, "100"},                       // maximum below minimum: saturates at the minimum
        {0, 100, true, ~u64(0), "0 %"},                     // a negative value counts as 0
        {0, ~u64(0), false, 1u << 30, "18446744073709551"}, // a product past the word stays at the top
    };
    open([](void*) {});
    u32 key = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        zel::state().value_label_count = 0;
        zel::bind_value(zel::NONE, key, c.value);
        ASSERT_TRUE(zel::add_value_label(key, c.minimum, c.maximum, c.percent));
        EXPECT_EQ(std::string(c.text), zel::value_label_text(0));
        ++key;
    }
    EXPECT_EQ(std::string(""), zel::value_label_text(5));
    for (u64 i = 1; i < zel::VALUE_LABELS; ++i)
        EXPECT_TRUE(zel::add_value_label(1, 0, 1, false));
    EXPECT_FALSE(zel::add_value_label(1, 0, 1, false));
}

TEST_F(Values, ValueLabelsShowBesideTheirSliders) {
    open([](void*) { zel::add_slider(zel::add_box(zel::content_root()), 7, 100, 505); });
    ASSERT_TRUE(zel::add_value_label(7, 0, 100, true));
    ASSERT_TRUE(zel::add_value_label(99, 0, 100, true)); // no node: skipped
    frame();
    const std::vector<u32> scene_only = pixels;
    zel::paint_value_labels();
    const u64 n = zel::find_node(7);
    const int x = int(zel::node_x(n) + zel::node_w(n) + 12);
    const int y = int(zel::node_y(n)) - 2; // a 24-pixel row centred on the 20-pixel slider
    int inside = 0, outside = 0;
    for (int py = 0; py < H; ++py)
        for (int px_ = 0; px_ < W; ++px_) {
            const std::size_t i = std::size_t(py) * W + px_;
            if (pixels[i] == scene_only[i]) continue;
            (px_ >= x && py >= y && py < y + 24 ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(0, outside);
}

} // namespace
