// The bar's input end to end: the program starts on the stand-in, its
// trace gives the rectangles of the bar's elements, and a timeline of
// clicks, holds, drags, keys and hot keys played through the stand-in's
// input drives it. Each case checks what came out: the trace, the window
// server's request log, the programs started and the settings file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/demo_fonts.h"
#include "../support/e2e_root.h"
#include "../support/toolkit_reset.h"
#include "abi/wserver.h"
#include "host/programs.h"
#include "host/scenario.h"
#include "host/services.h"
#include "host/wserver.h"
#include "runtime/lx.h"
#include "runtime/start.h"
#include "taskbar/popups/calpop.h"
#include "taskbar/popups/qs.h"
#include "taskbar/taskbar.h"
#include "taskbar/taskbar_internal.h"
#include "wlib/wlib.h"
#include "zel/app/app.h"
#include "zel/app/zel.h"
#include "zel/scene/widget.h"

namespace {

using taskbar::i64;
using taskbar::u64;

constexpr int MAX_TURNS = 4000;
constexpr std::int64_t NS_PER_MS = 1000000;

struct Args {
    u64 count;
    const char* arg[4];
    const start::StartupArgs* get() const { return reinterpret_cast<const start::StartupArgs*>(this); }
};

struct Box {
    i64 x, y, w, h;
    // The centre in screen pixels, on a bar at (bx, by).
    std::string mid(i64 bx, i64 by, i64 dx = 0) const {
        return std::to_string(bx + x + w / 2 + dx) + " " + std::to_string(by + y + h / 2);
    }
};

i64 field_of(const std::string& line, const std::string& key) {
    const std::size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return -1;
    return std::stoll(line.substr(at + key.size() + 2));
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        v.push_back(l);
    return v;
}

class Input : public ::testing::Test {
  protected:
    void SetUp() override {
        for (u64 id : host::wserver::own_windows())
            host::wserver::close(id);
        fresh();
        ASSERT_TRUE(root_.make("input"));
        log_ = root_.dir() + "/requests.log";
        host::wserver::set_request_log(log_.c_str());
    }
    void TearDown() override {
        host::wserver::set_request_log(nullptr);
        if (taskbar::pixels()) lx::munmap(taskbar::pixels(), taskbar::pixels_bytes());
        fresh();
    }
    static void fresh() { testsupport::reset_toolkit(); }

    // Sets up the machine and starts the bar with tracing on.
    void boot(const std::string& machine) {
        std::string err;
        ASSERT_TRUE(host::scenario::load_text("machine", machine, &err)) << err;
        bool once = false;
        Args a{2, {"/bin/taskbar", "debug"}};
        testing::internal::CaptureStdout();
        const int rc = taskbar::start_up(a.get(), &once);
        boot_ = testing::internal::GetCapturedStdout();
        ASSERT_EQ(0, rc) << boot_;
        const std::string steht = line("taskbar: STEHT ");
        bx_ = field_of(steht, "x");
        by_ = field_of(steht, "y");
    }

    // The first start-up trace line that begins with the text.
    std::string line(const std::string& prefix) const {
        for (const std::string& l : lines_of(boot_))
            if (l.rfind(prefix, 0) == 0) return l;
        ADD_FAILURE() << "no line " << prefix << " in\n" << boot_;
        return "";
    }
    Box box(const std::string& prefix) const {
        const std::string l = line(prefix);
        return {field_of(l, "x"), field_of(l, "y"), field_of(l, "w"), field_of(l, "h")};
    }
    // The centre of an element of the start-up trace, screen pixels.
    std::string at(const std::string& prefix, i64 dx = 0) const { return box(prefix).mid(bx_, by_, dx); }

    // Plays a timeline (times from now) through the main loop to its quit;
    // the trace written meanwhile.
    std::string play(const std::string& timeline) {
        std::string err;
        EXPECT_TRUE(host::scenario::load_text("timeline", timeline, &err)) << err;
        testing::internal::CaptureStdout();
        for (int n = 0; n < MAX_TURNS && taskbar::turn(); ++n) {
        }
        return testing::internal::GetCapturedStdout();
    }

