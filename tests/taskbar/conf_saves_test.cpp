// The bar's saves into a settings file that exists: each changes only
// its own keys' lines of the file as it is at the writer's turn, one that
// other writers keep out stays pending until it is in the file, and bars
// on several screens saving one file at once (each in its own process, as
// on the machine) all find their saves told written in the file, with the
// lines no bar changed kept.
#include "host/host.h"
#include "sys/net.h"
#include "sys/setfile.h"
#include "sys/theme.h"
#include "sys/theme_internal.h"
#include "taskbar/taskbar.h"
#include "taskbar/taskbar_internal.h"
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "conf_fixture.h"
#include "tests/support/kept_beside.h"

namespace {

using namespace conftest;

// One user's action of a bar, saved as its release saves it: begun with the
// settings in force, its own key changed, the save made for that key.
enum Drop { DROP_EDGE, DROP_PINS };
bool drop(Drop what) {
    taskbar::config_action_begin();
    TaskbarConfig& c = taskbar::config();
    if (what == DROP_EDGE) {
        c.edge = taskbar::EDGE_TOP; // an edge drag
        return taskbar::config_write(nullptr, taskbar::SAVE_EDGE);
    }
    std::swap(c.pins[0], c.pins[2]); // a pin drag
    return taskbar::config_write(nullptr, taskbar::SAVE_PINS);
}

// The same, and where the save is pending (another bar holds the turn, or
// kept it out), the bar's later turns try it again, as the bar's loop does
// every quarter second: true once it is in the file.
bool drop_saved_turns() {
    constexpr int TURNS = 400;
    bool saved = false;
    for (int turn = 0; !saved && turn < TURNS && taskbar::g.config.save_pending; ++turn) {
        ::usleep(useconds_t(setfile::RETRY_MS / 10 * 1000));
        taskbar::config_reread();
        saved = taskbar::g.config.save_pending == 0;
    }
    return saved;
}
bool drop_saved(Drop what) {
    return drop(what) || drop_saved_turns();
}

// Every save onto an existing file changes only the lines of its own key:
// the user's comments, blank lines, another program's key, a key the bar
// reads but never writes, duplicate lines and CR LF ends stay as they were
// (a last line without its line end gains a LF), whether the writer read
// the file before (the usual case), never saw it, or saw it before a hand
// edit deleted a line (which stays deleted). A missing file is written
// whole.
TEST_F(Conf, EverySaveChangesOnlyItsOwnKeysLinesOfAnExistingFile) {
    const std::string bar = "# mine\r\n\nweather_city=Lisbon\nedge=left\ntray_demo=7\nheight=40\nheight=40\n"
                            "pins=mail,files,alpha\n# end";
    const std::string theme = "# colours\nscheme=sea\nmode=light # mine\n\nweather_city=Lisbon";
    const std::string net = "# mine\nproxy=none\n\nfallback=off\n";
    struct Writer {
        const char* what;
        const char* path;
        std::string before, after;
        std::function<bool()> save;
    };
    const std::vector<Writer> writers = {
        {"bar drag", CONF, bar,
         "# mine\r\n\nweather_city=Lisbon\nedge=top\ntray_demo=7\nheight=40\nheight=40\n"
         "pins=mail,files,alpha\n# end\n",
         [] { return drop(DROP_EDGE); }},
        {"pin drag", CONF, bar,
         "# mine\r\n\nweather_city=Lisbon\nedge=left\ntray_demo=7\nheight=40\nheight=40\n"
         "pins=alpha,files,mail\n# end\n",
         [] { return drop(DROP_PINS); }},
        {"dark tile", "/etc/theme.conf", theme, "# colours\nscheme=sea\nmode=dark\n\nweather_city=Lisbon\n",
         [] { return theme::conf_set_mode(theme::MODE_DARK); }},
        {"netview", net::CONF_PATH, net, "# mine\nproxy=none\n\nfallback=when-offline\n",
         [] { return net::write_fallback_conf(1); }},
    };
    enum Seen { READ, NEVER, READ_THEN_EDITED };
    for (const Writer& w : writers)
        for (const Seen seen : {READ, NEVER, READ_THEN_EDITED}) {
            const std::string what = std::string(w.what) + " seen=" + std::to_string(int(seen));
            at_scale(1);
            std::string before = w.before, after = w.after;
            if (seen != NEVER) root_.put(w.path, before);
            if (seen != NEVER && std::string(w.path) == CONF) {
                ASSERT_TRUE(taskbar::config_read()) << what;
            }
            if (seen == NEVER) {
                taskbar::config().pin_count = 0;
                std::strcpy(taskbar::config().pins[taskbar::config().pin_count++], "mail");
                std::strcpy(taskbar::config().pins[taskbar::config().pin_count++], "files");
                std::strcpy(taskbar::config().pins[taskbar::config().pin_count++], "alpha");
                taskbar::config().edge = taskbar::EDGE_LEFT;
                root_.put(w.path, before); // another program made it meanwhile
            }
            if (seen == READ_THEN_EDITED) { // the user deletes a line while the bar runs
                for (const char* line : {"weather_city=Lisbon\n", "proxy=none\n"})
                    if (const auto at = before.find(line); at != std::string::npos) {
                        before.erase(at, std::strlen(line));
                        after.erase(after.find(line), std::strlen(line));
                    }
                root_.put(w.path, before);
            }
            ASSERT_TRUE(w.save()) << what;
            EXPECT_EQ(after, root_.get(w.path)) << what;
        }
    // A missing file is written whole.
    std::filesystem::remove(root_.dir() + CONF);
    at_scale(1);
    ASSERT_TRUE(drop(DROP_EDGE));
    EXPECT_EQ(0u, written().find("# taskbar.conf")) << written();
    EXPECT_NE(std::string::npos, written().find("\nedge=top\nheight=")) << written();
    EXPECT_NE(std::string::npos, written().find("\nbadges=0\n")) << written();
}

// Each writer's save removes nothing beside its settings file that a
// writer did not leave there: the user's files named like a writer's
// temporary, and another user's file, a file with a second name elsewhere,
// a link, a pipe or a folder at a temporary's very name, all stay byte for
// byte; a temporary a writer that is gone left goes.
TEST_F(Conf, EveryWritersSaveKeepsWhatTheUserKeepsBesideTheFile) {
    namespace fs = std::filesystem;
    struct Writer {
        const char* what;
        const char* path;
        std::function<bool()> save;
    };
    const std::vector<Writer> writers = {
        {"bar drag", CONF, [] { return drop(DROP_EDGE); }},
        {"dark tile", "/etc/theme.conf", [] { return theme::conf_set_mode(theme::MODE_DARK); }},
        {"netview", net::CONF_PATH, [] { return net::write_fallback_conf(1); }},
    };
    for (const Writer& w : writers) {
        fs::remove_all(root_.dir() + "/etc");
        fs::remove_all(root_.dir() + "/home");
        fs::create_directories(root_.dir() + "/etc");
        at_scale(1);
        root_.put(w.path, "# mine\nedge=left\nmode=light\nfallback=off\n");
        if (std::string(w.path) == CONF) {
            ASSERT_TRUE(taskbar::config_read()) << w.what;
        }
        const std::string file = root_.dir() + w.path;
        const auto beside = testsupport::put_beside(root_.dir() + "/etc", fs::path(file).filename(),
                                                    root_.dir() + "/home/keep");
        for (const std::string& s : beside.skipped)
            std::printf("skipped (needs the test run by the administrator): %s\n", s.c_str());
        const auto before = testsupport::listing(root_.dir());
        ASSERT_TRUE(w.save()) << w.what;
        EXPECT_NE(before.at(file), root_.get(w.path)) << w.what;
        testsupport::expect_kept(before, testsupport::listing(root_.dir()), file, beside.left, w.what);
    }
}

// A drop whose save other writers keep out of the file (each write of
// theirs landing right after the bar's rename, made from an older text) is
// not told written: it stays pending, the bar keeps showing it, and the
// next re-read writes it, the other writer's key kept. Traced both times.
TEST_F(Conf, ADropOtherWritersKeepOutStaysPendingAndIsWrittenAtTheNextTurn) {
    root_.put(CONF, "edge=left\npins=mail,files,alpha\n");
    ASSERT_TRUE(taskbar::config_read());
    struct Other {
        std::string path;
        int syncs = 0;
    } other{root_.dir() + CONF};
    host::set_disk_sync_hook(
        [](void* ctx) {
            Other& o = *static_cast<Other*>(ctx);
            if (++o.syncs % 2 == 1) return; // after the rename, at the folder's sync
            std::ofstream(o.path + ".other")
                << "edge=left\npins=mail,files,alpha\nbadges=" << o.syncs / 2 << "\n";
            std::rename((o.path + ".other").c_str(), o.path.c_str());
        },
        &other);
    taskbar::g.trace.on = true;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(drop(DROP_EDGE));
    host::set_disk_sync_hook(nullptr, nullptr);
    EXPECT_EQ(taskbar::EDGE_TOP, taskbar::config().edge); // the bar still shows the drop
    EXPECT_NE(std::string::npos, written().find("edge=left")) << written();
    taskbar::config_reread();
    const std::string traced = testing::internal::GetCapturedStdout();
    taskbar::g.trace.on = false;
    EXPECT_EQ("edge=top\npins=mail,files,alpha\nbadges=" + std::to_string(other.syncs / 2) + "\n", written());
    EXPECT_EQ(taskbar::EDGE_TOP, taskbar::config().edge);
    EXPECT_NE(std::string::npos, traced.find("taskbar: conf pending keys=edge\n")) << traced;
    EXPECT_NE(std::string::npos, traced.find("taskbar: conf pending keys=edge written=1\n")) << traced;
}

// A fresh machine: no file when the bar read, and another program makes
// one while the drop's save syncs, before its rename. The save changes its
// own line of that file; the program's keys stay.
TEST_F(Conf, ASaveIntoAFileAnotherWriterMadeMeanwhileKeepsItsKeys) {
    ASSERT_FALSE(taskbar::config_read());
    std::string path = root_.dir() + CONF;
    host::set_disk_sync_hook(
        [](void* ctx) {
            const std::string& p = *static_cast<std::string*>(ctx);
            if (std::filesystem::exists(p)) return;
            std::ofstream(p + ".other") << "clock_seconds=1\nbadges=2\n";
            std::rename((p + ".other").c_str(), p.c_str());
        },
        &path);
    // The save's second round, into the other's file, goes only within
    // setfile::ROUNDS_MS of its first: where a loaded machine's syncs made
    // the first one longer, the save is pending by that bound, and the
    // bar's next turn writes it.
    const std::int64_t began = lx::machine_ms();
    bool saved = drop(DROP_EDGE);
    if (!saved && lx::machine_ms() - began > setfile::ROUNDS_MS) saved = drop_saved_turns();
    host::set_disk_sync_hook(nullptr, nullptr);
    EXPECT_TRUE(saved);
    EXPECT_EQ("clock_seconds=1\nbadges=2\nedge=top\n", written());
    EXPECT_EQ(1u, taskbar::config().clock_seconds); // the bar shows the file
    EXPECT_EQ(2u, taskbar::config().badges);
}

// In a forked bar: the state of a bar just started, its settings read from
// the file. False when the read failed.
bool fresh_bar_reads() {
    taskbar::g.config = taskbar::ConfigState{};
    setfile::forget();
    taskbar::config_defaults();
    return taskbar::config_read();
}

// Waits for every bar; each must have ended told written (exit 0).
void expect_told_written(const pid_t* bars, std::size_t n, const std::string& what) {
    for (std::size_t i = 0; i < n; ++i) {
        int status = 0;
        ASSERT_EQ(bars[i], ::waitpid(bars[i], &status, 0)) << what;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << ": bar " << i;
    }
}

// Two bars (one on each screen) save one file at the same moment, each its
// own change, both made to the file as both bars read it: the file ends
// with both changes, whichever saves first, and the other keys as they
// were.
TEST_F(Conf, TwoBarsSavingOneFileAtOnceKeepBothChanges) {
    constexpr int RUNS = 40;
    const std::string start = "height=40\nedge=left\npins=mail,files,alpha\n";
    for (int run = 0; run < RUNS; ++run) {
        root_.put(CONF, start);
        int go[2];
        ASSERT_EQ(0, ::pipe(go));
        pid_t bars[2];
        for (int bar = 0; bar < 2; ++bar) {
            bars[bar] = ::fork();
            ASSERT_GE(bars[bar], 0);
            if (bars[bar] > 0) continue;
            ::close(go[1]);
            const bool read = fresh_bar_reads();
            char byte;
            (void)!::read(go[0], &byte, 1); // both start when the pipe closes
            ::_exit(read && drop_saved(bar == 0 ? DROP_EDGE : DROP_PINS) ? 0 : 1);
        }
        ::close(go[0]);
        ::close(go[1]);
        expect_told_written(bars, std::size(bars), std::to_string(run));
        taskbar::config_defaults();
        ASSERT_TRUE(taskbar::config_read());
        EXPECT_EQ(taskbar::EDGE_TOP, taskbar::config().edge) << run << ": " << written();
        EXPECT_EQ("alpha,files,mail", pins(taskbar::config())) << run << ": " << written();
        EXPECT_EQ(40u, taskbar::config().height) << run;
    }
}

// A save kept from its turn lands at the bar's later turns: bar 0 takes the
// turn and its disk syncs slowly (a few tenths of a second), bar 1 finds
// the turn held, keeps its change pending without waiting for it, and
// saves it at its next turns once bar 0's save is done. At the end the
// file has both bars' changes and the other keys as they were.
TEST_F(Conf, ASaveToldWrittenStaysThoughTheOtherBarsSyncIsSlow) {
    const long sync_ms[] = {300, 450};
    const std::string start = "height=40\nedge=left\npins=mail,files,alpha\n";
    const std::string etc = root_.dir() + "/etc";
    for (const long slow : sync_ms) {
        root_.put(CONF, start);
        int go[2][2];
        pid_t bars[2];
        for (int bar = 0; bar < 2; ++bar) {
            ASSERT_EQ(0, ::pipe(go[bar]));
            bars[bar] = ::fork();
            ASSERT_GE(bars[bar], 0);
            if (bars[bar] > 0) {
                ::close(go[bar][0]);
                continue;
            }
            for (int b = 0; b <= bar; ++b) // only the parent may end a wait
                ::close(go[b][1]);
            host::set_disk_sync_ms(bar == 0 ? slow : 0);
            const bool read = fresh_bar_reads();
            char byte;
            (void)!::read(go[bar][0], &byte, 1); // starts when its pipe closes
            ::_exit(read && drop_saved(bar == 0 ? DROP_PINS : DROP_EDGE) ? 0 : 1);
        }
        // Bar 1 starts once bar 0 holds the turn (through its slow sync).
        ::close(go[0][1]);
        const int probe = ::open(etc.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(probe, 0);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (::flock(probe, LOCK_EX | LOCK_NB) == 0 && std::chrono::steady_clock::now() < until) {
            ::flock(probe, LOCK_UN);
            ::usleep(500);
        }
        ::close(probe);
        ::close(go[1][1]);
        expect_told_written(bars, std::size(bars), std::to_string(slow) + " ms");
        taskbar::config_defaults();
        ASSERT_TRUE(taskbar::config_read());
        EXPECT_EQ(taskbar::EDGE_TOP, taskbar::config().edge) << slow << " ms: " << written();
        EXPECT_EQ("alpha,files,mail", pins(taskbar::config())) << slow << " ms: " << written();
        EXPECT_EQ(40u, taskbar::config().height) << slow;
    }
}

// Three bars, each on a slow disk (every sync a tenth of a second and
// more, longer than the turn is waited for), save at once: the edge, the pins
// and (a setting changed without an action) the badges. Each save is in
// the file when the bar is told written; one that other writers kept out
// goes at the bar's next turns. At the end the file has all three changes
// and the other keys as they were.
TEST_F(Conf, ThreeBarsOnASlowDiskEachGetTheirSaveIntoTheFile) {
    constexpr int RUNS = 2, BARS = 3, TURNS = 20;
    constexpr long SYNC_MS = 150;
    const std::string start = "# mine\nheight=40\nedge=left\npins=mail,files,alpha\nbadges=0\n";
    for (int run = 0; run < RUNS; ++run) {
        root_.put(CONF, start);
        int go[2];
        ASSERT_EQ(0, ::pipe(go));
        pid_t bars[BARS];
        for (int bar = 0; bar < BARS; ++bar) {
            bars[bar] = ::fork();
            ASSERT_GE(bars[bar], 0);
            if (bars[bar] > 0) continue;
            ::close(go[1]);
            host::set_disk_sync_ms(SYNC_MS);
            const bool read = fresh_bar_reads();
            char byte;
            (void)!::read(go[0], &byte, 1); // all start when the pipe closes
            bool saved = false;
            if (bar < 2) {
                saved = drop_saved(bar == 0 ? DROP_EDGE : DROP_PINS);
            } else {
                // A setting changed without an action is saved again
                // whole until the file takes it.
                taskbar::config().badges = 2;
                for (int turn = 0; !(saved = taskbar::config_write()) && turn < TURNS; ++turn)
                    ::usleep(useconds_t(setfile::RETRY_MS * 1000));
            }
            ::_exit(read && saved ? 0 : 1);
        }
        ::close(go[0]);
        ::close(go[1]);
        expect_told_written(bars, std::size(bars), std::to_string(run));
        taskbar::config_defaults();
        ASSERT_TRUE(taskbar::config_read());
        EXPECT_EQ(taskbar::EDGE_TOP, taskbar::config().edge) << run << ": " << written();
        EXPECT_EQ("alpha,files,mail", pins(taskbar::config())) << run << ": " << written();
        EXPECT_EQ(2u, taskbar::config().badges) << run << ": " << written();
        EXPECT_EQ(40u, taskbar::config().height) << run;
        EXPECT_EQ(0u, written().find("# mine\n")) << run << ": " << written();
    }
}

// Another program that holds the writers' turn (the lock on the settings
// folder, as a second bar stopped inside its save does) never holds the
// bar still: the drop's save gives up the turn at once, keeps the
// edge pending and on screen, says why once, and is in the file at the
// bar's first turn after the holder lets go. Judged by the wall clock and
// the file's bytes.
TEST_F(Conf, AWriterHoldingTheTurnKeepsTheSavePendingNotTheBarWaiting) {
    // The save and each turn wait for the turn TURN_WAIT_MS (10 ms), where a
    // wait for the holder took seconds: a quarter second tells the two apart
    // on a loaded machine under the sanitizers too.
    constexpr auto QUICK = std::chrono::milliseconds(setfile::RETRY_MS);
    constexpr int TURNS = 5;
    root_.put(CONF, "edge=left\npins=a,b\n");
    ASSERT_TRUE(taskbar::config_read());
    const int held = ::open((root_.dir() + "/etc").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(0, ::flock(held, LOCK_EX));
    testing::internal::CaptureStderr();
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(drop(DROP_EDGE));
    EXPECT_LT(std::chrono::steady_clock::now() - start, QUICK);
    EXPECT_EQ(taskbar::EDGE_TOP, taskbar::config().edge);
    for (int turn = 0; turn < TURNS; ++turn) { // the bar's turns while the holder holds
        start = std::chrono::steady_clock::now();
        taskbar::config_reread();
        EXPECT_LT(std::chrono::steady_clock::now() - start, QUICK) << turn;
        EXPECT_EQ(taskbar::EDGE_TOP, taskbar::config().edge) << turn;
    }
    EXPECT_EQ("edge=left\npins=a,b\n", written());
    ::close(held);
    taskbar::config_reread();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ("taskbar: /etc/taskbar.conf: the change could not be saved, another program holds the writers' "
              "turn, it is tried again\n",
              said);
    EXPECT_EQ("edge=top\npins=a,b\n", written());
    EXPECT_EQ(0u, taskbar::g.config.save_pending);
}

// Two choices of one key, the later made after the earlier one's save went
// pending (another program holds the turn). Where the later bar saves
// first, its choice is in the file and the bar that made the earlier one
// follows it. Where the earlier saves first, both waited on one key: the
// second to save finds the first's in the file and keeps it (a limit
// setfile.h names: neither can tell whose came later), and both bars show what the
// file holds. The bars are processes of their own; the order of the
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

// Counts the new texts put in the file's place in its folder: a rename onto
// its name, as the kernel reports it.
class Renames {
  public:
    Renames(const std::string& dir, const char* name) : name_(name) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0) ::inotify_add_watch(fd_, dir.c_str(), IN_MOVED_TO | IN_CREATE);
    }
    ~Renames() {
        if (fd_ >= 0) ::close(fd_);
    }
    Renames(const Renames&) = delete;
    Renames& operator=(const Renames&) = delete;
    bool ok() const { return fd_ >= 0; }
    // The renames onto the name since the last call.
    int take() {
        int n = 0;
        alignas(inotify_event) char buf[4096];
        for (long got; (got = ::read(fd_, buf, sizeof buf)) > 0;)
            for (long at = 0; at < got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                if ((e->mask & IN_MOVED_TO) && e->len > 0 && name_ == e->name) ++n;
                at += long(sizeof(inotify_event) + e->len);
            }
        return n;
    }

  private:
    int fd_ = -1;
    std::string name_;
};

} // namespace

