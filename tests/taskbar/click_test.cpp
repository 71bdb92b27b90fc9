// The click table: which element a bar point hits when rectangles overlap
// or fields are missing, and what it hands to the popups (anchors in
// screen pixels). The popups are fakes that write down their calls; pins
// and task buttons are driven end to end in input_scenario_test.cpp.
#include <string>
#include <vector>

#include "abi/calls.h"
#include "abi/errors.h"
#include "abi/services.h"
#include "bar_fixture.h"
#include "host/programs.h"
#include "host/screen.h"
#include "host/services.h"

namespace {

using bartest::i64;
using bartest::u64;

std::string g_calls;

void add(const std::string& s) {
    g_calls += s + ";";
}
std::string anchor(i64 x, i64 y, i64 w, i64 h) {
    return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," + std::to_string(h);
}

bool g_traypop_open = false;

const taskbar::PopupCalls FAKES = {
    [] { add("qs"); },
    [] { add("taskview"); },
    [](i64 x, i64 y, i64 w, i64 h, u64 ok, u64 st) {
        add("traypop " + anchor(x, y, w, h) + " " + std::to_string(ok) + " " + std::to_string(st));
    },
    [] { return g_traypop_open; },
    [] { add("traypop shut"); },
    [](i64 x, i64 y, i64 w, i64 h) { add("calpop " + anchor(x, y, w, h)); },
    [] { add("calpop shut"); },
    [] { add("notifc"); },
};

struct Case {
    const char* name;
    u64 x, y;
    bool audio, traypop_open;
    const char* word; // the line's " hits=" word
    std::string calls;
};

class Click : public bartest::Bar {
  protected:
    void SetUp() override {
        Bar::SetUp();
        g_calls.clear();
        g_traypop_open = false;
        taskbar::set_popup_calls(&FAKES);
        // A bottom bar whose start row is y 2..27; the quick area lies over
        // the network field and reaches into the clock.
        taskbar::LayoutState& l = taskbar::g.layout;
        l.start = {2, 2, 76, 26};
        l.taskview = {84, 2, 34, 26};
        l.quick = {1000, 2, 120, 26};
        field_at(taskbar::FIELD_NETWORK, 1004, 2, 30, 26);
        field_at(taskbar::FIELD_CLOCK, 1110, 2, 60, 26);
        field_at(taskbar::FIELD_VOLUME, 1300, 2, 40, 26);
        field_at(taskbar::FIELD_NOTIFY, 1350, 2, 40, 26);
        field_at(taskbar::FIELD_BATTERY, 1400, 2, 40, 26);
    }
    void TearDown() override {
        taskbar::set_popup_calls(nullptr);
        Bar::TearDown();
    }
    static void field_at(std::size_t i, i64 x, i64 y, i64 w, i64 h) {
        taskbar::TrayField& f = *taskbar::tray_field(i);
        f.x = x;
        f.y = y;
        f.w = w;
        f.h = h;
    }
};

TEST_F(Click, EachRowOfTheTableInItsOrder) {
    const taskbar::Rect bar = taskbar::bar_rect();
    const std::string calpop = "calpop " + anchor(bar.x + 1110, bar.y + 2, 60, 26) + ";";
    const Case cases[] = {
        {"quick area before the network field", 1010, 10, true, false, "quick", "qs;"},
        {"quick area before the clock", 1115, 10, true, false, "quick", "qs;"},
        {"clock right of the quick area", 1125, 10, true, false, "clock", calpop},
        {"quick area only over the start row", 1010, 28, true, false, "none", ""},
        {"task view", 90, 10, true, false, "taskview", "taskview;"},
        {"notifications", 1360, 10, true, false, "notifc", "notifc;"},
        {"clock closes the tray popup first", 1150, 10, true, true, "clock", "traypop shut;" + calpop},
        {"volume with audio", 1310, 10, true, false, "quick", "qs;"},
        {"volume without audio falls through", 1310, 10, false, false, "none", ""},
        {"battery has no action", 1410, 10, true, false, "none", ""},
        {"start", 10, 10, true, false, "start", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_calls.clear();
        g_traypop_open = c.traypop_open;
        taskbar::tray_status().audio_present = c.audio ? 1 : 0;
        taskbar::g.input.drag.edge_drag_on = false;
        taskbar::g.trace.on = true;
        testing::internal::CaptureStdout();
        taskbar::click(c.x, c.y);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string head = "taskbar: click x=" + std::to_string(c.x) + " y=" + std::to_string(c.y);
        EXPECT_EQ(0u, out.find(head + " hits=" + c.word + "\n")) << out;
        EXPECT_EQ(c.calls, g_calls);
        EXPECT_EQ(std::string(c.word) == "none", taskbar::edge_drag_on());
    }
    EXPECT_EQ(std::size(cases), taskbar::clicks());
}

// The chevron shuts the calendar, toggles the tray popup at the chevron's
// screen rectangle with the network state, and flips its own state.
TEST_F(Click, ChevronTogglesTheTrayPopupAndFlipsItself) {
    ASSERT_TRUE(open_bar());
    taskbar::g.layout.chevron = {970, 2, 24, 26};
    taskbar::tray_status().net_state = taskbar::NET_ONLINE;
    const taskbar::Rect bar = taskbar::bar_rect();
    taskbar::click(980, 10);
    EXPECT_TRUE(taskbar::chevron_open());
    taskbar::g.layout.chevron = {970, 2, 24, 26}; // the click laid the bar out anew
    taskbar::click(980, 10);
    EXPECT_FALSE(taskbar::chevron_open());
    const std::string one = "calpop shut;traypop " + anchor(bar.x + 970, bar.y + 2, 24, 26) + " " +
                            std::to_string(taskbar::tray_status().net_ok) + " " +
                            std::to_string(taskbar::tray_status().net_state) + ";";
    EXPECT_EQ(one + one, g_calls);
}

// Starts: names are checked before they join a path and cut to 23 bytes;
// a refused name starts nothing and says so.
TEST_F(Click, StartsBuildTheirPathFromPlainNamesOnly) {
    taskbar::g.trace.on = true;
    testing::internal::CaptureStdout();
    taskbar::app_start("editor");
    taskbar::app_start("abcdefghijklmnopqrstuvwxyz");
    taskbar::start_app_named("settingsXYZ", 8);
    taskbar::app_start("../bin/sh");
    taskbar::app_start("");
    taskbar::start_app_named("a/b", 3);
    taskbar::snip(taskbar::SNIP_QUICK);
    const std::string out = testing::internal::GetCapturedStdout();
    std::vector<std::string> got;
    for (const host::programs::Start& st : host::programs::starts()) {
        got.push_back(st.path);
        for (std::size_t i = 1; i < st.args.size(); ++i)
            got.back() += " " + st.args[i];
    }
    EXPECT_EQ(std::vector<std::string>({"/apps/editor.apb/start", "/apps/abcdefghijklmnopqrstuvw.apb/start",
                                        "/apps/settings.apb/start", "/bin/snip -q"}),
              got);
    EXPECT_NE(std::string::npos, out.find("taskbar: start refused name=../bin/sh\n")) << out;
    EXPECT_NE(std::string::npos, out.find("taskbar: start refused name=\n")) << out;
    EXPECT_NE(std::string::npos, out.find("taskbar: start refused name=a/b\n")) << out;
}

// With two screens the pointer's screen decides; with one, always this bar.
TEST_F(Click, ThePointersScreenIsThisBarsOnlyWhereThePointerIs) {
    EXPECT_TRUE(taskbar::pointer_on_my_head());
    ASSERT_TRUE(host::screen::add_monitor(0, 0, 1920, 1080));
    ASSERT_TRUE(host::screen::add_monitor(1920, 0, 1280, 1024));
    struct Case {
        int x, y;
        u64 head;
        bool mine;
    };
    const Case cases[] = {
        {2000, 10, 1, true},   {2000, 10, 0, false},   {10, 10, 0, true},
        {5000, 5000, 0, true}, {5000, 5000, 1, false},
    };
    for (const Case& c : cases) {
        host::wserver::pointer_move(c.x, c.y);
        taskbar::set_head(c.head);
        EXPECT_EQ(c.mine, taskbar::pointer_on_my_head()) << c.x << "," << c.y << " head " << c.head;
    }
}

// A hot-key query that fails is no press: neither a failed serial (which
// would make the next good one look new) nor a failed key (which would
// pass for the start key).
TEST_F(Click, FailedHotKeyQueriesActOnNothing) {
    host::hotkey::press('e');
    taskbar::hotkeys(); // serial 1: the first press counts
    host::gateway::inject(kabi::SYS_HOTKEY_QUERY, kabi::E_IO, 1, kabi::hotkey::Q_PRESSES, 1);
    taskbar::hotkeys();
    taskbar::hotkeys();
    host::hotkey::press(taskbar::HOTKEY_START);
    host::gateway::inject(kabi::SYS_HOTKEY_QUERY, kabi::E_IO, 1, kabi::hotkey::Q_KEY, 1);
    taskbar::hotkeys();
    ASSERT_EQ(1u, host::programs::starts().size());
    EXPECT_EQ("/apps/explorer.apb/start", host::programs::starts()[0].path);
    EXPECT_EQ(2u, taskbar::g.input.click.hotkey_seen);
}

} // namespace
