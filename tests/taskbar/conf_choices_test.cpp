// Two choices of one key, made in the users' order on the wall clock:
// the later one is in the file and the bar shows what the file holds,
// whether the earlier one's save waited behind another program's hold,
// another writer held the turn at the drop, a hand edit of another key
// came while the save waited, or two bars on slow disks dropped one
// after the other while a third program added its own key.
#include "host/host.h"
#include "runtime/lx.h"
#include "sys/setfile.h"
#include "taskbar/taskbar.h"
#include "taskbar/taskbar_internal.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "conf_fixture.h"
#include "conf_saves.h"
#include "tests/support/kept_beside.h"

namespace {

using namespace conftest;

// Two choices of one key, the later made after the earlier one's save went
// pending (another program holds the turn). Where the later bar saves
// first, its choice is in the file and the bar that made the earlier one
// follows it. Where the earlier saves first, both waited on one key: the
// second to save finds the first's in the file and keeps it (a limit
// setfile.h names: neither can tell whose came later), and both bars show
// what the file holds. The bars are processes of their own; the order of the
// choices is the users' on the wall clock.
TEST_F(Conf, OfTwoChoicesOfOneKeyTheLaterWinsThoughTheEarlierWaited) {
    const std::string etc = root_.dir() + "/etc";
    struct Case {
        const char* what;
        int first_retry; // the bar whose save goes first once the turn is free
    };
    for (const Case c : {Case{"the earlier bar retries first", 0}, Case{"the later bar retries first", 1}}) {
        root_.put(CONF, "height=40\nedge=left\npins=mail,files,alpha\n");
        const int held = ::open(etc.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(0, ::flock(held, LOCK_EX));
        int chose[2][2], go[2][2], later[2];
        ASSERT_EQ(0, ::pipe(later));
        pid_t bars[2];
        for (int bar = 0; bar < 2; ++bar) {
            ASSERT_EQ(0, ::pipe(chose[bar]));
            ASSERT_EQ(0, ::pipe(go[bar]));
            bars[bar] = ::fork();
            ASSERT_GE(bars[bar], 0);
            if (bars[bar] > 0) {
                ::close(chose[bar][1]);
                ::close(go[bar][0]);
                continue;
            }
            ::close(held);
            for (int b = 0; b <= bar; ++b) // only the parent may end a wait
                ::close(go[b][1]);
            ::close(later[1]);
            const bool read = fresh_bar_reads();
            if (bar == 1) { // the later choice: after the earlier one's save went pending
                char byte;
                (void)!::read(later[0], &byte, 1);
            }
            taskbar::config_action_begin();
            taskbar::config().edge = bar == 0 ? taskbar::EDGE_TOP : taskbar::EDGE_RIGHT;
            const bool pending =
                !taskbar::config_write(nullptr, taskbar::SAVE_EDGE) && taskbar::g.config.save_pending;
            (void)!::write(chose[bar][1], "x", 1);
            char byte;
            (void)!::read(go[bar][0], &byte, 1); // the next turn, once the test says
            taskbar::config_reread();
            const bool saved = taskbar::g.config.save_pending == 0;
            // The file's edge: bar 0 saving first has its own there.
            const bool follows =
                taskbar::config().edge == (c.first_retry == 0 ? taskbar::EDGE_TOP : taskbar::EDGE_RIGHT);
            ::_exit((read ? 0 : 1) | (pending ? 0 : 2) | (saved ? 0 : 4) | (follows ? 0 : 8));
        }
        char byte;
        ASSERT_EQ(1, ::read(chose[0][0], &byte, 1)) << c.what;
        ::usleep(2000);    // the later choice is a moment later on the wall clock
        ::close(later[1]); // bar 1 makes its choice
        ::close(later[0]);
        ASSERT_EQ(1, ::read(chose[1][0], &byte, 1)) << c.what;
        ::close(held); // the holder lets go
        const int second = 1 - c.first_retry;
        ::close(go[c.first_retry][1]);
        int status = 0;
        ASSERT_EQ(bars[c.first_retry], ::waitpid(bars[c.first_retry], &status, 0));
        const bool first_ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        EXPECT_TRUE(first_ok) << c.what << ": the first to save ends " << status;
        ::close(go[second][1]);
        ASSERT_EQ(bars[second], ::waitpid(bars[second], &status, 0));
        const bool second_ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        EXPECT_TRUE(second_ok) << c.what << ": the second to save ends " << status;
        EXPECT_EQ(c.first_retry == 1 ? "height=40\nedge=right\npins=mail,files,alpha\n"
                                     : "height=40\nedge=top\npins=mail,files,alpha\n",
                  written())
            << c.what;
        for (int bar = 0; bar < 2; ++bar)
            ::close(chose[bar][0]);
    }
}

// The file's modification time, nanoseconds.
std::int64_t mtime_ns(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// Another program's write: a new file renamed over the old; on a file
// system that keeps whole seconds, its time cut to the second.
void other_writes(testsupport::TempRoot& root, const std::string& text, bool whole_seconds) {
    root.put(CONF, text);
    if (!whole_seconds) return;
    const std::string path = root.dir() + CONF;
    struct stat st {};
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    const timespec times[2] = {{0, UTIME_OMIT}, {st.st_mtim.tv_sec, 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, 0));
}

} // namespace

// Two choices of one key, the user's drop (its save waiting behind another
// program's hold on the folder) and another program's, in the users' order
// on the wall clock: the later one is in the file once the holder lets go,
// and the bar shows what the file holds. Another program's pins 40 ms or
// 1 s before the drop (the bar has not read them), a third program's other
// key during the hold, whole-second file times, a backup put back with
// cp -p (its old time and all) after the drop. No save sets the file's
// time back: a backup by "find -newer" sees every change.
TEST_F(Conf, OfTwoChoicesOfOneKeyTheLaterIsInTheFile) {
    const std::string etc = root_.dir() + "/etc", path = root_.dir() + CONF;
    constexpr const char* START = "height=40\npins=mail,files,alpha\n";
    constexpr const char* MINE = "alpha,files,mail"; // the drop swaps the first and the last
    struct Row {
        const char* what;
        long before_ms;    // another program's pins this long before the drop; 0: none
        bool after;        // another program's pins after the drop
        bool third;        // a third program's other key during the hold
        bool whole;        // whole-second file times
        bool restore;      // a backup (other pins, an hour old) put back with cp -p after the drop
        const char* later; // the later choice's pins
    };
    const Row rows[] = {
        {"a third's other key in the hold", 0, false, true, false, false, MINE},
        {"another's pins 40 ms before the drop", 40, false, false, false, false, MINE},
        {"another's pins 1 s before the drop", 1000, false, false, false, false, MINE},
        {"another's pins 40 ms before, a third's key in the hold", 40, false, true, false, false, MINE},
        {"another's pins 40 ms before, whole seconds", 40, false, false, true, false, MINE},
        {"another's pins after the drop", 0, true, false, false, false, "files,mail,alpha"},
        {"another's pins after the drop, whole seconds", 0, true, false, true, false, "files,mail,alpha"},
        {"another's pins after, a third's key in the hold", 0, true, true, true, false, "files,mail,alpha"},
        {"a backup put back with cp -p after the drop", 0, false, false, false, true, "mail,alpha,files"},
        {"another's pins before, a backup put back after", 40, false, false, true, true, "mail,alpha,files"},
    };
    const std::string backup = root_.dir() + "/taskbar.conf.bak";
    for (const Row& r : rows) {
        root_.put(CONF, START);
        ASSERT_TRUE(fresh_bar_reads()) << r.what;
        {
            std::ofstream(backup) << "height=40\npins=mail,alpha,files\n";
            const timespec old[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
            ASSERT_EQ(0, ::utimensat(AT_FDCWD, backup.c_str(), old, 0));
        }
        const int held = ::open(etc.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(0, ::flock(held, LOCK_EX));
        if (r.before_ms > 0) {
            other_writes(root_, "height=40\npins=files,alpha,mail\n", r.whole);
            ::usleep(useconds_t(r.before_ms * 1000));
        }
        testing::internal::CaptureStderr();
        EXPECT_FALSE(drop(DROP_PINS)) << r.what; // pending behind the hold
        ASSERT_EQ(MINE, pins(taskbar::config())) << r.what;
        ::usleep(40'000);
        if (r.after) other_writes(root_, "height=40\npins=files,mail,alpha\n", r.whole);
        if (r.third) { // carries the pins the file has on
            std::string text = root_.get(CONF);
            other_writes(root_, text + "weather_city=Lisbon\n", r.whole);
        }
        if (r.restore) {
            const std::string cp = "cp -p '" + backup + "' '" + path + "'";
            ASSERT_EQ(0, std::system(cp.c_str())) << r.what;
        }
        const std::int64_t before = mtime_ns(path);
        ::close(held);
        taskbar::config_reread(); // the bar's next turn
        testing::internal::GetCapturedStderr();
        const std::string now = written();
        EXPECT_EQ(0u, taskbar::g.config.save_pending) << r.what;
        EXPECT_NE(std::string::npos, now.find("\npins=" + std::string(r.later) + "\n"))
            << r.what << ": " << now;
        EXPECT_EQ(r.later, pins(taskbar::config())) << r.what << ": the bar shows what the file holds";
        EXPECT_EQ(r.third, now.find("weather_city=Lisbon\n") != std::string::npos) << r.what << ": " << now;
        EXPECT_GE(mtime_ns(path), before) << r.what << ": the file's time set back";
    }
    std::remove(backup.c_str());
}

// Another bar took the writers' turn for its own pin order just before the
// user's drop, and stopped there before it wrote anything; later it goes
// on: its temporary (locked, as a writer's) with its order, synced
// slowly while the bar's retries find the turn held, then renamed over the
// file. Its order was chosen before the drop: the drop's order goes in
// once the turn is free, the later choice.
TEST_F(Conf, AWriterHoldingTheTurnAtTheDropSavesAnEarlierChoiceThatTheDropReplaces) {
    root_.put(CONF, "height=40\npins=mail,files,alpha\n");
    ASSERT_TRUE(fresh_bar_reads());
    const std::string etc = root_.dir() + "/etc";
    const int held = ::open(etc.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(0, ::flock(held, LOCK_EX)); // the other bar's turn
    testing::internal::CaptureStderr();
    EXPECT_FALSE(drop(DROP_PINS)); // the user's order: alpha,files,mail
    const std::string tmp = etc + "/.taskbar.conf.saving-4242-" + testsupport::WELL_FORMED_MARK;
    std::ofstream(tmp) << "height=40\npins=files,mail,alpha\n";
    const int writing = ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writing, 0);
    ASSERT_EQ(0, ::flock(writing, LOCK_EX));
    ::usleep(useconds_t(setfile::RETRY_MS * 1000));
    taskbar::config_reread(); // a retry while the other syncs
    ASSERT_EQ(0, ::rename(tmp.c_str(), (root_.dir() + CONF).c_str()));
    ::close(writing);
    ::close(held);
    ::usleep(useconds_t(setfile::RETRY_MS * 1000));
    taskbar::config_reread();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ("height=40\npins=alpha,files,mail\n", written());
    EXPECT_EQ("alpha,files,mail", pins(taskbar::config()));
}

// A hand edit of another key while a pin drop's save waits behind another
// program's hold: the bar follows it at its next look (the edge moves),
// keeps the user's pins on screen, and once the holder lets go the file
// holds both.
TEST_F(Conf, WhileASaveWaitsTheBarFollowsAHandEditOfAnotherKey) {
    root_.put(CONF, "edge=bottom\npins=mail,files,alpha\n");
    ASSERT_TRUE(fresh_bar_reads());
    const int held = ::open((root_.dir() + "/etc").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(0, ::flock(held, LOCK_EX));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(drop(DROP_PINS));
    root_.put(CONF, "edge=top\npins=mail,files,alpha\n"); // the hand edit
    const u64 found = taskbar::config_reread();           // the next look
    EXPECT_NE(0u, found & taskbar::REREAD_PLACES_BAR);
    EXPECT_EQ(taskbar::EDGE_TOP, taskbar::config().edge);
    EXPECT_EQ("alpha,files,mail", pins(taskbar::config())); // the user's, still pending
    EXPECT_NE(0u, taskbar::g.config.save_pending);
    ::close(held);
    taskbar::config_reread();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ("edge=top\npins=alpha,files,mail\n", written());
    EXPECT_EQ(taskbar::EDGE_TOP, taskbar::config().edge);
}

namespace {

// Two bars, each in its own process on its own slow disk, drop the bar on
// an edge one after the other (the second `later` ms after the first), and
// another program adds its own key to the file `other_at` ms after the
// first release, with a read and a rename of its own. Every save is told
// written (one kept from its turn at the bar's later turns), the later edge
// wins, and the other program's key stays. With no_exchange, the kernel
// refuses the rename that trades names.
struct Race {
    long sync_ms[2];
    long later;
    long other_at;
};

void race(testsupport::TempRoot& root, const Race& r, long no_exchange) {
    const std::string what = "syncs " + std::to_string(r.sync_ms[0]) + "/" + std::to_string(r.sync_ms[1]) +
                             " ms, other at " + std::to_string(r.other_at) + " ms, rename " +
                             std::to_string(no_exchange);
    root.put(CONF, "# mine\nheight=40\nedge=left\npins=mail,files,alpha\n");
    int chosen[2];
    ASSERT_EQ(0, ::pipe(chosen));
    pid_t bars[2];
    ASSERT_NO_FATAL_FAILURE(start_bars(
        bars,
        [&](int bar) {
            ::close(bar == 0 ? chosen[0] : chosen[1]);
            host::set_disk_sync_ms(r.sync_ms[bar]);
            if (no_exchange) { // every rename that asks to trade names is refused
                static long refuse;
                refuse = no_exchange;
                host::set_disk_sync_hook([](void*) { lx::fail_next(lx::Op::Rename, refuse); }, nullptr);
            }
        },
        [&](int bar, bool read) {
            // The users' drops come in this order, however slowly a loaded
            // machine starts either bar: the second drops `later` ms after the
            // first has dropped.
            char byte;
            if (bar == 1) {
                (void)!::read(chosen[0], &byte, 1);
                ::usleep(useconds_t(r.later * 1000));
            }
            taskbar::config_action_begin();
            taskbar::config().edge = bar == 0 ? taskbar::EDGE_TOP : taskbar::EDGE_RIGHT;
            taskbar::config_choose(taskbar::SAVE_EDGE);
            if (bar == 0) (void)!::write(chosen[1], "d", 1);
            const bool saved =
                taskbar::config_write_chosen(nullptr, taskbar::SAVE_EDGE) || drop_saved_turns();
            return read && saved ? 0 : 1;
        }));
    ::close(chosen[0]);
    ::close(chosen[1]);
    ::usleep(useconds_t(r.other_at * 1000));
    const std::string path = root.dir() + CONF;
    {
        std::string text = root.get(CONF);
        std::ofstream(path + ".other") << text << "weather_city=Lisbon\n";
        std::rename((path + ".other").c_str(), path.c_str());
    }
    expect_told_written(bars, std::size(bars), what);
    const std::string now = root.get(CONF);
    EXPECT_NE(std::string::npos, now.find("\nedge=right\n")) << what << ": " << now;
    EXPECT_NE(std::string::npos, now.find("weather_city=Lisbon\n")) << what << ": " << now;
    EXPECT_EQ(0u, now.find("# mine\nheight=40\n")) << what << ": " << now;
    EXPECT_NE(std::string::npos, now.find("\npins=mail,files,alpha\n")) << what << ": " << now;
}

const Race RACES[] = {
    {{300, 1000}, 200, 100}, {{300, 1000}, 200, 900}, {{1000, 0}, 200, 500}, {{0, 300}, 100, 50}};

} // namespace

TEST_F(Conf, OnASlowDiskTheLaterOfTwoDropsWinsAndAnotherProgramsKeyStays) {
    for (const Race& r : RACES)
        race(root_, r, 0);
}

TEST_F(Conf, WithoutTheExchangeRenameTheLaterDropWinsAndAnotherProgramsKeyStays) {
    for (const long refused : {lx::E_INVAL, lx::E_NOSYS})
        for (const Race& r : {RACES[0], RACES[2]})
            race(root_, r, refused);
}
