// The in-window menu (closed in every window of this system) and the one
// text run overlays draw with.
#include "zel/app/menu.h"

#include <cstring>

#include "zel/app/zel_internal.h"
#include "zel/draw/palette.h"
#include "zel/scene/element.h"
#include "zel/scene/style.h"
#include "zel/scene/widget.h"

namespace menu {

// Logical height of a text run and of a menu row.
inline constexpr i64 RUN_H = 24;

void draw_text_run(i64 x, i64 y, i64 width, const char* text, u64 role) {
    uictx::UiContext* ctx = app::ui_context();
    if (!ctx || !text) return;
    element::Element e;
    element::init(&e, element::label);
    element::set_rect(&e, double(x), double(y), double(width), double(zel::scale_px(RUN_H)));
    e.text_ptr = text;
    e.text_len = std::strlen(text);
    style::with_text_colour(&e.style, &e.style, palette::ref_role(std::uint32_t(role)));
    widget::paint(ctx, &e);
}

void paint() {
    // Only an open menu is drawn, and nothing opens one here.
}

u64 row_at(i64 x, i64 y) {
    const zel::WindowMenu& m = zel::live().menu;
    if (!m.open) return zel::NONE;
    const i64 row_h = zel::scale_px(RUN_H);
    if (row_h <= 0 || x < m.x || x >= m.x + m.w || y < m.y) return zel::NONE;
    const u64 row = u64((y - m.y) / row_h);
    return row < m.rows ? row : zel::NONE;
}

} // namespace menu
