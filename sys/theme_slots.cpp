// The theme's vocabulary for painters: colour slots and their names, the
// two-bank active colour table, the metrics with their scaling, the sizes
// derived from them, and the change hash.
#include <initializer_list>

#include "runtime/kcall.h"
#include "sys/theme.h"
#include "sys/theme_internal.h"

namespace theme {
namespace detail {

// Radii, sizes and alphas: the shape-file key, the default and the caps.
// The two alphas (31, 32) come from the style file and have no shape key.
const MetricDef METRIC_DEF[METRICS] = {
    {"radius_window", 0, 0, 24}, {"radius_panel", 0, 0, 24}, {"radius_button", 0, 0, 24},
    {"radius_input", 0, 0, 24},  {"border", 1, 0, 4},        {"pad_x", 12, 0, 32},
    {"pad_y", 4, 0, 32},         {"gap", 8, 0, 32},          {"row", 20, 0, 48},
    {"ctrl_h", 26, 0, 48},       {"shadow", 0, 0, 100},      {"shadow_r", 0, 0, 16},
    {"divider", 100, 0, 100},    {"focus", 1, 0, 4},         {"spacing_xs", 2, 0, 64},
    {"spacing_s", 6, 0, 64},     {"spacing_m", 10, 0, 64},   {"spacing_l", 12, 0, 64},
    {"grad", 0, 0, 24},          {"tone", 100, 0, 100},      {"shadow_off", 0, 0, 100},
    {"shadow_off_r", 0, 0, 16},  {"caption", 0, 0, 1},       {"font", 15, 10, 32},
    {"motion", 0, 0, 400},       {"lift", 0, 0, 120},        {"tilt", 0, 0, 100},
    {"swing", 0, 0, 100},        {"blur", 0, 0, 16},         {"blur_tint", 0, 0, 100},
    {"blur_noise", 0, 0, 16},    {nullptr, 100, 20, 100},    {nullptr, 100, 20, 100},
    {"title_bar", 0, 0, 64},     {"cap_w", 0, 0, 120},       {"frame", 0, 0, 4}};

void default_metrics() {
    for (int i = 0; i < METRICS; ++i)
        g.metric[i] = METRIC_DEF[i].def;
    g.shape_styled = 0;
}

// Until the screen module installs its query, the theme asks the system
// itself, by the same rule: read once, 1 unless the answer is 1..4.
u64 ui_scale() {
    if (g.ui_scale) {
        u64 s = g.ui_scale();
        return s == 0 ? 1 : s;
    }
    if (g.system_scale == 0) {
        std::int64_t r = kcall::call(SYS_DISPLAY_INPUT, DISPLAY_UI_SCALE);
        g.system_scale = r >= 1 && u64(r) <= UI_SCALE_MAX ? u64(r) : 1;
    }
    return g.system_scale;
}

} // namespace detail

using namespace detail;

namespace {

constexpr int SLOT_TOKEN[SLOTS] = {
    T_SURFACE,        T_TEXT_PRIMARY,    T_TEXT_SECONDARY, T_SURFACE_RAISED, T_CONTROL,
    T_CONTROL_HOVER,  T_CONTROL_PRESSED, T_BORDER,         T_SELECTION,      T_ON_SELECTION,
    T_BORDER_FOCUS,   T_FIELD,           T_SURFACE_HOVER,  T_SURFACE_SUNKEN, T_BORDER_STRONG,
    T_ACCENT,         T_OVERLAY,         T_OVERLAY,        T_ACCENT,         T_ON_ACCENT,
    T_SURFACE_RAISED, T_TEXT_SECONDARY,  T_BORDER_STRONG,  T_SURFACE_RAISED, T_TEXT_PRIMARY,
    T_ACCENT,         T_SURFACE_SUNKEN,  T_SURFACE,        T_TEXT_PRIMARY,   T_TEXT_DISABLED,
    T_TEXT_PRIMARY,   T_BORDER_STRONG,   T_FIELD,          T_TEXT_PRIMARY,   T_SHADOW,
    T_DANGER,         T_WARNING,         T_SUCCESS,        T_ON_ACCENT,      T_ACCENT_HOVER,
    T_ACCENT_PRESSED};

// Name runs: NUL-separated, in index order, indexed once on first use.
constexpr char SLOT_NAMES[] =
    "window-bg\0window-text\0text-muted\0panel-bg\0button-face\0button-hover\0button-pressed\0border\0"
    "select-bg\0select-text\0focus-ring\0input-bg\0header-bg\0scroll-track\0scroll-thumb\0accent\0"
    "dialog-bg\0menu-bg\0titlebar-bg\0titlebar-text\0titlebar-off-bg\0titlebar-off-text\0window-frame\0"
    "taskbar-bg\0taskbar-text\0taskbar-active\0desktop-top\0desktop-bottom\0button-text\0"
    "button-disabled-text\0input-text\0input-border\0list-bg\0menu-text\0shadow\0danger\0warning\0"
    "success\0on-accent\0accent-hover\0accent-pressed";
constexpr char TOKEN_NAMES[] =
    "surface\0surface-raised\0surface-sunken\0surface-hover\0surface-pressed\0text-primary\0"
    "text-secondary\0text-disabled\0border\0border-strong\0border-focus\0accent\0accent-hover\0"
    "accent-pressed\0accent-disabled\0on-accent\0selection\0on-selection\0overlay\0danger\0warning\0"
    "success\0shadow\0control\0control-hover\0control-pressed\0field";
// Alias k names slot k.
constexpr char ALIAS_NAMES[] =
    "bg\0fg\0dim\0panel\0btn\0btnhi\0btndn\0line\0sel\0selfg\0focus\0entry\0head\0scroll\0thumb\0accent\0"
    "dlg\0menu";

// Spacing steps xs, s, m and l are four metrics in a row.
constexpr int SPACING_STEPS = 4;

// The subtle transparency mode's fixed look, whatever the files say: the
// bar 82 percent opaque over a 12-pixel blur tinted 58 percent, windows
// opaque, no noise; and 28 is the level it publishes to the decorations.
constexpr u64 OPAQUE = 100;
constexpr u64 SUBTLE_TASKBAR_OPACITY = 82, SUBTLE_WINDOW_OPACITY = OPAQUE;
constexpr u64 SUBTLE_BLUR = 12, SUBTLE_BLUR_TINT = 58, SUBTLE_LEVEL = 28;

// Text sizes: the body size when the shape gives none; small text is 3
// pixels smaller unless the body is 13 pixels or less already; the large
// and larger roles add 3 and 9 pixels (each times the UI scale).
constexpr u64 DEFAULT_FONT_PX = 15;
constexpr u64 SMALL_STEP_PX = 3, SMALL_FLOOR_PX = 13;
constexpr u64 LARGE_STEP_PX = 3, LARGER_STEP_PX = 9;
// Line height is four thirds of the font size, on the layout grid, whose
// step is 4 pixels (times the UI scale).
constexpr u64 LINE_NUM = 4, LINE_DEN = 3;
constexpr u64 GRID_PX = 4;

// The change hash: 64-bit FNV-1a steps over whole words from this seed.
constexpr u64 HASH_SEED = 0x14650FB0739D0383ull;
constexpr u64 HASH_PRIME = 0x100000001B3ull; // the 64-bit FNV prime

void split_names(const char* run, const char** table, int count) {
    for (int i = 0; i < count; ++i) {
        table[i] = run;
        while (*run)
            ++run;
        ++run;
    }
}

void names_init() {
    if (g.names_ready) return;
    split_names(SLOT_NAMES, g.slot_names, SLOTS);
    split_names(TOKEN_NAMES, g.token_names, TOKENS);
    split_names(ALIAS_NAMES, g.alias_names, ALIASES);
    g.names_ready = true;
}

} // namespace

// ---- colour slots and the active table -------------------------------------

u64 colour(int slot) {
    return slot >= 0 && slot < SLOTS ? g.bank[g.read_bank][slot] : 0;
}
u64 scheme_colour(int slot) {
    return slot >= 0 && slot < SLOTS ? g.bank[g.newest][slot] : 0;
}
u64 token(int t) {
    return t >= 0 && t < TOKENS ? g.token[t] : 0;
}

u64 palette_use_begin() {
    g.pinned = true;
    g.read_bank = g.newest;
    g.pin_generation = g.generation;
    return g.generation;
}

bool palette_use_end() {
    g.pinned = false;
    g.read_bank = g.newest;
    return g.generation != g.pin_generation;
}

bool dark_active() {
    return g.dark;
}
u64 best_text_colour(u64 bg) {
    return best_of_three(bg);
}

u64 text_on_select() {
    u64 bg = colour(SELECT_BG), fg = colour(SELECT_TEXT);
    if (contrast_ratio(fg, bg) >= TEXT_MIN) return fg;
    return contrast_ratio(0xFFFFFF, bg) >= contrast_ratio(0x000000, bg) ? 0xFFFFFF : 0x000000;
}

int slot_of_name(const char* key, std::size_t n) {
    names_init();
    if (!key) return SLOTS;
    for (int i = 0; i < SLOTS; ++i)
        if (key_is(key, n, g.slot_names[i])) return i;
    for (int i = 0; i < ALIASES; ++i)
        if (key_is(key, n, g.alias_names[i])) return i;
    return SLOTS;
}

const char* slot_name(int slot) {
    names_init();
    return slot >= 0 && slot < SLOTS ? g.slot_names[slot] : nullptr;
}

const char* token_name(int t) {
    names_init();
    return t >= 0 && t < TOKENS ? g.token_names[t] : nullptr;
}

void slot_token_map() {
    for (int i = 0; i < SLOTS; ++i)
        g.slot_token[i] = SLOT_TOKEN[i];
}

void build_active_table() {
    // Never write the bank a paint pass has pinned: a second rebuild inside
    // one pass overwrites the unpinned bank again.
    int bank = g.pinned ? 1 - g.read_bank : 1 - g.newest;
    for (int i = 0; i < SLOTS; ++i)
        g.bank[bank][i] = g.override_set[i] ? g.override_colour[i] : g.token[g.slot_token[i]];
    g.newest = bank;
    ++g.generation;
    if (!g.pinned) g.read_bank = bank;
}

u64 generation() {
    return g.generation;
}

// ---- metrics and derived sizes ---------------------------------------------

bool metric_is_pixel(int i) {
    switch (i) {
    case M_SHADOW:
    case M_DIVIDER:
    case M_GRAD:
    case M_TONE:
    case M_SHADOW_OFF:
    case M_BLUR:
    case M_TASKBAR_ALPHA:
    case M_WINDOW_ALPHA:
        return false;
    default:
        return true;
    }
}

u64 metric_stored(int i) {
    return i >= 0 && i < METRICS ? g.metric[i] : 0;
}

u64 metric(int i) {
    if (i < 0 || i >= METRICS) return 0;
    u64 v = g.metric[i];
    if (v == 0 || !metric_is_pixel(i)) return v;
    return v * ui_scale();
}

void set_ui_scale_source(UiScaleFn fn) {
    g.ui_scale = fn;
}

u64 spacing(int step) {
    return step >= 0 && step < SPACING_STEPS ? metric(M_SPACING_XS + step) : 0;
}
u64 radius() {
    return min(g.metric[M_RADIUS_WINDOW], RADIUS_MAX);
}

u64 radius_for_size(u64 w, u64 h) {
    u64 r = radius();
    if (2 * r > w) r = w / 2;
    if (2 * r > h) r = h / 2;
    return r;
}

u64 aa_old() {
    return g.aa_old;
}
u64 taskbar_alpha() {
    return g.metric[M_TASKBAR_ALPHA];
}

u64 by_transparency(u64 strong, u64 subtle) {
    if (g.transparency == TRANSP_OFF) return OPAQUE;
    return g.transparency == TRANSP_SUBTLE ? subtle : strong;
}

u64 taskbar_opacity() {
    return by_transparency(g.metric[M_TASKBAR_ALPHA], SUBTLE_TASKBAR_OPACITY);
}
u64 window_opacity() {
    return by_transparency(g.metric[M_WINDOW_ALPHA], SUBTLE_WINDOW_OPACITY);
}
u64 blur_by_mode(u64 v) {
    return g.transparency == TRANSP_OFF ? 0 : g.transparency == TRANSP_SUBTLE ? SUBTLE_BLUR : v;
}
u64 blur_tint_by_mode(u64 v) {
    return g.transparency == TRANSP_OFF ? 0 : g.transparency == TRANSP_SUBTLE ? SUBTLE_BLUR_TINT : v;
}
u64 blur_noise_by_mode(u64 v) {
    return g.transparency == TRANSP_STRONG ? v : 0;
}
u64 subtle_level() {
    return g.transparency == TRANSP_SUBTLE ? SUBTLE_LEVEL : 0;
}
u64 blur_value() {
    return g.style[S_BLUR] ? g.style[S_BLUR] - 1 : g.metric[M_BLUR];
}
u64 blur_radius() {
    return blur_value();
}
u64 shadow_gate(u64 v) {
    return g.shadow ? v : 0;
}
bool shadow_on() {
    return g.shadow;
}
u64 transparency() {
    return g.transparency;
}
u64 style_stored(int which) {
    return which >= 0 && which < STYLE_VALUES ? g.style[which] : 0;
}

u64 font_base_px() {
    u64 s = ui_scale();
    return (g.metric[M_FONT] ? g.metric[M_FONT] : DEFAULT_FONT_PX) * s;
}

u64 font_px(int role) {
    u64 b = font_base_px(), s = ui_scale();
    switch (role) {
    case TEXT_SMALL:
        return b > SMALL_FLOOR_PX * s ? b - SMALL_STEP_PX * s : b;
    case TEXT_LARGE:
        return b + LARGE_STEP_PX * s;
    case TEXT_LARGER:
        return b + LARGER_STEP_PX * s;
    default:
        return b;
    }
}

u64 line_px(int role) {
    return ceil_to_grid(font_px(role) * LINE_NUM / LINE_DEN);
}
u64 grid_px() {
    return GRID_PX * ui_scale();
}

u64 round_to_grid(u64 v) {
    u64 step = grid_px();
    return step ? step * ((v + step / 2) / step) : v;
}

u64 ceil_to_grid(u64 v) {
    u64 step = grid_px();
    return step ? step * ((v + step - 1) / step) : v;
}

// Shadow levels 1 and 2 are a half and three quarters of the full shadow;
// level 0 has none and every higher level the whole.
u64 shadow_strength(int level) {
    u64 v = g.metric[M_SHADOW];
    if (v == 0 || level == 0) return 0;
    if (level == 1) return v / 2;
    if (level == 2) return 3 * v / 4;
    return v;
}

u64 shadow_radius(int level) {
    u64 v = metric(M_SHADOW_R);
    if (v == 0 || level == 0) return 0;
    if (level == 1) return v / 2 > 1 ? v / 2 : 1;
    if (level == 2) return 3 * v / 4 > 1 ? 3 * v / 4 : 1;
    return v;
}

// Motion kind 0 is quicker (three quarters), kind 2 slower (five quarters)
// than the shape's duration, which every other kind takes as it is.
u64 motion_ms(int kind) {
    u64 m = g.metric[M_MOTION];
    if (m == 0) return 0;
    if (kind == 0) return 3 * m / 4;
    if (kind == 2) return 5 * m / 4;
    return m;
}

u64 min(u64 a, u64 b) {
    return a < b ? a : b;
}
const char* shape_name() {
    return g.shape;
}
const char* shape_title() {
    return g.shape_title;
}
u64 shape_key_count() {
    return g.shape_count;
}
u64 shape_styled() {
    return g.shape_styled;
}

u64 hash() {
    u64 h = HASH_SEED;
    auto step = [&](u64 w) { h = (h ^ w) * HASH_PRIME; };
    for (int i = 0; i < SLOTS; ++i)
        step(g.bank[g.newest][i]);
    for (int i : {M_RADIUS_WINDOW, M_TASKBAR_ALPHA, M_WINDOW_ALPHA, M_BLUR})
        step(g.metric[i]);
    step(g.transparency);
    return h;
}

} // namespace theme
