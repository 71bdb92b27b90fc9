// Drawing for app painters: rounded boxes, text and icons in integer
// device pixels on the app window's painter, in 0xRRGGBB colours as the
// window library takes them, or in the theme colour codes the toolkit's
// own node painters use.
#include <cstring>

#include "sys/utf8.h"
#include "wlib/wlib.h"
#include "zel/app/list.h"
#include "zel/app/zel_internal.h"
#include "zel/draw/painter.h"
#include "zel/draw/palette.h"
#include "zel/scene/uictx.h"
#include "zel/text/shape.h"

namespace zel {

namespace {

constexpr u32 OPAQUE = 0xFF000000u;
constexpr u32 ALPHA_MAX = 0xFF;

// The painter's colour of 0xRRGGBB: red and blue bytes exchanged, the
// given alpha on top.
u32 painter_colour(u32 rgb, u32 alpha) {
    return alpha << 24 | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

painter::Painter* app_painter() {
    uictx::UiContext* ctx = app::ui_context();
    return ctx ? uictx::painter(ctx) : nullptr;
}

// Palette role of each theme code; codes outside the table take the
// input background.
constexpr u32 THEME_ROLES[] = {
    palette::input_bg,       // 0
    palette::border,         // 1
    palette::accent,         // 2
    palette::success,        // 3
    palette::text_primary,   // 4
    palette::text_secondary, // 5
    palette::panel_bg,       // 6
    palette::input_bg,       // 7
    palette::warning,        // 8
    palette::danger,         // 9
};

} // namespace

void fill_round_rect_rgb(i64 x, i64 y, i64 w, i64 h, i64 radius, u32 rgb) {
    if (painter::Painter* p = app_painter())
        painter::fill_round_rect(p, painter_colour(rgb, ALPHA_MAX), double(x), double(y), double(w),
                                 double(h), double(radius));
}

void fill_round_rect_rgba(i64 x, i64 y, i64 w, i64 h, i64 radius, u32 rgb, u32 alpha) {
    // The painter reads an alpha byte of 0 as opaque: a fully transparent
    // fill draws nothing instead.
    if (alpha == 0) return;
    if (alpha > ALPHA_MAX) alpha = ALPHA_MAX;
    if (painter::Painter* p = app_painter())
        painter::fill_round_rect(p, painter_colour(rgb, alpha), double(x), double(y), double(w), double(h),
                                 double(radius));
}

void stroke_round_rect_rgb(i64 x, i64 y, i64 w, i64 h, i64 radius, i64 line_width, u32 rgb) {
    if (painter::Painter* p = app_painter())
        painter::stroke_round_rect(p, painter_colour(rgb, ALPHA_MAX), double(x), double(y), double(w),
                                   double(h), double(radius), double(line_width));
}

void draw_text_rgb(i64 x, i64 baseline, i64 width, const char* text, i64 size, bool bold, u32 rgb) {
    list::draw_text_clipped(x, baseline, width, text, size, bold, painter_colour(rgb, ALPHA_MAX));
}

void draw_icon_rgb(u32 code_point, i64 x, i64 y, i64 size, u32 rgb) {
    app::draw_symbol(code_point, x, y, size, painter_colour(rgb, ALPHA_MAX));
}

u32 theme_colour(u64 code) {
    const u32 role =
        code < sizeof THEME_ROLES / sizeof THEME_ROLES[0] ? THEME_ROLES[code] : palette::input_bg;
    const palette::Palette* pal = app::palette();
    return pal ? palette::role_colour(pal, role) | OPAQUE : OPAQUE;
}

void fill_rect_theme(i64 x, i64 y, i64 w, i64 h, u64 code) {
    if (painter::Painter* p = app_painter())
        painter::fill_rect(p, theme_colour(code), double(x), double(y), double(w), double(h));
}

void fill_round_rect_theme(i64 x, i64 y, i64 w, i64 h, i64 radius, u64 code) {
    if (painter::Painter* p = app_painter())
        painter::fill_round_rect(p, theme_colour(code), double(x), double(y), double(w), double(h),
                                 double(radius));
}

void stroke_round_rect_theme(i64 x, i64 y, i64 w, i64 h, i64 radius, u64 code) {
    if (painter::Painter* p = app_painter())
        painter::stroke_round_rect(p, theme_colour(code), double(x), double(y), double(w), double(h),
                                   double(radius), 1.0);
}

void draw_text_theme(i64 x, i64 baseline, i64 width, const char* text, i64 size, bool bold, u64 code) {
    list::draw_text_clipped(x, baseline, width, text, size, bold, theme_colour(code));
}

i64 text_width(const char* text, i64 size, bool bold) {
    return list::drawn_width(text, size, bold);
}

} // namespace zel
