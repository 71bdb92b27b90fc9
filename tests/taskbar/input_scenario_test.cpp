// The bar's input end to end: the program starts on the stand-in, its
// trace gives the rectangles of the bar's elements, and a timeline of
// clicks, holds, drags, keys and hot keys played through the stand-in's
// input drives it. Each case checks what came out: the trace, the window
// server's request log, the programs started and the settings file. The
// settings file edited while the bar runs has its own cases
// (hand_edit_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_fixture.h"

namespace {

using namespace inputtest;

// Clicks on pins and task buttons: a pin whose app does not run starts it,
// a running pin and an unfocused button toggle their window, a focused
// group steps to its next window, the start
// button starts the launcher and then toggles its window, empty space arms
// the bar drag that a release in place ends without a write.
TEST_F(Input, ClicksOnPinsButtonsStartAndEmptySpace) {
    boot(std::string(MACHINE) + "write-file /etc/taskbar.conf pins=mail,editor\n");
    const u64 editor = taskbar::task_button(0)->window_id, files = taskbar::task_button(1)->window_id;
    ASSERT_STREQ("files", taskbar::task_button(1)->app);
    ASSERT_EQ(2u, taskbar::task_button(1)->window_count);
    const u64 home = taskbar::task_button(1)->group[0];
    const std::string out =
        play("at 100ms click " + at("taskbar: pin mail ") + "\n" + //
             "at 300ms click " + at("taskbar: pin editor ") + "\n" + "at 500ms click " +
             at("taskbar: btn i=1 ") + "\n" +                   //
             "at 700ms click " + at("taskbar: start ") + "\n" + //
             "at 900ms click " + at("taskbar: start ") + "\n" + "at 950ms focus files\n" +
             "at 1000ms click " + at("taskbar: btn i=1 ") + "\n" + "at 1100ms click 700 " +
             std::to_string(by_ + 5) + "\n" + "at 1400ms quit\n");
    const std::vector<std::string> clicks = traced(out, "taskbar: click ");
    ASSERT_EQ(7u, clicks.size()) << out;
    EXPECT_EQ(std::string::npos, clicks[0].find("hits=")); // a pin has no word
    EXPECT_NE(std::string::npos, clicks[2].find(" hits=window")) << clicks[2];
    EXPECT_NE(std::string::npos, clicks[3].find(" hits=start")) << clicks[3];
    EXPECT_NE(std::string::npos, clicks[6].find(" hits=none")) << clicks[6];

    EXPECT_EQ(1u, traced(out, "taskbar: pin starte /apps/mail.apb/start pid=").size()) << out;
    EXPECT_EQ(1u, traced(out, "taskbar: pin schalte editor rc=").size()) << out;
    EXPECT_EQ(1u, traced(out, "taskbar: act id=" + std::to_string(files) + " was=2 rc=").size()) << out;
    EXPECT_EQ(1u, traced(out, "taskbar: launcher pid=").size()) << out;
    EXPECT_EQ(1u, traced(out, "taskbar: startmenue").size()) << out;
    EXPECT_EQ(std::vector<std::string>({"/apps/mail.apb/start", "/bin/launcher"}), start_paths());
    // The editor (focused, one window) and files toggle; the launcher's window
    // too; once focused (its newest window), files steps to its other window.
    const std::vector<std::string> req = requests("request id=");
    ASSERT_EQ(4u, req.size());
    EXPECT_EQ(0u, req[3].find("request id=" + hex(home) + " op=0")) << req[3];
    EXPECT_EQ("request id=" + hex(editor) + " op=2 = 0", req[0].substr(0, req[0].find(" = ") + 4));
    EXPECT_EQ(0u, req[1].find("request id=" + hex(files) + " op=2"));
    EXPECT_EQ(3u, taskbar::acts());
    EXPECT_EQ(7u, taskbar::clicks());
    // Empty space: the outline at the bar's own edge, gone again, no write.
    EXPECT_EQ(1u, traced(out, "taskbar: drag start  x=700 y=5").size()) << out;
    EXPECT_EQ(1u, traced(out, "taskbar: drag done edge=0 written=0").size()) << out;
    EXPECT_EQ(4u, requests("title=\"preview\"").size());
    EXPECT_EQ(0u, taskbar::config_writes());
    EXPECT_FALSE(taskbar::edge_drag_on());
}

// Hot keys: presses made before the bar first looked are not replayed; each
// key of the table starts its program or acts; 'd' twice brings back the
// windows of the first press in their order, not one opened between; a
// key whose query fails is no start key.
TEST_F(Input, HotKeysActOnNewPressesOnly) {
    for (int i = 0; i < 5; ++i)
        host::hotkey::press('e'); // serial 5 before the first look
    boot(MACHINE);
    const u64 editor = taskbar::task_button(0)->window_id, files = taskbar::task_button(1)->group[0],
              files2 = taskbar::task_button(1)->group[1];
    const u64 panel = u64(qs::window_sysid()); // hot key 'a' raises the quick-settings panel
    const std::string out = play("at 100ms hotkey E\n"
                                 "at 150ms hotkey s\n"
                                 "at 200ms hotkey S\n"
                                 "at 250ms hotkey 336\n"
                                 "at 300ms hotkey 1000\n"
                                 "at 350ms hotkey a\n"
                                 "at 400ms hotkey d\n"
                                 "at 450ms open-window mail 300 300 200 200 focus Inbox\n"
                                 "at 600ms hotkey D\n"
                                 "at 650ms hotkey m\n"
                                 "at 700ms hotkey start\n"
                                 "at 750ms hotkey start\n"
                                 "at 800ms hotkey-key-fails on\n"
                                 "at 850ms hotkey start\n"
                                 "at 900ms quit\n");
    const std::vector<std::string> k = traced(out, "taskbar: klinke ");
    ASSERT_EQ(8u, k.size()) << out; // at most eight lines in a life
    EXPECT_EQ("taskbar: klinke seq=5  war=0  taste=101", k[0]);
    EXPECT_EQ("taskbar: klinke seq=6  war=5  taste=69", k[1]);
    EXPECT_EQ(std::vector<std::string>({"/apps/explorer.apb/start", "/bin/snip -r", "/bin/snip -q",
                                        "/apps/taskmgr.apb/start", "/bin/launcher"}),
              start_paths());
    EXPECT_EQ(1u, traced(out, "taskbar: hk start /apps/explorer.apb/start pid=").size()) << out;
    // Show desktop: minimise every window of both buttons (files has two),
    // then raise exactly those in their order (none of them has the focus:
    // the quick-settings panel took it). Other programs' windows only.
    std::vector<std::string> req;
    for (const std::string& r : requests("request id="))
        if (r.find("request id=" + hex(panel) + " ") != 0) req.push_back(r);
    ASSERT_LE(7u, req.size());
    const std::vector<std::string> want = {
        "request id=" + hex(editor) + " op=1", "request id=" + hex(files) + " op=1",
        "request id=" + hex(files2) + " op=1", "request id=" + hex(editor) + " op=0",
        "request id=" + hex(files) + " op=0",  "request id=" + hex(files2) + " op=0"};
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(0u, req[i].find(want[i])) << req[i];
    EXPECT_EQ(2u, traced(out, "taskbar: hk desktop n=3").size()) << out;
    EXPECT_FALSE(taskbar::desktop_shown());
    EXPECT_EQ(1u, traced(out, "taskbar: hk mute on=1 rc=0").size()) << out;
    EXPECT_EQ(1u, taskbar::tray_status().muted);
    // The second start key toggles the launcher's window; the failed query
    // makes the third none.
    EXPECT_EQ(1u, traced(out, "taskbar: startmenue zu").size()) << out;
    EXPECT_EQ(7u, req.size());
}

// Context menus: a second right-click while a menu is open closes it and
// the pick acts on the second button; Escape does nothing; a button gone
// before the pick makes it nothing; a pin's entry starts the app again, a
// button's first entry another instance; the clock has no menu; a menu
// the window library refuses leaves the bar waiting for nothing.
TEST_F(Input, ContextMenusActOnTheButtonTheyWereOpenedFor) {
    boot(std::string(MACHINE) + "window mail 300 300 200 200 Inbox\n" +
         "write-file /etc/taskbar.conf pins=alpha\n");
    ASSERT_EQ(3u, taskbar::task_count());
    const u64 editor = taskbar::task_button(0)->window_id, files = taskbar::task_button(1)->window_id;
    const std::string ed = at("taskbar: btn i=0 "), fi = at("taskbar: btn i=1 "),
                      ma = at("taskbar: btn i=2 ");
    const std::string out =
        play("at 100ms click " + ed + " secondary\n" + //
             "at 200ms click " + fi + " secondary\n" + //
             "at 300ms key Down\n" + "at 320ms key Down\n" + "at 350ms key Enter\n" + "at 500ms click " + ed +
             " secondary\n" + "at 600ms key Escape\n" + "at 700ms click " + ma + " secondary\n" +
             "at 750ms close-window mail\n" + "at 950ms key Down\n" + "at 1000ms key Enter\n" + //
             "at 1100ms click " + at("taskbar: pin alpha ") + " secondary\n" + "at 1150ms key Down\n" +
             "at 1200ms key Enter\n" + //
             "at 1300ms click " + ed + " secondary\n" + "at 1350ms key Down\n" + "at 1400ms key Enter\n" +
             "at 1500ms click " + at("taskbar: field clock ") + " secondary\n" +
             "at 1550ms window-server create-fails 1\n" + //
             "at 1600ms click " + ed + " secondary\n" + "at 1700ms quit\n");
    EXPECT_EQ(1u, traced(out, "taskbar: kontext refused").size()) << out;
    EXPECT_EQ(std::vector<std::string>({"taskbar: kontext btn=1", "taskbar: kontext btn=2",
                                        "taskbar: kontext btn=1", "taskbar: kontext btn=3",
                                        "taskbar: kontext btn=1"}),
              traced(out, "taskbar: kontext btn="))
        << out;
    EXPECT_EQ(std::vector<std::string>({"taskbar: kontext w=1", "taskbar: kontext w=0"}),
              traced(out, "taskbar: kontext w="))
        << out;
    const std::vector<std::string> req = requests("request id=");
    ASSERT_EQ(1u, req.size());
    EXPECT_EQ(0u, req[0].find("request id=" + hex(files) + " op=1")) << req[0];
    EXPECT_EQ(1u, traced(out, "taskbar: pin neu starte").size()) << out;
    EXPECT_EQ(std::vector<std::string>({"/apps/alpha.apb/start", "/apps/editor.apb/start"}), start_paths());
    EXPECT_NE(editor, files);
    EXPECT_FALSE(taskbar::menu_waiting());
    // One menu window per menu opened: the second right-click closed the
    // first menu before it made its own; the last one was refused.
    const std::vector<std::string> menus = requests("title=\"Menu\"");
    ASSERT_EQ(7u, menus.size());
    EXPECT_NE(std::string::npos, menus[6].find("= -")) << menus[6];
}

// A right-click held with Shift, Ctrl or both is still a right-click: the
// modifier bits beside the secondary one open the context menu, on a task
// button and on a pin alike, and never act as a left click would
// (minimise the window, start the pinned program).
TEST_F(Input, ModifiersKeepARightClickARightClick) {
    boot(std::string(MACHINE) + "write-file /etc/taskbar.conf pins=alpha\n");
    const std::string ed = at("taskbar: btn i=0 "), pin = at("taskbar: pin alpha ");
    const char* const mods[] = {"", " shift", " ctrl", " shift ctrl"};
    std::string timeline;
    int ms = 100;
    for (const char* m : mods)
        for (const std::string& where : {ed, pin}) {
            timeline += "at " + std::to_string(ms) + "ms click " + where + " secondary" + m + "\n";
            timeline += "at " + std::to_string(ms + 50) + "ms key Escape\n";
            ms += 200;
        }
    const std::string out = play(timeline + "at " + std::to_string(ms) + "ms quit\n");
    EXPECT_EQ(4u, traced(out, "taskbar: kontext btn=1").size()) << out;
    EXPECT_EQ(8u, requests("title=\"Menu\"").size());
    EXPECT_TRUE(requests("request id=").empty());
    EXPECT_TRUE(start_paths().empty());
    EXPECT_TRUE(traced(out, "taskbar: click ").empty()) << out;
}

// A plain click on empty bar space (press, release in place) never moves
// the bar, however near another edge it lies: the edge changes only once
// the pointer went past the drag distance from the press.
TEST_F(Input, AClickInPlaceOnEmptyBarSpaceKeepsTheEdge) {
    // A bar of 40 pixels, so that its top row is 1040.
    boot("screen 1920 1080\nwindow editor 100 100 400 300 focus Notes\n"
         "write-file /etc/taskbar.conf height=40\n");
    const char* const points[] = {"0 1079", "1919 1079", "1 1040", "960 1060"};
    std::string timeline;
    int ms = 100;
    for (const char* p : points) {
        timeline += "at " + std::to_string(ms) + "ms click " + p + "\n";
        ms += 200;
    }
    const std::string out = play(timeline + "at " + std::to_string(ms) + "ms quit\n");
    EXPECT_EQ(4u, traced(out, "taskbar: drag start ").size()) << out;
    EXPECT_EQ(std::vector<std::string>(4, "taskbar: drag done edge=0 written=0"),
              traced(out, "taskbar: drag done "))
        << out;
    EXPECT_TRUE(traced(out, "taskbar: geom ").empty()) << out;
    EXPECT_EQ(taskbar::EDGE_BOTTOM, taskbar::config().edge);
    EXPECT_EQ(0u, taskbar::config_writes());
}

// A pipe in the place of /etc/uitrace (held open by the test, so that a
// look that waits cannot hang it) is no marker: the bar starts, without
// the text trace.
TEST_F(Input, AUitraceThatIsAPipeIsNoMarker) {
    const std::string real = root_.dir() + "/etc/uitrace";
    ASSERT_EQ(0, ::mkfifo(real.c_str(), 0600));
    const int held = ::open(real.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_LE(0, held);
    boot(MACHINE);
    EXPECT_FALSE(taskbar::text_trace());
    EXPECT_TRUE(traced(boot_, "taskbar: text ").empty());
    ::close(held);
}

// The calendar opened at the clock closes when the bar moves to another
// edge (the settings file changed it), rather than standing where the bar
// was.
TEST_F(Input, TheCalendarClosesWhenTheBarMoves) {
    boot(MACHINE);
    const std::string out = play("at 100ms click " + at("taskbar: field clock ") + "\n" +
                                 "at 300ms write-file /etc/taskbar.conf edge=top\nat 900ms quit\n");
    const std::vector<std::string> lines = lines_of(out);
    std::size_t opened = lines.size(), moved = lines.size(), shut = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("calpop: open", 0) == 0) opened = i;
        if (lines[i].rfind("taskbar: conf edge=1 ", 0) == 0) moved = i;
        if (lines[i].rfind("calpop: shut ", 0) == 0) shut = i;
    }
    ASSERT_LT(opened, moved) << out;
    EXPECT_LT(shut, lines.size()) << out;
    EXPECT_LT(moved, shut) << out;
    EXPECT_FALSE(calpop::is_open());
}

