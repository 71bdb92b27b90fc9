// The program under a scenario: resting on the clock brings its tooltip,
// a click opens the calendar above the clock, Escape closes it; the trace
// and log lines and the screenshots show it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/e2e_root.h"
#include "tests/support/png_read.h"

namespace {

std::string slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The numbers of "key=" in the first line that starts with prefix.
bool line_values(const std::string& out, const std::string& prefix, const char* keys[4], long v[4]) {
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) != 0) continue;
        for (int i = 0; i < 4; ++i) {
            std::smatch m;
            if (!std::regex_search(line, m, std::regex(std::string(" ") + keys[i] + "=(-?[0-9]+)")))
                return false;
            v[i] = std::stol(m[1]);
        }
        return true;
    }
    return false;
}

std::uint32_t at(const std::vector<std::uint32_t>& px, int w, long x, long y) {
    return px[std::size_t(y) * std::size_t(w) + std::size_t(x)];
}
int red(std::uint32_t c) {
    return int(c >> 16 & 0xFF);
}
int blue(std::uint32_t c) {
    return int(c & 0xFF);
}

TEST(TipsRun, ClockTooltipThenCalendarThenEscape) {
    testsupport::E2eRoot root;
    ASSERT_TRUE(root.make("tipsrun"));
    const std::string dir = root.dir();
    const std::string scenario = dir + "/tips.scenario";
    std::ofstream(scenario) << "screen 1920 1080\n"
                               "clock 2026-03-14 10:00:00\n"
                               "write-file /etc/uitrace on\n"
                               "at 1s move 1890 1064\n"
                               "at 1480ms screenshot "
                            << dir
                            << "/early.png\n"
                               "at 1700ms screenshot "
                            << dir
                            << "/tip.png\n"
                               "at 2s click 1890 1064\n"
                               "at 2500ms screenshot "
                            << dir
                            << "/cal.png\n"
                               "at 3s key Escape\n"
                               "at 3500ms quit\n";
    const std::string out_path = dir + "/out.txt";
    const std::string cmd = "cd '" + dir + "' && TASKBAR_ROOT='" + dir + "' TASKBAR_SCENARIO='" + scenario +
                            "' '" + TEST_BINARY_DIR + "/taskbar' > '" + out_path + "' 2>/dev/null";
    ASSERT_EQ(0, std::system(cmd.c_str()));
    const std::string out = slurp(out_path);

    // The clock's field, and the tip beside it, off the clock's span.
    const char* rect_keys[4] = {"x", "y", "w", "h"};
    long clock[4], tip[4], cal[4], today_cell[4];
    ASSERT_TRUE(line_values(out, "taskbar: field clock", rect_keys, clock)) << out;
    ASSERT_TRUE(line_values(out, "wlib: tip [10:00]", rect_keys, tip)) << out;
    EXPECT_LE(tip[0] + tip[2], clock[0]);
    EXPECT_LE(tip[1] + tip[3], 1080 - clock[3] - 4); // above the bar
    ASSERT_TRUE(line_values(out, "calpop: open today=2026-3-14", rect_keys, cal)) << out;
    EXPECT_EQ(296, cal[2]);
    EXPECT_EQ(350, cal[3]);
    EXPECT_EQ(clock[0] + clock[2] - 296, cal[0]); // right edges of calendar and clock meet
    EXPECT_NE(std::string::npos, out.find("calpop: month 2026-3\ncalpop: grid first=6 days=31\n"));
    EXPECT_NE(std::string::npos, out.find("wlib: tip zu"));
    EXPECT_NE(std::string::npos, out.find("calpop: shut esc"));
    // The day 15 cell; today (the 14th) sits left of it.
    ASSERT_TRUE(line_values(out, "calpop: rect name=cell", rect_keys, today_cell)) << out;

    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(testsupport::read_png(dir + "/early.png", &px, &w, &h));
    const std::uint32_t desk = at(px, w, tip[0] + 3, tip[1] + tip[3] / 2);
    ASSERT_TRUE(testsupport::read_png(dir + "/tip.png", &px, &w, &h));
    const std::uint32_t bubble = at(px, w, tip[0] + 3, tip[1] + tip[3] / 2);
    EXPECT_NE(desk, bubble); // no tip before 50 ticks, one after
    ASSERT_TRUE(testsupport::read_png(dir + "/cal.png", &px, &w, &h));
    const long cx = today_cell[0] - today_cell[2] / 2, cy = today_cell[1] + today_cell[3] / 2;
    const std::uint32_t ring = at(px, w, cx - today_cell[3] / 2 + 4, cy);
    EXPECT_GT(blue(ring), red(ring) + 60); // today's accent disc
    std::filesystem::copy_file(dir + "/cal.png", std::string(TEST_BINARY_DIR) + "/popup-calendar.png",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(dir + "/tip.png", std::string(TEST_BINARY_DIR) + "/popup-tooltip-toast.png",
                               std::filesystem::copy_options::overwrite_existing);
}

} // namespace

namespace {

// Notifications from before the start are never toasted; a new one shows
// 240 wide in the top-right corner for 400 ticks.
TEST(TipsRun, ToastOfANewNotificationForFourSeconds) {
    testsupport::E2eRoot root;
    ASSERT_TRUE(root.make("toastrun"));
    const std::string dir = root.dir();
    const std::string scenario = dir + "/toast.scenario";
    std::ofstream(scenario) << "screen 1920 1080\n"
                               "write-file /etc/uitrace on\n"
                               "notify 1 Old news\n"
                               "at 1s notify 0 Hello\n"
                               "at 7s quit\n";
    const std::string out_path = dir + "/out.txt";
    const std::string cmd = "cd '" + dir + "' && TASKBAR_ROOT='" + dir + "' TASKBAR_SCENARIO='" + scenario +
                            "' '" + TEST_BINARY_DIR + "/taskbar' > '" + out_path + "' 2>/dev/null";
    ASSERT_EQ(0, std::system(cmd.c_str()));
    const std::string out = slurp(out_path);
    EXPECT_EQ(std::string::npos, out.find("toast [Old news]"));
    const auto shown = out.find("taskbar: toast [Hello] x=1668 y=12 w=240 ");
    ASSERT_NE(std::string::npos, shown) << out;
    EXPECT_NE(std::string::npos, out.find(" prio=1 n=1\n", shown));
    EXPECT_NE(std::string::npos, out.find("taskbar: toast zu", shown));
}

} // namespace
