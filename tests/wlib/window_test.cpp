// Window slots, shared surfaces and damage rectangles on the simulated
// window server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_fixture.h"
#include "host/gateway.h"
#include "runtime/lx.h"
#include "sys/wm.h"

namespace {

using namespace wlibtest;
using Windows = Core;

using wlib::MAXWIN;

// Opens a 100 x 50 ordinary window titled "t" at the origin unless told otherwise. Answers its
// slot index, or MAXWIN when the library refuses, so a caller that goes on to use the slot has to
// compare it with MAXWIN first.
u64 open(u64 x = 0, u64 y = 0, u64 w = 100, u64 h = 50, u64 type = wlib::WIN_ORDINARY) {
    return wlib::window_create(x, y, w, h, "t", type);
}

// The simulated server's own record of the window in a slot, for comparing with the library's
// copy. The lookup goes through the slot's server id, which reads 0 once the window is destroyed;
// a test that looks at the server after a destroy has to save the id beforehand.
ws::Info server(u64 slot) {
    return ws::info(wlib::window_server_id(slot));
}

// MAXWIN doubles as the table size (10: slots 0 to 9) and as the answer for "no slot". The three
// ways of opening a window share the one table, so each must be refused once it is full.
TEST_F(Windows, TheEleventhIsRefusedAndOnlyTheLastSlotComesBack) {
    start();
    for (u64 i = 0; i < MAXWIN; ++i)
        ASSERT_EQ(i, open());
    EXPECT_EQ(MAXWIN, open());
    EXPECT_EQ(MAXWIN, wlib::window_open_scaled(0, 0, 10, 10, "s"));
    EXPECT_EQ(MAXWIN, wlib::window_open_layered(0, 0, 10, 10, "l", wm::LAYER_TOP));
    // A destroyed window keeps its slot ...
    wlib::window_destroy(3);
    wlib::window_give_back(3); // not the last one: nothing
    EXPECT_EQ(MAXWIN, open());
    EXPECT_EQ(0u, wlib::window_server_id(3));
    // ... unless it is the last one handed out, as the popup menu's is.
    wlib::window_destroy(9);
    wlib::window_give_back(9);
    // The count is of slots handed out, not of living windows: slot 3 is dead but still counted,
    // and giving back slot 9 leaves slots 0 to 8.
    EXPECT_EQ(9u, wlib::window_count());
    EXPECT_EQ(9u, open(5, 6, 70, 40, wlib::WIN_MENU));
    EXPECT_EQ(wlib::WIN_MENU, wlib::win_get(9, wlib::W_TYPE));
    EXPECT_EQ(70u, wlib::window_width(9));
}

// A refused attribute destroys the new window and gives its slot back, so
// that refusals cannot use the table up.
TEST_F(Windows, RefusedLayeredWindowGivesItsSlotBack) {
    start();
    struct Case {
        int attr_fails;
        bool layer2_refused;
        u64 layer;
    } cases[] = {
        {wm::ATTR_FRAME, false, wm::LAYER_NORMAL},
        {wm::ATTR_LAYER, false, wm::LAYER_TOP},
        {-1, true, wm::LAYER_TOP},
    };
    // A living window in slot 0, so that the count has to return to 1 after the refusals and not
    // simply to 0.
    ASSERT_EQ(0u, open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attr_fails);
        ws::switches().attr_fails = c.attr_fails;
        ws::switches().layer2_refused = c.layer2_refused;
        auto before = ws::own_windows().size();
        // More rounds than there are slots. The return value alone would not show a leak, since a
        // full table answers MAXWIN as well; the window count after the loop is what tells the two
        // apart.
        for (u64 i = 0; i < MAXWIN + 2; ++i)
            ASSERT_EQ(MAXWIN, wlib::window_open_layered(0, 0, 100, 40, "bar", c.layer));
        EXPECT_EQ(1u, wlib::window_count());
        EXPECT_EQ(before, ws::own_windows().size()); // the server's window is gone too
    }
    // The switches keep their values between calls, so the last case's refusal has to be cleared
    // before a window can be expected to open.
    ws::switches() = {};
    // A layer-1 window sets no layer, so a refused layer attribute does not matter.
    ws::switches().attr_fails = wm::ATTR_LAYER;
    u64 w = wlib::window_open_layered(0, 0, 100, 40, "plain", wm::LAYER_NORMAL);
    ASSERT_EQ(1u, w);
    // The frame is still taken off a window on the normal layer; it is just the layer attribute
    // that is skipped there.
    EXPECT_FALSE(server(w).frame);
    ws::switches() = {};
    w = wlib::window_open_layered(0, 0, 100, 40, "top", wm::LAYER_TOP);
    ASSERT_EQ(2u, w);
    EXPECT_EQ(int(wm::LAYER_TOP), server(w).layer);
}

