// A user's scenarios of the bar itself: its edge, auto-hide, pins, context
// menus, the start menu, the tray popup, monitors, keyboard mode and show
// desktop. Each scenario file under scenarios/ drives the bar through the
// stand-in's input and service changes only; its outputs are held against
// expect/NAME/ (tests/e2e/scenario_runner.h), and a few checks per case
// say what the scenario means, so that a golden update cannot bless a
// fault unseen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "../support/toolkit_reset.h"
#include "scenario_runner.h"
#include "sys/theme.h"

namespace {

class BarScenario : public ::testing::Test {
  protected:
    void SetUp() override { TearDown(); }
    void TearDown() override { testsupport::reset_toolkit(); }
};

using Lines = std::vector<std::string>;

// The bar's colour at a point of a screenshot, for checks that the picture
// shows the bar there at all.
constexpr std::uint32_t BAR_GROUND = 0x1e293b;

// Dragged from empty bar space, the bar shows an outline at the edge
// nearest the pointer while the button is held and moves there on the
// release, writing the edge; a press released in place writes nothing.
// Every outline window goes again.
TEST_F(BarScenario, Edges) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("edges");
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ(Lines({"taskbar: drag done edge=1 written=1", "taskbar: drag done edge=2 written=1",
                     "taskbar: drag done edge=3 written=1", "taskbar: drag done edge=0 written=1",
                     "taskbar: drag done edge=0 written=0"}),
              r.lines("taskbar: drag done "));
    const Lines outline = r.lines("taskbar: drag edge=");
    ASSERT_GE(outline.size(), 2u); // at the bar's own edge first, then at the top
    EXPECT_EQ("taskbar: drag edge=0 x=0 y=690 w=1280 h=30", outline[0]);
    EXPECT_EQ("taskbar: drag edge=1 x=0 y=0 w=1280 h=30", outline[1]);
    EXPECT_EQ(1u, r.lines("taskbar: geom edge=2 x=0 y=0 w=104 h=720 vertical=1").size());
    EXPECT_EQ(1u, r.lines("taskbar: geom edge=3 x=1176 y=0 w=104 h=720 vertical=1").size());
    const std::size_t outlines = r.grep("title=\"preview\"", "requests.log").size();
    EXPECT_EQ(36u, outlines); // four lines for each edge the outline showed
    EXPECT_EQ(outlines, r.grep(" destroy win=", "requests.log").size());
    EXPECT_EQ("/etc/taskbar.conf\n", r.outputs.at("files.txt"));
    EXPECT_NE(std::string::npos, r.files.at("/etc/taskbar.conf").find("\nedge=bottom\n"));
    EXPECT_NE(r.pixel("edges-outline.png", 640, 1), r.pixel("edges-outline.png", 640, 60));
    EXPECT_EQ(BAR_GROUND, r.pixel("edges-top.png", 640, 5));
    EXPECT_NE(BAR_GROUND, r.pixel("edges-top.png", 640, 705));
    EXPECT_EQ(BAR_GROUND, r.pixel("edges-left.png", 50, 360));
    EXPECT_EQ(BAR_GROUND, r.pixel("edges-right.png", 1230, 360));
    EXPECT_EQ(BAR_GROUND, r.pixel("edges-bottom.png", 640, 705));
}

// Auto-hide switched on in the file: the bar, with the pointer away, hides
// at once to a 2-pixel strip (and reserves only that); the pointer in the
// bottom rows shows it, leaving hides it again. The bar leaves the file as
// the user wrote it.
TEST_F(BarScenario, AutoHide) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("autohide");
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ(1u, r.grep(" autohide=1 ").size());
    Lines moves;
    for (const std::string& l : r.lines("taskbar: "))
        if (l == "taskbar: hide" || l.rfind("taskbar: show ", 0) == 0) moves.push_back(l);
    EXPECT_EQ(Lines({"taskbar: hide", "taskbar: show ms=0", "taskbar: hide"}), moves);
    EXPECT_EQ(2u, r.lines("taskbar: size w=1280 h=2 rc=0").size());
    EXPECT_EQ("autohide=1\n", r.files.at("/etc/taskbar.conf"));
    EXPECT_EQ(BAR_GROUND, r.pixel("autohide-off.png", 640, 705));
    EXPECT_NE(BAR_GROUND, r.pixel("autohide-hidden.png", 640, 705));
    EXPECT_EQ(BAR_GROUND, r.pixel("autohide-shown.png", 640, 705));
    EXPECT_NE(BAR_GROUND, r.pixel("autohide-again.png", 640, 705));
}

// A pin whose app does not run starts it; the app's window then belongs to
// the pin (no task button of its own), as the editor's does from the
// start, and a click on the running pin toggles its window. Dragged past
// the middle of its cell, the first pin swaps with the second at once; the
// release writes the new order.
TEST_F(BarScenario, Pins) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("pins");
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ(1u, r.lines("taskbar: pin starte /apps/files.apb/start pid=1000").size());
    EXPECT_EQ("start pid=1000 path=/apps/files.apb/start flags=0x0\n", r.outputs.at("starts.log"));
    EXPECT_TRUE(r.lines("taskbar: btn ").empty()); // both windows merged with their pins
    const Lines files = r.lines("taskbar: pin files ");
    ASSERT_FALSE(files.empty());
    EXPECT_NE(std::string::npos, files.back().find(" laeuft=1"));
    EXPECT_EQ(1u, r.lines("taskbar: pin schalte editor rc=0").size());
    EXPECT_EQ(1u, r.grep(" request id=0x50001 op=2 = 0", "requests.log").size());
    EXPECT_EQ(Lines({"taskbar: pin ziel=1"}), r.lines("taskbar: pin ziel="));
    EXPECT_EQ(1u, r.lines("taskbar: pin folge editor,files,mail written=1").size());
    EXPECT_NE(std::string::npos, ("\n" + r.files.at("/etc/taskbar.conf")).find("\npins=editor,files,mail\n"));
    EXPECT_NE(r.pixel("pins-started.png", 97, 705), r.pixel("pins-reordered.png", 97, 705));
}

