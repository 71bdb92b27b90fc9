#include "sys/theme.h"

#include <initializer_list>

#include "abi/calls.h"
#include "abi/display.h"
#include "runtime/files.h"
#include "runtime/kcall.h"
#include "runtime/lx.h"
#include "runtime/rt.h"
#include "sys/sys.h"

namespace theme {
namespace {

// ---- module state -------------------------------------------------------

// Scheme inputs; back to their defaults at every load.
u64 g_shade[SHADES];
u64 g_accent, g_danger, g_warning, g_success;
bool g_contrast;
u64 g_scheme_mode;  // the scheme's own mode: 0 light, 1 dark

// Derived state, rewritten by every rebuild.
u64 g_ramp[RAMPS][RAMP_STEPS];
u64 g_token[TOKENS];
u64 g_fill_text, g_fill_hover, g_fill_pressed;
bool g_dark;

// Slots: which token fills each, and the per-slot overrides.
int g_slot_token[SLOTS];
u64 g_override[SLOTS];
bool g_override_set[SLOTS];

// The active colour table: two banks so that a paint pass can keep reading
// one generation while a reload builds the next.
u64 g_bank[2][SLOTS];
int g_newest;
int g_read_bank;
u64 g_generation;
bool g_pinned;
u64 g_pin_generation;

u64 g_metric[METRICS];
UiScaleFn g_ui_scale;

// Settings of the style, shape and clock files.
char g_scheme[NAME_CAP], g_dark_scheme[NAME_CAP], g_shape[NAME_CAP], g_shape_title[NAME_CAP];
u64 g_mode = MODE_AUTO;
u64 g_accent_override;
u64 g_light_start = 420, g_dark_start = 1140;
bool g_style_radius_set;
u64 g_style_radius;
u64 g_style_taskbar_alpha = 100, g_style_window_alpha = 100;
u64 g_transparency = TRANSP_SUBTLE;
u64 g_style[STYLE_VALUES];
bool g_shadow;
u64 g_aa_old;
u64 g_clock_offset;
u64 g_shape_count;
u64 g_shape_styled;

// Loader state.
char g_copy[CONF_CAP];  // the style file as last read, compared by the poll
std::size_t g_copy_len;
bool g_hc_at_load;
bool g_loaded;
bool g_recheck_known;
std::int64_t g_recheck_tick;
bool g_flaky_read;
int g_flaky;
char g_path[64];

// Mode writer buffers.
char g_conf[CONF_CAP];
char g_conf_scratch[CONF_CAP];

// ---- constant tables ----------------------------------------------------

constexpr u64 DEFAULT_SHADE[SHADES] = {0xFFFFFF, 0xF8FAFC, 0xF1F5F9, 0xE2E8F0, 0xCBD5E1, 0x94A3B8, 0x64748B,
                                       0x475569, 0x334155, 0x1E293B, 0x0F172A, 0x020617, 0x000000};
constexpr u64 SHADE_NUMBER[SHADES] = {0, 50, 100, 200, 300, 400, 500, 600, 700, 800, 900, 950, 1000};

constexpr u64 FX_ONE = 0x1000000;
constexpr u64 FX_0_055 = 922746;
constexpr u64 FX_0_05 = 838860;

constexpr int SLOT_TOKEN[SLOTS] = {
    T_SURFACE,        T_TEXT_PRIMARY,    T_TEXT_SECONDARY, T_SURFACE_RAISED,  T_CONTROL,
    T_CONTROL_HOVER,  T_CONTROL_PRESSED, T_BORDER,         T_SELECTION,       T_ON_SELECTION,
    T_BORDER_FOCUS,   T_FIELD,           T_SURFACE_HOVER,  T_SURFACE_SUNKEN,  T_BORDER_STRONG,
    T_ACCENT,         T_OVERLAY,         T_OVERLAY,        T_ACCENT,          T_ON_ACCENT,
    T_SURFACE_RAISED, T_TEXT_SECONDARY,  T_BORDER_STRONG,  T_SURFACE_RAISED,  T_TEXT_PRIMARY,
    T_ACCENT,         T_SURFACE_SUNKEN,  T_SURFACE,        T_TEXT_PRIMARY,    T_TEXT_DISABLED,
    T_TEXT_PRIMARY,   T_BORDER_STRONG,   T_FIELD,          T_TEXT_PRIMARY,    T_SHADOW,
    T_DANGER,         T_WARNING,         T_SUCCESS,        T_ON_ACCENT,       T_ACCENT_HOVER,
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
constexpr char ALIAS_NAMES[] =
    "bg\0fg\0dim\0panel\0btn\0btnhi\0btndn\0line\0sel\0selfg\0focus\0entry\0head\0scroll\0thumb\0accent\0"
    "dlg\0menu";

const char* g_slot_names[SLOTS];
const char* g_token_names[TOKENS];
const char* g_alias_names[ALIASES];
bool g_names_ready;

void split_names(const char* run, const char** table, int count) {
    for (int i = 0; i < count; ++i) {
        table[i] = run;
        while (*run) ++run;
        ++run;
    }
}

void names_init() {
    if (g_names_ready) return;
    split_names(SLOT_NAMES, g_slot_names, SLOTS);
    split_names(TOKEN_NAMES, g_token_names, TOKENS);
    split_names(ALIAS_NAMES, g_alias_names, ALIASES);
    g_names_ready = true;
}

// Metrics: shape-file key, default, lower and upper cap. Metrics 31 and 32
// come from the style file and have no shape key.
struct MetricDef {
    const char* key;
    u64 def, lo, hi;
};
constexpr MetricDef METRIC_DEF[METRICS] = {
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

// ---- small helpers ------------------------------------------------------

std::size_t cstr_len(const char* s) {
    std::size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// The key has exactly the name's bytes.
bool key_is(const char* key, std::size_t n, const char* name) {
    for (std::size_t i = 0; i < n; ++i)
        if (name[i] == 0 || name[i] != key[i]) return false;
    return name[n] == 0;
}

u64 channel(u64 c, int shift) { return (c >> shift) & 0xFF; }

// Until the screen module installs its query, the theme asks the system
// itself, by the same rule: read once, 1 unless the answer is 1..4.
u64 g_system_scale;
u64 system_ui_scale() {
    if (g_system_scale == 0) {
        std::int64_t r = kcall::call(kabi::SYS_DISPLAY_INPUT, kabi::display::UI_SCALE);
        g_system_scale = r >= 1 && r <= 4 ? u64(r) : 1;
    }
    return g_system_scale;
}

u64 ui_scale() {
    u64 s = g_ui_scale ? g_ui_scale() : system_ui_scale();
    return s == 0 ? 1 : s;
}

// Scheme, dark scheme and shape names become file names under /etc: only
// a plain name may; anything else counts as not set.
bool plain_name(const char* s) {
    if (s[0] == 0 || s[0] == '.') return false;
    for (const char* p = s; *p; ++p)
        if (*p == '/') return false;
    return true;
}

void set_name(char* dst, const char* v, std::size_t n) {
    copy_name(dst, v, n, NAME_CAP);
    if (!plain_name(dst)) dst[0] = 0;
}

// Copies a then b into the path buffer, at most 63 bytes and a NUL.
const char* join_path(const char* a, const char* b) {
    std::size_t o = 0;
    for (const char* s : {a, b})
        for (; *s && o < sizeof g_path - 1; ++s) g_path[o++] = *s;
    g_path[o] = 0;
    return g_path;
}

// The preferred-first order in which a ramp is searched from a base step.
void search_order(int base, bool darker_first, int out[RAMP_STEPS]) {
    int n = 0;
    for (int d = 0; d < RAMP_STEPS && n < RAMP_STEPS; ++d) {
        int a = ramp_step(base, darker_first, d, false);
        if (a != 9 && n < RAMP_STEPS) out[n++] = a;
        int b = ramp_step(base, darker_first, d, true);
        if (b != 9 && n < RAMP_STEPS) out[n++] = b;
    }
}

u64 shade_of(u64 number) { return g_shade[shade_index(number)]; }

void default_ramp() {
    for (int i = 0; i < SHADES; ++i) g_shade[i] = DEFAULT_SHADE[i];
    g_accent = 0x2563EB;
    g_danger = 0xDC2626;
    g_warning = 0xB45309;
    g_success = 0x15803D;
    g_contrast = false;
    g_scheme_mode = MODE_DARK;
}

void default_metrics() {
    for (int i = 0; i < METRICS; ++i) g_metric[i] = METRIC_DEF[i].def;
    g_shape_styled = 0;
}

bool equal_text(const char* v, std::size_t n, const char* word) { return key_is(v, n, word); }

// ---- clock and the style file --------------------------------------------

std::int64_t clock_field(std::uint64_t f) { return kcall::call(kabi::SYS_CLOCK_GET, f); }

bool flaky_check() {
    if (!g_flaky_read) {
        g_flaky_read = true;
        long fd = lx::open("/etc/themeflaky", lx::o_rdonly);
        if (!lx::is_error(fd)) {
            char c = 0;
            if (lx::read(int(fd), &c, 1) == 1 && c >= '0' && c <= '9') g_flaky = c - '0';
            lx::close(int(fd));
        }
    }
    if (g_flaky == 0) return false;
    --g_flaky;
    return true;
}

std::size_t read_theme_conf(char* buf) {
    if (flaky_check()) return 0;
    long fd = lx::open("/etc/theme.conf", lx::o_rdonly);
    if (lx::is_error(fd)) return 0;
    std::size_t held = 0;
    while (held < CONF_CAP - 1) {
        long r = lx::read(int(fd), buf + held, CONF_CAP - 1 - held);
        if (r <= 0) break;
        held += std::size_t(r);
    }
    lx::close(int(fd));
    return held;
}

std::size_t read_theme_conf_retry() {
    std::size_t n = 0;
    for (int i = 0; i < 3; ++i) {
        n = read_theme_conf(g_copy);
        if (n > 0) break;
    }
    g_copy_len = n;
    return n;
}

bool conf_changed() {
    static char scratch[CONF_CAP];
    rt::mem_fill(scratch, 0, sizeof scratch);
    std::size_t n = read_theme_conf(scratch);
    if (n == g_copy_len) {
        bool same = true;
        for (std::size_t i = 0; i < n && same; ++i) same = scratch[i] == g_copy[i];
        if (same) return false;
    }
    rt::mem_move(g_copy, scratch, n);
    g_copy_len = n;
    return true;
}

// The style file is compared at most once per 50 ticks (500 ms).
bool recheck_due() {
    std::int64_t now = clock_field(0);
    if (kcall::is_error(now)) return true;
    if (!g_recheck_known || now < g_recheck_tick || now - g_recheck_tick >= 50) {
        g_recheck_known = true;
        g_recheck_tick = now;
        return true;
    }
    return false;
}

} // namespace

// ---- colour maths ---------------------------------------------------------

u64 fx_mul(u64 a, u64 b) { return (a * b) >> 24; }

u64 fx_root5(u64 a) {
    if (a == 0) return 0;
    u64 x = FX_ONE;
    for (int i = 0; i < 60; ++i) {
        u64 q = fx_mul(x, x);
        q = fx_mul(q, q);
        if (q == 0) break;
        u64 next = ((a << 24) / q + 4 * x) / 5;
        if (next == x) break;
        x = next;
    }
    return x;
}

u64 srgb_to_linear(u64 k) {
    u64 v = k * FX_ONE / 255;
    if (k <= 10) return v * 10000 / 129200;
    u64 t = (v + FX_0_055) * 1000 / 1055;
    u64 t2 = fx_mul(t, t);
    return fx_mul(t2, fx_root5(t2));  // t to the power 2.4
}

u64 luminance(u64 c) {
    return (2126 * srgb_to_linear(channel(c, 16)) + 7152 * srgb_to_linear(channel(c, 8)) +
            722 * srgb_to_linear(channel(c, 0))) /
           10000;
}

u64 contrast_ratio(u64 a, u64 b) {
    u64 la = luminance(a), lb = luminance(b);
    u64 hi = la > lb ? la : lb, lo = la > lb ? lb : la;
    return (hi + FX_0_05) * 100 / (lo + FX_0_05);
}

u64 colour_mix(u64 a, u64 b, u64 p) {
    if (p > 100) p = 100;
    u64 out = 0;
    for (int shift : {16, 8, 0}) {
        u64 v = (channel(a, shift) * (100 - p) + channel(b, shift) * p) / 100;
        out |= (v & 0xFF) << shift;
    }
    return out;
}

void accent_ramp(int ramp, u64 base) {
    if (ramp < 0 || ramp >= RAMPS) return;
    static constexpr u64 TO_WHITE[5] = {88, 76, 60, 38, 18};
    static constexpr u64 TO_BLACK[3] = {16, 33, 50};
    for (int i = 0; i < 5; ++i) g_ramp[ramp][i] = colour_mix(base, 0xFFFFFF, TO_WHITE[i]);
    g_ramp[ramp][5] = base & 0xFFFFFF;
    for (int i = 0; i < 3; ++i) g_ramp[ramp][6 + i] = colour_mix(base, 0x000000, TO_BLACK[i]);
}

u64 ramp_entry(int ramp, int step) {
    if (ramp < 0 || ramp >= RAMPS || step < 0 || step >= RAMP_STEPS) return 0;
    return g_ramp[ramp][step];
}

u64 best_of_three(u64 bg) {
    u64 best = g_shade[0], best_c = contrast_ratio(best, bg);
    for (int idx : {12, 10}) {
        u64 c = contrast_ratio(g_shade[idx], bg);
        if (c > best_c) {
            best = g_shade[idx];
            best_c = c;
        }
    }
    return best;
}

void fill_states(u64 f) {
    g_fill_text = best_of_three(f);
    // Hover and pressed move away from the text: darker under light text.
    u64 target = luminance(g_fill_text) > luminance(f) ? 0x000000 : 0xFFFFFF;
    g_fill_hover = colour_mix(f, target, 12);
    g_fill_pressed = colour_mix(f, target, 26);
}

u64 fill_text() { return g_fill_text; }
u64 fill_hover() { return g_fill_hover; }
u64 fill_pressed() { return g_fill_pressed; }

void neutral_tokens(bool dark) {
    // Each entry: shade a, or shade a mixed with p percent of shade b.
    struct E {
        u64 a, b, p;
    };
    struct Row {
        int token;
        E col[4];  // light, dark, light contrast, dark contrast
    };
    static constexpr Row ROWS[] = {
        {T_SURFACE, {{50, 0, 0}, {900, 0, 0}, {0, 0, 0}, {1000, 0, 0}}},
        {T_SURFACE_RAISED, {{0, 0, 0}, {800, 0, 0}, {0, 0, 0}, {1000, 0, 0}}},
        {T_SURFACE_SUNKEN, {{200, 0, 0}, {1000, 0, 0}, {0, 0, 0}, {1000, 0, 0}}},
        {T_SURFACE_HOVER, {{100, 0, 0}, {800, 0, 8}, {100, 0, 0}, {800, 0, 0}}},
        {T_SURFACE_PRESSED, {{200, 0, 0}, {600, 0, 0}, {200, 0, 0}, {700, 0, 0}}},
        {T_TEXT_PRIMARY, {{900, 0, 0}, {50, 0, 0}, {1000, 0, 0}, {0, 0, 0}}},
        {T_TEXT_SECONDARY, {{600, 0, 0}, {300, 0, 0}, {1000, 0, 0}, {0, 0, 0}}},
        {T_TEXT_DISABLED, {{400, 0, 0}, {600, 0, 0}, {500, 0, 0}, {400, 0, 0}}},
        {T_BORDER, {{300, 0, 0}, {700, 0, 0}, {1000, 0, 0}, {0, 0, 0}}},
        {T_BORDER_STRONG, {{500, 0, 0}, {500, 0, 0}, {1000, 0, 0}, {0, 0, 0}}},
        {T_SHADOW, {{950, 0, 0}, {1000, 0, 0}, {1000, 0, 0}, {1000, 0, 0}}},
        {T_CONTROL, {{200, 0, 0}, {700, 0, 0}, {100, 0, 0}, {800, 0, 0}}},
        {T_CONTROL_HOVER, {{200, 900, 6}, {700, 0, 8}, {200, 0, 0}, {700, 0, 0}}},
        {T_CONTROL_PRESSED, {{400, 0, 0}, {500, 0, 0}, {300, 0, 0}, {600, 0, 0}}},
        {T_FIELD, {{100, 0, 0}, {950, 0, 0}, {100, 0, 0}, {800, 0, 0}}},
    };
    int col = (dark ? 1 : 0) + (g_contrast ? 2 : 0);
    for (const Row& r : ROWS) {
        const E& e = r.col[col];
        g_token[r.token] = e.p ? colour_mix(shade_of(e.a), shade_of(e.b), e.p) : shade_of(e.a);
    }
}

int ramp_step(int base, bool darker_first, int distance, bool opposite) {
    if (opposite && distance == 0) return 9;
    if (base < 0 || distance < 0) return 9;
    bool darker = darker_first != opposite;
    if (darker) return base + distance < 9 ? base + distance : 9;
    return distance <= base ? base - distance : 9;
}

u64 status_colour(int ramp, int base, bool darker_first, u64 minimum) {
    if (ramp < 0 || ramp >= RAMPS) return 0;
    u64 surface = g_token[T_SURFACE];
    int order[RAMP_STEPS] = {};
    search_order(base, darker_first, order);
    for (int k : order)
        if (contrast_ratio(g_ramp[ramp][k], surface) >= minimum) return g_ramp[ramp][k];
    int best = 0;
    u64 best_c = contrast_ratio(g_ramp[ramp][0], surface);
    for (int k = 1; k < RAMP_STEPS; ++k) {
        u64 c = contrast_ratio(g_ramp[ramp][k], surface);
        if (c > best_c) {
            best = k;
            best_c = c;
        }
    }
    return g_ramp[ramp][best];
}

void derive_palette(bool dark) {
    const u64 text_min = g_contrast ? 700 : 450;
    const u64 surface_min = g_contrast ? 450 : 300;
    const int base = dark ? 3 : 5;
    const bool darker_first = !dark;
    const u64 surface = g_token[T_SURFACE];

    // The accent: the first ramp step readable under its own text and
    // distinct from the surface, searched outwards from the base step.
    int order[RAMP_STEPS] = {};
    search_order(base, darker_first, order);
    int win = -1;
    for (int k : order) {
        u64 x = g_ramp[0][k];
        fill_states(x);
        if (contrast_ratio(g_fill_text, x) >= text_min && contrast_ratio(x, surface) >= surface_min) {
            win = k;
            break;
        }
    }
    if (win < 0) {
        // None meets both: the best score, the base step when all score 0.
        win = base;
        u64 best = 0;
        for (int k = 0; k < RAMP_STEPS; ++k) {
            u64 x = g_ramp[0][k];
            fill_states(x);
            u64 s1 = 100 * contrast_ratio(g_fill_text, x) / text_min;
            u64 s2 = 100 * contrast_ratio(x, surface) / surface_min;
            u64 score = (s1 < 100 ? s1 : 100) + (s2 < 100 ? s2 : 100);
            if (score > best) {
                best = score;
                win = k;
            }
        }
    }
    u64 x = g_ramp[0][win];
    fill_states(x);
    g_token[T_ACCENT] = x;
    g_token[T_ACCENT_HOVER] = g_fill_hover;
    g_token[T_ACCENT_PRESSED] = g_fill_pressed;
    g_token[T_ACCENT_DISABLED] = colour_mix(x, surface, 65);
    g_token[T_ON_ACCENT] = g_fill_text;

    int focus = 0;
    u64 focus_c = contrast_ratio(g_ramp[0][0], surface);
    for (int k = 1; k < RAMP_STEPS; ++k) {
        u64 c = contrast_ratio(g_ramp[0][k], surface);
        if (c > focus_c) {
            focus = k;
            focus_c = c;
        }
    }
    g_token[T_BORDER_FOCUS] = g_ramp[0][focus];

    if (g_contrast) {
        g_token[T_SELECTION] = x;
        g_token[T_ON_SELECTION] = g_token[T_ON_ACCENT];
    } else {
        g_token[T_SELECTION] = colour_mix(g_token[T_SURFACE_RAISED], x, 22);
        g_token[T_ON_SELECTION] = g_token[T_TEXT_PRIMARY];
    }
    g_token[T_OVERLAY] = g_token[T_SURFACE_RAISED];
    g_token[T_DANGER] = status_colour(1, base, darker_first, text_min);
    g_token[T_WARNING] = status_colour(2, base, darker_first, text_min);
    g_token[T_SUCCESS] = status_colour(3, base, darker_first, text_min);
}

u64 neutral_shade(int index) { return index >= 0 && index < SHADES ? g_shade[index] : 0; }
u64 scheme_accent() { return g_accent; }
bool contrast_flag() { return g_contrast; }

// ---- colour slots and the active table -------------------------------------

u64 colour(int slot) { return slot >= 0 && slot < SLOTS ? g_bank[g_read_bank][slot] : 0; }
u64 scheme_colour(int slot) { return slot >= 0 && slot < SLOTS ? g_bank[g_newest][slot] : 0; }
u64 token(int t) { return t >= 0 && t < TOKENS ? g_token[t] : 0; }

u64 palette_use_begin() {
    g_pinned = true;
    g_read_bank = g_newest;
    g_pin_generation = g_generation;
    return g_generation;
}

bool palette_use_end() {
    g_pinned = false;
    g_read_bank = g_newest;
    return g_generation != g_pin_generation;
}

bool dark_active() { return g_dark; }
u64 best_text_colour(u64 bg) { return best_of_three(bg); }

u64 text_on_select() {
    u64 bg = colour(SELECT_BG), fg = colour(SELECT_TEXT);
    if (contrast_ratio(fg, bg) >= 450) return fg;
    return contrast_ratio(0xFFFFFF, bg) >= contrast_ratio(0x000000, bg) ? 0xFFFFFF : 0x000000;
}

int slot_of_name(const char* key, std::size_t n) {
    names_init();
    if (!key) return SLOTS;
    for (int i = 0; i < SLOTS; ++i)
        if (key_is(key, n, g_slot_names[i])) return i;
    for (int i = 0; i < ALIASES; ++i)
        if (key_is(key, n, g_alias_names[i])) return i;
    return SLOTS;
}

const char* slot_name(int slot) {
    names_init();
    return slot >= 0 && slot < SLOTS ? g_slot_names[slot] : nullptr;
}

const char* token_name(int t) {
    names_init();
    return t >= 0 && t < TOKENS ? g_token_names[t] : nullptr;
}

void slot_token_map() {
    for (int i = 0; i < SLOTS; ++i) g_slot_token[i] = SLOT_TOKEN[i];
}

void build_active_table() {
    // Never write the bank a paint pass has pinned: a second rebuild inside
    // one pass overwrites the unpinned bank again.
    int bank = g_pinned ? 1 - g_read_bank : 1 - g_newest;
    for (int i = 0; i < SLOTS; ++i) g_bank[bank][i] = g_override_set[i] ? g_override[i] : g_token[g_slot_token[i]];
    g_newest = bank;
    ++g_generation;
    if (!g_pinned) g_read_bank = bank;
}

u64 generation() { return g_generation; }

// ---- metrics and derived sizes ---------------------------------------------

bool metric_is_pixel(int i) {
    switch (i) {
    case M_SHADOW: case M_DIVIDER: case M_GRAD: case M_TONE: case M_SHADOW_OFF: case M_BLUR:
    case M_TASKBAR_ALPHA: case M_WINDOW_ALPHA:
        return false;
    default:
        return true;
    }
}

u64 metric_stored(int i) { return i >= 0 && i < METRICS ? g_metric[i] : 0; }

u64 metric(int i) {
    if (i < 0 || i >= METRICS) return 0;
    u64 v = g_metric[i];
    if (v == 0 || !metric_is_pixel(i)) return v;
    return v * ui_scale();
}

void set_ui_scale_source(UiScaleFn fn) { g_ui_scale = fn; }

u64 spacing(int step) { return step >= 0 && step <= 3 ? metric(M_SPACING_XS + step) : 0; }
u64 radius() { return min(g_metric[M_RADIUS_WINDOW], 24); }

u64 radius_for_size(u64 w, u64 h) {
    u64 r = radius();
    if (2 * r > w) r = w / 2;
    if (2 * r > h) r = h / 2;
    return r;
}

u64 aa_old() { return g_aa_old; }
u64 taskbar_alpha() { return g_metric[M_TASKBAR_ALPHA]; }

u64 by_transparency(u64 strong, u64 subtle) {
    if (g_transparency == TRANSP_OFF) return 100;
    return g_transparency == TRANSP_SUBTLE ? subtle : strong;
}

u64 taskbar_opacity() { return by_transparency(g_metric[M_TASKBAR_ALPHA], 82); }
u64 window_opacity() { return by_transparency(g_metric[M_WINDOW_ALPHA], 100); }
u64 blur_by_mode(u64 v) { return g_transparency == TRANSP_OFF ? 0 : g_transparency == TRANSP_SUBTLE ? 12 : v; }
u64 blur_tint_by_mode(u64 v) { return g_transparency == TRANSP_OFF ? 0 : g_transparency == TRANSP_SUBTLE ? 58 : v; }
u64 blur_noise_by_mode(u64 v) { return g_transparency == TRANSP_STRONG ? v : 0; }
u64 subtle_level() { return g_transparency == TRANSP_SUBTLE ? 28 : 0; }
u64 blur_radius() { return g_style[S_BLUR] ? g_style[S_BLUR] - 1 : g_metric[M_BLUR]; }
u64 shadow_gate(u64 v) { return g_shadow ? v : 0; }
bool shadow_on() { return g_shadow; }
u64 transparency() { return g_transparency; }
u64 style_stored(int which) { return which >= 0 && which < STYLE_VALUES ? g_style[which] : 0; }

u64 font_base_px() {
    u64 s = ui_scale();
    return (g_metric[M_FONT] ? g_metric[M_FONT] : 15) * s;
}

u64 font_px(int role) {
    u64 b = font_base_px(), s = ui_scale();
    switch (role) {
    case 0: return b > 13 * s ? b - 3 * s : b;
    case 3: return b + 3 * s;
    case 4: return b + 9 * s;
    default: return b;
    }
}

u64 line_px(int role) { return ceil_to_grid(font_px(role) * 4 / 3); }
u64 grid_px() { return 4 * ui_scale(); }

u64 round_to_grid(u64 v) {
    u64 g = grid_px();
    return g ? g * ((v + g / 2) / g) : v;
}

u64 ceil_to_grid(u64 v) {
    u64 g = grid_px();
    return g ? g * ((v + g - 1) / g) : v;
}

u64 shadow_strength(int level) {
    u64 v = g_metric[M_SHADOW];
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

u64 motion_ms(int kind) {
    u64 m = g_metric[M_MOTION];
    if (m == 0) return 0;
    if (kind == 0) return 3 * m / 4;
    if (kind == 2) return 5 * m / 4;
    return m;
}

u64 min(u64 a, u64 b) { return a < b ? a : b; }
const char* shape_name() { return g_shape; }
const char* shape_title() { return g_shape_title; }
u64 shape_key_count() { return g_shape_count; }
u64 shape_styled() { return g_shape_styled; }

u64 hash() {
    u64 h = 0x14650FB0739D0383ull;
    auto step = [&](u64 w) { h = (h ^ w) * 0x100000001B3ull; };
    for (int i = 0; i < SLOTS; ++i) step(g_bank[g_newest][i]);
    for (int i : {0, 31, 32, 28}) step(g_metric[i]);
    step(g_transparency);
    return h;
}

// ---- theme files -------------------------------------------------------------

u64 hex_digit(unsigned char b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return 16;
}

u64 parse_hex_rgb(const char* s, std::size_t n) {
    if (n != 6) return NONE;
    u64 v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        u64 d = hex_digit(static_cast<unsigned char>(s[i]));
        if (d > 15) return NONE;
        v = v * 16 + d;
    }
    return v;
}

u64 parse_decimal(const char* s, std::size_t n) {
    if (n == 0) return NONE;
    u64 v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9') return NONE;
        v = v * 10 + u64(s[i] - '0');  // wraps at 64 bits; the caller caps
    }
    return v;
}

u64 parse_hhmm(const char* s, std::size_t n) {
    u64 hours = 0, minutes = 0;
    bool colon = false;
    std::size_t minute_digits = 0;
    for (std::size_t i = 0; i < n; ++i) {
        char c = s[i];
        if (c == ':') {
            if (colon) return NONE;
            colon = true;
        } else if (c >= '0' && c <= '9') {
            // Saturate so that a long run of digits cannot wrap into range.
            u64& v = colon ? minutes : hours;
            v = v > 1000 ? v : v * 10 + u64(c - '0');
            if (colon) ++minute_digits;
        } else {
            return NONE;
        }
    }
    if (!colon || minute_digits == 0 || hours > 23 || minutes > 59) return NONE;
    return hours * 60 + minutes;
}

int shade_index(u64 shade) {
    for (int i = 0; i < SHADES; ++i)
        if (SHADE_NUMBER[i] == shade) return i;
    return SHADES;
}

void copy_name(char* dst, const char* s, std::size_t n, std::size_t size) {
    if (size == 0) return;
    std::size_t i = 0;
    for (; i < n && i + 1 < size; ++i) dst[i] = s[i];
    dst[i] = 0;
}

u64 clamp_alpha(u64 v) { return v < 20 ? 20 : v > 100 ? 100 : v; }

void apply_style_metrics() {
    if (g_style_radius_set)
        for (int i = M_RADIUS_WINDOW; i <= M_RADIUS_INPUT; ++i) g_metric[i] = min(g_style_radius, 24);
    g_metric[M_TASKBAR_ALPHA] = g_style_taskbar_alpha;
    g_metric[M_WINDOW_ALPHA] = g_style_window_alpha;
}

bool apply_style_key(const char* k, std::size_t kn, const char* v, std::size_t vn) {
    if (key_is(k, kn, "shadow")) {
        g_shadow = equal_text(v, vn, "on") || equal_text(v, vn, "1");
        return true;
    }
    if (key_is(k, kn, "scheme")) return set_name(g_scheme, v, vn), true;
    if (key_is(k, kn, "dark_scheme")) return set_name(g_dark_scheme, v, vn), true;
    if (key_is(k, kn, "shape")) return set_name(g_shape, v, vn), true;
    if (key_is(k, kn, "mode")) {
        g_mode = equal_text(v, vn, "dark") ? MODE_DARK : equal_text(v, vn, "light") ? MODE_LIGHT : MODE_AUTO;
        return true;
    }
    // Decoration values: stored as value + 1; out-of-range values are ignored.
    static constexpr struct {
        const char* key;
        int which;
        u64 cap;
    } STYLE_KEYS[] = {{"lift", S_LIFT, 120},         {"tilt", S_TILT, 100},
                      {"swing", S_SWING, 100},       {"blur", S_BLUR, 16},
                      {"blur_tint", S_BLUR_TINT, 100}, {"blur_noise", S_BLUR_NOISE, 16}};
    for (const auto& s : STYLE_KEYS) {
        if (!key_is(k, kn, s.key)) continue;
        u64 d = parse_decimal(v, vn);
        if (d != NONE && d <= s.cap) g_style[s.which] = d + 1;
        return true;
    }
    if (key_is(k, kn, "transparency")) {
        if (equal_text(v, vn, "off")) g_transparency = TRANSP_OFF;
        else if (equal_text(v, vn, "subtle")) g_transparency = TRANSP_SUBTLE;
        else if (equal_text(v, vn, "strong")) g_transparency = TRANSP_STRONG;
        return true;
    }
    if (key_is(k, kn, "accent")) {
        if (vn == 0) {
            g_accent_override = 0;
            return true;
        }
        u64 c = parse_hex_rgb(v, vn);
        if (c == NONE) return false;
        g_accent_override = c == 0 ? ACCENT_BLACK : c;
        return true;
    }
    if (key_is(k, kn, "light_start") || key_is(k, kn, "dark_start")) {
        u64 t = parse_hhmm(v, vn);
        if (t == NONE) return false;
        (k[0] == 'l' ? g_light_start : g_dark_start) = t;
        return true;
    }
    if (key_is(k, kn, "radius") || key_is(k, kn, "taskbar_alpha") || key_is(k, kn, "window_alpha")) {
        u64 d = parse_decimal(v, vn);
        if (d == NONE) return false;
        if (k[0] == 'r') {
            g_style_radius_set = true;
            g_style_radius = min(d, 24);
        } else {
            (k[0] == 't' ? g_style_taskbar_alpha : g_style_window_alpha) = clamp_alpha(d);
        }
        apply_style_metrics();
        return true;
    }
    if (key_is(k, kn, "aa_old")) {
        u64 d = parse_decimal(v, vn);
        if (d == NONE) return false;
        g_aa_old = d != 0 ? 1 : 0;
        return true;
    }
    return false;
}

bool apply_scheme_key(const char* k, std::size_t kn, const char* v, std::size_t vn) {
    if (key_is(k, kn, "name")) return true;
    if (key_is(k, kn, "shadow")) {
        g_shadow = equal_text(v, vn, "on") || equal_text(v, vn, "1");
        return true;
    }
    if (key_is(k, kn, "mode")) {
        g_scheme_mode = equal_text(v, vn, "dark") ? MODE_DARK : MODE_LIGHT;
        return true;
    }
    if (key_is(k, kn, "contrast")) {
        g_contrast = equal_text(v, vn, "high");
        return true;
    }
    u64* base = key_is(k, kn, "accent")    ? &g_accent
                : key_is(k, kn, "danger")  ? &g_danger
                : key_is(k, kn, "warning") ? &g_warning
                : key_is(k, kn, "success") ? &g_success
                                           : nullptr;
    if (base) {
        u64 c = parse_hex_rgb(v, vn);
        if (c == NONE) return false;
        *base = c;
        return true;
    }
    if (kn > 7 && key_is(k, 7, "neutral")) {
        u64 shade = parse_decimal(k + 7, kn - 7);
        int idx = shade == NONE ? SHADES : shade_index(shade);
        u64 c = parse_hex_rgb(v, vn);
        if (idx >= SHADES || c == NONE) return false;
        g_shade[idx] = c;
        return true;
    }
    return false;
}

bool apply_shape_key(const char* k, std::size_t kn, const char* v, std::size_t vn) {
    if (key_is(k, kn, "name")) {
        copy_name(g_shape_title, v, vn, NAME_CAP);
        return true;
    }
    for (int i = 0; i < METRICS; ++i) {
        const MetricDef& m = METRIC_DEF[i];
        if (!m.key || !key_is(k, kn, m.key)) continue;
        u64 d = parse_decimal(v, vn);
        if (d == NONE) return false;
        g_metric[i] = d < m.lo ? m.lo : d > m.hi ? m.hi : d;
        return true;
    }
    return false;
}

namespace {

bool apply_override_key(const char* k, std::size_t kn, const char* v, std::size_t vn) {
    int slot = slot_of_name(k, kn);
    u64 c = parse_hex_rgb(v, vn);
    if (slot >= SLOTS || c == NONE) return false;
    g_override[slot] = c;
    g_override_set[slot] = true;
    return true;
}

bool apply_clock_key(const char* k, std::size_t kn, const char* v, std::size_t vn) {
    if (key_is(k, kn, "offset")) {
        bool negative = vn > 0 && v[0] == '-';
        u64 d = negative ? parse_decimal(v + 1, vn - 1) : parse_decimal(v, vn);
        if (d == NONE || d > 1440) return false;
        // Only an unsigned offset is stored: what a negative one should do
        // to the time of day is undecided, so it changes nothing.
        if (!negative) g_clock_offset = d;
        return true;
    }
    if (key_is(k, kn, "rule"))
        return equal_text(v, vn, "eu") || equal_text(v, vn, "none") || equal_text(v, vn, "us") ||
               equal_text(v, vn, "au") || equal_text(v, vn, "nz");
    return key_is(k, kn, "zone");
}

} // namespace

u64 apply_conf_text(const char* text, std::size_t n, int type) {
    u64 applied = 0;
    std::size_t i = 0;
    while (i < n) {
        std::size_t end = i;
        while (end < n && text[end] != '\n') ++end;
        std::size_t line_end = end;
        if (end < n && line_end > i && text[line_end - 1] == '\r') --line_end;
        const char* line = text + i;
        std::size_t len = line_end - i;
        i = end + 1;
        if (len == 0 || line[0] == '#') continue;
        std::size_t eq = 0;
        while (eq < len && line[eq] != '=') ++eq;
        if (eq == len) continue;
        const char* val = line + eq + 1;
        std::size_t vn = 0;
        while (eq + 1 + vn < len && val[vn] != '#') ++vn;
        while (vn > 0 && val[vn - 1] == ' ') --vn;
        bool ok = false;
        switch (type) {
        case FILE_SCHEME: ok = apply_scheme_key(line, eq, val, vn); break;
        case FILE_STYLE: ok = apply_style_key(line, eq, val, vn); break;
        case FILE_OVERRIDES: ok = apply_override_key(line, eq, val, vn); break;
        case FILE_CLOCK: ok = apply_clock_key(line, eq, val, vn); break;
        case FILE_SHAPE: ok = apply_shape_key(line, eq, val, vn); break;
        default: break;
        }
        if (ok) ++applied;
    }
    return applied;
}

u64 mode() { return g_mode; }
const char* scheme_file() { return g_scheme; }
const char* dark_scheme_file() { return g_dark_scheme; }
u64 accent_override() { return g_accent_override; }
u64 light_start() { return g_light_start; }
u64 dark_start() { return g_dark_start; }
u64 clock_offset() { return g_clock_offset; }

// ---- loading, mode and polling -------------------------------------------------

u64 read_conf(const char* path, int type) {
    long fd = lx::open(path, lx::o_rdonly);
    if (lx::is_error(fd)) return 0;
    char buf[CONF_CAP];
    std::size_t held = 0;
    u64 sum = 0;
    // After a full buffer without a newline the line goes on past it: the
    // rest of that line is dropped, so that text deep inside an overlong
    // line (a comment, say) never takes effect as a line of its own.
    bool skipping = false;
    for (;;) {
        long r = lx::read(int(fd), buf + held, CONF_CAP - 1 - held);
        if (r <= 0) break;
        held += std::size_t(r);
        if (skipping) {
            std::size_t nl = 0;
            while (nl < held && buf[nl] != '\n') ++nl;
            if (nl == held) {
                held = 0;
                continue;
            }
            rt::mem_move(buf, buf + nl + 1, held - nl - 1);
            held -= nl + 1;
            skipping = false;
        }
        std::size_t last = held;
        for (std::size_t j = held; j > 0; --j)
            if (buf[j - 1] == '\n') {
                last = j - 1;
                break;
            }
        if (last < held) {
            sum += apply_conf_text(buf, last + 1, type);
            rt::mem_move(buf, buf + last + 1, held - last - 1);
            held -= last + 1;
        } else {
            sum += apply_conf_text(buf, held, type);
            skipping = held == CONF_CAP - 1;
            held = 0;
        }
    }
    lx::close(int(fd));
    if (!skipping) sum += apply_conf_text(buf, held, type);
    return sum;
}

void load_time_conf() {
    if (read_conf("/etc/time.conf", FILE_CLOCK) == 0) read_conf("/etc/zeit.conf", FILE_CLOCK);
}

u64 minute_of_day() {
    std::int64_t h = clock_field(15), m = clock_field(16);
    if (kcall::is_error(h) || kcall::is_error(m)) return 1441;
    // Unsigned arithmetic: a wild answer wraps instead of overflowing.
    return (u64(h) * 60 + u64(m) + g_clock_offset) % 1440;
}

bool auto_is_dark() {
    u64 t = minute_of_day();
    if (t > 1440) return g_scheme_mode == MODE_DARK;
    u64 d = g_dark_start, l = g_light_start;
    if (d > l) return t >= d || t < l;
    return d <= t && t < l;
}

bool dark_wanted() {
    if (g_mode == MODE_LIGHT) return false;
    if (g_mode == MODE_DARK) return true;
    return auto_is_dark();
}

void palette_rebuild() {
    bool d = dark_wanted();
    g_dark = d;
    u64 base = g_accent_override == 0 ? g_accent : g_accent_override == ACCENT_BLACK ? 0 : g_accent_override;
    accent_ramp(0, base);
    accent_ramp(1, g_danger);
    accent_ramp(2, g_warning);
    accent_ramp(3, g_success);
    neutral_tokens(d);
    derive_palette(d);
    build_active_table();
}

u64 load(bool reload) {
    g_path[0] = 0;
    for (bool& f : g_override_set) f = false;
    default_ramp();
    slot_token_map();
    default_metrics();
    g_shape[0] = 0;
    g_shape_title[0] = 0;
    g_mode = MODE_AUTO;
    g_accent_override = 0;
    g_style_radius_set = false;
    g_style_radius = 0;
    g_style_taskbar_alpha = 100;
    g_style_window_alpha = 100;
    g_transparency = TRANSP_SUBTLE;
    g_scheme[0] = 0;
    g_dark_scheme[0] = 0;

    u64 k = 0;
    if (reload && g_copy_len > 0) k = apply_conf_text(g_copy, g_copy_len, FILE_STYLE);
    else if (read_theme_conf_retry() > 0) k = apply_conf_text(g_copy, g_copy_len, FILE_STYLE);

    g_hc_at_load = sys::high_contrast();
    if (g_hc_at_load) {
        copy_name(g_scheme, "contrast", 8, NAME_CAP);
        g_dark_scheme[0] = 0;
    }
    // Without an applied style line the theme follows the scheme's own
    // mode, which is dark until a scheme file says otherwise.
    if (k == 0) g_mode = g_scheme_mode;

    load_time_conf();

    const char* scheme = g_dark_scheme[0] && dark_wanted() ? g_dark_scheme : g_scheme;
    if (scheme[0] && plain_name(scheme)) read_conf(join_path("/etc/schemas/", scheme), FILE_SCHEME);

    g_shape_count = 0;
    if (g_shape[0] && plain_name(g_shape)) {
        g_shape_count = read_conf(join_path("/etc/shapes/", g_shape), FILE_SHAPE);
        if (g_shape_count == 0) default_metrics();
        else g_shape_styled = g_metric[M_RADIUS_BUTTON] != 0 || g_metric[M_SHADOW] != 0 ? 1 : 0;
    }
    apply_style_metrics();
    if (!g_hc_at_load) read_conf("/etc/theme", FILE_OVERRIDES);
    palette_rebuild();
    g_loaded = true;
    return g_generation;
}

u64 load_default() { return load(false); }
bool loaded() { return g_loaded; }

bool poll() {
    bool reload = sys::high_contrast() != g_hc_at_load || (recheck_due() && conf_changed());
    if (reload) {
        u64 h = hash();
        load(true);
        return hash() != h;
    }
    if (g_mode == MODE_AUTO && auto_is_dark() != g_dark) {
        u64 h = hash();
        palette_rebuild();
        return hash() != h;
    }
    return false;
}

void set_scheme(u64 m) {
    if (m > MODE_AUTO) return;
    g_mode = m;
    palette_rebuild();
}

u64 load_overrides(const char* path) {
    if (!g_loaded) load_default();
    for (bool& f : g_override_set) f = false;
    if (g_hc_at_load) {
        palette_rebuild();
        return 0;
    }
    u64 n = read_conf(path, FILE_OVERRIDES);
    palette_rebuild();
    return n;
}

// ---- the mode writer ---------------------------------------------------------------

namespace {

// Copies text to buf at off, as much as fits before cap (a NUL follows);
// returns the offset of the NUL.
std::size_t conf_append(char* buf, std::size_t off, const char* text, std::size_t n, std::size_t cap) {
    if (off >= cap) return off;
    std::size_t room = cap - 1 - off;
    std::size_t k = n < room ? n : room;
    rt::mem_move(buf + off, text, k);
    off += k;
    buf[off] = 0;
    return off;
}

bool conf_line_starts_with(const char* bytes, std::size_t n, const char* word) {
    return key_is(bytes, n, word);
}

} // namespace

bool conf_set_mode(u64 m) {
    const char* word = m == MODE_LIGHT ? "light" : m == MODE_DARK ? "dark" : "auto";
    const std::size_t wn = cstr_len(word);
    long got = files::read_all("/etc/theme.conf", g_conf, CONF_CAP - 1);
    // A missing file starts empty; one that exists but cannot be read is
    // left alone rather than replaced by a file holding only the mode line.
    if (got == lx::E_NOENT) got = 0;
    if (got < 0) return false;
    std::size_t n = std::size_t(got);
    g_conf[n] = 0;
    // A file longer than the buffer would lose its tail in the rewrite:
    // leave it as it is and report the write as failed.
    lx::Stat st{};
    if (got > 0 && lx::stat("/etc/theme.conf", &st) == 0 && st.size > got) return false;

    std::size_t out = 0, need = 0;
    bool replaced = false;
    for (std::size_t i = 0; i < n;) {
        std::size_t end = i;
        while (end < n && g_conf[end] != '\n') ++end;
        if (end - i >= 5 && conf_line_starts_with(g_conf + i, 5, "mode=")) {
            out = conf_append(g_conf_scratch, out, "mode=", 5, CONF_CAP);
            out = conf_append(g_conf_scratch, out, word, wn, CONF_CAP);
            need += 5 + wn;
            replaced = true;
        } else {
            out = conf_append(g_conf_scratch, out, g_conf + i, end - i, CONF_CAP);
            need += end - i;
        }
        out = conf_append(g_conf_scratch, out, "\n", 1, CONF_CAP);
        need += 1;
        i = end + 1;
    }
    if (!replaced) {
        out = conf_append(g_conf_scratch, out, "mode=", 5, CONF_CAP);
        out = conf_append(g_conf_scratch, out, word, wn, CONF_CAP);
        out = conf_append(g_conf_scratch, out, "\n", 1, CONF_CAP);
        need += 6 + wn;
    }
    // New text that no longer fits would be cut: write nothing instead.
    if (need != out) return false;
    rt::mem_move(g_conf, g_conf_scratch, out);
    g_conf[out] = 0;
    return files::replace("/etc/theme.conf", g_conf, out) == 0;
}

} // namespace theme
