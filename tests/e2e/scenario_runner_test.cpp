// The scenario runner's own parts: placeholders resolved from trace lines
// (the bar's lines moved by its origin, a popup's by the line named, the
// points of a rectangle, errors for what was not traced) and the report of
// the first differing line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario_runner.h"

namespace {

TEST(ScenarioRunner, PlaceholdersTakeRectanglesFromTheTrace) {
    const std::vector<std::string> trace = {
        "taskbar: field clock x=1222 y=2 w=56 h=26 lines=1",
        "taskbar: geom edge=0 x=0 y=690 w=1280 h=30 vertical=0",
        "calpop: rect name=next x=1218 y=342 w=38 h=34",
        "calpop: rect name=next x=1000 y=300 w=38 h=34", // newer
        "qs: open x=920 y=257 w=356 h=429 edge=0",
        "qs: kachel n=3 platz=1 x=128 y=16 w=100 h=90 an=1",
        "taskbar: work  x=0 y=0 w=1280 h=690",
    };
    const struct {
        const char* line;
        const char* want;
    } cases[] = {
        {"click {taskbar: field clock}", "click 1250 705"}, // bar pixels + the bar's origin
        {"click {calpop: rect name=next}", "click 1019 317"},
        {"click {calpop: rect name=next|-19 -17}", "click 1000 300"},
        {"click {qs: kachel n=3 @qs: open}", "click 1098 318"},
        {"click {taskbar: work |top-left 40 40}", "click 40 40"}, // a screen line of the bar
        {"click {taskbar: work |bottom-right}", "click 1279 689"},
        {"press {calpop: rect name=next|left} release {taskbar: geom |top 0 -1}",
         "press 1000 317 release 640 689"},
        {"key Escape", "key Escape"},
    };
    for (const auto& c : cases) {
        std::string line = c.line, err;
        ASSERT_TRUE(e2e::resolve(&line, trace, &err)) << c.line << ": " << err;
        EXPECT_EQ(c.want, line) << c.line;
    }
    for (const char* bad :
         {"click {calpop: rect name=prev}", "click {taskbar: field clock", "click {qs: open|middle}",
          "click {qs: open|4}", "click {qs: kachel n=3 @traypop: open}"}) {
        std::string line = bad, err;
        EXPECT_FALSE(e2e::resolve(&line, trace, &err)) << bad;
        EXPECT_FALSE(err.empty()) << bad;
    }
}

TEST(ScenarioRunner, ReportsTheFirstDifferingLine) {
    EXPECT_EQ("", e2e::first_difference("a.log", "x\ny\n", "x\ny\n"));
    EXPECT_EQ("a.log line 2:\n  expected: y\n  got:      z\n",
              e2e::first_difference("a.log", "x\ny\n", "x\nz\n"));
    EXPECT_EQ("a.log line 3:\n  expected: (end)\n  got:      w\n",
              e2e::first_difference("a.log", "x\ny\n", "x\ny\nw\n"));
}

} // namespace
