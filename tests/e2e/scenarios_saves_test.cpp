// A choice the user saw is never lost as the bar ends: a pin drag or the
// dark tile whose save waits behind another program's lock on /etc, and
// then the loop ends (the app asked to quit, the bar window closed, a
// "--head" instance's screen gone). Where the holder lets go during the
// last try the choice is in the file; where it holds on past it, the file
// is as it was and one line on standard error names the file and the keys
// not saved. Judged by the file's bytes and standard error, in the order
// of the users' actions.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "../support/toolkit_reset.h"
#include "scenario_runner.h"

namespace {

enum End { QUIT, CLOSED, SCREEN_GONE };
enum Choice { PIN_DRAG, DARK_TILE };

struct Case {
    End end;
    Choice choice;
    bool lets_go; // the holder lets go during the last try; else it outlasts it
};

std::string name_of(const Case& c) {
    const char* end[] = {"Quit", "WindowClosed", "ScreenGone"};
    return std::string(end[c.end]) + (c.choice == PIN_DRAG ? "PinDrag" : "DarkTile") +
           (c.lets_go ? "LetGoDuringTheLastTry" : "HeldPastIt");
}

// Names the case in test listings rather than dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << name_of(c);
}

std::string scenario(const Case& c) {
    std::string s = "screen 2560 720\n"
                    "monitor 0 0 1280 720\n"
                    "monitor 1280 0 1280 720\n"
                    "fonts real\n"
                    "write-file /etc/uitrace 1\n"
                    "write-file /etc/theme.conf mode=light\n"
                    "write-file /etc/taskbar.conf pins=files,editor,mail\n"
                    "clock 2026-12-14 14:30:00\n"
                    "window editor 100 100 400 300 focus Notes\n"
                    "at 500ms lock /etc\n";
    if (c.choice == PIN_DRAG)
        s += "at 1s press {taskbar: pin files }\n"
             "at 1100ms move {taskbar: pin files |10 0}\n"
             "at 1200ms move {taskbar: pin mail |-36 0}\n"
             "at 1400ms release {taskbar: pin mail |-36 0}\n";
    else
        s += "at 1s hotkey a\n"
             "at 1500ms click {qs: kachel n=3 @qs: open}\n";
    // The holder lets go a second of real time after the loop is asked to
    // end: well inside the last try, after the loop's own retries.
    if (c.lets_go) s += "at 2500ms unlock /etc after=1s\n";
    s += c.end == QUIT     ? "at 2500ms quit\n"
         : c.end == CLOSED ? "at 2500ms close own\n"
                           : "at 2500ms monitor-disconnect 1\n";
    return s;
}

class LastTry : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override { TearDown(); }
    void TearDown() override { testsupport::reset_toolkit(); }
};

std::vector<std::string> lines_with(const std::string& text, const std::string& part) {
    std::vector<std::string> v;
    for (const std::string& l : e2e::split_lines(text))
        if (l.find(part) != std::string::npos) v.push_back(l);
    return v;
}

TEST_P(LastTry, AChoiceWaitingAsTheLoopEndsIsSavedOrNamed) {
    if (e2e::ran_alone()) return;
    const Case& c = GetParam();
    // The --head instance serves the second monitor, which goes.
    const std::vector<std::string> args =
        c.end == SCREEN_GONE ? std::vector<std::string>{"--head", "1"} : std::vector<std::string>{};
    const e2e::Run r = e2e::play(name_of(c), scenario(c), args);
    ASSERT_TRUE(r.report.empty()) << r.report;
    // The choice was on screen while its save waited.
    if (c.choice == PIN_DRAG)
        ASSERT_EQ(1u, r.lines("taskbar: pin folge editor,files,mail written=0").size())
            << r.outputs.at("stdout.log");
    else
        ASSERT_EQ(1u, r.lines("qs: tile n=3 to=1 rc=0").size()) << r.outputs.at("stdout.log");
    const char* file = c.choice == PIN_DRAG ? "/etc/taskbar.conf" : "/etc/theme.conf";
    const std::string key = c.choice == PIN_DRAG ? "pins" : "mode";
    const std::vector<std::string> lost = lines_with(r.errors, " not saved");
    if (c.lets_go) {
        ASSERT_EQ(1u, r.files.count(file)) << "the file was not saved";
        EXPECT_EQ(c.choice == PIN_DRAG ? "pins=editor,files,mail\n" : "mode=dark\n", r.files.at(file));
        EXPECT_TRUE(lost.empty()) << r.errors;
    } else {
        EXPECT_EQ(0u, r.files.count(file)) << r.files.at(file);
        ASSERT_EQ(1u, lost.size()) << r.errors;
        EXPECT_EQ(std::string(c.choice == PIN_DRAG ? "taskbar: " : "theme: ") + file + ": " + key +
                      " not saved, another program held the writers' turn to the end",
                  lost[0]);
    }
}

