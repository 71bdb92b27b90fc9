/*
 * Checks two helpers that decide what to redraw and when. The dirty set takes rectangles one by
 * one, merges those that touch and falls back to one bounding box when a fifth separate one
 * arrives; a full mark is kept apart from the rectangles. The frame clock turns a rate into an
 * interval in whole microseconds and moves its deadline on at each tick, either from the old
 * deadline or from the present time.
 */
#include "zel/scene/dirty.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct R {
    double x0, y0, x1, y1;
};

struct AddCase {
    const char* what;
    std::vector<R> added;
    std::vector<R> expected; // in the set's order
};

// A grown union has to be compared again with rectangles it already passed. In the case of one
// passed before, {0,1,3,6} misses the first rectangle and joins the second into {0,0,25,6}; that
// now overlaps {20,5,30,10}, which gives {0,0,30,10}.
TEST(DirtySet, MergesOverlapsAndCollapsesAFifth) {
    const AddCase cases[] = {
        {"touching edges merge", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}},
        {"corners touching merge", {{0, 0, 10, 10}, {10, 10, 20, 20}}, {{0, 0, 20, 20}}},
        {"apart stay apart", {{0, 0, 10, 10}, {11, 0, 20, 10}}, {{0, 0, 10, 10}, {11, 0, 20, 10}}},
        {"empty ones are ignored", {{5, 5, 5, 9}, {0, 0, 10, 0}, {3, 3, 1, 9}}, {}},
        {"a bridge joins two", {{0, 0, 10, 10}, {30, 0, 40, 10}, {5, 5, 35, 6}}, {{0, 0, 40, 10}}},
        {"a union that reaches one passed before",
         {{20, 5, 30, 10}, {0, 0, 25, 2}, {0, 1, 3, 6}},
         {{0, 0, 30, 10}}},
        {"four apart stay",
         {{0, 0, 1, 1}, {10, 0, 11, 1}, {20, 0, 21, 1}, {30, 0, 31, 1}},
         {{0, 0, 1, 1}, {10, 0, 11, 1}, {20, 0, 21, 1}, {30, 0, 31, 1}}},
        {"a fifth collapses all",
         {{0, 0, 1, 1}, {10, 0, 11, 1}, {20, 0, 21, 1}, {30, 0, 31, 1}, {40, 50, 41, 51}},
         {{0, 0, 41, 51}}},
        {"a fifth that merges does not collapse",
         {{0, 0, 1, 1}, {10, 0, 11, 1}, {20, 0, 21, 1}, {30, 0, 31, 1}, {30, 1, 35, 5}},
         {{0, 0, 1, 1}, {10, 0, 11, 1}, {20, 0, 21, 1}, {30, 0, 35, 5}}},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.what);
        scene::DirtySet d;
        scene::dirty_init(&d);
        for (const R& r : c.added)
            scene::dirty_add_rect(&d, r.x0, r.y0, r.x1, r.y1);
        // Stops here on a mismatch, since the loop below indexes expected by the set's own count
        // and could read past its end.
        ASSERT_EQ(c.expected.size(), d.count);
        for (std::uint64_t i = 0; i < d.count; ++i) {
            EXPECT_EQ(c.expected[i].x0, d.x0[i]) << i;
            EXPECT_EQ(c.expected[i].y0, d.y0[i]) << i;
            EXPECT_EQ(c.expected[i].x1, d.x1[i]) << i;
            EXPECT_EQ(c.expected[i].y1, d.y1[i]) << i;
            for (std::uint64_t j = i + 1; j < d.count; ++j)
                EXPECT_FALSE(scene::dirty_overlaps(&d, d.x0[j], d.y0[j], d.x1[j], d.y1[j], i));
        }
        EXPECT_EQ(c.expected.empty(), scene::dirty_empty(&d));
    }
}

TEST(DirtySet, FullIsNotEmptyUntilCleared) {
    scene::DirtySet d;
    scene::dirty_init(&d);
    EXPECT_TRUE(scene::dirty_empty(&d));
    scene::dirty_mark_full(&d);
    EXPECT_FALSE(scene::dirty_empty(&d)) << "full without a rectangle";
    scene::dirty_add_rect(&d, 0, 0, 4, 4);
    scene::dirty_clear(&d);
    EXPECT_TRUE(scene::dirty_empty(&d));
    EXPECT_EQ(0u, d.count);
}

TEST(FrameClock, RatesInRangeSetTheInterval) {
    const struct {
        std::uint32_t hz;
        bool taken;
        std::int64_t interval;
    } cases[] = {{60, true, 16666},  {30, true, 33333},   {240, true, 4166}, {144, true, 6944},
                 {25, false, 16667}, {300, false, 16667}, {0, false, 16667}, {29, false, 16667}};
    // Intervals are cut, not rounded: 1000000 / 60 gives 16666. A refused rate makes clock_init
    // use 16667, one more than a real 60 Hz, so the two outcomes can be told apart; clock_set_rate
    // instead leaves the 16666 that was there.
    for (const auto& c : cases) {
        scene::FrameClock clock;
        scene::clock_init(&clock, c.hz);
        EXPECT_EQ(c.interval, clock.interval_us) << c.hz;
        EXPECT_EQ(0u, clock.valid);
        scene::FrameClock again;
        scene::clock_init(&again, 60);
        EXPECT_EQ(c.taken, scene::clock_set_rate(&again, c.hz)) << c.hz;
        EXPECT_EQ(c.taken ? c.interval : 16666, again.interval_us) << c.hz;
    }
}

TEST(FrameClock, KeepsTheCadenceNearTheDeadlineAndResynchronisesOtherwise) {
    // At 60 Hz with the deadline at 100 ms: a quarter interval is 4166 us.
    const struct {
        std::uint64_t now_ms;
        std::int64_t next_us;
    } cases[] = {
        {97, 100000 + 16666},  // early by less than a quarter: cadence
        {96, 100000 + 16666},  // 4 ms early still within the quarter
        {95, 95000 + 16666},   // more than a quarter early
        {100, 100000 + 16666}, // on time
        {116, 100000 + 16666}, // late, but by less than an interval
        {117, 117000 + 16666}, // a whole interval late
        {120, 120000 + 16666},
    };
    for (const auto& c : cases) {
        scene::FrameClock clock;
        scene::clock_init(&clock, 60);
        scene::clock_tick(&clock, 100000 / 1000 - 16); // the first tick synchronises
        EXPECT_EQ(1u, clock.valid);
        EXPECT_EQ(84000 + 16666, clock.next_us);
        // Puts the deadline at a round 100 ms, whatever the first tick chose. At 96 the tick is
        // 4000 us early, under 4166, and the cadence holds; at 95 it is 5000 us early and the next
        // deadline counts from now. Late ticks switch between 16000 and 17000 us, around the
        // interval of 16666.
        clock.next_us = 100000;
        scene::clock_tick(&clock, c.now_ms);
        EXPECT_EQ(c.next_us, clock.next_us) << c.now_ms;
    }
}

} // namespace
