// The simulated machine as the bar's end-to-end runs use it: the scenario's
// words for other programs' windows, files, notifications, tray plugs, the
// screen and failures; fake programs; the request log; the demo root.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/e2e_root.h"
#include "../support/temp_root.h"
#include "abi/calls.h"
#include "abi/errors.h"
#include "abi/services.h"
#include "abi/symbol.h"
#include "abi/wserver.h"
#include "host/churn.h"
#include "host/clock.h"
#include "host/host.h"
#include "host/programs.h"
#include "host/scenario.h"
#include "host/screen.h"
#include "host/servicelog.h"
#include "host/services.h"
#include "host/wserver.h"
#include "runtime/kcall.h"
#include "runtime/lx.h"
#include "sys/i18n.h"
#include "sys/kernel.h"
#include "sys/net.h"
#include "sys/sys.h"
#include "sys/wm.h"

namespace {

namespace ws = host::wserver;

// Windows of the window list, by slot order.
std::vector<wm::WindowListEntry> window_list() {
    std::vector<wm::WindowListEntry> got;
    for (std::uint64_t slot = 0; slot < wm::LIST_SLOTS; ++slot) {
        wm::WindowListEntry e{};
        std::int64_t r = wm::window_entry(slot, &e);
        if (kcall::is_error(r)) break;
        if (r == 1) got.push_back(e);
    }
    return got;
}

const wm::WindowListEntry* find_app(const std::vector<wm::WindowListEntry>& v, const char* app) {
    for (const auto& e : v)
        if (std::strncmp(e.app, app, sizeof e.app) == 0) return &e;
    return nullptr;
}

void run(const std::string& text) {
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("s", text, &err)) << err;
    host::scenario::run_all();
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(MachineScenario, OtherProgramsWindowsChange) {
    run("window editor 100 100 400 300 Notes\n"
        "window - 500 100 200 200 Untitled\n"
        "window mail 200 150 300 200\n"
        "at 10ms retitle editor Notes - changed *\n"
        "at 20ms minimise mail\n");
    auto v = window_list();
    ASSERT_NE(nullptr, find_app(v, "editor"));
    EXPECT_STREQ("Notes - changed *", find_app(v, "editor")->title);
    const wm::WindowListEntry* bare = find_app(v, "");
    ASSERT_NE(nullptr, bare); // a window without an app name
    EXPECT_STREQ("Untitled", bare->title);
    EXPECT_EQ(wm::FLAG_MINIMISED, find_app(v, "mail")->flags);

    run("at 30ms focus mail\n");
    v = window_list();
    EXPECT_EQ(0u, find_app(v, "mail")->flags);
    EXPECT_EQ(1u, find_app(v, "mail")->focused);
    EXPECT_EQ(find_app(v, "mail")->id, ws::active_global());
    run("at 40ms close-window -\nat 40ms close-window mail\nat 40ms close-window editor\n");
    v = window_list();
    for (const char* app : {"", "mail", "editor"})
        EXPECT_EQ(nullptr, find_app(v, app)) << app;
    // Words that name no window do nothing; malformed ones are refused.
    run("at 50ms minimise nobody\nat 50ms retitle nobody x\n");
    std::string err;
    EXPECT_FALSE(host::scenario::load_text("s", "at 1ms retitle editor\n", &err));
    EXPECT_FALSE(host::scenario::load_text("s", "at 1ms focus\n", &err));
}

TEST(MachineScenario, ScreenSizeTrayPlugsAndNotifications) {
    host::screen::set_size(1920, 1080);
    run("at 10ms screen 1280 720\n");
    EXPECT_EQ(1280, host::screen::width());
    EXPECT_EQ(720, host::screen::height());
    std::string err;
    EXPECT_FALSE(host::scenario::load_text("s", "at 1ms screen 0 720\n", &err));

    run("tray-plug clock\nat 10ms tray-plug vpn\nat 20ms tray-unplug clock\nat 20ms tray-unplug none\n");
    char name[32] = {};
    EXPECT_EQ(1, kcall::call(kabi::SYS_TRAY_PLUG_COUNT, 0, 1));
    EXPECT_EQ(3, kcall::call(kabi::SYS_TRAY_PLUG_NAME, 0, kcall::ptr(name), 31, 0));
    EXPECT_STREQ("vpn", name);
    run("at 30ms tray-unplug vpn\n");
    EXPECT_EQ(0, kcall::call(kabi::SYS_TRAY_PLUG_COUNT, 0, 1));

    while (host::notify::count())
        host::notify::dismiss(0);
    std::uint64_t s0 = host::notify::serial();
    run("notify 1 older\nnotify 2 newest\nat 10ms notify-dismiss 1\nat 20ms notify-dismiss 5\n");
    ASSERT_EQ(1u, host::notify::count());
    EXPECT_EQ("newest", host::notify::at(0)->text);
    EXPECT_EQ(s0 + 3, host::notify::serial()); // two posts, one dismissal
    EXPECT_FALSE(host::scenario::load_text("s", "at 1ms notify-dismiss -1\n", &err));
    host::notify::dismiss(0);
}

// Call 1960 sub 23 answers the text's whole length and copies what fits:
// the caller caps.
TEST(MachineScenario, NotificationTextAnswersItsFullLength) {
    host::notify::post(1, "Disk almost full");
    char buf[8] = {};
    EXPECT_EQ(16, kcall::call(kabi::SYS_SERVICE, kabi::service::NOTIFY_TEXT, 0, kcall::ptr(buf), 4));
    EXPECT_EQ("Disk", std::string(buf, 4));
    EXPECT_EQ(0, buf[4]); // nothing past the capacity
    EXPECT_EQ(16, kcall::call(kabi::SYS_SERVICE, kabi::service::NOTIFY_TEXT, 0, 0, 0));
    EXPECT_EQ(kabi::E_FAULT, kcall::call(kabi::SYS_SERVICE, kabi::service::NOTIFY_TEXT, 0, 0, 4));
    host::notify::dismiss(0);
}

TEST(MachineScenario, FilesChangeUnderTheRootOnTheTimeline) {
    testsupport::TempRoot root;
    ASSERT_TRUE(root.make("machine", {"/etc"}));
    host::set_root(root.dir().c_str());
    root.put("/etc/old.conf", "x\n");
    run("at 10ms write-file /etc/taskbar.conf edge=top\\nheight=32\n"
        "at 20ms delete-file /etc/old.conf\n"
        "at 20ms delete-file /etc/absent\n");
    EXPECT_EQ("edge=top\nheight=32\n", root.get("/etc/taskbar.conf"));
    EXPECT_FALSE(root.exists("/etc/old.conf"));
    run("at 30ms write-file /etc/taskbar.conf edge=left\n"); // replaced whole
    EXPECT_EQ("edge=left\n", root.get("/etc/taskbar.conf"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(root.dir() + "/etc"))
        ++entries;
    EXPECT_EQ(1u, entries); // no temporary file left behind
    // Paths that could leave the root are refused at load.
    std::string err;
    for (const char* bad :
         {"at 1ms write-file etc/x y\n", "at 1ms write-file /etc/../../x y\n", "at 1ms delete-file /etc//x\n",
          "at 1ms delete-file /./x\n", "at 1ms delete-file\n"})
        EXPECT_FALSE(host::scenario::load_text("s", bad, &err)) << bad;
    host::set_root(TEST_DEMO_ROOT);
}

// Another program writes where the system's own reader and writer would:
// /etc a link to a folder inside the root writes into that folder (the
// link stays a link); a link out of the root, or a loop, fails the write
// and nothing outside the root is touched.
TEST(MachineScenario, WriteFileFollowsLinksAsTheSystemDoesAndStaysInsideTheRoot) {
    namespace fs = std::filesystem;
    struct Row {
        const char* kind;
        const char* etc;     // the link /etc is: "$OUT" a folder out of the root
        const char* written; // the file under the root that gets the text, or null
    };
    const Row rows[] = {
        {"relative, inside", "home/dot", "/home/dot/taskbar.conf"},
        {"absolute, inside", "/home/dot", "/home/dot/taskbar.conf"},
        {"absolute, out of the root", "$OUT", nullptr},
        {"climbing out of the root", "../$OUTNAME", nullptr},
        {"a loop", "etc", nullptr},
    };
    for (const Row& r : rows) {
        testsupport::TempRoot root;
        ASSERT_TRUE(root.make("machine", {"/home/dot"}));
        host::set_root(root.dir().c_str());
        const std::string out = root.dir() + "-out";
        fs::create_directories(out);
        std::string target = r.etc;
        if (target == "$OUT") target = out;
        if (target == "../$OUTNAME") target = "../" + fs::path(out).filename().string();
        fs::create_symlink(target, root.dir() + "/etc");
        testing::internal::CaptureStderr();
        run("at 10ms write-file /etc/taskbar.conf edge=top\n");
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(fs::is_symlink(root.dir() + "/etc")) << r.kind;
        if (r.written) {
            EXPECT_EQ("edge=top\n", root.get(r.written)) << r.kind;
            EXPECT_EQ("", told) << r.kind;
        } else {
            EXPECT_NE(std::string::npos, told.find("write-file /etc/taskbar.conf failed")) << r.kind << told;
        }
        EXPECT_TRUE(fs::is_empty(out)) << r.kind; // nothing written outside
        fs::remove_all(out);
        host::set_root(TEST_DEMO_ROOT);
    }
}

// A link whose absolute target runs through another link is followed
// through both, as the system's own reader and writer follow it (the
// runtime's walk is the oracle): /home/x -> /etc/hosts with /etc ->
// /data/etc is /data/etc/hosts inside the root, though the machine has an
// /etc/hosts of its own.
TEST(MachineScenario, WriteFileFollowsALinkThroughALinkAsTheSystemDoes) {
    namespace fs = std::filesystem;
    testsupport::TempRoot root;
    ASSERT_TRUE(root.make("machine", {"/data/etc", "/home"}));
    host::set_root(root.dir().c_str());
    fs::create_symlink("/data/etc", root.dir() + "/etc");
    fs::create_symlink("/etc/hosts", root.dir() + "/home/x");
    root.put("/data/etc/hosts", "old\n");
    const std::string lx_root = lx::root();
    lx::set_root(root.dir().c_str());
    char sys[4096];
    bool outside = true;
    ASSERT_EQ(0, lx::follow("/home/x", sys, sizeof sys, true, &outside));
    lx::set_root(lx_root.c_str());
    EXPECT_FALSE(outside);
    EXPECT_STREQ("/data/etc/hosts", sys);
    testing::internal::CaptureStderr();
    run("at 10ms write-file /home/x edge=top\n");
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ("edge=top\n", root.get(sys));
    EXPECT_TRUE(fs::is_symlink(root.dir() + "/home/x"));
    host::set_root(TEST_DEMO_ROOT);
}

// A churn plays to the program: once the program quit, no line of it comes
// and nothing of it stays on the timeline (a 600 s churn once played on
// for its whole span after a quit at 10 s).
TEST(MachineScenario, NoChurnLineComesAfterTheQuit) {
    testsupport::TempRoot root;
    ASSERT_TRUE(root.make("machine", {"/etc"}));
    host::set_root(root.dir().c_str());
    host::clock::reset();
    host::churn::reset();
    run("at 0ms churn 5 600s 500\nat 10s quit\n");
    const std::uint64_t lines = host::churn::lines();
    EXPECT_LT(lines, 200u); // about one a 0.5 s for 10 s
    EXPECT_GT(lines, 1u);
    // The step due after the quit (at most 1 s on) ends the churn.
    EXPECT_LE(host::clock::monotonic_ns(), 12'000'000'000) << lines;
    EXPECT_EQ(0u, host::scenario::pending());
    host::scenario::clear();
    host::churn::reset();
    host::clock::reset();
    host::wserver::reset();
    host::set_root(TEST_DEMO_ROOT);
}

// As set-up lines the files are in place when the load returns, before
// the program's first read, in the order of the lines; a scenario refused
// at a later line leaves them alone.
TEST(MachineScenario, FilesSetUpBeforeTheProgramStarts) {
    testsupport::TempRoot root;
    ASSERT_TRUE(root.make("machine", {"/etc"}));
    host::set_root(root.dir().c_str());
    root.put("/etc/old.conf", "x\n");
    root.put("/etc/twice", "x\n");
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("s",
                                          "write-file /etc/uitrace 1\n"
                                          "write-file /etc/taskbar.conf edge=top\\nheight=32\n"
                                          "delete-file /etc/old.conf\n"
                                          "delete-file /etc/absent\n"
                                          "delete-file /etc/twice\n"
                                          "write-file /etc/twice back\n"
                                          "write-file /etc/gone y\n"
                                          "delete-file /etc/gone\n",
                                          &err))
        << err;
    EXPECT_EQ(0u, host::scenario::pending()); // nothing waits for the clock
    EXPECT_EQ("1\n", root.get("/etc/uitrace"));
    EXPECT_EQ("edge=top\nheight=32\n", root.get("/etc/taskbar.conf"));
    EXPECT_FALSE(root.exists("/etc/old.conf"));
    EXPECT_EQ("back\n", root.get("/etc/twice"));
    EXPECT_FALSE(root.exists("/etc/gone"));

    EXPECT_FALSE(host::scenario::load_text("s",
                                           "write-file /etc/taskbar.conf edge=left\n"
                                           "delete-file /etc/uitrace\n"
                                           "screen 0 0\n",
                                           &err));
    EXPECT_EQ("s:3: ", err.substr(0, 5));
    EXPECT_EQ("edge=top\nheight=32\n", root.get("/etc/taskbar.conf"));
    EXPECT_TRUE(root.exists("/etc/uitrace"));
    for (const char* bad : {"write-file etc/x y\n", "write-file /etc/../x y\n", "delete-file /etc/a b\n"})
        EXPECT_FALSE(host::scenario::load_text("s", bad, &err)) << bad;
    host::set_root(TEST_DEMO_ROOT);
}

// "create-fails N" refuses only the N-th window made from the switch on; as
// an action it counts from its time.
TEST(MachineScenario, CreateFailsOnlyTheNthWindowFromNow) {
    auto make = [] {
        return kcall::call(kabi::SYS_WINDOW_CREATE, wm::pack(0, 0), wm::pack(40, 3), kcall::ptr("preview"), 0,
                           0);
    };
    std::vector<std::int64_t> made;
    made.push_back(make()); // before the switch: not counted
    run("window-server create-fails 2\n");
    for (int i = 0; i < 3; ++i)
        made.push_back(make());
    EXPECT_GT(made[0], 0);
    EXPECT_GT(made[1], 0);
    EXPECT_EQ(kabi::E_IO, made[2]);
    EXPECT_GT(made[3], 0);

    std::string err;
    ASSERT_TRUE(host::scenario::load_text("s", "at 10ms window-server create-fails 1\n", &err)) << err;
    made.push_back(make()); // the action has not run yet
    EXPECT_GT(made.back(), 0);
    host::scenario::run_all();
    EXPECT_EQ(kabi::E_IO, make());
    EXPECT_GT(make(), 0);
    for (const char* bad : {"window-server create-fails 0\n", "window-server create-fails x\n",
                            "at 1ms window-server create-fails 1 2\n", "at 1ms window-server nonsense\n"})
        EXPECT_FALSE(host::scenario::load_text("s", bad, &err)) << bad;
    for (std::int64_t id : made)
        if (id > 0) kcall::call(kabi::SYS_WINDOW_DESTROY, std::uint64_t(id));
}

// A plug's name is cut to the caller's room (the call answers what it
// wrote); an emptied plug keeps its slot and answers no name.
TEST(MachineScenario, TrayPlugNamesLongAndEmptied) {
    const std::string long_name = "a-plug-name-that-runs-well-past-the-room";
    run("tray-plug " + long_name + "\ntray-plug vpn\ntray-plug-empty vpn\nat 10ms tray-plug-empty " +
        long_name + "\n");
    ASSERT_EQ(2, kcall::call(kabi::SYS_TRAY_PLUG_COUNT, 0, 1));
    char name[32];
    std::memset(name, '#', sizeof name);
    // The scenario ran whole: both are emptied now.
    EXPECT_EQ(0, kcall::call(kabi::SYS_TRAY_PLUG_NAME, 0, kcall::ptr(name), 31, 0));
    EXPECT_EQ(0, kcall::call(kabi::SYS_TRAY_PLUG_NAME, 1, kcall::ptr(name), 31, 0));
    EXPECT_EQ('#', name[0]); // nothing written

    host::wserver::reset();
    run("tray-plug " + long_name + "\ntray-plug clock\n");
    EXPECT_EQ(31, kcall::call(kabi::SYS_TRAY_PLUG_NAME, 0, kcall::ptr(name), 31, 0));
    EXPECT_EQ(long_name.substr(0, 31), std::string(name, 31));
    EXPECT_EQ('#', name[31]); // never past the room
    EXPECT_EQ(5, kcall::call(kabi::SYS_TRAY_PLUG_NAME, 1, kcall::ptr(name), 31, 0));
    EXPECT_EQ("clock", std::string(name, 5));
    run("at 10ms tray-plug-empty clock\nat 10ms tray-plug-empty nobody\n");
    EXPECT_EQ(2, kcall::call(kabi::SYS_TRAY_PLUG_COUNT, 0, 1)); // the slot stays
    EXPECT_EQ(0, kcall::call(kabi::SYS_TRAY_PLUG_NAME, 1, kcall::ptr(name), 31, 0));
    run("at 20ms tray-unplug clock\n"); // still unplugged by its name
    EXPECT_EQ(1, kcall::call(kabi::SYS_TRAY_PLUG_COUNT, 0, 1));
    std::string err;
    EXPECT_FALSE(host::scenario::load_text("s", "tray-plug-empty nobody\n", &err));
    EXPECT_FALSE(host::scenario::load_text("s", "at 1ms tray-plug-empty\n", &err));
}

TEST(MachineScenario, FailureSwitchesHitTheNthCall) {
    std::uint64_t win = std::uint64_t(
        kcall::call(kabi::SYS_WINDOW_CREATE, wm::pack(0, 0), wm::pack(100, 40), kcall::ptr("w"), 0, 0));
    ASSERT_GT(win, 0u);
    run("window-server resize-fails 2\n");
    EXPECT_EQ(0, kcall::call(kabi::SYS_WINDOW_RESIZE, win, wm::pack(120, 40)));
    EXPECT_EQ(kabi::E_IO, kcall::call(kabi::SYS_WINDOW_RESIZE, win, wm::pack(130, 40)));
    EXPECT_EQ(0, kcall::call(kabi::SYS_WINDOW_RESIZE, win, wm::pack(140, 40)));
    EXPECT_EQ(140, ws::info(win).w);
    run("window-server resize-fails\n");
    EXPECT_EQ(kabi::E_IO, kcall::call(kabi::SYS_WINDOW_RESIZE, win, wm::pack(150, 40)));
    ws::switches().resize_fails = -1;
    kcall::call(kabi::SYS_WINDOW_DESTROY, win);

    host::programs::clear();
    run("spawn-fails 2\nprogram /bin/taskmgr none\n");
    const char* path = "/bin/taskmgr";
    EXPECT_GT(kcall::call(kabi::SYS_SPAWN, kcall::ptr(path), 0, 0), 0);
    EXPECT_EQ(kabi::E_IO, kcall::call(kabi::SYS_SPAWN, kcall::ptr(path), 0, 0));
    EXPECT_GT(kcall::call(kabi::SYS_SPAWN, kcall::ptr(path), 0, 0), 0);
    EXPECT_EQ(2u, host::programs::starts().size()); // the failed start is no start
    std::string err;
    EXPECT_FALSE(host::scenario::load_text("s", "spawn-fails 0\n", &err));
    EXPECT_FALSE(host::scenario::load_text("s", "window-server resize-fails x\n", &err));
    host::programs::set_spawn_fails(-1);
    host::programs::clear();
}

TEST(FakePrograms, StartedProgramsOpenTheirWindows) {
    host::set_root(TEST_DEMO_ROOT);
    auto count_app = [](const char* app) {
        int n = 0;
        for (const auto& e : window_list())
            n += std::strncmp(e.app, app, sizeof e.app) == 0;
        return n;
    };
    const int launchers = count_app("launcher");
    const char* launcher = "/bin/launcher";
    ASSERT_GT(kcall::call(kabi::SYS_SPAWN, kcall::ptr(launcher), 0, 0), 0);
    EXPECT_EQ(launchers + 1, count_app("launcher"));
    ws::Info l = ws::info(ws::active_global()); // a new program's window is focused
    EXPECT_EQ("launcher", l.app);
    EXPECT_EQ(kabi::KIND_APP, l.kind);
    EXPECT_EQ("Launcher", l.title);
    std::uint64_t opened[8] = {l.global_id};
    int n_opened = 1;

    // An app's start file in the root: the app's window. A scenario names
    // further programs, or makes one open nothing.
    const char* files = "/apps/files.apb/start";
    const char* missing = "/apps/nothere.apb/start";
    const char* sneaky = "/apps/../files.apb/start";
    const char* snip = "/bin/snip";
    run("program /bin/snip snipper 10 20 300 200 Snipping tool\nprogram /bin/launcher none\n");
    for (const char* p : {files, missing, sneaky, snip, launcher})
        ASSERT_GT(kcall::call(kabi::SYS_SPAWN, kcall::ptr(p), 0, 0), 0) << p;
    auto v = window_list();
    EXPECT_NE(nullptr, find_app(v, "files"));
    EXPECT_EQ(nullptr, find_app(v, "nothere"));
    ASSERT_NE(nullptr, find_app(v, "snipper"));
    EXPECT_STREQ("Snipping tool", find_app(v, "snipper")->title);
    ws::Info snipper = ws::info(find_app(v, "snipper")->id);
    EXPECT_EQ(10, snipper.x);
    EXPECT_EQ(300, snipper.w);
    EXPECT_EQ(launchers + 1, count_app("launcher")); // the second start opened nothing
    opened[n_opened++] = find_app(v, "files")->id;
    opened[n_opened++] = find_app(v, "snipper")->id;
    for (int i = 0; i < n_opened; ++i)
        EXPECT_TRUE(ws::close_other(opened[i]));
    host::programs::set_program(host::programs::default_launcher());
    host::programs::clear();

    EXPECT_TRUE(host::programs::plain_app_name("files"));
    for (const char* bad : {"", ".hidden", "a/b", "a b", "012345678901234567890123"})
        EXPECT_FALSE(host::programs::plain_app_name(bad)) << bad;
}

TEST(RequestLog, OneDecodedLinePerWindowServerCall) {
    std::string path = std::string(TEST_BINARY_DIR) + "/request-log-test.log";
    ws::set_request_log(path.c_str());
    std::uint64_t win = std::uint64_t(kcall::call(kabi::SYS_WINDOW_CREATE, wm::pack(10, -5),
                                                  wm::pack(200, 48), kcall::ptr("Bar\x1b\"x\\"), 0, 0));
    ASSERT_GT(win, 0u);
    std::uint64_t gid = std::uint64_t(wm::query(win, wm::Q_GLOBAL_ID));
    wm::InputEvent e{};
    kcall::call(kabi::SYS_WINDOW_POLL_EVENT, win, kcall::ptr(&e)); // empty: not logged
    kcall::call(kabi::SYS_DECO_SET_COLOUR, 4, 0x123456);
    kcall::call(kabi::SYS_WINDOW_SET_GEOMETRY, gid, wm::pack32(30, 1040), wm::pack32(160, 40));
    kcall::call(kabi::SYS_WINDOW_SET_ATTR, win, wm::ATTR_TAKES_KEYS, 1);
    kcall::call(kabi::SYS_WINDOW_DESTROY, win);
    ws::set_request_log(nullptr);
    kcall::call(kabi::SYS_WINDOW_DESTROY, win); // after the log ends

    std::istringstream in(file_text(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.substr(line.find(' ') + 1)); // past the time
    char id[32], g[32];
    std::snprintf(id, sizeof id, "0x%llx", static_cast<unsigned long long>(win));
    std::snprintf(g, sizeof g, "0x%llx", static_cast<unsigned long long>(gid));
    std::vector<std::string> want = {
        "create x=10 y=-5 w=200 h=48 title=\"Bar\\x1b\\x22x\\x5c\" style=0 surface=no = " +
            std::to_string(win),
        std::string("query win=") + id + " key=4 = " + std::to_string(gid),
        "deco-colour key=4 colour=#123456 = 0",
        std::string("geometry id=") + g + " x=30 y=1040 w=160 h=40 = 0",
        std::string("set-attr win=") + id + " attr=4 value=1 = 0",
        std::string("destroy win=") + id + " = 0",
    };
    EXPECT_EQ(want, lines);
    std::filesystem::remove(path);
}

// Calls that change the machine, made through the product's own wrappers,
// one decoded line each; calls that only ask write nothing.
TEST(ServiceLog, OneDecodedLinePerChangeOfTheMachine) {
    const std::string path = std::string(TEST_BINARY_DIR) + "/service-log-test.log";
    host::servicelog::set_path(path.c_str());
    const char note[] = "Disk \"full\"\n\x1b[2J";
    sys::notify_post(2, note, sizeof note - 1);
    sys::notify_dismiss(0, nullptr, 1);
    sys::notify_dismiss(7, nullptr, 1); // none: refused, logged with its error
    sys::sys_audio_set_volume(40);
    sys::sys_audio_set_mute(1);
    sys::sys_mic_set_mute(1);
    sys::sys_display_set_brightness(120);
    sys::sys_power_set_profile(2);
    sys::sys_tile_switch_toggle();
    net::ipv4_configure(0x0A000005u, 0xFFFFFF00u, 0x0A000001u);
    net::ipv4_clear();
    net::set_fallback_mode(1);
    sys::clipboard_write("secret", 6);
    sys::drag_end();
    // Asking changes nothing.
    sys::sys_audio_volume();
    sys::notify_count();
    sys::drag_active();
    net::ipv4_address();
    const char* argv[] = {"/apps/editor.apb/start", "a\tb"};
    const std::int64_t pid = sys::sys_spawn(argv[0], argv, 2);
    host::programs::set_spawn_fails(1);
    sys::sys_spawn("/bin/taskmgr", nullptr, 0);
    host::programs::set_spawn_fails(-1);
    host::servicelog::set_path(nullptr);
    sys::sys_audio_set_volume(10); // after the log ends

    std::istringstream in(file_text(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        EXPECT_EQ(std::string::npos, line.find("secret"));
        lines.push_back(line.substr(line.find(' ') + 1)); // past the time
    }
    const std::vector<std::string> want = {
        "notify-post level=2 text=\"Disk \\x22full\\x22\\x0a\\x1b[2J\" = 0",
        "notify-dismiss index=0 = 0",
        "notify-dismiss index=7 = " + std::to_string(kabi::E_INVAL),
        "volume value=40 = 0",
        "mute value=1 = 0",
        "mic-mute value=1 = 0",
        "brightness level=120 = 0",
        "profile value=2 = 0",
        "tile-toggle = 0",
        "net-configure address=10.0.0.5 netmask=255.255.255.0 gateway=10.0.0.1 = 0",
        "net-configure address=0.0.0.0 netmask=0.0.0.0 gateway=0.0.0.0 = 0",
        "fallback mode=1 = 0",
        "clipboard-write slot=small bytes=6 = 0",
        "drag-end = 0",
        "start path=\"/apps/editor.apb/start\" arg=\"/apps/editor.apb/start\" arg=\"a\\x09b\" flags=0x0 = " +
            std::to_string(pid),
        "start path=\"/bin/taskmgr\" flags=0x0 = " + std::to_string(kabi::E_IO),
    };
    EXPECT_EQ(want, lines);
    std::filesystem::remove(path);
    host::programs::clear();
}

// A symbol bitmap within the reader's buffer of cap bytes, with ink.
void expect_symbol(const std::string& b, std::size_t cap, const std::string& what) {
    ASSERT_GT(b.size(), kabi::SYMBOL_HEADER) << what;
    EXPECT_LE(b.size(), cap) << what;
    EXPECT_EQ(0, std::memcmp(b.data(), kabi::SYMBOL_MAGIC, sizeof kabi::SYMBOL_MAGIC)) << what;
    kabi::SymbolHeader h;
    std::memcpy(&h, b.data(), sizeof h);
    EXPECT_EQ(kabi::SYMBOL_HEADER + 4u * h.width * h.height, b.size()) << what;
    int ink = 0;
    for (std::size_t i = kabi::SYMBOL_HEADER; i + 4 <= b.size(); i += 4)
        ink += b[i + 3] != 0;
    EXPECT_GT(ink, 8) << what;
}

// The demo root that every run and test uses is a scratch copy in the
// build tree, with what the bar reads.
TEST(DemoRoot, ScratchCopyWithTheBarsData) {
    const std::string root = TEST_DEMO_ROOT;
    EXPECT_EQ(0u, root.rfind(TEST_BINARY_DIR, 0)); // inside the build tree
    const char* env = std::getenv("TASKBAR_ROOT");
    if (env) {
        EXPECT_EQ(root, env);
    }
    EXPECT_TRUE(std::filesystem::exists(root + "/lib/icons.ttf"));

    // Network images and app symbols: valid symbol bitmaps within the bar's
    // buffers.
    struct Image {
        const char* path;
        std::size_t cap;
    } images[] = {{"/etc/netview/state-nocarrier", 1100}, {"/etc/netview/state-noip", 1100},
                  {"/etc/netview/state-noroute", 1100},   {"/etc/netview/state-online", 1100},
                  {"/etc/netview/mark-filtered", 640},    {"/etc/netview/mark-faked", 640},
                  {"/etc/netview/mark-none", 640},        {"/etc/netview/sys-faking", 640},
                  {"/etc/netview/tile-fake", 1100},       {"/etc/netview/tile-net", 1100},
                  {"/etc/netview/tile-hide", 1100},       {"/etc/netview/tile-dark", 1100},
                  {"/etc/netview/tile-power", 1100},      {"/etc/netview/tile-tile", 1100},
                  {"/apps/launcher.apb/symbol", 4108},    {"/apps/files.apb/symbol", 4108},
                  {"/apps/terminal.apb/symbol", 4108},    {"/apps/editor.apb/symbol", 4108},
                  {"/apps/browser.apb/symbol", 4108}};
    std::vector<std::string> seen;
    for (const Image& im : images) {
        std::string b = file_text(root + im.path);
        expect_symbol(b, im.cap, im.path);
        seen.push_back(b);
    }
    for (std::size_t i = 0; i < seen.size(); ++i)
        for (std::size_t j = i + 1; j < seen.size(); ++j)
            EXPECT_NE(seen[i], seen[j]) << images[i].path << " " << images[j].path;
    for (const char* app : {"files", "terminal", "editor", "browser"})
        EXPECT_TRUE(std::filesystem::exists(root + "/apps/" + app + ".apb/start")) << app;

    // Every key of the bar's catalogue has an English text.
    lx::set_root(root.c_str());
    ASSERT_GT(i18n::init(), 0);
    const char* keys[] = {"taskbar.title",
                          "taskbar.start",
                          "taskbar.taskview",
                          "taskbar.chevron",
                          "taskbar.quick",
                          "taskbar.notifications",
                          "taskbar.battery",
                          "taskbar.no_battery",
                          "taskbar.no_network",
                          "taskbar.remote",
                          "taskbar.remote_toast",
                          "taskbar.context",
                          "taskbar.pinctx",
                          "taskbar.tip.nocarrier",
                          "taskbar.tip.noip",
                          "taskbar.tip.noroute",
                          "taskbar.tip.online",
                          "taskbar.tip.faking",
                          "taskbar.tip.fb_always",
                          "taskbar.tip.fb_offline",
                          "taskbar.tip.filtered",
                          "taskbar.tip.faked",
                          "taskbar.tip.none",
                          "cal.days",
                          "cal.months",
                          "cal.today",
                          "qs.net",
                          "qs.dark",
                          "qs.power",
                          "qs.tile",
                          "qs.dnd",
                          "qs.media",
                          "qs.nomedia",
                          "qs.na",
                          "qs.prof.save",
                          "qs.prof.mid",
                          "qs.prof.max",
                          "qs.nobattery",
                          "qs.taskmgr",
                          "qs.settings",
                          "tray.net",
                          "tray.sound",
                          "tray.mic.use",
                          "tray.mic.muted",
                          "tray.nonet",
                          "tray.nosound",
                          "tray.mute",
                          "tray.unmute",
                          "tray.more",
                          "tray.none",
                          "tray.options",
                          "tray.up",
                          "tray.hide",
                          "tray.back"};
    for (const char* k : keys)
        EXPECT_NE(k, i18n::tr(k)) << k;
    // Menus hold their entries line by line; lists their fields by '|'.
    auto count = [](const char* s, char c) { return std::count(s, s + std::strlen(s), c); };
    EXPECT_EQ(2, count(i18n::tr("taskbar.context"), '\n'));
    EXPECT_EQ(0, count(i18n::tr("taskbar.pinctx"), '\n'));
    // The entries say what choosing them does: another instance, minimise,
    // a trace line only; the pin's starts its app again.
    EXPECT_STREQ("Open new window\nMinimise\nWrite trace line", i18n::tr("taskbar.context"));
    EXPECT_STREQ("Open new window", i18n::tr("taskbar.pinctx"));
    // The popup's microphone line is this text, a space and the users
    // count: it reads right with any count, 0 and 1 too.
    EXPECT_STREQ("Programs using the microphone:", i18n::tr("tray.mic.use"));
    EXPECT_EQ(6, count(i18n::tr("cal.days"), '|'));
    EXPECT_EQ(11, count(i18n::tr("cal.months"), '|'));

    // The bar's settings file holds only keys the bar knows.
    const char* known[] = {"edge",          "height",        "width",       "autohide",      "ontop",
                           "align",         "labels",        "clock_date",  "clock_weekday", "clock_lines",
                           "clock_seconds", "tray_language", "clock_year4", "clock_12h",     "hide_missing",
                           "taskview",      "tray_chevron",  "tray_group",  "tray_demo",     "tray_demochg",
                           "badges",        "pins"};
    std::istringstream conf(file_text(root + "/etc/taskbar.conf"));
    int settings = 0;
    for (std::string line; std::getline(conf, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::string key = line.substr(0, line.find('='));
        EXPECT_NE(std::end(known), std::find(std::begin(known), std::end(known), key)) << line;
        ++settings;
    }
    EXPECT_GT(settings, 10);
    std::string items = file_text(root + "/etc/tray.items");
    EXPECT_LE(items.size(), 1023u);
    EXPECT_NE(std::string::npos, items.find("mail|7|New mail\n"));
}

} // namespace

// The end-to-end root is the machine of the bar's worked examples: no bar
// settings, the default theme, apps with start files and symbols, the
// fonts and the catalogue. Each test gets a private copy that the stand-in
// and the runtime both use, and that goes away with the test.
TEST(E2eRoot, PrivateCopyOfTheExamplesMachine) {
    std::string dir;
    {
        testsupport::E2eRoot root;
        ASSERT_TRUE(root.make("machine"));
        dir = root.dir();
        EXPECT_EQ(dir, host::root());
        EXPECT_EQ(dir, lx::root());
        for (const char* absent : {"/etc/taskbar.conf", "/etc/theme.conf", "/etc/time.conf",
                                   "/etc/tray.items", "/etc/uitrace", "/etc/schemas"})
            EXPECT_FALSE(root.exists(absent)) << absent;
        EXPECT_TRUE(root.exists("/etc/shapes/rounded")); // the demo's, for a theme file to name
        EXPECT_TRUE(std::filesystem::is_directory(dir + "/etc"));
        for (const char* app : {"editor", "files", "mail", "alpha", "beta", "gamma"})
            EXPECT_TRUE(root.exists(std::string("/apps/") + app + ".apb/start")) << app;
        for (const char* app : {"launcher", "editor", "files", "mail", "alpha", "beta", "gamma"}) {
            const std::string path = std::string("/apps/") + app + ".apb/symbol";
            expect_symbol(root.get(path), 4108, path);
        }
        EXPECT_TRUE(root.exists("/lib/icons.ttf"));
        EXPECT_TRUE(std::filesystem::is_symlink(dir + "/lib/icons.ttf")); // linked, never copied
        if (std::filesystem::exists(std::string(TEST_DEMO_ROOT) + "/lib/sans.ttf")) {
            EXPECT_TRUE(root.exists("/lib/sans.ttf")); // the demo root's fonts
        }
        EXPECT_TRUE(root.exists("/etc/netview/state-online"));
        ASSERT_GT(i18n::init(), 0);
        EXPECT_STREQ("Start", i18n::tr("taskbar.start"));

        // A scenario's set-up writes into the copy, never into the shared root.
        run("write-file /etc/taskbar.conf edge=top\n");
        EXPECT_EQ("edge=top\n", root.get("/etc/taskbar.conf"));
        EXPECT_FALSE(std::filesystem::exists(testsupport::e2e_root() + "/etc/taskbar.conf"));
        // Starting an app opens its window, as the bar's clicks expect.
        const char* path = "/apps/alpha.apb/start";
        ASSERT_GT(kcall::call(kabi::SYS_SPAWN, kcall::ptr(path), 0, 0), 0);
        EXPECT_NE(nullptr, find_app(window_list(), "alpha"));
        host::programs::clear();
    }
    EXPECT_FALSE(std::filesystem::exists(dir));
    EXPECT_EQ(std::string(TEST_DEMO_ROOT), host::root());
}
