// The drags' arithmetic: the nearest screen edge with its ties, the reveal
// zone of each edge, the drop slot under a pointer and the pin list's
// reorder; and an outline line the server refuses is left out.
#include <string>
#include <vector>

#include "bar_fixture.h"

namespace {

using bartest::i64;
using bartest::u64;

class Drag : public bartest::Bar {};

TEST_F(Drag, NearestEdgeAndItsTies) {
    struct Case {
        i64 x, y;
        u64 edge;
    };
    const Case cases[] = {
        {100, 540, taskbar::EDGE_LEFT},   {960, 1079, taskbar::EDGE_BOTTOM}, {959, 539, taskbar::EDGE_TOP},
        {100, 100, taskbar::EDGE_LEFT},   {1819, 100, taskbar::EDGE_RIGHT},  {1900, 540, taskbar::EDGE_RIGHT},
        {-50, 5000, taskbar::EDGE_LEFT},  {5000, 5000, taskbar::EDGE_RIGHT}, {960, -7, taskbar::EDGE_TOP},
        {960, 540, taskbar::EDGE_BOTTOM}, // 539 rows to the bottom, 540 to the top
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.edge, taskbar::nearest_edge(c.x, c.y)) << c.x << "," << c.y;
    // On a second screen, distances count from its own corner.
    taskbar::set_head_rect({1920, 0, 1280, 1024});
    EXPECT_EQ(taskbar::EDGE_LEFT, taskbar::nearest_edge(1930, 500));
    EXPECT_EQ(taskbar::EDGE_RIGHT, taskbar::nearest_edge(3190, 500));
}

TEST_F(Drag, RevealZoneIsTheThreeOuterLinesOfTheBarsSide) {
    struct Case {
        u64 edge;
        i64 x, y;
        bool in;
    };
    const Case cases[] = {
        {taskbar::EDGE_BOTTOM, 500, 1077, true},  {taskbar::EDGE_BOTTOM, 500, 1076, false},
        {taskbar::EDGE_BOTTOM, 500, 1080, false}, {taskbar::EDGE_TOP, 500, 2, true},
        {taskbar::EDGE_TOP, 500, 3, false},       {taskbar::EDGE_LEFT, 2, 500, true},
        {taskbar::EDGE_LEFT, 3, 500, false},      {taskbar::EDGE_RIGHT, 1917, 500, true},
        {taskbar::EDGE_RIGHT, 1916, 500, false},  {taskbar::EDGE_LEFT, -1, 500, false},
    };
    for (const Case& c : cases) {
        taskbar::config().edge = c.edge;
        EXPECT_EQ(c.in, taskbar::in_reveal_zone(c.x, c.y)) << c.edge << ": " << c.x << "," << c.y;
    }
}

std::string order() {
    std::string s;
    const taskbar::TaskbarConfig& c = taskbar::config();
    for (u64 i = 0; i < c.pin_count; ++i)
        s += std::string(i ? "," : "") + c.pins[i];
    return s;
}

TEST_F(Drag, PinMoveAndTheDropSlot) {
    struct Case {
        u64 a, b;
        const char* after;
    };
    const Case cases[] = {
        {0, 2, "b,c,a,d"}, {3, 1, "a,d,b,c"}, {1, 1, "a,b,c,d"}, {4, 0, "a,b,c,d"}, {0, 4, "a,b,c,d"},
    };
    for (const Case& c : cases) {
        pins({"a", "b", "c", "d"});
        taskbar::pin_move(c.a, c.b);
        EXPECT_EQ(c.after, order()) << c.a << "->" << c.b;
    }
    // Cells of the first pin's width and a gap; the slot changes at a cell's middle.
    pins({"a", "b", "c"});
    taskbar::layout();
    const u64 x0 = taskbar::pin(0)->x, pitch = taskbar::pin(0)->w + taskbar::gap();
    ASSERT_NE(0u, taskbar::pin(0)->w);
    EXPECT_EQ(0u, taskbar::pin_slot(0));
    EXPECT_EQ(0u, taskbar::pin_slot(x0 + pitch / 2 - 1));
    EXPECT_EQ(1u, taskbar::pin_slot(x0 + pitch / 2));
    EXPECT_EQ(2u, taskbar::pin_slot(x0 + 2 * pitch + pitch / 2 - 1));
    EXPECT_EQ(2u, taskbar::pin_slot(x0 + 50 * pitch));
    EXPECT_EQ(taskbar::pin_count(), taskbar::pin_at(x0 - 1, taskbar::pin(0)->y));
    EXPECT_EQ(1u, taskbar::pin_at(x0 + pitch, taskbar::pin(0)->y));
}

// The second line's window cannot be made: the outline comes without it.
TEST_F(Drag, AnOutlineLineTheServerRefusesIsLeftOut) {
    host::wserver::switches().create_fails_nth = 2;
    taskbar::preview_show(taskbar::EDGE_TOP);
    EXPECT_NE(0u, taskbar::preview_id(0));
    EXPECT_EQ(0u, taskbar::preview_id(1));
    EXPECT_NE(0u, taskbar::preview_id(2));
    EXPECT_NE(0u, taskbar::preview_id(3));
    EXPECT_EQ(taskbar::EDGE_TOP, taskbar::preview_edge());
    const u64 left = taskbar::preview_id(2);
    taskbar::preview_show(taskbar::EDGE_TOP); // the same edge: nothing new
    EXPECT_EQ(left, taskbar::preview_id(2));
    taskbar::preview_close();
    for (std::size_t i = 0; i < taskbar::PREVIEW_LINES; ++i)
        EXPECT_EQ(0u, taskbar::preview_id(i));
    EXPECT_EQ(taskbar::EDGE_NONE, taskbar::preview_edge());
}

} // namespace