// The smallest window that gets a buffer is 32 x 16: 31 x 100 fails on the width, 100 x 15 on the
// height. A missing buffer is no reason to refuse the window, so each case still expects a valid
// slot.
TEST_F(Windows, SharedBufferOnlyForBigEnoughWindowsWhileSwitchedOn) {
    start();
    struct Case {
        bool shared, refused;
        u64 w, h;
        bool surface;
    } cases[] = {
        {true, false, 31, 100, false},   {true, false, 100, 15, false}, {true, false, 32, 16, true},
        {false, false, 100, 100, false}, {true, true, 100, 100, false}, // the server refused it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        wlib::set_shared_surfaces(c.shared);
        ws::switches().surface_refused = c.refused;
        u64 slot = open(0, 0, c.w, c.h);
        ASSERT_LT(slot, MAXWIN);
        EXPECT_EQ(c.surface, wlib::window_surface(slot) != 0);
        // Four bytes a pixel: 32 x 16 gives 2048. Without a buffer the size reads 0.
        EXPECT_EQ(c.surface ? c.w * c.h * 4 : 0, wlib::win_get(slot, wlib::W_SURFACE_BYTES));
        EXPECT_EQ(c.surface, wlib::window_surface_ok(slot));
        EXPECT_EQ(c.surface, server(slot).surface);
        // Destroying drops the buffer but keeps the slot, so the five cases use up five of the ten
        // slots. More cases than slots would need window_give_back here.
        wlib::window_destroy(slot);
        EXPECT_EQ(0u, wlib::window_surface(slot));
        EXPECT_FALSE(wlib::window_surface_ok(slot));
    }
}

TEST_F(Windows, FailedCreateTakesNoSlot) {
    start();
    wlib::set_shared_surfaces(true);
    for (int zero = 0; zero < 2; ++zero) {
        // Both switches are written in each round, so that the second round does not inherit the
        // first one's failure. Either kind of failure must look the same to the caller: MAXWIN,
        // and no slot counted.
        ws::switches().create_fails = zero == 0;
        ws::switches().create_zero = zero == 1;
        EXPECT_EQ(MAXWIN, open());
        EXPECT_EQ(0u, wlib::window_count());
    }
}

TEST_F(Windows, CreateStoresTheSlotAndTraces) {
    start({"/etc/uitrace"});
    // Capturing starts before the window is created because the trace line is written during that
    // call.
    capture();
    u64 slot = wlib::window_create(30, 40, 200, 100, "a title longer than thirty-nine bytes, cut", 0);
    std::string out = captured();
    ASSERT_EQ(0u, slot);
    ws::Info i = server(slot);
    EXPECT_EQ(i.id, wlib::window_server_id(slot));
    EXPECT_EQ(30, i.x);
    EXPECT_EQ(200, i.w);
    EXPECT_EQ(std::string("a title longer than thirty-nine bytes, cut"), i.title);
    // The slot keeps the first 39 bytes of the title, here up to and including the space after the
    // comma, while the server was given the whole string.
    EXPECT_EQ(std::string("a title longer than thirty-nine bytes, "), wlib::window_title(slot));
    EXPECT_EQ(slot, wlib::current_window());
    // The whole window is damaged.
    EXPECT_EQ(1u, wlib::win_get(slot, wlib::W_DAMAGE_COUNT));
    wlib::DamageRect r = wlib::damage_rect(slot, 0);
    EXPECT_EQ(200u, r.x1);
    EXPECT_EQ(100u, r.y1);
    // A framed window's client area lies 2, 22 inside it.
    EXPECT_EQ("wlib: win id=" + std::to_string(i.id) + " x=30 y=40 w=200 h=100 cx=32 cy=62\n", out);
    // A null title is stored as an empty one, and a slot past the table ignores the write and
    // reads back as empty.
    wlib::set_window_title(slot, nullptr);
    EXPECT_EQ(std::string(), wlib::window_title(slot));
    wlib::set_window_title(MAXWIN, "ignored");
    EXPECT_EQ(std::string(), wlib::window_title(MAXWIN));
}