// The bar's drag: pressed on empty space and released near the top, it
// shows its outline at each edge it passes, moves there and writes "edge";
// dragged again to the edge it has, it writes nothing.
TEST_F(Input, BarDragMovesToTheNearestEdgeAndWritesOnlyAChange) {
    boot(MACHINE);
    const std::string empty = "700 " + std::to_string(by_ + 5);
    const std::string out = play("at 100ms press " + empty + "\n" + "at 200ms move 640 5\n" +
                                 "at 300ms release 640 5\n" + "at 500ms press 700 5\n" +
                                 "at 550ms move 690 40\n" + "at 600ms release 690 40\n" + "at 800ms quit\n");
    EXPECT_EQ(std::vector<std::string>({"taskbar: drag edge=0 x=0 y=770 w=1280 h=30",
                                        "taskbar: drag edge=1 x=0 y=0 w=1280 h=30",
                                        "taskbar: drag edge=1 x=0 y=0 w=1280 h=30"}),
              traced(out, "taskbar: drag edge="))
        << out;
    EXPECT_EQ(std::vector<std::string>(
                  {"taskbar: drag done edge=1 written=1", "taskbar: drag done edge=1 written=0"}),
              traced(out, "taskbar: drag done "))
        << out;
    // Three outlines of four lines, each line made, filled, shown and gone.
    const std::vector<std::string> made = requests("title=\"preview\"");
    ASSERT_EQ(12u, made.size());
    EXPECT_EQ(0u, made[4].find("create x=0 y=0 w=1280 h=3 ")) << made[4];
    EXPECT_EQ(0u, made[5].find("create x=0 y=27 w=1280 h=3 ")) << made[5];
    EXPECT_EQ(0u, made[6].find("create x=0 y=0 w=3 h=30 ")) << made[6];
    EXPECT_EQ(0u, made[7].find("create x=1277 y=0 w=3 h=30 ")) << made[7];
    EXPECT_EQ(12u, requests("destroy win=").size());
    EXPECT_EQ(1u, taskbar::config_writes());
    EXPECT_NE(std::string::npos, conf().find("\nedge=top\n")) << conf();
    EXPECT_EQ(0, taskbar::bar_rect().y);
}