// With a settings file the bar may not replace (longer than it reads), a
// drag to the top and a pin moved behind the editor are not saved, yet
// both stay until the program ends: the re-reads of the unchanged file
// undo neither. Standard error says so once.
TEST_F(BarScenario, RefusedWritesKeepWhatTheUserDid) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("refused");
    const std::string& told = r.errors;
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ(Lines({"taskbar: drag done edge=1 written=0"}), r.lines("taskbar: drag done "));
    EXPECT_EQ(Lines({"taskbar: pin folge editor,files,mail written=0"}), r.lines("taskbar: pin folge "));
    // Only the start-up read placed the bar: no re-read moved it back.
    EXPECT_EQ(1u, r.lines("taskbar: conf edge=").size());
    EXPECT_EQ(2u, r.lines("taskbar: conf kept why=too-long").size());
    const Lines geom = r.lines("taskbar: geom ");
    ASSERT_FALSE(geom.empty());
    EXPECT_EQ(0u, geom.back().find("taskbar: geom edge=1 ")) << geom.back();
    // The pins as last laid out: the files pin right of the editor's.
    const Lines editor = r.lines("taskbar: pin editor x="), files = r.lines("taskbar: pin files x=");
    ASSERT_FALSE(editor.empty());
    ASSERT_FALSE(files.empty());
    auto x_of = [](const std::string& l) { return std::stoi(l.substr(l.find(" x=") + 3)); };
    EXPECT_LT(x_of(editor.back()), x_of(files.back()));
    EXPECT_EQ(std::string::npos, r.outputs.at("files.txt").find("/etc/taskbar.conf"));
    EXPECT_EQ(BAR_GROUND, r.pixel("refused-later.png", 640, 5));
    EXPECT_NE(BAR_GROUND, r.pixel("refused-later.png", 640, 705));
    const std::string line =
        "taskbar: /etc/taskbar.conf: the change could not be saved, it is longer than the bar reads\n";
    EXPECT_NE(std::string::npos, told.find(line)) << told;
    EXPECT_EQ(told.find(line), told.rfind(line)) << told; // once
}

// A task button's menu opens at the pointer; its second entry, chosen by
// the pointer or by Down, Down and Enter, minimises that button's window;
// Escape chooses nothing; a minimised window's button opens no menu; the
// first entry starts another instance. No tooltip covers an open menu,
// however long the pointer rests on the button.
TEST_F(BarScenario, ContextMenu) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("context");
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ(Lines({"taskbar: kontext btn=1", "taskbar: kontext btn=2", "taskbar: kontext btn=2",
                     "taskbar: kontext btn=3"}),
              r.lines("taskbar: kontext btn="));
    EXPECT_EQ(Lines({"taskbar: kontext w=1", "taskbar: kontext w=1", "taskbar: kontext w=0"}),
              r.lines("taskbar: kontext w="));
    EXPECT_EQ(Lines({"2500 request id=0x50001 op=1 = 0", "4600 request id=0x50002 op=1 = 0"}),
              r.grep(" request id=", "requests.log"));
    EXPECT_EQ(4u, r.grep("title=\"Menu\"", "requests.log").size());
    EXPECT_EQ("start pid=1000 path=/apps/mail.apb/start flags=0x0\n", r.outputs.at("starts.log"));
    EXPECT_TRUE(r.lines("wlib: tip [Notes]").empty());
    EXPECT_TRUE(r.lines("wlib: tip [Home]").empty());
    EXPECT_EQ("", r.outputs.at("files.txt"));
    EXPECT_NE(r.pixel("context-open.png", 200, 645), r.pixel("context-keys.png", 200, 645));
}

// Quick settings and a context menu in the rounded shape, light and dark:
// the window server shows a window whole, so each face fills its window,
// its border running into the window's four corners; no square of the
// window's own ground stands around a rounded border.
TEST_F(BarScenario, RoundedFacesFillTheirWindows) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("corners");
    EXPECT_TRUE(r.matches()) << r.report;
    const Lines qs = r.lines("qs: open "), menus = r.grep("title=\"Menu\"", "requests.log");
    ASSERT_EQ(2u, qs.size());
    ASSERT_EQ(2u, menus.size());
    struct Rect {
        int x, y, w, h;
    };
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string mode = i == 0 ? "light" : "dark";
        theme::set_scheme(i == 0 ? theme::MODE_LIGHT : theme::MODE_DARK);
        // The menu's window where the work-area fit left it.
        const std::string id = menus[i].substr(menus[i].rfind("= ") + 2);
        const Lines placed = r.lines("wlib: win id=" + id + " ");
        ASSERT_FALSE(placed.empty()) << id;
        const std::string& m = placed.back();
        struct Face {
            std::string shot;
            Rect at;
            int border, fill;
        };
        const Face faces[] = {
            {"corners-qs-" + mode + ".png",
             {int(e2e::field(qs[i], "x")), int(e2e::field(qs[i], "y")), int(e2e::field(qs[i], "w")),
              int(e2e::field(qs[i], "h"))},
             theme::BORDER,
             theme::MENU_BG},
            {"corners-menu-" + mode + ".png",
             {int(e2e::field(m, "x")), int(e2e::field(m, "y")), int(e2e::field(m, "w")),
              int(e2e::field(m, "h"))},
             theme::ACCENT,
             theme::MENU_BG},
        };
        for (const Face& f : faces) {
            const std::string border = e2e::hex_colour(std::uint32_t(theme::colour(f.border)));
            const std::string fill = e2e::hex_colour(std::uint32_t(theme::colour(f.fill)));
            const Rect& a = f.at;
            for (int c = 0; c < 4; ++c) {
                const int x = c & 1 ? a.x + a.w - 1 : a.x, y = c & 2 ? a.y + a.h - 1 : a.y;
                const int in_x = c & 1 ? x - 1 : x + 1, in_y = c & 2 ? y - 1 : y + 1;
                EXPECT_EQ(border, e2e::hex_colour(r.pixel(f.shot, x, y))) << f.shot << " corner " << c;
                EXPECT_EQ(fill, e2e::hex_colour(r.pixel(f.shot, in_x, in_y))) << f.shot << " corner " << c;
            }
            EXPECT_EQ(border, e2e::hex_colour(r.pixel(f.shot, a.x + a.w / 2, a.y))) << f.shot;
        }
    }
}

