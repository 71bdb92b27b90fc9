// The canvas event ring. Head is the next write, tail the oldest entry,
// both modulo EVENT_SLOTS; equal means empty, so one slot always stays free.
#include "wlib/event.h"

namespace wlib {
namespace {

struct State {
    CanvasEvent ring[EVENT_SLOTS];
    u64 head, tail;
};

State g{};

u64 next(u64 i) {
    return (i + 1) % EVENT_SLOTS;
}
u64 prev(u64 i) {
    return (i + EVENT_SLOTS - 1) % EVENT_SLOTS;
}

} // namespace

void event_push(u64 widget, u64 type, u64 value, u64 flags) {
    if (type == CE_MOTION && g.head != g.tail) {
        CanvasEvent& newest = g.ring[prev(g.head)];
        if (newest.type == CE_MOTION && newest.widget == widget) {
            newest.value = value;
            newest.flags = flags;
            return;
        }
    }
    if (next(g.head) == g.tail) g.tail = next(g.tail); // full: the oldest goes
    g.ring[g.head] = {widget, type, value, flags};
    g.head = next(g.head);
}

u64 event_count(u64 widget) {
    u64 n = 0;
    for (u64 i = g.tail; i != g.head; i = next(i))
        n += g.ring[i].widget == widget;
    return n;
}

u64 event_room() {
    return EVENT_SLOTS - 1 - (g.head + EVENT_SLOTS - g.tail) % EVENT_SLOTS;
}

bool event_pop(u64 widget, CanvasEvent* out) {
    u64 at = g.tail;
    while (at != g.head && g.ring[at].widget != widget)
        at = next(at);
    if (at == g.head) return false;
    if (out) *out = g.ring[at];
    // The older entries move up one place into the gap.
    for (u64 i = at; i != g.tail; i = prev(i))
        g.ring[i] = g.ring[prev(i)];
    g.tail = next(g.tail);
    return true;
}

void event_reset() {
    g = State{};
}

} // namespace wlib
