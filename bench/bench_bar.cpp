// The bar's whole relayout and repaint against the least work that could
// put its pixels there: writing the same bytes once (memset). The bar is
// started as the program starts it, on the demo root's settings (a 48-px
// bar at the bottom of a 1920 x 1080 screen, labels, three pins) with 16
// windows of other programs and the usual tray, and repainted as the
// program's loop repaints it after a change: layout(), paint() into its
// pixels through the window library, then its toolkit window's frame,
// which paints the window's scene (the automation elements and their
// labels, through the toolkit's text and its caches) and presents the bar.
//  - whole bar: a repaint against a memset of the bar's pixels;
//  - clock changed: the clock's text changes, then a repaint (the bar is
//    always painted whole) against a memset of the clock field's pixels
//    alone.
// ratio = memset time / our time (below 1: we do more than the bytes).
//
// Instructions come from callgrind over a fixed count of each (after one
// untimed repaint, so the caches hold what a running bar's hold):
//     valgrind --tool=callgrind --collect-atstart=no bench_bar --count
// the program then prints the repaints counted.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "best_time.h"
#include "compare.h"
#include "host/host.h"
#include "host/scenario.h"
#include "runtime/start.h"
#include "taskbar/taskbar.h"
#include "taskbar/taskbar_internal.h"

namespace {

constexpr taskbar::u64 WINDOWS = 16;
// Repaints of each kind counted by --count.
constexpr int COUNTED = 20;
volatile std::uint64_t g_sink;

const char* const APPS[] = {"files", "editor", "browser", "terminal", "viewer", "music", "mail", "notes"};
const char* const TITLES[] = {"Documents",   "notes.txt - Editor", "Welcome page", "Terminal",
                              "holiday.png", "Playlist",           "Inbox (3)",    "Shopping list"};

// The machine: the demo's screen, clock, battery, sound and network, and
// WINDOWS windows of other programs, the sixth focused.
std::string machine() {
    std::string m = "screen 1920 1080\nscale 1\nclock 2026-12-14 14:30:00\nbattery 80\npower off\n"
                    "volume 60\nnetwork up 192.168.1.20 255.255.255.0 192.168.1.1\n";
    char line[160];
    for (taskbar::u64 i = 0; i < WINDOWS; ++i) {
        std::snprintf(line, sizeof line, "window %s %llu %llu 640 480%s %s %llu\n", APPS[i % 8],
                      static_cast<unsigned long long>(40 + 20 * i),
                      static_cast<unsigned long long>(30 + 10 * i), i == 5 ? " focus" : "", TITLES[i % 8],
                      static_cast<unsigned long long>(i));
        m += line;
    }
    return m;
}

bool set_up() {
    if (!host::install()) return false;
    std::string err;
    if (!host::scenario::load_text("bench_bar", machine(), &err)) {
        std::printf("bench_bar: %s\n", err.c_str());
        return false;
    }
    struct Args {
        std::uint64_t count;
        const char* arg[1];
    } args{1, {"/bin/taskbar"}};
    bool once = false;
    if (taskbar::start_up(reinterpret_cast<const start::StartupArgs*>(&args), &once) != 0) return false;
    // The bar's window takes the first repaint, as the loop's first turn.
    taskbar::input_poll();
    return taskbar::pixels() != nullptr;
}

// What the program's loop does after a change: layout and paint in one
// turn, the bar window's frame at the start of the next.
void relayout_repaint() {
    taskbar::layout();
    taskbar::paint(true);
    taskbar::input_poll();
    g_sink = g_sink + taskbar::pixels()[10];
}

void clock_tick() {
    static unsigned minute = 0;
    char* clock = taskbar::field_text(taskbar::FIELD_CLOCK);
    minute = (minute + 1) % 60;
    clock[3] = char('0' + minute / 10);
    clock[4] = char('0' + minute % 10);
    relayout_repaint();
}

// COUNTED whole repaints and clock changes, callgrind collecting only
// while they run.
int count_repaints() {
    for (void (*repaint)() : {relayout_repaint, clock_tick}) {
        repaint();
        for (int i = 0; i < COUNTED; ++i) {
            CALLGRIND_TOGGLE_COLLECT;
            repaint();
            CALLGRIND_TOGGLE_COLLECT;
        }
    }
    std::printf("bar repaints %d\n", 2 * COUNTED);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    benchcmp::init(argc, argv);
    if (!set_up()) {
        std::printf("no bar\n");
        return 1;
    }
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--count") == 0) return count_repaints();
    const taskbar::Rect win = taskbar::window_rect();
    const std::size_t bar_bytes = std::size_t(win.w) * std::size_t(win.h) * 4;
    const taskbar::TrayField& clock = *taskbar::tray_field(taskbar::FIELD_CLOCK);
    const std::size_t clock_bytes = std::size_t(clock.w) * std::size_t(clock.h) * 4;
    std::printf("bar %lldx%lld, %llu task buttons, clock field %lldx%lld\n", static_cast<long long>(win.w),
                static_cast<long long>(win.h), static_cast<unsigned long long>(taskbar::task_count()),
                static_cast<long long>(clock.w), static_cast<long long>(clock.h));
    auto memset_of = [](std::size_t bytes) {
        return [bytes] {
            std::memset(taskbar::pixels(), 0x5A, bytes);
            g_sink = g_sink + taskbar::pixels()[bytes / 8];
        };
    };
    char title[96];
    std::snprintf(title, sizeof title, "Bar %lldx%lld, %llu task buttons: relayout and repaint",
                  static_cast<long long>(win.w), static_cast<long long>(win.h),
                  static_cast<unsigned long long>(taskbar::task_count()));
    benchcmp::Table t(title, {"bar", "memset"});
    const std::vector<benchcmp::Series> whole = benchcmp::compare({relayout_repaint, memset_of(bar_bytes)});
    const std::vector<benchcmp::Series> tick = benchcmp::compare({clock_tick, memset_of(clock_bytes)});
    t.row("whole bar", whole);
    t.row("clock changed", tick);
    t.print();
    // The ratios are far below 1: in full.
    for (const auto& [name, s] : {std::pair{"whole bar", whole}, std::pair{"clock changed", tick}}) {
        const benchcmp::Figure r = benchcmp::ratio(s[0], s[1]);
        std::printf("%-14s ratio memset / bar %.3g [%.3g..%.3g]\n", name, r.median, r.lo, r.hi);
    }
    return 0;
}
