// Clicks, hover, hot keys and program starts: the click table that maps a
// primary press on the bar to its element's action, the global hot keys,
// the start menu (the launcher's window), show desktop, the programs the
// bar starts, the tooltip's element under the pointer and the raise of a
// task button's window while a drag-and-drop rests on it.
#include <cstring>

#include "abi/services.h"
#include "runtime/kcall.h"
#include "sys/kernel.h"
#include "sys/screen.h"
#include "sys/sys.h"
#include "sys/wm.h"
#include "taskbar/popups/calpop.h"
#include "taskbar/popups/notifc.h"
#include "taskbar/popups/qs.h"
#include "taskbar/popups/taskview.h"
#include "taskbar/popups/traypop.h"
#include "taskbar/taskbar_internal.h"

namespace taskbar {

namespace {

constexpr u64 SLOT_NONE = MAX_BUTTONS;
constexpr u64 PRIMARY_BUTTON = 1;
// Window requests: raise and activate, minimise, toggle.
constexpr u64 REQ_RAISE = 0, REQ_MINIMISE = 1, REQ_TOGGLE = 2;
// Paths the bar builds: "/apps/" + at most APP_KEEP bytes + ".apb/start".
constexpr const char APPS_PREFIX[] = "/apps/";
constexpr const char START_SUFFIX[] = ".apb/start";
constexpr std::size_t APP_KEEP = APP_BYTES - 1;
constexpr std::size_t START_PATH_BYTES = sizeof APPS_PREFIX - 1 + APP_KEEP + sizeof START_SUFFIX;
constexpr const char LAUNCHER_PATH[] = "/bin/launcher";
constexpr const char LAUNCHER_APP[] = "launcher";
constexpr const char SNIP_PATH[] = "/bin/snip";
// A pin raised by the drag-and-drop counts from here; a task button from 1.
constexpr u64 DND_PIN_BASE = 100;

ClickState& cs() {
    return g.input.click;
}

void own_qs_toggle() {
    qs::toggle();
}
void own_taskview_toggle() {
    taskview::toggle();
}
void own_traypop_toggle(i64 x, i64 y, i64 w, i64 h, u64 ok, u64 state) {
    traypop::toggle(x, y, w, h, ok != 0, state);
}
bool own_traypop_is_open() {
    return traypop::is_open();
}
void own_traypop_shut_toggle() {
    traypop::shut_toggle();
}
void own_calpop_toggle(i64 x, i64 y, i64 w, i64 h) {
    calpop::toggle(x, y, w, h);
}
void own_calpop_shut_toggle() {
    calpop::shut_toggle();
}
void own_notifc_toggle() {
    notifc::toggle();
}
constexpr PopupCalls OWN_POPUPS = {own_qs_toggle,          own_taskview_toggle,     own_traypop_toggle,
                                   own_traypop_is_open,    own_traypop_shut_toggle, own_calpop_toggle,
                                   own_calpop_shut_toggle, own_notifc_toggle};

const PopupCalls& popups() {
    return cs().popups ? *cs().popups : OWN_POPUPS;
}

bool in_box(const Box& b, u64 x, u64 y) {
    return b.w != 0 && x >= b.x && x - b.x < b.w && y >= b.y && y - b.y < b.h;
}

bool in_field(std::size_t i, u64 x, u64 y) {
    const TrayField& f = *tray_field(i);
    if (f.w <= 0 || f.x < 0 || f.y < 0 || f.h < 0) return false;
    return in_box({u64(f.x), u64(f.y), u64(f.w), u64(f.h)}, x, y);
}

void trace_pair(const char* key, i64 v) {
    trace(key);
    trace_num(v);
}

void refresh_bar() {
    windows_update();
    layout();
    paint(true);
}

// A click on a task button, or on a pin that stands for one: the focused
// button of a group steps to the group's next window, any other toggles
// its window. The request's result.
i64 act_on(std::size_t slot) {
    const TaskButton& b = *task_button(slot);
    ++cs().acts;
    if (b.window_count > 1 && b.focused) return wm::window_request(group_next(slot), REQ_RAISE);
    return wm::window_request(b.window_id, REQ_TOGGLE);
}

// The tray field's rectangle in screen pixels.
void field_anchor(std::size_t i, i64* x, i64* y, i64* w, i64* h) {
    const Rect bar = bar_rect();
    const TrayField& f = *tray_field(i);
    *x = bar.x + f.x;
    *y = bar.y + f.y;
    *w = f.w;
    *h = f.h;
}

void click_pin(u64 p) {
    const Pin& pin_ref = *pin(p);
    if (pin_ref.running < MAX_BUTTONS) {
        const i64 rc = act_on(pin_ref.running);
        trace("taskbar: pin schalte ");
        trace_outside(pin_ref.name, strnlen(pin_ref.name, PIN_BYTES));
        trace_pair(" rc=", rc);
        trace_end();
    } else {
        pin_start(p);
    }
    refresh_bar();
}

void click_button(std::size_t slot) {
    const u64 id = task_button(slot)->window_id;
    const i64 rc = act_on(slot);
    trace_pair("taskbar: act id=", i64(id));
    trace_pair(" was=", i64(REQ_TOGGLE));
    trace_pair(" rc=", rc);
    trace_end();
    refresh_bar();
}

void hits(const char* word) {
    if (word) {
        trace(" hits=");
        trace(word);
    }
    trace_end();
}

// Builds "/apps/<name>.apb/start" from the first n bytes of name, which
// must be a plain app name; false (and a trace line) otherwise.
bool start_path(const char* name, std::size_t n, char* path) {
    if (n > APP_KEEP) n = APP_KEEP;
    if (!name || !name_ok(name, n)) {
        trace("taskbar: start refused name=");
        if (name) trace_outside(name, n);
        trace_end();
        return false;
    }
    std::size_t at = 0;
    std::memcpy(path, APPS_PREFIX, sizeof APPS_PREFIX - 1);
    at += sizeof APPS_PREFIX - 1;
    std::memcpy(path + at, name, n);
    at += n;
    std::memcpy(path + at, START_SUFFIX, sizeof START_SUFFIX);
    return true;
}

void mute_toggle() {
    const u64 now = sys::sys_audio_query(kabi::audio::MUTED) == 1 ? 0 : 1;
    const i64 r = sys::sys_audio_set(kabi::audio::SET_MUTE, now);
    trace_pair("taskbar: hk mute on=", i64(now));
    trace_pair(" rc=", r);
    trace_end();
    tray_status().muted = now;
    tray_update();
    paint(false);
}

void hotkey_act(i64 k) {
    switch (k) {
    case HOTKEY_START:
        if (pointer_on_my_head()) start_menu();
        return;
    case 'd':
    case 'D':
        show_desktop();
        return;
    case 'e':
    case 'E':
        start_app_named("explorer", 8);
        return;
    case 'i':
    case 'I':
        start_app_named("settings", 8);
        return;
    case 'r':
    case 'R':
        start_app_named("run", 3);
        return;
    case 'v':
    case 'V':
        start_app_named("cliphist", 8);
        return;
    case HOTKEY_TASKMGR:
        start_app_named("taskmgr", 7);
        return;
    case 'S':
        snip(SNIP_REGION);
        return;
    case HOTKEY_SNIP_QUICK:
        snip(SNIP_QUICK);
        return;
    case 't':
        keys_mode(true);
        return;
    case 'm':
        if (tray_status().audio_present) mute_toggle();
        return;
    default:
        return; // "a" toggles quick settings through its own poll
    }
}

} // namespace

void set_popup_calls(const PopupCalls* calls) {
    cs().popups = calls;
}

// ---- clicks ------------------------------------------------------------------

namespace {

// The bar's popups and its context menu, one bit each.
constexpr u64 POP_QS = 1, POP_TRAY = 2, POP_CALENDAR = 4, POP_TASKVIEW = 8, POP_NOTIFC = 16, POP_MENU = 32;
// The reason a popup's log line gives when another one took its place.
constexpr const char OTHER[] = "other";

u64 popups_now() {
    u64 open = 0;
    if (qs::is_open()) open |= POP_QS;
    if (traypop::is_open()) open |= POP_TRAY;
    if (calpop::is_open()) open |= POP_CALENDAR;
    if (taskview::is_open()) open |= POP_TASKVIEW;
    if (notifc::is_open()) open |= POP_NOTIFC;
    if (menu_waiting()) open |= POP_MENU;
    return open;
}

void close_popups(u64 which) {
    if (which & POP_QS) qs::close(OTHER);
    if (which & POP_TRAY) traypop::shut(OTHER);
    if (which & POP_CALENDAR) calpop::shut(OTHER);
    if (which & POP_TASKVIEW) taskview::shut(OTHER);
    if (which & POP_NOTIFC) notifc::shut(OTHER);
    if (which & POP_MENU) menu_dismiss();
}

} // namespace

void one_popup() {
    ClickState& s = cs();
    const u64 open = popups_now();
    const u64 fresh = open & ~s.popups_seen;
    // The newest stays; what was open before it goes, so that no popup
    // stands hidden under another and a later toggle shuts it unseen.
    if (fresh != 0 && (open & ~fresh) != 0) close_popups(open & ~fresh);
    s.popups_seen = popups_now();
}

bool popup_open() {
    return popups_now() != 0;
}

void popups_follow_move() {
    const PopupCalls& pc = popups();
    menu_dismiss();
    pc.calpop_shut_toggle();
    if (!pc.traypop_is_open()) return;
    pc.traypop_shut_toggle();
    set_chevron_open(false);
}

namespace {

void dispatch(u64 x, u64 y) {
    const PopupCalls& pc = popups();
    const Box quick = quick_area();
    const Box start = start_rect();
    if (quick.w != 0 && x >= quick.x && x - quick.x < quick.w && y >= start.y &&
        y - start.y < button_size()) {
        hits("quick");
        pc.qs_toggle();
        return;
    }
    if (in_box(taskview_rect(), x, y)) {
        hits("taskview");
        pc.taskview_toggle();
        return;
    }
    if (in_box(chevron_rect(), x, y)) {
        hits("chevron");
        const Box c = chevron_rect();
        const Rect bar = bar_rect();
        const TrayStatus& st = tray_status();
        pc.calpop_shut_toggle();
        pc.traypop_toggle(bar.x + i64(c.x), bar.y + i64(c.y), i64(c.w), i64(c.h), st.net_ok, st.net_state);
        set_chevron_open(!chevron_open());
        tray_update();
        layout();
        paint(true);
        return;
    }
    if (in_field(FIELD_NOTIFY, x, y)) {
        hits("notifc");
        pc.notifc_toggle();
        return;
    }
    if (in_field(FIELD_CLOCK, x, y)) {
        hits("clock");
        if (pc.traypop_is_open()) pc.traypop_shut_toggle();
        i64 ax, ay, aw, ah;
        field_anchor(FIELD_CLOCK, &ax, &ay, &aw, &ah);
        pc.calpop_toggle(ax, ay, aw, ah);
        return;
    }
    if (in_field(FIELD_NETWORK, x, y) || (tray_status().audio_present && in_field(FIELD_VOLUME, x, y))) {
        hits("quick");
        pc.qs_toggle();
        return;
    }
    if (in_box(start, x, y)) {
        hits("start");
        start_menu();
        return;
    }
    for (u64 p = 0; p < pin_count(); ++p) {
        const Pin& pp = *pin(p);
        if (!in_box({pp.x, pp.y, pp.w, pp.h}, x, y)) continue;
        hits(nullptr);
        click_pin(p);
        return;
    }
    for (std::size_t i = 0; i < task_count() && i < MAX_BUTTONS; ++i) {
        const TaskButton& b = *task_button(i);
        if (!in_box({b.x, b.y, b.w, b.h}, x, y)) continue;
        hits("window");
        click_button(i);
        return;
    }
    hits("none");
    edge_drag_arm();
    trace("taskbar: drag start ");
    trace_pair(" x=", i64(x));
    trace_pair(" y=", i64(y));
    trace_end();
}

} // namespace

namespace {

// A click at (x, y); on pin p when it is one, else on what lies there.
void click_on(u64 x, u64 y, u64 p) {
    ClickState& s = cs();
    ++s.clicks;
    // The tip said what the element is; once it is used, the tip goes,
    // also where the click opens no popup (the start button's launcher).
    tip_hide();
    trace_pair("taskbar: click x=", i64(x));
    trace_pair(" y=", i64(y));
    if (p < pin_count()) {
        hits(nullptr);
        click_pin(p);
    } else {
        dispatch(x, y);
    }
    // It stays away from what lies under the click now: a button the click
    // brought back from minimised is the element the pointer rests on.
    tip_dismiss(element_at(x, y));
    one_popup();
}

} // namespace

void click(u64 x, u64 y) {
    click_on(x, y, pin_count());
}

void pin_click(u64 p, u64 x, u64 y) {
    click_on(x, y, p);
}

u64 clicks() {
    return cs().clicks;
}

u64 acts() {
    return cs().acts;
}

// ---- hot keys ----------------------------------------------------------------

void hotkeys() {
    ClickState& s = cs();
    // A failed query is no new serial: taken for 0, it would make the next
    // good answer look new and act on the last key again.
    const i64 serial = sys::sys_hotkey_query(kabi::hotkey::Q_PRESSES);
    if (kcall::is_error(serial)) return;
    const u64 n = u64(serial);
    if (n == s.hotkey_seen) return;
    const u64 p = s.hotkey_seen;
    s.hotkey_seen = n;
    // The key is read raw: an error must not pass for the start key (0).
    const i64 k = sys::sys_hotkey_query(kabi::hotkey::Q_KEY);
    if (s.hotkey_traced < HOTKEY_TRACES) {
        ++s.hotkey_traced;
        trace_pair("taskbar: klinke seq=", i64(n));
        trace_pair("  war=", i64(p));
        trace_pair("  taste=", k);
        trace_end();
    }
    if (p == 0 && n != 1) return; // pressed before this instance first looked
    if (kcall::is_error(k)) return;
    hotkey_act(k);
}

bool pointer_on_my_head() {
    if (screen::monitor_count() <= 1) return true;
    const i64 px = screen::pointer_x(), py = screen::pointer_y();
    i64 first = -1, under = -1;
    for (i64 m = 0; m < i64(MONITORS); ++m) {
        if (!screen::monitor_connected(m)) continue;
        if (first < 0) first = m;
        const i64 x = screen::monitor_field(m, 0), y = screen::monitor_field(m, 1);
        const i64 w = screen::monitor_field(m, 2), h = screen::monitor_field(m, 3);
        if (px >= x && py >= y && px - x < w && py - y < h) under = m;
    }
    const i64 h = under >= 0 ? under : first;
    return h >= 0 && u64(h) == head();
}

// ---- start menu and show desktop ---------------------------------------------

u64 launcher_window() {
    for (u64 slot = 0; slot < wm::LIST_SLOTS; ++slot) {
        wm::WindowListEntry e{};
        const i64 r = wm::window_entry(slot, &e);
        if (kcall::is_error(r)) break;
        if (r != 1) continue;
        if (strnlen(e.app, sizeof e.app) != sizeof LAUNCHER_APP - 1 ||
            std::memcmp(e.app, LAUNCHER_APP, sizeof LAUNCHER_APP - 1) != 0)
            continue;
        cs().start_menu_open = (e.flags & wm::FLAG_MINIMISED) == 0;
        return e.id;
    }
    return 0;
}

bool start_menu_open() {
    return cs().start_menu_open;
}

void start_menu() {
    screen::monitor_activate(i64(head()));
    const u64 w = launcher_window();
    if (w == 0) {
        const i64 pid = sys::sys_spawn(LAUNCHER_PATH, nullptr, 0);
        trace_pair("taskbar: launcher pid=", pid);
        trace_end();
        return;
    }
    const i64 r = wm::window_request(w, REQ_TOGGLE);
    if (kcall::is_error(r))
        trace_pair("taskbar: startmenue FEHLER rc=", r);
    else
        trace(cs().start_menu_open ? "taskbar: startmenue zu" : "taskbar: startmenue auf");
    trace_end();
}

static_assert(DESKTOP_MAX == wm::LIST_SLOTS, "show desktop remembers every listed window");

void show_desktop() {
    ClickState& s = cs();
    windows_update();
    if (s.desktop_shown) {
        for (u64 i = 0; i < s.desktop_count; ++i)
            wm::window_request(s.desktop_windows[i], REQ_RAISE);
        s.desktop_shown = false;
    } else {
        // Every window the bar stands for that is on screen now, and only
        // those: a window minimised before stays so on the way back. Windows
        // of apps past the last button go as well, since the user asked
        // for the desktop. The focused one is remembered last, so that it
        // is raised last and ends with the focus.
        s.desktop_count = 0;
        u64 focused = 0;
        for (u64 slot = 0; slot < wm::LIST_SLOTS && s.desktop_count < DESKTOP_MAX; ++slot) {
            wm::WindowListEntry e{};
            const i64 r = wm::window_entry(slot, &e);
            if (kcall::is_error(r)) break;
            if (r != 1 || (e.flags & wm::FLAG_MINIMISED) != 0 || !bar_window(e.kind, e.id)) continue;
            if (e.focused != 0 && focused == 0)
                focused = e.id;
            else
                s.desktop_windows[s.desktop_count++] = e.id;
        }
        if (focused != 0) {
            if (s.desktop_count == DESKTOP_MAX)
                --s.desktop_count; // the focused one goes in place of the last
            s.desktop_windows[s.desktop_count++] = focused;
        }
        for (u64 i = 0; i < s.desktop_count; ++i)
            wm::window_request(s.desktop_windows[i], REQ_MINIMISE);
        s.desktop_shown = true;
    }
    trace_pair("taskbar: hk desktop n=", i64(s.desktop_count));
    trace_end();
}

bool desktop_shown() {
    return cs().desktop_shown;
}

// ---- program starts ----------------------------------------------------------

void start_app_named(const char* name, std::size_t n) {
    char path[START_PATH_BYTES];
    if (!start_path(name, n, path)) return;
    const i64 pid = sys::launch(path, nullptr, 0);
    trace("taskbar: hk start ");
    trace(path);
    trace_pair(" pid=", pid);
    trace_end();
}

void app_start(const char* app) {
    char path[START_PATH_BYTES];
    if (!start_path(app, app ? strnlen(app, APP_KEEP) : 0, path)) return;
    const i64 pid = sys::launch(path, nullptr, 0);
    trace("taskbar: pin starte ");
    trace(path);
    trace_pair(" pid=", pid);
    trace_end();
}

void pin_start(u64 i) {
    if (i < pin_count()) app_start(pin(i)->name);
}

void snip(u64 mode) {
    const char* const argv[] = {SNIP_PATH, mode == SNIP_REGION ? "-r" : "-q"};
    const i64 pid = sys::sys_spawn(SNIP_PATH, argv, 2);
    trace_pair("taskbar: snip pid=", pid);
    trace_end();
}

// ---- hover and the drag-and-drop raise ---------------------------------------

void hover() {
    const i64 px = screen::pointer_x(), py = screen::pointer_y();
    if (!in_visible_bar(px, py)) {
        tip_hover(ELEM_NONE, nullptr, 0, 0);
        return;
    }
    const Rect bar = bar_rect();
    const u64 e = element_at(u64(px - bar.x), u64(py - bar.y));
    tip_hover(e, tip_text(e), u64(px), u64(py));
}

bool dnd_raise() {
    ClickState& s = cs();
    const i64 px = screen::pointer_x(), py = screen::pointer_y();
    const bool held = (u64(screen::pointer_buttons()) & PRIMARY_BUTTON) != 0;
    if (!held || !sys::drag_active() || !in_visible_bar(px, py)) {
        s.drag_target = 0;
        s.drag_raised = 0;
        return false;
    }
    const Rect bar = bar_rect();
    const u64 x = u64(px - bar.x), y = u64(py - bar.y);
    u64 target = 0, slot = SLOT_NONE;
    for (std::size_t i = 0; i < task_count() && i < MAX_BUTTONS && target == 0; ++i) {
        const TaskButton& b = *task_button(i);
        if (in_box({b.x, b.y, b.w, b.h}, x, y)) {
            target = i + 1;
            slot = i;
        }
    }
    for (u64 p = 0; p < pin_count() && target == 0; ++p) {
        const Pin& pp = *pin(p);
        if (pp.running < MAX_BUTTONS && in_box({pp.x, pp.y, pp.w, pp.h}, x, y)) {
            target = p + DND_PIN_BASE;
            slot = pp.running;
        }
    }
    if (target == 0) {
        s.drag_target = 0;
        s.drag_raised = 0;
        return false;
    }
    const u64 now = tips_ticks();
    if (target != s.drag_target) {
        s.drag_target = target;
        s.drag_since = now;
        s.drag_raised = 0;
        return false;
    }
    if (target == s.drag_raised || now - s.drag_since < DND_RAISE_TICKS) return false;
    s.drag_raised = target;
    const u64 id = task_button(slot)->window_id;
    const i64 r = wm::window_request(id, REQ_RAISE);
    trace_pair("taskbar: dndraise id=", i64(id));
    trace_pair(" rc=", r);
    trace_end();
    refresh_bar();
    return true;
}

} // namespace taskbar
