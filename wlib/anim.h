// Animations: a timed progress from 0 to 1000 per mille attached to a widget
// or a whole window. The library starts one when a button is pressed, when
// the pointer enters or leaves a widget and when the popup menu opens; the
// frame loop ticks them once per frame, and each tick that moves a progress
// damages what the animation is attached to. No painter reads the progress:
// an animation repaints its widget or window on every tick of its duration
// and keeps the frame loop from going idle meanwhile.
//
//     wlib::anim_start(wlib::ANIM_HOVER, window, widget, 0, 1);
//     ...
//     bool busy = wlib::anim_tick() > 0;   // once per frame
//
// Time is the system clock in ticks of 10 ms; durations come from the
// theme's motion metric.
#pragma once
#include <cstdint>

#include "wlib/lib.h"

namespace wlib {

inline constexpr u64 ANIM_SLOTS = 16; // slot 16 is none
inline constexpr u64 PER_MILLE = 1000;
inline constexpr u64 MS_PER_TICK = 10;

// What an animation is for.
enum AnimWhat : u64 { ANIM_MENU_OPEN = 3, ANIM_HOVER = 4, ANIM_PRESS = 5 };
enum AnimState : u64 { ANIM_FREE = 0, ANIM_RUNNING = 1, ANIM_FINISHED = 2 };

struct AnimSlot {
    u64 state;    // an AnimState
    u64 start;    // clock tick of the (re)start
    u64 duration; // ticks, at least 1
    u64 parameter;
    u64 what;   // an AnimWhat
    u64 window; // window slot
    u64 widget; // widget id, or MAXWD for the whole window
    u64 progress;
};

// Starts, or restarts the running or finished animation of the same what,
// window and widget: its slot, or ANIM_SLOTS when every slot is busy.
u64 anim_start(u64 what, u64 window, u64 widget, u64 speed_class, u64 parameter);
// Advances every animation once; the number still running.
u64 anim_tick();
// One past the highest slot in use.
u64 anim_count();
// A copy of a slot (all 0 outside the table).
AnimSlot anim_slot(u64 slot);
// Frees every slot (reset()).
void anim_reset();

} // namespace wlib