    std::vector<std::string> requests(const std::string& text) const {
        std::ifstream f(log_);
        std::vector<std::string> v;
        for (std::string l; std::getline(f, l);)
            if (l.find(text) != std::string::npos) v.push_back(l.substr(l.find(' ') + 1));
        return v;
    }
    static std::vector<std::string> traced(const std::string& out, const std::string& prefix) {
        std::vector<std::string> v;
        for (const std::string& l : lines_of(out))
            if (l.rfind(prefix, 0) == 0) v.push_back(l);
        return v;
    }
    static std::vector<std::string> start_paths() {
        std::vector<std::string> v;
        for (const host::programs::Start& s : host::programs::starts()) {
            std::string p = s.path;
            for (std::size_t i = 1; i < s.args.size(); ++i)
                p += " " + s.args[i];
            v.push_back(p);
        }
        return v;
    }
    std::string conf() const {
        std::ifstream f(root_.dir() + "/etc/taskbar.conf");
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    std::string hex(u64 id) const {
        std::ostringstream os;
        os << "0x" << std::hex << id;
        return os.str();
    }

    testsupport::E2eRoot root_;
    std::string log_, boot_;
    i64 bx_ = 0, by_ = 0;
};

const char* const MACHINE = "screen 1280 800\n"
                            "battery 80\n"
                            "volume 40\n"
                            "network up 10.0.2.15 255.255.255.0 10.0.2.2\n"
                            "window editor 100 100 400 300 focus Notes\n"
                            "window files 200 150 400 300 Home\n"
                            "window files 250 170 400 300 Home2\n";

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
    EXPECT_NE(std::string::npos, conf().find("\npins=beta,alpha,gamma\n")) << conf();
    EXPECT_STREQ("beta", taskbar::pin(0)->name);
    EXPECT_EQ(1u, taskbar::clicks());
}

// A hand edit of the settings file is not lost to a press that holds the
// pins, nor to a bar drag released before the next re-read: at the end the
// bar shows the edit's pins, and the file keeps every key of the edit but
// the edge, which is the drag's.
// The rows: the screens users have, each with a drag to every edge (from
// another edge), and on some a pin press that ends as a click.
struct HandEditRow {
    i64 w, h, scale;
    u64 target; // the edge the drag ends at; EDGE_NONE: a pin press instead
};

// The timeline line that writes the settings file with the text, as
// another program would.
std::string write_conf(const std::string& text) {
    std::string line = "write-file /etc/taskbar.conf " + text;
    for (std::size_t at = line.find('\n'); at != std::string::npos; at = line.find('\n', at + 2))
        line.replace(at, 1, "\\n");
    return line + "\n";
}

const char* edge_name(u64 e) {
    static const char* const names[] = {"bottom", "top", "left", "right"};
    return names[e];
}

std::vector<HandEditRow> hand_edit_rows() {
    struct Screen {
        i64 w, h, scale;
        bool pin_press;
    };
    const Screen screens[] = {
        {1280, 800, 1, true},   {1366, 768, 1, true},  {1024, 600, 2, true},
        {1920, 1080, 2, false}, {1280, 720, 3, false},
    };
    std::vector<HandEditRow> rows;
    for (const Screen& s : screens) {
        for (u64 e : {taskbar::EDGE_BOTTOM, taskbar::EDGE_TOP, taskbar::EDGE_LEFT, taskbar::EDGE_RIGHT})
            rows.push_back({s.w, s.h, s.scale, e});
        if (s.pin_press) rows.push_back({s.w, s.h, s.scale, taskbar::EDGE_NONE});
    }
    return rows;
}

// Names the row in test listings rather than dumping its bytes.
void PrintTo(const HandEditRow& r, std::ostream* os) {
    *os << r.w << "x" << r.h << " scale " << r.scale << " "
        << (r.target == taskbar::EDGE_NONE ? "pin" : edge_name(r.target));
}

class HandEdit : public Input, public ::testing::WithParamInterface<HandEditRow> {};

TEST_P(HandEdit, IsKept) {
    const HandEditRow r = GetParam();
    const bool drag = r.target != taskbar::EDGE_NONE;
    // The drag starts from the bottom, or from the top when it goes there.
    const u64 from = r.target == taskbar::EDGE_BOTTOM ? taskbar::EDGE_TOP : taskbar::EDGE_BOTTOM;
    const std::string start = std::string("edge=") + edge_name(from);
    const std::string edited = start + "\nheight=40\nclock_seconds=1\npins=mail,editor\n";
    const std::string edit = write_conf(edited.substr(0, edited.size() - 1));
    // No windows: the space between the pins and the tray stays empty.
    boot("screen " + std::to_string(r.w) + " " + std::to_string(r.h) + "\nscale " + std::to_string(r.scale) +
         "\nbattery 80\nvolume 40\nnetwork up 10.0.2.15 255.255.255.0 10.0.2.2\n"
         "write-file /etc/taskbar.conf " +
         start + "\\npins=alpha,beta,gamma\n");
    const std::string pin = at("taskbar: pin alpha ");
    // Empty bar space: midway from the last pin to the tray.
    const Box last = box("taskbar: pin gamma "), tray = box("taskbar: field net ");
    const std::string empty = std::to_string(bx_ + (last.x + last.w + tray.x) / 2) + " " +
                              std::to_string(by_ + last.y + last.h / 2);
    const i64 inset = 5;
    const i64 tx = r.target == taskbar::EDGE_LEFT    ? inset
                   : r.target == taskbar::EDGE_RIGHT ? r.w - inset
                                                     : r.w / 2;
    const i64 ty = r.target == taskbar::EDGE_TOP      ? inset
                   : r.target == taskbar::EDGE_BOTTOM ? r.h - inset
                                                      : r.h / 2;
    const std::string to = std::to_string(tx) + " " + std::to_string(ty);
    // The pin is held across two re-reads; the drag's release comes in the
    // turn the edit lands, before any re-read sees it.
    const std::string out = drag ? play("at 100ms press " + empty + "\nat 200ms move " + to + "\nat 340ms " +
                                        edit + "at 345ms release " + to + "\nat 900ms quit\n")
                                 : play("at 100ms press " + pin + "\nat 150ms " + edit + "at 700ms release " +
                                        pin + "\nat 900ms quit\n");
    const taskbar::TaskbarConfig& c = taskbar::config();
    EXPECT_EQ("mail,editor", std::string(c.pins[0]) + "," + c.pins[1]) << out;
    EXPECT_EQ(2u, c.pin_count);
    ASSERT_NE(nullptr, taskbar::pin(0));
    EXPECT_STREQ("mail", taskbar::pin(0)->name);
    EXPECT_EQ(u64(40 * r.scale), c.height);
    EXPECT_EQ(1u, c.clock_seconds);
    if (drag) {
        const std::string file = conf();
        for (const std::string& key :
             {std::string("\nedge=") + edge_name(r.target) + "\n", std::string("\nheight=40\n"),
              std::string("\nclock_seconds=1\n"), std::string("\npins=mail,editor\n")})
            EXPECT_NE(std::string::npos, ("\n" + file).find(key)) << key << " in\n" << file << out;
        EXPECT_EQ(r.target, c.edge);
        const taskbar::Rect b = taskbar::bar_rect();
        const i64 t = taskbar::vertical() ? b.w : b.h;
        EXPECT_EQ(i64(taskbar::thickness_of(r.target)), t);
        if (!taskbar::vertical()) {
            EXPECT_EQ(i64(40 * r.scale), t);
        }
        EXPECT_EQ(r.target == taskbar::EDGE_TOP || r.target == taskbar::EDGE_BOTTOM ? r.w : t, b.w);
        EXPECT_EQ(r.target == taskbar::EDGE_BOTTOM ? r.h - t : 0, b.y);
        EXPECT_EQ(r.target == taskbar::EDGE_RIGHT ? r.w - t : 0, b.x);
    } else {
        EXPECT_EQ(edited, conf()); // a click writes nothing
        EXPECT_EQ(std::vector<std::string>({"/apps/alpha.apb/start"}), start_paths());
    }
}

INSTANTIATE_TEST_SUITE_P(Input, HandEdit, ::testing::ValuesIn(hand_edit_rows()), [](const auto& p) {
    const HandEditRow& r = p.param;
    return std::to_string(r.w) + "x" + std::to_string(r.h) + "s" + std::to_string(r.scale) +
           (r.target == taskbar::EDGE_NONE ? std::string("PinPressEndingAsAClick")
                                           : std::string("EdgeDragTo") + edge_name(r.target));
});

// The pins under the bar's own writes and other programs' edits: a drag
// pressed soon after the last one wrote the file keeps its order; a write
// by another program during a drag that leaves the pins as the press found
// them keeps the drag's order and gives the program's other settings; an
// edit of the pins alone, or of the alignment alone, is laid out at the next
// re-read; a pin pressed while an edit shrinks the bar is the pin clicked,
// though the press point now lies over another pin.
enum class PinCase {
    TwoDrags,
    SamePinsWritten,
    PinsEdited,
    AlignEdited,
    ShrunkUnderPress,
    EditAtPinClick,
    EditAtBarPress
};

struct PinEditRow {
    i64 w, h, scale;
    PinCase what;
    i64 gap_ms; // two drags: from the first release to the second press
};

std::vector<PinEditRow> pin_edit_rows() {
    std::vector<PinEditRow> rows;
    for (i64 gap : {50, 120, 200, 280, 400})
        rows.push_back({1366, 768, 1, PinCase::TwoDrags, gap});
    rows.push_back({1024, 600, 2, PinCase::TwoDrags, 150});
    rows.push_back({1920, 1080, 2, PinCase::TwoDrags, 100});
    for (PinCase c : {PinCase::SamePinsWritten, PinCase::PinsEdited, PinCase::AlignEdited,
                      PinCase::ShrunkUnderPress, PinCase::EditAtPinClick, PinCase::EditAtBarPress}) {
        rows.push_back({1366, 768, 1, c, 0});
        rows.push_back({1024, 600, 2, c, 0});
    }
    rows.push_back({1280, 720, 3, PinCase::SamePinsWritten, 0});
    return rows;
}

const char* pin_case_name(PinCase c) {
    static const char* const names[] = {"TwoDrags",
                                        "SamePinsWrittenDuringADrag",
                                        "PinsAloneEdited",
                                        "AlignAloneEdited",
                                        "PinPressedWhileAnEditShrinksTheBar",
                                        "EditLandsAsAPinClickEnds",
                                        "EditLandsAsABarPressEndsInPlace"};
    return names[static_cast<int>(c)];
}

void PrintTo(const PinEditRow& r, std::ostream* os) {
    *os << r.w << "x" << r.h << " scale " << r.scale << " " << pin_case_name(r.what) << " " << r.gap_ms
        << "ms";
}

class PinEdit : public Input, public ::testing::WithParamInterface<PinEditRow> {
  protected:
    // The pins the bar shows, joined by ",".
    static std::string shown_pins() {
        std::string v;
        for (u64 i = 0; i < taskbar::pin_count(); ++i)
            v += (i ? "," : "") + std::string(taskbar::pin(i)->name);
        return v;
    }
    // The pins line of the file, or "" when it has none.
    std::string file_pins() const {
        const std::string file = "\n" + conf();
        const std::size_t at = file.rfind("\npins=");
        return at == std::string::npos ? "" : file.substr(at + 6, file.find('\n', at + 1) - at - 6);
    }
};

TEST_P(PinEdit, IsShownAndKept) {
    const PinEditRow r = GetParam();
    const std::string screen = "screen " + std::to_string(r.w) + " " + std::to_string(r.h) + "\nscale " +
                               std::to_string(r.scale) +
                               "\nbattery 80\nvolume 40\nnetwork up 10.0.2.15 255.255.255.0 10.0.2.2\n";
    const i64 step = 6 * r.scale; // far enough to start a pin drag
    switch (r.what) {
    case PinCase::TwoDrags: {
        boot(screen + write_conf("pins=files,mail,alpha"));
        // files onto mail's place, then on from there (where files now is)
        // onto alpha's; the second press comes gap_ms after the first
        // write and is held across a re-read.
        const std::string first = at("taskbar: pin files "), second = at("taskbar: pin mail "),
                          third = at("taskbar: pin alpha ");
        const i64 t2 = 250 + r.gap_ms;
        const auto ms = [](i64 t) { return "at " + std::to_string(t) + "ms "; };
        const std::string out = play(
            ms(100) + "press " + first + "\n" + ms(150) + "move " + at("taskbar: pin files ", step) + "\n" +
            ms(200) + "move " + second + "\n" + ms(250) + "release " + second + "\n" + ms(t2) + "press " +
            second + "\n" + ms(t2 + 50) + "move " + at("taskbar: pin mail ", step) + "\n" + ms(t2 + 100) +
            "move " + third + "\n" + ms(t2 + 400) + "release " + third + "\n" + ms(t2 + 700) + "quit\n");
        EXPECT_EQ(std::vector<std::string>({"taskbar: pin folge mail,files,alpha written=1",
                                            "taskbar: pin folge mail,alpha,files written=1"}),
                  traced(out, "taskbar: pin folge "))
            << out;
        EXPECT_EQ("mail,alpha,files", shown_pins()) << out;
        EXPECT_EQ("mail,alpha,files", file_pins()) << conf();
        EXPECT_EQ(2u, taskbar::config_writes());
        break;
    }
    case PinCase::SamePinsWritten: {
        boot(screen + write_conf("pins=alpha,beta,gamma"));
        const std::string out =
            play("at 100ms press " + at("taskbar: pin alpha ") + "\nat 150ms move " +
                 at("taskbar: pin alpha ", step) + "\nat 200ms move " + at("taskbar: pin beta ") +
                 "\nat 250ms " + write_conf("edge=bottom\nclock_seconds=1\npins=alpha,beta,gamma") +
                 "at 700ms release " + at("taskbar: pin beta ") + "\nat 900ms quit\n");
        EXPECT_EQ("beta,alpha,gamma", shown_pins()) << out;
        EXPECT_EQ("beta,alpha,gamma", file_pins()) << conf();
        EXPECT_EQ(1u, taskbar::config().clock_seconds);
        EXPECT_NE(std::string::npos, conf().find("\nclock_seconds=1\n")) << conf();
        break;
    }
    case PinCase::PinsEdited:
    case PinCase::AlignEdited: {
        boot(screen + write_conf("pins=alpha,beta,gamma"));
        const bool pins = r.what == PinCase::PinsEdited;
        const Box was = box("taskbar: pin alpha ");
        // The edit comes after the first periodic turn, whose new theme
        // lays the bar out anyway, and nothing else changes after it.
        const std::string out =
            play("at 400ms " + write_conf(pins ? "pins=gamma,alpha" : "pins=alpha,beta,gamma\nalign=center") +
                 "at 1000ms quit\n");
        EXPECT_EQ(pins ? "gamma,alpha" : "alpha,beta,gamma", shown_pins()) << out;
        ASSERT_LT(0u, taskbar::pin_count());
        if (pins)
            EXPECT_EQ(u64(was.x), taskbar::pin(0)->x) << out; // gamma laid out first
        else
            EXPECT_LT(u64(was.x), taskbar::pin(0)->x) << out; // the row centred
        EXPECT_EQ(0u, taskbar::config_writes());
        break;
    }
    case PinCase::ShrunkUnderPress: {
        const std::string before = "height=48\npins=alpha,beta,gamma";
        const std::string after = "height=28\npins=alpha,beta,gamma";
        boot(screen + write_conf(before));
        // In the pin's upper half, so that the point stays on the thinner bar.
        const Box a = box("taskbar: pin alpha ");
        const i64 px = a.x + a.w / 2, py = a.y + a.h / 4;
        const std::string point = std::to_string(bx_ + px) + " " + std::to_string(by_ + py);
        const std::string out = play("at 100ms press " + point + "\nat 150ms " + write_conf(after) +
                                     "at 700ms release " + point + "\nat 900ms quit\n");
        ASSERT_EQ(u64(28 * r.scale), taskbar::config().height) << out;
        // The press point now lies on another pin: the click is still alpha's.
        const u64 now_there = taskbar::pin_at(u64(px), u64(py));
        EXPECT_TRUE(now_there != 0 && now_there < taskbar::pin_count()) << px << " " << py << "\n" << out;
        EXPECT_EQ(std::vector<std::string>({"/apps/alpha.apb/start"}), start_paths()) << out;
        EXPECT_EQ(after + "\n", conf()); // a click writes nothing
        break;
    }
    case PinCase::EditAtPinClick:
    case PinCase::EditAtBarPress: {
        // The edit lands between two periodic re-reads; the release's own
        // re-read is the first to see it.
        boot(screen + write_conf("pins=alpha,beta,gamma"));
        const Box was = box("taskbar: pin alpha "), last = box("taskbar: pin gamma "),
                  tray = box("taskbar: field net ");
        const std::string point = r.what == PinCase::EditAtPinClick
                                      ? at("taskbar: pin alpha ")
                                      : std::to_string(bx_ + (last.x + last.w + tray.x) / 2) + " " +
                                            std::to_string(by_ + last.y + last.h / 2);
        const std::string edited = "edge=top\nheight=40\nalign=center\npins=alpha,beta,gamma";
        const std::string out = play("at 420ms press " + point + "\nat 430ms " + write_conf(edited) +
                                     "at 440ms release " + point + "\nat 1000ms quit\n");
        EXPECT_EQ(taskbar::EDGE_TOP, taskbar::config().edge) << out;
        const taskbar::Rect b = taskbar::bar_rect();
        EXPECT_EQ(0, b.y) << out;
        EXPECT_EQ(i64(40 * r.scale), b.h) << out;
        ASSERT_LT(0u, taskbar::pin_count());
        EXPECT_LT(u64(was.x), taskbar::pin(0)->x) << out; // the row centred
        EXPECT_EQ(r.what == PinCase::EditAtPinClick ? std::vector<std::string>({"/apps/alpha.apb/start"})
                                                    : std::vector<std::string>(),
                  start_paths());
        EXPECT_EQ(edited + "\n", conf()); // nothing moved by the user: nothing written
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Input, PinEdit, ::testing::ValuesIn(pin_edit_rows()), [](const auto& p) {
    const PinEditRow& r = p.param;
    return std::to_string(r.w) + "x" + std::to_string(r.h) + "s" + std::to_string(r.scale) +
           pin_case_name(r.what) + (r.gap_ms ? std::to_string(r.gap_ms) + "ms" : std::string());
});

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
