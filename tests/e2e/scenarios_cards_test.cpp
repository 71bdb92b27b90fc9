// The bar's cards (quick settings, the calendar, the tray popup, the task
// view, the notification centre) as a user meets them with toasts and the
// bar's moves. The rectangles come from the trace and from the window
// server's own record (the request log, replayed after every millisecond
// of the run), never from the code that placed them.
//
// Toasts: a notification arrives while each card is open in turn, on a top
// and a bottom bar, on a small and a large screen at scales 1 and 2; each
// card opens while the toast before it is still shown. No toast window ever
// lies over a shown card's; each toast the trace names stands in the room
// beside the bar, in its corner or beside the card; and while the
// notification centre is open the notification shows in its list and no
// toast comes.
//
// The task view: with the card open, the bar's settings file sends the bar
// to the top, the left, the right and back to the bottom edge, on a small
// screen at scale 2 and a common one at scale 1. After each move the card
// is closed, or stands off the bar at its place: centred on the screen a
// little above the middle, pushed into the room beside the bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../support/toolkit_reset.h"
#include "request_windows.h"
#include "scenario_runner.h"

namespace {

using e2e::i64;
using Lines = std::vector<std::string>;

class CardScenario : public ::testing::Test {
  protected:
    void SetUp() override { TearDown(); }
    void TearDown() override { testsupport::reset_toolkit(); }
};

struct Box {
    i64 x = 0, y = 0, w = 0, h = 0;
};

Box box_of(const std::string& line) {
    return {e2e::field(line, "x"), e2e::field(line, "y"), e2e::field(line, "w"), e2e::field(line, "h")};
}

Box box_of(const e2e::Window& w) {
    return {w.x, w.y, w.w, w.h};
}

std::string show(const Box& b) {
    return std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.w) + "x" +
           std::to_string(b.h);
}

