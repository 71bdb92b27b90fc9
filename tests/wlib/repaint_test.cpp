// Repaint and present: commits for shared buffers, bands through the strip
// for everything else, widget painters by kind, the canvas copy and a
// palette change during a pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_fixture.h"
#include "host/gateway.h"
#include "record_bridge.h"
#include "sys/theme.h"
#include "sys/wm.h"

namespace {

using namespace wlibtest;
namespace gw = host::gateway;

// Tests read the gateway's call log to tell a commit from a blit, which the pixels alone would not
// show. Most of them clear the log just before a pass, so that the counts belong to that pass.
class Repaint : public Core {
  protected:
    void SetUp() override {
        Core::SetUp();
        gw::log_clear();
        gw::log_enable(true);
    }
    // Undoes SetUp in reverse: logging stops first, and the repaint state is reset before the base
    // fixture is torn down.
    void TearDown() override {
        gw::log_enable(false);
        gw::log_clear();
        wlib::repaint_reset();
        Core::TearDown();
    }
    // The calls of one number in the log, oldest first.
    static std::vector<gw::LoggedCall> calls(u64 number) {
        // The entries are copied, so a result can still be read after the log has been cleared.
        std::vector<gw::LoggedCall> out;
        for (std::size_t i = 0; i < gw::log_size(); ++i)
            if (gw::log_at(i)->number == number) out.push_back(*gw::log_at(i));
        return out;
    }
    // Sharing is switched on just for this one open, so windows the test opens afterwards are not
    // affected. Callers check window_surface themselves, since a window without a buffer would
    // take the strip path.
    static u64 surface_window(u64 w, u64 h) {
        wlib::set_shared_surfaces(true);
        u64 slot = wlib::window_open_layered(10, 10, w, h, "shared", wm::LAYER_NORMAL);
        wlib::set_shared_surfaces(false);
        return slot;
    }
    // Replaces the window's damage instead of adding to it; zeroing the count drops the rectangles
    // left by opening or by an earlier step. The second corner is exclusive: 0, 0, 40, 20 covers
    // 40 * 20 = 800 pixels.
    static void damage(u64 slot, u64 x0, u64 y0, u64 x1, u64 y1) {
        wlib::win_set(slot, wlib::W_DAMAGE_COUNT, 0);
        wlib::damage_add(slot, x0, y0, x1, y1);
    }
};

// The drag state the repaint asks: a ghost window, or a drop highlight.
u64 g_ghost = wlib::MAXWIN, g_drop = wlib::MAXWD;
// The drag table takes plain functions, so their answers live in globals that a test changes
// between passes. MAXWIN and MAXWD lie past the last valid index and stand for no window and no
// widget.
u64 ghost_window() {
    return g_ghost;
}
u64 drop_highlight() {
    return g_drop;
}
u64 g_ghost_paints = 0;
// Counts without drawing, so a test can tell whether the ghost was asked to paint at all.
void paint_ghost(u64) {
    ++g_ghost_paints;
}

TEST_F(Repaint, SharedBufferRectanglesAreCommittedNotPainted) {
    start();
    u64 slot = surface_window(200, 100);
    ASSERT_NE(0u, wlib::window_surface(slot));
    damage(slot, 0, 0, 40, 20);
    // The two rectangles lie far apart and stay separate, as the count below confirms. Their areas
    // are 800 and 50 * 30 = 1500, so the pass returns 2300.
    wlib::damage_add(slot, 150, 70, 200, 100);
    ASSERT_EQ(2u, wlib::win_get(slot, wlib::W_DAMAGE_COUNT));
    gw::log_clear();
    EXPECT_EQ(40u * 20 + 50 * 30, wlib::paint_timed());
    auto commits = calls(kabi::SYS_SURFACE_COMMIT);
    ASSERT_EQ(2u, commits.size());
    // The second argument is the packed origin and the third the packed size, not the far corner:
    // 200 - 150 = 50 wide and 100 - 70 = 30 high.
    EXPECT_EQ(wm::pack(150, 70), commits[1].a[1]);
    EXPECT_EQ(wm::pack(50, 30), commits[1].a[2]);
    EXPECT_EQ(0u, gw::log_count(kabi::SYS_WINDOW_BLIT));
    EXPECT_EQ(0u, wlib::win_get(slot, wlib::W_DAMAGE_COUNT)); // consumed
    EXPECT_EQ(0u, wlib::paint_timed());

    // While a drag ghost shows, the same window goes through the strip.
    static const wlib::DragPaint drag = {nullptr, ghost_window, paint_ghost};
    wlib::set_drag_paint(&drag);
    // Any slot other than this window's would do: the mere presence of a ghost turns commits off,
    // while its painter stays uncalled for other windows.
    g_ghost = 9;
    damage(slot, 0, 0, 40, 20);
    gw::log_clear();
    EXPECT_EQ(40u * 20, wlib::paint_timed());
    EXPECT_EQ(0u, gw::log_count(kabi::SYS_SURFACE_COMMIT));
    EXPECT_EQ(1u, gw::log_count(kabi::SYS_WINDOW_BLIT));
    EXPECT_EQ(0u, g_ghost_paints); // not the ghost's window
    // The ghost has to go before the next step, or the blit expected there could come from the
    // drag and not from the refused commit.
    g_ghost = wlib::MAXWIN;

    // A refused commit falls back to the strip as well.
    ws::switches().commit_fails = true;
    damage(slot, 0, 0, 40, 20);
    gw::log_clear();
    // The failed attempt does not count towards the result: it is 800, not 1600.
    EXPECT_EQ(40u * 20, wlib::paint_timed());
    EXPECT_EQ(1u, gw::log_count(kabi::SYS_WINDOW_BLIT));
}

TEST_F(Repaint, TallMenuIsPaintedInBandsOfTheStrip) {
    start();
    const u64 rows = u64(screen::strip_rows());
    ASSERT_GE(rows, 100u);
    ASSERT_LT(rows, 150u);
    // Enough items for a menu of more than two strips' rows.
    std::string items;
    // The division rounds down, so one extra item makes up for the lost remainder and the second
    // pushes the items' height past two strips by more than a row.
    u64 count = 2 * rows / wlib::menu_row_pitch() + 2;
    for (u64 i = 0; i < count; ++i)
        items += "Item " + std::to_string(i) + "\n";
    u64 slot = wlib::menu_open(0, 20, 20, items.c_str(), count);
    ASSERT_LT(slot, wlib::MAXWIN);
    const u64 w = wlib::window_width(slot), h = wlib::window_height(slot);
    // These two bounds are what make the band count exactly three; a menu outside them would break
    // the expectations below for reasons unrelated to painting.
    ASSERT_GT(h, 2 * rows);
    ASSERT_LE(h, 3 * rows);
    gw::log_clear();
    EXPECT_EQ(w * h, wlib::paint_timed());
    auto blits = calls(kabi::SYS_WINDOW_BLIT);
    ASSERT_EQ(3u, blits.size());
    for (u64 b = 0; b < 3; ++b) {
        // Bands start at whole multiples of the strip's rows, and the last one is cut to what is
        // left. With 120 rows and a menu 290 high they would be 120, 120 and 50 rows.
        EXPECT_EQ(wm::pack(0, i64(b * rows)), blits[b].a[1]) << b;
        EXPECT_EQ(wm::pack(i64(w), i64(b < 2 ? rows : h - 2 * rows)), blits[b].a[2]) << b;
    }
    EXPECT_EQ(0u, gw::log_count(kabi::SYS_SURFACE_COMMIT));
    // The last band shows its items too.
    const u64 id = wlib::window_server_id(slot);
    const u32 bg = u32(theme::colour(theme::MENU_BG));
    // Counts pixels in the third band that differ from the menu's background. The sampled columns
    // start at 8 and the rows stop two short of the bottom, which keeps the window's edge out of
    // the count.
    u64 inked = 0;
    for (u64 y = 2 * rows; y < h - 2; ++y)
        for (u64 x = 8; x < 40; ++x)
            inked += (ws::pixel(id, int(x), int(y)) & 0xFFFFFF) != bg;
    EXPECT_GT(inked, 20u);
}

TEST_F(Repaint, BandsStayInsideTheStripsWidth) {
    start();
    u64 slot = wlib::window_create(0, 0, SCREEN_W + 300, 50, "wide", wlib::WIN_DIALOG);
    ASSERT_LT(slot, wlib::MAXWIN);
    gw::log_clear();
    // The result counts pixels after clipping, so the 300 columns beyond the strip's width add
    // nothing and no second band is made for them.
    EXPECT_EQ(u64(SCREEN_W) * 50, wlib::paint_timed());
    auto blits = calls(kabi::SYS_WINDOW_BLIT);
    ASSERT_EQ(1u, blits.size());
    EXPECT_EQ(wm::pack(SCREEN_W, 50), blits[0].a[2]);
    EXPECT_EQ(u32(theme::colour(theme::DIALOG_BG)),
              ws::pixel(wlib::window_server_id(slot), 10, 10) & 0xFFFFFF);
}

// A widget painter that notes what it painted and where the band was.
std::vector<u64> g_painted;
// The green fill covers the widget's whole box, so a test can check by pixel as well as by id. The
// order of the ids is the order of painting.
void note_label(u64 id) {
    g_painted.push_back(id);
    wlib::fill_rect(wlib::wd_get(id, wlib::D_X), wlib::wd_get(id, wlib::D_Y), wlib::wd_get(id, wlib::D_W),
                    wlib::wd_get(id, wlib::D_H), 0x00FF00);
}
// Exists just to have an address different from note_label's, which is what makes a second
// registration a conflict.
void other_label(u64) {}

TEST_F(Repaint, WidgetsByKindInTheirBands) {
    start();
    // The library's own label and button painters make room for the notes.
    wlib::set_widget_painter(wlib::K_LABEL, nullptr);
    wlib::set_widget_painter(wlib::K_BUTTON, nullptr);
    ASSERT_TRUE(wlib::set_widget_painter(wlib::K_LABEL, note_label));
    ASSERT_TRUE(wlib::set_widget_painter(wlib::K_LABEL, note_label)); // the same again
    // Capturing starts here so that the message of the refused registrations below can be read
    // back.
    capture();
    EXPECT_FALSE(wlib::set_widget_painter(wlib::K_LABEL, other_label));
    // Canvases are refused as well, since that kind has a painter which this test did not remove.
    EXPECT_FALSE(wlib::set_widget_painter(wlib::K_CANVAS, other_label));
    EXPECT_NE(std::string::npos, captured().find("registered already"));

    u64 slot = wlib::window_create(10, 10, 300, 200, "form", wlib::WIN_ORDINARY);
    // With a pad of 8, a gap of 4 and heights of 20, the tops advance by 24: 8, 32, 56 and 80.
    wlib::region_create_column(slot, 0, 0, 300, 200, 8, 4);
    u64 a = wlib::widget_create(wlib::K_LABEL, 0, 100, 20, false);  // y 8..28
    u64 b = wlib::widget_create(wlib::K_BUTTON, 0, 100, 20, false); // no painter yet
    u64 c = wlib::widget_create(wlib::K_LABEL, 0, 100, 20, false);  // y 56..76
    u64 d = wlib::widget_create(wlib::K_LABEL, 0, 100, 20, false);  // y 80..100
    // The flag is added to the others rather than replacing them. This label would fall inside
    // both damaged areas below, so its absence from the notes is due to the flag alone.
    wlib::wd_set(d, wlib::D_FLAGS, wlib::wd_get(d, wlib::D_FLAGS) | wlib::F_DEAD);
    (void)b;
    // Rows 50 to 90 miss the first label, cut the button's last two rows and cover the second
    // label. The button leaves no note because its kind has no painter.
    damage(slot, 0, 50, 300, 90);
    g_painted.clear();
    wlib::paint_timed();
    EXPECT_EQ(std::vector<u64>{c}, g_painted);
    damage(slot, 0, 0, 300, 200);
    g_painted.clear();
    wlib::paint_timed();
    EXPECT_EQ((std::vector<u64>{a, c}), g_painted);
    const u64 id = wlib::window_server_id(slot);
    EXPECT_EQ(0x00FF00u, ws::pixel(id, 20, 60) & 0xFFFFFF);
    EXPECT_EQ(u32(theme::colour(theme::WINDOW_BG)), ws::pixel(id, 20, 40) & 0xFFFFFF); // the button

    // The drop highlight gets an accent outline over its painter.
    static const wlib::DragPaint drag = {drop_highlight, nullptr, nullptr};
    wlib::set_drag_paint(&drag);
    g_drop = c;
    // Installed after the earlier passes, so the recorder holds just the calls of the highlighted
    // one. It is removed when the test's scope ends.
    RecordBridge rb;
    damage(slot, 0, 0, 300, 200);
    wlib::paint_timed();
    // Reset at once, because the global outlives this test and would otherwise mark a widget in a
    // later one.
    g_drop = wlib::MAXWD;
    auto strokes = recorder().of("stroke_round_rect");
    ASSERT_EQ(1u, strokes.size());
    EXPECT_EQ(wlib::wd_get(c, wlib::D_Y), strokes[0].y);
    EXPECT_EQ(0u, strokes[0].radius);
    EXPECT_EQ(2u, strokes[0].extra);
    EXPECT_EQ(u32(theme::colour(theme::ACCENT)), strokes[0].colour);
}

TEST_F(Repaint, CanvasCopyNarrowerThanItsBox) {
    start();
    u64 slot = wlib::window_create(10, 10, 120, 60, "canvas", wlib::WIN_ORDINARY);
    wlib::region_create_column(slot, 0, 0, 120, 60, 0, 0);
    std::vector<u32> pixels(40 * 30);
    // The row is in the low bits and the column modulo 8 in the high ones, so a copy with the
    // wrong stride shows. Pixel (7, 5) is 0x700005 and (39, 29) is 0x70001D.
    for (u64 y = 0; y < 30; ++y)
        for (u64 x = 0; x < 40; ++x)
            pixels[y * 40 + x] = u32(0x100000 * (x % 8) + y);
    // The box is deliberately larger than the 40 by 30 buffer, which leaves a margin to the right
    // and below.
    wlib::set_next_widget_size(120, 60);
    u64 canvas = wlib::canvas_create(pixels.data(), 40, 30);
    ASSERT_EQ(120u, wlib::wd_get(canvas, wlib::D_W));
    wlib::paint_all_now();
    const u64 id = wlib::window_server_id(slot);
    const u32 bg = u32(theme::colour(theme::WINDOW_BG));
    EXPECT_EQ(pixels[5 * 40 + 7], ws::pixel(id, 7, 5) & 0xFFFFFF);
    EXPECT_EQ(pixels[29 * 40 + 39], ws::pixel(id, 39, 29) & 0xFFFFFF);
    // Column 40 is the first past the copied pixels and row 30, checked next, the first below
    // them; reading on past the source's edge would show in one of the two.
    EXPECT_EQ(bg, ws::pixel(id, 40, 5) & 0xFFFFFF);
    EXPECT_EQ(bg, ws::pixel(id, 5, 30) & 0xFFFFFF);
    EXPECT_EQ(bg, ws::pixel(id, 100, 50) & 0xFFFFFF);
}

TEST_F(Repaint, GrownWindowCommitsOnlyWhatItsBufferHolds) {
    start();
    u64 slot = surface_window(64, 32);
    ASSERT_NE(0u, wlib::window_surface(slot));
    // The size is new before the buffer is.
    wlib::window_resized(slot, 64, 64);
    gw::log_clear();
    // The pass is split between both paths without overlap: 64 * 32 committed plus 64 * 32 blitted
    // gives 4096 pixels.
    EXPECT_EQ(64u * 64, wlib::paint_timed());
    auto commits = calls(kabi::SYS_SURFACE_COMMIT);
    ASSERT_EQ(1u, commits.size());
    EXPECT_EQ(wm::pack(64, 32), commits[0].a[2]);
    auto blits = calls(kabi::SYS_WINDOW_BLIT);
    ASSERT_EQ(1u, blits.size());
    // The strip starts at row 32, exactly where the buffer ends, so no row is missed or sent
    // twice.
    EXPECT_EQ(wm::pack(0, 32), blits[0].a[1]);
    EXPECT_EQ(wm::pack(64, 32), blits[0].a[2]);
}

// A drawing table whose background fill changes the theme's mode once.
bool g_switch_pending = false;
// The fill comes before the switch, so this area holds the old palette's colour and has to be
// painted again. The flag is cleared before set_scheme; left set, it would switch the mode on
// every fill.
void fill_and_switch(u64 x, u64 y, u64 w, u64 h, u32 colour) {
    wlib::soft_fill_rect(x, y, w, h, colour);
    if (!g_switch_pending) return;
    g_switch_pending = false;
    theme::set_scheme(theme::dark_active() ? theme::MODE_LIGHT : theme::MODE_DARK);
}

TEST_F(Repaint, PaletteChangeDuringAPassRepaintsEverythingOnce) {
    start();
    u64 a = wlib::window_create(10, 10, 50, 40, "a", wlib::WIN_ORDINARY);
    u64 b = wlib::window_create(100, 10, 30, 20, "b", wlib::WIN_ORDINARY);
    // Uses up the damage from opening the windows, so that the next pass starts from just what is
    // set below.
    wlib::paint_timed();
    damage(a, 0, 0, 10, 10); // only a small part of a is damaged
    // With no damage of its own, this window can be painted only as a result of the palette
    // change.
    wlib::win_set(b, wlib::W_DAMAGE_COUNT, 0);
    const u32 before = u32(theme::colour(theme::WINDOW_BG));
    const bool was_dark = theme::dark_active();
    wlib::Bridge table{}; // members left null keep the software painter
    table.fill_rect = fill_and_switch;
    wlib::set_bridge(&table);
    g_switch_pending = true;
    gw::log_clear();
    // The damaged corner of 100 pixels is painted first, then both windows in full: 2000 and 600,
    // together 2700 in three blits.
    EXPECT_EQ(10u * 10 + 50 * 40 + 30 * 20, wlib::paint_timed());
    // The table is a local variable, so it must be uninstalled before the function returns.
    wlib::set_bridge(nullptr);
    EXPECT_EQ(3u, gw::log_count(kabi::SYS_WINDOW_BLIT));
    const u32 after = u32(theme::colour(theme::WINDOW_BG));
    ASSERT_NE(before, after);
    // This point lies outside the 10 by 10 corner that was damaged, so the new colour here proves
    // the whole window was repainted.
    EXPECT_EQ(after, ws::pixel(wlib::window_server_id(a), 45, 35) & 0xFFFFFF);
    EXPECT_EQ(after, ws::pixel(wlib::window_server_id(b), 5, 5) & 0xFFFFFF);
    // The next pass has nothing left to do.
    EXPECT_EQ(0u, wlib::paint_timed());
    // The scheme is global state, so the mode found at the start is put back for the tests that
    // follow.
    theme::set_scheme(was_dark ? theme::MODE_DARK : theme::MODE_LIGHT);
}

} // namespace
