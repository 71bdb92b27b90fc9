// The widget table, region placement and the canvas event ring.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_fixture.h"
#include "sys/theme.h"

namespace {

using namespace wlibtest;
using Widgets = Core;

using wlib::MAXWD;

// The defaulted comparison lets whole vectors of boxes be compared in one expectation, which then
// shows the wanted and the actual layout side by side.
struct Box {
    u64 x, y, w, h;
    bool operator==(const Box&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// type; without it a failure would print raw bytes.
void PrintTo(const Box& b, std::ostream* os) {
    *os << "(" << b.x << "," << b.y << " " << b.w << "x" << b.h << ")";
}

Box box(u64 id) {
    return {wlib::wd_get(id, wlib::D_X), wlib::wd_get(id, wlib::D_Y), wlib::wd_get(id, wlib::D_W),
            wlib::wd_get(id, wlib::D_H)};
}

// A 0 means no preference. What replaces it depends on the mode: a column gives its inner width
// and a height of 24, a row gives its inner height and the width that is left.
struct Pref {
    u64 w, h;
};

// Placement by region: each case makes a region and widgets of preferred
// sizes in it, and names the boxes they get.
TEST_F(Widgets, Placement) {
    start();
    u64 win = wlib::window_create(0, 0, 1200, 1200, "p", 0);
    // The numbers in the second column case run as follows: the inner width is 200 - 2 * 10 = 180,
    // so 41 rounds up to 44 while 500 is cut to 180. Heights of 30 become 32, which puts the
    // second widget at 10 + 32 + 6 = 48.
    struct Case {
        const char* what;
        u64 mode, x, y, w, h, pad, gap, columns;
        std::vector<Pref> widgets;
        std::vector<Box> want;
    } cases[] = {
        {"column: width rounded down, preferred height up",
         1,
         0,
         0,
         1001,
         1200,
         0,
         0,
         1,
         {{0, 1001}, {2000, 0}},
         {{0, 0, 1000, 1004}, {0, 1004, 1000, 24}}},
        {"column: a smaller preferred width rounded up",
         1,
         0,
         0,
         200,
         400,
         10,
         6,
         1,
         {{41, 30}, {500, 30}},
         {{10, 10, 44, 32}, {10, 48, 180, 32}}},
        {"corner rounded up to 4, then the pad",
         1,
         5,
         6,
         100,
         100,
         3,
         0,
         1,
         {{0, 0}},
         {{11, 11, 100 - 6 - 2, 24}}},
        {"row: preferred widths while room lasts, inner height",
         2,
         0,
         0,
         300,
         50,
         5,
         10,
         0,
         {{101, 0}, {0, 20}, {500, 0}},
         {{5, 5, 104, 40}, {119, 5, 176, 20}, {305, 5, 0, 40}}},
        {"row: too flat for the inner height", 2, 0, 0, 100, 10, 4, 0, 0, {{40, 0}}, {{4, 4, 40, 24}}},
        {"grid: (200 + 8) / 3 less the gap, down to 60; the fourth starts row two",
         3,
         0,
         0,
         200,
         400,
         0,
         8,
         3,
         {{0, 30}, {0, 50}, {0, 0}, {0, 0}},
         {{0, 0, 60, 32}, {68, 0, 60, 52}, {136, 0, 60, 24}, {0, 60, 60, 24}}},
        {"grid without columns: 40 wide, one per row",
         0,
         0,
         0,
         200,
         400,
         2,
         4,
         0,
         {{0, 0}, {0, 0}},
         {{2, 2, 40, 24}, {2, 30, 40, 24}}},
    };
    // In the row case the inner width is 290. The first widget gets 104, so the next starts at 5 +
    // 104 + 10 = 119 and, without a preference, takes the remaining 295 - 119 = 176. The third is
    // placed at 305 with width 0. In the grid, 208 / 3 = 69 less the gap is 61, rounded down to
    // 60; row two starts at 52 + 8, below the tallest widget.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The new region becomes the current one, which is how the widgets created next end up in
        // it without naming it.
        u64 r = wlib::region_create(win, c.mode, c.x, c.y, c.w, c.h, c.pad, c.gap, c.columns);
        ASSERT_LT(r, wlib::MAXREGION);
        std::vector<Box> got;
        // Each box is read straight after its widget is created, so placement has to happen on
        // creation and not wait for a later layout pass.
        for (const Pref& p : c.widgets)
            got.push_back(box(wlib::widget_create(wlib::K_BUTTON, 0, p.w, p.h, false)));
        EXPECT_EQ(c.want, got);
    }
    // Laying out again gives the same boxes, in creation order.
    std::vector<Box> before;
    // Ids run without gaps from 0 to the count, so this covers the widgets of all the cases, not
    // just the last one.
    for (u64 id = 0; id < wlib::widget_count(); ++id)
        before.push_back(box(id));
    // Placement on creation moves a region's position forward widget by widget. A full layout has
    // to start that afresh, or the boxes would continue below or beside the old ones.
    wlib::relayout_all();
    for (u64 id = 0; id < wlib::widget_count(); ++id)
        EXPECT_EQ(before[id], box(id)) << id;
}

TEST_F(Widgets, SelfMeasuringKindsInAColumn) {
    start();
    u64 win = wlib::window_create(0, 0, 400, 400, "m", 0);
    wlib::region_create_column(win, 0, 0, 400, 400, 0, 0);
    // Defaults: a tab strip is one row of the theme's control height, a
    // wrapping label one line of the UI font.
    u64 tabs = wlib::widget_create(wlib::K_TABS, 0, 0, 0, false);
    u64 ctrl = theme::metric(theme::M_CTRL_H);
    // Rounds up to a multiple of 4: a control height of 30 would give 32, and 32 would stay as it
    // is.
    EXPECT_EQ((ctrl + 3) / 4 * 4, wlib::wd_get(tabs, wlib::D_H));
    wlib::set_next_widget_size(0, 100);
    u64 label = wlib::widget_create(wlib::K_LABEL, 0, 0, 0, false);
    EXPECT_EQ(100u, wlib::wd_get(label, wlib::D_H)); // no wrap flag: its own height
    // The flag is set after creation, so the box does not change until the next layout; from then
    // on the measured height replaces the label's own 100.
    wlib::wd_set(label, wlib::D_FLAGS, wlib::F_WRAP);
    // Installed measures are asked with the box's width and rounded up.
    static u64 asked_width;
    // A lambda without captures is needed for the function pointer, hence the static variable that
    // carries the width out.
    wlib::set_tabs_height_for([](u64, u64 width) -> u64 {
        asked_width = width;
        return 45;
    });
    wlib::set_label_pref_height([](u64, u64) -> u64 { return 37; });
    wlib::relayout_all();
    // The measures are global and would stay in force for later tests, so they are taken out as
    // soon as the layout has run.
    wlib::set_tabs_height_for(nullptr);
    wlib::set_label_pref_height(nullptr);
    EXPECT_EQ(400u, asked_width);
    // The heights round up from 45 to 48 and from 37 to 40. With no pad and no gap, the label
    // therefore starts at 48.
    EXPECT_EQ(48u, wlib::wd_get(tabs, wlib::D_H));
    EXPECT_EQ(40u, wlib::wd_get(label, wlib::D_H));
    EXPECT_EQ(48u, wlib::wd_get(label, wlib::D_Y));
}

TEST_F(Widgets, CreateRecordsAndFocus) {
    start();
    u64 win = wlib::window_create(0, 0, 400, 400, "c", 0);
    wlib::region_create_column(win, 0, 0, 400, 400, 0, 0);
    u64 label = wlib::widget_create(wlib::K_LABEL, 0x1234, 10, 20, false);
    // Focus is stored as the widget's id plus one, which leaves 0 free to mean that nothing has
    // it.
    EXPECT_EQ(0u, wlib::focus()); // not focusable
    // A zero word in the pending size leaves the creation argument alone: the field ends up with
    // 300 in place of 100 but keeps its height of 30. The button after it gets its own 50, so the
    // pending size is gone by then.
    wlib::set_next_widget_size(300, 0);
    u64 field = wlib::widget_create(wlib::K_TEXT_FIELD, 0, 100, 30, true);
    u64 second = wlib::widget_create(wlib::K_BUTTON, 0, 50, 30, true);
    EXPECT_EQ(field + 1, wlib::focus()); // the first focusable keeps it
    EXPECT_EQ(wlib::K_LABEL, wlib::wd_get(label, wlib::D_KIND));
    EXPECT_EQ(0x1234u, wlib::wd_get(label, wlib::D_DATA));
    EXPECT_EQ(win, wlib::wd_get(label, wlib::D_WINDOW));
    EXPECT_EQ(0u, wlib::wd_get(label, wlib::D_REGION));
    EXPECT_EQ(0u, wlib::wd_get(label, wlib::D_FLAGS));
    EXPECT_EQ(u64(wlib::F_FOCUSABLE), wlib::wd_get(field, wlib::D_FLAGS));
    // The pending size is used word by word, once.
    EXPECT_EQ(300u, wlib::wd_get(field, wlib::D_PREF_W));
    EXPECT_EQ(30u, wlib::wd_get(field, wlib::D_PREF_H));
    EXPECT_EQ(50u, wlib::wd_get(second, wlib::D_PREF_W));
    wlib::widget_set_pref_size(second, 60, 70);
    wlib::widget_set_pref_size(wlib::widget_count(), 1, 1); // no such widget
    EXPECT_EQ(70u, wlib::wd_get(second, wlib::D_PREF_H));
    // The count is the id of the first unused record; still reading 0 there shows that the call
    // above did not write to it.
    EXPECT_EQ(0u, wlib::wd_get(wlib::widget_count(), wlib::D_PREF_H));
    // Word access is bounded.
    wlib::wd_set(MAXWD, 0, 5);
    // D_FIELDS is one past a record's last word, so an unchecked write could land outside this
    // widget's record.
    wlib::wd_set(label, wlib::D_FIELDS, 5);
    EXPECT_EQ(0u, wlib::wd_get(MAXWD, 0));
    EXPECT_EQ(0u, wlib::wd_get(label, wlib::D_FIELDS));
    // Without a current region nothing is placed.
    wlib::region_clear_current();
    // The widget is still created and gets an id, but its box stays empty and its region is marked
    // NO_REGION.
    u64 loose = wlib::widget_create(wlib::K_BUTTON, 0, 50, 30, false);
    EXPECT_EQ(Box({0, 0, 0, 0}), box(loose));
    EXPECT_EQ(wlib::NO_REGION, wlib::wd_get(loose, wlib::D_REGION));
}

TEST_F(Widgets, FullTablesRefuse) {
    start();
    u64 win = wlib::window_create(0, 0, 400, 400, "f", 0);
    // Ids are handed out in order from 0, and a full table answers with its size. Callers
    // therefore test for an id below the limit, as the other tests here do.
    for (u64 i = 0; i < wlib::MAXREGION; ++i)
        ASSERT_EQ(i, wlib::region_create_column(win, 0, 0, 400, 400, 0, 0));
    EXPECT_EQ(wlib::MAXREGION, wlib::region_create_column(win, 0, 0, 400, 400, 0, 0));
    wlib::region_set(wlib::MAXREGION, 0, 1);
    EXPECT_EQ(0u, wlib::region_get(wlib::MAXREGION, 0));
    wlib::region_move(wlib::MAXREGION, 8, 8, 8, 8); // nothing
    for (u64 i = 0; i < MAXWD; ++i)
        ASSERT_EQ(i, wlib::widget_create(wlib::K_BUTTON, 0, 4, 4, false));
    // The table is exactly full at this point, so the captured text comes from the one creation
    // that fails.
    capture();
    std::uint32_t px[4] = {};
    u64 id = wlib::canvas_create(px, 2, 2);
    EXPECT_EQ("wlib: WIDGETTAFEL VOLL -- MAXWD erreicht\n", captured());
    EXPECT_EQ(MAXWD, id);
    EXPECT_EQ(MAXWD, wlib::widget_count());
    // A canvas has more fields to fill in after its widget is created. When creation fails, those
    // writes must not go to the record at the returned id, which does not exist.
    EXPECT_EQ(0u, wlib::wd_get(MAXWD, wlib::D_CANVAS_W));
}

TEST_F(Widgets, CanvasBindsItsPixels) {
    start();
    u64 win = wlib::window_create(0, 0, 400, 300, "canvas", 0);
    u64 region = wlib::region_create_column(win, 0, 0, 400, 300, 0, 0);
    std::vector<u32> a(400 * 300), b(500 * 350);
    wlib::set_next_widget_size(400, 300);
    u64 c = wlib::canvas_create(a.data(), 400, 300);
    wlib::region_clear_current();
    EXPECT_EQ(Box({0, 0, 400, 300}), box(c));
    EXPECT_EQ(reinterpret_cast<u64>(a.data()), wlib::wd_get(c, wlib::D_DATA));
    // Creating a canvas takes no stride, so it equals the width; rebinding, further down, passes
    // one explicitly.
    EXPECT_EQ(400u, wlib::wd_get(c, wlib::D_CANVAS_STRIDE));
    EXPECT_EQ(c + 1, wlib::focus());
    // The toolkit's resize.
    wlib::win_set(win, wlib::W_DAMAGE_COUNT, 0);
    wlib::window_resized(win, 500, 350);
    wlib::region_move(region, 0, 0, 500, 350);
    wlib::widget_set_pref_size(c, 500, 350);
    // The region, the preferred size and the buffer are all changed before the layout runs, so it
    // works out the box from the new values in a single pass.
    wlib::canvas_rebind(c, b.data(), 500, 350, 500);
    wlib::relayout_all();
    // The box is 352 high because heights round up to a multiple of 4, while the canvas keeps the
    // 350 rows its buffer really has. Painting must go by the latter.
    EXPECT_EQ(Box({0, 0, 500, 352}), box(c)); // heights round up
    EXPECT_EQ(reinterpret_cast<u64>(b.data()), wlib::wd_get(c, wlib::D_DATA));
    EXPECT_EQ(350u, wlib::wd_get(c, wlib::D_CANVAS_H));
    // Another kind is not rebound.
    wlib::region_create_column(win, 0, 0, 100, 100, 0, 0);
    u64 button = wlib::widget_create(wlib::K_BUTTON, 77, 10, 10, false);
    // For other kinds the data word holds something else, here the 77 given at creation, and it
    // must not be overwritten with a pixel pointer.
    wlib::canvas_rebind(button, a.data(), 1, 1, 1);
    EXPECT_EQ(77u, wlib::wd_get(button, wlib::D_DATA));
}

// ---- the event ring -------------------------------------------------------

struct Ev {
    // Mirrors the fields of the library's event and adds the comparison that the vector
    // expectations need.
    u64 widget, type, value, flags;
    bool operator==(const Ev&) const = default;
};
void PrintTo(const Ev& e, std::ostream* os) {
    *os << "{w" << e.widget << " t" << e.type << " v" << e.value << " f" << e.flags << "}";
}

// Removes the events of one widget until none is left; those of other widgets stay in the ring, so
// the order in which widgets are drained matters to a test.
std::vector<Ev> drain(u64 widget) {
    std::vector<Ev> v;
    wlib::CanvasEvent e;
    while (wlib::event_pop(widget, &e))
        v.push_back({e.widget, e.type, e.value, e.flags});
    return v;
}

using Ring = Core;

TEST_F(Ring, MotionsOfOneWidgetMerge) {
    // A motion is merged only when the newest entry in the whole ring is a motion of the same
    // widget. Six pushes thus leave five entries: motion 2, press and motion 3 of A, then B's
    // motion, then A's motion 4.
    const u64 A = 1, B = 2;
    wlib::event_push(A, wlib::CE_MOTION, 1 << 16 | 1, 0);
    wlib::event_push(A, wlib::CE_MOTION, 2 << 16 | 2, 1); // replaces the first
    wlib::event_push(A, wlib::CE_PRESS, 2 << 16 | 2, 1);
    wlib::event_push(A, wlib::CE_MOTION, 3 << 16 | 3, 1); // after a press: added
    wlib::event_push(B, wlib::CE_MOTION, 9, 0);           // another widget's
    wlib::event_push(A, wlib::CE_MOTION, 4 << 16 | 4, 1); // not merged over B's
    EXPECT_EQ(4u, wlib::event_count(A));
    EXPECT_EQ(1u, wlib::event_count(B));
    std::vector<Ev> want = {
        {A, wlib::CE_MOTION, 2 << 16 | 2, 1},
        {A, wlib::CE_PRESS, 2 << 16 | 2, 1},
        {A, wlib::CE_MOTION, 3 << 16 | 3, 1},
        {A, wlib::CE_MOTION, 4 << 16 | 4, 1},
    };
    // The merged entry carries both the value and the flags of the later motion, so its flags are
    // 1 and not the 0 that was pushed first.
    EXPECT_EQ(want, drain(A));
    EXPECT_EQ(std::vector<Ev>({{B, wlib::CE_MOTION, 9, 0}}), drain(B));
    wlib::CanvasEvent e;
    EXPECT_FALSE(wlib::event_pop(A, &e));
}

TEST_F(Ring, HoldsSixtyThreeAndDropsTheOldest) {
    // Pushes one event more than the ring can hold. With 64 slots the values run from 100 to 163,
    // the 100 is dropped and 101 to 163 remain.
    for (u64 i = 0; i < wlib::EVENT_SLOTS; ++i)
        wlib::event_push(7, wlib::CE_KEY, 100 + i, 0);
    EXPECT_EQ(wlib::EVENT_SLOTS - 1, wlib::event_count(7));
    std::vector<Ev> got = drain(7);
    ASSERT_EQ(wlib::EVENT_SLOTS - 1, got.size());
    EXPECT_EQ(101u, got.front().value); // the first one pushed is gone
    EXPECT_EQ(100 + wlib::EVENT_SLOTS - 1, got.back().value);
    // A full ring loses its oldest whatever widget it belongs to.
    wlib::event_push(1, wlib::CE_KEY, 1, 0);
    for (u64 i = 0; i < wlib::EVENT_SLOTS - 1; ++i)
        wlib::event_push(2, wlib::CE_KEY, i, 0);
    EXPECT_EQ(0u, wlib::event_count(1));
    EXPECT_EQ(wlib::EVENT_SLOTS - 1, wlib::event_count(2));
}

TEST_F(Ring, PopTakesOneWidgetsOldestAndKeepsTheOthersInOrder) {
    const u64 A = 3, B = 4;
    // Start part-way round the ring so that the gap closes across its end.
    for (u64 i = 0; i < 62; ++i)
        wlib::event_push(9, wlib::CE_KEY, i, 0);
    drain(9);
    wlib::event_push(A, wlib::CE_PRESS, 1, 1);
    wlib::event_push(B, wlib::CE_PRESS, 1, 1);
    wlib::event_push(A, wlib::CE_RELEASE, 2, 0);
    wlib::event_push(B, wlib::CE_WHEEL, 2, 0xFFFD);
    // B is drained first although A's events came earlier, so entries are taken out from between
    // A's. The expectation after it checks that A's two survive that, complete and in order.
    EXPECT_EQ(std::vector<Ev>({{B, wlib::CE_PRESS, 1, 1}, {B, wlib::CE_WHEEL, 2, 0xFFFD}}), drain(B));
    EXPECT_EQ(std::vector<Ev>({{A, wlib::CE_PRESS, 1, 1}, {A, wlib::CE_RELEASE, 2, 0}}), drain(A));
}

} // namespace