bool overlap(const Box& a, const Box& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool within(const Box& b, const Box& room) {
    return b.x >= room.x && b.y >= room.y && b.x + b.w <= room.x + room.w && b.y + b.h <= room.y + room.h;
}

// The gap between two boxes that do not overlap: the larger of the
// horizontal and the vertical one.
i64 gap(const Box& a, const Box& b) {
    const i64 gx = std::max(a.x - (b.x + b.w), b.x - (a.x + a.w));
    const i64 gy = std::max(a.y - (b.y + b.h), b.y - (a.y + a.h));
    return std::max(gx, gy);
}

// v moved so that [v, v + size) lies in [lo, lo + span) where it fits.
i64 into(i64 v, i64 size, i64 lo, i64 span) {
    return std::max(lo, std::min(v, lo + span - size));
}

enum Edge : i64 { BOTTOM = 0, TOP = 1, LEFT = 2, RIGHT = 3 }; // as the geometry line names them

// The room beside a bar on a w x h screen: the screen less the bar's band.
Box room_of(i64 edge, const Box& bar, i64 w, i64 h) {
    switch (edge) {
    case TOP:
        return {0, bar.y + bar.h, w, h - (bar.y + bar.h)};
    case LEFT:
        return {bar.x + bar.w, 0, w - (bar.x + bar.w), h};
    case RIGHT:
        return {0, 0, bar.x, h};
    default:
        return {0, 0, w, bar.y};
    }
}

struct Screen {
    int w, h, scale;
    bool top;        // the bar starts at the top edge, else at the bottom
    int windows = 2; // of other programs
};

void PrintTo(const Screen& c, std::ostream* os) {
    *os << c.w << "x" << c.h << " scale " << c.scale << (c.top ? " top" : " bottom");
}

std::string screen_name(const ::testing::TestParamInfo<Screen>& info) {
    const Screen& c = info.param;
    return std::to_string(c.w) + "x" + std::to_string(c.h) + "_s" + std::to_string(c.scale) +
           (c.top ? "_top" : "_bottom") +
           (c.windows != 2 ? "_" + std::to_string(c.windows) + "_windows" : "");
}

std::string at(i64 ms, const std::string& action) {
    return "at " + std::to_string(ms) + "ms " + action + "\n";
}

// The machine: the screen, the windows of other programs, the bar on its
// edge with its task-view button and the tray's chevron.
std::string machine(const Screen& c) {
    std::string s = "screen " + std::to_string(c.w) + " " + std::to_string(c.h) + "\nscale " +
                    std::to_string(c.scale) +
                    "\nfonts real\nclock 2026-12-14 14:30:00\nbattery 80\npower off\nvolume 40\n"
                    "network up 10.0.2.15 255.255.255.0 10.0.2.2\nwrite-file /etc/uitrace 1\n"
                    "write-file /etc/taskbar.conf edge=" +
                    (c.top ? "top" : "bottom") +
                    "\\ntaskview=1\\ntray_chevron=1\n"
                    "window editor 100 100 400 300 focus Notes\nwindow files 300 200 400 300 Home\n";
    for (int i = 2; i < c.windows; ++i)
        s += "window app" + std::to_string(i) + " " + std::to_string(100 + 20 * i) + " 100 400 300 Page " +
             std::to_string(i) + "\n";
    return s;
}

// ---- toasts over the cards ---------------------------------------------------

// The cards as the user opens them, what each logs on opening, and the
// notification that arrives while it is open.
struct Card {
    const char* name;
    const char* open;   // the timeline action that opens it
    const char* logged; // the beginning of its open line
    const char* text;   // the notification
};

const Card CARDS[] = {
    {"quick settings", "hotkey a", "qs: open x=", "Mail from Ada while quick settings is open"},
    {"calendar", "click {taskbar: field clock}",
     "calpop: open today=", "Mail from Ada while the calendar is open"},
    {"tray popup", "click {taskbar: chevron }",
     "traypop: open n=", "Mail from Ada while the tray popup is open"},
    {"task view", "click {taskbar: taskview }",
     "taskview: open n=", "Mail from Ada while the task view is open"},
    {"notification centre", "click {taskbar: field noti}",
     "notifc: open n=", "Mail from Ada while the notification centre is open"},
};
constexpr std::size_t CENTRE = 4;

// Each card's turn: opened at its start, the notification after this
// long, the card closed after this long (its toast still shown when the
// next card opens), the next card's turn after this long.
constexpr i64 FIRST_MS = 500, NOTIFY_MS = 400, CLOSE_MS = 1000, TURN_MS = 1500, LAST_TOAST_MS = 4000;

std::string toast_scenario(const Screen& c) {
    std::string s = machine(c);
    i64 t = FIRST_MS;
    for (const Card& card : CARDS) {
        s += at(t, card.open) + at(t + 100, "move {taskbar: work |centre}") +
             at(t + NOTIFY_MS, std::string("notify 1 ") + card.text) + at(t + CLOSE_MS, "key Escape");
        t += TURN_MS;
    }
    return s + at(t + LAST_TOAST_MS, "quit");
}

class ToastBesideEveryCard : public CardScenario, public ::testing::WithParamInterface<Screen> {};

TEST_P(ToastBesideEveryCard, NoToastOverAnOpenCard) {
    if (e2e::ran_alone()) return;
    const Screen& c = GetParam();
    const e2e::Run r = e2e::play("toast-cards", toast_scenario(c));
    ASSERT_TRUE(r.report.empty()) << r.report;

    // The server's record after every millisecond: the shown toast window
    // lies over no shown card.
    std::size_t toast_moments = 0;
    for (const e2e::Moment& m : e2e::moments(r.outputs.at("requests.log"))) {
        for (const auto& [id, toast] : m.windows) {
            if (toast.title != "toast" || !toast.shown) continue;
            ++toast_moments;
            for (const auto& [other, card] : m.windows) {
                if (!card.shown || other == id || card.title == "Taskbar" || card.title == "tooltip")
                    continue;
                EXPECT_FALSE(overlap(box_of(toast), box_of(card)))
                    << "at " << m.ms << " ms the toast " << show(box_of(toast)) << " lies over \""
                    << card.title << "\" " << show(box_of(card));
            }
        }
    }
    EXPECT_GT(toast_moments, 0u) << "no toast was shown";

    const Lines geom = r.lines("taskbar: geom edge=");
    ASSERT_FALSE(geom.empty());
    const Box room = room_of(c.top ? TOP : BOTTOM, box_of(geom.back()), c.w, c.h);
    const i64 margin = 12 * c.scale;
    const Lines out = e2e::split_lines(r.outputs.at("stdout.log"));
    for (std::size_t k = 0; k < std::size(CARDS); ++k) {
        const Card& card = CARDS[k];
        SCOPED_TRACE(card.name);
        const std::string toast_line = std::string("taskbar: toast [") + card.text + "]";
        // The card's newest open line before its toast, and the toast's.
        std::string opened, toast;
        bool listed = false;
        for (const std::string& l : out) {
            if (l.rfind(card.logged, 0) == 0 && toast.empty()) opened = l;
            if (l.rfind(toast_line, 0) == 0) toast = l;
            if (l == std::string("notifc: row 0 prio=1 text=") + card.text) listed = true;
        }
        ASSERT_FALSE(opened.empty()) << "the card never opened";
        const Box b = box_of(opened);
        if (k == CENTRE) {
            EXPECT_TRUE(toast.empty()) << toast << " over the centre " << show(b);
            EXPECT_TRUE(listed) << "the centre does not list the notification";
            continue;
        }
        ASSERT_FALSE(toast.empty()) << "no toast";
        const Box t = box_of(toast);
        EXPECT_FALSE(overlap(t, b)) << "the toast " << show(t) << " over the card " << show(b);
        EXPECT_TRUE(within(t, room)) << "the toast " << show(t) << " outside the room " << show(room);
        // In its corner, or where the card is there, beside the card.
        const bool corner = t.x + t.w == room.x + room.w - margin && t.y == room.y + margin;
        EXPECT_TRUE(corner || gap(t, b) <= margin)
            << "the toast " << show(t) << " neither in its corner nor beside the card " << show(b);
    }
}

const Screen TOAST_SCREENS[] = {
    {1366, 768, 1, true},  {1366, 768, 2, true},  {1366, 768, 1, false},  {1366, 768, 2, false},
    {1920, 1080, 1, true}, {1920, 1080, 2, true}, {1920, 1080, 1, false}, {1920, 1080, 2, false},
};

INSTANTIATE_TEST_SUITE_P(Screens, ToastBesideEveryCard, ::testing::ValuesIn(TOAST_SCREENS), screen_name);

// ---- the task view and the bar's moves --------------------------------------

// The edges in the order the bar visits them, as the settings file and the
// geometry line name them; a move every MOVE_MS from the first.
struct Move {
    const char* conf;
    Edge edge;
};
const Move MOVES[] = {{"top", TOP}, {"left", LEFT}, {"right", RIGHT}, {"bottom", BOTTOM}};
constexpr i64 OPEN_MS = 500, FIRST_MOVE_MS = 1000, MOVE_MS = 1000;
// The task view stands this many pixels above the screen's middle where
// the screen is this much higher than the card; else at its top.
constexpr i64 ABOVE_MIDDLE = 20, ROOM_FOR_MIDDLE = 80;

std::string taskview_scenario(const Screen& c) {
    std::string s = machine(c) + at(OPEN_MS, "click {taskbar: taskview }") +
                    at(OPEN_MS + 100, "move {taskbar: work |centre}");
    i64 t = FIRST_MOVE_MS;
    for (const Move& m : MOVES) {
        s += at(t, std::string("write-file /etc/taskbar.conf edge=") + m.conf +
                       "\\ntaskview=1\\ntray_chevron=1");
        t += MOVE_MS;
    }
    return s + at(t, "key Escape") + at(t + 500, "quit");
}

class TaskViewOnEveryEdge : public CardScenario, public ::testing::WithParamInterface<Screen> {};

TEST_P(TaskViewOnEveryEdge, OpenTaskViewFollowsItsBar) {
    if (e2e::ran_alone()) return;
    const Screen& c = GetParam();
    const e2e::Run r = e2e::play("taskview-edges", taskview_scenario(c));
    ASSERT_TRUE(r.report.empty()) << r.report;
    ASSERT_FALSE(r.lines("taskview: open n=" + std::to_string(c.windows) + " ").empty())
        << "the task view did not open with every window";
    const Lines out = e2e::split_lines(r.outputs.at("stdout.log"));
    const std::vector<e2e::Moment> moments = e2e::moments(r.outputs.at("requests.log"));
    ASSERT_FALSE(moments.empty());
    const i64 start = moments.front().ms; // the log's clock at the scenario's start

    i64 next = FIRST_MOVE_MS;
    for (const Move& move : MOVES) {
        SCOPED_TRACE(std::string("the bar moved to the ") + move.conf);
        next += MOVE_MS;
        // The bar as the trace has it at this edge (its newest geometry line
        // there), the card as the server shows it just before the next move.
        std::string geom;
        for (const std::string& l : out)
            if (l.rfind("taskbar: geom edge=", 0) == 0 && e2e::field(l, "edge", -1) == move.edge) geom = l;
        ASSERT_FALSE(geom.empty()) << "the bar never reached the edge";
        const Box bar = box_of(geom);
        const e2e::Moment* before = nullptr;
        for (const e2e::Moment& m : moments)
            if (m.ms < start + next) before = &m;
        ASSERT_NE(nullptr, before);
        const e2e::Window* card = nullptr;
        for (const auto& [id, w] : before->windows)
            if (w.title == "Task view") card = &w;
        ASSERT_NE(nullptr, card) << "no task view window";
        if (!card->shown) continue; // closed as the bar moved
        const Box b = box_of(*card), room = room_of(move.edge, bar, c.w, c.h);
        EXPECT_FALSE(overlap(b, bar)) << "the card " << show(b) << " over the bar " << show(bar);
        EXPECT_EQ(into((c.w - b.w) / 2, b.w, room.x, room.w), b.x)
            << "the card " << show(b) << " off its place beside the bar " << show(bar);
        const i64 middle = b.h + ROOM_FOR_MIDDLE < c.h ? (c.h - b.h) / 2 - ABOVE_MIDDLE : 0;
        EXPECT_EQ(into(middle, b.h, room.y, room.h), b.y)
            << "the card " << show(b) << " off its place beside the bar " << show(bar);
    }
}

// On the common screen also windows enough for a card too high to stand
// at the middle: at the top of the room, whichever edge the bar is on.
const Screen TASKVIEW_SCREENS[] = {{1024, 768, 2, false}, {1920, 1080, 1, false}, {1920, 1080, 1, false, 24}};

INSTANTIATE_TEST_SUITE_P(Screens, TaskViewOnEveryEdge, ::testing::ValuesIn(TASKVIEW_SCREENS), screen_name);

} // namespace
