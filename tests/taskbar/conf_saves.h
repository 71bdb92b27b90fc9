// What the tests of the bar's saves into an existing settings file share:
// a user's action saved as its release saves it (and tried again at the
// bar's later turns while it is pending), and bars in processes of their
// own, each started fresh and waited for.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "conf_fixture.h"

namespace conftest {

// One user's action of a bar, saved as its release saves it: begun with the
// settings in force, its own key changed, the save made for that key.
enum Drop { DROP_EDGE, DROP_PINS };
inline bool drop(Drop what) {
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
inline bool drop_saved_turns() {
    constexpr int TURNS = 400;
    bool saved = false;
    for (int turn = 0; !saved && turn < TURNS && taskbar::g.config.save_pending; ++turn) {
        ::usleep(useconds_t(setfile::RETRY_MS / 10 * 1000));
        taskbar::config_reread();
        saved = taskbar::g.config.save_pending == 0;
    }
    return saved;
}
inline bool drop_saved(Drop what) {
    return drop(what) || drop_saved_turns();
}

// In a forked bar: the state of a bar just started, its settings read from
// the file. False when the read failed.
inline bool fresh_bar_reads() {
    taskbar::g.config = taskbar::ConfigState{};
    setfile::forget();
    taskbar::config_defaults();
    return taskbar::config_read();
}

// Starts bars in processes of their own, all at once: each runs
// `before(bar)`, reads its settings as a bar just started does, waits for
// the start, and ends with `run(bar, read)` as its exit status (`read`
// false when its read failed). Returns once every bar is started; the
// caller waits for them (expect_told_written).
template <std::size_t N, class Before, class Run> void start_bars(pid_t (&bars)[N], Before before, Run run) {
    int go[2];
    ASSERT_EQ(0, ::pipe(go));
    for (std::size_t bar = 0; bar < N; ++bar) {
        bars[bar] = ::fork();
        ASSERT_GE(bars[bar], 0);
        if (bars[bar] > 0) continue;
        ::close(go[1]);
        before(int(bar));
        const bool read = fresh_bar_reads();
        char byte;
        (void)!::read(go[0], &byte, 1); // all start when the pipe closes
        ::_exit(run(int(bar), read));
    }
    ::close(go[0]);
    ::close(go[1]);
}

// Waits for every bar; each must have ended told written (exit 0).
inline void expect_told_written(const pid_t* bars, std::size_t n, const std::string& what) {
    for (std::size_t i = 0; i < n; ++i) {
        int status = 0;
        ASSERT_EQ(bars[i], ::waitpid(bars[i], &status, 0)) << what;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << ": bar " << i;
    }
}

} // namespace conftest
