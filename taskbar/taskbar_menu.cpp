// Context menus of the bar: a secondary press on a pin or a task button
// opens the window library's popup menu beside the bar at the pointer, on
// the bar's screen side as its popups stand; keys reach it while
// the bar waits for its answer, which is collected once per turn and acted
// on: a pin's one entry starts the app once more; a task button's entries
// start another instance, minimise its window, or only write a trace line.
#include <cstring>

#include "sys/screen.h"
#include "sys/wm.h"
#include "taskbar/taskbar_internal.h"
#include "wlib/frame.h"
#include "wlib/menu.h"

namespace taskbar {
namespace {

constexpr u64 MENU_OWNER = 0; // the bar's own window
constexpr u64 REQ_MINIMISE = 1;
// The task button's entries.
constexpr u64 ENTRY_START = 0, ENTRY_MINIMISE = 1;
// The entries when the catalogue has none, one per line.
constexpr const char PIN_ENTRIES[] = "Open new window";
constexpr const char BUTTON_ENTRIES[] = "Open new window\nMinimise\nWrite trace line";

MenuState& ms() {
    return g.input.menu;
}

// The menu's distance from the bar, in logical pixels (times the UI scale).
constexpr i64 MENU_GAP = 8;

// Where the menu opens: beside the bar on its screen side, at the pointer
// along the bar, on the bar's monitor, so that it never covers the bar. On
// a side bar it also keeps the window library's room above the work
// area's bottom, which would otherwise move it up past the pointer.
Spot menu_spot(const char* items, u64 count) {
    const i64 gap = MENU_GAP * (screen::ui_scale() > 0 ? screen::ui_scale() : 1);
    const i64 w = i64(wlib::menu_width_for(items, count)), h = i64(wlib::menu_height_for(count));
    if (!vertical()) return beside_bar(bar_rect(), screen::pointer_x(), w, h, gap);
    return beside_bar(bar_rect(), screen::pointer_y(), w, h + i64(wlib::MENU_WORK_GAP), gap);
}

// Opens the menu; false when the window library refused it (no window
// free). An open menu of the bar is closed first, so a pick always acts on
// what its own menu was opened for.
bool open_menu(u64 pin_plus_1, u64 button_plus_1, const char* items, u64 count) {
    MenuState& s = ms();
    if (s.open) wlib::menu_close();
    s = {};
    tip_hide();
    const Spot at = menu_spot(items, count);
    const u64 slot = wlib::menu_open(MENU_OWNER, at.x, at.y, items, count);
    if (slot >= wlib::MAXWIN) {
        trace("taskbar: kontext refused");
        trace_end();
        return false;
    }
    s.open = true;
    s.pin = pin_plus_1;
    s.button = button_plus_1;
    one_popup(); // the menu is the bar's one popup now
    return true;
}

} // namespace

void context_menu(u64 x, u64 y) {
    const u64 p = pin_at(x, y);
    if (p < pin_count()) {
        open_menu(p + 1, 0, tr_or("taskbar.pinctx", PIN_ENTRIES), PIN_MENU_ENTRIES);
        return;
    }
    const u64 b = element_at(x, y);
    if (b < 1 || b > task_count()) return; // only task buttons and pins have a menu
    if (!open_menu(0, b, tr_or("taskbar.context", BUTTON_ENTRIES), BUTTON_MENU_ENTRIES)) return;
    trace("taskbar: kontext btn=");
    trace_num(i64(b));
    trace_end();
}

// The bar's keys come decoded: they go to the menu as keys, not as bytes
// for the decoder.
void menu_key(u64 key) {
    if (ms().open) wlib::menu_key(key);
}

bool menu_waiting() {
    return ms().open;
}

void menu_dismiss() {
    if (!ms().open) return;
    wlib::menu_close();
    ms() = {};
}

void context_result() {
    MenuState& s = ms();
    if (!s.open) return;
    wlib::run_frame();
    // The pointer gone to the desktop or back to the bar: no row stays lit
    // under it.
    wlib::menu_pointer_at(screen::pointer_x(), screen::pointer_y());
    const u64 r = wlib::menu_result();
    if (r == wlib::MENU_PENDING) return;
    s.open = false;
    wlib::menu_close();
    if (s.pin != 0) {
        const u64 i = s.pin - 1;
        s.pin = 0;
        if (r == ENTRY_START && i < pin_count()) {
            pin_start(i);
            trace("taskbar: pin neu starte");
            trace_end();
        }
        return;
    }
    if (r == wlib::MENU_CANCELLED) return;
    const u64 b = s.button - 1;
    s.button = 0;
    if (b >= task_count()) return; // the buttons changed meanwhile
    const TaskButton& t = *task_button(b);
    if (r == ENTRY_START && t.app[0] != '\0') app_start(t.app);
    if (r == ENTRY_MINIMISE) wm::window_request(t.window_id, REQ_MINIMISE);
    trace("taskbar: kontext w=");
    trace_num(i64(r));
    trace_end();
}

} // namespace taskbar