std::vector<Case> cases() {
    std::vector<Case> v;
    for (End e : {QUIT, CLOSED, SCREEN_GONE})
        for (Choice c : {PIN_DRAG, DARK_TILE})
            for (bool lets_go : {true, false})
                v.push_back({e, c, lets_go});
    return v;
}

INSTANTIATE_TEST_SUITE_P(Ends, LastTry, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return name_of(i.param); });

} // namespace

namespace {

// A pin drop is chosen as it lands, while its save waits for the frame
// that shows it: another program's order written at any moment from the
// release to the save is a later choice, which stays in the file. Written
// just before the release, the drop is the later choice and goes in; with
// no other write, the drop goes in.
struct Moment {
    const char* name;
    bool other;   // another program writes its order
    int after_ms; // that many ms after the release (negative: before it)
};

// The user's release. The drop's save follows it once the frame that shows
// the drop is on the screen: 25 ms later on the virtual clock (the frame
// that takes the drop to the window server and the sleep after it), so
// the sweep writes the other order at each ms between; each case checks
// that its write came before the save.
constexpr int RELEASE_MS = 1400, SAVE_AFTER_MS = 25;

std::vector<Moment> moments() {
    std::vector<Moment> v{{"TheDropAlone", false, 0},
                          {"AnotherOrder1msBeforeTheDrop", true, -1},
                          {"AnotherOrderAfterTheDrop", true, 1}};
    for (int ms = 2; ms <= SAVE_AFTER_MS; ++ms)
        v.push_back({nullptr, true, ms});
    return v;
}

std::string moment_name(const Moment& m) {
    return m.name ? m.name : "AnotherOrder" + std::to_string(m.after_ms) + "msAfterTheDrop";
}

class DropMoment : public ::testing::TestWithParam<Moment> {
  protected:
    void SetUp() override { TearDown(); }
    void TearDown() override { testsupport::reset_toolkit(); }
};

TEST_P(DropMoment, AnotherOrderWrittenBeforeTheDropsSaveIsTheLaterChoice) {
    if (e2e::ran_alone()) return;
    const Moment& m = GetParam();
    // The drop wins where nothing came after it.
    const bool drop_wins = !m.other || m.after_ms < 0;
    std::string s = "screen 1280 720\n"
                    "fonts real\n"
                    "write-file /etc/uitrace 1\n"
                    "write-file /etc/taskbar.conf pins=files,editor,mail\n"
                    "clock 2026-12-14 14:30:00\n"
                    "window editor 100 100 400 300 focus Notes\n"
                    "at 1s press {taskbar: pin files }\n"
                    "at 1100ms move {taskbar: pin files |10 0}\n"
                    "at 1200ms move {taskbar: pin mail |-36 0}\n"
                    "at " +
                    std::to_string(RELEASE_MS) + "ms release {taskbar: pin mail |-36 0}\n";
    if (m.other)
        s += "at " + std::to_string(RELEASE_MS + m.after_ms) +
             "ms write-file /etc/taskbar.conf pins=mail,files,editor\n";
    s += "at 3s quit\n";
    const e2e::Run r = e2e::play("drop-moment-" + moment_name(m), s);
    ASSERT_TRUE(r.report.empty()) << r.report;
    // The drop was on screen, and its save came after the other write (the
    // bar follows the order it found then): the case lies in the sweep.
    const std::vector<std::string> saved = r.lines("taskbar: pin folge ");
    ASSERT_EQ(1u, saved.size()) << r.outputs.at("stdout.log");
    EXPECT_EQ(drop_wins ? "taskbar: pin folge editor,files,mail written=1"
                        : "taskbar: pin folge mail,files,editor written=1",
              saved[0])
        << "the other write is to come before the drop's save";
    ASSERT_EQ(1u, r.files.count("/etc/taskbar.conf"));
    EXPECT_EQ(drop_wins ? "pins=editor,files,mail\n" : "pins=mail,files,editor\n",
              r.files.at("/etc/taskbar.conf"))
        << (drop_wins ? "the user's drop" : "another program's later order");
}

INSTANTIATE_TEST_SUITE_P(Saves, DropMoment, ::testing::ValuesIn(moments()),
                         [](const ::testing::TestParamInfo<Moment>& i) { return moment_name(i.param); });

} // namespace
