// Clicks, hover, hot keys and program starts. Until the click dispatch is
// built here, a click on the bar does nothing and no hot key is heard.
#include "sys/screen.h"
#include "taskbar/calpop.h"
#include "taskbar/taskbar_internal.h"

namespace taskbar {

// TEMP until merged: the smallest clock click and hover the tips and the
// calendar need; the click dispatch replaces both.
void click(u64 x, u64 y) {
    tip_hide();
    if (element_at(x, y) != ELEM_CLOCK) return;
    const Rect bar = bar_rect();
    const TrayField& f = *tray_field(FIELD_CLOCK);
    calpop::toggle(bar.x + f.x, bar.y + f.y, f.w, f.h);
}

void hover() {
    const Rect bar = bar_rect();
    const i64 px = screen::pointer_x(), py = screen::pointer_y();
    u64 id = ELEM_NONE;
    if (px >= bar.x && py >= bar.y && px < bar.x + bar.w && py < bar.y + bar.h)
        id = element_at(u64(px - bar.x), u64(py - bar.y));
    tip_hover(id, tip_text(id), u64(px < 0 ? 0 : px), u64(py < 0 ? 0 : py));
}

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
