// The bar's settings file: TaskbarConfig and its bounds, read and written
// as lines of "key=value". Part of the bar module's public declarations,
// which taskbar.h gathers.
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
#pragma once
#include <cstddef>
#include <cstdint>

#include "taskbar/taskbar_types.h"

namespace taskbar {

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
// Reads the file as config_read does, for a caller that acts on what
// changed: REREAD_PLACES_BAR when the edge, height, width, auto-hide or
// on-top setting did (the bar goes elsewhere), REREAD_PINS when the pins
// did, REREAD_NEW_TEXT when the file held a text not applied before (the
// bar is laid out again); 0 for none or a failed read. A save still
// pending is tried again first; while it waits, the file's other keys are
// followed and its own stay as the user chose them.
inline constexpr u64 REREAD_PLACES_BAR = 1, REREAD_PINS = 2, REREAD_NEW_TEXT = 4;
u64 config_reread();
// Whether a save kept from the file is due to be tried again (at
// setfile::RETRY_MS), which config_reread does.
bool config_retry_due();
// A user's action that may save begins: the settings in force now are
// the ones its press began with.
void config_action_begin();
// What an action saves: its own keys.
inline constexpr u64 SAVE_EDGE = 1, SAVE_PINS = 2;
// Saves the settings (through a new file renamed over the old one) into
// the file as it is at the writer's turn, changing only the lines of the
// keys saved: with keys, those (an action's own, as they are in force
// now); without, the keys the bar changed since it last read or wrote the
// file. Every other line stays as the file has it; a missing file is
// written whole. True when the file holds them after the write; counts
// the writes, and applies the file's text written, so that the bar shows
// what the file says: *found (when given) gets what that changed, as
// config_reread tells it. A save other writers kept from the file stays
// pending and goes with the next save or re-read (traced "taskbar: conf
// pending"). Of the user's choice of a key and another program's later
// one, the later stays (config_choose at the choice): the bar then
// follows the file.
// A refused write (a file the bar cannot read whole, a link
// out of the system's root, a failure) leaves the file as it was and says
// why on standard error, once per reason.
bool config_write(u64* found = nullptr, u64 keys = 0);
// The moment the user chooses the keys (SAVE_EDGE, SAVE_PINS), as they
// drop: what the file holds of them then (setfile::choose) tells the save,
// which comes once the frame showing the choice is on the screen
// (config_write_chosen), a later choice of someone else's from an earlier
// one. config_write chooses as it saves.
void config_choose(u64 keys);
bool config_write_chosen(u64* found, u64 keys);
// As the bar ends: a save still pending gets its last try
// (setfile::last_try), which names it on standard error when it still
// cannot go in. True when nothing is left unsaved.
bool config_last_try();
u64 config_writes();
// The trace line "taskbar: conf edge=... src=...".
void trace_conf();

// The window server refused the always-on-top layer: the bar stays on the
// normal layer, which ontop_in_effect() reports, while the setting itself
// (and so the file the bar writes) keeps what the user chose.
void config_refuse_ontop();
u64 ontop_in_effect();

// The pin drag's word on whether a pin press or drag is pending, while
// which a read leaves the pins alone. Null (the default): never. Set as a
// press begins: a pins line read during it waits for its end only when it
// differs from the pins in force now.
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

} // namespace taskbar
