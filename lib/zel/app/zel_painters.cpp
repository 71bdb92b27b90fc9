// Node painters of the builders: the panel card, the icon button, the
// buttons and canvases handed to app closures, and the further painters of
// the toolkit that no builder here installs (flat button, two custom-button
// variants, percentage bar, switch row, choice pill, scroll-area content
// sizer), with the label wrapping of the switch row. Every painter draws in
// device pixels with the UI context's painter and the shared palette.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sys/utf8.h"
#include "zel/app/zel_internal.h"
#include "zel/draw/canvas.h"
#include "zel/draw/painter.h"
#include "zel/draw/palette.h"
#include "zel/scene/element.h"
#include "zel/scene/scroll.h"
#include "zel/scene/style.h"
#include "zel/scene/uictx.h"
#include "zel/scene/widget.h"
#include "zel/text/text.h"

namespace zel {

namespace {

// Draws single scene nodes onto the window's canvas from the element's rectangle, value and
// interaction flags. Painters that use the UI context keep the element's fractional rectangle,
// while those that call theme helpers or app closures first bring it to whole device pixels with
// box_of. App closures are looked up at paint time, in the live window or in the shared state, and
// an unset one draws nothing. The scroll-content painter draws nothing itself: it hands the
// laid-out size to the scroll state and asks for another paint.
constexpr u32 OPAQUE = 0xFF000000u;

// Theme colour codes (theme_colour).
constexpr u64 CODE_INPUT = 0, CODE_BORDER = 1, CODE_ACCENT = 2, CODE_TEXT = 4, CODE_TEXT_SECONDARY = 5,
              CODE_PANEL = 6, CODE_ON_ACCENT_FILL = 7;

// Logical sizes of the painters.
constexpr i64 ICON_SIZE = 18;
// The drop is added to a box's middle to get the text baseline: at scale 2, a box 40 pixels high
// has its baseline 20 + 10 = 30 below its top.
constexpr i64 LABEL_TEXT_SIZE = 13, LABEL_BASELINE_DROP = 5;
// These depend on each other. KNOB_LESS is twice TRACK_INSET, so a knob of 18 - 8 = 10 has 4 above
// and below it. TRACK_ROOM covers the text's inset, the track's right inset and a gap: text ends
// 48 from the row's right edge and the track begins at 40, leaving 8.
constexpr i64 TRACK_W = 36, TRACK_H = 18, TRACK_INSET = 4, KNOB_LESS = 8, TRACK_ROOM = 16;
// The lift is half the step, which keeps a wrapped label centred on the baseline a single line
// would have; change both together.
constexpr i64 WRAPPED_LINE_STEP = 14, WRAPPED_LINE_LIFT = 7;
constexpr i64 FOCUS_OUTSET = 2;
constexpr i64 PILL_RADIUS = 6;
constexpr u32 PILL_HOVER_RGB = 0xFFFFFF, PILL_HOVER_ALPHA = 30;
constexpr u32 KNOB_ON_RGB = 0xFFFFFF;
// Percentage bar values run to this.
constexpr i64 PERCENT_FULL = 100;
// A scroll area's content is narrower than its viewport by the bar.
constexpr double SCROLL_BAR_ROOM = 8;
// Bytes of a switch row's text that are wrapped; bytes of an element text
// copied for drawing.
constexpr u64 WRAP_SOURCE_BYTES = 190;
// The extra byte holds the NUL that text_copy reserves.
constexpr u64 DRAW_TEXT_BYTES = BUILDER_TEXT_MAX + 1;

i64 s(i64 n) {
    return scale_px(n);
}

// Whole device pixels down, so that a box scrolled partly off the canvas
// keeps its place to the pixel; positions of elements on a canvas are far
// inside the range of the word.
i64 whole_down(double v) {
    // Written as a negated range test so that NaN, which fails both comparisons, is caught too and
    // becomes +OFF_CANVAS. Converting a double outside the integer's range would be undefined.
    if (!(v > -double(OFF_CANVAS) && v < double(OFF_CANVAS))) return v < 0 ? -OFF_CANVAS : OFF_CANVAS;
    // A plain cast would cut towards zero: -0.5 must become -1, not 0.
    return i64(std::floor(v));
}

struct Box {
    i64 x, y, w, h;
};
// Each of the four values is rounded down by itself, so the right edge is the sum of two rounded
// numbers: x 1.6 and w 2.6 give 1 + 2 = 3.
Box box_of(const element::Element* e) {
    return {whole_down(e->x), whole_down(e->y), whole_down(e->w), whole_down(e->h)};
}

u32 role_colour(const uictx::UiContext* ctx, u32 role) {
    // The OR forces full alpha, whatever alpha the palette's colour carries.
    return palette::role_colour(uictx::palette(ctx), role) | OPAQUE;
}

// The flags combine freely; custom button closures receive this word, so the bit values are part
// of what apps rely on.
u32 state_bits(const element::Element* e) {
    u32 bits = 0;
    if (element::is_selected(e)) bits |= state_bit::selected;
    if (element::is_hovered(e)) bits |= state_bit::hover;
    if (element::is_pressed(e)) bits |= state_bit::pressed;
    if (element::is_focused(e)) bits |= state_bit::focused;
    if (element::is_disabled(e)) bits |= state_bit::disabled;
    return bits;
}

// The element's ordinary look, without its text.
void paint_without_text(uictx::UiContext* ctx, element::Element* e) {
    const u64 len = e->text_len;
    // The text is hidden by its length alone and the pointer stays; the length is put back
    // afterwards because the element outlives this paint.
    e->text_len = 0;
    widget::paint_default(ctx, e);
    e->text_len = len;
}

void call_custom_painter(u64 value, const element::Element* e, u32 bits) {
    // One closure serves every custom button of the live window; the value passed first is what
    // tells the buttons apart.
    const CustomButtonPainter& cp = live().custom_painter;
    if (!cp.fn) return;
    const Box b = box_of(e);
    cp.fn(value, b.x, b.y, b.w, b.h, bits, cp.env);
}

// The element's text as a NUL-terminated copy (cut at a character).
void text_copy(const element::Element* e, char* out, u64 room) {
    // room counts the NUL, so it must be at least 1. A null text is passed on with length 0.
    text::cut_joined(e->text_ptr, e->text_ptr ? e->text_len : 0, room - 1, out);
}

// Measures a prefix. text_width takes a terminated string, so the part is copied first; the cap on
// len keeps the copy and its NUL inside the buffer.
i64 text_bytes_width(const char* text, u64 len, i64 size) {
    char part[WRAP_SOURCE_BYTES + 1];
    if (len > WRAP_SOURCE_BYTES) len = WRAP_SOURCE_BYTES;
    std::memcpy(part, text, len);
    part[len] = '\0';
    return text_width(part, size);
}

// A card that covers its whole window (the canvas) is the window's face.
// The window server shows a window opaque and whole, so rounded corners
// there would leave a square of the window's own ground around them, never
// what lies behind: such a card keeps its window's square corners.
bool fills_window(const painter::Painter* p, const element::Element* e) {
    // Without a painter or canvas the answer is false and the card keeps its rounded corners.
    const canvas::Canvas* c = p ? painter::canvas(p) : nullptr;
    return c && e->x <= 0 && e->y <= 0 && e->x + e->w >= double(canvas::width(c)) &&
           e->y + e->h >= double(canvas::height(c));
}

} // namespace

// ---- painters the builders install ----

void paint_panel_box(u64, uictx::UiContext* ctx, element::Element* e, void*) {
    painter::Painter* p = uictx::painter(ctx);
    // Fill and border share one radius, or the border would leave the card's edge at the corners.
    const double r = fills_window(p, e) ? 0.0 : card_radius_f();
    painter::fill_round_rect(p, role_colour(ctx, palette::card_bg), e->x, e->y, e->w, e->h, r);
    painter::stroke_round_rect(p, role_colour(ctx, palette::border), e->x, e->y, e->w, e->h, r, 1.0);
}

void paint_panel_custom(u64, uictx::UiContext*, element::Element* e, void*) {
    if (element_off_canvas(e)) return;
    // Taken from the shared state, not from the window record as for the buttons, so the same
    // closure serves whichever window is live.
    const FieldPainter& fp = state().field_painter;
    if (!fp.fn) return;
    const Box b = box_of(e);
    fp.fn(b.x, b.y, b.w, b.h, 0, fp.env);
}

void paint_icon_button(u64 value, uictx::UiContext* ctx, element::Element* e, void*) {
    if (element_off_canvas(e)) return;
    paint_without_text(ctx, e);
    // A value of 1 selects the colour meant for an accent ground; the disabled colour below
    // overrides either choice.
    u32 role = value == 1 ? palette::on_accent : palette::text_primary;
    if (element::is_disabled(e)) role = palette::text_disabled;
    const Box b = box_of(e);
    // The symbol shrinks to the smaller side of the box: at scale 1, a box of 30 by 14 gets a 14
    // pixel symbol, 8 from the left and 0 from the top.
    const i64 size = std::min({s(ICON_SIZE), b.w, b.h});
    app::draw_symbol(u32(element::value(e)), b.x + (b.w - size) / 2, b.y + (b.h - size) / 2, size,
                     role_colour(ctx, role));
}

void paint_custom_button(u64 value, uictx::UiContext*, element::Element* e, void*) {
    if (element_off_canvas(e)) return;
    call_custom_painter(value, e, state_bits(e));
}

void paint_drawn_button(u64 value, uictx::UiContext*, element::Element* e, void*) {
    if (element_off_canvas(e)) return;
    // Unlike the custom button's closure, this one gets no state bits.
    const DrawnButtonPainter& dp = live().drawn_button_painter;
    if (!dp.fn) return;
    const Box b = box_of(e);
    dp.fn(value, b.x, b.y, b.w, b.h, dp.env);
}

void paint_canvas_node(u64, uictx::UiContext*, element::Element* e, void*) {
    if (element_off_canvas(e)) return;
    const WindowState& w = live();
    // The painter is given only the element, so the node is found again from it and then matched
    // against the window's list of canvases.
    const u64 node = scene::node_of_element(&w.scene, e);
    if (node == NONE) return;
    for (u64 i = 0; i < w.canvas_count && i < CANVAS_NODES; ++i) {
        if (w.canvas_nodes[i].node != node) continue;
        const CanvasPainter& cp = w.canvas_nodes[i].painter;
        if (cp.fn) {
            const Box b = box_of(e);
            cp.fn(b.x, b.y, b.w, b.h, cp.env);
        }
        // The first entry for the node decides, even when its closure is unset.
        return;
    }
}

// ---- further painters of the toolkit ----

void paint_flat_button(u64, uictx::UiContext* ctx, element::Element* e, void*) {
    // Selected and disabled buttons keep the default look; the flat look below is for the other
    // states.
    if (element::is_selected(e) || element::is_disabled(e)) {
        widget::paint_default(ctx, e);
        return;
    }
    style::Style* st = element::style(e);
    // An element that already sets its own background keeps its style untouched, including its
    // hover override.
    if ((st->set_flags & style::flag::background) == 0) {
        style::with_background(st, st, palette::ref_none());
        // The override is copied, changed and set back, so that the rest of the hover style is
        // kept.
        style::StyleState hover = *style::state_override(st, element::state_hover);
        style::state_with_background(&hover, &hover, palette::ref_role(palette::control_hover));
        style::set_state_override(st, element::state_hover, &hover);
    }
    uictx::paint_box(ctx, e);
    const double pad = uictx::scale(ctx, uictx::palette(ctx)->metrics[palette::pad_x]);
    // A temporary label carries the text, so its alignment, padding and colour never reach the
    // button's own style.
    element::Element label;
    element::init(&label, element::label);
    element::set_rect(&label, e->x + pad, e->y, e->w - 2 * pad, e->h);
    element::set_text(&label, e->text_ptr, e->text_len);
    style::Style* ls = element::style(&label);
    style::with_align(ls, ls, text::ALIGN_CENTRE);
    style::with_padding(ls, ls, 0, 0);
    style::with_text_colour(ls, ls, palette::ref_role(palette::on_accent));
    widget::draw_text(ctx, &label);
    // Painted last so that the text and box do not cover the focus mark.
    uictx::paint_focus(ctx, e);
}

void paint_custom_boxed(u64 value, uictx::UiContext* ctx, element::Element* e, void*) {
    if (element_off_canvas(e)) return;
    // The ordinary box goes first; the closure then draws on top of it.
    paint_without_text(ctx, e);
    call_custom_painter(value, e, state_bits(e));
}

void paint_custom_states(u64 value, uictx::UiContext*, element::Element* e, void*) {
    if (element_off_canvas(e)) return;
    call_custom_painter(value, e,
                        state_bits(e) & (state_bit::hover | state_bit::pressed | state_bit::focused));
}

void paint_progress(u64, uictx::UiContext* ctx, element::Element* e, void*) {
    painter::Painter* p = uictx::painter(ctx);
    // Half the height gives fully round ends, unless the theme's card radius is 0; then the bar is
    // square as well.
    const double r = half_if_rounded(e->h);
    painter::fill_round_rect(p, role_colour(ctx, palette::input_bg), e->x, e->y, e->w, e->h, r);
    // Only the upper end is limited here; zero and negative values are dealt with by drawing no
    // fill.
    const i64 v = std::min<i64>(element::value(e), PERCENT_FULL);
    if (v > 0) {
        // The fill is never narrower than the bar is high, so its round ends keep their shape: in
        // a bar of 200 by 10, 2 percent would be 4 wide and is raised to 10.
        const double fill_w = std::max(e->h, e->w * double(v) / double(PERCENT_FULL));
        painter::fill_round_rect(p, role_colour(ctx, palette::accent), e->x, e->y, fill_w, e->h, r);
    }
    // Drawn after the fill, which would otherwise cover the border.
    painter::stroke_round_rect(p, role_colour(ctx, palette::border), e->x, e->y, e->w, e->h, r, 1.0);
}

void paint_switch_row(u64 value, uictx::UiContext*, element::Element* e, void*) {
    if (element_off_canvas(e)) return;
    const Box b = box_of(e);
    const bool on = element::value(e) != 0;
    fill_rect_theme(b.x, b.y, b.w, b.h, CODE_PANEL);
    const i64 tw = s(TRACK_W), th = s(TRACK_H);
    // Right-aligned: at scale 1 a row 100 wide puts the track at 100 - 40 = 60. A row too narrow
    // for it keeps the track at its left edge instead of going further left.
    const i64 tx = b.x + std::max<i64>(0, b.w - (s(TRACK_INSET) + tw));
    const i64 ty = b.y + (b.h - th) / 2;
    if (on) {
        fill_round_rect_theme(tx, ty, tw, th, th / 2, CODE_ACCENT);
    } else {
        // The outline is made of two fills: a pill in the border colour, then one in the panel
        // colour a pixel smaller on each side.
        fill_round_rect_theme(tx, ty, tw, th, th / 2, CODE_BORDER);
        fill_round_rect_theme(tx + 1, ty + 1, tw - 2, th - 2, th / 2, CODE_PANEL);
    }
    // At scale 1 the knob is 10 wide; it sits 4 from the track's left when off and 36 - 4 - 10 =
    // 22 when on.
    const i64 k = th - s(KNOB_LESS);
    if (on)
        fill_round_rect_rgb(tx + tw - s(TRACK_INSET) - k, ty + s(TRACK_INSET), k, k, k / 2, KNOB_ON_RGB);
    else
        fill_round_rect_theme(tx + s(TRACK_INSET), ty + s(TRACK_INSET), k, k, k / 2, CODE_TEXT_SECONDARY);
    // FOCUS_OUTSET is not scaled, so the ring stays 2 device pixels outside the track at any
    // scale.
    if (element::is_focused(e))
        stroke_round_rect_theme(tx - FOCUS_OUTSET, ty - FOCUS_OUTSET, tw + 2 * FOCUS_OUTSET,
                                th + 2 * FOCUS_OUTSET, (th + 2 * FOCUS_OUTSET) / 2, CODE_ACCENT);
    char text[DRAW_TEXT_BYTES];
    text_copy(e, text, sizeof text);
    const i64 room = std::max<i64>(0, b.w - (s(TRACK_ROOM) + tw));
    const i64 size = s(LABEL_TEXT_SIZE), x = b.x + s(TRACK_INSET);
    const i64 middle = b.y + b.h / 2 + s(LABEL_BASELINE_DROP);
    // A value of 1 asks for a wrapped label; any other value draws one line limited to the room
    // beside the track.
    if (value == 1) {
        char lines[WRAP_LINES][WRAP_LINE_BYTES];
        const u64 n = wrap_label_lines(text, room, lines);
        // With two lines at scale 1 the baselines are middle - 7 and middle + 7; with one line it
        // is middle itself.
        const i64 first = middle - (i64(n) - 1) * s(WRAPPED_LINE_LIFT);
        for (u64 i = 0; i < n; ++i)
            draw_text_theme(x, first + i64(i) * s(WRAPPED_LINE_STEP), room, lines[i], size, false, CODE_TEXT);
    } else {
        draw_text_theme(x, middle, room, text, size, false, CODE_TEXT);
    }
}

// Breaks at spaces, filling each line as far as the width allows, and returns the number of lines
// written; null or empty text gives 0. The caller must supply WRAP_LINES rows. The source is
// copied first, so text itself is never changed.
u64 wrap_label_lines(const char* text, i64 width, char (*lines)[WRAP_LINE_BYTES]) {
    char copy[WRAP_SOURCE_BYTES + 1];
    const u64 len = text ? utf8::cut_length_cstr(text, WRAP_SOURCE_BYTES) : 0;
    if (len) std::memcpy(copy, text, len);
    copy[len] = '\0';
    const i64 size = s(LABEL_TEXT_SIZE);
    u64 pos = 0, n = 0;
    while (pos < len && n < WRAP_LINES) {
        u64 end = len;
        // The last permitted line is not measured: it takes all that remains, and the caller
        // limits it when drawing.
        if (n + 1 < WRAP_LINES && text_width(copy + pos, size) > width) {
            // fit is the last space up to which the text still fits. first is the fallback when
            // even the first word is too wide; without any space the whole rest is taken. If
            // "Enable dark" fits but "Enable dark mode" does not, fit is 11 and the next line
            // starts at "mode".
            u64 fit = NONE, first = NONE;
            for (u64 j = pos; j < len; ++j) {
                if (copy[j] != ' ') continue;
                if (first == NONE) first = j;
                if (text_bytes_width(copy + pos, j - pos, size) <= width) fit = j;
            }
            end = fit != NONE ? fit : first != NONE ? first : len;
        }
        // Cuts at a character so that the line and its NUL fit the row. Scanning goes on from end,
        // not from this cut.
        const u64 take = utf8::cut_length(reinterpret_cast<const std::uint8_t*>(copy + pos), end - pos,
                                          WRAP_LINE_BYTES - 1);
        std::memcpy(lines[n], copy + pos, take);
        lines[n][take] = '\0';
        ++n;
        // The space at the break is skipped, or the next line would begin with it.
        pos = end < len && copy[end] == ' ' ? end + 1 : end;
    }
    return n;
}

void paint_choice_pill(u64 value, uictx::UiContext*, element::Element* e, void*) {
    if (element_off_canvas(e)) return;
    const Box b = box_of(e);
    const i64 r = s(PILL_RADIUS);
    // The two low bytes of value are compared: 0x0202 is selected, 0x0201 is not.
    const bool selected = (value & 0xFF) == (value >> 8 & 0xFF);
    u64 text_code = CODE_TEXT;
    if (selected) {
        fill_round_rect_theme(b.x, b.y, b.w, b.h, r, CODE_ACCENT);
        text_code = CODE_ON_ACCENT_FILL;
    } else {
        fill_round_rect_theme(b.x, b.y, b.w, b.h, r, CODE_INPUT);
        stroke_round_rect_theme(b.x, b.y, b.w, b.h, r, CODE_BORDER);
        // The hover tint lies over the input fill only; a selected pill does not change under the
        // pointer.
        if (element::is_hovered(e))
            fill_round_rect_rgba(b.x, b.y, b.w, b.h, r, PILL_HOVER_RGB, PILL_HOVER_ALPHA);
    }
    if (element::is_focused(e))
        stroke_round_rect_theme(b.x - FOCUS_OUTSET, b.y - FOCUS_OUTSET, b.w + 2 * FOCUS_OUTSET,
                                b.h + 2 * FOCUS_OUTSET, r + 1, CODE_ACCENT);
    char text[DRAW_TEXT_BYTES];
    text_copy(e, text, sizeof text);
    const i64 size = s(LABEL_TEXT_SIZE);
    // Centred: drawn in the width it was placed in.
    const i64 tw = text_width(text, size, selected);
    const i64 base = b.y + b.h / 2 + s(LABEL_BASELINE_DROP);
    // A text of 50 in a pill of 80 starts 15 in; one that does not fit starts at the left edge and
    // is limited to the pill's width.
    if (tw < b.w)
        draw_text_theme(b.x + (b.w - tw) / 2, base, tw, text, size, selected, text_code);
    else
        draw_text_theme(b.x, base, b.w, text, size, selected, text_code);
}

void paint_scroll_content(u64 value, uictx::UiContext*, element::Element* e, void*) {
    scroll::ScrollState* st = scroll_area_state(value);
    if (!st) return;
    // The lower limit keeps the content width positive: a viewport of 300 gives 292, one of 5
    // gives 1.
    const double cw = std::max(1.0, scroll::viewport_w(st) - SCROLL_BAR_ROOM);
    const double ch = e->h;
    // This test ends the cycle: without it every paint would ask for the next one.
    if (cw == scroll::content_w(st) && ch == scroll::content_h(st)) return;
    scroll::set_content_size(st, cw, ch);
    request_repaint();
}

} // namespace zel
