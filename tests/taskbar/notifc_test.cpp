// The notification centre: its place by the bar's edge at scales 1 and 2,
// the 8-row cap, marks and cut texts, "Clear all" leaving nothing in the
// store whatever its size, the relayout when a notification arrives while
// it is open, and every way it closes or stays open.
#include "cards_fixture.h"

namespace {

using namespace cardtest;

class Centre : public Cards {
  protected:
    std::string open() {
        log();
        notifc::toggle();
        EXPECT_TRUE(notifc::is_open());
        return log();
    }
    static void post(int n, std::int64_t level = 1) {
        for (int i = 0; i < n; ++i)
            host::notify::post(level, "note " + std::to_string(i));
    }
    static Point clear_button() {
        return centre(notifc::slot(), notifc::card_x(), notifc::card_y(), notifc::CLEAR_KEY);
    }
};

struct Corner {
    int scale;
    u64 edge;
    i64 wx, wy, ww, wh; // the work area
    i64 x, y;
};

// Three rows: 180 logical units high, 400 wide, 12 from the corner.
TEST_F(Centre, SitsInTheCornerByTheBarsEdge) {
    boot();
    post(3);
    const Corner cases[] = {
        {1, taskbar::EDGE_BOTTOM, 0, 0, 1920, 1040, 1508, 848},
        {1, taskbar::EDGE_TOP, 0, 40, 1920, 1040, 1508, 52},
        {1, taskbar::EDGE_LEFT, 40, 0, 1880, 1080, 52, 888},
        {1, taskbar::EDGE_RIGHT, 0, 0, 1880, 1080, 1468, 888},
        {2, taskbar::EDGE_BOTTOM, 0, 0, 1920, 1000, 1096, 616},
        {2, taskbar::EDGE_TOP, 0, 80, 1920, 1000, 1096, 104},
        {2, taskbar::EDGE_LEFT, 80, 0, 1840, 1080, 104, 696},
        {2, taskbar::EDGE_RIGHT, 0, 0, 1840, 1080, 1016, 696},
        {1, taskbar::EDGE_BOTTOM, 10, 20, 420, 200, 10, 20}, // no room for the margins
    };
    for (const Corner& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + " edge " + std::to_string(c.edge));
        host::screen::set_ui_scale(c.scale);
        screen::reset();
        ASSERT_TRUE(screen::init(false));
        ASSERT_EQ(c.scale, screen::ui_scale());
        notifc::set_bar_geometry(c.edge, c.wx, c.wy, c.ww, c.wh);
        const std::string out = open();
        const i64 w = 400 * c.scale, h = 180 * c.scale;
        EXPECT_EQ(0u, out.find("notifc: open n=3 x=" + std::to_string(c.x) + " y=" + std::to_string(c.y) +
                               " w=" + std::to_string(w) + " h=" + std::to_string(h) + "\n"))
            << out;
        const host::wserver::Info win = window(notifc::slot());
        EXPECT_EQ(c.x, win.x);
        EXPECT_EQ(c.y, win.y);
        EXPECT_EQ(w, win.w);
        EXPECT_EQ(h, win.h);
        EXPECT_TRUE(notifc::contains(c.x + w - 1, c.y + h - 1));
        EXPECT_FALSE(notifc::contains(c.x + w, c.y));
        notifc::toggle();
    }
}

// The bar's geometry hands its work area on: a bar on the left puts the
// centre 12 pixels right of the bar.
TEST_F(Centre, TheBarsGeometryHandsTheWorkAreaOn) {
    boot(1920, 1080, 1, taskbar::EDGE_LEFT);
    open();
    const taskbar::WorkArea a = taskbar::work_area();
    EXPECT_GT(a.x, 0);
    EXPECT_EQ(a.x + 12, notifc::card_x());
    EXPECT_EQ(a.y + a.h - 80 - 12, notifc::card_y());
}

// 40 posted (the store keeps 32): 8 rows, newest first, 340 high; marks by
// level; texts cut to 92 bytes at a character boundary, escaped only in
// the log. An empty store: "No notifications", no button, Enter inert.
TEST_F(Centre, RowsMarksAndTheEmptyStore) {
    boot();
    std::string out = open();
    EXPECT_EQ(0u, out.find("notifc: open n=0 x=1508 y=")) << out;
    EXPECT_EQ(80, window(notifc::slot()).h);
    EXPECT_FALSE(has_node(notifc::slot(), notifc::CLEAR_KEY));
    key("Enter");
    EXPECT_TRUE(notifc::is_open());
    EXPECT_EQ("", log()) << "nothing to clear";
    notifc::toggle();
    EXPECT_EQ("notifc: shut bell\n", log());

    post(36, 0);
    host::notify::post(1, "plain");
    host::notify::post(3, "urgent a\x01z");
    host::notify::post(2, std::string(91, 'x') + "\xC3\xA9"); // é at bytes 91-92
    host::notify::post(2, std::string(92, 'y') + "tail");
    ASSERT_EQ(32u, host::notify::count());
    const std::vector<std::string> v = lines(open());
    ASSERT_EQ(9u, v.size());
    EXPECT_EQ(0u, v[0].find("notifc: open n=8 ")) << v[0];
    EXPECT_NE(std::string::npos, v[0].find(" h=340")) << v[0];
    EXPECT_EQ(340, window(notifc::slot()).h);
    EXPECT_EQ("! " + std::string(92, 'y'), notifc::row_text(0));
    EXPECT_EQ("! " + std::string(91, 'x'), notifc::row_text(1));
    EXPECT_EQ("! urgent a\x01z", std::string(notifc::row_text(2)));
    EXPECT_EQ(3u, notifc::row_level(2));
    EXPECT_STREQ("- plain", notifc::row_text(3));
    EXPECT_STREQ("- note 35", notifc::row_text(4));
    EXPECT_EQ("notifc: row 2 prio=3 text=urgent a\\x01z", v[3]);
    EXPECT_EQ("notifc: row 3 prio=1 text=plain", v[4]);
    EXPECT_TRUE(has_node(notifc::slot(), notifc::CLEAR_KEY));
}