// The start button starts the launcher when it has no window, and toggles
// its window once it has one; the start key does the same.
TEST_F(BarScenario, StartMenu) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("startmenu");
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ(2u, r.lines("taskbar: click x=40 y=15 hits=start").size());
    EXPECT_EQ(1u, r.lines("taskbar: launcher pid=1000").size());
    EXPECT_EQ("start pid=1000 path=/bin/launcher flags=0x0\n", r.outputs.at("starts.log"));
    EXPECT_EQ(1u, r.lines("taskbar: startmenue zu").size());
    EXPECT_EQ(1u, r.lines("taskbar: startmenue auf").size());
    EXPECT_EQ(Lines({"2500 request id=0x5000a op=2 = 0", "3500 request id=0x5000a op=2 = 0"}),
              r.grep(" request id=", "requests.log"));
    EXPECT_NE(r.pixel("startmenu-open.png", 600, 400), r.pixel("startmenu-hidden.png", 600, 400));
    EXPECT_EQ(r.pixel("startmenu-open.png", 600, 400), r.pixel("startmenu-key.png", 600, 400));
}

// The chevron opens the tray popup right-aligned with it and just above
// the bar, listing the file's items; an item's options open its menu, a
// pick closes the popup; Escape closes it too.
TEST_F(BarScenario, TrayPopup) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("traypopup");
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ(2u, r.grep(" hits=chevron").size());
    const Lines open = r.lines("traypop: open n=2 ");
    const Lines chevron = r.lines("taskbar: chevron x=");
    ASSERT_EQ(2u, open.size());
    ASSERT_FALSE(chevron.empty());
    EXPECT_EQ(e2e::field(chevron.back(), "x") + e2e::field(chevron.back(), "w"),
              e2e::field(open[0], "x") + e2e::field(open[0], "w"));
    EXPECT_EQ(690 + e2e::field(chevron.back(), "y") - 8, e2e::field(open[0], "y") + e2e::field(open[0], "h"));
    EXPECT_EQ(2u, r.lines("traypop: item 1 id=5 owner=backup tip=Backup finished").size());
    EXPECT_EQ(Lines({"traypop: shut pick", "traypop: shut esc"}), r.lines("traypop: shut "));
    EXPECT_EQ(1u, r.lines("traypop: menu id=5").size());
    EXPECT_EQ(1u, r.lines("traypop: pick id=5 action=1").size());
    EXPECT_EQ("", r.outputs.at("files.txt"));
    EXPECT_NE(r.pixel("traypop-open.png", 840, 560), r.pixel("traypop-shut.png", 840, 560));
    // The chevron shows the popup's state however it closed (a pick, then
    // Escape): the chevron line painted after each change says so.
    std::vector<std::string> shown; // "open" / "shut" for the popup, then the chevron's state
    for (const std::string& l : r.lines("")) {
        if (l.rfind("traypop: open ", 0) == 0) shown.push_back("open");
        if (l.rfind("traypop: shut ", 0) == 0) shown.push_back("shut");
        if (l.rfind("taskbar: chevron x=", 0) == 0 && !shown.empty() && shown.back().size() == 4)
            shown.push_back(l.substr(l.find(" open=")));
    }
    EXPECT_EQ(Lines({"open", " open=1", "shut", " open=0", "open", " open=1", "shut", " open=0"}), shown);
}

// A second monitor gets a bar of its own, started once per connection;
// the bar stays on the first monitor until that one goes, then moves to
// the second (the line saying so is written whether tracing is on or not).
TEST_F(BarScenario, Monitors) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("monitors");
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ("start pid=1000 path=/bin/taskbar arg=/bin/taskbar arg=--head arg=1 flags=0x0\n"
              "start pid=1001 path=/bin/taskbar arg=/bin/taskbar arg=--head arg=1 flags=0x0\n",
              r.outputs.at("starts.log"));
    EXPECT_EQ(Lines({"taskbar: follow screen w=1280 h=720"}), r.lines("taskbar: follow screen"));
    EXPECT_EQ(1u, r.lines("taskbar: head my=1 on=1").size());
    EXPECT_EQ(1u, r.lines("taskbar: geom edge=0 x=1280 y=690 w=1280 h=30 ").size());
    EXPECT_EQ(BAR_GROUND, r.pixel("monitors-two.png", 640, 705));
    EXPECT_NE(BAR_GROUND, r.pixel("monitors-two.png", 1920, 705)); // that bar is another program
    EXPECT_EQ(BAR_GROUND, r.pixel("monitors-moved.png", 1920, 705));
    EXPECT_NE(BAR_GROUND, r.pixel("monitors-moved.png", 640, 705));
}

