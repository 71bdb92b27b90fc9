// Legibility plates: on a translucent bar, a text drawn on the bar's own
// background gets a small rounded plate in a contrast colour behind it, so
// that what shines through does not swallow it. Beside them, the trace
// lines about the theme's shape, its translucency and the plates of the
// last paint.
#include "sys/screen.h"
#include "sys/theme.h"
#include "taskbar/taskbar_internal.h"
#include "wlib/wlib.h"

namespace taskbar {
namespace {

constexpr u64 OPAQUE_PERCENT = 100;
// A tray field's text gets a plate only below this opacity.
constexpr u64 TRAY_PLATE_BELOW = 75;
// ITU-R BT.601 luma weights (per mille); at or above LIGHT the colour is light.
constexpr u64 LUMA_R = 299, LUMA_G = 587, LUMA_B = 114, LUMA_DIV = 1000, LIGHT = 128;
constexpr u64 SHIFT = 32, CHANNEL_MAX = 255;
// Channels this close to the bar's background (sum of differences) count as on it.
constexpr u64 NEAR_SUM = 96;
// The plate's margin beside the text (times the scale) and above the ascent,
// and its extra height.
constexpr u64 PLATE_MARGIN_UNITS = 3, PLATE_ABOVE = 1, PLATE_EXTRA_H = 2;
constexpr u64 HEX_DIGITS = 6;

u64 channel(u64 rgb, unsigned shift) {
    return (rgb >> shift) & 0xFF;
}

u64 diff(u64 a, u64 b) {
    return a > b ? a - b : b - a;
}

u32 bar_bg() {
    return u32(theme::colour(SLOT_BAR));
}

void key_num(const char* key, u64 v) {
    trace(key);
    trace_num(i64(v));
}

} // namespace

u64 shift32(u64 c, bool light) {
    if (light) return c >= SHIFT ? c - SHIFT : c + SHIFT;
    return c + SHIFT <= CHANNEL_MAX ? c + SHIFT : c - SHIFT;
}

u32 contrast_colour(u32 rgb) {
    const u64 r = channel(rgb, 16), gr = channel(rgb, 8), b = channel(rgb, 0);
    const bool light = (LUMA_R * r + LUMA_G * gr + LUMA_B * b) / LUMA_DIV >= LIGHT;
    return u32(shift32(r, light) << 16 | shift32(gr, light) << 8 | shift32(b, light));
}

bool glass_on() {
    return theme::taskbar_opacity() < OPAQUE_PERCENT;
}

u32 contrast_if_glass(u32 rgb) {
    return glass_on() ? contrast_colour(rgb) : rgb;
}

bool near_bg(u32 rgb) {
    const u32 bg = bar_bg();
    const u64 d = diff(channel(rgb, 16), channel(bg, 16)) + diff(channel(rgb, 8), channel(bg, 8)) +
                  diff(channel(rgb, 0), channel(bg, 0));
    return d < NEAR_SUM;
}

u64 plate_count() {
    return g.paint.plates;
}

void set_tray_text(bool on) {
    g.paint.tray_text = on;
}

namespace {

// Whether a text drawn on this colour gets a plate.
bool plate_due(u32 under, u64 len) {
    if (!glass_on()) return false;
    if (g.paint.tray_text && theme::taskbar_opacity() >= TRAY_PLATE_BELOW) return false;
    if (!near_bg(under)) return false; // a text on an opaque face needs none
    return len != 0;
}

// The plate behind a text tw wide whose line rises ascent above the
// baseline and is height high, ending above the row limit.
void plate_at(u64 x, u64 baseline, u64 tw, u64 ascent, u64 height, u64 limit) {
    const u64 margin = PLATE_MARGIN_UNITS * u64(screen::ui_scale());
    const u64 px = x > margin ? x - margin : 0;
    const u64 py = baseline > ascent + PLATE_ABOVE ? baseline - ascent - PLATE_ABOVE : 0;
    if (py >= limit) return;
    const u64 h = height + PLATE_EXTRA_H;
    wlib::draw_panel(px, py, tw + 2 * margin, limit - py < h ? limit - py : h, wlib::RADIUS_BUTTON, 0,
                     contrast_colour(bar_bg()), 0);
    ++g.paint.plates;
}

} // namespace

void draw_plate(u64 x, u64 baseline, const char* text, u64 len, u64 role, u32 under) {
    if (!plate_due(under, len)) return;
    const u64 tw = wlib::text_width_sized(text, len, role);
    if (tw == 0) return;
    plate_at(x, baseline, tw, wlib::text_ascent_sized(role), font_ascent(), NO_ROW_LIMIT);
}

u64 draw_text(u64 x, u64 baseline, const char* text, u64 len, u32 colour, u64 role, u32 under) {
    draw_plate(x, baseline, text, len, role, under);
    return wlib::draw_text_sized(x, baseline, text, len, colour, role);
}

u64 draw_text_px(u64 x, u64 baseline, const char* text, u64 len, u32 colour, u64 px, u32 under, u64 limit) {
    if (plate_due(under, len)) {
        const u64 tw = wlib::text_width(wlib::FONT_UI, px, text, len);
        // The plate shrinks with the text, from the bar's line at the labels' size.
        const u64 body = theme::font_px(theme::TEXT_BODY);
        const u64 height = body != 0 ? font_ascent() * px / body : font_ascent();
        if (tw != 0) plate_at(x, baseline, tw, wlib::text_ascent(wlib::FONT_UI, px), height, limit);
    }
    return wlib::text_draw(wlib::FONT_UI, px, x, baseline, text, len, colour);
}

// ---- trace dumps -----------------------------------------------------------

void trace_hex6(u64 rgb) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    char out[HEX_DIGITS + 1] = {};
    for (u64 i = 0; i < HEX_DIGITS; ++i)
        out[i] = DIGITS[(rgb >> (4 * (HEX_DIGITS - 1 - i))) & 0xF];
    trace(out);
}

void trace_shape() {
    trace("taskbar: shape file=");
    const char* shape = theme::shape_name();
    trace_outside(shape, str_len(shape));
    trace(" name=");
    const char* scheme = theme::scheme_name();
    trace_outside(scheme, str_len(scheme));
    key_num(" id=", theme::shape_styled());
    key_num(" keys=", theme::shape_key_count());
    key_num(" ctrl_h=", theme::metric(theme::M_CTRL_H));
    key_num(" rp=", theme::metric(theme::M_RADIUS_PANEL));
    key_num(" rb=", theme::metric(theme::M_RADIUS_BUTTON));
    key_num(" ri=", theme::metric(theme::M_RADIUS_INPUT));
    trace_end();
}

void trace_glass() {
    key_num("taskbar: glas alpha=", theme::taskbar_alpha());
    key_num(" blur=", theme::blur_radius());
    key_num(" radius=", theme::radius());
    trace(" key=");
    trace_hex6(bar_bg());
    trace_end();
}

void trace_plate() {
    key_num("taskbar: schild an=", glass_on() ? 1 : 0);
    trace(" farbe=");
    trace_hex6(contrast_colour(bar_bg()));
    trace(" grund=");
    trace_hex6(bar_bg());
    key_num(" n=", g.paint.plates);
    trace_end();
}

} // namespace taskbar
