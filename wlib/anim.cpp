// Animation slots and their tick.
#include "wlib/anim.h"

#include "runtime/kcall.h"
#include "sys/kernel.h"
#include "sys/theme.h"
#include "wlib/widget.h"
#include "wlib/window.h"

namespace wlib {
namespace {

// Holds a fixed table of timed progresses and moves them on by the system clock. anim_start
// restarts a matching slot or claims a free one, and anim_tick works out each progress from the
// ticks elapsed, damages the widget or window when it changed and frees a slot one tick after it
// finished. count bounds the loops; anim_start raises it and anim_tick trims it. The frame loop
// stays busy while anim_tick answers more than 0.
struct State {
    AnimSlot slots[ANIM_SLOTS];
    u64 count;
};

State g{};

// A failed clock read counts as time 0.
u64 now_ticks() {
    i64 t = sys::sys_clock_ticks();
    return kcall::is_error(t) || t < 0 ? 0 : u64(t);
}

void damage(const AnimSlot& a) {
    // A whole-window animation carries MAXWD and so takes the window branch, as does a widget id
    // beyond the current table.
    if (a.widget < MAXWD && a.widget < widget_count())
        invalidate_widget(a.widget);
    else
        invalidate_window(a.window);
}

} // namespace

u64 anim_start(u64 what, u64 window, u64 widget, u64 speed_class, u64 parameter) {
    u64 slot = ANIM_SLOTS;
    for (u64 i = 0; i < g.count; ++i) {
        const AnimSlot& a = g.slots[i];
        if (a.state != ANIM_FREE && a.what == what && a.window == window && a.widget == widget) {
            slot = i;
            break;
        }
    }
    // Searches the whole table, not just up to count, so gaps left by ended animations are reused
    // first.
    if (slot == ANIM_SLOTS)
        for (u64 i = 0; i < ANIM_SLOTS; ++i)
            if (g.slots[i].state == ANIM_FREE) {
                slot = i;
                break;
            }
    if (slot == ANIM_SLOTS) return ANIM_SLOTS;
    if (slot >= g.count) g.count = slot + 1;
    // Speed classes above the theme's kinds read as the full duration.
    int kind = speed_class <= 2 ? int(speed_class) : 1;
    u64 ms = theme::motion_ms(kind);
    // Rounds down: 125 ms gives 12 ticks, and 5 ms gives 0, which is raised to 1 below.
    u64 ticks = ms / MS_PER_TICK;
    AnimSlot& a = g.slots[slot];
    a = AnimSlot{ANIM_RUNNING, now_ticks(), ticks ? ticks : 1, parameter, what, window, widget, 0};
    // With motion off the slot is finished at once; the next tick only frees it, without any
    // damage.
    if (ms == 0) {
        a.progress = PER_MILLE;
        a.state = ANIM_FINISHED;
    }
    return slot;
}

u64 anim_tick() {
    if (g.count == 0) return 0;
    const u64 now = now_ticks();
    u64 running = 0;
    for (u64 i = 0; i < g.count; ++i) {
        AnimSlot& a = g.slots[i];
        if (a.state == ANIM_FINISHED) {
            a.state = ANIM_FREE;
            continue;
        }
        if (a.state != ANIM_RUNNING) continue;
        u64 p;
        // Guards the unsigned subtraction below: a failed clock read gives now = 0, which would
        // otherwise wrap. Otherwise 3 of 12 ticks gives 250.
        if (a.start >= now)
            p = 0;
        else if (now - a.start < a.duration)
            p = (now - a.start) * PER_MILLE / a.duration;
        else
            p = PER_MILLE;
        if (p != a.progress) {
            a.progress = p;
            damage(a);
            if (tracing())
                TraceLong()
                    .text("anim was=")
                    .num(a.what)
                    .text(" wd=")
                    .num(a.widget)
                    .text(" p=")
                    .num(p)
                    .text(" dur=")
                    .num(a.duration)
                    .emit();
        }
        if (p < PER_MILLE)
            ++running;
        else
            a.state = ANIM_FINISHED;
    }
    // Only free slots at the end are trimmed; a gap below a busy slot stays inside count.
    while (g.count > 0 && g.slots[g.count - 1].state == ANIM_FREE)
        --g.count;
    return running;
}

u64 anim_count() {
    return g.count;
}

AnimSlot anim_slot(u64 slot) {
    return slot < ANIM_SLOTS ? g.slots[slot] : AnimSlot{};
}

void anim_reset() {
    g = State{};
}

} // namespace wlib
