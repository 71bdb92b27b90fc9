// Input: clicks, hot keys and starts, drags and auto-hide, context menus,
// tooltips and toasts. Part of the bar module's public declarations, which
// taskbar.h gathers.
//
// What the main loop and the bar window's event hook hand on to the click
// dispatch, the drags and auto-hide, the context menus, the tooltips and
// toasts, and the screens. Each entry answers as a bar without that piece
// would (nothing clicked, nothing dragged, no menu, no screen change) until
// its module fills it in place.
#pragma once
#include <cstddef>
#include <cstdint>

#include "taskbar/taskbar_types.h"

namespace taskbar {

// Clicks, hover, hot keys and program starts. click takes bar pixels; the
// hot keys are polled once per turn, every bar instance acting on each key
// but the start key, which only the instance under the pointer takes.
//
//     taskbar::click(x, y);                  // a primary press on the bar
//     taskbar::hotkeys();                    // once per turn
//     taskbar::app_start("editor");          // "/apps/editor.apb/start"
void click(u64 x, u64 y);
// A press held on pin p and released in place, pressed at (x, y): the
// click is the pin's even where a hand edit has laid the bar out anew
// under the pointer since.
void pin_click(u64 p, u64 x, u64 y);
// The bar moved (another edge or thickness, the screen's size, another
// monitor; geometry_apply sees it): the popups placed at its elements (the
// calendar, the tray popup) and its context menu close, as they would
// stand where it was.
void popups_follow_move();
// The bar's popups (quick settings, the tray popup, the calendar, the task
// view, the notification centre) and its context menu show one at a time:
// after anything that may open one (a click, a secondary press, the
// quick-settings poll), one_popup closes the others when one is new since
// its last look. popup_open: any of them is open now.
void one_popup();
bool popup_open();
void hover();
void hotkeys();
bool dnd_raise(); // true when the bar's look changed
u64 clicks();     // clicks on the bar so far
u64 acts();       // actions those clicks started
bool pointer_on_my_head();
void start_menu();
u64 launcher_window(); // 0 when the launcher has no window
bool start_menu_open();
void show_desktop();
bool desktop_shown();
// Program starts; a name that is no plain app name starts nothing.
void start_app_named(const char* name, std::size_t n);
void app_start(const char* app);
void pin_start(u64 i);
inline constexpr u64 SNIP_REGION = 1, SNIP_QUICK = 0;
void snip(u64 mode);
// The hot keys the bar acts on besides letters.
inline constexpr i64 HOTKEY_START = 0, HOTKEY_TASKMGR = 1000, HOTKEY_SNIP_QUICK = 336;
// Show desktop remembers every window the window list can hold.
inline constexpr std::size_t DESKTOP_MAX = 32;
// Ticks a drag-and-drop rests on a button before its window is raised.
inline constexpr u64 DND_RAISE_TICKS = 60;
// The hot-key lines traced in a process's life.
inline constexpr u64 HOTKEY_TRACES = 8;
// What the click dispatch opens. Each is the popup module's own entry
// unless a test installs another (null again by reset).
struct PopupCalls {
    void (*qs_toggle)();
    void (*taskview_toggle)();
    void (*traypop_toggle)(i64 x, i64 y, i64 w, i64 h, u64 net_ok, u64 net_state);
    bool (*traypop_is_open)();
    void (*traypop_shut_toggle)();
    void (*calpop_toggle)(i64 x, i64 y, i64 w, i64 h);
    void (*calpop_shut_toggle)();
    void (*notifc_toggle)();
};
void set_popup_calls(const PopupCalls* calls);

// Drags and auto-hide. Pointer positions are screen pixels; pin rectangles
// and press points bar pixels. pin_at answers pin_count() where no pin lies.
//
//     taskbar::pin_press_arm(i, x, y);   // the event hook: a press on pin i
//     if (taskbar::pin_pressed()) taskbar::pin_drag();   // per turn
//     if (taskbar::edge_drag_on()) taskbar::edge_drag(); // per turn
//     taskbar::autohide();                                // per turn
inline constexpr u64 EDGE_NONE = 9;
inline constexpr u64 PREVIEW_LINES = 4, PREVIEW_LINE = 3; // outline windows and their side
inline constexpr u64 REVEAL_ZONE = 3;                     // pixels at the screen's edge
inline constexpr u64 PIN_IDLE = 0, PIN_PRESSED = 1, PIN_DRAGGING = 2;
u64 pin_at(u64 x, u64 y);
// A press on pin i at (x, y) waits for the pin drag to decide.
void pin_press_arm(u64 i, u64 x, u64 y);
bool pin_pressed();
u64 pin_state();
void pin_drag();
u64 pin_slot(u64 x);
void pin_move(u64 a, u64 b);
// A press on empty bar space waits for the bar drag (edge_drag).
void edge_drag_arm();
bool edge_drag_on();
void edge_drag();
// The bar window's input is taken in order: a release among its events
// ends the pin press or bar drag it belongs to there, at the release's
// place (bar pixels), before a press that follows it.
// input_turn starts a turn's events.
void drags_release(i64 x, i64 y);
void input_turn();
// A drop (a pin order or an edge laid down) is shown at once and saved
// after: the loop calls drop_save once the frame that shows it is on the
// screen, so that no sync of the save comes between the drop and the
// screen. drop_save_due tells whether a drop waits for it.
bool drop_save_due();
void drop_save();
u64 nearest_edge(i64 x, i64 y);
void preview_show(u64 edge);
void preview_close();
u64 preview_window(i64 x, i64 y, i64 w, i64 h);
u64 preview_edge();
u64 preview_id(std::size_t line); // 0 when that line is not up
void autohide();
bool in_bar(i64 x, i64 y);
bool in_reveal_zone(i64 x, i64 y);
// The part of the bar the pointer can touch now: the whole bar, or the
// strip while auto-hidden.
bool in_visible_bar(i64 x, i64 y);

// Context menus: a secondary press at bar pixels (x, y); the menu's answer,
// looked at once per turn; a key while a menu may be open.
inline constexpr u64 PIN_MENU_ENTRIES = 1, BUTTON_MENU_ENTRIES = 3;
void context_menu(u64 x, u64 y);
void context_result();
void menu_key(u64 key);
bool menu_waiting();
// Closes an open menu unanswered (another popup of the bar opened, or the
// bar moved away from where the menu stands).
void menu_dismiss();

// Tooltips and toasts. Element ids of the bar (tooltips and context
// menus): 0 none, 1..16 the task button in slot id - 1, then these.
inline constexpr u64 ELEM_NONE = 0, ELEM_START = 900, ELEM_NETWORK = 901, ELEM_CLOCK = 902,
                     ELEM_BATTERY = 903;
// Waits in 10-ms ticks: the pointer rests this long before a tip shows; a
// toast stays this long.
inline constexpr u64 TIP_DELAY = 50, TOAST_TICKS = 400;
// The toast's text: 94 bytes and a NUL; the store is read every 10th turn.
inline constexpr std::size_t TOAST_TEXT_KEEP = 94;
inline constexpr u64 TOAST_EVERY = 10;
inline constexpr std::size_t BATTERY_TIP_BYTES = 96;
u64 element_at(u64 x, u64 y); // bar pixels
const char* tip_text(u64 id); // null for none
// The per-turn tip logic: the element under the pointer (screen px, py).
void tip_hover(u64 id, const char* text, u64 px, u64 py);
void tip_show(const char* text, u64 px, u64 py);
void tip_hide();
// A click on element id (as the click left the bar): its tip goes and
// stays away until the pointer rests on another element. The id is the
// click's, not the last one hover saw: a pointer that moves and clicks in
// one turn reaches the click before hover looks.
void tip_dismiss(u64 id);
bool tip_shown();
u64 tips_ticks();
void toast_poll();
void toast_show(const char* text, u64 level);
void toast_hide();
bool toast_shown();
// Do-not-disturb as quick settings reports it; until it is installed, off.
using DndFn = bool (*)();
void set_dnd_source(DndFn fn);

} // namespace taskbar
