// A user's scenarios of where the bar's popups stand: on every edge and
// on two monitors, each popup, tooltip, menu and toast lies beside the bar
// on its screen side, wholly off it and on the bar's own monitor; when the
// screen changes size or the bar changes monitor, the open popups follow
// the bar or close; on a small screen quick settings gives way. The
// rectangles come from the trace and the request log; the outputs are held
// against expect/NAME/ as in the other scenario tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/toolkit_reset.h"
#include "scenario_runner.h"

namespace {

class PlaceScenario : public ::testing::Test {
  protected:
    void SetUp() override { TearDown(); }
    void TearDown() override { testsupport::reset_toolkit(); }
};

using Lines = std::vector<std::string>;
using e2e::i64;

enum Edge : i64 { BOTTOM = 0, TOP = 1, LEFT = 2, RIGHT = 3 };

struct Box {
    i64 x, y, w, h;
};

Box box_of(const std::string& line) {
    return {e2e::field(line, "x"), e2e::field(line, "y"), e2e::field(line, "w"), e2e::field(line, "h")};
}

std::string show(const Box& b) {
    return std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.w) + "x" +
           std::to_string(b.h);
}

bool within(const Box& b, const Box& room) {
    return b.x >= room.x && b.y >= room.y && b.x + b.w <= room.x + room.w && b.y + b.h <= room.y + room.h;
}

// On the bar's screen side of the bar, touching none of it.
bool beside(const Box& b, const Box& bar, i64 edge) {
    switch (edge) {
    case TOP:
        return b.y >= bar.y + bar.h;
    case LEFT:
        return b.x >= bar.x + bar.w;
    case RIGHT:
        return b.x + b.w <= bar.x;
    default:
        return b.y + b.h <= bar.y;
    }
}

// The bar as the newest geometry line has it.
Box bar_of(const e2e::Run& r) {
    const Lines geom = r.lines("taskbar: geom edge=");
    return geom.empty() ? Box{} : box_of(geom.back());
}

// A bar element's screen rectangle: its newest line (bar pixels) moved by
// the bar's origin.
Box element(const e2e::Run& r, const std::string& prefix) {
    const Lines l = r.lines(prefix);
    if (l.empty()) return {};
    Box b = box_of(l.back());
    const Box bar = bar_of(r);
    b.x += bar.x;
    b.y += bar.y;
    return b;
}

// The final rectangle of every menu window the bar opened: the window
// server's "Menu" windows, each as the window library last traced it.
Lines menus(const e2e::Run& r) {
    Lines out;
    for (const std::string& create : r.grep("title=\"Menu\"", "requests.log")) {
        const std::string id = create.substr(create.rfind("= ") + 2);
        const Lines traced = r.lines("wlib: win id=" + id + " ");
        if (!traced.empty()) out.push_back(traced.back());
    }
    return out;
}

// Every popup the scenario opened, one line each: the tooltips, the
// calendar, quick settings, the tray popup, the notification centre, the
// task view, the menus and the toasts, each beside the bar and wholly on
// its monitor. A side bar has no chevron, task-view button or pins: its
// scenarios open neither the tray popup nor the task view, nor a pin's
// menu.
void expect_all_beside(const e2e::Run& r, i64 edge, const Box& monitor) {
    const Box bar = bar_of(r);
    ASSERT_EQ(edge, e2e::field(r.lines("taskbar: geom edge=").back(), "edge"));
    const std::size_t bar_row = edge == LEFT || edge == RIGHT ? 0 : 1;
    struct Kind {
        const char* name;
        Lines lines;
        std::size_t count;
    };
    const Kind kinds[] = {
        {"tooltip", r.lines("wlib: tip ["), 2},
        {"calendar", r.lines("calpop: open today="), 1},
        {"quick settings", r.lines("qs: open x="), 1},
        {"tray popup", r.lines("traypop: open n="), bar_row},
        {"notification centre", r.lines("notifc: open n="), 1},
        {"task view", r.lines("taskview: open n="), bar_row},
        {"menu", menus(r), 1 + bar_row},
        {"toast", r.lines("taskbar: toast ["), 1},
    };
    for (const Kind& k : kinds) {
        EXPECT_EQ(k.count, k.lines.size()) << k.name;
        for (const std::string& l : k.lines) {
            const Box b = box_of(l);
            EXPECT_TRUE(beside(b, bar, edge)) << k.name << " " << show(b) << " on the bar " << show(bar);
            EXPECT_TRUE(within(b, monitor))
                << k.name << " " << show(b) << " off the monitor " << show(monitor);
        }
    }
}

// On a side bar a tooltip stands at the pointer's height: the element's
// middle, where the pointer rests, lies within the tip's rows.
void expect_tips_at_the_pointer(const e2e::Run& r) {
    const Lines tips = r.lines("wlib: tip [");
    ASSERT_EQ(2u, tips.size());
    const Box button = element(r, "taskbar: btn i=0 "), clock = element(r, "taskbar: field clock");
    const Box elements[] = {button, clock};
    for (std::size_t i = 0; i < 2; ++i) {
        const Box tip = box_of(tips[i]);
        const i64 middle = elements[i].y + elements[i].h / 2;
        EXPECT_LE(tip.y, middle) << tips[i];
        EXPECT_GT(tip.y + tip.h, middle) << tips[i];
    }
}

