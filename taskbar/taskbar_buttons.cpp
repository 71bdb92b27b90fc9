// The painters of the bar's single elements: a button with its state
// background, app symbol, network-mark image and label; a button showing
// one symbol-font glyph; the built-in logo; the running pill under a
// running app's button, the dots beside it for grouped windows and the
// count badge of a pinned app. All draw in bar pixels through the window
// library's drawing interface and are cut by the band's clip.
#include <cstring>

#include "sys/screen.h"
#include "sys/theme.h"
#include "taskbar/taskbar_internal.h"
#include "wlib/icon.h"
#include "wlib/wlib.h"

namespace taskbar {
namespace {

// The rounded style is used while the theme's window radius is not 0 or
// its style switch (metric 12, unscaled) is below this.
constexpr int STYLE_METRIC = 12;
constexpr u64 STYLE_ROUNDED_BELOW = 50;
// Fill mixes of the rounded style, percent of the second colour.
constexpr u64 FOCUSED_PRESSED_MIX = 65, OVER_MIX = 55;

// Button content: the room beside a symbol and a mark, the least margin
// around the label, the content's margin when it does not fit, and the
// gap between symbol, mark and label (times the scale).
constexpr u64 SYMBOL_ROOM = 3, MARK_ROOM = 3, LABEL_MARGIN = 8, CONTENT_MARGIN = 3, CONTENT_SLACK = 6;
// The network mark's side in its own pixels.
constexpr u64 MARK_UNITS = 12;
constexpr u64 CONTENT_GAP_UNITS = 4;
// An app symbol keeps this margin (times the scale) from the button's
// height; its whole-pixel blocks lie between these.
constexpr u64 SYMBOL_MARGIN_UNITS = 4, SYMBOL_DEFAULT_UNITS = 24;
constexpr u64 BLOCK_MIN = 1, BLOCK_MAX = 8;

// The built-in logo: the least box side, the margin around it, and the
// channel spread below which a logo pixel is grey and takes the text colour.
constexpr u64 LOGO_BOX_MIN = 8, LOGO_MARGIN = 4, GREY_SPREAD = 24;

// The running pill: its least button, height, idle length, the share of
// the button when active without a label, and the room it keeps.
constexpr u64 PILL_MIN_W = 12, PILL_MIN_H = 6, PILL_H = 3, PILL_IDLE = 10, PILL_SHARE = 45, PILL_ROOM = 4;
// The least of a cut label that shows for the active pill to lie under it
// (narrower, the pill lies under the symbol): the idle pill's length.
constexpr u64 LABEL_SHOWN_MIN = PILL_IDLE;
// The rows between a button's content and its pill.
constexpr u64 PILL_CLEAR = 1;
// The rows an initial keeps free at its button's edges, and a symbol over
// a foot at the top: ink there would be a cut glyph's.
constexpr u64 CONTENT_EDGE = 1;
// An initial shrinks with its button down to this size (pixels), below
// which no letter reads; the letters whose descenders are the font's.
constexpr u64 INITIAL_MIN_PX = 6;
constexpr char DESCENDERS[] = "gjpqy";
// Group dots: size, distance left of the pill and the least pill x, gap right.
constexpr u64 DOT_W = 4, DOT_LEFT = 7, DOT_LEFT_MIN = 8, DOT_GAP = 3;
// The generic app symbol: a window frame of this side (times the scale)
// with lines of a sixteenth of it and a title band of a quarter; below
// the least side (pixels) no frame reads.
constexpr u64 GENERIC_SIDE = 16, GENERIC_BAND_PART = 4, GENERIC_MIN = 8;
// The badge: counts above this show "9+"; its margin and text room.
constexpr u64 BADGE_MAX_DIGIT = 9, BADGE_ROOM = 6, BADGE_MARGIN = 1, BADGE_EXTRA_H = 2;

constexpr u64 PERCENT = 100;
constexpr u64 ALPHA_SHIFT = 24, BYTE = 0xFF, RGB = 0xFFFFFF;

u64 scale() {
    return u64(screen::ui_scale());
}

u32 slot(int s) {
    return u32(theme::colour(s));
}

u32 mix(int a, int b, u64 percent) {
    return u32(theme::colour_mix(theme::colour(a), theme::colour(b), percent));
}

u64 min2(u64 a, u64 b) {
    return a < b ? a : b;
}

u64 max1(u64 a) {
    return a > 0 ? a : 1;
}

// Centres a length in a room: start + (room - length) / 2, or start when it
// does not fit.
u64 centred(u64 start, u64 room, u64 length) {
    return room > length ? start + ((room - length) >> 1) : start;
}

// The pointer over a bar rectangle (screen coordinates against the bar's).
bool pointer_over(u64 x, u64 y, u64 w, u64 h) {
    const Rect bar = bar_rect();
    const i64 px = screen::pointer_x() - bar.x, py = screen::pointer_y() - bar.y;
    return px >= i64(x) && px < i64(x + w) && py >= i64(y) && py < i64(y + h);
}

u64 avail(u64 h) {
    const u64 m = SYMBOL_MARGIN_UNITS * scale();
    return h > m ? h - m : h;
}

// A symbol's size on a button of height h from one of its sides.
u64 symbol_side(Image symbol, u64 h, u64 side) {
    if (icon::symbol_drawable(symbol.bytes, symbol.len)) {
        const u64 m = SYMBOL_MARGIN_UNITS * scale();
        return h > m ? h - m : SYMBOL_DEFAULT_UNITS * scale();
    }
    return side * symbol_scale(symbol, h);
}

// The size an initial is drawn at: the labels', or the largest below it
// at which its ink fits the rows and its advance the width less an edge
// on each side; 0 when not even the least size fits.
u64 initial_px(const char* text, u64 len, u64 w, u64 rows) {
    const u64 body = theme::font_px(theme::TEXT_BODY);
    const u64 room = w > 2 * CONTENT_EDGE ? w - 2 * CONTENT_EDGE : 0;
    const auto ink = [&](u64 px) {
        return wlib::text_rise(wlib::FONT_UI, px, text, len) +
               wlib::text_descent(wlib::FONT_UI, px, text, len);
    };
    const auto wide = [&](u64 px) { return wlib::text_width(wlib::FONT_UI, px, text, len); };
    const u64 tall = ink(body), across = wide(body);
    if (tall <= rows && across <= room) return body;
    // Ink and advance shrink about in step with the size: start there.
    u64 px = body - 1;
    if (tall > rows) px = min2(px, body * rows / tall);
    if (across > room) px = min2(px, body * room / across);
    for (; px >= INITIAL_MIN_PX; --px)
        if (ink(px) <= rows && wide(px) <= room) return px;
    return 0;
}

// The font's descent at the labels' size: how far its descending letters
// reach below the baseline, measured once.
u64 label_descent() {
    PaintState& p = g.paint;
    if (!p.descent_known) {
        p.descent = wlib::text_descent(wlib::FONT_UI, theme::font_px(theme::TEXT_BODY), DESCENDERS,
                                       sizeof DESCENDERS - 1);
        p.descent_known = true;
    }
    return p.descent;
}

// A symbol's drawn size on a button of height h: its usual one, or, when
// that is taller than the rows or wider than the columns it may take (0:
// no limit), the largest that fits both, whole blocks of at least one
// pixel for a block-drawn symbol. One too large even for blocks of one
// pixel is resampled to fit, as image symbols are (k 0).
struct SymbolSize {
    u64 w, h, k;
};

SymbolSize symbol_fit(Image symbol, u64 h, u64 rows, u64 cols) {
    SymbolSize z{symbol_width(symbol, h), symbol_height(symbol, h), symbol_scale(symbol, h)};
    const bool tall = rows != 0 && z.h > rows, wide = cols != 0 && z.w > cols;
    if (!tall && !wide) return z;
    const u64 r = tall ? rows : z.h, c = wide ? cols : z.w;
    if (icon::symbol_drawable(symbol.bytes, symbol.len)) return {min2(r, c), min2(r, c), z.k};
    const u64 fw = icon::symbol_width(symbol.bytes, symbol.len),
              fh = icon::symbol_height(symbol.bytes, symbol.len);
    if (fw == 0 || fh == 0) return {0, 0, BLOCK_MIN};
    const u64 k = min2(r / fh, c / fw);
    if (k >= BLOCK_MIN) return {fw * k, fh * k, k};
    // Its shape kept: the side that meets its limit takes it whole.
    if (fw * r <= fh * c) return {max1(fw * r / fh), r, 0};
    return {c, max1(fh * c / fw), 0};
}

} // namespace

bool rounded_style() {
    return theme::radius() != 0 || theme::metric(STYLE_METRIC) < STYLE_ROUNDED_BELOW;
}

const ButtonRecords& button_records() {
    return g.paint.rec;
}

// ---- symbol sizes ----------------------------------------------------------

u64 symbol_scale(Image symbol, u64 h) {
    const u64 s = scale();
    const u64 sh = icon::symbol_height(symbol.bytes, symbol.len);
    if (sh == 0) return s;
    u64 k = avail(h) / sh;
    k = k < BLOCK_MIN ? BLOCK_MIN : k > BLOCK_MAX ? BLOCK_MAX : k;
    return k < s ? s : k;
}

u64 symbol_width(Image symbol, u64 h) {
    return symbol_side(symbol, h, icon::symbol_width(symbol.bytes, symbol.len));
}

u64 symbol_height(Image symbol, u64 h) {
    return symbol_side(symbol, h, icon::symbol_height(symbol.bytes, symbol.len));
}

// ---- buttons ---------------------------------------------------------------

u64 running_foot() {
    // A side bar's buttons grow short with many windows; a row's keep their
    // height, their content above the pill as it is.
    return rounded_style() && vertical() ? PILL_H + PILL_CLEAR : 0;
}

u64 label_least_height() {
    const u64 foot = running_foot();
    return bar_ascent() + label_descent() + (foot != 0 ? foot + PILL_CLEAR : 0);
}

u64 draw_button(u64 x, u64 y, u64 w, u64 h, const char* text, bool focused, bool hidden, Image mark,
                Image symbol, u64 foot, bool initial) {
    const bool over = pointer_over(x, y, w, h);
    const bool pressed = over && (screen::pointer_buttons() & 1) != 0;
    u32 ink = slot(SLOT_TEXT), under = slot(SLOT_BAR);
    if (rounded_style()) {
        bool filled = true;
        u32 fill = 0;
        if (focused && pressed)
            fill = mix(SLOT_HOVER, SLOT_PRESSED, FOCUSED_PRESSED_MIX);
        else if (focused)
            fill = slot(SLOT_HOVER);
        else if (pressed)
            fill = slot(SLOT_PRESSED);
        else if (over)
            fill = mix(SLOT_PANEL, SLOT_HOVER, OVER_MIX);
        else
            filled = false;
        if (filled) {
            wlib::draw_panel(x, y, w, h, wlib::RADIUS_BUTTON, 0, fill, 0);
            under = fill;
        }
        if (hidden) ink = slot(SLOT_MUTED);
    } else {
        // Over and pressed do not change a bevelled button.
        const u32 fill = focused ? slot(SLOT_SELECT) : hidden ? slot(SLOT_TRACK) : slot(SLOT_FACE);
        ink = focused ? slot(SLOT_SELECT_TEXT) : hidden ? slot(SLOT_MUTED) : slot(SLOT_TEXT);
        wlib::fill_bevel(x, y, w, h, fill, slot(SLOT_HOVER), slot(SLOT_BORDER), focused);
        under = fill;
    }

    const u64 s = scale();
    const u64 len = str_len(text);
    // The rows the content may take: over a foot, those above the foot and
    // a clear row; an initial, and over a foot a symbol too, also keeps a
    // row free at the button's top and, without a foot, at its bottom.
    const u64 clear = h > foot + 1 ? y + h - foot - 1 : y + h;
    const u64 top = y + CONTENT_EDGE, bottom = foot != 0          ? clear
                                               : h > CONTENT_EDGE ? y + h - CONTENT_EDGE
                                                                  : y + h;
    const u64 rows = bottom > top ? bottom - top : 0;
    const u64 rows_limit = foot != 0 ? rows : 0;
    // The network mark in blocks of the scale, or over a foot of as many
    // pixels as keep it whole in the rows above the foot.
    u64 mark_k = s;
    while (foot != 0 && mark_k > 1 && MARK_UNITS * mark_k > rows)
        --mark_k;
    const u64 mark_w = MARK_UNITS * mark_k;
    SymbolSize art = symbol ? symbol_fit(symbol, h, rows_limit, 0) : SymbolSize{};
    // A button too narrow for the symbol and the mark after it, from the
    // content's margin, would cut them at its end. There the symbol and the
    // mark take at most the width less an edge each side, and stand
    // centred: the symbol gives up to the mark the room it needs, as long
    // as it keeps the mark's own size; below that the symbol stands alone.
    // Content that fits keeps its place.
    const bool narrow = symbol && CONTENT_MARGIN + art.w + (mark ? mark_w : 0) + CONTENT_EDGE > w;
    bool marked = static_cast<bool>(mark);
    if (narrow) {
        const u64 room = w > 2 * CONTENT_EDGE ? w - 2 * CONTENT_EDGE : 1;
        marked = mark && room >= 2 * mark_w;
        art = symbol_fit(symbol, h, rows_limit, marked ? room - mark_w : room);
    }
    const u64 sw = art.w;
    const u64 gap = CONTENT_GAP_UNITS * s;
    u64 reserve = symbol ? sw + SYMBOL_ROOM : 0;
    if (mark) reserve += mark_w + MARK_ROOM;
    // An initial takes the labels' size, or less as far as it then fits
    // beside the mark and the gap between them, with a column to spare for
    // a glyph whose ink reaches past its advance.
    const u64 initial_room = mark ? mark_w + gap + CONTENT_EDGE : reserve;
    u64 px = initial ? initial_px(text, len, w > initial_room ? w - initial_room : 0, rows)
                     : theme::font_px(theme::TEXT_BODY);
    // Where no initial fits beside the mark, the initial stands alone.
    if (initial && mark && px == 0) {
        marked = false;
        px = initial_px(text, len, w, rows);
    }
    u64 tw = len && px ? wlib::text_width(wlib::FONT_UI, px, text, len) : 0;
    bool cut = false; // the label's room is narrower than its text
    if (tw + LABEL_MARGIN + reserve > w && !initial) {
        tw = w > reserve + LABEL_MARGIN ? w - LABEL_MARGIN - reserve : 0;
        cut = true;
    }

    u64 cw = tw;
    if (symbol) cw += sw + (tw > 0 ? gap : 0);
    if (mark && (marked || !initial)) cw += mark_w + gap;
    u64 x0 = w > cw + CONTENT_SLACK || initial ? centred(x, w, cw) : x + CONTENT_MARGIN;
    if (narrow) x0 = centred(x, w, sw + (marked ? mark_w : 0));
    const u64 label_x = x0 + cw - tw;
    // Content wider than the button runs past its end: a label that would
    // start there has no room and is not drawn.
    const bool labelled = tw > 0 && label_x < x + w;
    // Centred, but on a button too short for it the content rises clear of
    // the foot's rows (the running pill's), up to the button's top.
    const u64 ascent =
        px == theme::font_px(theme::TEXT_BODY) ? bar_ascent() : wlib::text_ascent(wlib::FONT_UI, px);
    u64 baseline = y + ((h + ascent) >> 1) - 1;
    if (baseline > clear) baseline = clear;
    if (initial && labelled) {
        // Its whole ink between the top row kept free and the content's end.
        const u64 rise = wlib::text_rise(wlib::FONT_UI, px, text, len);
        const u64 below = wlib::text_descent(wlib::FONT_UI, px, text, len);
        if (baseline + below > bottom) baseline = bottom > below ? bottom - below : 0;
        if (baseline < top + rise) baseline = top + rise;
    } else if (foot != 0 && labelled) {
        // Descenders reach below the baseline: over a foot every label
        // rises by the font's descent, as far as its ascent stays on the
        // button, so that equal buttons keep their labels on one line.
        const u64 below = label_descent();
        const u64 least = y + bar_ascent();
        const u64 lift = clear > least + below ? clear - below : least;
        if (baseline > lift) baseline = lift;
    }
    ButtonRecords& r = g.paint.rec;
    r.label_x = label_x;
    r.label_w = labelled ? tw : 0;
    r.label_cut = labelled && cut;
    r.label_ink = ink;
    r.label_under = under;
    r.symbol_w = symbol ? sw : 0;
    r.symbol_x = x0;

    if (symbol) {
        const u64 sh = art.h;
        u64 sy = h > sh ? y + ((h - sh) >> 1) : y;
        if (sy + sh > clear) sy = clear > y + sh ? clear - sh : y;
        if (icon::symbol_drawable(symbol.bytes, symbol.len))
            icon::symbol_draw_smooth(symbol.bytes, symbol.len, x0, sy, sw);
        else if (art.k == 0)
            icon::symbol_draw_fitted(symbol.bytes, symbol.len, x0, sy, sw, sh);
        else
            icon::symbol_draw_scaled(symbol.bytes, symbol.len, x0, sy, art.k);
        x0 += sw + (tw > 0 ? gap : 0);
    }
    r.mark_x = x0;
    r.mark_y = centred(y, h, mark_w);
    // Over a foot the mark, as the symbol, stands clear of the pill's rows.
    if (foot != 0 && r.mark_y + mark_w > clear) r.mark_y = clear > y + mark_w ? clear - mark_w : y;
    if (marked) icon::symbol_draw_scaled(mark.bytes, mark.len, r.mark_x, r.mark_y, mark_k);
    // A label with no room beside the symbol and the mark is not drawn, nor
    // the plate behind it, which would stand over the symbol.
    if (len && labelled) {
        if (initial) // its plate, too, stays clear of the foot
            draw_text_px(label_x, baseline, text, len, ink, px, under, foot != 0 ? clear : NO_ROW_LIMIT);
        else
            draw_text(label_x, baseline, text, len, ink, theme::TEXT_BODY, under);
    }
    return label_x << 32 | (baseline & 0xFFFFFFFFu);
}

void draw_generic_symbol(u64 x, u64 y, u64 w, u64 h) {
    // At most its full side, smaller in a box too small for it, keeping
    // free the box's edge rows and columns.
    const u64 s = scale(), room = min2(w, h);
    const u64 side = min2(GENERIC_SIDE * s, room > 2 * CONTENT_EDGE ? room - 2 * CONTENT_EDGE : 0);
    if (side < GENERIC_MIN) return;
    const u64 line = side / GENERIC_SIDE > 0 ? side / GENERIC_SIDE : 1, band = side / GENERIC_BAND_PART;
    const u64 gx = x + ((w - side) >> 1), gy = y + ((h - side) >> 1);
    const u32 ink = slot(SLOT_TEXT);
    wlib::fill_rect(gx, gy, side, band, ink);               // title band
    wlib::fill_rect(gx, gy + side - line, side, line, ink); // bottom
    wlib::fill_rect(gx, gy, line, side, ink);               // left
    wlib::fill_rect(gx + side - line, gy, line, side, ink); // right
}

void draw_symbol_button(u64 x, u64 y, u64 w, u64 h, std::uint32_t code, u64 size) {
    draw_button(x, y, w, h, "", false, false, Image{}, Image{});
    if (have_glyphs() && size < w && size < h)
        wlib::icon_glyph_draw_centered(code, x + ((w - size) >> 1), y, size, h, size, slot(SLOT_TEXT));
}

// ---- the built-in logo -----------------------------------------------------

void logo_choice(u64 side, u64* size, u64* k) {
    u64 best_s = icon::logo_size(side), best_k = 1;
    for (u64 s : LOGO_SIZES) {
        for (u64 m = 1; m <= LOGO_SCALE_MAX; ++m) {
            const u64 d = s * m;
            if (d > side) break;
            const u64 best = best_s * best_k;
            if (d > best || (d == best && m < best_k)) {
                best_s = s;
                best_k = m;
            }
        }
    }
    *size = best_s;
    *k = best_k;
}

bool draw_mark(u64 x, u64 y, u64 w, u64 h, bool traced) {
    if (w < LOGO_BOX_MIN || h < LOGO_BOX_MIN) return false;
    draw_system_mark(x, y, w, h, traced);
    return true;
}

void draw_system_mark(u64 x, u64 y, u64 w, u64 h, bool traced) {
    if (w < LOGO_BOX_MIN || h < LOGO_BOX_MIN) return;
    u64 size = 0, k = 1;
    logo_choice(min2(w - LOGO_MARGIN, h - LOGO_MARGIN), &size, &k);
    const u64 side = size * k;
    // A logo larger than a small box stays centred on it, never left of 0.
    const i64 ox = i64(x) + (i64(w) - i64(side)) / 2, oy = i64(y) + (i64(h) - i64(side)) / 2;
    const u64 x0 = ox > 0 ? u64(ox) : 0, y0 = oy > 0 ? u64(oy) : 0;
    const u32 text = slot(SLOT_TEXT), face = slot(SLOT_FACE);
    u64 ink = 0;
    for (u64 row = 0; row < size; ++row) {
        for (u64 col = 0; col < size; ++col) {
            const u64 px = icon::logo_pixel(size, col, row);
            const u64 alpha = px >> ALPHA_SHIFT;
            if (alpha == 0) continue;
            const u64 r = (px >> 16) & BYTE, gr = (px >> 8) & BYTE, b = px & BYTE;
            const u64 hi = r > gr ? (r > b ? r : b) : (gr > b ? gr : b);
            const u64 lo = r < gr ? (r < b ? r : b) : (gr < b ? gr : b);
            const u32 colour = hi - lo < GREY_SPREAD ? text : u32(px & RGB);
            const u32 c = wlib::blend(face, colour, alpha);
            for (u64 i = 0; i < k; ++i)
                for (u64 j = 0; j < k; ++j)
                    wlib::draw_pixel(x0 + col * k + j, y0 + row * k + i, c);
            ++ink;
        }
    }
    g.paint.rec.logo_ink = ink;
    if (!traced) return;
    trace("taskbar: marke n=");
    trace_num(i64(side));
    trace(" x=");
    trace_num(i64(x0));
    trace(" y=");
    trace_num(i64(y0));
    trace(" ink=");
    trace_num(i64(ink));
    trace_end();
}

// ---- running pill, group dots, badge ---------------------------------------

void draw_running(u64 x, u64 y, u64 w, u64 h, bool active) {
    ButtonRecords& r = g.paint.rec;
    r.pill_x = r.pill_y = r.pill_w = 0;
    if (!rounded_style() || w < PILL_MIN_W || h < PILL_MIN_H) return;
    u64 length = PILL_IDLE;
    u32 colour = slot(SLOT_MUTED);
    if (active) {
        length = r.label_w ? r.label_w : w * PILL_SHARE / PERCENT;
        colour = slot(SLOT_ACCENT);
    }
    length = min2(length, w - PILL_ROOM);
    u64 px = x + ((w - length) >> 1);
    if (active && r.label_w != 0) {
        // The pill lies under the label; under what shows of it where the
        // button's end cuts it, or under the symbol where only a sliver of
        // it shows.
        const u64 end = x + w, shown = r.label_x + r.label_w > end ? end - r.label_x : r.label_w;
        if (shown == r.label_w && (!r.label_cut || shown >= LABEL_SHOWN_MIN)) {
            if (r.label_w == length) px = r.label_x;
        } else if (shown >= LABEL_SHOWN_MIN) {
            px = r.label_x;
            length = shown;
        } else if (r.symbol_w != 0) {
            length = min2(r.symbol_w, w - PILL_ROOM);
            px = r.symbol_w == length ? r.symbol_x : px;
            if (px + length > end) px = end - length;
        }
    }
    const u64 py = config().edge == EDGE_TOP ? y : y + h - PILL_H;
    wlib::draw_pill(px, py, length, PILL_H, colour);
    r.pill_x = px;
    r.pill_y = py;
    r.pill_w = length;
}

void draw_group_dots(u64 count) {
    const ButtonRecords& r = g.paint.rec;
    if (count < 2 || r.pill_w == 0) return;
    const u32 colour = slot(SLOT_MUTED);
    if (r.pill_x >= DOT_LEFT_MIN) wlib::draw_pill(r.pill_x - DOT_LEFT, r.pill_y, DOT_W, PILL_H, colour);
    if (count > 2) wlib::draw_pill(r.pill_x + r.pill_w + DOT_GAP, r.pill_y, DOT_W, PILL_H, colour);
}

void draw_badge(u64 x, u64 y, u64 w, u64 count, bool traced) {
    char text[3] = {};
    if (count > BADGE_MAX_DIGIT) {
        text[0] = '9';
        text[1] = '+';
    } else {
        text[0] = char('0' + count);
    }
    const u64 len = str_len(text);
    const u64 tw = wlib::text_width_sized(text, len, theme::TEXT_SMALL);
    const u64 bh = (button_size() >> 1) + BADGE_EXTRA_H;
    const u64 bw = tw + BADGE_ROOM > bh ? tw + BADGE_ROOM : bh;
    const u64 bx = x + w - bw - BADGE_MARGIN, by = y + BADGE_MARGIN;
    wlib::draw_panel(bx, by, bw, bh, wlib::RADIUS_BUTTON, 0, slot(SLOT_ACCENT), 0);
    const u64 ascent = wlib::text_ascent_sized(theme::TEXT_SMALL);
    draw_text(bx + ((bw - tw) >> 1), by + ((ascent + bh) >> 1) - 1, text, len, slot(SLOT_ON_ACCENT),
              theme::TEXT_SMALL, slot(SLOT_ACCENT));
    if (!traced) return;
    trace("taskbar: badge txt=");
    trace(text);
    trace(" n=");
    trace_num(i64(count));
    trace(" x=");
    trace_num(i64(bx));
    trace(" y=");
    trace_num(i64(by));
    trace(" w=");
    trace_num(i64(bw));
    trace(" h=");
    trace_num(i64(bh));
    trace_end();
}

// ---- queries on the task buttons ---------------------------------------------

u64 group_next(std::size_t button) {
    const TaskButton* b = task_button(button);
    if (!b) return 0;
    const u64 n = min2(b->window_count, GROUP_MAX);
    if (n == 0) return 0;
    u64 j = 0;
    for (u64 i = 0; i < n; ++i)
        if (b->group[i] == b->window_id) j = i;
    return b->group[(j + 1) % n];
}

u64 app_window_count(const char* app) {
    u64 n = 0;
    for (u64 i = 0; i < task_count() && i < MAX_BUTTONS; ++i)
        if (app_eq(g.tasks.button[i].app, app)) n += g.tasks.button[i].window_count;
    return n;
}

} // namespace taskbar
