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
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

#include "conf_fixture.h"
#include "conf_saves.h"
#include "tests/support/kept_beside.h"

namespace {

using namespace conftest;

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

// Two bars (one on each screen) save one file at the same moment, each its
// own change, both made to the file as both bars read it: the file ends
// with both changes, whichever saves first, and the other keys as they
// were.
TEST_F(Conf, TwoBarsSavingOneFileAtOnceKeepBothChanges) {
    constexpr int RUNS = 40;
    const std::string start = "height=40\nedge=left\npins=mail,files,alpha\n";
    for (int run = 0; run < RUNS; ++run) {
        root_.put(CONF, start);
        pid_t bars[2];
        ASSERT_NO_FATAL_FAILURE(start_bars(
            bars, [](int) {},
            [](int bar, bool read) { return read && drop_saved(bar == 0 ? DROP_EDGE : DROP_PINS) ? 0 : 1; }));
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
        pid_t bars[BARS];
        ASSERT_NO_FATAL_FAILURE(start_bars(
            bars, [](int) { host::set_disk_sync_ms(SYNC_MS); },
            [](int bar, bool read) {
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
                return read && saved ? 0 : 1;
            }));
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

} // namespace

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
