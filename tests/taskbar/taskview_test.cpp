// The task view card: its size and place on the working screen at scales
// 1 and 2, every ordinary window of the window list as rows with titles cut at a
// character boundary (escaped only in the log), a pick raising its
// window, and every way it closes or stays open.
#include <algorithm>

#include "../support/e2e_root.h"
#include "../support/joined_form.h"
#include "cards_fixture.h"
#include "host/scenario.h"
#include "runtime/lx.h"
#include "runtime/start.h"
#include "wlib/kinds.h"
#include "wlib/lib.h"

namespace {

using namespace cardtest;

class TaskView : public Cards {
  protected:
    // Opens the card; its open line.
    std::string open() {
        log();
        taskview::toggle();
        EXPECT_TRUE(taskview::is_open());
        return log();
    }
};

struct Placement {
    int screen_w, screen_h, scale, windows, rows;
    i64 override_x, override_w; // a working screen beside the first when override_w > 0
    i64 x, y, h;                // device pixels
    bool cut = false;           // cut in height: wider by its scroll bar
};

TEST_F(TaskView, SizeAndPlaceOnTheWorkingScreen) {
    const Placement cases[] = {
        {1920, 1080, 1, 3, 3, 0, 0, 780, 438, 164},        // 40 pixels above the centre
        {1920, 1080, 1, 0, 0, 0, 0, 780, 478, 84},         // sized for one row
        {1920, 1080, 1, 15, 15, 0, 0, 780, 198, 644},      // a row for each window
        {1920, 1080, 2, 0, 0, 0, 0, 600, 436, 168},        // scale 2
        {1920, 1080, 2, 40, 29, 0, 0, 594, 0, 1048, true}, // the list's slots less the bar's own; cut
        {320, 600, 1, 1, 1, 0, 0, 0, 238, 84},             // narrower than the card: cut to it
        {3200, 1080, 1, 1, 1, 1920, 1280, 2380, 478, 84},  // the bar's own screen
    };
    boot();
    for (const Placement& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen_w) + "x" + std::to_string(c.screen_h) + " scale " +
                     std::to_string(c.scale) + " windows " + std::to_string(c.windows));
        host::screen::set_size(c.screen_w, c.screen_h);
        host::screen::set_ui_scale(c.scale);
        screen::reset();
        ASSERT_TRUE(screen::init(false));
        if (c.override_w > 0) screen::set_override(c.override_x, 0, c.override_w, c.screen_h);
        const std::vector<u64> ids = windows(c.windows);
        const std::string out = open();
        // A card wider than the screen is cut to it (and scrolls); one cut
        // in height has its scroll bar beside its rows.
        const i64 w = std::min<i64>((360 + (c.cut ? zel::SCROLL_BOX_BAR : 0)) * c.scale, c.screen_w);
        EXPECT_EQ(c.x, taskview::card_x());
        EXPECT_EQ(c.y, taskview::card_y());
        const host::wserver::Info win = window(taskview::slot());
        EXPECT_EQ(c.x, win.x);
        EXPECT_EQ(c.y, win.y);
        EXPECT_EQ(w, win.w);
        EXPECT_EQ(c.h, win.h);
        EXPECT_FALSE(win.hidden);
        EXPECT_EQ(int(wm::LAYER_POPUP), win.layer);
        const u64 rows = u64(c.rows);
        EXPECT_EQ(0u, out.find("taskview: open n=" + std::to_string(rows) + " x=" + std::to_string(c.x) +
                               " y=" + std::to_string(c.y) + " w=" + std::to_string(w) +
                               " h=" + std::to_string(c.h) + "\n"))
            << out;
        // The card's own rectangle, upper bounds exclusive.
        EXPECT_TRUE(taskview::contains(c.x, c.y));
        EXPECT_TRUE(taskview::contains(c.x + w - 1, c.y + c.h - 1));
        EXPECT_FALSE(taskview::contains(c.x + w, c.y));
        EXPECT_FALSE(taskview::contains(c.x, c.y + c.h));
        taskview::toggle();
        for (u64 id : ids)
            host::wserver::close_other(id);
    }
}