// The first monitor goes and comes back: the bar moves to the second
// monitor and back; the one new bar started is the second monitor's, never
// one for the monitor the bar serves itself.
TEST_F(BarScenario, MonitorGoneAndBack) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("monitorsback");
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ("start pid=1000 path=/bin/taskbar arg=/bin/taskbar arg=--head arg=1 flags=0x0\n"
              "start pid=1001 path=/bin/taskbar arg=/bin/taskbar arg=--head arg=1 flags=0x0\n",
              r.outputs.at("starts.log"));
    Lines heads;
    for (const std::string& l : r.lines("taskbar: head my="))
        if (l.find(" on=") != std::string::npos) heads.push_back(l);
    EXPECT_EQ(Lines({"taskbar: head my=1 on=1", "taskbar: head my=0 on=1"}), heads);
    EXPECT_EQ(BAR_GROUND, r.pixel("monitorsback-moved.png", 1920, 705));
    EXPECT_EQ(BAR_GROUND, r.pixel("monitorsback-back.png", 640, 705));
    EXPECT_NE(BAR_GROUND, r.pixel("monitorsback-back.png", 1920, 705)); // that bar is another program
}

// On a top bar the tray popup opens below the bar, clear of the chevron.
TEST_F(BarScenario, TrayPopupOnATopBar) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("traypoptop");
    EXPECT_TRUE(r.matches()) << r.report;
    const Lines open = r.lines("traypop: open n=");
    const Lines chevron = r.lines("taskbar: chevron x=");
    ASSERT_EQ(1u, open.size());
    ASSERT_FALSE(chevron.empty());
    EXPECT_EQ(e2e::field(chevron.back(), "y") + e2e::field(chevron.back(), "h") + 8,
              e2e::field(open[0], "y"));
    EXPECT_GE(e2e::field(open[0], "y"), 30);
    EXPECT_EQ(BAR_GROUND, r.pixel("traypoptop-open.png", 640, 5));
}

// Hot key 't' focuses the start button and takes the keys from the
// focused window; Tab moves to the task button, Enter presses it (a click
// at its centre: its window, no longer focused, is raised and focused
// again) and leaves keyboard mode; Escape leaves it too.
TEST_F(BarScenario, KeyboardMode) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("keyboard");
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ(2u, r.lines("taskbar: keys on").size());
    EXPECT_EQ(2u, r.lines("taskbar: keys off ").size());
    const Lines button = r.lines("taskbar: btn i=0 ");
    ASSERT_FALSE(button.empty());
    const std::string centre =
        "taskbar: click x=" + std::to_string(e2e::field(button[0], "x") + e2e::field(button[0], "w") / 2) +
        " y=15 hits=window";
    EXPECT_EQ(Lines({centre}), r.lines("taskbar: click "));
    EXPECT_EQ(Lines({"3500 request id=0x50001 op=2 = 0"}), r.grep(" request id=", "requests.log"));
    EXPECT_NE(std::string::npos, button.back().find(" focus=1 t=Notes"));
    EXPECT_NE(r.pixel("keyboard-tab.png", 210, 705), r.pixel("keyboard-enter.png", 210, 705));
}

// Pixels of a colour in a rectangle of a screenshot.
int count_colour(const e2e::Run& r, const std::string& shot, std::uint32_t colour, int x, int y, int w,
                 int h) {
    int n = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            n += r.pixel(shot, i, j) == colour;
    return n;
}

// Keyboard focus shows: in the light and the dark theme, hot key 't' rings
// the start button and Tab moves the ring to the Notes button, in the
// theme's focus colour; Tab in the calendar, the tray popup and quick
// settings rings a control in that colour too.
TEST_F(BarScenario, FocusRing) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("focusring");
    EXPECT_TRUE(r.matches()) << r.report;
    const Lines bar = r.lines("taskbar: STEHT "), start = r.lines("taskbar: start x="),
                button = r.lines("taskbar: btn i=0 "), cal = r.lines("calpop: open ");
    ASSERT_FALSE(bar.empty() || start.empty() || button.empty());
    ASSERT_EQ(2u, cal.size());
    const Lines prevs = r.lines("calpop: rect name=prev "), nexts = r.lines("calpop: rect name=next ");
    ASSERT_FALSE(prevs.empty() || nexts.empty());
    // The left edge of an element, half-way down, on the screen: the bar's
    // lines are in bar pixels (the bar stands at y = by), the popups' on the
    // screen already.
    auto edge = [](const std::string& l, int by) {
        return std::pair<int, int>(int(e2e::field(l, "x")),
                                   by + int(e2e::field(l, "y") + e2e::field(l, "h") / 2));
    };
    const Lines trays = r.lines("traypop: open "), qs = r.lines("qs: open ");
    ASSERT_FALSE(trays.empty() || qs.empty());
    const int by = int(e2e::field(bar[0], "y"));
    const auto s = edge(start[0], by), b = edge(button.back(), by);
    for (const std::string mode : {"light", "dark"}) {
        auto px = [&](const char* shot, std::pair<int, int> at) {
            return r.pixel(std::string("focus-") + shot + "-" + mode + ".png", at.first, at.second);
        };
        // The theme's focus colour of the mode (0xRRGGBB), as the run had it.
        theme::set_scheme(mode == "light" ? theme::MODE_LIGHT : theme::MODE_DARK);
        const std::uint32_t slot = std::uint32_t(theme::colour(theme::FOCUS_RING));
        const std::uint32_t ring = px("start", s);
        EXPECT_EQ(e2e::hex_colour(slot), e2e::hex_colour(ring)) << mode << ": the ring's colour";
        // In the popups: a ring's worth of pixels in that colour.
        for (const auto& [shot, line] :
             {std::pair<const char*, std::string>{"tray", mode == "light" ? trays.front() : trays.back()},
              {"qs", mode == "light" ? qs.front() : qs.back()}}) {
            const int inked = count_colour(r, std::string("focus-") + shot + "-" + mode + ".png", slot,
                                           int(e2e::field(line, "x")), int(e2e::field(line, "y")),
                                           int(e2e::field(line, "w")), int(e2e::field(line, "h")));
            EXPECT_GT(inked, 60) << mode << ": no ring in " << shot;
        }
        EXPECT_NE(px("none", s), ring) << mode << ": no ring on the start button";
        EXPECT_EQ(ring, px("tab", b)) << mode << ": no ring on the Notes button";
        EXPECT_NE(ring, px("tab", s)) << mode << ": the ring stayed on the start button";
        EXPECT_NE(ring, px("start", b)) << mode;
        // The calendar: Tab rings its "<" (or, focus kept from the last
        // open, its ">").
        const std::uint32_t prev = px("cal", edge(prevs[0], 0)), next = px("cal", edge(nexts[0], 0));
        EXPECT_TRUE(prev == ring || next == ring) << mode << ": no ring in the calendar";
        EXPECT_NE(prev, next) << mode;
    }
}

