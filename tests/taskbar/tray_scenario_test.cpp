// The tray texts over a scenario's timeline: the stand-in's power, sound,
// network and remote-control words change the fields while a loop refreshes
// them as the bar's main loop does (a turn every 25 ms of the virtual clock;
// at once on a battery or power-source change, else every 10 turns), and a
// trace line names each field whose text changed. The program's own loop
// will run this path; until then this loop stands in for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "abi/services.h"
#include "host/clock.h"
#include "host/scenario.h"
#include "runtime/kcall.h"
#include "runtime/lx.h"
#include "sys/kernel.h"
#include "taskbar/taskbar.h"
#include "taskbar/taskbar_internal.h"

namespace {

constexpr std::int64_t TURN_NS = 25'000'000;
constexpr int PERIODIC_TURNS = 10;
constexpr int MAX_TURNS = 2000;
constexpr std::int64_t NS_PER_MS = 1'000'000;
const char* const FIELD_NAMES[taskbar::TRAY_FIELDS] = {"net", "snd", "battery", "clock", "noti", "lang", "remote"};

struct Traced {
    std::int64_t ms; // scenario time of the turn that traced it
    std::string line;
};

// Runs the timeline to its quit; the trace lines written, with their times.
std::vector<Traced> run_tray(std::int64_t start_ns) {
    std::vector<Traced> out;
    std::string shown[taskbar::TRAY_FIELDS];
    auto trace_changes = [&] {
        const std::int64_t ms = (host::clock::monotonic_ns() - start_ns) / NS_PER_MS;
        for (std::size_t i = 0; i < taskbar::TRAY_FIELDS; ++i) {
            const std::string now = taskbar::field_text(i);
            if (now == shown[i]) continue;
            shown[i] = now;
            taskbar::trace("taskbar: tray ");
            taskbar::trace(FIELD_NAMES[i]);
            taskbar::trace(" t=");
            taskbar::trace_outside(now.data(), now.size());
            taskbar::trace_end();
            out.push_back({ms, std::string("taskbar: tray ") + FIELD_NAMES[i] + " t=" + now});
        }
    };
    if (taskbar::tray_update()) trace_changes(); // start-up
    for (int turn = 1; turn <= MAX_TURNS && !host::scenario::quit_requested(); ++turn) {
        lx::nanosleep(TURN_NS);
        bool changed = false;
        const std::int64_t m = sys::sys_power_events();
        if (!kcall::is_error(m) && (m & std::int64_t(kabi::power::EVENT_BATTERY | kabi::power::EVENT_SOURCE)))
            changed = taskbar::tray_update() || changed;
        if (turn % PERIODIC_TURNS == 0) changed = taskbar::tray_update() || changed;
        if (changed) trace_changes();
    }
    return out;
}

TEST(TrayScenario, ServiceWordsChangeEachFieldWhileRunning) {
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("tray",
                                          "clock 2026-03-02 10:00:55\n"
                                          "battery 21\n"
                                          "power off\n"
                                          "network up 10.0.2.15 255.255.255.0 10.0.2.2\n"
                                          "volume 40\n"
                                          "at 1s battery 20\n"
                                          "at 2s network down\n"
                                          "at 3s power on\n"
                                          "at 3500ms battery 35\n"
                                          "at 4s volume 55\n"
                                          "at 4500ms mute on\n"
                                          "at 6s remote on\n"
                                          "at 7s network up 192.168.5.7 255.255.255.0 192.168.5.1\n"
                                          "at 8s battery none\n"
                                          "at 8500ms notify-dismiss 0\n"
                                          "at 9s remote off\n"
                                          "at 9500ms quit\n",
                                          &err))
        << err;
    const std::int64_t start = host::clock::monotonic_ns();
    taskbar::g.trace.on = true;
    testing::internal::CaptureStdout();
    const std::vector<Traced> traced = run_tray(start);
    const std::string out = testing::internal::GetCapturedStdout();

    const std::string battery21 = taskbar::have_glyphs() ? "21%" : "Battery 21%";
    const std::string battery20 = taskbar::have_glyphs() ? "20%" : "Battery 20%";
    const std::string battery35 = taskbar::have_glyphs() ? "35%" : "Battery 35%";
    // Each line, and by when it must have appeared (scenario ms).
    const std::vector<std::pair<std::string, std::int64_t>> want = {
        {"taskbar: tray net t=10.0.2.15", 0},
        {"taskbar: tray snd t=40%", 0},
        {"taskbar: tray battery t=" + battery21, 0},
        {"taskbar: tray clock t=10:00", 0},
        // A battery change is seen in the turn it happens, with its warning.
        {"taskbar: tray battery t=" + battery20, 1025},
        {"taskbar: tray noti t=Meldg 1", 1025},
        // The network, within the periodic refresh.
        {"taskbar: tray net t=no network", 2250},
        {"taskbar: tray battery t=" + battery35, 3525},
        {"taskbar: tray snd t=55%", 4250},
        {"taskbar: tray clock t=10:01", 5250},
        // The notice is posted after the count was read: counted next time.
        {"taskbar: tray remote t=ORVEKA", 6250},
        {"taskbar: tray noti t=Meldg 2", 6500},
        {"taskbar: tray net t=192.168.5.7", 7250},
        {"taskbar: tray battery t=", 8025},
        {"taskbar: tray noti t=Meldg 1", 8750},
        {"taskbar: tray remote t=", 9250},
    };
    std::string joined;
    for (std::size_t i = 0; i < traced.size(); ++i) {
        joined += traced[i].line + "\n";
        if (i < want.size()) {
            EXPECT_EQ(want[i].first, traced[i].line);
            EXPECT_LE(traced[i].ms, want[i].second) << traced[i].line;
        }
    }
    EXPECT_EQ(want.size(), traced.size());
    EXPECT_EQ(joined, out); // through the bar's trace writers, nothing else
    EXPECT_EQ(1u, taskbar::tray_status().on_ac);
}

} // namespace
