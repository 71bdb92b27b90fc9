// The list node painter: the field, the header band and its titles, the
// visible rows with their selection or marks, hover, section captions,
// progress, icons and cells (or two-line rows), the drop target, the thumb
// and the outline; the icon cell; the trace line of drawn texts while the
// caret does not blink; and the symbol item painter.
#include "sys/screen.h"
#include "sys/utf8.h"
#include "wlib/icon.h"
#include "wlib/lib.h"
#include "wlib/window.h"
#include "wlib/wlib.h"
#include "zel/app/app.h"
#include "zel/app/bridge.h"
#include "zel/app/list_internal.h"
#include "zel/app/menu.h"
#include "zel/draw/image.h"
#include "zel/draw/painter.h"
#include "zel/draw/palette.h"
#include "zel/scene/element.h"
#include "zel/scene/scroll.h"
#include "zel/scene/uictx.h"
#include "zel/scene/widget.h"
#include "zel/text/text.h"

namespace list {

namespace {

// Logical sizes: the painters multiply them by zel::scale_px(1) at use, whereas row heights and
// column widths take part in the sums unscaled.
constexpr i64 TITLE_PX = 15, CAPTION_PX = 13, CELL_PX = 15, DETAIL_PX = 12, RUN_H = 24;
// With a scale of 1, a column 100 wide starts its text at 10 and gives it 100 - 12 = 88, so the
// text ends 2 short of the next column.
constexpr i64 TEXT_X = 10, TEXT_ROOM_LESS = 12, RIGHT_PAD = 14, ROW_INSET = 4, CAPTION_X = 12,
              CAPTION_TOP = 8;
constexpr i64 DROP_LINE = 2;
// Goes into the top byte of the thumb's colour: 0x99 of 0xFF is 60 percent opacity.
constexpr std::uint32_t THUMB_ALPHA = 0x99;
// Two-line rows: the baselines of the title and the detail, and the room
// they leave at the right.
constexpr i64 TITLE_BASE = 20, DETAIL_BASE = 46, TWO_LINE_ROOM_LESS = 22;
// Icons: the cell's width (wide for tall rows), the icon's size, the step
// of one indent level, the swatch initial's place.
constexpr i64 ICON_CELL_W = 30, ICON_CELL_TALL_W = 46, TALL_ROW = 44, ICON_PX = 22, ICON_TALL_PX = 32,
              ICON_X = 8, INDENT_STEP = 16, INITIAL_X = 8, INITIAL_W = 16, BIG_IMAGE = 32,
              BIG_IMAGE_SHIFT = 4;
// An icon word with bit 63 set is a symbol: its low 16 bits are the code, and bit 56 says that it
// brings its own colour. A word that is neither this nor a static symbol is a colour swatch in its
// low 24 bits.
constexpr u64 ICON_SYMBOL_BIT = 63, ICON_COLOURED_BIT = 56, ICON_CODE_MASK = 0xFFFF, SWATCH_MASK = 0xFFFFFF;
// Progress: bars (value 1..1001 is 0..1000 per mille, above 900 in the
// danger colour) or a tint whose alpha grows with the value.
constexpr u64 PROGRESS_FULL = 1000, PROGRESS_DANGER = 899, TINT_ALPHA_SPAN = 90, TINT_ALPHA_MIN = 20;
// The bar's top lies 11 above the row's bottom and the bar is 6 high, which leaves 5 below it.
constexpr i64 BAR_INSET = 10, BAR_LIFT = 11, BAR_H = 6, BAR_RADIUS = 3, TINT_INSET_X = 4, TINT_INSET_Y = 2,
              TINT_RADIUS = 4;
// The trace line's kind, and the line's room with its newline.
constexpr u64 TRACE_KIND = 5, TRACE_LINE_BELOW = 318;
// Symbol items: the symbol's size and place, the gap to the label.
constexpr i64 ITEM_SYMBOL_PX = 18, ITEM_X = 8, ITEM_GAP = 6;
// A symbol item's value is its index in g_item_texts plus this: value 2 is item 0.
constexpr u64 ITEM_VALUE_FIRST = 2;

// Holds the callers' pointers, not copies, so a text must stay valid for as long as its item can
// be painted.
const char* g_item_texts[ITEM_TEXTS] = {};

// For fills without transparency. The tint and the thumb take palette::role_colour instead and add
// their own alpha.
std::uint32_t role(uictx::UiContext* ctx, u32 r) {
    return palette::opaque(palette::role_colour(ctx->palette, r));
}

// A null text counts as empty, which text_w and trace_text rely on.
u64 length(const char* t) {
    u64 n = 0;
    while (t && t[n] != '\0')
        ++n;
    return n;
}

i64 text_w(const char* t, i64 size) {
    return i64(wlib::text_width(wlib::FONT_UI, u64(size), t, length(t)));
}

// The text's first k bytes and "..." in buffer, which holds them.
// The first k bytes of the text (len bytes) and the dots; a cut through a
// joined word keeps its last letter's form with a joiner before the dots.
const char* with_dots(char* buffer, const char* text, u64 len, u64 k) {
    // The caller's buffer must hold k bytes, a possible joiner, three dots and the NUL. From
    // ellipsize k is at most 255, so 255 + 4 = 259 of the 272 bytes are taken and 13 are left for
    // the joiner.
    for (u64 i = 0; i < k; ++i)
        buffer[i] = text[i];
    // The joiner moves k on, so the dots below land after it and not over it.
    if (text::joins_at(text, len, k)) {
        for (u64 i = 0; i < text::JOINER_BYTES; ++i)
            buffer[k++] = text::JOINER[i];
    }
    buffer[k] = buffer[k + 1] = buffer[k + 2] = '.';
    buffer[k + 3] = '\0';
    return buffer;
}

// Keeps the width given to draw_text_clipped above 0, since that call hands a text to the shaping
// engine only for a positive width.
i64 positive_or_one(i64 v) {
    return v > 0 ? v : 1;
}

// A symbol image drawn into the icon's square: big images fill it (moved
// right a little), small ones grow by a whole factor and are centred.
void paint_image(painter::Painter* p, u64 word, i64 x, i64 iy, i64 size) {
    std::size_t len = 0;
    const std::uint8_t* bytes = icon::static_symbol(word, &len);
    // The width and height are read from the bytes only once the symbol is known to be complete.
    if (!bytes || !icon::symbol_complete(bytes, len)) return;
    const i64 w = i64(icon::symbol_width(bytes, len)), h = i64(icon::symbol_height(bytes, len));
    const i64 s = zel::scale_px(1);
    i64 dw = size, dh = size, shift = 0;
    if (w >= BIG_IMAGE && h >= BIG_IMAGE) {
        shift = BIG_IMAGE_SHIFT * s;
    } else {
        // The smaller of the two whole factors keeps the proportions. A 16 by 16 image in a square
        // of 22 gets factor 1 and an offset of 3; in a square of 32 it gets factor 2 and fills it.
        i64 k = size / w < size / h ? size / w : size / h;
        // An image larger than the square on one side would get factor 0 and vanish; it is drawn
        // at its own size instead, from the square's edge on that side.
        if (k < 1) k = 1;
        dw = w * k;
        dh = h * k;
    }
    const i64 ox = dw < size ? (size - dw) / 2 : 0, oy = dh < size ? (size - dh) / 2 : 0;
    image::Pixmap pm;
    // The pixels are only read; the view's type takes writable bytes.
    image::pixmap_init(&pm, const_cast<std::uint8_t*>(bytes + icon::SYMBOL_HEADER), w, h, w * 4);
    image::draw_scaled(p, &pm, 0, double(x + 1 + ox + shift), double(iy + oy), double(dw), double(dh));
}

// A progress bar or tint in every progress column of the row.
void paint_progress(uictx::UiContext* ctx, u64 l, u64 r, i64 X, i64 W, i64 ry, i64 rh) {
    // Indexes sh.progress by r without a check: the caller passes only rows below PROGRESS_ROWS.
    const Shared& sh = shared();
    const zel::ListTable& t = zel::live().lists;
    painter::Painter* p = ctx->painter;
    const i64 s = zel::scale_px(1);
    i64 cx = X;
    for (u64 c = 0; c < t.columns[l] && c < zel::LIST_COLUMNS; ++c) {
        const i64 cw = column_width(l, c, W);
        // Slot 2 stands for a column without progress. Should both progress columns be the same,
        // the first one's values are shown.
        const u64 slot = c == sh.progress_column[0] ? 0 : c == sh.progress_column[1] ? 1 : 2;
        const u64 value = slot < 2 ? sh.progress[r][slot] : 0;
        if (value != 0 && sh.progress_bars) {
            // Bars store the per mille plus one, so that 0 can mean no bar: 1 is an empty track,
            // 501 is half, and 901 is the first value in the danger colour.
            const u64 v = value - 1 < PROGRESS_FULL ? value - 1 : PROGRESS_FULL;
            const i64 track = cw - 2 * BAR_INSET * s > 0 ? cw - 2 * BAR_INSET * s : 0;
            const double bx = double(cx + BAR_INSET * s), by = double(ry + rh - BAR_LIFT * s);
            painter::fill_round_rect(p, role(ctx, palette::border), bx, by, double(track), double(BAR_H * s),
                                     double(BAR_RADIUS * s));
            i64 fill = track * i64(v) / i64(PROGRESS_FULL);
            // Any progress above zero shows at least a dot as wide as the bar is high: 10 per
            // mille of a track of 80 comes to 0 and is raised to 6.
            if (v != 0 && fill < BAR_H * s) fill = BAR_H * s;
            if (fill > 0)
                painter::fill_round_rect(p,
                                         role(ctx, v > PROGRESS_DANGER ? palette::danger : palette::accent),
                                         bx, by, double(fill), double(BAR_H * s), double(BAR_RADIUS * s));
        } else if (value != 0) {
            // A tint uses the value as it stands, without the bar's minus one: 1 gives alpha 20,
            // 500 gives 45 + 20 = 65, and 1000 or more gives 110.
            const u64 v = value < PROGRESS_FULL ? value : PROGRESS_FULL;
            const u32 alpha = u32(v * TINT_ALPHA_SPAN / PROGRESS_FULL + TINT_ALPHA_MIN);
            painter::fill_round_rect(p, palette::role_colour(ctx->palette, palette::accent) | alpha << 24,
                                     double(cx + TINT_INSET_X * s), double(ry + TINT_INSET_Y * s),
                                     double(cw - 2 * TINT_INSET_X * s), double(rh - 2 * TINT_INSET_Y * s),
                                     double(TINT_RADIUS * s));
        }
        cx += cw;
    }
}

} // namespace

// The row height is compared with the scaled limit, as it is already in canvas pixels. A list
// index out of range gets the narrow cell.
i64 icon_cell_width(u64 list) {
    const zel::ListTable& t = zel::live().lists;
    const bool tall = list < zel::LISTS && i64(t.row_height[list]) >= zel::scale_px(TALL_ROW);
    return zel::scale_px(tall ? ICON_CELL_TALL_W : ICON_CELL_W);
}

// Tries the word as a symbol, then as a static image, and last as a swatch; 0 draws nothing. The
// icon is centred in the row and never higher than it: at a scale of 1 a row of 30 gets an icon of
// 22, starting 4 down.
void paint_icon_cell(u64 word, i64 x, i64 row_y, i64 row_h, const char* first_cell, bool selected) {
    uictx::UiContext* ctx = app::ui_context();
    painter::Painter* p = ctx ? uictx::painter(ctx) : nullptr;
    if (!p || word == 0) return;
    const i64 s = zel::scale_px(1);
    const i64 cap = zel::scale_px(row_h >= TALL_ROW * s ? ICON_TALL_PX : ICON_PX);
    const i64 size = row_h < cap ? row_h : cap, iy = row_y + (row_h - size) / 2;
    if (word >> ICON_SYMBOL_BIT & 1) {
        // The word's colour bytes are red, green, blue: shown as written,
        // the canvas taking its colours with red and blue exchanged.
        const u32 colour = word >> ICON_COLOURED_BIT & 1
                               ? palette::opaque(bridge::swap_rb(zel::cell_colour_argb(word)))
                               : role(ctx, selected ? palette::selection_text : palette::text_primary);
        app::draw_symbol(u32(word & ICON_CODE_MASK), x + s, iy, size, colour);
    } else if (icon::is_static_symbol(word)) {
        paint_image(p, word, x, iy, size);
    } else {
        painter::fill_round_rect(p, palette::opaque(u32(word & SWATCH_MASK)), double(x + 1), double(iy),
                                 double(size), double(size), zel::radius_f());
        if (first_cell && first_cell[0] != '\0') {
            const char initial[2] = {first_cell[0], '\0'};
            menu::draw_text_run(x + INITIAL_X * s, iy - 1, INITIAL_W * s, initial, palette::on_accent);
        }
    }
}

// Writes one line for a text that is not empty. The colours go out with red and blue exchanged,
// and the window's position and client offset are added so that a reader of the line can place the
// text on the screen.
void trace_text(i64 x, i64 baseline, u32 fg, u32 bg, i64 size, const char* text) {
    const u64 len = length(text);
    if (len == 0) return;
    const u64 win = app::window_id();
    wlib::TraceLong line;
    line.text("text2 win=")
        .num(win)
        .text(" kind=")
        .num(TRACE_KIND)
        .text(" x=")
        .num(u64(x))
        .text(" base=")
        .num(u64(baseline))
        .text(" fg=")
        .num(bridge::swap_rb(fg))
        .text(" bg=")
        .num(bridge::swap_rb(bg))
        .text(" tw=")
        .num(wlib::text_width(wlib::FONT_UI, u64(size), text, len))
        .text(" ax=")
        .num(wlib::window_x(win) + u64(zel::client_x_offset()))
        .text(" ay=")
        .num(wlib::window_y(win) + u64(zel::client_y_offset()))
        .text(" px=")
        .num(u64(size))
        .text(" t=");
    // Whole bytes (control bytes escaped to four) while the line with its
    // newline stays below the limit.
    u64 kept = 0;
    // The 1 is the newline. With 300 bytes used, 16 plain bytes or 4 escaped ones still fit, as
    // 300 + 16 + 1 = 317 is the last total below the limit. An escaped byte that does not fit
    // whole ends the text.
    for (u64 room = line.size(); kept < len; ++kept) {
        const auto c = std::uint8_t(text[kept]);
        const u64 cost = c < 0x20 || c == 0x7F || c == '\\' ? 4 : 1;
        if (room + cost + 1 >= TRACE_LINE_BELOW) break;
        room += cost;
    }
    line.outside(text, kept).emit();
}

// Paints back to front, so the order of the steps matters: a row's highlight lies under its
// progress, both lie under its icon and text, and the drop frame, thumb and outline come after all
// rows.
void paint(u64, uictx::UiContext* ctx, element::Element* e, void*) {
    if (!ctx || !e || zel::element_off_canvas(e)) return;
    zel::WindowState& win = zel::live();
    const u64 l = index_of_node(scene::node_of_element(&win.scene, e));
    // From here on l indexes every per-list array, so an element that belongs to no list must stop
    // here.
    if (l >= zel::LISTS) return;
    // Must be a named object declared before the first cell_text call: its lifetime is what lets
    // the cells of this paint share one scan.
    const ScanScope scan;
    zel::ListTable& t = win.lists;
    painter::Painter* p = ctx->painter;
    const i64 X = i64(e->x), Y = i64(e->y), W = i64(e->w), H = i64(e->h);
    const i64 s = zel::scale_px(1), hh = header_height();
    const bool tracing = zel::blink_off();
    painter::fill_round_rect(p, role(ctx, palette::input_bg), double(X), double(Y), double(W), double(H),
                             zel::field_radius_f());
    // The icons take their room from the first column only; the other columns start their text at
    // their own edge.
    const i64 icon_w = t.icons[l] ? icon_cell_width(l) : 0;
    if (t.header[l]) {
        // The band lies one pixel inside the field, so its corners are a pixel tighter, but never
        // below 0.
        const double r = zel::card_radius_f() - 1;
        painter::fill_round_rect(p, role(ctx, palette::control_bg), double(X + 1), double(Y + 1),
                                 double(W - 2), double(hh), r > 0 ? r : 0);
        i64 cx = X;
        for (u64 c = 0; c < t.columns[l] && c < zel::LIST_COLUMNS; ++c) {
            const i64 cw = column_width(l, c, W), o = c == 0 ? icon_w : 0;
            const i64 tw = positive_or_one(cw - TEXT_ROOM_LESS * s - o);
            i64 tx = cx + TEXT_X * s + o, base = 0;
            // The row NONE asks cell_text for the column's title.
            const char* title = cell_text(l, zel::NONE, c);
            if (!t.fitted_text[l]) {
                const i64 run_y = Y + (hh - RUN_H * s) / 2;
                menu::draw_text_run(tx, run_y - s, tw, title, palette::text_secondary);
                // The label finds its own baseline; this one is worked out for the trace line
                // alone. It centres the ascent in the run: with a run of 24 and an ascent of 12 it
                // lies 18 down.
                const i64 ascent = i64(wlib::text_ascent(wlib::FONT_UI, u64(screen::ui_font_px())));
                base = run_y + (RUN_H * s + ascent) / 2;
            } else {
                i64 width = tw;
                // Only a right-aligned text is placed by its width.
                if (t.right_aligned[l] >> c & 1) {
                    const i64 w = text_w(title, TITLE_PX * s);
                    // A title that does not fit with its padding stays at the left and is clipped.
                    // In a column of 100 without icons, a width of 40 is placed at 46 and ends 14
                    // before the edge, while 90 stays at the left.
                    if (RIGHT_PAD * s + w + o < cw) {
                        tx = cx + cw - RIGHT_PAD * s - w;
                        width = w; // the width it was placed in
                    }
                }
                base = zel::baseline_y(Y, hh, TITLE_PX * s);
                draw_text_clipped(tx, base, width, title, TITLE_PX * s, false,
                                  role(ctx, palette::text_secondary));
            }
            if (tracing)
                trace_text(tx, base, palette::role_colour(ctx->palette, palette::text_secondary),
                           palette::role_colour(ctx->palette, palette::control_bg), screen::ui_font_px(),
                           title);
            cx += cw;
        }
    }
    // The 2 keeps the rows clear of the outline. A row height of 0 counts as 1.
    const i64 top = Y + 2 + (t.header[l] ? hh : 0), rh = i64(t.row_height[l] ? t.row_height[l] : 1);
    const u64 n = visible_rows(l, H);
    bool marks = false;
    // One marked row is enough to switch the list from showing its selected row to showing its
    // marks. With none marked, a multi list highlights the selected row as other lists do.
    if (t.multi[l])
        for (u64 r = 0; r < t.rows[l] && r < zel::LIST_MARKED_ROWS && !marks; ++r)
            marks = marked(l, r);
    const Shared& sh = shared();
    // Without the test for 0, a list whose key is 0 would match when no list shows progress.
    const bool progress = sh.progress_key != 0 && sh.progress_key == t.key[l];
    for (u64 i = 0; i < n && t.top_row[l] + i < t.rows[l]; ++i) {
        const u64 r = t.top_row[l] + i;
        const i64 ry = top + i64(i) * rh;
        // A section row takes a full row's height but only shows its caption: the continue keeps
        // highlight, progress, icon and cells away from it.
        if (is_separator(l, r)) {
            // The caption is centred in what lies below the row's first 8 logical pixels, so that
            // it sits nearer to the rows it heads: in a row of 30, in the lower 22.
            draw_text_clipped(X + CAPTION_X * s,
                              i64(scroll::baseline_y(u64(ry + CAPTION_TOP * s), u64(rh - CAPTION_TOP * s),
                                                     u64(CAPTION_PX * s))),
                              W - 2 * CAPTION_X * s, cell_text(l, r, 0), CAPTION_PX * s, true,
                              role(ctx, palette::text_secondary));
            continue;
        }
        const bool selected = marks ? marked(l, r) : r == t.selected[l];
        const double bx = double(X + ROW_INSET * s), bw = double(W - 2 * ROW_INSET * s);
        if (selected) {
            painter::fill_round_rect(p, role(ctx, palette::selection_bg), bx, double(ry), bw, double(rh),
                                     zel::radius_f());
            menu::draw_accent_bar(p, X + ROW_INSET * s, ry, rh);
        } else if (t.hovered_list == l + 1 && t.hovered_row == r + 1) {
            // Selection wins over hover. Both hover fields hold an index plus one, so row 4 is
            // stored as 5 and 0 matches nothing.
            painter::fill_round_rect(p, role(ctx, palette::control_hover), bx, double(ry), bw, double(rh),
                                     zel::radius_f());
        }
        // The bound guards the progress array. A selected row keeps its bars but not its tint,
        // which would colour over the selection.
        if (progress && r < PROGRESS_ROWS && (!selected || sh.progress_bars))
            paint_progress(ctx, l, r, X, W, ry, rh);
        i64 o = 0;
        if (t.icons[l]) {
            // The indent moves icon and text together: at level 2 and a scale of 1, both start 32
            // further right.
            const i64 indent = i64(row_indent(l, r)) * INDENT_STEP * s;
            paint_icon_cell(t.icons[l][r], X + ICON_X * s + indent, ry, rh, cell_text(l, r, 0), selected);
            o = icon_w + indent;
        }
        const u32 text_role = selected ? palette::selection_text : palette::text_primary;
        // Such a row shows cells 0 and 1 one above the other and skips the column loop. The
        // baselines are fixed distances from the row's top, not shares of rh, so the row height
        // must leave room for the detail line.
        if (t.two_line[l]) {
            const u32 detail_role = selected ? palette::selection_text : palette::text_secondary;
            const i64 tx = X + TEXT_X * s + o, tw = W - TWO_LINE_ROOM_LESS * s - o;
            draw_text_clipped(tx, ry + TITLE_BASE * s, tw, cell_text(l, r, 0), CELL_PX * s, true,
                              role(ctx, text_role));
            const char* detail = cell_text(l, r, 1);
            draw_text_clipped(tx, ry + DETAIL_BASE * s, tw, detail, DETAIL_PX * s, false,
                              role(ctx, detail_role));
            if (tracing)
                trace_text(
                    tx, ry + DETAIL_BASE * s, palette::role_colour(ctx->palette, detail_role),
                    palette::role_colour(ctx->palette, selected ? palette::selection_bg : palette::input_bg),
                    DETAIL_PX * s, detail);
            continue;
        }
        i64 cx = X;
        for (u64 c = 0; c < t.columns[l] && c < zel::LIST_COLUMNS; ++c) {
            const i64 cw = column_width(l, c, W), oc = c == 0 ? o : 0;
            const char* cell = cell_text(l, r, c);
            if (!t.fitted_text[l]) {
                // A row of 30 moves its run of 24 down by 3; a row no higher than the run gets no
                // lift, as a negative one would push the text into the row above.
                const i64 lift = rh > RUN_H * s ? (rh - RUN_H * s) / 2 : 0;
                menu::draw_text_run(cx + TEXT_X * s + oc, ry + lift - s, cw - TEXT_ROOM_LESS * s - oc, cell,
                                    text_role);
            } else {
                const u32 colour = selected ? palette::selection_text
                                   : c == 0 ? palette::text_primary
                                            : palette::text_secondary;
                const i64 aw = positive_or_one(cw - TEXT_ROOM_LESS * s - oc);
                // Shortened before it is measured, so that a right-aligned cell is placed by what
                // is really drawn. The result may lie in ellipsize's one buffer, so it has to be
                // drawn before the next cell is shortened.
                const char* shown = ellipsize(cell, aw, CELL_PX * s);
                i64 tx = cx + TEXT_X * s + oc, width = aw;
                if (t.right_aligned[l] >> c & 1) {
                    const i64 w = text_w(shown, CELL_PX * s);
                    if (RIGHT_PAD * s + w + oc < cw) {
                        tx = cx + cw - RIGHT_PAD * s - w;
                        width = w; // the width it was placed in
                    }
                }
                draw_text_clipped(tx, zel::baseline_y(ry, rh, CELL_PX * s), width, shown, CELL_PX * s, false,
                                  role(ctx, colour));
            }
            cx += cw;
        }
    }
    // The target may be scrolled out of view, hence the test against the visible rows. Its list
    // and row are plain indices, unlike the hover fields.
    if (t.drop_target_list == l && t.drop_target_row >= t.top_row[l] && t.drop_target_row < t.top_row[l] + n)
        painter::stroke_round_rect(p, role(ctx, palette::accent), double(X + ROW_INSET * s),
                                   double(top + i64(t.drop_target_row - t.top_row[l]) * rh),
                                   double(W - 2 * ROW_INSET * s), double(rh), zel::radius_f(),
                                   double(DROP_LINE * s));
    // No thumb when all rows fit. Its track is as high as the n visible rows, not as the whole
    // field.
    if (n > 0 && n < t.rows[l]) {
        const bool active = t.hovered_list == l + 1 || t.scrollbar_list == l;
        const std::uint32_t thumb = palette::role_colour(ctx->palette, palette::text_secondary) | THUMB_ALPHA
                                                                                                      << 24;
        scroll::draw_list_thumb(p, t.rows[l], n, t.top_row[l], thumb, active, double(X), double(top),
                                double(W), double(i64(n) * rh), double(s));
    }
    // Drawn last, over the edges of the header band and the rows.
    painter::stroke_round_rect(p, role(ctx, palette::border), double(X), double(Y), double(W), double(H),
                               zel::field_radius_f(), 1);
}

// Keeps the pointer only; an index out of range is ignored, and null takes the label away.
void set_item_text(u64 item, const char* text) {
    if (item < ITEM_TEXTS) g_item_texts[item] = text;
}

// Two values are at work: the parameter gives the item whose label is drawn, the element's own
// value gives the symbol's code.
void paint_symbol_item(u64 value, uictx::UiContext* ctx, element::Element* e, void*) {
    if (!ctx || !e || zel::element_off_canvas(e)) return;
    widget::paint_default(ctx, e);
    const i64 s = zel::scale_px(1), x = i64(e->x), y = i64(e->y), w = i64(e->w), h = i64(e->h);
    const u32 colour = role(ctx, element::is_disabled(e) ? palette::text_disabled : palette::text_primary);
    app::draw_symbol(u32(element::value(e)), x + ITEM_X * s, y + (h - ITEM_SYMBOL_PX * s) / 2,
                     ITEM_SYMBOL_PX * s, colour);
    // Wraps round for values 0 and 1, which is why the next line tests the value before item is
    // used as an index.
    const u64 item = value - ITEM_VALUE_FIRST;
    if (value < ITEM_VALUE_FIRST || item >= ITEM_TEXTS || !g_item_texts[item]) return;
    // The label starts 8 + 18 + 6 = 32 logical pixels in and gets the rest of the item's width.
    const i64 lx = x + (ITEM_X + ITEM_SYMBOL_PX + ITEM_GAP) * s;
    app::draw_label(lx, y + (h - app::LABEL_H) / 2, x + w - lx, g_item_texts[item]);
}

// Returns either the text itself or a static buffer that the next shortened text overwrites, so a
// caller uses the result at once and does not free it. The text must not be null.
const char* ellipsize(const char* text, i64 width, i64 size) {
    static char buffer[ELLIPSIS_BYTES];
    u64 len = 0;
    while (text[len] != '\0')
        ++len;
    if (len == 0 || len >= ELLIPSIS_LIMIT || width < zel::scale_px(MIN_ELLIPSIS_W)) return text;
    if (i64(wlib::text_width(wlib::FONT_UI, u64(size), text, len)) <= width) return text;
    const i64 dots = i64(wlib::text_width(wlib::FONT_UI, u64(size), "...", 3));
    // A text of ASCII only measures each prefix as the window library's
    // one pass over it does (no prefix is shaped), so the longest prefix
    // with room for the dots comes out of that pass; any other text is
    // measured prefix by prefix, as its prefixes may shape.
    if (utf8::is_ascii(reinterpret_cast<const std::uint8_t*>(text), len)) {
        // Also keeps the difference passed below from going negative and turning into a huge
        // unsigned width.
        if (dots > width) return text;
        const u64 k = wlib::fit_prefix(wlib::FONT_UI, u64(size), text, len, u64(width - dots));
        return with_dots(buffer, text, len, k);
    }
    // Runs from len - 1 down to 0; the full length was already found too wide. At k = 0 the dots
    // stand alone.
    for (u64 k = len; k-- > 0;) {
        const auto b = std::uint8_t(text[k]);
        // A cut before a continuation byte would split a character: in C3 A9 the cut at 1 is
        // passed over and the one at 0 is tried.
        if (b >= 0x80 && b <= 0xBF) continue;
        if (i64(wlib::text_width(wlib::FONT_UI, u64(size), text, k)) + dots <= width)
            return with_dots(buffer, text, len, k);
    }
    // Not even the dots fit, so the whole text goes back and the drawing call clips it.
    return text;
}

} // namespace list