// Of 41 windows, every one of kind 1 that the window list's 32 slots hold
// (four go to the bar's three windows and a tool window), in list order;
// a title keeps at most 31 bytes and no part of a character; control bytes
// are escaped in the log only.
TEST_F(TaskView, RowsAreEveryOrdinaryWindowOfTheList) {
    boot();
    host::wserver::Other tool;
    tool.app = "dock";
    tool.kind = 2;
    host::wserver::open_other(tool);
    host::wserver::Other longer;
    longer.app = "editor";
    longer.title = std::string(40, 'a'); // the server keeps 31 bytes and a NUL, or 32
    const u64 first = host::wserver::open_other(longer);
    host::wserver::Other wide;
    wide.app = "viewer";
    wide.title = std::string(30, 'b') + "\xC3\xA9\xC3\xA9"; // é at bytes 30-31 and 32-33
    const u64 second = host::wserver::open_other(wide);
    host::wserver::Other ctl;
    ctl.app = "term";
    ctl.title = "a\x01z";
    const u64 third = host::wserver::open_other(ctl);
    const std::vector<u64> rest = windows(37);

    const std::vector<std::string> out = lines(open());
    constexpr u64 LISTED = 28;
    ASSERT_EQ(LISTED, taskview::row_count());
    EXPECT_EQ(first, taskview::row_id(0));
    EXPECT_EQ(second, taskview::row_id(1));
    EXPECT_EQ(third, taskview::row_id(2));
    for (u64 i = 3; i < LISTED; ++i)
        EXPECT_EQ(rest[i - 3], taskview::row_id(i)) << i;
    EXPECT_EQ(std::string(31, 'a'), taskview::row_title(0));
    EXPECT_EQ(std::string(30, 'b'), taskview::row_title(1));
    EXPECT_STREQ("a\x01z", taskview::row_title(2));
    ASSERT_EQ(LISTED + 1, out.size());
    EXPECT_EQ("taskview: row 0 id=" + std::to_string(first) + " title=" + std::string(31, 'a'), out[1]);
    EXPECT_EQ("taskview: row 2 id=" + std::to_string(third) + " title=a\\x01z", out[3]);
    // One button per row, 344 x 36 logical.
    zel::select_window(taskview::slot());
    const u64 b = zel::node_rect_packed(taskview::ROW_KEY + LISTED - 1);
    zel::select_window(0);
    EXPECT_EQ(344u, b >> 16 & 0xFFFF);
    EXPECT_EQ(36u, b & 0xFFFF);
    EXPECT_FALSE(has_node(taskview::slot(), taskview::ROW_KEY + LISTED));
}

// A title cut inside a joined word keeps its last letter's form: the
// fourteen letters that leave room for a joiner, and the joiner.
TEST_F(TaskView, ATitleCutInsideAJoinedWordEndsInAJoiner) {
    boot();
    host::wserver::Other w;
    w.app = "notes";
    for (int i = 0; i < 18; ++i)
        w.title += "\xd8\xb3"; // seen, which joins both sides
    host::wserver::open_other(w);
    open();
    ASSERT_EQ(1u, taskview::row_count());
    std::string want;
    for (int i = 0; i < 14; ++i)
        want += "\xd8\xb3";
    EXPECT_EQ(want + "\xe2\x80\x8d", taskview::row_title(0));
}

// Every title whose 31 kept bytes end inside a word, at each byte offset
// of it (also on a character's end, where the window list's 32nd byte is
// the first of the next letter): the row draws its last letter in the
// form it has in the word.
TEST_F(TaskView, RowsCutInsideAWordKeepTheLastLettersForm) {
    boot();
    for (const std::string& title : joinedform::titles_cut_inside_words(taskview::TITLE_KEEP)) {
        SCOPED_TRACE(title);
        host::wserver::Other w;
        w.app = "notes";
        w.title = title;
        const u64 id = host::wserver::open_other(w);
        open();
        ASSERT_EQ(1u, taskview::row_count());
        EXPECT_TRUE(joinedform::last_letter_as_in_word(title, taskview::row_title(0)));
        taskview::toggle();
        host::wserver::close_other(id);
    }
}

TEST_F(TaskView, APickRaisesItsWindowAndCloses) {
    boot();
    const std::vector<u64> ids = windows(3);
    open();
    const Point row1 =
        centre(taskview::slot(), taskview::card_x(), taskview::card_y(), taskview::ROW_KEY + 1);
    click(row1);
    EXPECT_FALSE(taskview::is_open());
    EXPECT_EQ("taskview: raise id=" + std::to_string(ids[1]) + " rc=0\ntaskview: shut pick\n", log());
    EXPECT_EQ(ids[1], host::wserver::active_global());
    EXPECT_TRUE(window(taskview::slot()).hidden);
}

