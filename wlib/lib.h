// The window library's own state: start-up, the library-wide words (current
// window and region, focus, switches, counters), the frame's result, the
// marker-file switches under /etc, the blinking caret and the two trace-line
// builders every part of the library writes with.
//
// Use: the toolkit's app module calls init once before anything else:
//
//     if (!wlib::init(false, false)) return false;   // no screen: give up
//     ...
//     if (wlib::tracing()) wlib::TraceLong().text("win id=").num(id).emit();
//
// Trace lines start with "wlib: " and are written with one write to
// standard output, only while tracing is on (callers test tracing()); the
// two table messages are always written (trace_always).
#pragma once
#include <cstddef>
#include <cstdint>

namespace wlib {

using u64 = std::uint64_t;
using i64 = std::int64_t;

// Table limits, shared by the library's modules.
inline constexpr u64 MAXWIN = 10;         // window slots; an index of MAXWIN or more is none
inline constexpr u64 MAXWD = 224;         // widgets; id MAXWD is none
inline constexpr u64 D_FIELDS = 30;       // words per widget record
inline constexpr u64 NO_REGION = ~u64(0); // the current region when there is none

// The monotonic time between two caret phases.
inline constexpr i64 CARET_PERIOD_MS = 500;

// a - b, or 0 when b is not below a: sizes reduced by a constant or by
// another size never wrap.
inline constexpr u64 sat_sub(u64 a, u64 b) {
    return b < a ? a - b : 0;
}

// Key codes: bytes as they come (10 becomes 13), then cursor and editing
// keys decoded from terminal escape sequences.
enum KeyCode : u64 {
    KEY_TAB = 9,
    KEY_ENTER = 13,
    KEY_ESCAPE = 27,
    KEY_UP = 257,
    KEY_DOWN = 258,
    KEY_LEFT = 259,
    KEY_RIGHT = 260,
    KEY_HOME = 261,
    KEY_END = 262,
    KEY_PAGE_UP = 263,
    KEY_PAGE_DOWN = 264,
    KEY_DELETE = 265,
    KEY_SHIFT_DELETE = 266,
    KEY_BACK_TAB = 267
};

// Marker files (present when they can be opened read-only).
inline constexpr const char* UITRACE_FILE = "/etc/uitrace";
inline constexpr const char* UIBLINK_FILE = "/etc/uiblink";
inline constexpr const char* PAINTLOG_FILE = "/etc/paintlog";
inline constexpr const char* FULLDAMAGE_FILE = "/etc/fulldamage";
inline constexpr const char* THEME_OVERRIDES_FILE = "/etc/theme";

// What a frame reports to its owner; the last result posted in a frame wins.
enum ResultKind : u64 {
    RESULT_NONE = 0,
    RESULT_CLICKED = 2,        // button: value 0
    RESULT_TOGGLED = 3,        // check box: the new state
    RESULT_ENTER = 4,          // Enter in a text field
    RESULT_ROW = 5,            // list or table row activated: the row
    RESULT_HEADER = 6,         // table header clicked: the column
    RESULT_TAB = 7,            // tab changed: the tab
    RESULT_MENU = 8,           // popup-menu row, or menu-bar title (4096 + title)
    RESULT_CHOICE = 9,         // choice pressed: 4096
    RESULT_ROW_SECONDARY = 11, // row pressed with the secondary button: the row
    RESULT_TILE = 12,          // tile pressed
    RESULT_IMAGE = 16,         // image view released
    RESULT_SLIDER = 17,        // slider changed: the new value
    RESULT_DROP = 18,          // drop on a widget: the row under it, or MAXWD
    RESULT_DRAG = 19           // drag started from a list or table: the anchor row
};

struct FrameResult {
    u64 widget_plus_1; // 0 = no result
    u64 kind;          // a ResultKind
    u64 value;
    u64 window;
};

// ---- clipboard and notifications ---------------------------------------------

// The system clipboard and notifications as the toolkit's text fields and
// the taskbar reach them: the system module's wrappers under the library's
// names (both clipboard calls answer 0 while the services are off).
std::int64_t clipboard_write(const void* data, std::size_t length);
std::int64_t clipboard_read(void* buf, std::size_t capacity);
std::int64_t post_notification(std::int64_t level, const void* text, std::size_t length);

// ---- start-up ------------------------------------------------------------

// Sets up the screen and paint strip (screen_flag passed on), installs the
// font engine's glyph renderer, applies /etc/theme's colour overrides,
// reads the trace and caret switches. False only when the screen cannot be
// set up; nothing else is done then.
bool init(bool no_hit_test, bool screen_flag);

// The font engine's installer of its glyph renderer (it calls
// glyph_set_renderer). init calls it once and ignores the answer; until one
// is registered the glyph cache keeps the kernel's font service.
using GlyphInstallFn = bool (*)();
void set_glyph_installer(GlyphInstallFn fn); // null restores the default

// Back to the state at process start: every live window destroyed, every
// table emptied, the switches forgotten (tests).
void reset();

// ---- library-wide words ----------------------------------------------------

u64 current_window();
void set_current_window(u64 slot);
u64 current_region(); // NO_REGION = none
void set_current_region(u64 region);
// Focused widget + 1; 0 = none. set_focus_holder only stores it; moving
// the focus with its damage and trace is set_focus (kinds.h).
u64 focus();
void set_focus_holder(u64 widget_plus_1);
bool tracing();
bool hit_test_off();
bool canvas_takes_tab();
void set_canvas_takes_tab(bool on);
bool windows_alive();
void set_windows_alive(bool alive);
u64 resize_count();
void count_resize();
bool idle_sleep_enabled();
void set_idle_sleep(bool on);

// Marker switches, tested on the first call and kept for the process.
bool paintlog_enabled();
bool fulldamage_enabled();

// ---- the frame's result -------------------------------------------------

void post_result(u64 widget, u64 kind, u64 value, u64 window);
u64 result_kind();
FrameResult frame_result();
// Puts a result back as it was (key routing outside a frame keeps the last
// frame's result).
void set_frame_result(const FrameResult& r);
// Clears widget, kind and value (the window stays), as each frame starts.
void result_reset();

// ---- the caret ----------------------------------------------------------

bool caret_blink_enabled();
bool caret_visible();
// Phase flips so far.
u64 caret_flips();
// Once per frame: every 500 ms the focused text field's caret flips.
void caret_tick();
// After a focus change, a click into a text field and every key: shown
// again (the widget damaged when it was hidden), the period restarts.
void caret_restart();

// ---- trace lines --------------------------------------------------------

// What both builders share: the "wlib: " prefix, text cut at a limit, the
// newline and the single write.
class TraceLine {
  public:
    const char* data() const { return buf_; }
    std::size_t size() const { return n_; }

