// Private to the theme module: its State record, the tables and helpers that
// more than one of its files reads, and the numbers they share. Only
// sys/theme.cpp, sys/theme_*.cpp and the theme's tests (which start each
// test from a fresh State) include this; everyone else uses sys/theme.h.
//
// The module is cut by concern:
//   theme.cpp         the state, loading, light/dark/automatic mode, polling
//   theme_colour.cpp  colour maths and the palette derivation
//   theme_slots.cpp   colour slots, the two-bank table, metrics, derived sizes
//   theme_files.cpp   reading the theme files, the mode writer
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/calls.h"
#include "abi/display.h"
#include "abi/services.h"
#include "sys/theme.h"

namespace theme::detail {

// ---- private calls the theme asks directly -------------------------------

inline constexpr std::uint64_t SYS_CLOCK = kabi::SYS_CLOCK_GET; // fields below
inline constexpr std::uint64_t CLOCK_TICKS = kabi::clock::TICKS, CLOCK_HOUR = kabi::clock::HOUR,
                               CLOCK_MINUTE = kabi::clock::MINUTE;
inline constexpr std::uint64_t SYS_DISPLAY_INPUT = kabi::SYS_DISPLAY_INPUT;
inline constexpr std::uint64_t DISPLAY_UI_SCALE = kabi::display::UI_SCALE;
inline constexpr u64 UI_SCALE_MAX = kabi::display::UI_SCALE_MAX; // an answer outside 1..4 counts as 1

// ---- shared numbers -------------------------------------------------------

// Automatic mode switches at these minutes of the day unless the style
// file says otherwise: light from 07:00, dark from 19:00.
inline constexpr u64 DEFAULT_LIGHT_START = 7 * 60, DEFAULT_DARK_START = 19 * 60;
// Text readable on its background from this contrast up, 4.5:1 (WCAG AA).
inline constexpr u64 TEXT_MIN = 450;
// The largest corner radius the theme hands out, whatever a file sets.
inline constexpr u64 RADIUS_MAX = 24;
// The style file's taskbar and window opacity, in percent, is held to this
// range; 100 (opaque) is also the value when the file gives none.
inline constexpr u64 ALPHA_MIN = 20, ALPHA_MAX = 100;
// Bytes of a path built from a folder and a file name, the NUL included.
inline constexpr std::size_t PATH_CAP = 64;

// ---- the state --------------------------------------------------------------

// Everything the theme keeps, in one record. Defined at the top of theme.cpp.
struct State {
    // Scheme inputs; back to their defaults at every load.
    u64 shade[SHADES];
    u64 accent, danger, warning, success;
    bool contrast;
    u64 scheme_mode; // the scheme's own mode: 0 light, 1 dark

    // Derived colours, rewritten by every rebuild.
    u64 ramp[RAMPS][RAMP_STEPS];
    u64 token[TOKENS];
    u64 fill_text, fill_hover, fill_pressed;
    bool dark;

    // Slots: which token fills each, and the per-slot overrides.
    int slot_token[SLOTS];
    u64 override_colour[SLOTS];
    bool override_set[SLOTS];

    // The active colour table: two banks so that a paint pass can keep
    // reading one generation while a reload builds the next.
    u64 bank[2][SLOTS];
    int newest;
    int read_bank;
    u64 generation;
    bool pinned;
    u64 pin_generation;

    // The name runs split into tables on first use.
    const char* slot_names[SLOTS];
    const char* token_names[TOKENS];
    const char* alias_names[ALIASES];
    bool names_ready;

    u64 metric[METRICS];
    UiScaleFn ui_scale; // installed by the screen module; null: ask the system
    u64 system_scale;   // the system's answer, once asked (0: not yet)

    // Settings of the style, shape and clock files.
    char scheme[NAME_CAP], dark_scheme[NAME_CAP], shape[NAME_CAP], shape_title[NAME_CAP];
    u64 mode = MODE_AUTO;
    u64 accent_override;
    u64 light_start = DEFAULT_LIGHT_START, dark_start = DEFAULT_DARK_START;
    bool style_radius_set;
    u64 style_radius;
    u64 style_taskbar_alpha = ALPHA_MAX, style_window_alpha = ALPHA_MAX;
    u64 transparency = TRANSP_SUBTLE;
    u64 style[STYLE_VALUES];
    bool shadow;
    u64 aa_old;
    u64 clock_offset;
    u64 shape_count;
    u64 shape_styled;

    // Loader.
    // The style file as last read (or written by the mode writer) is the
    // settings-file unit's record of it (style_file()).
    char poll_scratch[CONF_CAP]; // the style file as a load or the poll reads it now
    bool hc_at_load;
    bool loaded;
    bool recheck_known;
    std::int64_t recheck_tick;
    bool flaky_read;
    // Why the mode writer last could not keep the mode, as told on standard
    // error (null after a write that succeeded).
    const char* unsaved_told;
    int flaky;
    char path[PATH_CAP];

    // The mode the user chose whose save other writers kept from the style
    // file (NO_MODE: none): the theme shows it, and the poll saves it again
    // at its turns until the file holds it or a refusal ends it.
    u64 mode_pending = NO_MODE;
    bool mode_kept_new = false; // the mode pending was kept, not tried yet

    // The test helpers' buffer (conf_read, conf_write).
    char conf[CONF_CAP];
};
extern State g;

// ---- shared tables -----------------------------------------------------------

// Metrics: shape-file key, default, lower and upper cap.
struct MetricDef {
    const char* key;
    u64 def, lo, hi;
};
extern const MetricDef METRIC_DEF[METRICS];

// ---- shared helpers ----------------------------------------------------------

std::size_t cstr_len(const char* s);
// The key has exactly the name's bytes.
bool key_is(const char* key, std::size_t n, const char* name);
inline u64 channel(u64 c, int shift) {
    return (c >> shift) & 0xFF;
}

// colours
void default_ramp();
u64 shade_of(u64 number); // a shade by its number (50, 900, ...)

// slots and metrics
void default_metrics();
u64 ui_scale();

// files
bool plain_name(const char* s);
const char* join_path(const char* a, const char* b);
std::size_t read_theme_conf(char* buf);
std::size_t read_theme_conf_retry();
// The style file's handle in the settings-file unit, whose record of its
// text is the one the theme last read (setfile::seen), compared by the poll.
int style_file();

// loading
std::int64_t clock_field(std::uint64_t f);

} // namespace theme::detail
