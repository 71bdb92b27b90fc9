// The live display's timing while the bar saves on a slow disk: the choice
// the user made (the bar dropped on another edge, the dark tile clicked) is
// on the screen before the first sync of its save ends, whatever the
// disk's pace, and a stream of clicks while a save waits on another
// program's rewrites tries it again only at its own pace. Each test runs
// the real program live under a private X server and judges it by the wall
// clock, the window's pixels, the folder's rounds and the trace.
#include "live_saves.h"

#ifdef HAVE_X11
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "sys/setfile.h"

namespace livetest {

// The display's timing on a slow disk: the choice the user made is on the
// screen before the first sync of its save ends (its new file renamed over
// the file), whatever the disk's pace. The bar dragged from the bottom
// edge to the top: the top of the screen shows the bar.
void LiveSaves::edge_drop_shown_before_its_save(long sync_ms) {
    ASSERT_NO_FATAL_FAILURE(start("disk-sync " + std::to_string(sync_ms) + "\n"));
    const long gx = bx_ + (field_of(pins_.back(), "x") + field_of(clock_, "x")) / 2, gy = by_ + bh_ / 2;
    const auto top = [&] {
        const std::vector<std::uint32_t> px = grab(win_, 1, 1, int(gx), int(bh_ / 2));
        return px.empty() ? 0 : px[0];
    };
    const std::uint32_t desktop = top(), ground = bar_ground();
    ASSERT_NE(ground, desktop) << "the top of the screen shows the bar before the drag";
    hand(gx, gy);
    buttons_->press(true, false);
    look_for(HAND_STEP_MS);
    hand(gx, gy - DRAG_PAST_PX);
    look_for(HAND_STEP_MS);
    hand(gx, bh_ / 2);
    look_for(HAND_STEP_MS);
    const Clock::time_point up = buttons_->press(false, true);
    const std::size_t shown = watch([&] { return top() == ground; }),
                      done = watch_line("taskbar: drag done edge=1 written=1");
    look_until(done, WAIT_MS);
    ASSERT_TRUE(watches_[done].met) << "the drop never saved";
    rounds_.look(Clock::now()); // a rename the last look's file reads saw, but its folder read did not
    const std::vector<Clock::time_point> renamed = rounds_.renamed("taskbar.conf");
    ASSERT_FALSE(renamed.empty()) << "no save's file renamed over taskbar.conf";
    figure("the bar at the top (its save's first sync done " +
               std::to_string(ms_between(up, renamed.front())) + " ms after the drop)",
           met_after(shown, up), long(ms_between(up, renamed.front())));
    EXPECT_TRUE(watches_[shown].met && watches_[shown].at < renamed.front())
        << "the bar at the top " << met_after(shown, up) << " ms after the drop, its save's first sync done "
        << ms_between(up, renamed.front()) << " ms after it";
    EXPECT_TRUE(has_line(root_.get("/etc/taskbar.conf"), "edge=top")) << root_.get("/etc/taskbar.conf");
}

// The same for the dark tile: the panel and the bar dark on the screen
// before the first sync of the mode's save ends.
void LiveSaves::dark_tile_shown_before_its_save(long sync_ms) {
    ASSERT_NO_FATAL_FAILURE(start("disk-sync " + std::to_string(sync_ms) + "\n"));
    long tx = 0, ty = 0;
    ASSERT_NO_FATAL_FAILURE(open_quick_settings(&tx, &ty));
    const int light = luma(bar_ground());
    hand(tx, ty);
    const Clock::time_point clicked = click_here();
    const std::size_t dark = watch([&] { return luma(bar_ground()) <= light - DARKER_BY; }),
                      panel_dark = watch([&] { return luma(panel_ground()) <= light - DARKER_BY; }),
                      saved = watch([&] { return has_line(root_.get("/etc/theme.conf"), "mode=dark"); });
    look_until(saved, WAIT_MS);
    ASSERT_TRUE(watches_[saved].met) << "dark mode never saved";
    rounds_.look(Clock::now()); // the rename the last look's file read saw, but its folder read did not
    const std::vector<Clock::time_point> renamed = rounds_.renamed("theme.conf");
    ASSERT_FALSE(renamed.empty()) << "no save's file renamed over theme.conf";
    const std::int64_t synced = ms_between(clicked, renamed.front());
    figure("the panel dark (the save's first sync done after the bound)", met_after(panel_dark, clicked),
           long(synced));
    figure("the bar dark (the save's first sync done after the bound)", met_after(dark, clicked),
           long(synced));
    EXPECT_TRUE(watches_[panel_dark].met && watches_[panel_dark].at < renamed.front())
        << "the panel dark " << met_after(panel_dark, clicked)
        << " ms after the click, the save's first sync done " << synced << " ms after it";
    EXPECT_TRUE(watches_[dark].met && watches_[dark].at < renamed.front())
        << "the bar dark " << met_after(dark, clicked) << " ms after the click, the save's first sync done "
        << synced << " ms after it";
}

} // namespace livetest