TEST_F(Windows, PositionFollowsTheServerAndClientOffsets) {
    start({"/etc/uitrace"});
    u64 framed = open(100, 200);
    // This window has no frame, so its client area starts at its own corner, where the framed
    // one's starts 2 right and 22 down.
    u64 bare = wlib::window_open_layered(300, 400, 100, 40, "bare", wm::LAYER_NORMAL);
    EXPECT_EQ(102u, wlib::window_client_x(framed));
    EXPECT_EQ(222u, wlib::window_client_y(framed));
    EXPECT_EQ(300u, wlib::window_client_x(bare));
    EXPECT_EQ(400u, wlib::window_client_y(bare));
    // Moves the window behind the library's back, so the slot still holds 100, 200 until a
    // position is next asked for.
    ASSERT_EQ(0, wm::move(wlib::window_server_id(framed), 150, 250));
    capture();
    // Asking for x fetches the position from the server, stores both coordinates and traces the
    // change once: 150 + 2 = 152 and 250 + 22 = 272.
    EXPECT_EQ(150u, wlib::window_x(framed));
    EXPECT_EQ(250u, wlib::window_y(framed)); // unchanged now: no second line
    EXPECT_EQ("wlib: win id=" + std::to_string(wlib::window_server_id(framed)) +
                  " x=150 y=250 w=100 h=50 cx=152 cy=272\n",
              captured());
    // A dead slot answers the default offsets.
    wlib::window_destroy(framed);
    EXPECT_EQ(152u, wlib::window_client_x(framed));
    EXPECT_EQ(272u, wlib::window_client_y(framed));
    // The slot keeps the last position it learned from the server, and the client offsets above
    // are added to that.
    EXPECT_EQ(150u, wlib::window_x(framed));
}

TEST_F(Windows, AttributesAndFocus) {
    start();
    u64 slot = open();
    u64 id = wlib::window_server_id(slot);
    wlib::window_set_takes_keys(slot, true);
    EXPECT_TRUE(ws::info(id).takes_keys);
    wlib::window_set_takes_keys(slot, false);
    EXPECT_FALSE(ws::info(id).takes_keys);
    EXPECT_TRUE(wlib::window_set_caret_pos(slot, 0x1'0000'0007, 9)); // x keeps its low 32 bits
    // The caret travels as one 64-bit word with y in the upper half and x in the lower: y 9 and x
    // 7 make 0x900000007.
    EXPECT_EQ(u64(9) << 32 | 7, ws::info(id).caret);
    EXPECT_FALSE(wlib::window_is_focused(slot));
    // The raise request takes the window's global id, not the id stored in the slot, hence the
    // query first. A new window does not have the focus; raising it brings it.
    wm::window_request(u64(wm::query(id, wm::Q_GLOBAL_ID)), wm::REQ_RAISE);
    EXPECT_TRUE(wlib::window_is_focused(slot));
    wlib::window_destroy(slot);
    EXPECT_FALSE(wlib::window_set_caret_pos(slot, 1, 1));
    EXPECT_FALSE(wlib::window_is_focused(slot));
    EXPECT_FALSE(wlib::window_is_focused(MAXWIN));
}

TEST_F(Windows, WordAccessIsBounded) {
    start();
    u64 slot = open();
    wlib::win_set(slot, wlib::W_SPARE, 77);
    EXPECT_EQ(77u, wlib::win_get(slot, wlib::W_SPARE));
    // WINDOW_WORDS is the first index past a slot's record, as MAXWIN is the first slot past the
    // table. Writes to either are dropped and reads give 0, so neither reaches neighbouring data.
    wlib::win_set(slot, wlib::WINDOW_WORDS, 1);
    wlib::win_set(MAXWIN, 0, 1);
    EXPECT_EQ(0u, wlib::win_get(slot, wlib::WINDOW_WORDS));
    EXPECT_EQ(0u, wlib::win_get(MAXWIN, wlib::W_SERVER_ID));
    EXPECT_EQ(0u, wlib::window_width(MAXWIN + 5));
}

