// Quick settings inside the running program, driven only by scenario
// input: the hot key opens the panel in the work area's corner, a click on
// the dark-mode tile turns the panel and the bar dark within 250 ms, and a
// press on the bar outside the panel closes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "../support/demo_fonts.h"
#include "../support/e2e_root.h"
#include "host/clock.h"
#include "host/scenario.h"
#include "host/wserver.h"
#include "runtime/start.h"
#include "sys/theme.h"
#include "taskbar/qs.h"
#include "taskbar/taskbar.h"
#include "taskbar/taskbar_internal.h"
#include "wlib/lib.h"
#include "zel/app/app.h"
#include "zel/app/zel.h"
#include "zel/scene/widget.h"

namespace {

using taskbar::u64;
constexpr std::int64_t NS_PER_MS = 1'000'000;

struct Args {
    u64 count;
    const char* arg[8];
    const start::StartupArgs* get() const { return reinterpret_cast<const start::StartupArgs*>(this); }
};

class QsProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        fresh();
        ASSERT_TRUE(root_.make("qs-program"));
    }
    void TearDown() override {
        if (capturing_) std::fprintf(stderr, "%s", testing::internal::GetCapturedStdout().c_str());
        if (taskbar::pixels()) lx::munmap(taskbar::pixels(), taskbar::pixels_bytes());
        fresh();
        qs::reset();
    }
    static void fresh() {
        zel::reset();
        app::reset();
        wlib::reset();
        wlib::set_bridge(nullptr);
        wlib::set_glyph_installer(nullptr);
        widget::set_painter(nullptr);
        textsupport::reset_text_state();
        qs::reset();
    }
    // Turns until the scenario's clock (from the start-up) reaches ms.
    void turns_until(std::int64_t ms) const {
        while (host::clock::monotonic_ns() < start_ns_ + ms * NS_PER_MS)
            taskbar::turn();
    }
    static std::uint32_t bar_px() { return taskbar::pixels()[25 * 1280 + 700] & 0xFFFFFF; }
    // A pixel of the (off) do-not-disturb tile's plate.
    static std::uint32_t plate_px() {
        return host::wserver::pixel(u64(qs::window_sysid()), 16 + 100 + 12 + 6, 16 + 90 + 12 + 6) & 0xFFFFFF;
    }
    void capture() {
        testing::internal::CaptureStdout();
        capturing_ = true;
    }
    std::string captured() {
        capturing_ = false;
        return testing::internal::GetCapturedStdout();
    }
    testsupport::E2eRoot root_;
    bool capturing_ = false;
    std::int64_t start_ns_ = 0;
};

TEST_F(QsProgram, HotKeyOpensDarkTileRethemesAndAPressOnTheBarCloses) {
    // The panel (356 x 429 with the English labels) sits at 1280 - 356 - 4,
    // 770 - 429 - 4; the dark tile's plate is at 128..228, 16..64 in it.
    const char* scenario = "screen 1280 800\nclock 2026-03-02 10:00:00\nbattery 80\nvolume 40\n"
                           "at 100ms hotkey a\n"
                           "at 300ms click 1098 377\n"
                           "at 900ms press 100 790\nat 950ms release 100 790\n";
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("qs", scenario, &err)) << err;
    root_.put("/etc/uitrace", "1\n");
    root_.put("/etc/theme.conf", "mode=light\n");
    bool once = false;
    Args a{1, {"/bin/taskbar"}};
    capture();
    start_ns_ = host::clock::monotonic_ns();
    ASSERT_EQ(0, taskbar::start_up(a.get(), &once));
    ASSERT_FALSE(theme::dark_active());
    turns_until(250);
    ASSERT_TRUE(qs::is_open());
    EXPECT_EQ(920, qs::panel_x());
    EXPECT_EQ(337, qs::panel_y());
    const std::uint32_t light_bar = bar_px(), light_plate = plate_px();

    // The click ends at 350 ms; by 600 ms both the panel and the bar are dark.
    turns_until(350);
    turns_until(600);
    EXPECT_TRUE(theme::dark_active());
    EXPECT_NE(light_bar, bar_px());
    EXPECT_NE(light_plate, plate_px());
    EXPECT_EQ(std::uint32_t(theme::colour(theme::BUTTON_FACE)), plate_px());
    EXPECT_TRUE(qs::is_open());

    turns_until(1000);
    EXPECT_FALSE(qs::is_open());
    const std::string out = captured();
    EXPECT_NE(std::string::npos, out.find("qs: open x=920 y=337 w=356 h=429 edge=0 ")) << out;
    EXPECT_NE(std::string::npos, out.find("qs: tile n=3 to=1 rc=0\n")) << out;
    EXPECT_NE(std::string::npos, out.find("qs: closed by outside\n")) << out;
    EXPECT_NE(std::string::npos, root_.get("/etc/theme.conf").find("mode=dark\n"));
}

} // namespace