// Show desktop minimises the windows of every task button; the second
// press raises exactly those, not the window opened in between.
TEST_F(BarScenario, ShowDesktop) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("desktop");
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ(2u, r.lines("taskbar: hk desktop n=3").size());
    // The focused editor goes last and comes back last, with the focus.
    EXPECT_EQ(Lines({"1500 request id=0x50002 op=1 = 0", "1500 request id=0x50003 op=1 = 0",
                     "1500 request id=0x50001 op=1 = 0", "3000 request id=0x50002 op=0 = 0",
                     "3000 request id=0x50003 op=0 = 0", "3000 request id=0x50001 op=0 = 0"}),
              r.grep(" request id=", "requests.log"));
    EXPECT_NE(r.pixel("desktop-shown.png", 300, 250), r.pixel("desktop-back.png", 300, 250));
    EXPECT_EQ("", r.outputs.at("files.txt"));
}

// Two windows of one app and one minimised before: the first press
// minimises both of the app's windows (the group's, not only the one its
// button stands for) and leaves the minimised one alone; the second brings
// back exactly those two, the focused one last, which keeps the focus.
TEST_F(BarScenario, ShowDesktopTakesWholeGroupsAndOnlyShownWindows) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("desktopgroup");
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ(2u, r.lines("taskbar: hk desktop n=2").size());
    const Lines req = r.grep(" request id=", "requests.log");
    ASSERT_EQ(4u, req.size());
    EXPECT_NE(std::string::npos, req[0].find(" request id=0x50002 op=1 ")) << req[0];
    EXPECT_NE(std::string::npos, req[1].find(" request id=0x50001 op=1 ")) << req[1];
    EXPECT_NE(std::string::npos, req[2].find(" request id=0x50002 op=0 ")) << req[2];
    EXPECT_NE(std::string::npos, req[3].find(" request id=0x50001 op=0 ")) << req[3];
    EXPECT_TRUE(r.grep("id=0x50003 op=", "requests.log").empty()) << "the minimised window stays so";
    const Lines button = r.lines("taskbar: btn i=0 ");
    ASSERT_FALSE(button.empty());
    EXPECT_NE(std::string::npos, button.back().find(" focus=1 t=Notes")) << button.back();
    EXPECT_NE(r.pixel("desktopgroup-shown.png", 350, 250), r.pixel("desktopgroup-back.png", 350, 250));
}

// The bar's hide and show lines in the order written, with the popup and
// menu lines between them that say why.
Lines bar_moves(const e2e::Run& r) {
    Lines moves;
    for (const std::string& l : r.lines(""))
        if (l == "taskbar: hide" || l.rfind("taskbar: show ", 0) == 0 || l.rfind("calpop: open ", 0) == 0 ||
            l.rfind("calpop: shut ", 0) == 0 || l.rfind("taskbar: kontext btn=", 0) == 0)
            moves.push_back(l.substr(0, l.find(" x=")));
    return moves;
}

// Auto-hide with a popup open: the pointer on its way from the clock to the
// calendar leaves the bar, which stays shown while the calendar is open
// (it is the bar's) and hides once Escape closed it; a task button's menu
// keeps it the same way.
TEST_F(BarScenario, AutoHideKeepsTheBarWhilePopupsAreOpen) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("autohidepopup");
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ(
        Lines({"taskbar: hide", "taskbar: show ms=0", "calpop: open today=2026-12-14", "calpop: shut esc",
               "taskbar: hide", "taskbar: show ms=0", "taskbar: kontext btn=1", "taskbar: hide"}),
        bar_moves(r));
    // The pointer rested inside the calendar, off the bar, with the bar shown.
    const Lines cal = r.lines("calpop: open ");
    ASSERT_EQ(1u, cal.size());
    EXPECT_LT(e2e::field(cal[0], "y") + e2e::field(cal[0], "h"), 690);
    // The menu, and quick settings' room, end above the shown bar too,
    // though the server reserves only the hidden bar's strip.
    const Lines menu = r.lines("wlib: win id=4105 ");
    ASSERT_FALSE(menu.empty());
    for (const std::string& l : menu)
        EXPECT_LE(e2e::field(l, "y") + e2e::field(l, "h"), 690) << l;
    // Each anchor line ends, and the work area handed over follows it.
    const Lines all = r.lines("");
    std::size_t anchors = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].rfind("qs: anchor ", 0) != 0) continue;
        ++anchors;
        EXPECT_EQ("qs: anchor e=0", all[i]);
        ASSERT_LT(i + 1, all.size());
        EXPECT_EQ("qs: geo x=0 y=0 w=1280 h=690", all[i + 1]);
    }
    EXPECT_GT(anchors, 0u);
    EXPECT_EQ(BAR_GROUND, r.pixel("autohidepopup-calendar.png", 640, 705));
    EXPECT_NE(BAR_GROUND, r.pixel("autohidepopup-shut.png", 640, 705));
    EXPECT_EQ(BAR_GROUND, r.pixel("autohidepopup-menu.png", 640, 705));
    EXPECT_NE(BAR_GROUND, r.pixel("autohidepopup-menushut.png", 640, 705));
}

