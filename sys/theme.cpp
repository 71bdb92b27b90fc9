// The system theme: its state, loading the theme files in their order,
// light/dark/automatic mode and polling the style file for changes. The
// colour maths, the slots and metrics, and the file readers with the mode
// writer live beside this file (sys/theme_internal.h lists them).
#include "sys/theme.h"
#include "sys/setfile.h"

#include "runtime/kcall.h"
#include "runtime/rt.h"
#include "sys/sys.h"
#include "sys/theme_internal.h"

namespace theme {
namespace detail {

constinit State g{};

std::int64_t clock_field(std::uint64_t f) {
    return kcall::call(SYS_CLOCK, f);
}

} // namespace detail

using namespace detail;

namespace {

// The poll compares the style file with its last copy at most once per 50
// clock ticks (500 ms), so that a poll every frame does not read the file
// every frame.
constexpr std::int64_t RECHECK_TICKS = 50;
// The scheme file used while the system's high-contrast flag is set.
constexpr char CONTRAST_SCHEME[] = "contrast";

bool conf_changed() {
    rt::mem_fill(g.poll_scratch, 0, sizeof g.poll_scratch);
    const std::size_t n = read_theme_conf(g.poll_scratch);
    return !setfile::note_read(style_file(), g.poll_scratch, n);
}

bool recheck_due() {
    std::int64_t now = clock_field(CLOCK_TICKS);
    if (kcall::is_error(now)) return true;
    if (!g.recheck_known || now < g.recheck_tick || now - g.recheck_tick >= RECHECK_TICKS) {
        g.recheck_known = true;
        g.recheck_tick = now;
        return true;
    }
    return false;
}

} // namespace

// ---- time of day and mode ------------------------------------------------------

void load_time_conf() {
    if (read_conf("/etc/time.conf", FILE_CLOCK) == 0) read_conf("/etc/zeit.conf", FILE_CLOCK);
}

u64 minute_of_day() {
    std::int64_t h = clock_field(CLOCK_HOUR), m = clock_field(CLOCK_MINUTE);
    if (kcall::is_error(h) || kcall::is_error(m)) return NO_MINUTE;
    // Unsigned arithmetic: a wild answer wraps instead of overflowing.
    return (u64(h) * 60 + u64(m) + g.clock_offset) % MINUTES_PER_DAY;
}

bool auto_is_dark() {
    u64 t = minute_of_day();
    if (t >= NO_MINUTE) return g.scheme_mode == MODE_DARK;
    u64 d = g.dark_start, l = g.light_start;
    if (d > l) return t >= d || t < l;
    return d <= t && t < l;
}

bool dark_wanted() {
    if (g.mode == MODE_LIGHT) return false;
    if (g.mode == MODE_DARK) return true;
    return auto_is_dark();
}

void palette_rebuild() {
    bool d = dark_wanted();
    g.dark = d;
    u64 base = g.accent_override == 0 ? g.accent : g.accent_override == ACCENT_BLACK ? 0 : g.accent_override;
    accent_ramp(RAMP_ACCENT, base);
    accent_ramp(RAMP_DANGER, g.danger);
    accent_ramp(RAMP_WARNING, g.warning);
    accent_ramp(RAMP_SUCCESS, g.success);
    neutral_tokens(d);
    derive_palette(d);
    build_active_table();
}

// ---- loading ---------------------------------------------------------------------

u64 load(bool reload) {
    g.path[0] = 0;
    for (bool& f : g.override_set)
        f = false;
    default_ramp();
    slot_token_map();
    default_metrics();
    g.shape[0] = 0;
    g.shape_title[0] = 0;
    g.mode = MODE_AUTO;
    g.accent_override = 0;
    g.style_radius_set = false;
    g.style_radius = 0;
    g.style_taskbar_alpha = ALPHA_MAX;
    g.style_window_alpha = ALPHA_MAX;
    g.transparency = TRANSP_SUBTLE;
    g.scheme[0] = 0;
    g.dark_scheme[0] = 0;

    // The text the poll has just read, or the file read now.
    u64 k = 0;
    std::size_t n = 0;
    const char* text = setfile::seen(style_file(), &n);
    if (!reload || n == 0 || setfile::written_since_read(style_file())) {
        read_theme_conf_retry();
        text = setfile::seen(style_file(), &n);
    }
    if (n > 0) k = apply_conf_text(text, n, FILE_STYLE);

    g.hc_at_load = sys::high_contrast();
    if (g.hc_at_load) {
        copy_name(g.scheme, CONTRAST_SCHEME, sizeof CONTRAST_SCHEME - 1, NAME_CAP);
        g.dark_scheme[0] = 0;
    }
    // Without an applied style line the theme follows the scheme's own
    // mode, which is dark until a scheme file says otherwise.
    if (k == 0) g.mode = g.scheme_mode;
    // A mode the user chose that is not in the file yet stays on screen.
    if (g.mode_pending <= MODE_AUTO) g.mode = g.mode_pending;

    load_time_conf();

    const char* scheme = g.dark_scheme[0] && dark_wanted() ? g.dark_scheme : g.scheme;
    if (scheme[0] && plain_name(scheme)) read_conf(join_path("/etc/schemas/", scheme), FILE_SCHEME);

    g.shape_count = 0;
    if (g.shape[0] && plain_name(g.shape)) {
        g.shape_count = read_conf(join_path("/etc/shapes/", g.shape), FILE_SHAPE);
        if (g.shape_count == 0)
            default_metrics();
        else
            g.shape_styled = g.metric[M_RADIUS_BUTTON] != 0 || g.metric[M_SHADOW] != 0 ? 1 : 0;
    }
    apply_style_metrics();
    if (!g.hc_at_load) read_conf("/etc/theme", FILE_OVERRIDES);
    palette_rebuild();
    g.loaded = true;
    return g.generation;
}

u64 load_default() {
    return load(false);
}
bool loaded() {
    return g.loaded;
}

u64 load_overrides(const char* path) {
    if (!g.loaded) load_default();
    for (bool& f : g.override_set)
        f = false;
    if (g.hc_at_load) {
        palette_rebuild();
        return 0;
    }
    u64 n = read_conf(path, FILE_OVERRIDES);
    palette_rebuild();
    return n;
}

// ---- polling and the mode switch --------------------------------------------------

bool poll() {
    const bool due = recheck_due();
    bool reload = sys::high_contrast() != g.hc_at_load || (due && conf_changed());
    if (reload) {
        u64 h = hash();
        load(true);
        return hash() != h;
    }
    if (g.mode == MODE_AUTO && auto_is_dark() != g.dark) {
        u64 h = hash();
        palette_rebuild();
        return hash() != h;
    }
    return false;
}

void set_scheme(u64 m) {
    if (m > MODE_AUTO) return;
    g.mode = m;
    palette_rebuild();
}

} // namespace theme
