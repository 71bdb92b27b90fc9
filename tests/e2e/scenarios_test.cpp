// A user's scenarios, one test each: the scenario file under scenarios/
// drives the bar through the stand-in's input and service changes only;
// its outputs are held against expect/NAME/ (tests/e2e/scenario_runner.h),
// and a few checks per case say what the scenario means, so that a golden
// update cannot bless a fault unseen.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "../support/toolkit_reset.h"
#include "host/screen.h"
#include "scenario_runner.h"
#include "sys/theme.h"
#include "zel/text/text.h"

namespace {

class Scenario : public ::testing::Test {
  protected:
    void SetUp() override { TearDown(); }
    void TearDown() override { testsupport::reset_toolkit(); }
};

// The bar's colour at a point of a screenshot, for checks that the picture
// shows the bar there at all.
constexpr std::uint32_t BAR_GROUND = 0x1e293b;

TEST_F(Scenario, Start) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("start");
    EXPECT_TRUE(r.matches()) << r.report;
    ASSERT_EQ(1u, r.lines("taskbar: STEHT x=0 y=690 w=1280 h=30").size());
    EXPECT_EQ(1u, r.lines("taskbar: btn i=0 ").size());
    EXPECT_EQ(1u, r.grep(" t=Home").size());
    EXPECT_EQ(1u, r.lines("qs: win id=").size()); // written whether tracing is on or not
    EXPECT_EQ("", r.outputs.at("files.txt"));     // the bar writes nothing of its own
    EXPECT_EQ(BAR_GROUND, r.pixel("start.png", 640, 692));
}

TEST_F(Scenario, Once) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("once", {"once"});
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ(0, r.start_rc);
    EXPECT_EQ(1u, r.lines("taskbar: STEHT ").size());
    EXPECT_TRUE(r.lines("taskbar: state ").empty());      // no turn of the loop ran
    EXPECT_NE(BAR_GROUND, r.pixel("once.png", 640, 692)); // nor was the bar shown
    EXPECT_EQ("", r.outputs.at("files.txt"));
}

TEST_F(Scenario, Calendar) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("calendar");
    EXPECT_TRUE(r.matches()) << r.report;
    ASSERT_EQ(1u, r.lines("calpop: open today=2026-12-14 ").size());
    EXPECT_EQ(1u, r.lines("calpop: month 2027-1").size());
    EXPECT_EQ(1u, r.lines("calpop: pick 2027-1-16").size());
    EXPECT_EQ(1u, r.lines("calpop: shut esc").size());
}

// A key's number on a trace line ("x=12"), -1 when the line has none.
long key_of(const std::string& line, const std::string& key) {
    const std::size_t at = line.find(" " + key + "=");
    return at == std::string::npos ? -1 : std::stol(line.substr(at + key.size() + 2));
}

// Pixels of a screenshot's box that differ from its top-left pixel.
int ink_in(const e2e::Run& r, const std::string& shot, long x, long y, long w, long h) {
    const std::uint32_t ground = r.pixel(shot, int(x), int(y));
    int n = 0;
    for (long yy = y; yy < y + h; ++yy)
        for (long xx = x; xx < x + w; ++xx)
            n += r.pixel(shot, int(xx), int(yy)) != ground;
    return n;
}

// The calendar in a right-to-left language: each weekday name of the
// header, centred in its cell, shows in that cell (the row above the first
// row of days, as wide as they are).
void expect_weekdays_shown(const e2e::Run& r, const std::string& shot, long scale = 1) {
    constexpr long WEEKDAYS = 7, LEAST_INK = 12;
    const long ROW_GAP = 4 * scale, HEAD_H = 26 * scale;
    const std::vector<std::string> dim = r.lines("calpop: rect name=dim ");
    ASSERT_FALSE(dim.empty());
    const long x = key_of(dim[0], "x"), y = key_of(dim[0], "y"), w = key_of(dim[0], "w");
    ASSERT_GT(w, 0);
    for (long k = 0; k < WEEKDAYS; ++k)
        EXPECT_GE(ink_in(r, shot, x + k * w, y - ROW_GAP - HEAD_H, w, HEAD_H), LEAST_INK)
            << "weekday " << k << " of " << shot;
}

