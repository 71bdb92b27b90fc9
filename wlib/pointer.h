// Pointer input and hit testing: the frame loop hands every button press,
// release, motion and wheel turn of a window here. The handlers find the
// widget under the pointer, give it the focus, turn input on a pixel canvas
// into canvas events (event.h), drive the code editor, choose the pointer
// shape, keep the hovered flags with their animation, and hand every other
// widget kind to widget input by kind (input.h). The popup menu's window
// takes its own presses and motions (menu.h).
//
//     wlib::on_button_down(slot, x, y, wlib::PTR_PRIMARY);
//     wlib::on_pointer_move(slot, x + 5, y, wlib::PTR_PRIMARY);   // a drag
//     wlib::on_button_up(slot, x + 5, y);
//
// Positions are the window's client pixels. A press that makes a widget the
// pressed one starts a drag that lasts until the next release anywhere.
#pragma once
#include <cstdint>

#include "abi/wserver.h"
#include "wlib/lib.h"

namespace wlib {

// Pointer bits of button and motion events.
using kabi::PTR_PRIMARY, kabi::PTR_SECONDARY, kabi::PTR_SHIFT, kabi::PTR_CTRL;

// The widget under a point of a window, MAXWD for none: the first in id
// order of that window that is neither disabled nor dead, no separator or
// card, and whose box holds the point. None while hit testing is off.
u64 hit_test(u64 slot, u64 x, u64 y);

void on_button_down(u64 slot, u64 x, u64 y, u64 bits);
void on_button_up(u64 slot, u64 x, u64 y);
void on_pointer_move(u64 slot, u64 x, u64 y, u64 bits);
// The first and the second wheel; delta is the event's 16 bits as sent.
void on_wheel(u64 slot, u64 x, u64 y, u64 delta);
void on_wheel2(u64 slot, u64 x, u64 y, u64 delta);

// The widget under a held button + 1, 0 for none.
u64 pressed();
void set_pressed(u64 widget_plus_1);

// Forgets the pressed widget (reset()).
void pointer_reset();

} // namespace wlib