// A pin drag saved into files of every size around what the bar reads
// (1,023 bytes and a final LF), ending in LF, CR LF or no line end: a file
// the bar reads whole is saved with one rename, told written once, holds
// the user's bytes with only the pins line changed (a last line without
// its end gains a LF), and the bar's later turns write nothing more. A
// longer file is refused and left as it was.
TEST_F(Conf, APinDragIsSavedOnceIntoAFileOfAnySizeTheBarReadsWhole) {
    constexpr std::size_t READ = 1023; // the bytes the bar reads, a final LF past them too
    constexpr int TURNS = 3;
    Renames renames(root_.dir() + "/etc", "taskbar.conf");
    ASSERT_TRUE(renames.ok());
    for (const std::string end : {"\n", "\r\n", ""})
        for (std::size_t size = 1000; size <= 1030; ++size) {
            const std::string eol = end.empty() ? "\n" : end;
            const std::string body = "edge=left" + eol + "pins=mail,files,alpha" + end;
            const std::size_t pad = size - body.size() - eol.size() - 1; // "#", the pad, its end
            const std::string before = "#" + std::string(pad, 'x') + eol + body;
            ASSERT_EQ(size, before.size());
            std::string after = before;
            after.replace(after.find("mail,files,alpha"), 16, "alpha,files,mail");
            if (end.empty()) after += "\n";
            const bool whole = size <= READ || (size == READ + 1 && before.back() == '\n');
            const std::string what = std::to_string(size) + " bytes, end \"" +
                                     (end == "\n"   ? "LF"
                                      : end.empty() ? "none"
                                                    : "CR LF") +
                                     "\"";
            root_.put(CONF, before);
            testing::internal::CaptureStderr();
            fresh_bar_reads();
            renames.take();
            const u64 writes = taskbar::config_writes();
            const bool saved = drop(DROP_PINS);
            const int first = renames.take();
            for (int turn = 0; turn < TURNS; ++turn)
                taskbar::config_reread();
            const int later = renames.take();
            const std::string said = testing::internal::GetCapturedStderr();
            if (whole) {
                EXPECT_TRUE(saved) << what;
                EXPECT_EQ(writes + 1, taskbar::config_writes()) << what;
                EXPECT_EQ(1, first) << what;
                EXPECT_EQ(0, later) << what;
                EXPECT_EQ(after, written()) << what;
                EXPECT_EQ("", said) << what;
                EXPECT_EQ(0u, taskbar::g.config.save_pending) << what;
            } else {
                EXPECT_FALSE(saved) << what;
                EXPECT_EQ(0, first + later) << what;
                EXPECT_EQ(before, written()) << what;
                EXPECT_NE(std::string::npos,
                          said.find("taskbar: /etc/taskbar.conf: the change could not be saved, it is longer "
                                    "than the bar reads\n"))
                    << what << ": " << said;
            }
        }
}

