// The in-window menu (its state in the live window's record, WindowMenu)
// and the row, accent bar and text run that overlays draw with.
#include "zel/app/menu.h"

#include <cstring>

#include "wlib/wlib.h"
#include "zel/app/zel_internal.h"
#include "zel/draw/painter.h"
#include "zel/draw/palette.h"
#include "zel/scene/element.h"
#include "zel/scene/style.h"
#include "zel/scene/uictx.h"
#include "zel/scene/widget.h"

namespace menu {

namespace {

using u32 = std::uint32_t;

// A row's text stands this far in from the row's left, and as far from its
// right; it sits this much above the row's centre (logical).
constexpr i64 TEXT_INSET = 10, TEXT_LIFT = 1;
// The accent bar: its height, and on rows lower than SHORT_ROW the row's
// height less SHORT_ROW_LESS; its width, distance from the row's left and
// radius (logical).
constexpr i64 BAR_H = 16, SHORT_ROW = 24, SHORT_ROW_LESS = 8, BAR_W = 3, BAR_X = 1;
// Half of BAR_W, which makes the bar's ends fully round.
constexpr double BAR_RADIUS = 1.5;

i64 at_least_0(i64 v) {
    return v > 0 ? v : 0;
}

u32 role_opaque(const palette::Palette* p, u32 role) {
    return palette::opaque(palette::role_colour(p, role));
}

// Leaves picked_plus_1 and the texts alone, so result() can still be read after the menu has
// closed.
void set_closed() {
    zel::live().menu.open = 0;
    zel::request_repaint();
}

// Picks the row: closed, the result set, the frame told.
u64 pick(u64 row) {
    // The row is stored plus one so that 0 can mean that nothing was picked.
    zel::WindowMenu& m = zel::live().menu;
    set_closed();
    m.picked_plus_1 = row + 1;
    return zel::RESULT_MENU_ROW;
}

} // namespace

// Takes count strings laid end to end, each with its NUL, and copies them into the window's
// record. Opening over an open menu replaces it.
bool open(i64 x, i64 y, i64 width, const char* items, u64 count, u64 highlighted) {
    zel::WindowMenu& m = zel::live().menu;
    if (!items || count == 0) return false;
    // Whole items only: each with its NUL inside the copy.
    u64 used = 0, rows = 0;
    // For "Cut" and "Copy", used goes from 0 to 4 to 9 while rows reaches 2. At the head of each
    // turn used is below MENU_TEXT_BYTES, so room is at least 1.
    while (rows < count) {
        const char* item = items + used;
        const u64 room = zel::MENU_TEXT_BYTES - used;
        const void* end = std::memchr(item, '\0', room);
        // An item whose NUL lies beyond the room is dropped together with all that follow it.
        if (!end) break;
        used += u64(static_cast<const char*>(end) - item) + 1;
        ++rows;
        if (used >= zel::MENU_TEXT_BYTES) break;
    }
    // Tested before the record is touched, so a failed open leaves an earlier menu as it was.
    if (rows == 0) return false;
    std::memset(m.texts, 0, sizeof m.texts);
    std::memcpy(m.texts, items, used);
    m.x = x;
    m.y = y;
    m.w = at_least_0(width);
    m.rows = rows;
    // At least one row exists here, so rows - 1 cannot wrap. With 3 rows, a highlight of 9 becomes
    // 2.
    m.highlighted = highlighted < rows ? highlighted : rows - 1;
    m.picked_plus_1 = 0;
    m.open = 1;
    zel::request_repaint();
    return true;
}

void close() {
    if (zel::live().menu.open) set_closed();
}

bool is_open() {
    return zel::live().menu.open != 0;
}

u64 result() {
    return zel::live().menu.picked_plus_1;
}

// Only the pointer cases test whether the menu is open, through row_at, so keys are to be sent
// only while is_open() holds. The result is 0 unless a row was picked.
u64 input(u64 kind, i64 x, i64 y, i64, u64 key) {
    zel::WindowMenu& m = zel::live().menu;
    switch (kind) {
    case app::EV_MOTION: {
        const u64 row = row_at(x, y);
        // Leaving the rows keeps the last highlight, and a motion within one row asks for no
        // repaint.
        if (row != zel::NONE && row != m.highlighted) {
            m.highlighted = row;
            zel::request_repaint();
        }
        return 0;
    }
    case app::EV_DOWN: {
        const u64 row = row_at(x, y);
        // A press beside the rows, the panel's own inset included, closes the menu without a pick.
        if (row == zel::NONE) {
            set_closed();
            return 0;
        }
        return pick(row);
    }
    case app::EV_KEY:
        if (key == wlib::KEY_ESCAPE) {
            set_closed();
        } else if (key == wlib::KEY_DOWN && m.highlighted + 1 < m.rows) {
            m.highlighted += 1;
            zel::request_repaint();
        } else if (key == wlib::KEY_UP && m.highlighted != 0) {
            m.highlighted -= 1;
            zel::request_repaint();
        } else if (key == wlib::KEY_ENTER) {
            return pick(m.highlighted);
        }
        return 0;
    default:
        return 0;
    }
}

u64 row_at(i64 x, i64 y) {
    const zel::WindowMenu& m = zel::live().menu;
    if (!m.open) return zel::NONE;
    const i64 row_h = row_height();
    const i64 top = m.y + zel::scale_px(INSET);
    // The test against top has to come before the division, which rounds towards zero and would
    // count a point just above the rows as row 0.
    if (row_h <= 0 || x < m.x || x >= m.x + m.w || y < top) return zel::NONE;
    // With top at 100 and rows of 30, y = 165 gives 65 / 30 = row 2.
    const u64 row = u64((y - top) / row_h);
    return row < m.rows ? row : zel::NONE;
}

// Steps over i strings from the start of the copy. The pointer leads into the window's record, so
// the next open() changes what it shows.
const char* item_text(u64 i) {
    const zel::WindowMenu& m = zel::live().menu;
    if (i >= m.rows) return "";
    u64 at = 0;
    for (u64 k = 0; k < i && at < zel::MENU_TEXT_BYTES; ++k)
        at += std::strlen(m.texts + at) + 1;
    return at < zel::MENU_TEXT_BYTES ? m.texts + at : "";
}

i64 row_height() {
    return zel::scale_px(ROW_H);
}

i64 list_height(u64 count) {
    return i64(count) * row_height() + zel::scale_px(2 * INSET);
}

void paint() {
    const zel::WindowMenu& m = zel::live().menu;
    if (!m.open) return;
    // The same inset and row height as in row_at: change them in both places, or clicks will miss
    // the rows drawn.
    const i64 inset = zel::scale_px(INSET), row_h = row_height();
    app::draw_popup_panel(m.x, m.y, m.w, list_height(m.rows));
    const i64 row_w = at_least_0(m.w - 2 * inset);
    for (u64 i = 0; i < m.rows; ++i)
        draw_row(m.x + inset, m.y + inset + i64(i) * row_h, row_w, row_h, item_text(i), i == m.highlighted);
}

void draw_row(i64 x, i64 y, i64 w, i64 h, const char* text, bool highlighted) {
    uictx::UiContext* ctx = app::ui_context();
    const palette::Palette* pal = app::palette();
    if (!ctx || !ctx->painter || !pal || w <= 0 || h <= 0) return;
    if (highlighted) {
        painter::fill_round_rect(ctx->painter, role_opaque(pal, palette::selection_bg), double(x), double(y),
                                 double(w), double(h), zel::radius_f());
        draw_accent_bar(ctx->painter, x, y, h);
    }
    const i64 inset = zel::scale_px(TEXT_INSET);
    const i64 ty = y + (h - zel::scale_px(RUN_H)) / 2 - zel::scale_px(TEXT_LIFT);
    draw_text_run(x + inset, ty, at_least_0(w - 2 * inset), text,
                  highlighted ? palette::selection_text : palette::text_primary);
}

void draw_accent_bar(painter::Painter* p, i64 x, i64 y, i64 h) {
    const palette::Palette* pal = app::palette();
    if (!p || !pal) return;
    // On a selection background of the accent colour the bar could not be seen.
    if (palette::role_colour(pal, palette::selection_bg) == palette::role_colour(pal, palette::accent))
        return;
    // At a scale of 1, a row of 20 gets a bar of 12 and a row of 30 one of 16; at 8 or less
    // nothing is left to draw.
    const i64 bar_h = h < zel::scale_px(SHORT_ROW) ? h - zel::scale_px(SHORT_ROW_LESS) : zel::scale_px(BAR_H);
    if (bar_h <= 0) return;
    painter::fill_round_rect(p, role_opaque(pal, palette::accent), double(x + zel::scale_px(BAR_X)),
                             double(y + (h - bar_h) / 2), double(zel::scale_px(BAR_W)), double(bar_h),
                             zel::scale_px_f(BAR_RADIUS));
}

// Paints through a label element that lives only for this call, so nothing is added to the scene.
// The y is the top of a box RUN_H high, not a baseline.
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

} // namespace menu