// Pins: a press released after 5 pixels is a click on the pin; 6 pixels
// start a drag that reorders the pins as the pointer passes a cell's
// middle, and the release writes the new order.
TEST_F(Input, PinPressClicksOrDragsAndTheDropWritesTheOrder) {
    boot(std::string(MACHINE) + "write-file /etc/taskbar.conf pins=alpha,beta,gamma\n");
    const std::string out =
        play("at 100ms press " + at("taskbar: pin alpha ") + "\n" + "at 150ms move " +
             at("taskbar: pin alpha ", 5) + "\n" + "at 200ms release " + at("taskbar: pin alpha ", 5) + "\n" +
             "at 400ms press " + at("taskbar: pin alpha ") + "\n" + "at 450ms move " +
             at("taskbar: pin alpha ", 6) + "\n" + "at 500ms move " + at("taskbar: pin beta ") + "\n" +
             "at 600ms release " + at("taskbar: pin beta ") + "\n" + "at 800ms quit\n");
    EXPECT_EQ(std::vector<std::string>({"/apps/alpha.apb/start"}), start_paths());
    EXPECT_EQ(std::vector<std::string>({"taskbar: pin ziehe alpha dx=6"}), traced(out, "taskbar: pin ziehe "))
        << out;
    EXPECT_EQ(std::vector<std::string>({"taskbar: pin ziel=1"}), traced(out, "taskbar: pin ziel=")) << out;
    EXPECT_EQ(std::vector<std::string>({"taskbar: pin folge beta,alpha,gamma written=1"}),
              traced(out, "taskbar: pin folge "))
        << out;
    EXPECT_EQ("pins=beta,alpha,gamma\n", conf()); // its own line alone
    EXPECT_STREQ("beta", taskbar::pin(0)->name);
    EXPECT_EQ(1u, taskbar::clicks());
}