  protected:
    static constexpr std::size_t BUFFER = 320;
    explicit TraceLine(std::size_t keep); // characters kept before the newline
    void put_text(const char* s);
    void put_outside(const char* s, u64 n); // control bytes as \xNN
    void write();

  private:
    void put(char c);
    char buf_[BUFFER];
    std::size_t n_ = 0, keep_;
};

// The long builder: a 320-byte buffer, at most 318 characters before the
// newline (the rest is cut); numbers unsigned.
class TraceLong : public TraceLine {
  public:
    static constexpr std::size_t KEEP = BUFFER - 2;
    TraceLong();
    TraceLong& text(const char* s); // the library's own words
    TraceLong& outside(const char* s, u64 n);
    TraceLong& num(u64 v);
    // Writes the line and a newline with one write.
    void emit();
};

// The short builder: at most 180 characters before the newline (the rest is
// dropped), numbers signed; emit appends " pid=" and the process id.
class TraceShort : public TraceLine {
  public:
    static constexpr std::size_t KEEP = 180;
    TraceShort();
    TraceShort& text(const char* s);
    TraceShort& outside(const char* s, u64 n);
    TraceShort& num(i64 v);
    void emit();
};

// A whole line written whatever the tracing switch says.
void trace_always(const char* line);

} // namespace wlib
