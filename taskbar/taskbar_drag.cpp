// Drags and auto-hide: the pin drag, the bar's drag to another edge and the
// auto-hidden bar. Until they are built here, no press waits for a pin
// drag (pin_at finds no pin), no drag runs and the bar stays shown.
#include "taskbar/taskbar_internal.h"

namespace taskbar {

u64 pin_at(u64, u64) {
    return pin_count();
}

void pin_press_arm(u64 i, u64 x, u64 y) {
    InputState& s = g.input;
    s.pin_press = true;
    s.pin_dragged = i;
    s.pin_press_x = x;
    s.pin_press_y = y;
}

bool pin_pressed() {
    return g.input.pin_press;
}

void pin_drag() {}

bool edge_drag_on() {
    return false;
}

void edge_drag() {}

void autohide() {}

} // namespace taskbar