// Show desktop takes every shown window of every app with a button: the
// editor's ninth and tenth windows too, past the eight ids its button
// keeps; the second press brings back all eleven.
TEST_F(BarScenario, ShowDesktopTakesGroupsPastTheirRememberedIds) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("desktopmany");
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ(2u, r.lines("taskbar: hk desktop n=11").size());
    EXPECT_EQ(11u, r.grep(" op=1 = 0", "requests.log").size());
    EXPECT_EQ(11u, r.grep(" op=0 = 0", "requests.log").size());
    // The ninth and the tenth window (900, 40 and 900, 360, 300 x 200)
    // leave the desktop bare, as the corner no window covers is.
    const std::uint32_t desktop = r.pixel("desktopmany-before.png", 1250, 300);
    for (const auto& [x, y] : {std::pair{1050, 140}, std::pair{1050, 460}}) {
        EXPECT_NE(desktop, r.pixel("desktopmany-before.png", x, y)) << x << "," << y;
        EXPECT_EQ(desktop, r.pixel("desktopmany-shown.png", x, y)) << x << "," << y;
        EXPECT_EQ(r.pixel("desktopmany-before.png", x, y), r.pixel("desktopmany-back.png", x, y));
    }
}

// Show desktop plays name with n windows on screen: every one goes, each
// once, and the second press brings back the same ones.
void expect_desktop_round_trip(const char* name, int n) {
    const e2e::Run r = e2e::run(name);
    EXPECT_TRUE(r.matches()) << r.report;
    const std::string count = "taskbar: hk desktop n=" + std::to_string(n);
    EXPECT_EQ(Lines({count, count}), r.lines("taskbar: hk desktop "));
    const Lines gone = r.grep(" op=1 = 0", "requests.log"), back = r.grep(" op=0 = 0", "requests.log");
    EXPECT_EQ(std::size_t(n), gone.size());
    EXPECT_EQ(std::size_t(n), back.size());
    auto ids = [](const Lines& lines) {
        std::vector<std::string> v;
        for (const std::string& l : lines)
            v.push_back(l.substr(l.find(" id="), l.find(" op=") - l.find(" id=")));
        std::sort(v.begin(), v.end());
        return v;
    };
    const std::vector<std::string> went = ids(gone);
    EXPECT_EQ(went, ids(back));
    EXPECT_EQ(went.end(), std::adjacent_find(went.begin(), went.end()));
    // A spot the windows covered shows the desktop, and then the window again.
    const std::string shot = name;
    const std::uint32_t desktop = r.pixel(shot + "-before.png", 1250, 660);
    const std::uint32_t covered = r.pixel(shot + "-before.png", 200, 150);
    EXPECT_NE(desktop, covered);
    EXPECT_EQ(desktop, r.pixel(shot + "-shown.png", 200, 150));
    EXPECT_EQ(covered, r.pixel(shot + "-back.png", 200, 150));
}

// Twenty windows of twenty apps, more than the bar has buttons for.
TEST_F(BarScenario, ShowDesktopTakesWindowsPastTheLastButton) {
    if (e2e::ran_alone()) return;
    expect_desktop_round_trip("desktop20", 20);
}

// The window list full: thirty-two windows of eight apps.
TEST_F(BarScenario, ShowDesktopTakesAFullWindowList) {
    if (e2e::ran_alone()) return;
    expect_desktop_round_trip("desktop32", 32);
}

// The chevron and the clock clicked within one turn: the tray popup opens
// and shuts in that turn, and the chevron, which follows the popup's state
// rather than a change of it, shows it shut, the plug hidden again.
TEST_F(BarScenario, ChevronFollowsAPopupOpenedAndShutInOneTurn) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("chevronquick");
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ(Lines({"traypop: shut toggle"}), r.lines("traypop: shut "));
    EXPECT_EQ(1u, r.lines("calpop: open ").size());
    const Lines chevron = r.lines("taskbar: chevron x=");
    ASSERT_FALSE(chevron.empty());
    EXPECT_NE(std::string::npos, chevron.back().find(" open=0")) << chevron.back();
    const Lines plugs = r.lines("taskbar: plug ");
    ASSERT_FALSE(plugs.empty());
    // From the chevron's place while it was open to the plug's end, the
    // bar looks as before the clicks: the chevron shut, no plug.
    const int from = int(e2e::field(chevron[chevron.size() - 1], "x")) - 60;
    const int to = int(e2e::field(plugs.back(), "x") + e2e::field(plugs.back(), "w"));
    for (int x = from; x < to; ++x)
        for (int y = 692; y < 718; y += 5)
            ASSERT_EQ(r.pixel("chevronquick-before.png", x, y), r.pixel("chevronquick-after.png", x, y))
                << x << "," << y;
}

