// The bar's settings file under test: a scratch root with /etc, the
// machine at a UI scale with the theme and settings a fresh process has,
// and the record of settings as one text, so that a failed comparison says
// which field differs.
#pragma once
#include "host/host.h"
#include "host/screen.h"
#include "runtime/files.h"
#include "runtime/lx.h"
#include "sys/screen.h"
#include "sys/setfile.h"
#include "sys/theme.h"
#include "sys/theme_internal.h"
#include "taskbar/taskbar.h"
#include "taskbar/taskbar_internal.h"
#include "tests/support/temp_root.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace conftest {

using taskbar::TaskbarConfig;
using taskbar::u64;

inline constexpr const char* CONF = "/etc/taskbar.conf";

// The theme as a fresh process has it, loaded from a root without theme
// files: the default theme.
inline void fresh_theme() {
    theme::detail::g = theme::detail::State{};
    setfile::forget();
}

// Every field of the record in one text, so that a failed comparison says
// which field differs.
inline std::string dump(const TaskbarConfig& c) {
    std::string s;
    auto num = [&](const char* k, u64 v) { s += std::string(k) + "=" + std::to_string(v) + " "; };
    num("edge", c.edge), num("height", c.height), num("width", c.width), num("autohide", c.autohide);
    num("ontop", c.ontop), num("align", c.align), num("labels", c.labels), num("sec", c.clock_seconds);
    num("date", c.clock_date), num("wday", c.clock_weekday), num("y4", c.clock_year4),
        num("12h", c.clock_12h);
    num("lines", c.clock_lines), num("hide", c.hide_missing), num("lang", c.tray_language);
    num("tv", c.taskview), num("chev", c.tray_chevron), num("group", c.tray_group), num("demo", c.tray_demo);
    num("demochg", c.tray_demochg), num("badges", c.badges);
    s += "pins=";
    for (u64 i = 0; i < c.pin_count && i < taskbar::MAX_PINS; ++i)
        s += std::string(i ? "," : "") + c.pins[i];
    return s;
}

inline std::string pins(const TaskbarConfig& c) {
    return dump(c).substr(dump(c).find("pins=") + 5);
}

class Conf : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root_.make("taskbar-roots", {"/etc"}));
        at_scale(1);
    }
    void TearDown() override { fresh_theme(); }

    // The machine at this UI scale, with the start-up defaults.
    void at_scale(int s) {
        host::screen::set_ui_scale(s);
        screen::reset();
        fresh_theme();
        theme::load(false);
        taskbar::config_defaults();
    }
    std::string written() const { return root_.get(CONF); }

    testsupport::TempRoot root_;
};

} // namespace conftest
