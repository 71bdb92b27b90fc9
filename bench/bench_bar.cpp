// The bar's whole relayout and repaint against the least work that could
// put its pixels there: writing the same bytes once (memset). The bar is
// 1920 x 30 at the bottom of a 1920 x 1080 screen with 16 task buttons,
// three pins, a plug and the usual tray, drawn through the toolkit's
// canvas and text as the program draws it.
//  - whole bar: layout() and paint() against a memset of the bar's pixels;
//  - clock changed: the clock's text changes, then layout() and paint()
//    (the bar is always painted whole) against a memset of the clock
//    field's pixels alone.
// ratio = memset time / our time (below 1: we do more than the bytes).
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "best_time.h"
#include "compare.h"
#include "host/host.h"
#include "host/screen.h"
#include "sys/i18n.h"
#include "sys/screen.h"
#include "taskbar/taskbar.h"
#include "taskbar/taskbar_internal.h"
#include "zel/app/zel.h"

namespace {

constexpr int SCREEN_W = 1920, SCREEN_H = 1080;
constexpr taskbar::u64 BAR_H = 30, BUTTONS = 16;
volatile std::uint64_t g_sink;

const char* const APPS[] = {"files", "editor", "browser", "terminal", "viewer", "music", "mail", "notes"};
const char* const TITLES[] = {"Documents",   "notes.txt - Editor", "Welcome page", "Terminal",
                              "holiday.png", "Playlist",           "Inbox (3)",    "Shopping list"};

bool set_up() {
    if (!host::install()) return false;
    host::screen::set_size(SCREEN_W, SCREEN_H);
    if (!zel::init_once()) return false;
    i18n::init();
    taskbar::config_defaults();
    taskbar::TaskbarConfig& c = taskbar::config();
    c.height = BAR_H;
    c.pin_count = 0;
    for (const char* p : {"files", "terminal", "editor"})
        std::strcpy(c.pins[c.pin_count++], p);
    taskbar::TasksState& t = taskbar::g.tasks;
    for (taskbar::u64 i = 0; i < BUTTONS; ++i) {
        taskbar::TaskButton& b = t.button[i];
        std::strcpy(b.app, APPS[i % 8]);
        std::snprintf(b.title, sizeof b.title, "%s %llu", TITLES[i % 8], static_cast<unsigned long long>(i));
        b.window_id = 100 + i;
        b.window_count = 1;
        b.group[0] = b.window_id;
        b.focused = i == 5;
    }
    t.count = BUTTONS;
    taskbar::TrayStatus& s = taskbar::tray_status();
    s.net_state = taskbar::NET_ONLINE;
    s.audio_present = 1;
    s.volume = 60;
    s.battery_present = 1;
    s.battery_level = 80;
    std::strcpy(taskbar::field_text(taskbar::FIELD_NETWORK), "online");
    std::strcpy(taskbar::field_text(taskbar::FIELD_VOLUME), "60%");
    std::strcpy(taskbar::field_text(taskbar::FIELD_BATTERY), "80%");
    std::strcpy(taskbar::field_text(taskbar::FIELD_CLOCK), "14:05");
    std::strcpy(taskbar::plug_name(0), "VPN");
    taskbar::g.plugs.count = 1;
    taskbar::geometry_update();
    taskbar::visible_rect();
    taskbar::layout();
    return taskbar::pixels_alloc(SCREEN_W, SCREEN_H);
}

void relayout_repaint() {
    taskbar::layout();
    taskbar::paint(false);
    g_sink = g_sink + taskbar::pixels()[SCREEN_W * 10 + 500];
}

void clock_tick() {
    static unsigned minute = 0;
    char* clock = taskbar::field_text(taskbar::FIELD_CLOCK);
    minute = (minute + 1) % 60;
    clock[3] = char('0' + minute / 10);
    clock[4] = char('0' + minute % 10);
    relayout_repaint();
}

} // namespace

int main(int argc, char** argv) {
    benchcmp::init(argc, argv);
    if (!set_up()) {
        std::printf("no bar\n");
        return 1;
    }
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
    benchcmp::Table t("Bar 1920x30, 16 task buttons: relayout and repaint", {"bar", "memset"});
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
