// Screens and bar instances: the screen a bar serves and following it.
// Until the choice of screens is built here, the bar serves the whole
// screen, starts no further instance and never loses its screen; "--head"
// is only remembered.
#include "taskbar/taskbar_internal.h"

namespace taskbar {

void set_head(u64 n) {
    if (n > HEAD_MAX) return;
    g.input.head_given = true;
    g.input.head = n;
}

bool head_given() {
    return g.input.head_given;
}

u64 head() {
    return g.input.head;
}

void head_select() {}

void start_instances() {}

void follow_screen() {}

bool screen_lost() {
    return false;
}

} // namespace taskbar