// A press that comes while a pin drag is still held (its release went
// unseen) drops that drag first, its order written, and is a press of its
// own: released in place, a click on the pin now under it.
TEST_F(Input, APressDuringAHeldPinDragDropsItFirst) {
    boot(std::string(MACHINE) + "write-file /etc/taskbar.conf pins=alpha,beta,gamma\n");
    const std::string beta = at("taskbar: pin beta ");
    const std::string out =
        play("at 100ms press " + at("taskbar: pin alpha ") + "\n" + "at 150ms move " +
             at("taskbar: pin alpha ", 6) + "\n" + "at 200ms move " + beta + "\n" + "at 300ms press " + beta +
             "\n" + "at 400ms release " + beta + "\n" + "at 600ms quit\n");
    EXPECT_EQ(std::vector<std::string>({"taskbar: pin folge beta,alpha,gamma written=1"}),
              traced(out, "taskbar: pin folge "))
        << out;
    EXPECT_EQ("pins=beta,alpha,gamma\n", conf());
    EXPECT_EQ(std::vector<std::string>({"/apps/alpha.apb/start"}), start_paths()) << out;
}

// Auto-hide: the pointer off the bar hides it to the 2-pixel strip; the
// bottom 3 rows of the screen bring it back; the strut stays 2 throughout.
TEST_F(Input, AutoHideShrinksToTheStripAndTheEdgeRevealsIt) {
    boot(std::string(MACHINE) + "write-file /etc/taskbar.conf autohide=1\n");
    const std::string out = play("at 100ms move 640 400\n"
                                 "at 200ms move 640 796\n"
                                 "at 300ms move 640 797\n"
                                 "at 400ms move 640 785\n"
                                 "at 500ms move 640 700\n"
                                 "at 600ms quit\n");
    EXPECT_EQ(std::vector<std::string>({"taskbar: hide", "taskbar: show ms=0", "taskbar: hide"}), [&] {
        std::vector<std::string> v;
        for (const std::string& l : lines_of(out))
            if (l == "taskbar: hide" || l.rfind("taskbar: show ", 0) == 0) v.push_back(l);
        return v;
    }()) << out;
    for (const std::string& l : requests("strut win="))
        EXPECT_NE(std::string::npos, l.find(" size=2 ")) << l;
    std::vector<std::string> sizes;
    for (const std::string& l : requests("resize win="))
        sizes.push_back(l.substr(l.find(" w=")));
    // Start-up's two, then the strip, the whole bar and the strip again.
    ASSERT_EQ(5u, sizes.size());
    EXPECT_EQ(0u, sizes[2].find(" w=1280 h=2 ")) << sizes[2];
    EXPECT_EQ(0u, sizes[3].find(" w=1280 h=30 ")) << sizes[3];
    EXPECT_EQ(0u, sizes[4].find(" w=1280 h=2 ")) << sizes[4];
    EXPECT_FALSE(taskbar::shown());
}