TEST_F(Windows, DestroyFlagsItsWidgetsDead) {
    start();
    u64 a = open(), b = open();
    // A new widget goes into the region created last, so the order of these calls decides which
    // window owns it: wa belongs to a although b is the newer window.
    wlib::region_create_column(a, 0, 0, 100, 50, 0, 0);
    u64 wa = wlib::widget_create(wlib::K_BUTTON, 0, 40, 20, false);
    wlib::region_create_column(b, 0, 0, 100, 50, 0, 0);
    u64 wb = wlib::widget_create(wlib::K_BUTTON, 0, 40, 20, false);
    // Saved now because the slot no longer gives the id after the destroy.
    u64 id = wlib::window_server_id(a);
    wlib::window_destroy(a);
    EXPECT_FALSE(ws::info(id).exists);
    EXPECT_TRUE(wlib::wd_get(wa, wlib::D_FLAGS) & wlib::F_DEAD);
    EXPECT_FALSE(wlib::wd_get(wb, wlib::D_FLAGS) & wlib::F_DEAD);
    wlib::window_destroy(a); // dead already: nothing
}

TEST_F(Windows, ResizedRelaysTheRegionsAndDamagesTheWhole) {
    start();
    u64 slot = open(0, 0, 200, 100);
    u64 region = wlib::region_create_column(slot, 0, 0, 0, 0, 0, 0); // width 0: the window's
    u64 canvas = wlib::widget_create(wlib::K_CANVAS, 0, 0, 100, true);
    // A canvas made with width 0 in a region of width 0 has no width yet; the resize below gives
    // both the window's 320.
    EXPECT_EQ(0u, wlib::wd_get(canvas, wlib::D_W));
    u64 before = wlib::resize_count();
    wlib::window_resized(slot, 320, 160);
    EXPECT_EQ(320u, wlib::window_width(slot));
    EXPECT_EQ(320u, wlib::region_get(region, wlib::R_W));
    EXPECT_EQ(320u, wlib::wd_get(canvas, wlib::D_W));
    EXPECT_EQ(1u, wlib::win_get(slot, wlib::W_DAMAGE_COUNT));
    EXPECT_EQ(160u, wlib::damage_rect(slot, 0).y1);
    EXPECT_EQ(before + 1, wlib::resize_count());
    wlib::window_destroy(slot);
    wlib::window_resized(slot, 10, 10); // dead: nothing
    EXPECT_EQ(before + 1, wlib::resize_count());
    // The dead slot keeps its last size, 320, rather than taking the 10 it was just offered.
    EXPECT_EQ(320u, wlib::window_width(slot));
}

TEST_F(Windows, SurfaceResize) {
    start();
    wlib::set_shared_surfaces(true);
    u64 slot = open(0, 0, 100, 50);
    u64 id = wlib::window_server_id(slot);
    ASSERT_NE(0u, wlib::window_surface(slot));
    // The server has the new size: the new buffer is attached.
    ASSERT_TRUE(ws::server_resize(id, 120, 60));
    u64 px = wlib::window_surface_resize(slot, 120, 60);
    ASSERT_NE(0u, px);
    EXPECT_EQ(px, wlib::window_surface(slot));
    EXPECT_EQ(120u * 60 * 4, wlib::win_get(slot, wlib::W_SURFACE_BYTES));
    EXPECT_TRUE(wlib::window_surface_ok(slot));
    // A buffer the server does not take leaves the window without one.
    EXPECT_EQ(0u, wlib::window_surface_resize(slot, 50, 50));
    EXPECT_EQ(0u, wlib::window_surface(slot));
    EXPECT_EQ(0u, wlib::win_get(slot, wlib::W_SURFACE_BYTES));
    EXPECT_EQ(0u, wlib::window_surface_resize(slot, 120, 60)); // none to replace
    // No buffer to be had: the old one goes as well.
    u64 other = open(0, 0, 100, 50);
    ASSERT_NE(0u, wlib::window_surface(other));
    lx::fail_next(lx::Op::Memfd, lx::E_NOMEM);
    // Even at an unchanged size a new buffer is asked for, so the failed allocation costs the
    // window the one it had.
    EXPECT_EQ(0u, wlib::window_surface_resize(other, 100, 50));
    EXPECT_EQ(0u, wlib::window_surface(other));
}

