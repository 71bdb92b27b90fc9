// What the live display's X tests share: a private X server (Xvfb) per
// test with input through it (xdotool), the real program started live on
// it with its trace on, and the waits on what it shows and traces. The
// tests skip, saying why, when Xvfb or xdotool is missing; without libX11
// they are not built.
#pragma once
#ifdef HAVE_X11
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../support/png_read.h"
#include "../support/temp_root.h"
#include "host/host.h"
#include "host/live.h"
#include "host/screen.h"
#include "host/wserver.h"
#include "runtime/kcall.h"
#include "sys/wm.h"

namespace livetest {

namespace live = host::live;
namespace ws = host::wserver;

inline bool on_path(const char* tool) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    std::size_t at = 0;
    while (at <= dirs.size()) {
        std::size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        std::string f = dirs.substr(at, end - at) + "/" + tool;
        if (access(f.c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

// What a shell command printed, its last newline cut.
inline std::string output_of(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p))
        out += buf;
    pclose(p);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

inline std::int64_t ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t)
        .count();
}

inline constexpr int XVFB_W = 1280, XVFB_H = 1024;
inline constexpr int SCREEN_W = 640, SCREEN_H = 400;
// The longest wait for the X server, the window, the program or what they
// show: a guard against a hang only, far above what a sanitized run on two
// loaded cores needs, since every wait ends as soon as what it waits for comes.
inline constexpr int WAIT_MS = 60000;
// The same bound on an xdotool command (whose --sync waits as well).
inline const std::string XDOTOOL = "timeout " + std::to_string(WAIT_MS / 1000) + " xdotool ";

// Each test gets its own X server on a free display, and leaves the
// environment and the stand-in's screen as it found them.
class LiveX : public testing::Test {
  protected:
    void SetUp() override {
        if (!on_path("Xvfb") || !on_path("xdotool"))
            GTEST_SKIP() << "Xvfb and xdotool are needed to test the live display "
                            "(Debian xvfb and xdotool; scripts/setup installs them)";
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
            const char* s = std::getenv(v);
            saved_.push_back({v, s ? std::string(s) : std::string(), s != nullptr});
        }
        old_w_ = host::screen::width();
        old_h_ = host::screen::height();
        ASSERT_TRUE(start_xvfb());
        setenv("DISPLAY", display_.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        x_ = XOpenDisplay(display_.c_str());
        ASSERT_NE(nullptr, x_);
        host::screen::set_size(SCREEN_W, SCREEN_H);
        for (std::uint64_t id : ws::own_windows()) // what earlier tests left
            kcall::call(wm::SYS_WINDOW_DESTROY, id);
    }

    void TearDown() override {
        live::close();
        for (std::uint64_t id : ws::own_windows())
            kcall::call(wm::SYS_WINDOW_DESTROY, id);
        if (x_) XCloseDisplay(x_);
        if (xvfb_ > 0) {
            kill(xvfb_, SIGTERM);
            waitpid(xvfb_, nullptr, 0);
        }
        for (const auto& s : saved_) {
            if (s.set)
                setenv(s.name, s.value.c_str(), 1);
            else
                unsetenv(s.name);
        }
        if (old_w_) host::screen::set_size(old_w_, old_h_);
    }

    bool start_xvfb() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        xvfb_ = fork();
        if (xvfb_ == 0) {
            close(fds[0]);
            int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            std::string fd = std::to_string(fds[1]),
                        size = std::to_string(XVFB_W) + "x" + std::to_string(XVFB_H) + "x24";
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size.c_str(), "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The server writes its display number when it is ready.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (poll(&p, 1, WAIT_MS) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) return false;
        display_ = ":" + number;
        return true;
    }

    // The live window's X id, once the server shows it.
    unsigned long window_id() {
        std::string id = output_of(XDOTOOL + "search --sync --name '^" + std::string(live::TITLE) + "$'");
        return std::strtoul(id.c_str(), nullptr, 10);
    }

    void xdotool(const std::string& args) { ASSERT_EQ(0, std::system((XDOTOOL + args).c_str())) << args; }

