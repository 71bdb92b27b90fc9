// The live display. Its X tests run it under a private X server (Xvfb) and
// send input through that server (xdotool), as a person's desktop would;
// they skip, saying why, when Xvfb, xdotool or libX11 is missing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../support/png_read.h"
#include "../support/temp_root.h"
#include "abi/calls.h"
#include "host/host.h"
#include "host/live.h"
#include "host/png.h"
#include "host/screen.h"
#include "host/services.h"
#include "host/wserver.h"
#include "live_x.h"
#include "runtime/kcall.h"
#include "sys/wm.h"

namespace {

namespace live = host::live;
namespace ws = host::wserver;

TEST(Live, ThePictureKeepsTheScreensAspectAndThePointerMapsBack) {
    struct {
        int sw, sh, ww, wh;
        live::Rect want;
    } fits[] = {
        {640, 400, 640, 400, {0, 0, 640, 400}},   // one to one
        {640, 400, 320, 400, {0, 100, 320, 200}}, // narrower: bars above and below
        {640, 400, 640, 200, {160, 0, 320, 200}}, // flatter: bars left and right
        {1920, 1080, 1000, 1000, {0, 218, 1000, 563}},
        {640, 400, 1280, 800, {0, 0, 1280, 800}}, // larger: scaled up
        {640, 400, 0, 10, {0, 0, 0, 0}},          // nothing to show in
    };
    for (const auto& c : fits) {
        live::Rect r = live::fit(c.sw, c.sh, c.ww, c.wh);
        EXPECT_EQ(c.want.x, r.x) << c.ww << "x" << c.wh;
        EXPECT_EQ(c.want.y, r.y) << c.ww << "x" << c.wh;
        EXPECT_EQ(c.want.w, r.w) << c.ww << "x" << c.wh;
        EXPECT_EQ(c.want.h, r.h) << c.ww << "x" << c.wh;
    }
    struct {
        int wx, wy, x, y;
    } points[] = {
        {0, 100, 0, 0},       {319, 299, 638, 398}, {160, 200, 320, 200},
        {-5, 50, 0, 0},       {400, 500, 638, 398}, // outside the picture: its edge
        {161, 201, 322, 202},
    };
    const live::Rect pic{0, 100, 320, 200};
    for (const auto& p : points) {
        int x, y;
        live::to_screen(pic, 640, 400, p.wx, p.wy, &x, &y);
        EXPECT_EQ(p.x, x) << p.wx << "," << p.wy;
        EXPECT_EQ(p.y, y) << p.wx << "," << p.wy;
    }
    // The window never scales the screen: where the display lacks room, the
    // screen is cut to the room (open() makes it that size).
    struct {
        int sw, sh, aw, ah, w, h;
    } sizes[] = {
        {640, 400, 1216, 960, 640, 400},      // fits: never scaled up
        {1920, 1080, 1856, 1016, 1856, 1016}, // a full-HD screen on a full-HD desktop
        {1920, 1080, 2000, 1016, 1920, 1016}, // one side fits
        {640, 400, 0, -5, 1, 1},              // no room at all
    };
    for (const auto& c : sizes) {
        int w, h;
        live::first_size(c.sw, c.sh, c.aw, c.ah, &w, &h);
        EXPECT_EQ(c.w, w) << c.sw << "x" << c.sh << " in " << c.aw << "x" << c.ah;
        EXPECT_EQ(c.h, h) << c.sw << "x" << c.sh << " in " << c.aw << "x" << c.ah;
    }
}

// Ctrl+Alt with a key in the live window: the system's hot keys.
TEST(Live, CtrlAltWithALetterDigitOrSpaceIsTheSystemsHotKey) {
    struct {
        int sym;
        bool shift;
        int key;
    } keys[] = {
        {'a', false, 'a'},
        {'t', false, 't'},
        {'s', true, 'S'},
        {'7', false, '7'},
        {' ', false, int(host::hotkey::START_MENU)},
        {'\t', false, live::NO_HOTKEY},
        {'-', false, live::NO_HOTKEY},
        {'A', false, live::NO_HOTKEY}, // SDL's keycodes are lower case
    };
    for (const auto& k : keys)
        EXPECT_EQ(k.key, live::hotkey_of(k.sym, k.shift)) << k.sym;
}

// The taskbar program with the live display asked for and nowhere to show it.
TEST(Live, WithoutADisplayItSaysSoInOneLineAndExits1) {
    testsupport::TempRoot dir;
    ASSERT_TRUE(dir.make("live-nodisplay"));
    std::string cmd = "cd '" + dir.dir() +
                      "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER TASKBAR_LIVE=1 '" +
                      TEST_BINARY_DIR + "/taskbar' 2>err.txt";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(1, WEXITSTATUS(status));
    std::string err = dir.get("/err.txt");
    EXPECT_EQ(1, std::count(err.begin(), err.end(), '\n')) << err;
    EXPECT_NE(std::string::npos, err.find("display")) << err;
}

#ifdef HAVE_X11

using namespace livetest;

std::uint64_t own_window(int x, int y, int w, int h) {
    std::int64_t id =
        kcall::call(wm::SYS_WINDOW_CREATE, wm::pack(x, y), wm::pack(w, h), kcall::ptr("live"), 0, 0);
    EXPECT_GT(id, 0);
    // Above whatever other tests left, and the one that gets the keys.
    wm::set_attr(std::uint64_t(id), wm::ATTR_LAYER, kabi::LAYER_HIGHEST);
    wm::window_request(std::uint64_t(wm::query(std::uint64_t(id), wm::Q_GLOBAL_ID)), wm::REQ_RAISE);
    return std::uint64_t(id);
}

void blit(std::uint64_t id, int w, int h, std::uint32_t (*colour)(int x, int y)) {
    std::vector<std::uint32_t> px(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[std::size_t(y) * std::size_t(w) + std::size_t(x)] = colour(x, y);
    ASSERT_EQ(0, kcall::call(kabi::SYS_WINDOW_BLIT, id, wm::pack(0, 0), wm::pack(w, h), kcall::ptr(px.data()),
                             std::uint64_t(w)));
}

wm::InputEvent ev(std::uint64_t type, std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    return {type, wm::event_payload(a, b, c)};
}

TEST_F(LiveX, PointerAndKeysThroughTheXServerReachTheWindowAndItShowsTheScreenshot) {
    // A framed window of ours with a pattern no scaling would keep, and a
    // window of another program beside it.
    const int WX = 100, WY = 80, W = 200, H = 120;
    std::uint64_t id = own_window(WX, WY, W, H);
    blit(id, W, H,
         [](int x, int y) { return std::uint32_t((x * 5 & 0xFF) << 16 | (y * 2) << 8 | ((x ^ y) & 0xFF)); });
    ws::Other other;
    other.app = "editor";
    other.x = 380;
    other.y = 200;
    other.w = 150;
    other.h = 100;
    other.colour = 0xe0e0d0;
    std::uint64_t other_gid = ws::open_other(other);
    ASSERT_NE(0u, other_gid);

    ASSERT_TRUE(live::open());
    unsigned long win = window_id();
    ASSERT_NE(0u, win);
    XWindowAttributes wa{};
    XGetWindowAttributes(x_, win, &wa);
    EXPECT_EQ(SCREEN_W, wa.width); // it fits: one to one
    EXPECT_EQ(SCREEN_H, wa.height);
    testsupport::TempRoot dir;
    ASSERT_TRUE(dir.make("live-x"));
    bool same = false;
    shows_screenshot(win, dir.dir() + "/before.png", &same);
    EXPECT_TRUE(same) << "the window does not show the screenshot";

    // A key for é, made before the input so that the keyboard map holds
    // still while it is typed.
    int min_code = 0, max_code = 0, per = 0;
    XDisplayKeycodes(x_, &min_code, &max_code);
    KeySym* map = XGetKeyboardMapping(x_, KeyCode(min_code), max_code - min_code + 1, &per);
    int spare = 0;
    for (int c = max_code; c >= min_code && !spare; --c) {
        bool empty = true;
        for (int i = 0; i < per; ++i)
            empty = empty && map[(c - min_code) * per + i] == NoSymbol;
        if (empty) spare = c;
    }
    XFree(map);
    ASSERT_NE(0, spare);
    KeySym eacute = XStringToKeysym("eacute");
    XChangeKeyboardMapping(x_, spare, 1, &eacute, 1);
    XSync(x_, False);
    live::pump(100 * 1000000);

    // Pointer and keys as a person's desktop sends them. (150, 110) on the
    // screen is client (48, 8) of our framed window.
    const int PX = 150, PY = 110, CX = PX - WX - ws::CLIENT_X, CY = PY - WY - ws::CLIENT_Y;
    const std::string w = std::to_string(win);
    xdotool("windowfocus --sync " + w + " mousemove --sync --window " + w + " " + std::to_string(PX) + " " +
            std::to_string(PY) +
            " click 1 keydown shift click 3 keyup shift click 4 click 5"
            " key ctrl+a Up ctrl+Right shift+Delete Prior F1 F6 alt+F9 shift+Tab Tab Return BackSpace Escape"
            " type 'h\xc3\xa9!'");
    const std::string keys = "\x01"
                             "\x1b[A"
                             "\x1b[1;5C"
                             "\x1b[3;2~"
                             "\x1b[5~"
                             "\x1b[11~"
                             "\x1b[17~"
                             "\x1b[20;3~"
                             "\x1b[Z"
                             "\t\r\x7f\x1b"
                             "h\xc3\xa9!";
    std::vector<wm::InputEvent> pointer, motions;
    std::string got;
    auto t0 = std::chrono::steady_clock::now();
    while (got.size() < keys.size() && ms_since(t0) < WAIT_MS) {
        live::pump(20 * 1000000);
        wm::InputEvent e{};
        while (kcall::call(wm::SYS_WINDOW_POLL_EVENT, id, kcall::ptr(&e)) == 1) {
            if (e.type == wm::EV_KEY)
                got += char(wm::event_a(e));
            else if (e.type == wm::EV_MOTION)
                motions.push_back(e);
            else
                pointer.push_back(e);
        }
    }
    EXPECT_EQ(keys, got);
    std::vector<wm::InputEvent> want = {
        ev(wm::EV_PRESS, CX, CY, wm::PTR_PRIMARY),
        ev(wm::EV_RELEASE, CX, CY, 0),
        ev(wm::EV_PRESS, CX, CY, wm::PTR_SECONDARY | wm::PTR_SHIFT),
        ev(wm::EV_RELEASE, CX, CY, 0),
        ev(wm::EV_WHEEL, CX, CY, 1),
        ev(wm::EV_WHEEL, CX, CY, 0xFFFF), // one notch down
    };
    EXPECT_EQ(want, pointer);
    ASSERT_FALSE(motions.empty());
    EXPECT_EQ(ev(wm::EV_MOTION, CX, CY, 0), motions.back());
    EXPECT_EQ(PX, host::screen::pointer_x());
    EXPECT_EQ(PY, host::screen::pointer_y());

    // A blit shows at once: the window follows it.
    blit(id, W, H, [](int x, int y) { return std::uint32_t(x < 100 ? 0xc03020 : 0x2030c0 + y); });
    shows_screenshot(win, dir.dir() + "/after.png", &same);
    EXPECT_TRUE(same) << "the window did not follow the blit";
    ws::close_other(other_gid);
}

TEST_F(LiveX, AResizedWindowKeepsTheAspectAndThePointerFindsTheSamePlace) {
    // A red window of ours over the bottom-right quarter of the screen.
    std::uint64_t id = own_window(SCREEN_W / 2, SCREEN_H / 2, SCREEN_W / 2, SCREEN_H / 2);
    wm::set_attr(id, wm::ATTR_FRAME, 0);
    blit(id, SCREEN_W / 2, SCREEN_H / 2, [](int, int) { return 0xd02020u; });
    ASSERT_TRUE(live::open());
    unsigned long win = window_id();
    ASSERT_NE(0u, win);
    // Half as wide: the picture is 320 x 200, with bars of 100 above and below.
    xdotool("windowsize --sync " + std::to_string(win) + " 320 400");
    std::vector<std::uint32_t> px;
    auto t0 = std::chrono::steady_clock::now();
    auto at = [&](int x, int y) { return px[std::size_t(y) * 320 + std::size_t(x)]; };
    do {
        live::pump(20 * 1000000);
        px = grab(win, 320, 400);
    } while ((px.size() != 320 * 400 || at(240, 250) != 0xd02020u) && ms_since(t0) < WAIT_MS);
    ASSERT_EQ(320u * 400u, px.size());
    EXPECT_EQ(0u, at(160, 50));                    // the bar above
    EXPECT_EQ(0u, at(160, 350));                   // and below
    EXPECT_EQ(host::screen::DESKTOP, at(80, 150)); // the desktop, top left
    EXPECT_EQ(0xd02020u, at(240, 250));            // our window, bottom right
    EXPECT_EQ(host::screen::DESKTOP, at(150, 150));

    // Window point (240, 250) is screen point (480, 300): client (160, 100).
    xdotool("mousemove --sync --window " + std::to_string(win) + " 240 250");
    std::vector<wm::InputEvent> got;
    t0 = std::chrono::steady_clock::now();
    while (got.empty() && ms_since(t0) < WAIT_MS) {
        live::pump(20 * 1000000);
        wm::InputEvent e{};
        while (kcall::call(wm::SYS_WINDOW_POLL_EVENT, id, kcall::ptr(&e)) == 1)
            got.push_back(e);
    }
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(ev(wm::EV_MOTION, 160, 100, 0), got.back());
    EXPECT_EQ(480, host::screen::pointer_x());
    EXPECT_EQ(300, host::screen::pointer_y());
}

// A frame that comes on the heels of the last one waits for the display's
// pace. The window server is a process of its own: a program blocked in a
// slow disk's sync does not hold that frame back, and the window shows it
// during the sync, not after (a watcher of its own reads the X window).
TEST_F(LiveX, AFrameHeldForTheDisplaysPaceShowsWhileTheProgramWaitsForItsDisk) {
    constexpr int W = 200, H = 120;
    constexpr long SYNC_MS = 500, LOOK_EVERY_MS = 5;
    constexpr std::uint32_t FIRST = 0x20a040, AGAIN = 0x20a041, HELD = 0x2040c0;
    const std::uint64_t id = own_window(100, 80, W, H);
    wm::set_attr(id, wm::ATTR_FRAME, 0);
    blit(id, W, H, [](int, int) { return FIRST; });
    ASSERT_TRUE(live::open());
    const unsigned long win = window_id();
    ASSERT_NE(0u, win);
    testsupport::TempRoot dir;
    ASSERT_TRUE(dir.make("live-held"));
    bool same = false;
    shows_screenshot(win, dir.dir() + "/first.png", &same);
    ASSERT_TRUE(same);
    // The watcher: when the window's middle first shows the held colour.
    int seen[2];
    ASSERT_EQ(0, ::pipe(seen));
    const pid_t watcher = ::fork();
    ASSERT_GE(watcher, 0);
    if (watcher == 0) {
        ::close(seen[0]);
        Display* x = XOpenDisplay(display_.c_str());
        std::int64_t at = -1;
        const auto t0 = std::chrono::steady_clock::now();
        while (x && ms_since(t0) < WAIT_MS) {
            XImage* img = XGetImage(x, win, 100 + W / 2, 80 + H / 2, 1, 1, AllPlanes, ZPixmap);
            const bool held = img && (std::uint32_t(XGetPixel(img, 0, 0)) & 0xFFFFFF) == HELD;
            if (img) XDestroyImage(img);
            if (held) {
                at = std::chrono::steady_clock::now().time_since_epoch().count();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(LOOK_EVERY_MS));
        }
        (void)!::write(seen[1], &at, sizeof at);
        ::_exit(0);
    }
    ::close(seen[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the watcher looks
    // Two changes at once: the first shows at once, the second waits for
    // the display's pace; then the program's slow sync.
    blit(id, W, H, [](int, int) { return AGAIN; });
    blit(id, W, H, [](int, int) { return HELD; });
    host::set_disk_sync_ms(SYNC_MS);
    const auto sync_began = std::chrono::steady_clock::now();
    host::machine_disk_sync();
    const auto sync_ended = std::chrono::steady_clock::now();
    host::set_disk_sync_ms(0);
    // Afterwards the window is served as the program sleeps, till the watcher tells.
    std::int64_t at = -1;
    pollfd p{seen[0], POLLIN, 0};
    const auto t0 = std::chrono::steady_clock::now();
    while (::poll(&p, 1, 0) == 0 && ms_since(t0) < WAIT_MS)
        live::pump(20 * 1000000);
    ASSERT_EQ(ssize_t(sizeof at), ::read(seen[0], &at, sizeof at));
    ::close(seen[0]);
    ::waitpid(watcher, nullptr, 0);
    ASSERT_GE(at, 0) << "the window never showed the held frame";
    EXPECT_GE(ms_since(sync_began), SYNC_MS) << "the slow disk's wait was cut short";
    const std::int64_t shown_ms = (at - sync_began.time_since_epoch().count()) / 1000000,
                       ended_ms =
                           std::chrono::duration_cast<std::chrono::milliseconds>(sync_ended - sync_began)
                               .count();
    std::printf("held frame shown %lld ms into a %lld ms sync\n", static_cast<long long>(shown_ms),
                static_cast<long long>(ended_ms));
    EXPECT_LT(shown_ms, ended_ms) << "the held frame waited for the program's sync";
}

// SDL wakes its wait with a message sent on a second connection to the
// window it waited for; the window's close button is such a wake, and the
// window is destroyed at once, so the server may take the destroy first
// and fail the message as BadWindow. Xlib's error handler is the process's,
// so an error of that kind on any connection shows whether it would end
// the run: with the live display up, and after it closed (SDL closes its
// connections then, with the handler it found at its start).
TEST_F(LiveX, AMessageToAWindowAlreadyGoneDoesNotEndTheRun) {
    ASSERT_TRUE(live::open());
    const unsigned long win = window_id();
    ASSERT_NE(0u, win);
    const Window gone = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(x_, gone);
    auto message_to_gone = [&] {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = gone;
        e.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        XSendEvent(x_, gone, False, NoEventMask, &e);
        XSync(x_, False);
    };
    message_to_gone();
    live::pump(20 * 1000000);
    live::close();
    message_to_gone();
    EXPECT_FALSE(live::is_open());
}

TEST_F(LiveX, TheTaskbarRunsOnTheRealClockUntilItsWindowIsClosed) {
    testsupport::TempRoot dir;
    ASSERT_TRUE(dir.make("live-run"));
    dir.put("/live.scenario", "screen 320 200\n"
                              "window editor 20 20 100 80 colour=e0e0d0 Notes\n"
                              "at 300ms screenshot live.png\n");
    auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = start_live(dir.dir(), false);
    ASSERT_GT(pid, 0);
    unsigned long win = window_id();
    int status = 0;
    bool ended = false;
    if (win) {
        // The screenshot comes 300 ms after the start on the real clock, and
        // the run goes on after its timeline until the window closes.
        while (!dir.exists("/live.png") && ms_since(t0) < WAIT_MS)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GE(ms_since(t0), 300);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(0, waitpid(pid, &status, WNOHANG)) << "the run ended by itself";
        close_window(x_, win);
        while (!(ended = waitpid(pid, &status, WNOHANG) == pid) && ms_since(t0) < 2 * WAIT_MS)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_NE(0u, win) << "no live window";
    ASSERT_TRUE(ended) << "closing the window did not end the run";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ending(status, dir);
    std::vector<std::uint32_t> px;
    int w, h;
    ASSERT_TRUE(testsupport::read_png(dir.dir() + "/live.png", &px, &w, &h));
    EXPECT_EQ(0xe0e0d0u, px[std::size_t(60) * std::size_t(w) + 60]);
}

// The real program, live, with its trace on: a click on the task button of
// the window below raises it, a click on the clock opens the calendar (and
// a 0-ms click outside shuts it) and one on the start button starts the
// launcher.
TEST_F(LiveX, ClicksOnTheLiveWindowRaiseATaskStartTheLauncherAndOpenTheCalendar) {
    testsupport::TempRoot dir;
    ASSERT_TRUE(dir.make("live-clicks"));
    dir.put("/live.scenario", "screen 1024 600\n"
                              "scale 1\n"
                              "window mail 20 20 200 150 colour=e0e0d0 Notes\n"
                              "window browser 120 60 200 150 colour=3060a0 News\n");
    const pid_t pid = start_live(dir.dir(), true,
                                 {{"TASKBAR_REQUEST_LOG", "requests.log"}, {"TASKBAR_HOST_LOG", "host.log"}});
    ASSERT_GT(pid, 0);
    Reaper reaper{pid};
    const unsigned long win = window_id();
    ASSERT_NE(0u, win) << "no live window";
    const std::string trace = dir.dir() + "/trace.txt";
    const std::string steht = wait_line(trace, {"taskbar: STEHT "}),
                      notes = wait_line(trace, {"taskbar: btn i=", " t=Notes"}),
                      clock = wait_line(trace, {"taskbar: field clock "}),
                      start = wait_line(trace, {"taskbar: start x="});
    ASSERT_FALSE(steht.empty());
    const long bx = field_of(steht, "x"), by = field_of(steht, "y");

    // Where the windows overlap the browser is on top; the mail window's button raises it.
    auto overlap = [&] {
        const std::vector<std::uint32_t> px = grab(win, RUN_W, RUN_H);
        return px.empty() ? 0u : px[std::size_t(120) * RUN_W + 170];
    };
    auto t0 = std::chrono::steady_clock::now();
    while (overlap() != 0x3060a0u && ms_since(t0) < WAIT_MS)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(0x3060a0u, overlap());
    xdotool("windowfocus --sync " + std::to_string(win));
    click_on(notes, bx, by, win, x_);
    std::ostringstream raise;
    raise << "request id=0x" << std::hex << field_of(notes, "id") << " op=2 = 0";
    EXPECT_NE("", wait_line(dir.dir() + "/requests.log", {raise.str()})) << notes;
    t0 = std::chrono::steady_clock::now();
    while (overlap() != 0xe0e0d0u && ms_since(t0) < WAIT_MS)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(0xe0e0d0u, overlap()) << "the mail window was not raised";

    click_on(start, bx, by, win, x_);
    EXPECT_NE("", wait_line(dir.dir() + "/host.log", {"start pid=", " path=/bin/launcher "}));
    EXPECT_NE("", wait_line(trace, {"taskbar: launcher pid="}));

    click_on(clock, bx, by, win, x_);
    EXPECT_NE("", wait_line(trace, {"calpop: open today="}));
    // A press and release sent at once (one batch of X input) on the desktop,
    // left of the calendar and right of the windows, is a press outside.
    click_at(RUN_W / 2, RUN_H / 2, win, x_, "mousedown 1 mouseup 1");
    EXPECT_NE("", wait_line(trace, {"calpop: shut outside"}));

    close_window(x_, win);
    int status = 0;
    bool ended = false;
    t0 = std::chrono::steady_clock::now();
    while (!(ended = waitpid(pid, &status, WNOHANG) == pid) && ms_since(t0) < WAIT_MS)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(ended) << "closing the window did not end the run";
    reaper.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ending(status, dir);
}

// Ctrl+Alt+A pressed in the live window opens quick settings as the
// system's hot key "a" does; the display has no room for the scenario's
// full-HD screen, so the screen is made the window's size and shown pixel
// for pixel (build/live-1to1.png is the window as the X server shows it).
TEST_F(LiveX, CtrlAltAOpensQuickSettingsAndTheScreenIsShownOneToOne) {
    testsupport::TempRoot dir;
    ASSERT_TRUE(dir.make("live-hotkey"));
    dir.put("/live.scenario", "screen 1920 1080\n"
                              "scale 1\n"
                              "window editor 160 140 720 480 colour=e0e0d0 Notes - editor\n");
    // The popups trace their opening only with the trace marker, which goes
    // into a private copy of the demo root, never into the shared one.
    const std::string root = dir.dir() + "/root";
    std::error_code ec;
    std::filesystem::copy(
        TEST_DEMO_ROOT, root,
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, ec);
    ASSERT_FALSE(ec) << ec.message();
    std::ofstream(root + "/etc/uitrace") << "1\n";
    const pid_t pid = start_live(dir.dir(), true, {{"TASKBAR_ROOT", root}});
    ASSERT_GT(pid, 0);
    Reaper reaper{pid};
    const unsigned long win = window_id();
    ASSERT_NE(0u, win) << "no live window";
    const std::string trace = dir.dir() + "/trace.txt";
    const std::string steht = wait_line(trace, {"taskbar: STEHT "});
    ASSERT_FALSE(steht.empty());
    // The room of the display less the allowance for a desktop's frame.
    const int room_w = XVFB_W - 64, room_h = XVFB_H - 64;
    XWindowAttributes wa{};
    XGetWindowAttributes(x_, win, &wa);
    EXPECT_EQ(room_w, wa.width);
    EXPECT_EQ(room_h, wa.height);
    EXPECT_EQ(room_h, field_of(steht, "y") + field_of(steht, "h")); // the bar stands on the screen's bottom

    xdotool("windowfocus --sync " + std::to_string(win) + " key ctrl+alt+a");
    const std::string open = wait_line(trace, {"qs: open "});
    ASSERT_FALSE(open.empty()) << "Ctrl+Alt+A did not open quick settings";

    // The panel shows in the window, at its own place: one to one.
    const long px = field_of(open, "x") + field_of(open, "w") / 2, py = field_of(open, "y") + 8;
    std::vector<std::uint32_t> shot;
    auto t0 = std::chrono::steady_clock::now();
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        shot = grab(win, room_w, room_h);
    } while (!shot.empty() && shot[std::size_t(py) * room_w + std::size_t(px)] == host::screen::DESKTOP &&
             ms_since(t0) < WAIT_MS);
    ASSERT_EQ(std::size_t(room_w) * room_h, shot.size());
    EXPECT_NE(host::screen::DESKTOP, shot[std::size_t(py) * room_w + std::size_t(px)]);
    EXPECT_EQ(0xe0e0d0u, shot[std::size_t(300) * room_w + 300]); // the editor's face, unblended
    std::ifstream f(trace);
    const std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::string::npos, all.find("qs: keyd=")) << "the key was typed as well";
    const std::string png = std::string(TEST_BINARY_DIR) + "/live-1to1.png";
    EXPECT_TRUE(host::png::write(png.c_str(), shot.data(), room_w, room_h, room_w));
    close_window(x_, win);
}

#endif

} // namespace