// ---- damage --------------------------------------------------------------

struct R {
    // Half-open: x1 and y1 lie just past the last column and row. {5, 5, 5, 10} is therefore
    // empty, and 0 to 10 touches 10 to 20 without overlapping.
    u64 x0, y0, x1, y1;
};

// A slot holds at most four rectangles. When a fifth comes, the pair whose union wastes least is
// joined: the first two cover 200 pixels and their union 1100, 900 extra, less than for the other
// pairs. The union stays at index 0 and the newcomer takes index 1. In the equal growth case the
// new rectangle would fit either neighbour without waste and joins index 0; the result then
// touches index 1, but no second pass joins those two.
TEST_F(Windows, DamageMerging) {
    start();
    u64 slot = open(0, 0, 1000, 800);
    struct Case {
        const char* what;
        std::vector<R> add;
        std::vector<R> want;
    } cases[] = {
        {"inside one: absorbed", {{10, 10, 100, 100}, {20, 20, 30, 30}}, {{10, 10, 100, 100}}},
        {"neighbours merge", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}},
        {"far apart stay apart", {{0, 0, 10, 10}, {100, 0, 110, 10}}, {{0, 0, 10, 10}, {100, 0, 110, 10}}},
        {"equal growth: the lower index",
         {{0, 0, 10, 10}, {20, 0, 30, 10}, {10, 0, 20, 10}},
         {{0, 0, 20, 10}, {20, 0, 30, 10}}},
        {"the fifth merges the closest pair and takes its place",
         {{0, 0, 10, 10}, {100, 0, 110, 10}, {500, 0, 510, 10}, {900, 700, 910, 710}, {0, 300, 10, 310}},
         {{0, 0, 110, 10}, {0, 300, 10, 310}, {500, 0, 510, 10}, {900, 700, 910, 710}}},
        {"cut at the right and bottom edges", {{990, 790, 1100, 1200}}, {{990, 790, 1000, 800}}},
        {"starting past an edge: dropped", {{1000, 5, 1010, 10}, {5, 800, 10, 900}}, {}},
        {"empty: dropped", {{5, 5, 5, 10}, {7, 9, 8, 9}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window starts out damaged as a whole, and that rectangle would absorb whatever a
        // case adds.
        wlib::win_set(slot, wlib::W_DAMAGE_COUNT, 0);
        for (const R& r : c.add)
            wlib::damage_add(slot, r.x0, r.y0, r.x1, r.y1);
        ASSERT_EQ(c.want.size(), wlib::win_get(slot, wlib::W_DAMAGE_COUNT));
        // Compared index by index, so a case fixes the order of the list as well as its contents.
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            wlib::DamageRect d = wlib::damage_rect(slot, i);
            EXPECT_EQ(c.want[i].x0, d.x0) << i;
            EXPECT_EQ(c.want[i].y0, d.y0) << i;
            EXPECT_EQ(c.want[i].x1, d.x1) << i;
            EXPECT_EQ(c.want[i].y1, d.y1) << i;
        }
    }
    // Invalidating leaves exactly the whole window.
    wlib::damage_add(slot, 1, 1, 2, 2);
    wlib::damage_add(slot, 500, 500, 502, 502);
    wlib::invalidate_window(slot);
    ASSERT_EQ(1u, wlib::win_get(slot, wlib::W_DAMAGE_COUNT));
    wlib::DamageRect d = wlib::damage_rect(slot, 0);
    EXPECT_EQ(0u, d.x0);
    EXPECT_EQ(0u, d.y0);
    EXPECT_EQ(1000u, d.x1);
    EXPECT_EQ(800u, d.y1);
    // A dead window takes no damage.
    wlib::window_destroy(slot);
    // Cleared after the destroy, so that a count of 0 at the end shows that neither call below
    // added anything.
    wlib::win_set(slot, wlib::W_DAMAGE_COUNT, 0);
    wlib::damage_add(slot, 0, 0, 10, 10);
    wlib::invalidate_window(slot);
    EXPECT_EQ(0u, wlib::win_get(slot, wlib::W_DAMAGE_COUNT));
}

