// Private to the app module's files (zel_*.cpp, the optional components and
// the snapshot): the per-window record and the module's globals.
//
// Every window keeps its own resident WindowState (allocated when the
// window opens, never freed while the process runs); "live" is the one of
// the current slot. References between the parts of a record (the
// runner's scene) point into that record, so they stay valid whatever
// window is live. Only the app shell's binding moves: it is saved into
// the leaving window's record and restored from the arriving one.
#pragma once
#include <cstdint>

#include "zel/app/app.h"
#include "zel/app/dialog.h"
#include "zel/app/list.h"
#include "zel/app/picker.h"
#include "zel/app/zel.h"
#include "zel/scene/runner.h"
#include "zel/scene/scene.h"
#include "zel/scene/scroll.h"
#include "zel/scene/stylesheet.h"

namespace zel {

// Per-window table sizes.
inline constexpr u64 RING_KEYS = 8;
inline constexpr u64 CANVAS_NODES = 12;
inline constexpr u64 DESCRIPTIONS = 16;
inline constexpr u64 DESCRIPTION_BYTES = 32; // 31 bytes and a NUL
inline constexpr u64 LISTS = 8;
inline constexpr u64 LIST_ROW_HEIGHT = 28;
inline constexpr u64 PICKERS = 16;
inline constexpr u64 EDITOR_HOSTS = 2;
inline constexpr u64 TEXTAREA_BYTES = 4096;
inline constexpr u64 MENU_TEXT_BYTES = 1024;
// The prompt's room: 256 bytes of text and the NUL.
inline constexpr u64 DIALOG_PROMPT_BYTES = 257;
// A new window's dialog: two buttons of a button list (and no progress bar).
inline constexpr u64 DIALOG_DEFAULT_BUTTONS = 2;
// Builder texts of one build, copied; a build that needs more gets the
// rest of its texts cut (at a character boundary) or empty.
inline constexpr u64 TEXT_ARENA = 32768;
// The longest text one builder call keeps.
inline constexpr u64 BUILDER_TEXT_MAX = 255;

inline constexpr u64 VALUE_LABELS = 8;
inline constexpr u64 VALUE_LABEL_BYTES = 32;
inline constexpr u64 PLACEHOLDERS = 8; // fields 0..7 may have one
inline constexpr u64 PASTE_BYTES = 250;

inline constexpr u32 CLASS_CUSTOM_BUTTON = 7775;
inline constexpr u32 CLASS_MARK_WHOLE = 7773;
inline constexpr u32 SECONDARY_KEY_BASE = 1000;

// The lists of one window (list.h): the program fills a list's settings
// and tables, the frame and the list's painter read them.
inline constexpr u64 LIST_COLUMNS = 6;
inline constexpr u64 LIST_MARKED_ROWS = 4096; // rows that can be marked, separators or indented
inline constexpr u64 LIST_CELL_BYTES = 200;   // 198 bytes of a cell, its NUL, one spare
struct ListTable {
    u64 count;
    u64 key[LISTS];
    u64 node[LISTS]; // NONE until the builder binds it
    u64 rows[LISTS];
    u64 columns[LISTS];
    u64 top_row[LISTS];    // the first visible row
    u64 row_height[LISTS]; // device pixels, as the program gives it
    u64 selected[LISTS];   // a value not below rows selects nothing
    std::uint8_t header[LISTS];
    std::uint8_t headerless_text[LISTS];
    std::uint8_t two_line[LISTS];
    std::uint8_t activate_on_press[LISTS];
    std::uint8_t keys_quiet[LISTS];
    std::uint8_t hover_rows[LISTS];
    std::uint8_t multi[LISTS];
    std::uint8_t drag_out[LISTS];
    std::uint8_t quiet_activation[LISTS]; // the frame does not report the node's key
    std::uint8_t fitted_text[LISTS];
    std::uint8_t accepts_drops[LISTS];
    const u64* icons[LISTS];               // one word per row, or null
    const std::uint8_t* separators[LISTS]; // one byte per row, or null
    const std::uint8_t* indents[LISTS];    // one byte per row, or null
    u64 right_aligned[LISTS];              // bit c: column c to the right
    u64 column_width[LISTS][LIST_COLUMNS]; // 0: automatic
    list::RowText row_text[LISTS];
    std::uint8_t marks[LISTS][LIST_MARKED_ROWS / 8];
    u64 anchor[LISTS];
    list::RowPredicate drop_rule[LISTS];
    const char* text_source[LISTS]; // null: ask row_text