// A drag-and-drop resting on a task button raises its window at 60 ticks,
// not at 59, and once; while the bar is auto-hidden only its strip counts.
TEST_F(Input, DragAndDropRaisesTheButtonsWindowAfterSixtyTicks) {
    boot(MACHINE);
    const u64 files = taskbar::task_button(1)->window_id;
    const Box b = box("taskbar: btn i=1 ");
    const int x = int(bx_ + b.x + b.w / 2), y = int(by_ + b.y + b.h / 2);
    host::drag::set_active(true);
    host::wserver::press(600, 500, kabi::PTR_PRIMARY); // the drag began on the desktop
    host::wserver::pointer_move(x, y);
    EXPECT_FALSE(taskbar::dnd_raise()); // the wait begins
    lx::nanosleep(590 * NS_PER_MS);
    EXPECT_FALSE(taskbar::dnd_raise());
    EXPECT_TRUE(requests("request id=").empty());
    lx::nanosleep(10 * NS_PER_MS);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(taskbar::dnd_raise());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(1u, traced(out, "taskbar: dndraise id=" + std::to_string(files) + " rc=").size()) << out;
    lx::nanosleep(2000 * NS_PER_MS);
    EXPECT_FALSE(taskbar::dnd_raise());
    const std::vector<std::string> req = requests("request id=");
    ASSERT_EQ(1u, req.size());
    EXPECT_EQ(0u, req[0].find("request id=" + hex(files) + " op=0")) << req[0];

    // Hidden: the button's place is no longer the bar.
    taskbar::set_shown(false);
    taskbar::geometry_apply();
    taskbar::g.input.click.drag_target = taskbar::g.input.click.drag_raised = 0;
    EXPECT_FALSE(taskbar::dnd_raise());
    lx::nanosleep(700 * NS_PER_MS);
    EXPECT_FALSE(taskbar::dnd_raise());
    EXPECT_EQ(0u, taskbar::g.input.click.drag_target);
    host::wserver::release(x, y, kabi::PTR_PRIMARY);
}

} // namespace