namespace {

using namespace livetest;

// Disks for the display's timing: a save's first sync ends this long
// after it began, and the screen shows the choice before.
constexpr long SHOWN_SYNC_MS[] = {300, 1000};
// The slow disk under a stream of clicks, the clicks' pace, and how long
// the stream goes on: long enough for a few rounds at the save's pace.
constexpr long STREAM_SYNC_MS = 300;
constexpr long STREAM_CLICK_EVERY_MS = 100;
constexpr long STREAM_MS = 4000;
// The least number of save rounds the stream must see to judge the pace.
constexpr std::size_t STREAM_ROUNDS_MIN = 3;

TEST_F(LiveSaves, TheEdgeDroppedOnA300msDiskIsOnScreenBeforeItsSavesFirstSyncEnds) {
    edge_drop_shown_before_its_save(SHOWN_SYNC_MS[0]);
}
TEST_F(LiveSaves, TheEdgeDroppedOnA1sDiskIsOnScreenBeforeItsSavesFirstSyncEnds) {
    edge_drop_shown_before_its_save(SHOWN_SYNC_MS[1]);
}
TEST_F(LiveSaves, TheDarkTileOnA300msDiskIsOnScreenBeforeItsSavesFirstSyncEnds) {
    dark_tile_shown_before_its_save(SHOWN_SYNC_MS[0]);
}
TEST_F(LiveSaves, TheDarkTileOnA1sDiskIsOnScreenBeforeItsSavesFirstSyncEnds) {
    dark_tile_shown_before_its_save(SHOWN_SYNC_MS[1]);
}

// A pin drop's save kept from the file by another program rewriting it
// every few milliseconds on a slow disk, while the user clicks the bar's
// empty room ten times a second (each click a bar drag that does not
// move, which reads the file again): the save is tried again at its own
// pace, never sooner, and each click is answered within a round.
TEST_F(LiveSaves, AStreamOfClicksWhileASaveWaitsTriesItAgainOnlyAtItsPace) {
    ASSERT_NO_FATAL_FAILURE(start("disk-sync " + std::to_string(STREAM_SYNC_MS) + "\n"));
    answer_lines_ = {"taskbar: drag done "};
    Rewriter other;
    other.start(root_.dir() + "/etc/taskbar.conf", "note");
    look_for(CLICK_EVERY_MS);
    drag_pin(pins_[0], pins_[2]);
    const std::size_t dropped = watch_line("taskbar: pin folge editor,mail,files written=");
    look_until(dropped, WAIT_MS);
    ASSERT_EQ(1u, seen_with("taskbar: pin folge editor,mail,files written=0"))
        << "the drop's save was not kept from the file";
    const long gx = bx_ + (field_of(pins_.back(), "x") + field_of(clock_, "x")) / 2, gy = by_ + bh_ / 2;
    hand(gx, gy);
    const std::size_t before = rounds_.made("taskbar.conf").size();
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(STREAM_MS);
    while (Clock::now() < until) {
        const Clock::time_point next = Clock::now() + std::chrono::milliseconds(STREAM_CLICK_EVERY_MS);
        clicks_.push_back(click_here());
        while (Clock::now() < next)
            look_for(LOOK_EVERY_MS);
    }
    // Each click waits for one round at most: a write and its syncs.
    expect_answered_within(SYNCS_PER_WRITE * STREAM_SYNC_MS + ANSWER_MS);
    const std::vector<Clock::time_point> made = rounds_.made("taskbar.conf");
    other.stop();
    ASSERT_GE(made.size(), before + STREAM_ROUNDS_MIN) << "too few rounds to judge their pace";
    // A round begins RETRY_MS after the last one ended, its write and
    // syncs done: at least one sync and RETRY_MS after the last began (one
    // sync where its last look found the file changed again and it renamed
    // nothing, as the other program's rewrites make almost every round
    // here; two where it renamed). A round at a click comes one sync and a
    // turn after the last began. Half of RETRY_MS tells the two apart, and
    // leaves room for the test's own looks, which stamp the rounds.
    const long pace = STREAM_SYNC_MS + setfile::RETRY_MS / 2;
    std::size_t soon = 0;
    std::int64_t least = WAIT_MS;
    for (std::size_t i = std::max<std::size_t>(before, 1); i < made.size(); ++i) {
        const std::int64_t gap = ms_between(made[i - 1], made[i]);
        soon += gap < pace;
        least = std::min(least, gap);
    }
    figure("the soonest round after the one before (at least the bound)", least, pace);
    std::string gaps;
    for (std::size_t i = 1; i < made.size(); ++i)
        gaps += " " + std::to_string(ms_between(made[i - 1], made[i]));
    EXPECT_EQ(0u, soon) << soon << " of " << made.size() - before << " rounds began sooner than " << pace
                        << " ms after the one before; the soonest after " << least
                        << " ms; the gaps:" << gaps;
    const std::size_t saved =
        watch([&] { return has_line(root_.get("/etc/taskbar.conf"), "pins=editor,mail,files"); });
    look_until(saved, WAIT_MS);
    EXPECT_TRUE(watches_[saved].met) << root_.get("/etc/taskbar.conf");
}

} // namespace

#endif