// Closing: Escape at once (the card takes the keyboard as it opens), a new
// press outside, the button's toggle. Staying open: the press that opened
// it still held, presses inside the card and on the task-view button.
TEST_F(TaskView, ClosesOnEscapeOutsideAndItsButtonOnly) {
    boot();
    windows(2);
    const taskbar::Rect bar = taskbar::bar_rect();
    const Point button{int(bar.x) + 40, int(bar.y) + 10};
    taskview::set_button_rect(button.x - 10, button.y - 10, 30, 20);

    // The card's window lost the window library's focus since it was made
    // (the focus went to it and was then dropped): opening gives it back.
    zel::select_window(taskview::slot());
    zel::focus_main_widget();
    zel::select_window(0);
    wlib::set_focus(wlib::MAXWD);

    host::wserver::press(button.x, button.y, kabi::PTR_PRIMARY); // the press that opens it
    open();
    EXPECT_FALSE(turns(2));
    host::wserver::release(button.x, button.y, kabi::PTR_PRIMARY);
    EXPECT_FALSE(turns(1));
    EXPECT_TRUE(taskview::is_open());
    key("Escape");
    EXPECT_FALSE(taskview::is_open());
    EXPECT_EQ("taskview: shut esc\n", log());

    open();
    click({int(taskview::card_x()) + 5, int(taskview::card_y()) + 5});
    click(button);
    EXPECT_TRUE(taskview::is_open()) << log();
    taskview::toggle();
    EXPECT_EQ("taskview: shut button\n", log());

    open();
    host::wserver::press(5, 5, kabi::PTR_PRIMARY);
    EXPECT_TRUE(turns(1));
    host::wserver::release(5, 5, kabi::PTR_PRIMARY);
    EXPECT_FALSE(taskview::is_open());
    EXPECT_EQ("taskview: shut outside\n", log());
    EXPECT_FALSE(turns(1)) << "closed: nothing to do";
}

// Without its window the card never opens and writes nothing.
TEST_F(TaskView, WithoutAWindowEveryCallIsANoOp) {
    boot();
    host::wserver::switches().create_fails = true;
    EXPECT_FALSE(taskview::init());
    host::wserver::switches().create_fails = false;
    windows(2);
    log();
    taskview::toggle();
    EXPECT_FALSE(taskview::is_open());
    EXPECT_FALSE(turns(2));
    EXPECT_EQ("", log());
}

} // namespace

namespace {

// The program's loop hands the card the task-view button's rectangle
// every turn: a press there is no press outside (the bar's own click
// decides), a press elsewhere on the bar is.
class TaskViewInTheLoop : public Cards {
  protected:
    void SetUp() override {
        fresh();
        ASSERT_TRUE(e2e_.make("taskview-loop"));
    }
    void TearDown() override {
        if (taskbar::pixels()) lx::munmap(taskbar::pixels(), taskbar::pixels_bytes());
        Cards::TearDown();
    }
    static void press_and_release(int x, int y) {
        host::wserver::press(x, y, kabi::PTR_PRIMARY);
        taskbar::turn();
        host::wserver::release(x, y, kabi::PTR_PRIMARY);
        taskbar::turn();
    }
    testsupport::E2eRoot e2e_;
};

TEST_F(TaskViewInTheLoop, APressOnItsButtonIsNotOutside) {
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("loop",
                                          "screen 1280 800\nwrite-file /etc/taskbar.conf taskview=1\n"
                                          "window editor 100 100 400 300 Notes\n",
                                          &err))
        << err;
    struct {
        std::uint64_t count;
        const char* arg[1];
    } args{1, {"/bin/taskbar"}};
    bool once = false;
    testing::internal::CaptureStdout();
    ASSERT_EQ(0, taskbar::start_up(reinterpret_cast<const start::StartupArgs*>(&args), &once));
    const taskbar::Box tv = taskbar::taskview_rect();
    const taskbar::Rect bar = taskbar::bar_rect();
    ASSERT_GT(tv.w, 0u);
    taskview::toggle();
    taskbar::turn();
    press_and_release(int(bar.x + i64(tv.x + tv.w / 2)), int(bar.y + i64(tv.y + tv.h / 2)));
    const bool kept = taskview::is_open();
    if (kept) press_and_release(int(bar.x + i64(tv.x + tv.w + 40)), int(bar.y + i64(tv.y + tv.h / 2)));
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(std::string::npos, out.find("taskview: open n=1 ")) << out;
    if (kept)
        EXPECT_NE(std::string::npos, out.find("taskview: shut outside\n")) << out;
    else
        EXPECT_NE(std::string::npos, out.find("taskview: shut button\n"))
            << "the bar's click toggled it: " << out;
    EXPECT_EQ(out.find("taskview: shut"), out.rfind("taskview: shut")) << "closed once: " << out;
}

} // namespace
