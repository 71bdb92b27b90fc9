// Clicks, hover, hot keys and program starts. Until the click dispatch is
// built here, a click on the bar does nothing and no hot key is heard.
#include "taskbar/taskbar_internal.h"

namespace taskbar {

void click(u64, u64) {}

void hover() {}

void hotkeys() {}

bool dnd_raise() {
    return false;
}

u64 clicks() {
    return 0;
}

u64 acts() {
    return 0;
}

} // namespace taskbar
