// One glyph of the icons face, drawn on the app window's painter: the
// icons of the app painters and of the icon buttons.
#include "zel/app/app.h"
#include "zel/draw/painter.h"
#include "zel/scene/uictx.h"
#include "zel/text/glyph.h"
#include "zel/text/text.h"

namespace app {

namespace {
// The icon's baseline below its top, in ems.
constexpr double SYMBOL_BASELINE_EM = 1.02;
// The three-byte UTF-8 form that the icon font's code points take.
constexpr u64 SYMBOL_BYTES = 3;
} // namespace

void draw_symbol(u32 code_point, i64 x, i64 y, i64 size, u32 colour) {
    if (size <= 0) return;
    uictx::UiContext* ctx = ui_context();
    painter::Painter* p = ctx ? uictx::painter(ctx) : nullptr;
    ttf::FontFace* icons = glyph::font_for_style(glyph::STYLE_ICONS);
    if (!p || !icons) return;
    const char bytes[SYMBOL_BYTES] = {char(0xE0 | (code_point >> 12 & 0xF)),
                                      char(0x80 | (code_point >> 6 & 0x3F)),
                                      char(0x80 | (code_point & 0x3F))};
    ttf::FontFace* previous = painter::font(p);
    painter::set_font(p, icons);
    const double s = double(size);
    text::plain_draw(p, colour, bytes, SYMBOL_BYTES, text::ALIGN_LEFT, double(x),
                     double(y) + SYMBOL_BASELINE_EM * s, s, s);
    painter::set_font(p, previous);
}

} // namespace app
