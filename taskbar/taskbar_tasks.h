// The window list, task buttons and app symbols, the tray plugs, and the
// fitting of texts to their boxes. Part of the bar module's public
// declarations, which taskbar.h gathers.
//
// One task button per running app: windows_update reads the window
// server's 32 list slots, groups the application windows by app name into
// at most 16 buttons of at most 8 remembered windows each, picks the window
// a button stands for (the app's first, or its first focused one) and says
// whether anything the bar shows changed. The first 16 apps listed get the
// buttons, but the app of the focused window always has one: listed later,
// it takes the 16th. The windows of the apps left out are counted, so that
// the layout shows the task view, which reaches every window. App symbols come from
// /apps/<app>.apb/symbol, read once per app into a cache of 28 slots.
//
//     if (taskbar::windows_update()) { /* lay out and repaint the bar */ }
//     for (u64 i = 0; i < taskbar::task_count(); ++i) {
//         const taskbar::TaskButton& b = *taskbar::task_button(i);
//         taskbar::Image sym = taskbar::app_symbol(b.app);   // may be none
//     }
#pragma once
#include <cstddef>
#include <cstdint>

#include "taskbar/taskbar_types.h"

namespace taskbar {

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
// fitted title; true when the change hash (each listed window's id,
// minimised bit, focused flag and mark, and the number of buttons) changed.
bool windows_update();
// A listed window the bar stands for: an ordinary app window, but not the
// quick-settings panel. Only MAX_BUTTONS apps get a button.
bool bar_window(u64 kind, u64 id);
u64 task_count();
// Listed windows of the apps past the cap, which have no button.
u64 windows_without_button();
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

} // namespace taskbar