    // The window's pixels as the X server has them, 0x00RRGGBB: its w x h
    // pixels from (x0, y0), row by row.
    std::vector<std::uint32_t> grab(unsigned long win, int w, int h, int x0 = 0, int y0 = 0) {
        std::vector<std::uint32_t> px;
        XSync(x_, False);
        XImage* img = XGetImage(x_, win, x0, y0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        if (!img) return px;
        px.reserve(std::size_t(w) * std::size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px.push_back(std::uint32_t(XGetPixel(img, x, y)) & 0xFFFFFF);
        XDestroyImage(img);
        return px;
    }

    // Pumps the live display until the window shows what the stand-in's own
    // screenshot shows (or the time is up); the screenshot, read back.
    std::vector<std::uint32_t> shows_screenshot(unsigned long win, const std::string& png, bool* same) {
        EXPECT_TRUE(host::screenshot(png.c_str()));
        std::vector<std::uint32_t> shot;
        int w = 0, h = 0;
        EXPECT_TRUE(testsupport::read_png(png, &shot, &w, &h));
        EXPECT_EQ(SCREEN_W, w);
        EXPECT_EQ(SCREEN_H, h);
        auto t0 = std::chrono::steady_clock::now();
        std::vector<std::uint32_t> seen;
        do {
            live::pump(20 * 1000000);
            seen = grab(win, SCREEN_W, SCREEN_H);
        } while (seen != shot && ms_since(t0) < WAIT_MS);
        *same = seen == shot;
        return seen;
    }

    struct Saved {
        const char* name;
        std::string value;
        bool set;
    };
    std::vector<Saved> saved_;
    std::string display_;
    pid_t xvfb_ = -1;
    Display* x_ = nullptr;
    int old_w_ = 0, old_h_ = 0;
};

// Asks the window to close, as a window manager's close button does.
inline void close_window(Display* x, unsigned long win) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = win;
    e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, win, False, NoEventMask, &e);
    // Served before the caller may kill the run: the server takes requests of
    // different clients in no set order, and a window destroyed with its
    // killed client first makes this message a BadWindow, which ends the test
    // process at its next round trip.
    XSync(x, False);
}

// Starts the real program live in dir on dir's live.scenario, its standard
// error in stderr.txt, with the environment given besides; a traced run is
// in debug mode with its trace in trace.txt.
using Env = std::vector<std::pair<const char*, std::string>>;
inline pid_t start_live(const std::string& dir, bool traced, const Env& env = {}) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("TASKBAR_LIVE", "1", 1);
    setenv("TASKBAR_SCENARIO", "live.scenario", 1);
    for (const auto& [name, value] : env)
        setenv(name, value.c_str(), 1);
    if (traced) dup2(::open("trace.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    dup2(::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    const std::string bin = std::string(TEST_BINARY_DIR) + "/taskbar";
    if (traced)
        execl(bin.c_str(), bin.c_str(), "debug", static_cast<char*>(nullptr));
    else
        execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

// How a run ended, and what it said on its standard error: for a failure.
inline std::string ending(int status, const testsupport::TempRoot& dir) {
    std::string how = WIFEXITED(status)     ? "exit status " + std::to_string(WEXITSTATUS(status))
                      : WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                            : "status " + std::to_string(status);
    return how + "; its standard error:\n" + dir.get("/stderr.txt");
}

// The run never outlives the test.
struct Reaper {
    pid_t pid;
    ~Reaper() {
        if (pid <= 0) return;
        if (waitpid(pid, nullptr, WNOHANG) == 0) kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

// The field of a trace line, -1 when it has none.
inline long field_of(const std::string& line, const std::string& key) {
    const std::size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return -1;
    return std::strtol(line.c_str() + at + key.size() + 2, nullptr, 10);
}

// The first whole line of the file that holds every one of the texts, once
// it is there (or empty when the time is up). The program writes a trace
// line in pieces: a line still being written may lack its last fields, so
// only a line that has its end counts.
inline std::string wait_line(const std::string& file, const std::vector<std::string>& texts) {
    auto t0 = std::chrono::steady_clock::now();
    do {
        std::ifstream f(file);
        const std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        for (std::size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string l = all.substr(at, end - at);
            if (std::all_of(texts.begin(), texts.end(),
                            [&](const std::string& t) { return l.find(t) != std::string::npos; }))
                return l;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (ms_since(t0) < WAIT_MS);
    return {};
}

// The user's own button, sent by the test itself through the X server's
// test extension (what xdotool sends it with), so that a clock timing the
// program's answer starts when the button goes down: a tool started for it
// takes its own time to start and to end, which is no part of the answer.
// The extension's library comes with xdotool (libxtst6); a test that cannot
// load it sends the button with xdotool and starts its clock before the tool.
class Buttons {
  public:
    explicit Buttons(Display* x) : x_(x) {
        lib_ = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (lib_) fake_ = reinterpret_cast<Fake>(dlsym(lib_, "XTestFakeButtonEvent"));
    }
    ~Buttons() {
        if (lib_) dlclose(lib_);
    }
    Buttons(const Buttons&) = delete;
    Buttons& operator=(const Buttons&) = delete;

    // Presses or releases (both, in that order, for a click) the primary
    // button where the pointer is; the moment it went: taken just before
    // the request leaves, which the server has taken once this returns.
    std::chrono::steady_clock::time_point press(bool down, bool up) {
        const auto t = std::chrono::steady_clock::now();
        if (!fake_) {
            const char* what = down && up ? "click 1" : down ? "mousedown 1" : "mouseup 1";
            EXPECT_EQ(0, std::system((XDOTOOL + what).c_str())) << what;
            return t;
        }
        if (down) fake_(x_, PRIMARY, True, 0);
        if (up) fake_(x_, PRIMARY, False, 0);
        XSync(x_, False);
        return t;
    }

  private:
    using Fake = int (*)(Display*, unsigned, Bool, unsigned long);
    static constexpr unsigned PRIMARY = 1;
    Display* x_;
    void* lib_ = nullptr;
    Fake fake_ = nullptr;
};

// Clicks through the X server at a point of the simulated screen, mapped
// into the live window's picture; buttons are xdotool's commands for it.
inline constexpr int RUN_W = 1024, RUN_H = 600; // wide enough for task buttons beside the pins

inline void click_at(long sx, long sy, unsigned long win, Display* x, const char* buttons = "click 1") {
    XWindowAttributes wa{};
    XGetWindowAttributes(x, win, &wa);
    const live::Rect pic = live::fit(RUN_W, RUN_H, wa.width, wa.height);
    const long wx = pic.x + (2 * sx + 1) * pic.w / (2 * RUN_W),
               wy = pic.y + (2 * sy + 1) * pic.h / (2 * RUN_H);
    const std::string w = std::to_string(win);
    ASSERT_EQ(0, std::system((XDOTOOL + "mousemove --sync --window " + w + " " + std::to_string(wx) + " " +
                              std::to_string(wy) + " " + buttons)
                                 .c_str()))
        << sx << "," << sy;
}

// The same on the bar element of a trace line, at its centre.
inline void click_on(const std::string& line, long bar_x, long bar_y, unsigned long win, Display* x) {
    ASSERT_FALSE(line.empty());
    click_at(bar_x + field_of(line, "x") + field_of(line, "w") / 2,
             bar_y + field_of(line, "y") + field_of(line, "h") / 2, win, x);
}

} // namespace livetest

#endif
