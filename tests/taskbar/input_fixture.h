// The bar's input end to end, the fixture its tests share: the program
// starts on the stand-in with a scenario's machine, its trace gives the
// rectangles of the bar's elements (the bar at bx_, by_), and a timeline
// played through the stand-in's input drives it; the trace, the window
// server's request log, the programs started and the settings file are
// read back.
#pragma once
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
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace inputtest {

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

inline i64 field_of(const std::string& line, const std::string& key) {
    const std::size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return -1;
    return std::stoll(line.substr(at + key.size() + 2));
}

inline std::vector<std::string> lines_of(const std::string& text) {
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

} // namespace inputtest
