// Lists and tables: painters, row geometry and the selection bit set.
#include "wlib/icon.h"
#include "wlib/widgets.h"
#include "wlib/widgets_internal.h"

namespace wlib {

using namespace wstate;

namespace {

// Rows start this far below the box's top (a table's below its header);
// the header is this much taller than a row.
constexpr u64 LIST_TOP = 2, TABLE_TOP = 5, HEADER_EXTRA = 4, BOX_V_PAD = 4;
// The row text's column starts this far right of the icon column; the
// title's room is the box less the icon column and this.
constexpr u64 TITLE_X = 6, TITLE_ROOM_LESS = 27;
// Selected rows and texts leave the scrollbar's pixels free.
constexpr u64 SCROLLBAR_ROOM = 16, SCROLLBAR_FROM_RIGHT = 15;
// The avatar stands this far right of the box's left edge.
constexpr u64 AVATAR_X = 5;
constexpr u64 ICON_TOP_CRAMPED = 2; // an icon no smaller than its row
constexpr u64 CELL_X = 6;           // table cells and headers from the left edge
constexpr u64 HEADER_BASELINE = 3;  // below the ascent
constexpr u64 COLUMN_RULE = 4;      // a header rule stands this far left of the next column
constexpr u64 CELL_CUT = 6;         // a cell ends this far before its column's edge, times the UI scale
constexpr u64 ICON_COLUMN_GAP = 6, TABLE_ICON_GAP = 4; // times the UI scale
constexpr u64 FONT_BOLD = 3;
constexpr u64 TITLE_KEEP = ELLIPSIS_KEEP + 4;

const u64* array_at(u64 widget, u64 word) {
    return reinterpret_cast<const u64*>(wd_get(widget, word));
}

bool is_table(u64 widget) {
    return wd_get(widget, D_KIND) == K_TABLE;
}

std::uint8_t* bits_of(u64 widget) {
    return reinterpret_cast<std::uint8_t*>(wd_get(widget, D_SEL_BITS));
}

bool row_selected(u64 widget, u64 row) {
    return row == wd_get(widget, D_VALUE) || sel_test(widget, row);
}

// The offset of an icon of side s in a row of height d.
u64 icon_top(u64 s, u64 d) {
    return s < d ? (d - s) / 2 : ICON_TOP_CRAMPED;
}

void draw_row_icon(u64 widget, u64 row, u64 x, u64 top, u64 d, u32 colour) {
    if (u32 c = row_icon(widget, row)) {
        const u64 s = icon_px();
        icon_glyph_draw(c, x, top + icon_top(s, d), s, colour);
    }
}

// A built-in symbol scaled into the check box's size, or a colour swatch
// with the row's first byte on it.
void draw_avatar(u64 id, u64 e, const char* text, u64 n, u64 top, u64 d) {
    const u64 x = wd_get(id, D_X), cs = check_size();
    if (icon::is_static_symbol(e)) {
        std::size_t len = 0;
        const std::uint8_t* p = icon::static_symbol(e, &len);
        const u64 sw = icon::symbol_width(p, len), sh = icon::symbol_height(p, len);
        if (sw == 0 || sh == 0) return;
        const u64 k = max2(min2(cs / sh, cs / sw), 1);
        const u64 off =
            d > row_height() ? centre_offset(d, sh * k) : sat_sub(cs, sh * k) / 2 + ROW_TEXT_OFFSET;
        icon::symbol_draw_scaled(p, len, x + AVATAR_X + sat_sub(cs, sw * k) / 2, top + off, k);
        return;
    }
    const Bridge& b = bridge();
    const u32 colour = u32(e);
    const u64 sy = top + centre_offset(d, cs), r = radius_of_type(RADIUS_INPUT);
    b.fill_round_rect(x + AVATAR_X, sy, cs, cs, r, colour);
    b.framed_round_rect(x + AVATAR_X, sy, cs, cs, r, theme::metric(theme::M_BORDER),
                        slot_colour(theme::BORDER), colour);
    if (n == 0) return;
    // The initial is centred in the square, whatever the scale.
    const u64 px = ui_px(), cw = text_width(FONT_UI, px, text, 1);
    text_draw(FONT_UI, px, x + AVATAR_X + sat_sub(cs, cw) / 2, text_baseline_in(sy, cs), text, 1,
              u32(theme::best_text_colour(colour)));
}

void paint_list_row(u64 id, u64 row, const char* s, u64 n, u64 top, u64 d) {
    const Bridge& b = bridge();
    const u64 x = wd_get(id, D_X), w = wd_get(id, D_W), window = wd_get(id, D_WINDOW), px = ui_px();
    u32 fg = slot_colour(theme::WINDOW_TEXT);
    u32 bg = slot_colour(theme::INPUT_BG);
    const bool selected = row_selected(id, row);
    if (selected) {
        bg = slot_colour(theme::SELECT_BG);
        b.fill_panel_square(x + 1, top, sat_sub(w, SCROLLBAR_ROOM), d, bg);
        fg = u32(theme::text_on_select());
    }
    const bool has_icon = row_icon(id, row) != 0;
    draw_row_icon(id, row, list_icon_x(id), top, d, fg);
    const u64 ic = list_icon_column(id);
    if (ic > 0 && !has_icon)
        if (const u64* avatars = array_at(id, D_ROW_ARRAY)) draw_avatar(id, avatars[row], s, n, top, d);
    const bool two_line = wd_get(id, D_TWO_LINE) != 0;
    u64 tn = n;
    const char* sub = nullptr;
    u64 sn = 0;
    if (two_line) {
        tn = cell_len(s, n);
        if (tn < n) {
            sub = s + tn + 1;
            sn = n - tn - 1;
        }
    }
    const u64 tw = sat_sub(w, ic + TITLE_ROOM_LESS), tx = x + ic + TITLE_X;
    // The title is measured in the regular face even when drawn bold.
    // A shortened title is kept aside: the subtitle's shortening reuses
    // the ellipsis buffer before the title is traced.
    char kept[TITLE_KEEP];
    const char* title = s;
    u64 shown = tn;
    if (const u64 e = ellipsize(FONT_UI, px, s, tn, tw)) {
        for (u64 i = 0; i < e && i < TITLE_KEEP; ++i)
            kept[i] = ellipsis_text()[i];
        title = kept;
        shown = min2(e, TITLE_KEEP);
    }
    const u64 tb = two_line ? text_baseline_in(top, d / 2) : text_baseline_in(top, d);
    // The bold face comes from an installed renderer only; the kernel's
    // font service knows none, and the title stays regular then.
    const u64 face = sn > 0 && glyph_renderer_installed() ? FONT_BOLD : FONT_UI;
    draw_text_aligned(face, px, tx, tb, sat_sub(w, SCROLLBAR_ROOM), title, shown, fg, ALIGN_LEFT);
    const u64 title_x = last_text_x();
    if (sn > 0) {
        const u32 sub_fg = selected ? fg : slot_colour(theme::TEXT_MUTED);
        const u64 sp = theme::font_px(theme::TEXT_SMALL);
        const u64 e = ellipsize(FONT_UI, sp, sub, sn, tw);
        const char* sub_shown = e ? ellipsis_text() : sub;
        const u64 sl = e ? e : sn;
        const u64 sb = text_baseline_in(top + d / 2, d / 2);
        draw_text_aligned(FONT_UI, sp, tx, sb, 0, sub_shown, sl, sub_fg, ALIGN_LEFT);
        trace_text_line(window, K_LIST, sb, sub_fg, bg, sub_shown, sl, sl, sn, sp, true);
    }
    draw_text_aligned(FONT_UI, px, title_x, tb, 0, nullptr, 0, fg, ALIGN_LEFT); // the title's x for its trace
    trace_text(window, K_LIST, tb, fg, bg, title, shown);
}

// The width a cell's text may take: its column less the row icon's inset
// (first column) and the gap before the next column.
u64 cell_room(u64 id, u64 k) {
    return sat_sub(column_width(id, k), (k == 0 ? table_icon_inset(id) : 0) + CELL_CUT * ui_scale());
}

void paint_table_row(u64 id, u64 row, const char* line, u64 n, u64 top) {
    const Bridge& b = bridge();
    const u64 x = wd_get(id, D_X), w = wd_get(id, D_W), rh = row_height(), px = ui_px();
    const u64 cols = wd_get(id, D_COLUMNS), inset = table_icon_inset(id);
    u32 fg = slot_colour(theme::WINDOW_TEXT);
    if (row_selected(id, row)) {
        b.fill_panel_square(x + 1, top, sat_sub(w, SCROLLBAR_ROOM), rh, slot_colour(theme::SELECT_BG));
        fg = u32(theme::text_on_select());
    }
    draw_row_icon(id, row, x + CELL_X, top, rh, fg);
    const bool current = row == wd_get(id, D_VALUE);
    const u32 muted = slot_colour(theme::TEXT_MUTED);
    const u64 base = text_baseline_in(top, rh);
    u64 cx = x + CELL_X;
    for (u64 k = 0; k < cols && cx < x + w; ++k) {
        const u64 cw = column_width(id, k);
        if (const char* cell = cell_at(line, n, k)) {
            const u64 cl = cell_len(cell, n - u64(cell - line));
            const u64 cut = text_index_at(FONT_UI, px, cell, cl, cell_room(id, k));
            text_draw(FONT_UI, px, cx + (k == 0 ? inset : 0), base, cell, cut,
                      k == 0 || current ? fg : muted);
        }
        cx += cw;
    }
}

} // namespace

// ---- geometry -----------------------------------------------------------------------

u64 column_width(u64 widget, u64 k) {
    const u64* widths = array_at(widget, D_ROW_ARRAY);
    return widths ? widths[k] : DEFAULT_COLUMN_W;
}

u64 list_icon_column(u64 widget) {
    if (wd_get(widget, D_KIND) != K_LIST) return 0;
    if (!wd_get(widget, D_ROW_ARRAY) && !wd_get(widget, D_ROW_ICONS)) return 0;
    return icon_px() + ICON_COLUMN_GAP * ui_scale();
}

u64 table_icon_inset(u64 widget) {
    if (!is_table(widget) || !wd_get(widget, D_ROW_ICONS)) return 0;
    return icon_px() + TABLE_ICON_GAP * ui_scale();
}

u64 list_rows(u64 widget) {
    const u64 n = wd_get(widget, D_ROWS);
    return is_table(widget) ? sat_sub(n, 1) : n;
}

u64 list_pitch(u64 widget) {
    return is_table(widget) ? row_height() : list_row_pitch(widget);
}

u64 list_first_top(u64 widget) {
    const u64 y = wd_get(widget, D_Y);
    return is_table(widget) ? y + row_height() + TABLE_TOP : y + LIST_TOP;
}

u64 list_visible_rows(u64 widget) {
    const u64 h = sat_sub(wd_get(widget, D_H), BOX_V_PAD), p = list_pitch(widget);
    if (p == 0) return 0;
    return is_table(widget) ? sat_sub(h, row_height() + HEADER_EXTRA) / p : h / p;
}

// ---- selection ---------------------------------------------------------------------

bool sel_test(u64 widget, u64 row) {
    const std::uint8_t* bits = bits_of(widget);
    if (!bits || row >= wd_get(widget, D_SEL_SIZE)) return false;
    return (bits[row / 8] >> (row % 8)) & 1;
}

void sel_set(u64 widget, u64 row, bool on) {
    std::uint8_t* bits = bits_of(widget);
    if (!bits || row >= wd_get(widget, D_SEL_SIZE)) return;
    const std::uint8_t bit = std::uint8_t(1u << (row % 8));
    bits[row / 8] = on ? std::uint8_t(bits[row / 8] | bit) : std::uint8_t(bits[row / 8] & ~bit);
    invalidate_widget(widget);
}

void sel_clear(u64 widget) {
    std::uint8_t* bits = bits_of(widget);
    if (!bits) return;
    const u64 size = wd_get(widget, D_SEL_SIZE), bytes = size / 8 + (size % 8 != 0);
    for (u64 i = 0; i < bytes; ++i)
        bits[i] = 0;
    invalidate_widget(widget);
}

void sel_range(u64 widget, u64 row) {
    if (!bits_of(widget)) return;
    sel_clear(widget);
    const u64 anchor = wd_get(widget, D_SEL_ANCHOR);
    const u64 lo = min2(anchor, row), hi = min2(max2(anchor, row), sat_sub(wd_get(widget, D_SEL_SIZE), 1));
    for (u64 r = lo; r <= hi && r < wd_get(widget, D_SEL_SIZE); ++r)
        sel_set(widget, r, true);
    invalidate_widget(widget);
}

void sel_set_anchor(u64 widget, u64 row) {
    wd_set(widget, D_SEL_ANCHOR, row);
}

u64 sel_anchor(u64 widget) {
    return widget >= MAXWD ? 0 : wd_get(widget, D_SEL_ANCHOR);
}

// ---- painters -----------------------------------------------------------------------

void paint_list(u64 id) {
    const Bridge& b = bridge();
    const u64 x = wd_get(id, D_X), y = wd_get(id, D_Y), w = wd_get(id, D_W), h = wd_get(id, D_H);
    const u64 d = list_pitch(id), visible = list_visible_rows(id);
    const u64 count = wd_get(id, D_ROWS), first = wd_get(id, D_FIRST_ROW);
    const char* items = text_of(id);
    b.framed_round_rect(x, y, w, h, role_radius(ROLE_LIST, RADIUS_INPUT, w, h),
                        theme::metric(theme::M_BORDER), slot_colour(theme::BORDER),
                        slot_colour(theme::INPUT_BG));
    for (u64 i = 0; i < visible; ++i) {
        const u64 row = first + i;
        if (row < first || row >= count) continue;
        const char* s = list_line(items, row);
        if (!s) continue;
        paint_list_row(id, row, s, line_len(s), y + d * i + LIST_TOP, d);
    }
    paint_scrollbar(sat_sub(x + w, SCROLLBAR_FROM_RIGHT), y + 1, sat_sub(h, 2), first, visible, count);
    paint_focus_ring(id);
}

void paint_table(u64 id) {
    const Bridge& b = bridge();
    const u64 x = wd_get(id, D_X), y = wd_get(id, D_Y), w = wd_get(id, D_W), h = wd_get(id, D_H);
    const u64 rh = row_height(), hh = rh + HEADER_EXTRA, visible = list_visible_rows(id);
    const u64 cols = wd_get(id, D_COLUMNS), rows = list_rows(id), first = wd_get(id, D_FIRST_ROW);
    const u64 window = wd_get(id, D_WINDOW), px = ui_px();
    const char* lines = text_of(id);
    const u32 border = slot_colour(theme::BORDER), header_bg = slot_colour(theme::HEADER_BG);
    const u32 ink = slot_colour(theme::WINDOW_TEXT);
    b.fill_panel(x, y, w, h, role_radius(ROLE_TABLE, RADIUS_INPUT, w, h), slot_colour(theme::INPUT_BG), 0, 0);
    b.fill_panel_square(x + 1, y + 1, sat_sub(w, 2), hh, header_bg);
    const char* header = list_line(lines, 0);
    const u64 hn = line_len(header), hb = y + text_ascent(FONT_UI, px) + HEADER_BASELINE;
    u64 cx = x + CELL_X;
    for (u64 k = 0; k < cols && cx < x + w; ++k) {
        const u64 cw = column_width(id, k);
        if (const char* cell = cell_at(header, hn, k)) {
            const u64 cl = cell_len(cell, hn - u64(cell - header));
            const u64 cut = text_index_at(FONT_UI, px, cell, cl, cell_room(id, k));
            draw_text_aligned(FONT_UI, px, cx + (k == 0 ? table_icon_inset(id) : 0), hb, cw, cell, cut, ink,
                              ALIGN_LEFT);
            trace_text(window, K_TABLE, hb, ink, header_bg, cell, cut);
        }
        cx += cw;
        if (k + 1 < cols) b.vline(sat_sub(cx, COLUMN_RULE), y + 1, hh, border);
    }
    b.hline(x + 1, y + hh, sat_sub(w, 2), border);
    for (u64 j = 0; j < visible; ++j) {
        const u64 row = first + j;
        if (row < first || row >= rows) continue;
        const char* line = list_line(lines, row + 1);
        if (!line) continue;
        paint_table_row(id, row, line, line_len(line), y + rh + rh * j + TABLE_TOP);
    }
    b.rect_outline(x, y, w, h, border);
    paint_scrollbar(sat_sub(x + w, SCROLLBAR_FROM_RIGHT), y + rh + TABLE_TOP, sat_sub(h, hh + 2), first,
                    visible, rows);
    paint_focus_ring(id);
}

} // namespace wlib