// The bar in Arabic and in Hebrew: every popup with right-to-left texts,
// one picture each; the calendar's header shows each weekday in its cell,
// the toast's text is cut inside a word with a joiner, the tray popup's
// badges hold whole characters.
TEST_F(Scenario, RightToLeftArabic) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("rtl-arabic");
    EXPECT_TRUE(r.matches()) << r.report;
    ASSERT_EQ(1u, r.lines("calpop: open today=2026-12-14 ").size());
    expect_weekdays_shown(r, "ar-calendar.png");
    EXPECT_EQ(1u, r.lines("taskview: open n=2 ").size());
    // The scenario's notification reaches the bar as a toast, its text cut
    // inside a word and ending in a joiner.
    const std::vector<std::string> toast = r.lines("taskbar: toast [");
    ASSERT_EQ(1u, toast.size());
    EXPECT_NE(std::string::npos, toast[0].find(std::string(text::JOINER) + "] ")) << toast[0];
}

TEST_F(Scenario, RightToLeftHebrew) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("rtl-hebrew");
    EXPECT_TRUE(r.matches()) << r.report;
    ASSERT_EQ(1u, r.lines("calpop: open today=2026-12-14 ").size());
    expect_weekdays_shown(r, "he-calendar.png");
    EXPECT_EQ(1u, r.lines("taskview: open n=2 ").size());
}

// The calendar with the weekdays' full names, wider than their cells, in
// Arabic and Hebrew: each name is clipped to its cell like a left-to-right
// one, so no pixel of the header row outside the seven cells differs from
// the panel's ground, and each cell shows its name.
void expect_long_weekdays_in_cells(const std::string& name, const char* lang, long scale) {
    constexpr long WEEKDAYS = 7;
    const long ROW_GAP = 4 * scale, HEAD_H = 26 * scale;
    const e2e::Run r = e2e::run(name);
    EXPECT_TRUE(r.matches()) << r.report;
    const std::string shot = std::string(lang) + "-calendar-long.png";
    const std::vector<std::string> open = r.lines("calpop: open ");
    const std::vector<std::string> dim = r.lines("calpop: rect name=dim ");
    ASSERT_EQ(1u, open.size());
    ASSERT_FALSE(dim.empty());
    expect_weekdays_shown(r, shot, scale);
    const long px = key_of(open[0], "x"), pw = key_of(open[0], "w");
    const long x = key_of(dim[0], "x"), y = key_of(dim[0], "y") - ROW_GAP - HEAD_H, w = key_of(dim[0], "w");
    const std::uint32_t ground = r.pixel(shot, int(px + 1), int(y));
    int outside = 0;
    for (long yy = y; yy < y + HEAD_H; ++yy)
        for (long xx = px + 1; xx < px + pw - 1; ++xx)
            if (xx < x || xx >= x + WEEKDAYS * w) outside += r.pixel(shot, int(xx), int(yy)) != ground;
    EXPECT_EQ(0, outside) << "header pixels outside the cells in " << shot;
}

TEST_F(Scenario, LongArabicWeekdaysStayInTheirCells) {
    if (e2e::ran_alone()) return;
    expect_long_weekdays_in_cells("rtl-calendar-ar", "ar", 1);
}

// The same at UI scale 2 on a 1920x1080 screen.
TEST_F(Scenario, LongArabicWeekdaysStayInTheirCellsAtScaleTwo) {
    if (e2e::ran_alone()) return;
    expect_long_weekdays_in_cells("rtl-calendar-ar2", "ar", 2);
}

TEST_F(Scenario, LongHebrewWeekdaysStayInTheirCells) {
    if (e2e::ran_alone()) return;
    expect_long_weekdays_in_cells("rtl-calendar-he", "he", 1);
}

// Each popup (its opening trace line) shows the desktop at its centre in
// the screenshot taken after it closed.
struct Closed {
    const char *open, *shot;
};
void expect_closed(const e2e::Run& r, std::initializer_list<Closed> popups) {
    for (const Closed& c : popups) {
        const std::vector<std::string> open = r.lines(c.open);
        ASSERT_EQ(1u, open.size()) << c.open;
        const int x = int(e2e::field(open[0], "x") + e2e::field(open[0], "w") / 2),
                  y = int(e2e::field(open[0], "y") + e2e::field(open[0], "h") / 2);
        EXPECT_EQ(host::screen::DESKTOP, r.pixel(c.shot, x, y)) << c.shot;
    }
}