// "Clear all" dismisses every stored notification, whether 1, 8 or the
// store's full 32 (more than the rows shown); the centre stays open and
// empty, and the next notification shows alone.
TEST_F(Centre, ClearAllLeavesNoneAndTheNextShowsAlone) {
    boot();
    for (int n : {1, 8, 32}) {
        SCOPED_TRACE(n);
        post(n);
        open();
        if (n == 8)
            key("Enter");
        else
            click(clear_button());
        EXPECT_EQ(0u, host::notify::count());
        EXPECT_TRUE(notifc::is_open());
        const std::vector<std::string> v = lines(log());
        ASSERT_EQ(2u, v.size());
        EXPECT_EQ("notifc: clear n=" + std::to_string(n), v[0]);
        EXPECT_EQ(0u, v[1].find("notifc: open n=0 ")) << v[1];
        EXPECT_EQ(80, window(notifc::slot()).h);
        post(1, 2);
        EXPECT_TRUE(turns(1));
        EXPECT_EQ(1u, notifc::row_count());
        EXPECT_STREQ("! note 0", notifc::row_text(0));
        notifc::toggle();
        notifc::toggle();
        EXPECT_EQ(1u, notifc::row_count()) << "reopened: still the one since the clear";
        notifc::toggle();
        host::notify::dismiss(0);
    }
}

// A notification posted while the centre is open lays it out again: a
// taller window, moved up to keep its corner, and the open lines anew.
TEST_F(Centre, ANewNotificationRelaysItOut) {
    boot();
    post(2);
    open();
    const host::wserver::Info before = window(notifc::slot());
    EXPECT_FALSE(turns(2));
    host::notify::post(2, "new");
    EXPECT_TRUE(turns(1));
    const std::vector<std::string> v = lines(log());
    ASSERT_EQ(4u, v.size());
    EXPECT_EQ(0u, v[0].find("notifc: open n=3 ")) << v[0];
    EXPECT_EQ("notifc: row 0 prio=2 text=new", v[1]);
    const host::wserver::Info after = window(notifc::slot());
    EXPECT_EQ(before.h + 32, after.h);
    EXPECT_EQ(before.y - 32, after.y);
    EXPECT_EQ(before.x, after.x);
    EXPECT_FALSE(turns(1)) << "nothing new";
}

// Closing: Escape at once, a new press outside; a press inside or on the
// bell does not count; the bell's toggle closes it.
TEST_F(Centre, ClosesOnEscapeOutsideAndTheBell) {
    boot();
    post(2);
    const taskbar::Rect bar = taskbar::bar_rect();
    const Point bell{int(bar.x + bar.w) - 30, int(bar.y) + 10};
    notifc::set_bell_rect(bell.x - 10, bell.y - 10, 30, 20);
    open();
    key("Escape");
    EXPECT_FALSE(notifc::is_open());
    EXPECT_EQ("notifc: shut esc\n", log());

    open();
    click({int(notifc::card_x()) + 3, int(notifc::card_y()) + 3});
    click(bell);
    EXPECT_TRUE(notifc::is_open());
    EXPECT_EQ("", log());
    host::wserver::press(5, 5, kabi::PTR_PRIMARY);
    EXPECT_TRUE(turns(1));
    host::wserver::release(5, 5, kabi::PTR_PRIMARY);
    EXPECT_EQ("notifc: shut outside\n", log());
    EXPECT_EQ(2u, host::notify::count());
}

TEST_F(Centre, WithoutAWindowEveryCallIsANoOp) {
    boot();
    host::wserver::switches().create_fails = true;
    EXPECT_FALSE(notifc::init());
    host::wserver::switches().create_fails = false;
    post(2);
    log();
    notifc::toggle();
    notifc::clear_all();
    EXPECT_FALSE(notifc::is_open());
    EXPECT_FALSE(turns(2));
    EXPECT_EQ("", log());
    EXPECT_EQ(2u, host::notify::count());
}

} // namespace
