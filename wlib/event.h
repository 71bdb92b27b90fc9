// The canvas event ring: pointer and key input for pixel-canvas widgets,
// one ring of EVENT_SLOTS entries for every widget of every window. The
// frame loop pushes, the toolkit's app shell drains its canvas:
//
//     wlib::CanvasEvent e;
//     while (wlib::event_pop(canvas, &e)) handle(e);
//
// The ring keeps at most EVENT_SLOTS - 1 events: a full ring drops its
// oldest, whatever widget it belongs to; a motion right after a motion of
// the same widget replaces it.
#pragma once
#include <cstdint>

#include "wlib/lib.h"

namespace wlib {

inline constexpr u64 EVENT_SLOTS = 64;

enum CanvasEventType : u64 {
    CE_PRESS = 1,
    CE_RELEASE = 2,
    CE_MOTION = 3,
    CE_KEY = 4,
    CE_WHEEL = 5,
    CE_WHEEL2 = 6
};

struct CanvasEvent {
    u64 widget;
    u64 type;  // a CanvasEventType
    u64 value; // pointer: (x - box x) << 16 | (y - box y); key: the key code
    u64 flags; // press, motion: button and modifier bits; wheel: the signed 16-bit delta
};

void event_push(u64 widget, u64 type, u64 value, u64 flags);
// Events of the widget in the ring.
u64 event_count(u64 widget);
// Pushes the ring takes before a full ring drops its oldest.
u64 event_room();
// The widget's oldest event; false when it has none. The others keep their order.
bool event_pop(u64 widget, CanvasEvent* out);
// Empties the ring (reset()).
void event_reset();

} // namespace wlib