// One popup of the bar at a time: hot key "a" over the open tray popup
// shuts it, a task button's menu shuts quick settings, and the chevron
// then opens the tray popup (in place of the menu) instead of shutting a
// popup left open under the others.
TEST_F(BarScenario, OnePopupAtATime) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("onepopup");
    EXPECT_TRUE(r.matches()) << r.report;
    Lines seq;
    for (const std::string& l : r.lines(""))
        if (l.rfind("traypop: open ", 0) == 0 || l.rfind("traypop: shut ", 0) == 0 ||
            l.rfind("qs: open ", 0) == 0 || l.rfind("qs: closed by ", 0) == 0 ||
            l.rfind("taskbar: kontext btn=", 0) == 0)
            seq.push_back(l.substr(0, l.find(" n=") == std::string::npos ? l.find(" x=") : l.find(" n=")));
    EXPECT_EQ(Lines({"traypop: open", "qs: open", "traypop: shut other", "qs: closed by other",
                     "taskbar: kontext btn=1", "traypop: open"}),
              seq);
    // A point of the tray popup that quick settings does not cover shows
    // the desktop once quick settings took its place.
    const Lines tray = r.lines("traypop: open "), qs = r.lines("qs: open ");
    ASSERT_EQ(2u, tray.size());
    ASSERT_EQ(1u, qs.size());
    const int x = int(e2e::field(tray[0], "x")) + 20, y = int(e2e::field(tray[0], "y")) + 20;
    ASSERT_LT(x, e2e::field(qs[0], "x"));
    EXPECT_NE(r.pixel("onepopup-tray.png", x, y), r.pixel("onepopup-qs.png", x, y));
    EXPECT_EQ(r.pixel("onepopup-tray.png", x, y), r.pixel("onepopup-tray-again.png", x, y));
    EXPECT_EQ(r.pixel("onepopup-qs.png", x, y), r.pixel("onepopup-menu.png", x, y));
}

// A monitor that drops out for less than one look at the monitors: the
// primary starts one bar for it and never a second one ...
TEST_F(BarScenario, MonitorDropoutsStartNoSecondBar) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("monitorglitch");
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ("start pid=1000 path=/bin/taskbar arg=/bin/taskbar arg=--head arg=1 flags=0x0\n",
              r.outputs.at("starts.log"));
    EXPECT_TRUE(r.lines("taskbar: follow screen").empty());
    const Lines cal = r.lines("calpop: open ");
    ASSERT_EQ(1u, cal.size());
    EXPECT_LT(e2e::field(cal[0], "x") + e2e::field(cal[0], "w"), 1281);
}

// ... and the bar of that monitor (--head 1) stays through the dropouts:
// its calendar opens on its monitor at the end.
TEST_F(BarScenario, MonitorDropoutsKeepTheMonitorsBar) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("monitorglitchhead", {"--head", "1"});
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ("", r.outputs.at("starts.log"));
    EXPECT_EQ(1u, r.lines("taskbar: geom edge=0 x=1280 y=690 w=1280 h=30 ").size());
    const Lines cal = r.lines("calpop: open ");
    ASSERT_EQ(1u, cal.size());
    EXPECT_GE(e2e::field(cal[0], "x"), 1280);
    EXPECT_EQ(BAR_GROUND, r.pixel("monitorglitchhead.png", 1920, 705));
}

// The start button's tooltip goes with the click that starts the launcher
// and stays away while the pointer rests there; moved to another element
// and back, the pointer brings it again.
TEST_F(BarScenario, StartTooltipGoesWithTheClick) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("starttip");
    EXPECT_TRUE(r.matches()) << r.report;
    Lines seq;
    for (const std::string& l : r.lines(""))
        if (l.rfind("wlib: tip ", 0) == 0 || l.rfind("taskbar: launcher pid=", 0) == 0)
            seq.push_back(l.substr(0, l.find(" x=")));
    ASSERT_GE(seq.size(), 4u);
    EXPECT_EQ(Lines({"wlib: tip [Start]", "wlib: tip zu", "taskbar: launcher pid=1000"}),
              Lines(seq.begin(), seq.begin() + 3));
    EXPECT_EQ("wlib: tip [Start]", seq.back());
    const Lines tip = r.lines("wlib: tip [Start]");
    const int x = int(e2e::field(tip[0], "x")) + 4, y = int(e2e::field(tip[0], "y")) + 4;
    EXPECT_NE(r.pixel("starttip-none.png", x, y), r.pixel("starttip-tip.png", x, y));
    EXPECT_EQ(r.pixel("starttip-none.png", x, y), r.pixel("starttip-launcher.png", x, y));
    EXPECT_EQ(r.pixel("starttip-tip.png", x, y), r.pixel("starttip-again.png", x, y));
}

} // namespace

// A side bar at UI scale 3: its width counts logical pixels, and every text
// the trace reports drawn lies on its element and shows on the screen, in
// its colour, somewhere along its baseline.
TEST_F(BarScenario, SideBarAtScale) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("sidebar");
    EXPECT_TRUE(r.matches()) << r.report;
    EXPECT_EQ(1u, r.lines("taskbar: geom edge=2 x=0 y=0 w=312 h=720 vertical=1 thick=312").size());
    const Lines start = r.lines("taskbar: start x="), buttons = r.lines("taskbar: btn i="),
                clock = r.lines("taskbar: field clock ");
    ASSERT_FALSE(start.empty());
    ASSERT_GE(buttons.size(), 2u);
    ASSERT_FALSE(clock.empty());
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"taskbar: text start ", start.back()},
        {"taskbar: text button ", buttons[buttons.size() - 2]},
        {"taskbar: text button ", buttons.back()},
        {"taskbar: text clock ", clock.back()}};
    std::size_t seen_button = 0;
    for (const auto& [prefix, plate] : texts) {
        const Lines drawn = r.lines(prefix);
        ASSERT_FALSE(drawn.empty()) << prefix;
        const std::string& text =
            prefix == "taskbar: text button " ? drawn[drawn.size() - 2 + seen_button++] : drawn.back();
        const std::int64_t x = e2e::field(text, "x"), tw = e2e::field(text, "tw"),
                           base = e2e::field(text, "base");
        EXPECT_GT(tw, 0) << text;
        EXPECT_GE(x, e2e::field(plate, "x")) << text << " on " << plate;
        EXPECT_LE(x + tw, e2e::field(plate, "x") + e2e::field(plate, "w")) << text << " on " << plate;
        const std::uint32_t ink = std::uint32_t(e2e::field(text, "fg"));
        bool shown = false;
        for (std::int64_t y = base - 24; y < base && !shown; ++y)
            for (std::int64_t px = x; px < x + tw && !shown; ++px)
                shown = r.pixel("sidebar.png", int(px), int(y)) == ink;
        EXPECT_TRUE(shown) << text;
    }
}

