// The bar's small shared pieces: element sizes from the UI scale and the
// theme, the start button's width, status symbols and their colours, the
// trace switch, the settings file's re-read throttle, the clock in ticks
// and the text-buffer writers.
#include <cstring>

#include "runtime/files.h"
#include "runtime/start.h"
#include "sys/i18n.h"
#include "sys/kernel.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "taskbar/battery.h"
#include "taskbar/taskbar_internal.h"
#include "wlib/wlib.h"

namespace taskbar {

namespace {

// Sizes in units of the UI scale.
constexpr u64 MIN_THICKNESS_UNITS = HEIGHT_MIN_UNITS, MAX_THICKNESS_UNITS = HEIGHT_MAX_UNITS;
// A horizontal bar this thick (times the scale) gives its buttons the
// whole inner height, not just the theme's control height.
constexpr u64 FULL_BUTTON_UNITS = 48;
constexpr u64 FALLBACK_BUTTON_UNITS = 22; // a button size of 0 becomes this
constexpr u64 START_PAD_UNITS = 4;        // between the start symbol and its text
constexpr u64 START_PAD_PX = 8;           // and around both, not scaled
constexpr u64 ICON_INNER_SHRINK = 4;

// Symbols of the icon font.
constexpr std::uint32_t NET_ONLINE_GLYPH = 0xE000, NET_OTHER_GLYPH = 0xE001, NET_NO_ROUTE_GLYPH = 0xE002,
                        NET_NO_ADDRESS_GLYPH = 0xE004;
constexpr std::uint32_t VOLUME_HIGH_GLYPH = 0xE010, VOLUME_LOW_GLYPH = 0xE011, VOLUME_ZERO_GLYPH = 0xE012,
                        VOLUME_MUTED_GLYPH = 0xE013;
constexpr std::uint32_t BATTERY_FULL_GLYPH = 0xE020, BATTERY_GOOD_GLYPH = 0xE021, BATTERY_LOW_GLYPH = 0xE022,
                        BATTERY_EMPTY_GLYPH = 0xE023, BATTERY_CHARGING_GLYPH = 0xE024,
                        BATTERY_NONE_GLYPH = 0xE025, BATTERY_ON_POWER_GLYPH = 0xE028;
constexpr u64 VOLUME_HIGH = 50;
// Battery levels (percent) where the symbol or the colour changes.
constexpr u64 BATTERY_FULL = 67, BATTERY_GOOD = 34, BATTERY_LOW = 10, BATTERY_WARN = 20;

// After this many quiet turns the file is read at most once a second.
constexpr u64 IDLE_CHECK_TURNS = 400;
constexpr std::int64_t MS_PER_SECOND = 1000;

constexpr u64 DECIMAL = 10;

u64 scale() {
    return u64(screen::ui_scale());
}

} // namespace

// ---- element sizes ---------------------------------------------------------

u64 gap_small() {
    return theme::spacing(0);
}

u64 gap() {
    return theme::spacing(1);
}

u64 min_thickness() {
    return MIN_THICKNESS_UNITS * scale();
}

u64 max_thickness() {
    return MAX_THICKNESS_UNITS * scale();
}

u64 default_thickness() {
    return limit(theme::metric(theme::M_CTRL_H) + 2 * gap_small(), min_thickness(), max_thickness());
}

u64 button_size_for(u64 thickness, bool vertical) {
    u64 m = theme::metric(theme::M_CTRL_H);
    u64 margins = 2 * gap_small();
    u64 inner = thickness > margins ? thickness - margins : thickness;
    u64 size = vertical || thickness < FULL_BUTTON_UNITS * scale() ? (m < inner ? m : inner) : inner;
    return size ? size : FALLBACK_BUTTON_UNITS * scale();
}

u64 button_size() {
    return button_size_for(thickness(), vertical());
}

u64 font_ascent() {
    return theme::line_px(theme::TEXT_SMALL);
}

u64 start_width() {
    u64 b = button_size();
    u64 w = text_width(tr_or("taskbar.start", "Start")) + b + START_PAD_UNITS * scale() + START_PAD_PX;
    u64 least = theme::round_to_grid(2 * b);
    return theme::round_to_grid(w > least ? w : least);
}

u64 size16() {
    return 16 * scale();
}

u64 size16_b() {
    return size16();
}

u64 size4() {
    return 4 * scale();
}

u64 size6() {
    return 6 * scale();
}

u64 size12() {
    return 12 * scale();
}

u64 icon_box() {
    return size16() + 2 * size4();
}

u64 icon_box_inner() {
    return icon_box() - ICON_INNER_SHRINK;
}

u64 text_width(const char* text) {
    return wlib::text_width(0, theme::font_px(theme::TEXT_BODY), text, str_len(text));
}

// ---- status symbols --------------------------------------------------------

std::uint32_t net_glyph(u64 state) {
    switch (state) {
    case NET_ONLINE:
        return NET_ONLINE_GLYPH;
    case NET_NO_ROUTE:
        return NET_NO_ROUTE_GLYPH;
    case NET_NO_ADDRESS:
        return NET_NO_ADDRESS_GLYPH;
    default:
        return NET_OTHER_GLYPH;
    }
}

int net_colour(u64 state) {
    if (state == NET_ONLINE) return theme::WINDOW_TEXT;
    if (state == NET_NO_CARRIER) return theme::TEXT_MUTED;
    return theme::WARNING;
}

std::uint32_t volume_glyph(bool muted, u64 volume) {
    if (muted) return VOLUME_MUTED_GLYPH;
    if (volume == 0) return VOLUME_ZERO_GLYPH;
    return volume >= VOLUME_HIGH ? VOLUME_HIGH_GLYPH : VOLUME_LOW_GLYPH;
}

int volume_colour(bool muted) {
    return muted ? theme::TEXT_MUTED : theme::WINDOW_TEXT;
}

std::uint32_t battery_glyph(bool present, u64 level, bool charging, bool on_power) {
    if (!present) return BATTERY_NONE_GLYPH;
    if (battery::state_class(present, level, charging, on_power) == battery::CLASS_EXTERNAL)
        return BATTERY_ON_POWER_GLYPH;
    if (charging) return BATTERY_CHARGING_GLYPH;
    if (level >= BATTERY_FULL) return BATTERY_FULL_GLYPH;
    if (level >= BATTERY_GOOD) return BATTERY_GOOD_GLYPH;
    if (level >= BATTERY_LOW) return BATTERY_LOW_GLYPH;
    return BATTERY_EMPTY_GLYPH;
}

int battery_colour(bool present, u64 level, bool charging, bool) {
    if (!present) return theme::TEXT_MUTED;
    if (charging) return theme::WINDOW_TEXT;
    if (level < BATTERY_LOW) return theme::DANGER;
    if (level < BATTERY_WARN) return theme::WARNING;
    return theme::WINDOW_TEXT;
}

bool have_glyphs() {
    return wlib::icon_font_ready();
}

const char* tr_or(const char* key, const char* fallback) {
    if (!key) return fallback;
    const char* t = i18n::tr(key);
    return !t || t == key ? fallback : t;
}

// ---- trace switch, throttle and clock --------------------------------------

void trace_init(const start::StartupArgs* args) {
    bool on = files::exists("/etc/uitrace");
    for (u64 i = 1; args && i < args->count && !on; ++i) {
        const char* a = start::arg(args, i);
        on = a && std::strcmp(a, "debug") == 0;
    }
    g.trace.on = on;
}

bool config_check_due(u64 idle_turns) {
    if (idle_turns <= IDLE_CHECK_TURNS) return true;
    std::int64_t ms = sys::sys_clock_wall_ms();
    if (ms < 0) return true; // the clock failed: read rather than miss a change
    u64 s = u64(ms / MS_PER_SECOND);
    if (s == g.trace.last_conf_second) return false;
    g.trace.last_conf_second = s;
    return true;
}

u64 now_ticks() {
    std::int64_t t = sys::sys_clock_ticks();
    return t < 0 ? 0 : u64(t);
}

// ---- text-buffer writers ---------------------------------------------------

std::size_t str_len(const char* text) {
    return text ? std::strlen(text) : 0;
}

void put2(char* buf, std::size_t pos, u64 v) {
    v %= 100;
    buf[pos] = char('0' + v / DECIMAL);
    buf[pos + 1] = char('0' + v % DECIMAL);
}

std::size_t put_dec(char* buf, std::size_t pos, u64 v) {
    char digits[20]; // 2^64 has 20 decimal digits
    std::size_t n = 0;
    do {
        digits[n++] = char('0' + v % DECIMAL);
        v /= DECIMAL;
    } while (v);
    for (std::size_t i = 0; i < n; ++i)
        buf[pos + i] = digits[n - 1 - i];
    buf[pos + n] = 0;
    return pos + n;
}

std::size_t append(char* buf, std::size_t pos, const char* text) {
    std::size_t n = str_len(text);
    if (n) std::memcpy(buf + pos, text, n);
    buf[pos + n] = 0;
    return pos + n;
}

} // namespace taskbar