constexpr Box SCREEN = {0, 0, 1280, 720};

TEST_F(PlaceScenario, EveryPopupBesideALeftBar) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("popupsleft");
    EXPECT_TRUE(r.matches()) << r.report;
    expect_all_beside(r, LEFT, SCREEN);
    expect_tips_at_the_pointer(r);
}

TEST_F(PlaceScenario, EveryPopupBesideARightBar) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("popupsright");
    EXPECT_TRUE(r.matches()) << r.report;
    expect_all_beside(r, RIGHT, SCREEN);
    expect_tips_at_the_pointer(r);
}

// Two monitors side by side, the bar at the bottom of the first: the
// window server's work area spans both, yet every popup opens on the
// bar's monitor.
TEST_F(PlaceScenario, EveryPopupOnTheBarsMonitor) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("popupstwo");
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ(1u, r.lines("taskbar: work  x=0 y=0 w=2560 h=690").size());
    expect_all_beside(r, BOTTOM, SCREEN);
}

// A top bar's menus open below it at the pointer.
TEST_F(PlaceScenario, MenusBelowATopBar) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("menutop");
    EXPECT_TRUE(r.matches()) << r.report;
    const Box bar = bar_of(r);
    const Lines m = menus(r);
    ASSERT_EQ(2u, m.size());
    const Box at[] = {element(r, "taskbar: btn i=0 "), element(r, "taskbar: pin mail ")};
    for (std::size_t i = 0; i < 2; ++i) {
        const Box b = box_of(m[i]);
        EXPECT_TRUE(beside(b, bar, TOP)) << m[i];
        EXPECT_TRUE(within(b, SCREEN)) << m[i];
        EXPECT_EQ(at[i].x + at[i].w / 2, b.x) << m[i]; // at the pointer, the element's middle
    }
}

// The newest line beginning with prefix before the first line beginning
// with before.
std::string newest_before(const e2e::Run& r, const std::string& prefix, const std::string& before) {
    std::string found;
    for (const std::string& l : e2e::split_lines(r.outputs.at("stdout.log"))) {
        if (l.rfind(before, 0) == 0) break;
        if (l.rfind(prefix, 0) == 0) found = l;
    }
    return found;
}

// Each popup opens on a 1280 x 720 screen that then shrinks to 1024 x
// 600: the calendar and the tray popup close; quick settings, the
// notification centre and the task view move onto the smaller screen.
TEST_F(PlaceScenario, OpenPopupsFollowTheScreensSize) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("popupsfollow");
    EXPECT_TRUE(r.matches()) << r.report;
    const Box small = {0, 0, 1024, 600 - 30};
    EXPECT_EQ(Lines({"calpop: shut toggle"}), r.lines("calpop: shut "));
    EXPECT_EQ(Lines({"traypop: shut toggle"}), r.lines("traypop: shut "));
    const std::string quick = newest_before(r, "qs: geo x=", "qs: closed by ");
    EXPECT_TRUE(within(box_of(quick), small)) << quick;
    const Lines centre = r.lines("notifc: open n=");
    ASSERT_EQ(2u, centre.size());
    EXPECT_TRUE(within(box_of(centre[1]), small)) << centre[1];
    const Lines view = r.lines("taskview: open n=");
    ASSERT_EQ(2u, view.size());
    EXPECT_TRUE(within(box_of(view[1]), small)) << view[1];
    EXPECT_NE(box_of(view[0]).x, box_of(view[1]).x) << "centred again";
}

// The bar's monitor goes and comes back: the calendar at its clock
// closes when the bar leaves, and quick settings comes back with it.
TEST_F(PlaceScenario, OpenPopupsFollowTheBarsMonitor) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("popupsmoved");
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ(Lines({"calpop: shut toggle"}), r.lines("calpop: shut "));
    const Lines open = r.lines("qs: open x=");
    ASSERT_EQ(1u, open.size());
    EXPECT_TRUE(within(box_of(open[0]), {1280, 0, 1280, 690})) << open[0];
    const Lines geo = r.lines("qs: geo x=");
    ASSERT_FALSE(geo.empty());
    EXPECT_TRUE(within(box_of(geo.back()), {0, 0, 1280, 690})) << geo.back();
}

// On a 640 x 400 screen quick settings drops its media row and fits
// between the screen's top and the bar.
TEST_F(PlaceScenario, QuickSettingsFitsASmallScreen) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("qssmall");
    EXPECT_TRUE(r.matches()) << r.report;
    const Lines open = r.lines("qs: open x=");
    ASSERT_EQ(1u, open.size());
    const Box bar = bar_of(r);
    EXPECT_TRUE(within(box_of(open[0]), {0, 0, 640, 400})) << open[0];
    EXPECT_TRUE(beside(box_of(open[0]), bar, BOTTOM)) << open[0];
    EXPECT_TRUE(r.lines("qs: medien").empty());
    EXPECT_EQ(2u, r.lines("qs: fussb n=").size()); // the program buttons stay
}

} // namespace
