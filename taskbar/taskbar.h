// The bar module of /bin/taskbar: the bar's settings file, its metrics and
// trace output, geometry, tray fields, task buttons, pins, layout, painting,
// input and automation, all as module-level state of one process (one bar
// per screen). The popups (quick settings, tray popup, calendar, task view,
// notification centre, tooltip and toast) are modules of their own, in
// popups/.
//
// Use: the program's main calls taskbar::main(args); the modules of the bar
// call each other through the functions declared here. Trace lines go
// through trace/trace_num/trace_end and are written only while tracing is on:
//
//     taskbar::trace("taskbar: conf edge=");
//     taskbar::trace_num(std::int64_t(taskbar::config().edge));
//     taskbar::trace_end();
//
// Conventions: a "none" index is the table size; bar rectangles are
// half-open and an element of width 0 is absent; layout arithmetic is
// unsigned; timers count 10-ms ticks of the monotonic clock.
//
// One header for the whole bar, though its code is cut into files by
// concern: the concerns call across each other all the time (layout reads
// the fields and buttons, painting and input read the layout), the shared
// types they pass (TaskButton, TrayField, Pin, Box) sit here once, and cut
// up, every popup would include the same pieces again. The state sits apart
// in taskbar_internal.h. It is in sections by concern, in the order of the
// files.
#pragma once
#include <cstddef>
#include <cstdint>

namespace start {
struct StartupArgs;
}

