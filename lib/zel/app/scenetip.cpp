// Scene tooltips: the process-wide text table and the one hover, owned by
// the window where it began so that another window's frame neither shows
// nor paints it.
#include "zel/app/scenetip.h"

#include "wlib/wlib.h"
#include "zel/app/list.h"
#include "zel/app/zel_internal.h"
#include "zel/draw/painter.h"
#include "zel/scene/scroll.h"

namespace scenetip {

namespace {

constexpr i64 TEXT_PX = 13, PAD_W = 20, CARD_H = 28, RIGHT_OF_POINTER = 12, BELOW_POINTER = 22,
              ABOVE_POINTER = 6, TEXT_X = 10, TEXT_ROOM_LESS = 14;

struct State {
    u64 key[TIPS];
    const char* text[TIPS];
    u64 count;
    u64 hovered; // 0: none
    u64 pressed; // the key a press hid, until the pointer leaves it
    u64 hover_start;
    u64 window; // slot where the hover began
    bool shown;
    i64 x, y;
};
State g = {};

bool own_window() {
    return g.window == zel::current_slot();
}

} // namespace

bool add(u64 key, const char* text) {
    if (g.count >= TIPS || !text) return false;
    g.key[g.count] = key;
    g.text[g.count] = text;
    g.count += 1;
    return true;
}

const char* text_of(u64 key) {
    for (u64 i = 0; i < g.count; ++i)
        if (g.key[i] == key) return g.text[i];
    return nullptr;
}

void reset() {
    g = {};
}

void hide() {
    if (g.shown && own_window()) zel::request_repaint();
    g.shown = false;
    if (g.hovered != 0) g.pressed = g.hovered;
    g.hovered = 0;
}

void pointer_moved(i64 x, i64 y) {
    g.x = x;
    g.y = y;
    const u64 k = zel::key_at(x, y);
    // A press hid this node's card: it returns only after the pointer left.
    if (k != 0 && k == g.pressed && own_window()) return;
    g.pressed = 0;
    if (k == g.hovered && own_window()) return;
    if (g.shown) {
        g.shown = false;
        zel::request_repaint();
    }
    g.hovered = k;
    g.hover_start = app::now_ms();
    g.window = zel::current_slot();
}

void tick() {
    const zel::WindowState& w = zel::live();
    if (g.hovered == 0 || g.shown || !own_window() || w.frames_painted == 0 || w.menu.open || w.dialog.open)
        return;
    if (app::now_ms() >= g.hover_start + TIP_DELAY_MS && text_of(g.hovered)) {
        g.shown = true;
        zel::request_repaint();
    }
}

bool shown() {
    return g.shown;
}

void paint() {
    const char* text = g.shown && own_window() ? text_of(g.hovered) : nullptr;
    if (!text) return;
    u64 len = 0;
    while (text[len] != '\0')
        ++len;
    const i64 size = zel::scale_px(TEXT_PX);
    const i64 cw = i64(app::width()), ch = i64(app::height());
    const i64 w = i64(wlib::text_width(wlib::FONT_UI, u64(size), text, len)) + zel::scale_px(PAD_W);
    const i64 h = zel::scale_px(CARD_H);
    i64 x = g.x + zel::scale_px(RIGHT_OF_POINTER);
    if (x + w > cw) x = cw > w ? cw - w : 0;
    i64 y = g.y + zel::scale_px(BELOW_POINTER);
    if (y + h > ch) y = g.y > h + zel::scale_px(ABOVE_POINTER) ? g.y - h - zel::scale_px(ABOVE_POINTER) : 0;
    app::draw_popup_panel(x, y, w, h);
    const std::uint32_t colour = palette::opaque(palette::role_colour(app::palette(), palette::text_primary));
    list::draw_text_clipped(x + zel::scale_px(TEXT_X), i64(scroll::baseline_y(u64(y), u64(h), u64(size))),
                            w - zel::scale_px(TEXT_ROOM_LESS), text, size, false, colour);
}

} // namespace scenetip
