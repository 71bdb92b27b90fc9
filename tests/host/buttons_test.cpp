// The pointer buttons as a program polls them (the display call's BUTTONS):
// a press released before any poll still polls as down for one turn, and a
// press that follows a release no poll saw polls as up first, so that a
// program looking once a turn sees every press as a fresh one.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/clock.h"
#include "host/scenario.h"
#include "host/screen.h"
#include "host/wserver.h"
#include "runtime/lx.h"
#include "sys/screen.h"

namespace {

// Each test starts on a fresh machine and leaves one behind.
class ButtonPolls : public ::testing::Test {
  protected:
    void SetUp() override { fresh(); }
    void TearDown() override { fresh(); }
    static void fresh() {
        host::wserver::reset();
        host::screen::reset();
        host::scenario::clear();
        host::clock::reset();
    }
};

TEST_F(ButtonPolls, APressReleasedBeforeAnyPollIsPolledForOneTurn) {
    constexpr std::int64_t MS = 1000000;
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("s",
                                          "at 10ms click 10 20 hold=0\n"
                                          "at 100ms click 10 20 secondary hold=5\n"
                                          "at 200ms click 10 20 hold=30\n",
                                          &err))
        << err;
    lx::nanosleep(20 * MS); // the first click came and went in this sleep
    EXPECT_EQ(0u, host::screen::pointer_buttons());
    EXPECT_EQ(1, screen::pointer_buttons());
    host::clock::yield(); // no wait: the turn goes on
    EXPECT_EQ(1, screen::pointer_buttons());
    lx::nanosleep(20 * MS);
    EXPECT_EQ(0, screen::pointer_buttons());

    lx::nanosleep(90 * MS); // 130 ms: the second came and went; no poll
    lx::nanosleep(20 * MS); // a turn without a poll keeps it
    EXPECT_EQ(2, screen::pointer_buttons());
    lx::nanosleep(20 * MS);
    EXPECT_EQ(0, screen::pointer_buttons());

    lx::nanosleep(50 * MS); // 220 ms: the third is held, and polled
    EXPECT_EQ(1, screen::pointer_buttons());
    lx::nanosleep(20 * MS); // released at 230
    EXPECT_EQ(0, screen::pointer_buttons());

    // Without the window server: a press polled, then released, is up
    // without a sleep between.
    host::screen::set_pointer_buttons(1);
    EXPECT_EQ(1, screen::pointer_buttons());
    host::screen::set_pointer_buttons(0);
    EXPECT_EQ(0, screen::pointer_buttons());
}

// A program that polls once a turn sees every press as a fresh one: where
// the button went up and down again since a poll saw it held, a turn sees
// it up before one sees the new press.
TEST_F(ButtonPolls, APressAfterAReleaseNoPollSawIsPolledAfterTheRelease) {
    constexpr std::int64_t MS = 1000000;
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("s",
                                          "at 10ms click 10 20 hold=0\n"
                                          "at 25ms click 30 20 hold=0\n"
                                          "at 100ms click 10 20 hold=30\n"
                                          "at 135ms click 30 20 hold=10\n"
                                          "at 200ms click 10 20 hold=0\n",
                                          &err))
        << err;
    lx::nanosleep(20 * MS);
    EXPECT_EQ(1, screen::pointer_buttons());
    lx::nanosleep(20 * MS); // 40 ms
    EXPECT_EQ(0, screen::pointer_buttons()) << "the release between the two clicks";
    EXPECT_EQ(0, screen::pointer_buttons()) << "a second poll in the same turn";
    lx::nanosleep(20 * MS); // 60 ms
    EXPECT_EQ(1, screen::pointer_buttons()) << "the second click";
    lx::nanosleep(20 * MS); // 80 ms
    EXPECT_EQ(0, screen::pointer_buttons());

    lx::nanosleep(30 * MS); // 110 ms: held
    EXPECT_EQ(1, screen::pointer_buttons());
    lx::nanosleep(30 * MS); // 140 ms: released at 130, pressed again at 135
    EXPECT_EQ(0, screen::pointer_buttons());
    lx::nanosleep(5 * MS); // 145 ms: held still
    EXPECT_EQ(1, screen::pointer_buttons());
    lx::nanosleep(20 * MS); // 165 ms: released at 145
    EXPECT_EQ(0, screen::pointer_buttons());

    // A re-press in the middle of a turn: polls after it see the release,
    // the next turn sees the press.
    lx::nanosleep(40 * MS); // 205 ms: the click at 200, latched
    EXPECT_EQ(1, screen::pointer_buttons());
    host::screen::set_pointer_buttons(1);
    host::screen::set_pointer_buttons(0);
    host::clock::yield();
    EXPECT_EQ(0, screen::pointer_buttons());
    lx::nanosleep(20 * MS);
    EXPECT_EQ(1, screen::pointer_buttons());
    lx::nanosleep(20 * MS);
    EXPECT_EQ(0, screen::pointer_buttons());
}

} // namespace