TEST_F(Windows, WidgetDamage) {
    start();
    u64 slot = open(0, 0, 400, 300);
    wlib::region_create_column(slot, 20, 40, 200, 200, 0, 0);
    // The list lies at the region's corner, 20, 40, and so covers 20 to 120 across and 40 to 100
    // down. Rectangles are given relative to that corner: 10, 5 to 30, 20 becomes 30, 45 to 50,
    // 60. An end of 500 is cut to 120 or 100, but a start of 150 becomes 170, beyond the cut right
    // edge, which leaves an empty rectangle that is dropped.
    u64 id = wlib::widget_create(wlib::K_LIST, 0, 100, 60, false);
    struct Case {
        const char* what;
        u64 x0, y0, x1, y1;
        R want; // x1 == 0: nothing
    } cases[] = {
        {"inside the box", 10, 5, 30, 20, {30, 45, 50, 60}},
        {"right and bottom held to the box", 10, 5, 500, 500, {30, 45, 120, 100}},
        {"the start is not held", 150, 5, 500, 500, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wlib::win_set(slot, wlib::W_DAMAGE_COUNT, 0);
        wlib::invalidate_widget_rect(id, c.x0, c.y0, c.x1, c.y1);
        ASSERT_EQ(c.want.x1 ? 1u : 0u, wlib::win_get(slot, wlib::W_DAMAGE_COUNT));
        if (!c.want.x1) continue;
        wlib::DamageRect d = wlib::damage_rect(slot, 0);
        EXPECT_EQ(c.want.x0, d.x0);
        EXPECT_EQ(c.want.y0, d.y0);
        EXPECT_EQ(c.want.x1, d.x1);
        EXPECT_EQ(c.want.y1, d.y1);
    }
    wlib::win_set(slot, wlib::W_DAMAGE_COUNT, 0);
    wlib::invalidate_widget_checked(id + 1); // no such widget
    wlib::invalidate_widget_rect(id + 1, 0, 0, 10, 10);
    EXPECT_EQ(0u, wlib::win_get(slot, wlib::W_DAMAGE_COUNT));
    wlib::invalidate_widget_checked(id);
    EXPECT_EQ(1u, wlib::win_get(slot, wlib::W_DAMAGE_COUNT));
    EXPECT_EQ(100u, wlib::damage_rect(slot, 0).y1);
}

// Logical units times the UI scale, pulled back inside the screen.
TEST_F(Windows, OpenScaledStaysOnTheScreen) {
    // Set before start, because the scale is read once per process and later changes have no
    // effect on it.
    host::screen::set_ui_scale(2);
    start();
    const u64 s = u64(screen::ui_scale()); // 2 unless an earlier test of this program fixed it
    // The first case expects its y and height unchanged, which needs 10 * s + 200 * s to fit into
    // 1080 rows; at 4 that is 840.
    ASSERT_LE(s, 4u);
    struct Case {
        u64 x, y, w, h;
        u64 want_x, want_y, want_w, want_h;
    } cases[] = {
        {10, 10, 5000, 200, 0, 10 * s, 1920, 200 * s},
        {10, 20, 100, 50, 10 * s, 20 * s, 100 * s, 50 * s},
        {1900, 1050, 100, 100, 1920 - 100 * s, 1080 - 100 * s, 100 * s, 100 * s},
        {0, 0, 3000, 3000, 0, 0, 1920, 1080},
    };
    // With s = 2 on the 1920 x 1080 screen, the first window's width of 10000 is cut to 1920,
    // which leaves x no room but 0. The third keeps its 200 x 200 and is pulled back to 1720, 880.
    // The slot's values and the server's must agree on the result.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        u64 slot = wlib::window_open_scaled(c.x, c.y, c.w, c.h, "scaled");
        ASSERT_LT(slot, MAXWIN);
        EXPECT_EQ(c.want_x, wlib::win_get(slot, wlib::W_X));
        EXPECT_EQ(c.want_y, wlib::win_get(slot, wlib::W_Y));
        EXPECT_EQ(c.want_w, wlib::window_width(slot));
        EXPECT_EQ(c.want_h, wlib::window_height(slot));
        ws::Info i = server(slot);
        EXPECT_EQ(int(c.want_x), i.x);
        EXPECT_EQ(int(c.want_w), i.w);
        EXPECT_EQ(wlib::WIN_ORDINARY, wlib::win_get(slot, wlib::W_TYPE));
    }
    // Put back for the tests that run after this one in the same process.
    host::screen::set_ui_scale(1);
}

} // namespace
