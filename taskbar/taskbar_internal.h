// The bar module's one State record, shared by the files the module is cut
// into by concern (taskbar_*.cpp). Each concern keeps its part of the state
// in a record of its own below; nothing outside the module includes this.
#pragma once
#include "abi/wserver.h"
#include "taskbar/taskbar.h"

namespace taskbar {

// ---- Settings file -------------------------------------------------------

struct ConfigState {
    TaskbarConfig conf;
    bool ontop_refused; // the window server refused layer 2
    u64 writes;         // successful writes of the file
    PinsHeldFn pins_held;
    char text[CONF_BYTES]; // the file's text, read or to be written
    // Notes on the file are written once per change of it, not at every
    // re-read: the settings file's record tells what was seen last.
    bool quiet;   // this read found what the last one did
    bool refused; // this read refused a value
    bool applied; // a read applied a text since the defaults were set
    // A read skipped the file's pins while a pin press held them: they are
    // applied once the press is over, though the text is not new then.
    bool pins_pending;
    TaskbarConfig pressed; // the settings in force when a user's action (a pin press, a bar drag) began
    // An action's keys whose save other writers kept from the file: saved
    // again at a later turn (SAVE_EDGE, SAVE_PINS).
    u64 save_pending;
};

// ---- Metrics and trace ---------------------------------------------------

// No configuration check after a long idle time was made yet.
inline constexpr u64 NO_SECOND = 4294967295u;

struct TraceState {
    bool on;                          // tracing is on (decided once at start-up)
    u64 last_conf_second = NO_SECOND; // wall-clock second of the last idle check
};

// ---- Geometry and screens ------------------------------------------------

// The geometry's start values, replaced at start-up.
inline constexpr u64 START_THICKNESS = 28, START_BAR_W = 800;

struct GeometryState {
    u64 thickness = START_THICKNESS;
    bool vertical = false;
    Rect bar = {0, 0, i64(START_BAR_W), i64(START_THICKNESS)};
    Rect window = {0, 0, i64(START_BAR_W), i64(START_THICKNESS)};
    bool shown = true;
    // The bar's screen; w or h 0 (the start): the whole screen, as
    // head_rect() reports it.
    Rect head = {0, 0, 0, 0};
    bool resize_failed = false;
    u64 window_id = 0;
    WorkAreaFn qs_anchor = nullptr;
    WorkAreaFn notifc_geometry = nullptr;
    // The bar as geometry_apply last applied it, once it has.
    bool applied = false;
    Rect applied_bar = {0, 0, 0, 0};
};

// What one look at the monitors read: the screen's size and each
// monitor's connection and fields (x, y, w, h), errors as they came.
inline constexpr std::size_t MONITOR_FIELDS = 4;
struct MonitorLook {
    i64 screen_w, screen_h;
    u64 connected; // bit n: monitor n
    i64 field[MONITORS][MONITOR_FIELDS];
    bool operator==(const MonitorLook&) const = default;
};

struct ScreensState {
    u64 head;          // the monitor served, 0..HEAD_MAX
    bool head_given;   // started with a valid "--head"
    bool head_on;      // geometry.head is a connected monitor's rectangle
    u64 heads_started; // primary only: bit n, an instance for monitor n was started
    bool quit;         // a "--head" instance's monitor is gone
    u64 resize_retries;
    MonitorLook seen; // the last look, which a change must match to be acted on
};

// ---- Tray fields ---------------------------------------------------------

// The first reading of each file: no bucket was read yet.
inline constexpr u64 NO_BUCKET = 65535;

struct FieldsState {
    TrayField field[TRAY_FIELDS];
    TrayStatus status;
    bool clock_two_lines;
    char clock_line2[FIELD_BYTES];
    u64 tz_bucket = NO_BUCKET;    // 2-second bucket of the last /etc/time.conf reading
    u64 stand_bucket = NO_BUCKET; // 5-second bucket of the last /system/clock.stand reading
};

// ---- Window list, task buttons and symbols -------------------------------

// The bar's change hashes (window list, plug names, tray texts) start here
// and multiply by the 64-bit FNV prime.
inline constexpr u64 CHANGE_HASH_START = 0x14650fb0739d0383ull, CHANGE_HASH_PRIME = 0x100000001b3ull;

// One slot of the app-symbol cache.
struct SymbolSlot {
    char key[APP_BYTES]; // the app name the slot was filled for
    u64 state;           // SYM_LOADING (also after a failed load) or SYM_READY
    std::size_t len;     // bytes read into data
    std::uint8_t data[SYMBOL_BYTES];
};
inline constexpr u64 SYM_READY = 1, SYM_LOADING = 2;

// Apps told apart while the window list is read: one per listed window.
inline constexpr std::size_t APPS_READ = kabi::LIST_SLOTS;

struct TasksState {
    // The first MAX_BUTTONS are the buttons; the rest hold the apps past
    // the cap while the list is read (one per listed window at most).
    TaskButton button[APPS_READ];
    u64 count;          // buttons in use
    u64 without_button; // listed windows whose app has no button (past the cap)
    u64 hash;           // change hash of the last reading
    SymbolSlot sym[SYMBOL_SLOTS];
    u64 sym_count;              // cache slots in use
    u64 sym_misses;             // "sym miss" calls so far
    WindowIdFn qs_window_sysid; // null: no quick-settings window
};

// ---- Tray plugs and text fitting -----------------------------------------

struct PlugsState {
    TrayPlug plug[PLUG_SLOTS];
    u64 count;                  // 0 before the first reading, 1..PLUG_SLOTS, or PLUGS_OFF
    u64 hash;                   // of the last reading
    SymbolWidthFn symbol_width; // null: the symbol's width field x the UI scale
    MarkImageFn mark_image;     // null: no mark has an image
};

// ---- Layout and automation -----------------------------------------------

struct LayoutState {
    Box start, taskview, chevron, quick;
    Pin pin[MAX_PINS];
    u64 pin_count;
    bool chevron_open;
    // Some window has no button (its app past the cap, too many for the
    // narrowest button, its pin cut off): the task view stands on the bar,
    // on every edge and whatever the settings say, so that the windows
    // without one stay reachable.
    bool taskview_needed;
    ImageFn net_state_image, faking_image; // null: none
    // The automation elements of the last scene build, and their reading order.
    A11yElement a11y[A11Y_MAX];
    std::size_t a11y_order[A11Y_MAX];
    u64 a11y_count;
    char pin_key[MAX_PINS][A11Y_KEY_BYTES];
    ClickFn click;
};

// ---- Painting --------------------------------------------------------------

// A traced value that was not traced yet.
inline constexpr u64 NOT_TRACED = ~u64(0);

struct NetviewState {
    std::uint8_t state[NET_STATES][STATE_IMAGE_BYTES];
    std::size_t state_len[NET_STATES];
    std::uint8_t mark[NET_MARKS][MARK_IMAGE_BYTES];
    std::size_t mark_len[NET_MARKS];
    std::uint8_t faking[MARK_IMAGE_BYTES];
    std::size_t faking_len;
    NetviewCounts counts;
    char hover_text[HOVER_BYTES];
    bool hover_on;
    u64 hover_field = NO_FIELD;
};

struct PaintState {
    bool tray_text; // a tray field line is being drawn
    u64 plates;     // plates since the end of the last paint
    u64 paints, copied, expected, empty_bands;
    u64 ascent;         // the bar font's ascent; 0 until measured
    u64 descent;        // the bar font's descent,
    bool descent_known; // once measured
    ButtonRecords rec;
    u64 traced_fallback = NOT_TRACED; // the fallback value last traced
    u64 traced_state = NOT_TRACED;    // the network state whose image was last traced
    NetviewState net;
};

// ---- Input, menus, drags and tips ----------------------------------------

struct ClickState {
    u64 clicks, acts;
    u64 hotkey_seen;   // the hot-key serial seen last
    u64 hotkey_traced; // hot-key lines written, at most HOTKEY_TRACES
    bool desktop_shown;
    u64 desktop_windows[DESKTOP_MAX];
    u64 desktop_count;
    bool start_menu_open;
    u64 popups_seen;                          // the popups open at one_popup's last look, one bit each
    u64 drag_target, drag_since, drag_raised; // the drag-and-drop raise
    const PopupCalls* popups;                 // null: the popup modules
};

struct DragState {
    // A pin press waiting for the pin drag (bar pixels).
    u64 pin_press; // PIN_IDLE, PIN_PRESSED or PIN_DRAGGING
    u64 pin_dragged, pin_press_x, pin_press_y, pin_target;
    bool edge_drag_on;
    // Where the bar drag's press was (screen pixels), and whether the
    // pointer has since gone far enough from it to be a drag at all.
    i64 edge_press_x, edge_press_y;
    bool edge_moved;
    // The bar window's events of this turn brought a release that ended a
    // press; a press armed after it is not judged by this turn's poll.
    bool release_taken, pin_after_release, edge_after_release;
    u64 preview[PREVIEW_LINES]; // top, bottom, left, right line; 0 none
    bool preview_shown;
    u64 preview_edge = EDGE_NONE;
    u64 reveal_start; // ticks when the reveal began, 0 none
    u64 drop_save;    // the keys of a drop whose save waits for its frame (SAVE_EDGE, SAVE_PINS)
};

struct MenuState {
    bool open;  // waiting for the menu's result
    u64 pin;    // pin index + 1, 0 for a task button's menu
    u64 button; // task-button slot + 1, 0 for a pin's menu
};

struct InputState {
    ClickState click;
    DragState drag;
    MenuState menu;
};

inline constexpr u64 NOT_SHOWN = ~u64(0);

struct TipsState {
    u64 tip_element, tip_since;
    u64 tip_up = NOT_SHOWN;
    u64 tip_count;
    bool tip_dismissed; // clicked: no tip on this element until it changes
    char battery[BATTERY_TIP_BYTES];
    u64 toast_up = NOT_SHOWN;
    u64 toast_since, toast_count, toast_serial;
    i64 toast_x, toast_y; // the shown toast's window, screen pixels
    u64 toast_w, toast_h;
    u64 toast_primed = 1;
    u64 toast_polls;
    char toast_text[TOAST_TEXT_KEEP + 1];
    DndFn dnd;
};

// ---- Start-up and main loop ----------------------------------------------

// The main loop's first marks (then each moves on by its period).
inline constexpr u64 FIRST_FOLLOW = EVERY_FOLLOW, FIRST_WINDOWS = EVERY_WINDOWS,
                     FIRST_PERIODIC = EVERY_PERIODIC;

struct MainState {
    std::uint32_t* pixels; // the bar's pixel buffer, never freed
    u64 pixels_bytes;
    bool pixels_ready; // the buffer exists and both hooks are installed
    bool text_trace;   // every drawn text is traced (/etc/uitrace)
    bool keys_on;      // keyboard mode
    bool keys_button;  // the primary button was down at the last look
    u64 idle_turns;    // quiet turns in a row
    // The loop.
    bool keep_running = true;
    // The theme's mode painted at a periodic turn (mode_painted, the
    // pending one then) and its way to the screen (mode_stage), and a drop
    // the last turn's frame took to the window server, shown while the
    // loop slept since: their saves follow.
    u64 mode_stage, mode_painted;
    bool drops_shown;
    u64 count; // the schedule count
    u64 next_follow = FIRST_FOLLOW, next_windows = FIRST_WINDOWS, next_periodic = FIRST_PERIODIC;
    i64 last_px, last_py; // the pointer at the end of the last turn
    u64 theme_hash;       // at the last periodic look
    // The statistics line.
    u64 stat_turn, next_stat_turn;
    u64 every10, tray_changes, power_events;
    u64 flags_seen; // activity flags since the last statistics line
};

// --------------------------------------------------------------------------

struct State {
    ConfigState config;
    TraceState trace;
    GeometryState geometry;
    ScreensState screens;
    FieldsState fields;
    TasksState tasks;
    PlugsState plugs;
    LayoutState layout;
    PaintState paint;
    InputState input;
    TipsState tips;
    MainState main;
};

extern State g;

} // namespace taskbar