// A press and release outside an open popup within one turn (0 ms, as a
// touch pad's tap or a synthetic click sends) closes the calendar, quick
// settings and the tray popup like a held press does.
TEST_F(Scenario, ShortClicksOutsideClosePopups) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("shortclick");
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ(1u, r.lines("calpop: shut outside").size());
    EXPECT_EQ(1u, r.lines("qs: closed by outside").size());
    EXPECT_EQ(1u, r.lines("traypop: shut outside").size());
    // Each popup is gone from its screenshot, taken before the next opens.
    expect_closed(r, {{"calpop: open ", "shortclick-calendar.png"},
                      {"qs: open ", "shortclick-qs.png"},
                      {"traypop: open ", "shortclick-traypop.png"}});
}

// A 0-ms click outside a popup in the turn right after the 0-ms click that
// opened it: the bar never polled the button up between the two presses,
// and the second still counts as a fresh press outside.
TEST_F(Scenario, AClickOneTurnAfterTheOpeningClickClosesThePopup) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("quickclick");
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ(1u, r.lines("calpop: shut outside").size());
    EXPECT_EQ(1u, r.lines("traypop: shut outside").size());
    expect_closed(
        r, {{"calpop: open ", "quickclick-calendar.png"}, {"traypop: open ", "quickclick-traypop.png"}});
}

} // namespace

namespace {

// The window-server requests on other programs' windows, in order.
std::vector<std::string> window_requests(const e2e::Run& r) {
    std::vector<std::string> v;
    for (const std::string& l : r.grep(" request id=", "requests.log"))
        v.push_back(l.substr(l.find("request id=")));
    return v;
}

// The focused window's button minimises it and brings it back (toggle);
// another group's button raises it; the focused group steps to its next
// window and round again. Each click takes the button's tooltip away for
// as long as the pointer rests on it.
TEST_F(Scenario, TaskButtons) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("tasks");
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ(std::vector<std::string>({"request id=0x50001 op=2 = 0", "request id=0x50001 op=2 = 0",
                                        "request id=0x50002 op=2 = 0", "request id=0x50003 op=0 = 0",
                                        "request id=0x50002 op=0 = 0"}),
              window_requests(r));
    EXPECT_EQ(1u, r.lines("taskbar: btn i=0 id=327681 x=84 y=2 w=132 h=26 hidden=1 focus=0 t=Notes").size());
    EXPECT_EQ(1u,
              r.lines("taskbar: btn i=1 id=327683 x=222 y=2 w=132 h=26 hidden=0 focus=1 t=Downloads").size());
    EXPECT_TRUE(r.lines("wlib: tip [").empty());
    EXPECT_NE(r.pixel("tasks-minimised.png", 90, 695),
              r.pixel("tasks-raised.png", 90, 695)); // the button's look
}

// The tooltip names the whole title that the button shows cut, above the
// bar; it goes when the pointer leaves.
TEST_F(Scenario, Tooltip) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("tooltip");
    EXPECT_TRUE(r.matches()) << r.report;
    const std::vector<std::string> tip = r.lines("wlib: tip [Notes on the quarterly report] ");
    ASSERT_EQ(1u, tip.size());
    EXPECT_EQ(1u, r.lines("wlib: tip zu").size());
    const int x = int(e2e::field(tip[0], "x")) + 4, y = int(e2e::field(tip[0], "y")) + 4;
    EXPECT_LT(y + 20, 690); // above the bar
    EXPECT_NE(r.pixel("tooltip-shown.png", x, y), r.pixel("tooltip-gone.png", x, y));
}

