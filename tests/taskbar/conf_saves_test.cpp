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
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "conf_fixture.h"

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

// Every save onto an existing file changes only the lines of its own key:
// the user's comments, blank lines, another program's key, a key the bar
// reads but never writes, duplicate lines and CR LF ends stay byte for
// byte, whether the writer read the file before (the usual case), never
// saw it, or saw it before a hand edit deleted a line (which stays
// deleted). A missing file is written whole.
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
    const bool saved = drop(DROP_EDGE);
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
            ::_exit(read && drop(bar == 0 ? DROP_EDGE : DROP_PINS) ? 0 : 1);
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

// A save told written stays in the file, though the other bar's save takes
// longer than the turn is waited for: bar 0 takes the turn and its disk
// syncs slowly (a few tenths of a second), bar 1 waits its while and goes
// alone, is told written, and bar 0's late write then finds the text it
// replaced is bar 1's and makes its change into it. At the end the file
// has both bars' changes and the other keys as they were.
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
            ::_exit(read && drop(bar == 0 ? DROP_PINS : DROP_EDGE) ? 0 : 1);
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

// Three bars, each on a slow disk (every sync a few tenths of a second,
// longer than the turn is waited for), save at once: the edge, the pins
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
                saved = drop(bar == 0 ? DROP_EDGE : DROP_PINS);
            } else {
                taskbar::config().badges = 2;
                saved = taskbar::config_write();
            }
            // A pending save goes at the bar's next turns.
            for (int turn = 0; !saved && bar < 2 && turn < TURNS && taskbar::g.config.save_pending; ++turn) {
                taskbar::config_reread();
                saved = taskbar::g.config.save_pending == 0;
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

// A writer stopped while it holds the turn stalls the bar a moment only:
// the save goes on alone after the wait.
TEST_F(Conf, AWriterHoldingTheTurnForGoodStallsTheSaveAMomentOnly) {
    root_.put(CONF, "edge=left\npins=a,b\n");
    ASSERT_TRUE(taskbar::config_read());
    const int held = ::open((root_.dir() + "/etc").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(0, ::flock(held, LOCK_EX));
    taskbar::config().edge = taskbar::EDGE_TOP;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(taskbar::config_write());
    const auto waited = std::chrono::steady_clock::now() - start;
    ::close(held);
    EXPECT_LT(waited, std::chrono::seconds(2));
    taskbar::config_defaults();
    ASSERT_TRUE(taskbar::config_read());
    EXPECT_EQ(taskbar::EDGE_TOP, taskbar::config().edge);
}

} // namespace