namespace {

// Another program that keeps a bar's saves out of the file while it is on:
// right after each rename of the bar (at the folder's sync) it puts back
// its own text, made from an older one.
struct KeepOut {
    std::string path, text;
    int syncs = 0;
    static void land(void* ctx) {
        KeepOut& o = *static_cast<KeepOut*>(ctx);
        if (++o.syncs % 2 == 1) return;
        std::ofstream(o.path + ".other") << o.text;
        std::rename((o.path + ".other").c_str(), o.path.c_str());
    }
    void on() { host::set_disk_sync_hook(land, this); }
    static void off() { host::set_disk_sync_hook(nullptr, nullptr); }
};

} // namespace

// A save other writers keep out stays the bar's until the file holds it:
// the next action's save takes it along (a pin drop after a pending edge
// saves both), the file's text is not applied over it while it waits (a
// program's rewrite from the text before the drop, its own key added),
// and a refusal ends it, after which the bar follows the file again. An
// edge another program chose after the drop is the later choice: the bar
// follows it, and its pins drop goes in beside it.
TEST_F(Conf, APendingSaveGoesWithTheNextActionAndEndsOnlyInTheFileOrARefusal) {
    const std::string start = "edge=left\npins=mail,files,alpha\n";
    KeepOut other{root_.dir() + CONF, start};
    struct Case {
        const char* what;
        bool pins_kept_out; // the pin drop is kept out too
        bool edge_later;    // the other program chooses an edge of its own after the drop
    };
    for (const Case c :
         {Case{"the pin drop written", false, false}, Case{"the pin drop kept out too", true, false},
          Case{"another program's later edge", false, true}}) {
        root_.put(CONF, start);
        ASSERT_TRUE(fresh_bar_reads()) << c.what;
        other.on();
        EXPECT_FALSE(drop(DROP_EDGE)) << c.what;
        other.text = c.edge_later ? "edge=bottom\npins=mail,files,alpha\n"
                                  : "edge=left\nweather_city=Lisbon\npins=mail,files,alpha\n";
        taskbar::config_reread();
        EXPECT_EQ(c.edge_later ? taskbar::EDGE_BOTTOM : taskbar::EDGE_TOP, taskbar::config().edge)
            << c.what << ": " << written();
        if (!c.pins_kept_out) KeepOut::off();
        EXPECT_EQ(!c.pins_kept_out, drop(DROP_PINS)) << c.what;
        KeepOut::off();
        taskbar::config_reread();
        EXPECT_EQ(c.edge_later ? "edge=bottom\npins=alpha,files,mail\n"
                               : "edge=top\nweather_city=Lisbon\npins=alpha,files,mail\n",
                  written())
            << c.what;
        other.text = start;
    }
    // A refusal ends the wait: the file then grows past what the bar reads
    // (another program's), and once it is short again the bar takes its edge
    // rather than writing its own over it.
    root_.put(CONF, start);
    ASSERT_TRUE(fresh_bar_reads());
    other.on();
    EXPECT_FALSE(drop(DROP_EDGE));
    KeepOut::off();
    root_.put(CONF, "#" + std::string(2000, 'x') + "\nedge=left\n");
    testing::internal::CaptureStderr();
    taskbar::config_reread();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, said.find("could not be saved, it is longer than the bar reads")) << said;
    root_.put(CONF, "edge=bottom\n");
    taskbar::config_reread();
    EXPECT_EQ("edge=bottom\n", written());
    EXPECT_EQ(taskbar::EDGE_BOTTOM, taskbar::config().edge);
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
    int go[2], chosen[2];
    ASSERT_EQ(0, ::pipe(go));
    ASSERT_EQ(0, ::pipe(chosen));
    pid_t bars[2];
    for (int bar = 0; bar < 2; ++bar) {
        bars[bar] = ::fork();
        ASSERT_GE(bars[bar], 0);
        if (bars[bar] > 0) continue;
        ::close(go[1]);
        ::close(bar == 0 ? chosen[0] : chosen[1]);
        host::set_disk_sync_ms(r.sync_ms[bar]);
        if (no_exchange) { // every rename that asks to trade names is refused
            static long refuse;
            refuse = no_exchange;
            host::set_disk_sync_hook([](void*) { lx::fail_next(lx::Op::Rename, refuse); }, nullptr);
        }
        const bool read = fresh_bar_reads();
        char byte;
        (void)!::read(go[0], &byte, 1);
        // The users' drops come in this order, however slowly a loaded
        // machine starts either bar: the second drops `later` ms after the
        // first has dropped.
        if (bar == 1) {
            (void)!::read(chosen[0], &byte, 1);
            ::usleep(useconds_t(r.later * 1000));
        }
        taskbar::config_action_begin();
        taskbar::config().edge = bar == 0 ? taskbar::EDGE_TOP : taskbar::EDGE_RIGHT;
        taskbar::config_choose(taskbar::SAVE_EDGE);
        if (bar == 0) (void)!::write(chosen[1], "d", 1);
        const bool saved = taskbar::config_write_chosen(nullptr, taskbar::SAVE_EDGE) || drop_saved_turns();
        ::_exit(read && saved ? 0 : 1);
    }
    ::close(go[0]);
    ::close(go[1]);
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

// The network fallback's save other writers keep out is saved again at the
// writer's next turn, its line set into their last text.
TEST_F(Conf, TheNetworkFallbackOtherWritersKeepOutIsSavedAtTheNextTurn) {
    const std::string start = "# mine\nproxy=none\nfallback=off\n";
    root_.put(net::CONF_PATH, start);
    KeepOut other{root_.dir() + net::CONF_PATH, "# theirs\nproxy=on\nfallback=off\n"};
    other.on();
    EXPECT_FALSE(net::write_fallback_conf(2));
    EXPECT_TRUE(net::save_pending()); // still kept out
    KeepOut::off();
    EXPECT_FALSE(net::save_pending()); // written
    EXPECT_EQ("# theirs\nproxy=on\nfallback=always\n", root_.get(net::CONF_PATH));
    EXPECT_FALSE(net::save_pending()); // nothing waits
}
