// Labels, buttons, check boxes and text fields.
#include "wlib/widgets.h"
#include "wlib/widgets_internal.h"

namespace wlib {

using namespace wstate;

namespace {

// The check mark's arms, in pixels from the box's corner.
constexpr u64 TICK_SHORT = 4, TICK_LONG = 6;
// With these offsets the mark covers columns 3 to 12 and rows 4 to 10 of the box, so a box under
// 13 pixels wide would not hold it. A changed arm length moves where the arms meet.
constexpr u64 TICK_SHORT_X = 3, TICK_SHORT_Y = 6, TICK_LONG_X = 7, TICK_LONG_Y = 9;
// Gap between a check box and its caption.
constexpr u64 CHECK_CAPTION_GAP = 6;
// The selection and caret of a field stand this far inside it.
constexpr u64 FIELD_INSET_Y = 3;

// Draws a text shortened to width at (x, baseline), traced with what was
// kept of it.
void draw_cut(u64 window, u64 kind, const char* text, u64 n, u64 x, u64 baseline, u64 width, u32 fg, u32 bg) {
    const u64 px = ui_px();
    // A result of 0 means the text is drawn as it is. Otherwise e is the length of the shortened
    // copy that ellipsis_text() hands out.
    const u64 e = ellipsize(FONT_UI, px, text, n, width);
    const char* shown = e ? ellipsis_text() : text;
    const u64 len = e ? e : n;
    draw_text_aligned(FONT_UI, px, x, baseline, width, shown, len, fg, ALIGN_LEFT);
    // The shortened length includes three bytes of ellipsis, so e - 3 is what was kept of the
    // original: e = 10 reports 7 bytes out of n.
    trace_text_cut(window, kind, baseline, fg, bg, shown, len, e ? e - 3 : n, n);
}

u64 text_len(const char* s) {
    return c_len(s);
}

} // namespace

// ---- label -----------------------------------------------------------------------

void paint_label(u64 id) {
    // Paints at most two lines. The first takes what wrap_point allows, and the second takes all
    // the rest, shortened if it is still too wide.
    const u64 x = wd_get(id, D_X), y = wd_get(id, D_Y), w = wd_get(id, D_W);
    const u64 window = wd_get(id, D_WINDOW), px = ui_px();
    const char* text = text_of(id);
    const u64 n = text_len(text);
    const u64 b1 = y + text_ascent(FONT_UI, px), b2 = b1 + line_height(px);
    const u32 fg = slot_colour(theme::WINDOW_TEXT), bg = window_bg_colour(window);
    if (has_flag(id, F_WRAP) && n > 0 && text_width(FONT_UI, px, text, n) > w) {
        u64 k = wrap_point(FONT_UI, px, text, n, w);
        draw_text_aligned(FONT_UI, px, x, b1, w, text, k, fg, ALIGN_LEFT);
        trace_text(window, K_LABEL, b1, fg, bg, text, k);
        // The one space at the break is dropped so that the second line does not start with a gap.
        // The test k < n keeps the read inside the text.
        if (k < n && text[k] == ' ') ++k;
        draw_cut(window, K_LABEL, text + k, n - k, x, b2, w, fg, bg);
        return;
    }
    draw_cut(window, K_LABEL, text, n, x, b1, w, fg, bg);
}

// Uses the same width test as paint_label, so the height agrees with what a wrapping label paints.
// F_WRAP is not looked at here. A width of 0 or an empty text counts as one line.
u64 measure_label_height(u64 widget, u64 width) {
    const u64 px = ui_px(), lh = line_height(px);
    const char* text = text_of(widget);
    const u64 n = text_len(text);
    return n > 0 && width != 0 && text_width(FONT_UI, px, text, n) > width ? 2 * lh : lh;
}

// ---- button ------------------------------------------------------------------------

void trace_button(u64 window, u64 x, u64 y, u64 w, u64 h, u64 radius) {
    // Returns before the line is built, so painting costs next to nothing extra while tracing is
    // off. The ax and ay values are the button's position plus the origin of the window's client
    // area.
    if (!tracing()) return;
    TraceLong()
        .text("knopf x=")
        .num(x)
        .text(" y=")
        .num(y)
        .text(" w=")
        .num(w)
        .text(" h=")
        .num(h)
        .text(" r=")
        .num(radius)
        .text(" ax=")
        .num(window_client_x(window) + x)
        .text(" ay=")
        .num(window_client_y(window) + y)
        .emit();
}

void paint_button(u64 id) {
    const Bridge& b = bridge();
    const u64 x = wd_get(id, D_X), y = wd_get(id, D_Y), w = wd_get(id, D_W), h = wd_get(id, D_H);
    const u64 window = wd_get(id, D_WINDOW), flags = wd_get(id, D_FLAGS);
    const bool accent = flags & F_ACCENT, pressed = flags & F_PRESSED, hovered = flags & F_HOVERED;
    // Pressed wins over hovered, and hovered over the plain face. The accent set below follows the
    // same order.
    int face_slot = pressed ? theme::BUTTON_PRESSED : hovered ? theme::BUTTON_HOVER : theme::BUTTON_FACE;
    if (accent) face_slot = pressed ? theme::ACCENT_PRESSED : hovered ? theme::ACCENT_HOVER : theme::ACCENT;
    const u32 face = slot_colour(face_slot), border = slot_colour(theme::BORDER);
    const u64 r = role_radius(ROLE_BUTTON, RADIUS_BUTTON, w, h);
    // The highlight is a setting of the bridge, not an argument of draw_icon, so it is switched
    // off again right after the call. Left on, it would carry over to icons drawn later.
    b.set_icon_highlight(accent);
    const bool faced = b.draw_icon(0, x, y, w, h, widget_state(id), 0);
    b.set_icon_highlight(false);
    const u64 t = theme::metric(theme::M_BORDER);
    // The bridge has already drawn the face, so only the outline is added, at least one pixel
    // thick even if the theme's border is 0.
    if (faced) {
        b.stroke_round_rect(x, y, w, h, r, t ? t : 1, border);
    } else if (r > 0) {
        // The border is a full shape in the border colour with a smaller face laid over it: at 80
        // by 24 with t = 1 the face is 78 by 22. If the border would use up the whole button, the
        // face covers everything instead, which also keeps w - 2 * t from wrapping below zero.
        b.fill_round_rect(x, y, w, h, r, border);
        if (2 * t < w && 2 * t < h)
            b.fill_round_rect(x + t, y + t, w - 2 * t, h - 2 * t, sat_sub(r, t), face);
        else
            b.fill_round_rect(x, y, w, h, r, face);
    } else {
        b.fill_rect(x, y, w, h, face);
        b.bevel(x, y, w, h, slot_colour(theme::BUTTON_HOVER), border, pressed);
    }
    trace_button(window, x, y, w, h, r);
    int ink = accent ? theme::ON_ACCENT : theme::WINDOW_TEXT;
    // Tested last so that a disabled accent button is muted too.
    if (flags & F_DISABLED) ink = theme::TEXT_MUTED;
    const u32 colour = slot_colour(ink);
    const char* caption = text_of(id);
    const u64 n = text_len(caption), baseline = single_baseline(y, h);
    // A nonzero icon code replaces the caption on screen, but the caption is still traced below.
    // An icon larger than the button starts at its top left corner, since sat_sub stops at 0.
    if (u32 code = u32(wd_get(id, D_BUTTON_ICON))) {
        const u64 s = icon_px();
        icon_glyph_draw(code, x + sat_sub(w, s) / 2, y + sat_sub(h, s) / 2, s, colour);
    } else {
        draw_text_aligned(FONT_UI, ui_px(), x, baseline, w, caption, n, colour, ALIGN_CENTRE);
    }
    trace_text(window, K_BUTTON, baseline, colour, face, caption, n);
    paint_focus_ring(id);
}

// ---- check box -----------------------------------------------------------------------

void paint_checkbox(u64 id) {
    const Bridge& b = bridge();
    const u64 x = wd_get(id, D_X), y = wd_get(id, D_Y), h = wd_get(id, D_H);
    // The box is centred in the widget's height: h = 24 and s = 16 put it 4 pixels down.
    const u64 s = check_size(), by = y + sat_sub(h, s) / 2;
    b.fill_panel(x, by, s, s, role_radius(ROLE_CHECK, RADIUS_INPUT, s, s), slot_colour(theme::INPUT_BG), 0,
                 0);
    b.rect_outline(x, by, s, s, slot_colour(theme::BORDER));
    if (wd_get(id, D_VALUE) != 0) {
        // A fixed mark, whatever the box's size: a short arm down to the
        // right, then a long one up to the right, two pixels thick.
        const u32 accent = slot_colour(theme::ACCENT);
        // Runs from (3, 6) to (6, 9) inside the box, each step doubled one pixel lower for
        // thickness.
        for (u64 i = 0; i < TICK_SHORT; ++i) {
            b.pixel(x + TICK_SHORT_X + i, by + TICK_SHORT_Y + i, accent);
            b.pixel(x + TICK_SHORT_X + i, by + TICK_SHORT_Y + 1 + i, accent);
        }
        // Continues at (7, 9) and climbs to (12, 4), again doubled one pixel lower.
        for (u64 i = 0; i < TICK_LONG; ++i) {
            b.pixel(x + TICK_LONG_X + i, by + TICK_LONG_Y - i, accent);
            b.pixel(x + TICK_LONG_X + i, by + TICK_LONG_Y + 1 - i, accent);
        }
    }
    const char* caption = text_of(id);
    draw_text_aligned(FONT_UI, ui_px(), x + s + CHECK_CAPTION_GAP, single_baseline(y, h), 0, caption,
                      text_len(caption), slot_colour(theme::WINDOW_TEXT), ALIGN_LEFT);
    paint_focus_ring(id);
}

// ---- text field --------------------------------------------------------------------------

const char* field_display_text(u64 widget) {
    // An unmasked field returns its own text, possibly null. A masked one returns g.shown, a
    // single buffer shared by all fields, so the result holds only until the next masked field is
    // asked for.
    const char* text = text_of(widget);
    if (!text || !has_flag(widget, F_MASKED)) return text;
    const u64 m = bridge().mask_password(text, text_len(text), g.shown, SHOWN_TEXT);
    // The terminator may land at index SHOWN_TEXT, so g.shown needs one byte more than the size
    // given to mask_password.
    g.shown[m < SHOWN_TEXT ? m : SHOWN_TEXT] = 0;
    return g.shown;
}

// Turns a byte index of the real text into one of the displayed text by masking just the first i
// bytes and taking the length of the result. The local scratch buffer matters: paint_text_field
// still holds a pointer into g.shown when it calls this.
u64 field_display_index(u64 widget, u64 i) {
    if (!has_flag(widget, F_MASKED)) return i;
    const char* text = text_of(widget);
    char scratch[SHOWN_TEXT];
    return bridge().mask_password(text ? text : "", min2(i, text_len(text)), scratch, SHOWN_TEXT);
}

u64 field_x_of_index(u64 widget, u64 i) {
    const char* shown = field_display_text(widget);
    // An unmasked index comes back unchecked, so it is held to the length of the displayed text
    // here.
    const u64 k = min2(field_display_index(widget, i), text_len(shown));
    return wd_get(widget, D_X) + text_inset() + (shown ? text_width(FONT_UI, ui_px(), shown, k) : 0);
}

// The reveal button is a square as high as the field. It depends on F_SECRET, not F_MASKED, so it
// stays in place while the text is revealed.
u64 field_eye_width(u64 widget) {
    return has_flag(widget, F_SECRET) ? wd_get(widget, D_H) : 0;
}

bool field_eye_hit(u64 widget, u64 px) {
    const u64 e = field_eye_width(widget);
    // Adding e on the left avoids a subtraction that could wrap. With x = 100, w = 200 and h = 24
    // the button starts at 276. Neither the right edge nor the height is tested, so the caller
    // must already know that the point is in the field.
    return e != 0 && px + e >= wd_get(widget, D_X) + wd_get(widget, D_W);
}

bool field_revealed(u64 widget) {
    // Also true for a field that was never secret, since only the mask is tested.
    return widget < widget_count() && !has_flag(widget, F_MASKED);
}

void field_set_revealed(u64 widget, bool shown) {
    if (widget >= widget_count() || !has_flag(widget, F_SECRET)) return;
    const u64 flags = wd_get(widget, D_FLAGS);
    // Only F_MASKED changes. F_SECRET stays, or the button would vanish and the text could not be
    // masked again.
    wd_set(widget, D_FLAGS, shown ? flags & ~u64(F_MASKED) : flags | F_MASKED);
    invalidate_widget(widget);
    // The trace gives the length of the text, never the text itself.
    if (tracing())
        TraceShort()
            .text("eye id=")
            .num(i64(widget))
            .text(" shown=")
            .num(shown ? 1 : 0)
            .text(" len=")
            .num(i64(text_len(text_of(widget))))
            .emit();
}

void paint_field_eye(u64 widget) {
    if (!has_flag(widget, F_SECRET)) return;
    const u64 x = wd_get(widget, D_X), y = wd_get(widget, D_Y), w = wd_get(widget, D_W),
              h = wd_get(widget, D_H);
    const u64 e = h, ex = x + sat_sub(w, e);
    const bool shown = field_revealed(widget);
    const u32 code = shown ? EYE_SHOWN : EYE_MASKED;
    const u64 s = icon_px(), gw = icon_glyph_width(code, s);
    icon_glyph_draw_vcentred(code, ex + (gw < e ? (e - gw) / 2 : 0), y, h, s,
                             slot_colour(theme::WINDOW_TEXT));
    // Position and state are packed into one word so that a repaint with nothing changed adds no
    // trace line. With y = 40 and the text shown, the low part is 81. The word is shared by all
    // fields.
    const u64 packed = (ex << 32) + y * 2 + (shown ? 1 : 0);
    if (!tracing() || packed == g.last_eye) return;
    g.last_eye = packed;
    TraceShort()
        .text("eyerect x=")
        .num(i64(ex))
        .text(" y=")
        .num(i64(y))
        .text(" w=")
        .num(i64(e))
        .text(" shown=")
        .num(shown ? 1 : 0)
        .emit();
}

void paint_text_field(u64 id) {
    const Bridge& b = bridge();
    const u64 x = wd_get(id, D_X), y = wd_get(id, D_Y), w = wd_get(id, D_W), h = wd_get(id, D_H);
    const u64 px = ui_px();
    b.fill_panel(x, y, w, h, role_radius(ROLE_FIELD, RADIUS_INPUT, w, h), slot_colour(theme::INPUT_BG),
                 slot_colour(theme::BORDER), theme::metric(theme::M_BORDER));
    const char* t = field_display_text(id);
    const u64 q = text_len(t), base = single_baseline(y, h), ix = x + text_inset();
    u64 s0 = field_display_index(id, wd_get(id, D_CARET)), s1 = field_display_index(id, wd_get(id, D_ANCHOR));
    // The anchor may lie on either side of the caret, so the two are put in order before any
    // widths are measured.
    if (s1 < s0) {
        u64 k = s0;
        s0 = s1;
        s1 = k;
    }
    s0 = min2(s0, q);
    s1 = min2(s1, q);
    // Both widths are measured from the start of the text, so w1 - w0 is the width of the
    // selection.
    const u64 w0 = t ? text_width(FONT_UI, px, t, s0) : 0, w1 = t ? text_width(FONT_UI, px, t, s1) : 0;
    if (s0 < s1)
        b.fill_rect(ix + w0, y + FIELD_INSET_Y, sat_sub(w1, w0), sat_sub(h, 2 * FIELD_INSET_Y),
                    slot_colour(theme::SELECT_BG));
    // No text runs under the reveal button.
    const i64 cx0 = screen::clip_x0(), cy0 = screen::clip_y0(), cx1 = screen::clip_x1(),
              cy1 = screen::clip_y1();
    const u64 eye = field_eye_width(id);
    if (eye != 0) {
        // The clip is only ever narrowed: an edge at or beyond the current right bound leaves it
        // alone.
        const u64 edge = x + sat_sub(w, eye);
        if (cx1 > 0 && edge < u64(cx1)) screen::set_clip(cx0, cy0, i64(edge), cy1);
    }
    if (t) {
        const u32 ink = slot_colour(theme::WINDOW_TEXT);
        // The text is drawn in three runs, before, in and after the selection, because the middle
        // one has its own colour. Without a selection the middle run is empty.
        text_draw(FONT_UI, px, ix, base, t, s0, ink);
        text_draw(FONT_UI, px, ix + w0, base, t + s0, s1 - s0, u32(theme::text_on_select()));
        text_draw(FONT_UI, px, ix + w1, base, t + s1, q - s1, ink);
    }
    // The focus is held as id + 1, so 0 matches no widget.
    if (focus() == id + 1 && caret_visible())
        b.fill_rect(field_x_of_index(id, wd_get(id, D_CARET)), y + FIELD_INSET_Y,
                    theme::metric(theme::M_BORDER) + 1, sat_sub(h, 2 * FIELD_INSET_Y),
                    slot_colour(theme::ACCENT));
    // The band's clip must be back before the eye is painted, as the eye lies in the part just cut
    // off.
    screen::set_clip(cx0, cy0, cx1, cy1);
    paint_field_eye(id);
    paint_focus_ring(id);
}

} // namespace wlib