// Quick settings opened by a click on the network field: the pointer
// resting there brings no tooltip over the panel, nor (the field having
// been clicked) once it is closed.
TEST_F(Scenario, NoTooltipOverQuickSettings) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("tooltipqs");
    EXPECT_TRUE(r.matches()) << r.report;
    ASSERT_EQ(1u, r.lines("qs: open ").size());
    const std::string out = r.outputs.at("stdout.log");
    EXPECT_NE(std::string::npos, out.find("qs: closed", out.find("qs: open ")));
    EXPECT_EQ(std::string::npos, out.find("wlib: tip [")) << "a tip over the panel or the clicked field";
}

// Each new notification shows a toast for a few seconds; the bar counts
// them; the centre lists both, the urgent one marked, and "Clear all"
// dismisses both from the store and leaves the centre empty.
TEST_F(Scenario, Notifications) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("notifications");
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ(1u, r.lines("taskbar: toast [Backup finished] ").size());
    EXPECT_EQ(1u, r.lines("taskbar: toast [Disk almost full] ").size());
    EXPECT_EQ(2u, r.lines("taskbar: toast zu").size());
    EXPECT_EQ(1u, r.lines("notifc: open n=2 ").size());
    EXPECT_EQ(1u, r.lines("notifc: row 0 prio=2 text=Disk almost full").size());
    EXPECT_EQ(1u, r.lines("notifc: clear n=2").size());
    EXPECT_EQ(1u, r.lines("notifc: open n=0 ").size());
    EXPECT_EQ(2u, r.grep(" notify-dismiss ", "services.log").size());
}

// Low at 18 %, critical at 5 %: a notification each (the second urgent);
// on the charger the field's tooltip says it charges.
TEST_F(Scenario, Battery) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("battery");
    EXPECT_TRUE(r.matches()) << r.report;
    const std::vector<std::string> posts = r.grep(" notify-post ", "services.log");
    ASSERT_EQ(2u, posts.size());
    EXPECT_NE(std::string::npos, posts[0].find("level=1 text=\"Akku schwach -- noch 18%\"")) << posts[0];
    EXPECT_NE(std::string::npos, posts[1].find("level=2 ")) << posts[1];
    EXPECT_EQ(1u, r.lines("wlib: tip [Akku 5 %, Akku kritisch!] ").size());
    EXPECT_EQ(1u, r.lines("wlib: tip [Akku 5 %, wird geladen] ").size());
}

// Hot key 'a' opens the panel; the dark tile turns dark mode on and the
// theme's file says so; a press outside closes the panel.
TEST_F(Scenario, QuickSettings) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("quicksettings");
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ(1u, r.lines("qs: open ").size());
    EXPECT_EQ(1u, r.lines("qs: tile n=3 to=1 rc=0").size());
    EXPECT_EQ("mode=dark\n", r.files.at("/etc/theme.conf"));
    EXPECT_EQ(1u, r.lines("qs: closed by outside").size());
    EXPECT_NE(r.pixel("qs-open.png", 640, 705), r.pixel("qs-dark.png", 640, 705)); // the bar turned dark
    // Every tile's symbol reads on its plate, on the accent too, light and dark.
    const std::vector<std::string> texts = r.lines("qs: text x=");
    EXPECT_EQ(10u, texts.size());
    for (const std::string& l : texts)
        EXPECT_GE(
            theme::contrast_ratio(std::uint64_t(e2e::field(l, "fg")), std::uint64_t(e2e::field(l, "bg"))),
            450u)
            << l;
}

// Hot key 'm' mutes; the panel shows it muted; the slider moved up sets the
// volume and unmutes; at its left end the volume is 0.
TEST_F(Scenario, Mute) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("mute");
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ(1u, r.lines("taskbar: hk mute on=1 rc=0").size());
    EXPECT_EQ(1u, r.lines("qs: vol ist=40 stumm=1 ").size());
    const std::vector<std::string> svc = r.grep(" = ", "services.log");
    ASSERT_GE(svc.size(), 4u);
    EXPECT_NE(std::string::npos, svc[0].find(" mute value=1 = 0"));
    EXPECT_NE(std::string::npos, svc[1].find(" volume value=80 = 0"));
    EXPECT_NE(std::string::npos, svc[2].find(" mute value=0 = 0"));
    EXPECT_NE(std::string::npos, svc.back().find(" volume value=0 = 0"));
    EXPECT_EQ(1u, r.lines("qs: closed by escape").size());
}

} // namespace