namespace taskbar {

using u64 = std::uint64_t;
using i64 = std::int64_t;
using u32 = std::uint32_t;

// ---- Shared types --------------------------------------------------------

// A rectangle x, y, w, h in device pixels.
struct Rect {
    i64 x, y, w, h;
};

// The screen rectangle of the bar element that opened a popup.
struct AnchorRect {
    i64 x, y, w, h;
};

// The bar's edge (0 bottom, 1 top, 2 left, 3 right) and the screen's work
// area, handed to quick settings and the notification centre.
struct WorkArea {
    u64 edge;
    i64 x, y, w, h;
};

// ---- Settings file -------------------------------------------------------
//
// The bar's settings live in memory as TaskbarConfig and on disk in
// /etc/taskbar.conf, lines of "key=value" that the bar and the settings
// program both write. The bar reads the file at start-up and again whenever
// config_check_due() allows; it writes the whole file after a bar drag to
// another edge and after a pin was moved.
//
//     taskbar::config_defaults();            // start-up, before the first read
//     bool from_file = taskbar::config_read();
//     taskbar::config().edge = taskbar::EDGE_TOP;
//     taskbar::config_write();

inline constexpr std::size_t MAX_PINS = 10;
inline constexpr std::size_t PIN_BYTES = 24; // 23 characters and a NUL
// The file is read up to CONF_BYTES - 1 bytes; the writer's text fits too.
inline constexpr std::size_t CONF_BYTES = 1024;

// The bar's edge (also WorkArea::edge).
inline constexpr u64 EDGE_BOTTOM = 0, EDGE_TOP = 1, EDGE_LEFT = 2, EDGE_RIGHT = 3;
// "align": where the bar's buttons start.
inline constexpr u64 ALIGN_LEFT = 0, ALIGN_CENTER = 1;
// "labels": when task buttons carry their titles; LABELS_NONE is what
// parse_labels gives for a word it does not know.
inline constexpr u64 LABELS_NEVER = 0, LABELS_ALWAYS = 1, LABELS_ROOM = 2, LABELS_NONE = 3;
// The width of a left or right bar, device pixels (not scaled).
inline constexpr u64 WIDTH_MIN = 56, WIDTH_MAX = 128, WIDTH_DEFAULT = 104;
// The height of a top or bottom bar is 20..48 times the UI scale
// (min_thickness .. max_thickness).
inline constexpr u64 HEIGHT_MIN_UNITS = 20, HEIGHT_MAX_UNITS = 48;
inline constexpr u64 TRAY_DEMO_MAX = 101; // 0 off, else the percent shown + 1
inline constexpr u64 BADGES_MAX = 9;

// The bar's settings. Flags are 0 or 1.
struct TaskbarConfig {
    u64 edge = EDGE_BOTTOM;
    u64 height = 0; // device pixels; config_defaults() sets default_thickness()
    u64 width = WIDTH_DEFAULT;
    u64 autohide = 0;
    u64 ontop = 1; // as the file says; ontop_in_effect() is what the bar uses
    u64 align = ALIGN_LEFT;
    u64 labels = LABELS_ROOM;
    u64 clock_seconds = 0, clock_date = 0, clock_weekday = 0, clock_year4 = 0, clock_12h = 0;
    u64 clock_lines = 1; // 1 or 2
    u64 hide_missing = 1;
    u64 tray_language = 0;
    u64 taskview = 0;     // task-view button shown
    u64 tray_chevron = 0; // chevron shown
    u64 tray_group = 0;   // network, volume and battery in one quick area
    u64 tray_demo = 0;    // 0 .. TRAY_DEMO_MAX
    u64 tray_demochg = 0;
    u64 badges = 0; // 0 .. BADGES_MAX
    // Pinned apps in their order: names that passed name_ok, NUL-terminated.
    char pins[MAX_PINS][PIN_BYTES] = {};
    u64 pin_count = 0;
    bool from_file = false; // the start-up read succeeded: source "file", else "default"
};

// The settings in force; the pin drag reorders pins in place.
TaskbarConfig& config();
// The table's defaults, with the height of default_thickness().
void config_defaults();
// Reads /etc/taskbar.conf and applies every line it knows. True when the
// file was opened and at least one byte read; false changes nothing. A
// text the last read already applied is not applied again (after the
// defaults it is): a change the file could not take stays in force until
// the file changes.
bool config_read();
// Writes the whole file (through a new file renamed over the old one).
// True when written; counts the writes. A refused write (a file the bar
// cannot read whole, a link out of the system's root, a failure) leaves
// the file as it was and says why on standard error, once per reason.
bool config_write();
u64 config_writes();
// The trace line "taskbar: conf edge=... src=...".
void trace_conf();

// The window server refused the always-on-top layer: the bar stays on the
// normal layer, which ontop_in_effect() reports, while the setting itself
// (and so the file the bar writes) keeps what the user chose.
void config_refuse_ontop();
u64 ontop_in_effect();

// The pin drag's word on whether a pin press or drag is pending, while
// which a read leaves the pins alone. Null (the default): never.
using PinsHeldFn = bool (*)();
void set_pins_held(PinsHeldFn fn);

// An app name from a file or another program that may become part of a
// path: the n bytes (at least one) are all of [A-Za-z0-9._-], the first
// is not '.', and no ".." appears. Every module that takes such a name
// checks it here; how long it may be is the caller's slot.
bool name_ok(const char* name, std::size_t n);

// Pieces of the reader and writer.
// The first n bytes of text are name, and name has exactly n bytes.
bool key_is(const char* text, std::size_t n, const char* name);
u64 parse_labels(const char* value); // LABELS_NONE for another word
u64 parse_align(const char* value);  // 'c' first: ALIGN_CENTER
const char* labels_name(u64 n);      // "never", "always", else "room"
const char* align_name(u64 n);       // "center" for 1, else "left"
u64 limit(u64 v, u64 lo, u64 hi);
// Write "key=value" and a LF after the LF at pos (the first line: pos =
// the header's LF) and return the new LF's position; cap when the line
// does not fit in cap bytes, and then nothing is written.
std::size_t put_key_num(char* buf, std::size_t cap, std::size_t pos, const char* key, u64 n);
std::size_t put_key_str(char* buf, std::size_t cap, std::size_t pos, const char* key, const char* text);

// ---- Metrics and trace ---------------------------------------------------
//
// Element sizes in device pixels from the UI scale and the theme, recomputed
// at every call; status symbols and their colour slots; the trace switch;
// the configuration re-read throttle; the clock; text-buffer writers.

u64 gap_small(); // inner margin of the bar
u64 gap();       // space between elements
u64 min_thickness();
u64 max_thickness();
u64 default_thickness();
// The side of a square bar element on the bar as it stands now, and on a
// bar of the given thickness and direction.
u64 button_size();
u64 button_size_for(u64 thickness, bool vertical);
u64 font_ascent(); // height of one text line of the fields
u64 start_width();
u64 size16();
u64 size16_b();
u64 size4();
u64 size6(); // also the distance that turns a pin press into a drag
u64 size12();
u64 icon_box(); // a tray symbol's box, 24 x scale
u64 icon_box_inner();
u64 text_width(const char* text); // in the bar's font

// Network states of the tray.
inline constexpr u64 NET_NO_CARRIER = 0, NET_NO_ADDRESS = 1, NET_NO_ROUTE = 2, NET_ONLINE = 3;
// Status symbols (icon-font code points) and their theme colour slots.
std::uint32_t net_glyph(u64 state);
int net_colour(u64 state);
std::uint32_t volume_glyph(bool muted, u64 volume);
int volume_colour(bool muted);
std::uint32_t battery_glyph(bool present, u64 level, bool charging, bool on_power);
int battery_colour(bool present, u64 level, bool charging, bool on_power);
// The icon font has the status symbols.
bool have_glyphs();

// The catalogue's text for key, or fallback when the catalogue lacks it.
const char* tr_or(const char* key, const char* fallback);

// Trace output (written only while tracing is on; each call is one write).
// trace_init decides once, at start-up: on when /etc/uitrace exists or an
// argument after the program's path is "debug".
void trace_init(const start::StartupArgs* args);
bool trace_on();
void trace(const char* text);
// Outside text (titles, names, tips): control bytes are escaped.
void trace_outside(const char* text, std::size_t n);
void trace_num(i64 n);
void trace_end();

// True when the settings file may be read now: always while the bar is in
// use (idle_turns quiet turns, up to 400), then once per wall-clock second.
bool config_check_due(u64 idle_turns);
u64 now_ticks(); // the monotonic clock in 10-ms ticks

// Text-buffer writers; the caller makes room.
std::size_t str_len(const char* text);
void put2(char* buf, std::size_t pos, u64 v);                     // two digits of v mod 100
std::size_t put_dec(char* buf, std::size_t pos, u64 v);           // digits, NUL; new end
std::size_t append(char* buf, std::size_t pos, const char* text); // text, NUL; new end

// ---- Geometry and screens ------------------------------------------------
//
// Where the bar lies: a band of the configured thickness along one edge of
// its screen (head_rect), the rectangle its window takes now (the whole bar,
// or a 2-pixel strip while auto-hidden), and applying that to the window
// server: size, position, the reserved edge (strut), the layer, and the work
// area handed on to quick settings and the notification centre (cut to the
// bar's monitor and clear of the bar); and where a popup stands beside the
// bar. Device pixels, screen coordinates.
//
//     taskbar::geometry_update();   // after the settings or the screen changed
//     taskbar::geometry_apply();    // resize, move, strut, layer, work area
//     taskbar::Rect r = taskbar::bar_rect();

// The side of the auto-hidden strip and its strut.
inline constexpr u64 HIDDEN_STRIP = 2;

// The configured thickness for an edge: the width setting for left and
// right, the height setting for bottom and top.
u64 thickness_of(u64 edge);
// A band of thickness t along the edge of head_rect; an edge other than
// top, left and right is the bottom.
Rect edge_rect(u64 edge, u64 t);
// Thickness, vertical flag and bar rectangle from the settings.
void geometry_update();
// The window rectangle from the shown flag.
void visible_rect();
// visible_rect, then resize (resize_failed keeps the answer), move, strut,
// layer, and the popups' room (popup_area) to the two sinks below, in this
// order; where the bar moved since the last apply, popups_follow_move.
void geometry_apply();
// "taskbar: geom ..." and "taskbar: work  ..." (tracing only).
void trace_geom();
// a - b, or 0 when b > a.
u64 sub_sat(u64 a, u64 b);

u64 thickness();
bool vertical();
Rect bar_rect();    // the whole bar at its edge
Rect window_rect(); // what the bar window takes now; its w, h are the bar's pixel size
bool shown();
void set_shown(bool on);
// The bar's screen: the whole screen until set (screens and bar instances
// set it from the chosen monitor).
Rect head_rect();
void set_head_rect(Rect r);
// The last resize of geometry_apply failed (retried by screen following).
bool resize_failed();
// The window-server handle of the bar window every call above works on.
u64 window_id();
void set_window_id(u64 id);
// Resizes the bar's toolkit window (slot 0) to w x h device pixels; true
// when that FAILED.
bool resize_surface(u64 w, u64 h);
// The work area the server reports for the bar window now.
WorkArea work_area();
// The bar's screen (head_rect) less the bar's band.
Rect head_less_bar();
// The room the bar's popups have: the work area cut to the bar's own
// monitor and clear of the bar. The server reports one work area for all
// monitors together and reserves only a strip for an auto-hidden bar, so
// neither alone keeps a popup on the bar's monitor and off the bar; with
// nothing of the work area left on the monitor, the monitor less the bar.
WorkArea popup_area();
// A popup's top-left corner, screen pixels.
struct Spot {
    i64 x, y;
};
// Where a w x h popup stands beside a bar of that edge, head (monitor)
// and band: on the bar's screen side, gap pixels from the anchor (a
// rectangle on the bar) and never onto the bar, at `along` along the bar
// (x on a bottom or top bar, y on a side bar), moved wholly onto the head
// as far as it fits there (a popup with no room beside the bar covers it
// rather than leave the head).
Spot place_beside(u64 edge, const Rect& head, const Rect& bar, const Rect& anchor, i64 along, i64 w, i64 h,
                  i64 gap);
// The same beside this bar.
Spot beside_bar(const Rect& anchor, i64 along, i64 w, i64 h, i64 gap);
// Where geometry_apply hands the work area: quick settings' anchor and the
// notification centre's bar geometry. Until installed (null again by
// reset), nowhere.
using WorkAreaFn = void (*)(const WorkArea& area);
void set_qs_anchor(WorkAreaFn fn);
void set_notifc_geometry(WorkAreaFn fn);

// Screens and bar instances. Every monitor gets a bar of its own, each in
// its own process: the primary instance (started without "--head") serves
// the first connected monitor and starts "/bin/taskbar --head n" for every
// other connected monitor n; an instance started with "--head n" serves
// monitor n alone and ends when it is disconnected. The main loop calls
// follow_screen every 8 schedule counts and ends after the turn
// in which screen_lost() became true:
//
//     taskbar::set_head(3);              // "--head 3" at start-up
//     taskbar::head_select();            // start-up: head_rect from the monitor
//     taskbar::follow_screen();          // every 8 counts of the main loop
//     if (taskbar::screen_lost()) { /* end the loop after this turn */ }

inline constexpr u64 HEAD_MAX = 7; // monitors 0..7
inline constexpr u64 MONITORS = HEAD_MAX + 1;
// A failed resize of the bar window is retried at most this often after a
// change of the screen.
inline constexpr u64 RESIZE_RETRIES_MAX = 30;

// "--head n": this instance serves monitor n (0..HEAD_MAX; others ignored).
void set_head(u64 n);
bool head_given();
u64 head();     // the monitor served: the given one, or the first connected
bool head_on(); // head_rect comes from a connected monitor, not the whole screen
// Re-reads the screen and the monitors, sets head_rect (and the working
// screen the popups place themselves in) to the chosen monitor, or the
// whole screen when it is not usable; true when the rectangle or the "on"
// flag changed.
bool head_select();
// Starts "/bin/taskbar --head n"; the process id or the system's error.
i64 spawn_head(u64 n);
// Primary only: starts a bar for every other connected monitor that has
// none yet (a failed start is tried again by the next follow).
void start_instances();
// Follows the monitors: a "--head" instance whose monitor is gone asks to
// quit; the primary starts an instance for every newly connected monitor;
// a changed screen re-places, lays out and repaints the bar; a failed
// resize is retried up to RESIZE_RETRIES_MAX times. A change of the
// monitors or the screen is acted on only once the next look finds it
// still so (head_select's reading counts as a look).
void follow_screen();
// The monitor of this "--head" instance is gone: the loop ends.
bool screen_lost();
u64 heads_started(); // bit n: an instance for monitor n runs (primary only)
u64 resize_retries();

// ---- Tray fields ---------------------------------------------------------
//
// The seven status fields at the bar's right end and the system state
// behind them. tray_update queries the power, audio, network, notification
// and remote-control services, reads the clock with the offset of
// /etc/time.conf, rebuilds the texts, posts the low-battery warnings and
// the remote-control notice, and says whether anything shown changed:
//
//     if (taskbar::tray_update()) { /* lay out and repaint the bar */ }
//     const char* clock = taskbar::field_text(taskbar::FIELD_CLOCK);
//     if (taskbar::tray_status().charging) ...

inline constexpr std::size_t TRAY_FIELDS = 7;
inline constexpr std::size_t FIELD_BYTES = 32; // 31 bytes and a NUL
inline constexpr std::size_t FIELD_LINES = 2;
// Field indexes.
inline constexpr std::size_t FIELD_NETWORK = 0, FIELD_VOLUME = 1, FIELD_BATTERY = 2, FIELD_CLOCK = 3,
                             FIELD_NOTIFY = 4, FIELD_LANGUAGE = 5, FIELD_REMOTE = 6;
// The greatest clock offset, minutes.
inline constexpr u64 TZ_OFFSET_MAX = 1440;
// Low-battery warning levels (also the kind of the posted notification).
inline constexpr u64 WARNED_NONE = 0, WARNED_LOW = 1, WARNED_VERY_LOW = 2;

struct TrayField {
    char text[FIELD_BYTES];              // empty: the field is not shown
    char line[FIELD_LINES][FIELD_BYTES]; // display lines (text fitting)
    u64 line_count;                      // 0, 1 or 2
    i64 x, y, w, h;                      // bar coordinates; w = 0 when not shown
};

// The system state behind the fields, as the last update found it.
struct TrayStatus {
    u64 net_ok = 1;      // the last network-state query succeeded
    u64 net_state;       // NET_NO_CARRIER .. NET_ONLINE; 0 after a failed query
    u64 fallback_mode;   // 0 off, 1 when offline, 2 always
    u64 fallback_active; // the fallback answers in place of the network
    u64 battery_present;
    u64 battery_level; // percent as reported (not clamped)
    u64 charging;
    u64 on_ac; // external power is connected
    u64 audio_present;
    u64 volume; // of the last successful query
    u64 muted;
    u64 notify_count;
    u64 remote_shown; // the remote-control notice was posted since remote control began
    u64 tray_hash;
    u64 tz_offset; // minutes, 0 .. TZ_OFFSET_MAX
    u64 clock_unset;
    u64 battery_warned; // WARNED_NONE, WARNED_LOW or WARNED_VERY_LOW
};

// Refreshes the status and the seven texts; true when the change hash (the
// network, fallback and power values and every shown text) differs from the
// previous update's.
bool tray_update();
TrayStatus& tray_status();
// Field i (index below TRAY_FIELDS; nullptr otherwise).
TrayField* tray_field(std::size_t i);
char* field_text(std::size_t i);
char* field_line(std::size_t i, std::size_t k);
// The clock's second line (weekday and date) while clock_lines is 2.
bool clock_two_lines();
const char* clock_line2();

// Reads the offset of /etc/time.conf at most once per 2-second bucket of
// the wall clock; an offset that is missing, negative, unreadable or above
// TZ_OFFSET_MAX keeps the previous one.
void tz_read();
// The offset an "offset=" line of a time.conf text gives, else previous.
u64 tz_scan(const char* text, std::size_t n, u64 previous);
// Writes the clock text (field 3), the second line and its flag.
void clock_text();
// The system clock is marked as not set (/system/clock.stand starts with
// "F"); looked at once per 5-second bucket of the clock's seconds.
bool clock_unsure();
u64 weekday(u64 year, u64 month, u64 day); // 0 Sunday .. 6
u64 days_in_month(u64 year, u64 month);    // 28 .. 31
// Posts a warning on reaching 20 % and 10 % while discharging.
void battery_warn();
// The power and audio queries, answered by the demo setting while
// "tray_demo" is on.
i64 power_query(u64 key);
i64 audio_query(u64 key);

// ---- Window list, task buttons and symbols -------------------------------
//
// One task button per running app: windows_update reads the window
// server's 32 list slots, groups the application windows by app name into
// at most 16 buttons of at most 8 remembered windows each, picks the window
// a button stands for (the app's first, or its first focused one) and says
// whether anything the bar shows changed. App symbols come from
// /apps/<app>.apb/symbol, read once per app into a cache of 28 slots.
//
//     if (taskbar::windows_update()) { /* lay out and repaint the bar */ }
//     for (u64 i = 0; i < taskbar::task_count(); ++i) {
//         const taskbar::TaskButton& b = *taskbar::task_button(i);
//         taskbar::Image sym = taskbar::app_symbol(b.app);   // may be none
//     }

inline constexpr std::size_t MAX_BUTTONS = 16;
inline constexpr std::size_t GROUP_MAX = 8;  // window ids a button remembers
inline constexpr std::size_t APP_BYTES = 24; // app names: 23 bytes and a NUL
inline constexpr std::size_t TITLE_BYTES = 40;
inline constexpr std::size_t TITLE_KEEP = 31; // bytes of a title that are kept
inline constexpr std::size_t SYMBOL_SLOTS = 28;
// A symbol file is read up to its header and 32 x 32 pixels.
inline constexpr std::size_t SYMBOL_BYTES = 12 + 32 * 32 * 4;
inline constexpr u64 SYM_MISS_LINES = 8; // "sym miss" lines in a process's life
// Why a symbol is missing (the "sym miss" line's why=).
inline constexpr u64 SYM_CACHE_FULL = 1, SYM_NO_FILE = 2, SYM_SHORT = 3, SYM_NOT_SYMBOL = 4;

// A symbol bitmap the bar draws (abi/symbol.h): its bytes and their count.
// None when bytes is null.
struct Image {
    const std::uint8_t* bytes;
    std::size_t len;
    explicit operator bool() const { return bytes != nullptr; }
};

struct TaskButton {
    char app[APP_BYTES];      // the grouping key; empty for a window without an app name
    u64 x, y, w, h;           // bar coordinates, written by the layout; w = 0: not shown
    u64 window_id;            // the window the button stands for
    u64 minimised;            // that window's minimised bit
    u64 focused;              // that window's focused flag
    u64 window_count;         // listed windows of the app; may exceed GROUP_MAX
    u64 group[GROUP_MAX];     // the app's first GROUP_MAX windows, in list order
    u64 net_mark;             // 0 none, 1..3 the mark images
    char title[TITLE_BYTES];  // at most TITLE_KEEP bytes of the window's title
    char fitted[TITLE_BYTES]; // the title cut to the button (fit_title); may be empty
};

// Re-reads the window list and rebuilds every button but its rectangle and
// fitted title; true when the change hash (each window's id, minimised
// bit, focused flag and mark, and the number of buttons) changed.
bool windows_update();
u64 task_count();
TaskButton* task_button(std::size_t i); // null at or past MAX_BUTTONS
// App names compared over at most APP_BYTES bytes, up to the first NUL.
bool app_eq(const char* a, const char* b);
u64 byte_at(const char* p);
// The symbol of an app, read on its first use; none when the name is empty
// or no valid symbol is there (a failure is kept: not read again until the
// cache starts over).
Image app_symbol(const char* app);
// The first SYM_MISS_LINES calls write "taskbar: sym miss <app> why=<reason>"
// (while tracing is on; counted either way).
void trace_sym_miss(const char* app, u64 reason);
// Pixels whose top byte is not 0, within the bytes held.
u64 symbol_opaque_count(Image symbol);
// The quick-settings window is never a task button; until its module
// installs its system-wide id here (null again by reset), none is left out.
using WindowIdFn = u64 (*)();
void set_qs_window_sysid(WindowIdFn fn);

// ---- Tray plugs and text fitting -----------------------------------------
//
// Tray plugs are short labels other programs publish through the window
// server; the bar shows up to 8 of them. Beside them, the routines that cut
// texts to their boxes, measured in the bar's font and always at a
// character's end:
//
//     if (taskbar::plugs_update()) { /* lay out and repaint */ }
//     taskbar::field_lines(taskbar::FIELD_CLOCK, room);
//     taskbar::fit_title(i, button_width);

inline constexpr std::size_t PLUG_SLOTS = 8;
inline constexpr std::size_t PLUG_BYTES = 32; // 31 bytes and a NUL
// The plug count after the first reading found none: no plugs for good.
inline constexpr u64 PLUGS_OFF = 9;

struct TrayPlug {
    char name[PLUG_BYTES]; // empty: the plug is not shown
    u64 x, y, w, h;        // bar coordinates, written by the layout
};

// Reads the plug names (the count only once, at the first call); true when
// they changed.
bool plugs_update();
u64 plug_count();                   // 0 before the first reading, 1..8, or PLUGS_OFF
TrayPlug* tray_plug(std::size_t i); // null at or past PLUG_SLOTS
char* plug_name(std::size_t i);     // the plug's 32-byte name buffer
// Copies n bytes and a NUL after them.
void copy_n(char* dst, const char* src, std::size_t n);
bool is_zero(u64 v);
// Shortens a NUL-terminated text in place (in a buffer of cap bytes) until
// it fits the width; keeps at least its first character. No ellipsis; a
// cut through a joined word ends in text::JOINER.
void fit_text(char* text, std::size_t cap, u64 width);
// Where a field text may be split into two lines (after the last '.', else
// after the last ' ', neither at the very end); 0 when nowhere.
std::size_t break_at(const char* text);
// Field i's display lines and line count for a text room of that width.
void field_lines(std::size_t i, u64 width);
// The width a task button's app symbol and network mark take.
u64 button_content_width(std::size_t i);
// Button i's fitted title for a button of width w.
void fit_title(std::size_t i, u64 w);
// Tests put their own app-symbol width and network-mark images in place of
// the button painter's symbol_width and the loaded mark_image (null again
// by reset: the real ones).
using SymbolWidthFn = u64 (*)(Image symbol, u64 h);
using MarkImageFn = Image (*)(u64 mark);
void set_symbol_width(SymbolWidthFn fn);
void set_mark_image(MarkImageFn fn);

// ---- Layout and automation -----------------------------------------------
//
// layout() gives every element of the bar its rectangle in bar pixels
// (relative to the bar's top left; bar_rect()'s x and y make them screen
// coordinates): the start button, task view, pins, task buttons, the seven
// tray fields, the plugs, the chevron and the quick area, on a horizontal
// or a vertical bar. It also splits the field texts into lines and fits the
// buttons' titles. An element of width 0 is not shown and cannot be hit;
// every shown element lies inside the bar and no two overlap.
//
// The automation elements mirror the last layout as invisible hit areas of
// the bar window's scene (a11y_build is its scene builder); a11y_activate
// clicks the centre of the element with an id, as the user would:
//
//     taskbar::layout();
//     if (taskbar::chevron_rect().w) ...
//     zel::open_layer_window(..., {taskbar::a11y_build_closure, nullptr});
//     if (u64 r = zel::run_window(0)) taskbar::a11y_activate(r);

// A rectangle of the layout, bar pixels.
struct Box {
    u64 x, y, w, h;
};

// A pinned app, in the order of the "pins" setting.
struct Pin {
    char name[PIN_BYTES];
    u64 running; // the first task button of the app (by app_eq), MAX_BUTTONS when none
    u64 x, y, w, h;
};

void layout();
// The room task view takes in a horizontal row: the button and its gap;
// 0 when it is off or the bar is vertical.
u64 taskview_size();
// "tray_group" on and the chevron closed: network and volume collapse to
// bare symbols.
bool tray_collapsed();
Box start_rect();
Box taskview_rect();
Box chevron_rect();
// The grouped network, volume and battery fields ("tray_group", horizontal
// bar only); its y and h are the start button's row.
Box quick_area();
u64 pin_count();
Pin* pin(std::size_t p); // null at or past MAX_PINS
// Flipped by a click on the chevron; while closed with "tray_chevron" on,
// the plugs are hidden.
bool chevron_open();
void set_chevron_open(bool open);
// The network field's image while the icon font cannot draw the status
// symbols (none otherwise), and the faking image beside it. The network
// images module installs both; until then (and after reset) there are none.
using ImageFn = Image (*)();
void set_network_images(ImageFn state_image, ImageFn faking_image);
Image net_image();
Image faking_image();

// Automation ids (user keys of the scene's hit areas).
inline constexpr u64 A11Y_START = 1, A11Y_TASKVIEW = 2, A11Y_CHEVRON = 3, A11Y_PIN = 10, A11Y_BUTTON = 30,
                     A11Y_FIELD = 60, A11Y_PLUG = 80;
inline constexpr std::size_t A11Y_MAX = 48;
inline constexpr std::size_t A11Y_KEY_BYTES = 44; // "taskbar.pin." and a pin's name

struct A11yElement {
    u64 x, y, w, h;
    u64 id;
    const char* label; // a constant text or one of the bar's buffers, not a copy
};

// Appends an element; one of width or height 0, or past A11Y_MAX, is skipped.
void a11y_add(u64 x, u64 y, u64 w, u64 h, u64 id, const char* label);
// The bar's shown elements in reading order.
void a11y_collect();
u64 a11y_count();
const A11yElement* a11y_at(std::size_t k); // k-th in reading order; null past the count
const char* field_name(std::size_t field);
// b comes before a in reading order: higher up, or on the same row further left.
bool a11y_before(const A11yElement& a, const A11yElement& b);
// The element's automation id text, or null.
const char* a11y_key(u64 id);
// The scene builder of the bar window, and the same as a closure function.
void a11y_build();
void a11y_build_closure(void* env);
// Clicks the centre of the element with that id; an unknown id does nothing.
void a11y_activate(u64 id);
// The bar's click handler (bar pixels), which the input module installs;
// until then (and after reset) a click does nothing.
using ClickFn = void (*)(u64 x, u64 y);
void set_click_handler(ClickFn fn);

// ---- Painting --------------------------------------------------------------
//
// The whole bar is painted into its pixel buffer band by band (at most
// BAND_ROWS rows each, the paint strip's rows), through the window
// library's drawing interface, after every change; nothing is painted
// incrementally. Single elements have painters of their own: buttons by
// state in the rounded or the bevelled style, symbol-font buttons, the
// built-in logo, the running pill, group dots and the count badge. Texts
// on a translucent bar get a legibility plate behind them.
//
//     taskbar::layout();
//     taskbar::paint(true);                    // traced: one line per element
//     u64 at = taskbar::draw_button(x, y, w, h, "Files", true, false, {}, sym);

inline constexpr u64 BAND_ROWS = 80;
// Colour slots of the bar (theme::ColourSlot numbers).
inline constexpr int SLOT_TEXT = 1, SLOT_MUTED = 2, SLOT_PANEL = 3, SLOT_FACE = 4, SLOT_HOVER = 5,
                     SLOT_PRESSED = 6, SLOT_BORDER = 7, SLOT_SELECT = 8, SLOT_SELECT_TEXT = 9,
                     SLOT_TRACK = 13, SLOT_ACCENT = 15, SLOT_BAR = 23, SLOT_DANGER = 35, SLOT_ON_ACCENT = 38;
// The built-in logo's sizes, and the whole scales it may be drawn at.
inline constexpr u64 LOGO_SIZES[] = {16, 24, 32, 48, 64};
inline constexpr u64 LOGO_SCALE_MAX = 4;

void paint(bool traced);
void paint_band(u64 y0, u64 rows, bool traced);
u64 band_rows(); // the strip's rows, BAND_ROWS when 0 or above 79
u64 buttons_end();
u64 tray_start();
// The ascent of the bar's font (text role 1), measured once.
u64 bar_ascent();
// "taskbar: text <name> x= base= fg= bg= tw= t=", only with the text trace.
void trace_text(const char* name, u64 x, u64 baseline, u64 fg, u64 bg, const char* text);
void trace_raw(const char* text, std::size_t n);
// The text trace: every drawn text of the bar (start-up, with /etc/uitrace).
void set_text_trace(bool on);
bool text_trace();
// Statistics of the paints (the main loop's statistics line).
u64 paint_count();
u64 copied_pixels();
u64 expected_pixels();
u64 empty_bands();

// Button painters. draw_button answers the label's x << 32 | baseline.
u64 draw_button(u64 x, u64 y, u64 w, u64 h, const char* text, bool focused, bool hidden, Image mark,
                Image symbol);
void draw_symbol_button(u64 x, u64 y, u64 w, u64 h, std::uint32_t code, u64 size);
// The generic app symbol, a window's frame in the text colour, centred in
// the box: an app button that has neither symbol, label nor initial.
void draw_generic_symbol(u64 x, u64 y, u64 w, u64 h);
bool draw_mark(u64 x, u64 y, u64 w, u64 h, bool traced);
void draw_system_mark(u64 x, u64 y, u64 w, u64 h, bool traced);
// The logo size and whole scale for a box of a side: the largest drawn
// side, the larger image among equal sides.
void logo_choice(u64 side, u64* size, u64* k);
bool rounded_style();
u64 symbol_scale(Image symbol, u64 h);
u64 symbol_width(Image symbol, u64 h);
u64 symbol_height(Image symbol, u64 h);
void draw_running(u64 x, u64 y, u64 w, u64 h, bool active);
void draw_group_dots(u64 count);
void draw_badge(u64 x, u64 y, u64 w, u64 count, bool traced);
u64 group_next(std::size_t button);
u64 app_window_count(const char* app);
// What the last painters left: the label's x and width, the mark's place,
// the pill's x, y and length, the logo's inked pixels.
struct ButtonRecords {
    u64 label_x, label_w;
    u32 label_ink, label_under; // the label's colour and the colour under it
    u64 mark_x, mark_y;
    u64 pill_x, pill_y, pill_w;
    u64 logo_ink;
};
const ButtonRecords& button_records();

// Legibility plates and the theme's trace lines. draw_text draws the plate
// when one is due, then the text; the end x.
u64 draw_text(u64 x, u64 baseline, const char* text, u64 len, u32 colour, u64 role, u32 under);
void draw_plate(u64 x, u64 baseline, const char* text, u64 len, u64 role, u32 under);
u32 contrast_colour(u32 rgb);
u64 shift32(u64 channel, bool light);
bool glass_on();
u32 contrast_if_glass(u32 rgb);
bool near_bg(u32 rgb);
u64 plate_count();
void set_tray_text(bool on); // the tray-text flag, raised around a tray line
void trace_shape();
void trace_glass();
void trace_plate();
void trace_hex6(u64 rgb);

// Network images of /etc/netview/, read once at start-up, and the hover
// text shown between the task buttons and the tray.
inline constexpr std::size_t NET_STATES = 4, NET_MARKS = 3;
inline constexpr std::size_t STATE_IMAGE_BYTES = 1100, MARK_IMAGE_BYTES = 640;
inline constexpr std::size_t HOVER_BYTES = 224;
inline constexpr u64 NO_FIELD = 255;
struct NetviewCounts {
    u64 states, marks, faking, files, smallest;
};
// Also installs the layout's network images (set_network_images).
void netview_load_all();
std::size_t netview_load(const char* name, std::uint8_t* buffer, std::size_t capacity);
const char* nth_name(const char* list, std::size_t n);
const NetviewCounts& netview_counts();
Image net_state_image(u64 state);
Image mark_image(u64 mark);
// "sys-faking" while the fallback answers in place of the network.
Image fallback_image();
bool hover_tips();
u64 field_at(u64 x, u64 y);
void tip_clear();
void tip_set(const char* text);
std::size_t tip_append(std::size_t pos, const char* text);
void net_tip();
std::size_t put_ipv4(char* text, std::size_t pos, i64 address);
u32 hover_colour();
const char* hover_text();
bool hover_on();
u64 hover_field();

// ---- Input, menus, drags and tips ----------------------------------------
//
// What the main loop and the bar window's event hook hand on to the click
// dispatch, the drags and auto-hide, the context menus, the tooltips and
// toasts, and the screens. Each entry answers as a bar without that piece
// would (nothing clicked, nothing dragged, no menu, no screen change) until
// its module fills it in place.

// Clicks, hover, hot keys and program starts. click takes bar pixels; the
// hot keys are polled once per turn, every bar instance acting on each key
// but the start key, which only the instance under the pointer takes.
//
//     taskbar::click(x, y);                  // a primary press on the bar
//     taskbar::hotkeys();                    // once per turn
//     taskbar::app_start("editor");          // "/apps/editor.apb/start"
void click(u64 x, u64 y);
// The bar moved (another edge or thickness, the screen's size, another
// monitor; geometry_apply sees it): the popups placed at its elements (the
// calendar, the tray popup) close, as they would stand where it was.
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
// Show desktop remembers at most this many windows.
inline constexpr std::size_t DESKTOP_MAX = 16;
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
// Closes an open menu unanswered (another popup of the bar opened).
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

// ---- Start-up and main loop ----------------------------------------------
//
// The program: start-up, then one turn of the main loop every 25 ms (50 ms
// after more than QUIET_TURNS quiet turns) until the bar window is closed.
// The bar window's toolkit frame runs first in a turn (input_poll); its
// event hook takes every button and motion event of the bar:
//
//     return taskbar::main(args);   // the program's entry: 0 or 1
//
// Keyboard mode lets the keys reach the bar's scene, whose focus moves over
// the automation elements; it ends on Esc, an activation or a fresh press.

// Schedule marks in counts of about 25 ms each.
inline constexpr u64 EVERY_FOLLOW = 8, EVERY_WINDOWS = 5, EVERY_PERIODIC = 10;
inline constexpr u64 STATS_EVERY = 200;
// More quiet turns in a row than this double the sleep and the count.
inline constexpr u64 QUIET_TURNS = 80;
inline constexpr std::int64_t TURN_MS = 25, QUIET_TURN_MS = 50;
// A turn's activity flags ("qw=" of the statistics line).
inline constexpr u64 ACT_CHANGED = 1, ACT_POPUP = 2, ACT_DRAG = 4, ACT_POWER = 8, ACT_POINTER = 16;

int main(const start::StartupArgs* args);
// Start-up alone: 0 when the bar stands (the loop may follow), else the
// exit status 1. The once flag comes back in *once.
int start_up(const start::StartupArgs* args, bool* once);
// One turn of the main loop; false once the loop is to end after it.
bool turn();
u64 idle_turns();
u64 schedule_count();

// Per turn, first thing: the window library's frame and the bar window's.
void input_poll();
// The bar window's event hook (kind as AppEvent's; bar pixels).
void on_event(u64 kind, i64 x, i64 y, i64 flags, u64 key);
void keys_mode(bool on);
void keys_watch();
bool keys_on();

// The bar's pixel buffer: rows packed at the width of the bar window's
// rectangle, sized once for the largest bar the screen can carry, never
// reallocated. The band painter stores the strip's rows into it; the
// present hook copies it over the bar window's canvas.
//
//     taskbar::pixels_alloc(head_w, head_h);   // start-up, once
//     taskbar::band_store(row, count);         // after a band was painted
bool pixels_alloc(u64 head_w, u64 head_h);
std::uint32_t* pixels();
u64 pixels_bytes();
// Rows of a buffer for a head of w x h: at least 128 x max(h, 2160)
// pixels and max(w, 3840) x the largest thickness.
u64 pixel_rows(u64 head_w, u64 head_h);
u64 band_store(u64 row, u64 count);
void present();
void on_present();
void copy(void* dst, const void* src, std::size_t n);

// Puts the whole module back as a new process has it (tests).
void reset();

} // namespace taskbar