    // Window-wide state.
    u64 hovered_list, hovered_row; // index + 1, row + 1; 0 when none
    // The press that may begin a double press: its list, row and time; the
    // row is none when no pair is open (a double press closes its pair).
    u64 last_press_list, last_press_row, last_press_time;
    // Presses of any button anywhere in the window, counted; the count at
    // the last list press. Any press between the two ends a pair.
    u64 presses, last_press_count;
    u64 clicked_column;
    u64 press_list, press_row;
    std::uint8_t drag_started;
    u64 scrollbar_list;
    u64 drag_source_key, drag_source_row;
    u64 drop_key, drop_row;
    i64 drop_x, drop_y;
    u64 drop_target_list, drop_target_row;
    char cell[LIST_CELL_BYTES];
};

// The text area (textarea.h): its text outlives scene rebuilds, its node
// is bound again by every build that adds it.
struct TextArea {
    char text[TEXTAREA_BYTES]; // NUL-terminated, lines split by '\n'
    u64 caret;                 // byte offset, never beyond the text
    u64 first_line;            // the top visible line
    u64 node;                  // NONE
};

// The in-window menu (menu.h); the item texts are the menu's own copy.
struct WindowMenu {
    std::uint8_t open;
    i64 x, y, w;
    u64 rows;                    // item count
    char texts[MENU_TEXT_BYTES]; // NUL-separated
    u64 highlighted;
    u64 picked_plus_1; // 0 until an item is picked
};

// The in-window dialog (dialog.h). Its texts are the program's, by reference.
struct Dialog {
    std::uint8_t open;
    std::uint8_t cancelled; // Escape answered a button list
    u64 kind;
    const char* title;
    const char* message;
    const char* first_label;
    const char* second_label; // null: one button
    const char* labels;       // button list: NUL-separated
    u64 button_count;         // button list; DIALOG_DEFAULT_BUTTONS
    u64 progress;             // percent; dialog::NO_PROGRESS shows no bar
    u64 result;               // 0 unanswered, else button + 1
    u64 focused;              // button with the keyboard focus
    char prompt[DIALOG_PROMPT_BYTES];
    u64 prompt_caret;
};

// The image pickers (picker.h) and the window's two drag states.
struct Pickers {
    u64 count;
    picker::Picker items[PICKERS];
    u64 selecting;               // the picker a drag selects in, NONE
    i64 press_column, press_row; // its press pixel
    u64 panning;                 // the picker a drag pans, NONE
    i64 press_x, press_y;        // its press point
    i64 press_pan_x, press_pan_y;
};

struct EditorHosts {
    u64 count;
    u64 node[EDITOR_HOSTS];
    u64 view[EDITOR_HOSTS];
    u64 drag; // NONE
};

struct ValueEntry {
    u64 key; // NONE when not in use
    u64 value;
    u64 node; // NONE after every rebuild until bound again
};

struct CanvasNode {
    u64 node;
    CanvasPainter painter;
};

struct Description {
    u32 key;
    char text[DESCRIPTION_BYTES];
};

struct WindowState {
    u64 scale;
    i64 menu_x, menu_y;
    scene::Scene scene;
    stylesheet::Stylesheet stylesheet;
    runner::SceneRunner runner;
    u64 frames_painted;
    u64 rebuilds;
    u64 suspended;
    std::uint8_t relayout;
    u64 ring_keys[RING_KEYS];
    u64 ring_count;
    bool ring_focused; // set_focus_ring
    u64 box_synced;    // the focused node the scroll boxes last showed
    bool ring_shown;   // ... and the focus moved by keys since the last press
    SceneBuilder builder;
    char field_text[MAX_FIELDS][FIELD_BYTES];
    u64 field_caret[MAX_FIELDS];
    u64 field_key[MAX_FIELDS];
    u64 field_node[MAX_FIELDS];
    u64 field_count;
    std::uint8_t caret_visible;
    std::uint8_t field_secret[MAX_FIELDS];
    u64 take_key;
    u64 key_count;
    u64 resize_seen;
    u64 last_key;
    u64 blink_ms;
    TextArea textarea;
    WindowMenu menu;
    std::uint8_t compact;
    ListTable lists;
    i64 pointer_x, pointer_y;
    ValueEntry values[MAX_VALUES];
    u64 value_count;
    CanvasNode canvas_nodes[CANVAS_NODES];
    u64 canvas_count;
    DrawnButtonPainter drawn_button_painter;
    CustomButtonPainter custom_painter; // the window's one painter of custom buttons
    u64 custom_rule_marker;
    Description descriptions[DESCRIPTIONS];
    u64 description_count;
    u64 pending_action;
    Pickers pickers;
    EditorHosts editors;
    Dialog dialog;
    app::AppBinding binding;
    // Builder texts of the current build (emptied by every rebuild).
    char text_arena[TEXT_ARENA];
    u64 text_used;
};

// The module's globals, shared by all windows.
struct State {
    WindowState* slots[MAX_WINDOWS]; // resident records, null until opened
    WindowState* live;               // the record of current_slot
    u64 slot_count;                  // 1: the first window counts from the start
    u64 current_slot;
    bool state_reset_done;
    bool started;
    u64 wlib_option_1, wlib_option_2;
    bool caret_old; // /etc/caretold existed when the window was attached
    u32 repress_key;
    bool header_band;
    u64 header_band_height;
    u64 band_node, content_node;
    bool window_active;
    EventHook event_hook;
    u64 hook_slot; // all ones: none installed
    bool consumed;
    PresentHook present_hook;
    // Scroll areas.
    u64 area_anchor[SCROLL_AREAS];
    bool area_enabled[SCROLL_AREAS];
    u64 area_synced[SCROLL_AREAS];
    scroll::ScrollState area_state[SCROLL_AREAS];
    // Value labels (nothing fills them here).
    u64 value_label_count;
    u32 value_label_key[VALUE_LABELS];
    u64 value_label_min[VALUE_LABELS], value_label_max[VALUE_LABELS];
    bool value_label_percent[VALUE_LABELS];
    char value_label_buf[VALUE_LABEL_BYTES];
    // Text fields.
    FieldPainter field_painter;
    bool field_painter_on;
    const char* placeholders[PLACEHOLDERS];
    char paste_buf[PASTE_BYTES];
    bool quit_requested;
};

State& state();
// The live window's record (never null once init_once ran; tests that
// work without a window get a record made on first use).
WindowState& live();
// Copies a builder text into the live window's arena: at most max bytes,
// cut at a character boundary; the copy's length in *len.
const char* keep_text(const char* text, u64 max, u64* len);

} // namespace zel