// Auto-hide has hidden the bar when quick settings opens by its hot key:
// the bar shows with it, and the panel stands beside the shown bar; closed
// again by the key, with the pointer away, the bar hides.
TEST_F(BarScenario, AutoHiddenBarShowsWithQuickSettingsByHotKey) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("autohideqs");
    EXPECT_TRUE(r.matches()) << r.report;
    Lines moves;
    for (const std::string& l : r.lines(""))
        if (l == "taskbar: hide" || l.rfind("taskbar: show ", 0) == 0 || l.rfind("qs: open ", 0) == 0 ||
            l.rfind("qs: closed", 0) == 0)
            moves.push_back(l.substr(0, l.find(" x=")));
    ASSERT_EQ(5u, moves.size()) << ::testing::PrintToString(moves);
    EXPECT_EQ("taskbar: hide", moves[0]);
    EXPECT_EQ("qs: open", moves[1]);
    EXPECT_EQ("taskbar: show ms=0", moves[2]);
    EXPECT_EQ(0u, moves[3].rfind("qs: closed", 0)) << moves[3];
    EXPECT_EQ("taskbar: hide", moves[4]);
    // The panel ends a small gap above the shown bar's top (y 690).
    const Lines open = r.lines("qs: open x=");
    ASSERT_EQ(1u, open.size());
    const std::int64_t bottom = e2e::field(open[0], "y") + e2e::field(open[0], "h");
    EXPECT_LE(bottom, 690);
    EXPECT_GE(bottom, 680);
    EXPECT_EQ(BAR_GROUND, r.pixel("autohideqs-open.png", 640, 705));
    EXPECT_NE(BAR_GROUND, r.pixel("autohideqs-shut.png", 640, 705));
}

// Auto-hide has hidden the bar when keys mode starts by its hot key: the
// bar shows while the mode is on, so that the focus moves over what the
// user sees; once the mode ends, with the pointer away, the bar hides.
TEST_F(BarScenario, AutoHiddenBarShowsInKeysModeByHotKey) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("autohidekeys");
    EXPECT_TRUE(r.matches()) << r.report;
    Lines moves;
    for (const std::string& l : r.lines(""))
        if (l == "taskbar: hide" || l.rfind("taskbar: show ", 0) == 0 || l.rfind("taskbar: keys o", 0) == 0)
            moves.push_back(l.substr(0, l.find(" pid=")));
    ASSERT_EQ(5u, moves.size()) << ::testing::PrintToString(moves);
    EXPECT_EQ("taskbar: hide", moves[0]);
    EXPECT_EQ("taskbar: keys on", moves[1]);
    EXPECT_EQ("taskbar: show ms=0", moves[2]);
    EXPECT_EQ(0u, moves[3].rfind("taskbar: keys off", 0)) << moves[3];
    EXPECT_EQ("taskbar: hide", moves[4]);
    EXPECT_EQ(BAR_GROUND, r.pixel("autohidekeys-on.png", 640, 705));
    EXPECT_EQ(BAR_GROUND, r.pixel("autohidekeys-tab.png", 640, 705));
    EXPECT_NE(BAR_GROUND, r.pixel("autohidekeys-off.png", 640, 705));
}

// A 1366x768 screen with three pins and nine windows: every window has a
// button, wider than 0 and ending before the tray's first field.
TEST_F(BarScenario, NineWindowsBesideThreePinsKeepTheirButtons) {
    if (e2e::ran_alone()) return;
    const e2e::Run r = e2e::run("pinsnine");
    EXPECT_TRUE(r.matches()) << r.report;
    std::int64_t tray = 1366;
    for (const char* f : {"net", "snd", "battery", "clock"}) {
        const Lines l = r.lines(std::string("taskbar: field ") + f + " ");
        ASSERT_FALSE(l.empty()) << f;
        tray = std::min(tray, e2e::field(l.back(), "x"));
    }
    const Lines buttons = r.lines("taskbar: btn i=");
    ASSERT_GE(buttons.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        const std::string& b = buttons[buttons.size() - 9 + i];
        EXPECT_EQ(0u, b.find("taskbar: btn i=" + std::to_string(i) + " ")) << b;
        EXPECT_GT(e2e::field(b, "w"), 0) << b;
        EXPECT_LE(e2e::field(b, "x") + e2e::field(b, "w"), tray) << b;
    }
    EXPECT_NE(std::string::npos, buttons.back().find(" focus=1 t=Maps")) << buttons.back();
    for (const char* pin : {"files", "mail", "alpha"}) {
        const Lines l = r.lines(std::string("taskbar: pin ") + pin + " ");
        ASSERT_FALSE(l.empty()) << pin;
        EXPECT_GT(e2e::field(l.back(), "w"), 0) << l.back();
    }
}
