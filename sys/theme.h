// The system theme: the colours and sizes every painter of the process
// reads. Theme files under /etc (the style file /etc/theme.conf, a colour
// scheme, a shape file, colour overrides and the clock offset) give a few
// inputs; from them the module derives readable colours (WCAG contrast,
// integer maths) into 41 colour slots, keeps 36 metrics, follows light,
// dark or automatic mode by time of day, and notices when the style file
// or the system's high-contrast flag changes. It also writes the style
// file's mode line when the user switches the mode.
//
// Use: screen::init loads it (load_default). Painters read colour(slot),
// metric(index) and the derived sizes; a paint pass brackets its reads with
// palette_use_begin() and palette_use_end(), so a reload in between does
// not change colours halfway, and repaints when the end reports a change.
// The frame loop calls poll(); when it answers true, what was drawn from
// the theme is out of date. The quick settings switch the running mode with
// set_scheme(mode) and keep it with keep_mode(mode); the program saves it
// with save_pending() at its turns and save_last() as it ends.
//
// Colours are 0xRRGGBB in 64-bit words. Contrast ratios are times 100
// (450 = 4.5:1); linear light and luminance are 8.24 fixed point.
#pragma once
#include <cstddef>
#include <cstdint>

namespace theme {

using u64 = std::uint64_t;

// ---- sizes and named indices -------------------------------------------

inline constexpr int SLOTS = 41;
inline constexpr int TOKENS = 27;
inline constexpr int ALIASES = 18;
inline constexpr int METRICS = 36;
inline constexpr int SHADES = 13;
inline constexpr int RAMPS = 4;
inline constexpr int RAMP_STEPS = 9;
inline constexpr int NO_STEP = RAMP_STEPS;      // ramp_step past either end of a ramp
inline constexpr u64 NONE = 0xFFFFFFFFu;        // what a value parser gives for bad input
inline constexpr u64 ACCENT_BLACK = 0x1000000u; // accent override "black" (0 means none)
inline constexpr int NAME_CAP = 32;             // every name setting holds 31 bytes and a NUL
inline constexpr std::size_t CONF_CAP = 4096;   // file buffers hold at most CONF_CAP - 1 bytes

enum ThemeMode : u64 { MODE_LIGHT = 0, MODE_DARK = 1, MODE_AUTO = 2 };
// No mode: none is waiting to be saved.
inline constexpr u64 NO_MODE = MODE_AUTO + 1;
enum TransparencyMode : u64 { TRANSP_OFF = 0, TRANSP_SUBTLE = 1, TRANSP_STRONG = 2 };
enum ThemeFileType : int {
    FILE_SCHEME = 0,
    FILE_STYLE = 1,
    FILE_OVERRIDES = 2,
    FILE_CLOCK = 3,
    FILE_SHAPE = 4
};

// Surface tokens.
enum SurfaceToken : int {
    T_SURFACE,
    T_SURFACE_RAISED,
    T_SURFACE_SUNKEN,
    T_SURFACE_HOVER,
    T_SURFACE_PRESSED,
    T_TEXT_PRIMARY,
    T_TEXT_SECONDARY,
    T_TEXT_DISABLED,
    T_BORDER,
    T_BORDER_STRONG,
    T_BORDER_FOCUS,
    T_ACCENT,
    T_ACCENT_HOVER,
    T_ACCENT_PRESSED,
    T_ACCENT_DISABLED,
    T_ON_ACCENT,
    T_SELECTION,
    T_ON_SELECTION,
    T_OVERLAY,
    T_DANGER,
    T_WARNING,
    T_SUCCESS,
    T_SHADOW,
    T_CONTROL,
    T_CONTROL_HOVER,
    T_CONTROL_PRESSED,
    T_FIELD
};

// Colour slots.
enum ColourSlot : int {
    WINDOW_BG,
    WINDOW_TEXT,
    TEXT_MUTED,
    PANEL_BG,
    BUTTON_FACE,
    BUTTON_HOVER,
    BUTTON_PRESSED,
    BORDER,
    SELECT_BG,
    SELECT_TEXT,
    FOCUS_RING,
    INPUT_BG,
    HEADER_BG,
    SCROLL_TRACK,
    SCROLL_THUMB,
    ACCENT,
    DIALOG_BG,
    MENU_BG,
    TITLEBAR_BG,
    TITLEBAR_TEXT,
    TITLEBAR_OFF_BG,
    TITLEBAR_OFF_TEXT,
    WINDOW_FRAME,
    TASKBAR_BG,
    TASKBAR_TEXT,
    TASKBAR_ACTIVE,
    DESKTOP_TOP,
    DESKTOP_BOTTOM,
    BUTTON_TEXT,
    BUTTON_DISABLED_TEXT,
    INPUT_TEXT,
    INPUT_BORDER,
    LIST_BG,
    MENU_TEXT,
    SHADOW,
    DANGER,
    WARNING,
    SUCCESS,
    ON_ACCENT,
    ACCENT_HOVER,
    ACCENT_PRESSED
};

// Metrics.
enum ThemeMetric : int {
    M_RADIUS_WINDOW,
    M_RADIUS_PANEL,
    M_RADIUS_BUTTON,
    M_RADIUS_INPUT,
    M_BORDER,
    M_PAD_X,
    M_PAD_Y,
    M_GAP,
    M_ROW,
    M_CTRL_H,
    M_SHADOW,
    M_SHADOW_R,
    M_DIVIDER,
    M_FOCUS,
    M_SPACING_XS,
    M_SPACING_S,
    M_SPACING_M,
    M_SPACING_L,
    M_GRAD,
    M_TONE,
    M_SHADOW_OFF,
    M_SHADOW_OFF_R,
    M_CAPTION,
    M_FONT,
    M_MOTION,
    M_LIFT,
    M_TILT,
    M_SWING,
    M_BLUR,
    M_BLUR_TINT,
    M_BLUR_NOISE,
    M_TASKBAR_ALPHA,
    M_WINDOW_ALPHA,
    M_TITLE_BAR,
    M_CAP_W,
    M_FRAME
};

// The style file's decoration values, stored as value + 1 (0 = not given).
enum StyleValue : int { S_LIFT, S_TILT, S_SWING, S_BLUR, S_BLUR_TINT, S_BLUR_NOISE, STYLE_VALUES };

// The four ramps: the accent's and the three status colours'.
enum Ramp : int { RAMP_ACCENT = 0, RAMP_DANGER = 1, RAMP_WARNING = 2, RAMP_SUCCESS = 3 };

// Text roles of font_px and line_px; any other role is the body size.
enum TextRole : int { TEXT_SMALL = 0, TEXT_BODY = 1, TEXT_LARGE = 3, TEXT_LARGER = 4 };

// ---- colour maths and palette derivation --------------------------------

u64 fx_mul(u64 a, u64 b);
u64 fx_root5(u64 a);
u64 srgb_to_linear(u64 channel);
u64 luminance(u64 colour);
u64 contrast_ratio(u64 a, u64 b);
u64 colour_mix(u64 a, u64 b, u64 percent);
void accent_ramp(int ramp, u64 base);
u64 ramp_entry(int ramp, int step);
u64 best_of_three(u64 background);
// Sets the text colour, hover fill and pressed fill of a fill colour.
void fill_states(u64 fill);
u64 fill_text();
u64 fill_hover();
u64 fill_pressed();
void neutral_tokens(bool dark);
int ramp_step(int base, bool darker_first, int distance, bool opposite);
u64 status_colour(int ramp, int base, bool darker_first, u64 minimum);
void derive_palette(bool dark);

// Scheme inputs (reset by default_ramp, changed by scheme files).
u64 neutral_shade(int index);
u64 scheme_accent();
bool contrast_flag();

// ---- colour slots, tokens and metrics -----------------------------------

u64 colour(int slot);
u64 scheme_colour(int slot);
u64 token(int token);
u64 palette_use_begin();
bool palette_use_end();
bool dark_active();
u64 best_text_colour(u64 background);
u64 text_on_select();
int slot_of_name(const char* key, std::size_t n);
const char* slot_name(int slot);   // null above 40
const char* token_name(int token); // null above 26
void slot_token_map();
void build_active_table();
u64 generation();

u64 metric(int index);
u64 metric_stored(int index); // the stored value, never scaled; 0 above 35
bool metric_is_pixel(int index);
u64 spacing(int step);
u64 radius();
u64 radius_for_size(u64 w, u64 h);
u64 aa_old();
u64 taskbar_alpha();
u64 by_transparency(u64 strong, u64 subtle);
u64 taskbar_opacity();
u64 window_opacity();
u64 blur_by_mode(u64 value);
u64 blur_tint_by_mode(u64 value);
u64 blur_noise_by_mode(u64 value);
u64 subtle_level();
// The style file's blur when given, else the raw blur metric.
u64 blur_value();
u64 blur_radius(); // blur_value()
u64 shadow_gate(u64 value);
bool shadow_on();
u64 transparency();
u64 style_stored(int which); // value + 1, or 0 when not given
u64 font_base_px();
u64 font_px(int role);
u64 line_px(int role);
u64 grid_px();
u64 round_to_grid(u64 v);
u64 ceil_to_grid(u64 v);
u64 shadow_strength(int level);
u64 shadow_radius(int level);
u64 motion_ms(int kind);
u64 min(u64 a, u64 b);
const char* shape_name();
const char* shape_title();
// The bar's name for the shape title, which its trace prints.
inline const char* scheme_name() {
    return shape_title();
}
u64 shape_key_count();
u64 shape_styled();
u64 hash();

// The UI scale that scaled metrics are multiplied by. The screen module
// may install its own query (null restores the default, which asks the
// system once and keeps the answer).
using UiScaleFn = u64 (*)();
void set_ui_scale_source(UiScaleFn fn);

// ---- theme files --------------------------------------------------------

u64 apply_conf_text(const char* text, std::size_t n, int type);
bool apply_scheme_key(const char* key, std::size_t kn, const char* val, std::size_t vn);
bool apply_style_key(const char* key, std::size_t kn, const char* val, std::size_t vn);
bool apply_shape_key(const char* key, std::size_t kn, const char* val, std::size_t vn);
u64 hex_digit(unsigned char b);
u64 parse_hex_rgb(const char* s, std::size_t n);
u64 parse_decimal(const char* s, std::size_t n);
u64 parse_hhmm(const char* s, std::size_t n);
int shade_index(u64 shade);
void copy_name(char* dst, const char* s, std::size_t n, std::size_t size);
u64 clamp_alpha(u64 v);
void apply_style_metrics();

// Settings the style and clock files write; the scheme files named by the
// style file (empty when not set).
u64 mode();
const char* scheme_file();
const char* dark_scheme_file();
u64 accent_override();
u64 light_start();
u64 dark_start();
u64 clock_offset();

// ---- loading, mode and polling -----------------------------------------

u64 load(bool reload);
// Called by the screen set-up.
u64 load_default();
bool poll();
void set_scheme(u64 mode);
u64 load_overrides(const char* path);
void palette_rebuild();
bool dark_wanted();
bool auto_is_dark();
// 0..1439, or NO_MINUTE when the clock cannot be read.
inline constexpr u64 MINUTES_PER_DAY = 1440;
inline constexpr u64 NO_MINUTE = MINUTES_PER_DAY + 1;
u64 minute_of_day();
void load_time_conf();
u64 read_conf(const char* path, int type);
bool loaded();

// ---- the mode writer ----------------------------------------------------

// Replaces every "mode=" line of /etc/theme.conf (or appends one) with the
// word of the mode; true when the file holds it. A save other writers kept
// from the file (or from their turn) is pending: the theme keeps showing
// the mode, and save_pending saves it again until the file holds it or a
// refusal ends it (said once on standard error, in the refusal's words).
// A mode another program puts in the file after the user's choice is the
// later choice (setfile::choose): it stays, and the theme loads it.
bool conf_set_mode(u64 mode);
// The user's choice of mode, shown now (set_scheme) and saved by the next
// save_pending: a program calls that after the paint that shows the
// choice, so that no save (a slow disk, another program's turn) comes
// between the click and the screen.
void keep_mode(u64 mode);
// At a program's turn, after its paint: saves a mode kept since the last
// call at once, and a pending one again every setfile::RETRY_MS. True
// while a mode still waits.
bool save_pending();
// As the program ends: a mode still waiting gets its last try
// (setfile::last_try), named on standard error when it cannot go in. True
// when nothing is left unsaved.
bool save_last();
// The mode waiting to be saved, or NO_MODE.
u64 mode_pending();

// Test helpers around the module's own buffer of CONF_CAP bytes, which no
// writer of the system uses: the mode writer makes its text in the
// settings-file unit.
char* conf_buffer();
// Reads at most CONF_CAP - 1 bytes of the file into the buffer, a NUL
// after them: the byte count, or a negative error, so that a missing file
// (E_NOENT) is told apart from one that cannot be read.
long conf_read(const char* path);
// The same, telling in *more whether the file holds more than was read
// (files::read_head).
long conf_read_head(const char* path, bool* more);
// Puts the first n bytes of the buffer (n cut to CONF_CAP - 1) in the file
// with files::replace, which renames a new file over the old one or, where
// that could not keep the old one's owner, group, ACL or other names,
// writes it in place; true when the replace succeeded.
bool conf_write(const char* path, std::size_t n);

} // namespace theme
