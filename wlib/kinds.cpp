// Helpers every widget painter shares.
#include "wlib/kinds.h"

#include "sys/screen.h"
#include "sys/theme.h"
#include "sys/utf8.h"
#include "wlib/draw.h"
#include "wlib/wlib.h"

namespace wlib {
namespace {

// Control heights of 8 and more lose this much; scrollbars of 10 and more
// lose SCROLLBAR_TRIM, and the thumb is THUMB_INSET narrower.
constexpr u64 CONTROL_TRIM = 4, CONTROL_TRIM_FROM = 8;
constexpr u64 CHECK_TRIM = 8;
constexpr u64 SCROLLBAR_TRIM = 6, SCROLLBAR_TRIM_FROM = 10;
constexpr u64 THUMB_INSET = 2;
// The focus ring of an accent button stands this far outside it.
constexpr u64 ACCENT_RING_GAP = 3;
constexpr u64 LIST_ICON_PAD = 3;
// A fourth window type that, like the menu and the drag ghost, stands on
// the menu background.
constexpr u64 WIN_MENU_LIKE = 4;

// The start x of the last text, kept because draw_text_aligned returns only the x after it;
// trace_text_line reads it for its " x=" field.
struct State {
    u64 last_text_x;
};

State g{};

u64 ui_px() {
    return u64(screen::ui_font_px());
}

u32 slot_colour(int slot) {
    return u32(theme::colour(slot));
}

// a * b / c in 128 bits; c is not 0.
u64 mul_div(u64 a, u64 b, u64 c) {
    // The product is formed in 128 bits, so a large scroll position times a track length cannot
    // overflow before the division.
    return u64((unsigned __int128)a * b / c);
}

// Bytes of an outside text whose escaped form fits room characters, cut
// before a character that does not fit whole.
u64 whole_chars_fitting(const char* text, u64 len, u64 room) {
    // A control byte, DEL or backslash is written as four characters by TraceLine::put_outside;
    // the test below must match the one there, or the fit is miscounted.
    constexpr u64 ESCAPED = 4; // \xNN
    u64 used = 0, k = 0;
    while (k < len) {
        unsigned char c = static_cast<unsigned char>(text[k]);
        u64 cost = c < 0x20 || c == 0x7f || c == '\\' ? ESCAPED : 1;
        if (used + cost > room) break;
        used += cost;
        ++k;
    }
    // The loop may have stopped inside a multi-byte character, so step back to its lead byte. With
    // "aé" (3 bytes) and room 2, k stops at 2 on a continuation byte and goes back to 1, leaving
    // only "a". A stop on a lead or ASCII byte needs no step back.
    if (k < len)
        while (k > 0 && utf8::is_continuation(std::uint8_t(text[k])))
            --k;
    return k;
}

} // namespace

// ---- lines and cells -----------------------------------------------------------

const char* list_line(const char* text, u64 n) {
    if (!text) return nullptr;
    const char* p = text;
    // Skips n newlines from the start, so each call costs the length of the text before the item.
    // For "a\n\nb", item 1 is the empty line between the newlines; for "a\n", item 1 ends at the
    // NUL and gives null.
    for (u64 i = 0; i < n; ++i) {
        while (*p && *p != '\n')
            ++p;
        if (!*p) return nullptr;
        ++p;
    }
    return *p ? p : nullptr;
}

u64 line_len(const char* p) {
    u64 n = 0;
    if (p)
        while (p[n] && p[n] != '\n')
            ++n;
    return n;
}

const char* cell_at(const char* line, u64 len, u64 k) {
    if (!line) return nullptr;
    u64 i = 0;
    for (u64 tabs = 0; tabs < k; ++tabs) {
        while (i < len && line[i] != '\t')
            ++i;
        // The tab has to lie within len, so a search never runs into the next line. In "ab\tc"
        // cell 1 starts at offset 3; cell 2 finds no second tab and gives null.
        if (i >= len) return nullptr;
        ++i;
    }
    return line + i;
}

// Here len counts from the cell, not from its line: a caller with a line length first subtracts
// the cell's offset.
u64 cell_len(const char* cell, u64 len) {
    u64 i = 0;
    if (cell)
        while (i < len && cell[i] != '\t')
            ++i;
    return i;
}

// ---- sizes from the theme --------------------------------------------------------

u64 row_height() {
    return theme::metric(theme::M_ROW);
}

u64 control_height() {
    u64 h = theme::metric(theme::M_CTRL_H);
    // The trim starts at a threshold, so small metrics stay whole: 28 gives 24 and 8 gives 4, but
    // 7 stays 7.
    return h >= CONTROL_TRIM_FROM ? h - CONTROL_TRIM : h;
}

u64 check_size() {
    return sat_sub(control_height(), CHECK_TRIM);
}

u64 half_pad() {
    return theme::metric(theme::M_PAD_X) / 2;
}

u64 text_inset() {
    return sat_sub(half_pad(), 1);
}

u64 scrollbar_width() {
    u64 r = row_height();
    // A row height of 24 gives a bar of 18, and from it a thumb of 14; a row height of 9 is kept
    // as it is.
    return r >= SCROLLBAR_TRIM_FROM ? r - SCROLLBAR_TRIM : r;
}

u64 scrollbar_thumb_width() {
    return sat_sub(scrollbar_width(), 2 * THUMB_INSET);
}

// ---- text --------------------------------------------------------------------------

u64 draw_text_aligned(u64 font, u64 size, u64 x, u64 baseline, u64 width, const char* text, u64 len,
                      u32 colour, u64 align) {
    if (!text || len == 0) {
        // Even an empty text records its x, so a later trace does not report the position of some
        // earlier text.
        g.last_text_x = x;
        return x;
    }
    u64 start = x;
    if (align != ALIGN_LEFT) {
        // Spare room is 0 when the text is wider than width, which makes both alignments start at
        // x. With width 100 and a text of 40, centred starts at x + 30 and right-aligned at x +
        // 60.
        u64 room = sat_sub(width, text_width(font, size, text, len));
        start = x + (align == ALIGN_CENTRE ? room / 2 : room);
    }
    g.last_text_x = start;
    return text_draw(font, size, start, baseline, text, len, colour);
}

u64 last_text_x() {
    return g.last_text_x;
}

u64 text_baseline_in(u64 top, u64 height) {
    u64 px = ui_px();
    // With top 100, height 24, line height 16 and ascent 12 the baseline is 100 + 4 + 12 = 116. A
    // line taller than the box starts at top.
    return top + sat_sub(height, line_height(px)) / 2 + text_ascent(FONT_UI, px);
}

u32 window_bg_colour(u64 window) {
    switch (win_get(window, W_TYPE)) {
    case WIN_DIALOG:
        return slot_colour(theme::DIALOG_BG);
    case WIN_MENU:
    case WIN_GHOST:
    case WIN_MENU_LIKE:
        return slot_colour(theme::MENU_BG);
    default:
        return slot_colour(theme::WINDOW_BG);
    }
}

// ---- lists ---------------------------------------------------------------------------

u64 list_row_pitch(u64 widget) {
    u64 rh = row_height();
    if (widget >= MAXWD || wd_get(widget, D_TWO_LINE) == 0) return rh;
    u64 lh = line_height(ui_px());
    return lh < rh ? rh + lh : 2 * rh;
}

u64 centre_offset(u64 pitch, u64 item_h) {
    // Only rows taller than the plain row height are centred: pitch 40 with an item of 16 gives
    // 12. The item_h test also keeps the subtraction from wrapping.
    if (pitch > row_height() && item_h < pitch) return (pitch - item_h) / 2;
    return ROW_TEXT_OFFSET;
}

u64 list_icon_x(u64 widget) {
    return wd_get(widget, D_X) + 2 * u64(screen::ui_scale()) + LIST_ICON_PAD;
}

u32 row_icon(u64 widget, u64 row) {
    u64 array = wd_get(widget, D_ROW_ICONS);
    if (array == 0) return 0;
    // The widget word holds the address of an array of u64, one entry per row. The row is not
    // checked here, so the caller must pass one the array covers.
    u64 entry = reinterpret_cast<const u64*>(array)[row];
    return entry & ROW_ICON_FLAG ? u32(entry & ROW_ICON_CODE) : 0;
}

// ---- paint state and focus --------------------------------------------------------------

u64 widget_state(u64 widget) {
    u64 f = wd_get(widget, D_FLAGS);
    // The order decides when several flags are set: disabled hides pressed, and pressed hides
    // hovered.
    if (f & F_DISABLED) return STATE_DISABLED;
    if (f & F_PRESSED) return STATE_PRESSED;
    if (f & F_HOVERED) return STATE_HOVER;
    return STATE_NORMAL;
}

void paint_focus_ring(u64 widget) {
    paint_focus_ring_at(widget, wd_get(widget, D_X), wd_get(widget, D_Y), wd_get(widget, D_W),
                        wd_get(widget, D_H));
}

void paint_focus_ring_at(u64 widget, u64 x, u64 y, u64 w, u64 h) {
    // The focus word is the widget id + 1, hence the comparison. The rectangle is the caller's and
    // may differ from the widget's own.
    if (widget >= MAXWD || focus() != widget + 1 || w == 0 || h == 0) return;
    const Bridge& b = bridge();
    const u64 thickness = theme::metric(theme::M_FOCUS);
    const u64 r = radius_of_type(RADIUS_BUTTON);
    // Coordinates are unsigned, so an accent button nearer than the gap to the left or top edge
    // takes the plain ring below; x - gap would wrap.
    if ((wd_get(widget, D_FLAGS) & F_ACCENT) && x >= ACCENT_RING_GAP && y >= ACCENT_RING_GAP) {
        const u64 gap = ACCENT_RING_GAP;
        // Growing the radius by the gap keeps the ring's corners parallel to the button's. When
        // the stroke reports false, control falls through to the plain ring.
        if (b.stroke_round_rect(x - gap, y - gap, w + 2 * gap, h + 2 * gap, r + gap, thickness,
                                slot_colour(theme::WINDOW_TEXT)))
            return;
    }
    const u32 ring = slot_colour(theme::FOCUS_RING);
    if (!b.stroke_round_rect(x, y, w, h, r, thickness, ring)) b.round_outline(x, y, w, h, r, thickness, ring);
}

void paint_scrollbar(u64 x, u64 y, u64 length, u64 position, u64 visible, u64 total) {
    const Bridge& b = bridge();
    b.fill_panel_square(x, y, scrollbar_width(), length, slot_colour(theme::SCROLL_TRACK));
    // Leaving here when everything shows also keeps total - visible, the divisor below, above 0.
    if (total == 0 || visible >= total) return;
    // For length 200, visible 10 and total 40 the thumb is 50 long; position 15 then puts it at 15
    // * 150 / 30 = 75, and the last position, 30, at 150, flush with the track's end.
    u64 t = mul_div(length, visible, total);
    if (t < THUMB_MIN) t = length < THUMB_MIN ? length : THUMB_MIN;
    if (t > length) t = length;
    // Not clamped: a position past the end moves the thumb past the track.
    u64 offset = mul_div(position, length - t, total - visible);
    u64 tw = scrollbar_thumb_width();
    b.fill_panel(x + THUMB_INSET, y + offset, tw, t, role_radius(ROLE_THUMB, RADIUS_PILL, tw, t),
                 slot_colour(theme::SCROLL_THUMB), 0, 0);
}

u64 focused_widget() {
    return focus() == 0 ? MAXWD : focus() - 1;
}

u64 window_focused_widget(u64 slot) {
    const u64 held = win_get(slot, W_FOCUS);
    // A stored holder counts only while its id is within the table and its record still names this
    // window; otherwise the window answers as having no focus.
    if (held == 0 || held - 1 >= widget_count() || wd_get(held - 1, D_WINDOW) != slot) return MAXWD;
    return held - 1;
}

void set_focus(u64 widget) {
    if (focus() != 0) invalidate_widget(focus() - 1);
    if (widget >= widget_count()) {
        // Must run before the holder is cleared, since the old widget is what leads to its window.
        if (focus() != 0) win_set(wd_get(focus() - 1, D_WINDOW), W_FOCUS, 0);
        set_focus_holder(0);
    } else {
        set_focus_holder(widget + 1);
        // When the focus goes to another window, the old window's W_FOCUS is left alone, so that
        // window still knows its own holder.
        win_set(wd_get(widget, D_WINDOW), W_FOCUS, widget + 1);
        invalidate_widget(widget);
    }
    // Comes after the holder has changed, because caret_restart damages whichever widget holds the
    // focus at that moment.
    caret_restart();
    if (tracing())
        TraceShort()
            .text("focus id=")
            .num(i64(widget))
            .text(" kind=")
            .num(i64(wd_get(widget, D_KIND)))
            .emit();
}

// ---- trace of painted text ----------------------------------------------------------------

void trace_text(u64 window, u64 kind, u64 baseline, u32 fg, u32 bg, const char* text, u64 len) {
    // An uncut text: the drawn, kept and total lengths are all the same.
    trace_text_cut(window, kind, baseline, fg, bg, text, len, len, len);
}

void trace_text_cut(u64 window, u64 kind, u64 baseline, u32 fg, u32 bg, const char* text, u64 len, u64 kept,
                    u64 total) {
    trace_text_line(window, kind, baseline, fg, bg, text, len, kept, total, ui_px(), false);
}

void trace_text_line(u64 window, u64 kind, u64 baseline, u32 fg, u32 bg, const char* text, u64 len, u64 kept,
                     u64 total, u64 px, bool small) {
    // Call this right after drawing the text it reports: the x comes from the last
    // draw_text_aligned, not from an argument.
    if (!tracing() || !text || len == 0) return;
    TraceLong line;
    line.text(small ? "text2 win=" : "text win=")
        .num(window_server_id(window))
        .text(" kind=")
        .num(kind)
        .text(" x=")
        .num(g.last_text_x)
        .text(" base=")
        .num(baseline)
        .text(" fg=")
        .num(fg)
        .text(" bg=")
        .num(bg)
        .text(" tw=")
        .num(text_width(FONT_UI, px, text, len))
        .text(" ax=")
        .num(window_client_x(window))
        .text(" ay=")
        .num(window_client_y(window))
        .text(" nq=")
        .num(kept)
        .text(" nv=")
        .num(total);
    if (small) line.text(" px=").num(px);
    line.text(" t=");
    // The text goes last and is trimmed to the room left in the line, because the builder itself
    // cuts character by character and could split an escape or a UTF-8 character.
    line.outside(text, whole_chars_fitting(text, len, TraceLong::KEEP - line.size())).emit();
}

void kinds_reset() {
    g = State{};
}

} // namespace wlib
