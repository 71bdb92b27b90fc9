// Preview tiles, charts, image views and sliders.
#include <algorithm>
#include <cstdint>

#include "wlib/widgets.h"
#include "wlib/widgets_internal.h"

namespace wlib {

using namespace wstate;

namespace {

// Preview tile: smaller tiles draw nothing; the preview area is PREVIEW_W
// wide and stands at least INSET_MIN inside the tile; the bar is BAR_T
// thick; the small window is SMALL_W wide and needs SMALL_MIN_H rows, a
// button from more than SMALL_BUTTON_FROM.
constexpr u64 TILE_MIN_W = 40, TILE_MIN_H = 20, INSET_MIN = 4, PREVIEW_W = 92, PREVIEW_TOP = 4;
constexpr u64 PREVIEW_LESS_H = 8, BAR_T = 5, BAR_FROM_BOTTOM = 9;
constexpr u64 MARK_LONG = 14, MARK_SHORT = 3, MARK_IN = 1, MARK_START = 3;
constexpr u64 SMALL_W = 60, SMALL_LESS_H = 12, SMALL_MIN_H = 10, SMALL_BUTTON_FROM = 23;
constexpr u64 SMALL_TOP = 10, SMALL_TOP_UNDER_BAR = 13, SMALL_LEFT = 8, SMALL_LEFT_BESIDE_BAR = 12;
constexpr u64 SHADOW_LAYERS = 3;
constexpr u64 TITLE_LEFT = 8, TITLE_ROOM_LESS = 12;
// Chart: smaller charts draw nothing.
constexpr u64 CHART_MIN = 8, GRID_LINES = 4;
// Image view: smaller views draw only their frame.
constexpr u64 IMAGE_MIN = 4, PER_CENT = 100;
// Slider: track and thumb, the value text's room at the right and the
// label's gap in pixels times the UI scale; the least track drawn.
constexpr u64 TRACK_T = 4, THUMB_SIDE = 14, VALUE_ROOM = 34, LABEL_GAP = 8, TRACK_MIN = 8;
// At scale 1 this keeps 42 pixels free to the right of the track.
constexpr u64 TRACK_RIGHT_LESS = VALUE_ROOM + LABEL_GAP;
// Serves both as the scale of slider_percent and as the maximum at which the value text gets a per
// cent sign.
constexpr u64 SLIDER_RANGE = 100;

const u64* record_of(u64 widget) {
    // The word holds the address of an array owned elsewhere, or 0. Readers must check for null.
    return reinterpret_cast<const u64*>(wd_get(widget, D_RECORD));
}

i64 as_signed(u64 v) {
    return i64(v);
}

// Signed value words held to [lo, hi] without wrapping.
i64 clamp_i(__int128 v, i64 lo, i64 hi) {
    // The value arrives in 128 bits, so the comparison is exact for any 64-bit bounds.
    return v < lo ? lo : v > hi ? hi : i64(v);
}

// Quarter turns. At 1 and 3 the shown width and height change places.
u64 turns(u64 widget) {
    return wd_get(widget, D_IMAGE_TURNS);
}
bool sideways(u64 widget) {
    return turns(widget) == 1 || turns(widget) == 3;
}

// A colour with alpha 255 written, 1..254 blended over the strip, 0 left.
void put_image_pixel(u64 x, u64 y, u32 p) {
    // The top byte is the alpha, the lower three are the colour.
    const u64 a = p >> 24;
    if (a == 0) return;
    const u32 c = p & 0xFFFFFF;
    put_pixel(x, y, a == 255 ? c : blend(get_pixel(x, y), c, a));
}

// The library's own drawing of an image view, nearest pixel, inside the
// box and the clip.
void draw_image_soft(u64 id, const u32* pixels, u64 iw, u64 ih, u64 left, u64 top, u64 dw, u64 dh) {
    const u64 x = wd_get(id, D_X), y = wd_get(id, D_Y), w = wd_get(id, D_W), h = wd_get(id, D_H);
    const u64 zoom = image_zoom(id), rot = turns(id);
    u64 i0, i1, j0, j1;
    // Limits the loops to the steps that the clip lets through, so columns and rows outside the
    // band cost nothing.
    clip_steps(x, w, false, &i0, &i1);
    clip_steps(y, h, true, &j0, &j1);
    for (u64 j = j0; j < j1; ++j) {
        const u64 ri = y + j - top; // unsigned: above the image is huge
        if (ri >= dh) continue;
        // Screen distance to source pixel: at zoom 200 the fifth row reads source row 2, at zoom
        // 50 row 10. The division is sound because image_zoom never returns 0.
        const u64 sr = ri * PER_CENT / zoom;
        for (u64 i = i0; i < i1; ++i) {
            const u64 ci = x + i - left;
            if (ci >= dw) continue;
            const u64 sc = ci * PER_CENT / zoom;
            u64 ix = sc, iy = sr;
            // Maps the shown pixel back to the stored one. With one turn, the shown top left comes
            // from the stored bottom left, a turn clockwise: for a 4 by 3 image that is column 0,
            // row 2. Two turns mirror both axes, and three turns start from the stored top right.
            if (rot == 1) {
                ix = sr;
                iy = ih - 1 - sc;
            } else if (rot == 2) {
                ix = iw - 1 - sc;
                iy = ih - 1 - sr;
            } else if (rot == 3) {
                ix = iw - 1 - sr;
                iy = sc;
            }
            // A subtraction above that went below zero has wrapped to a huge number, so this one
            // test catches both ends.
            if (ix < iw && iy < ih) put_image_pixel(x + i, y + j, pixels[iy * iw + ix]);
        }
    }
}

} // namespace

// ---- records ----------------------------------------------------------------------

u64 tile_style(u64 widget, u64 i) {
    const u64* r = record_of(widget);
    // A missing record or an index past its end reads as 0, so painting needs no checks of its
    // own.
    return r && i < TILE_STYLE_WORDS ? r[i] : 0;
}

u64 chart_info(u64 widget, u64 i) {
    const u64* r = record_of(widget);
    return r && i < CHART_WORDS ? r[i] : 0;
}

u64 series_value(const u64* series, u64 i) {
    // The length is not known here. The caller must keep i below the series' count.
    return series ? series[i] : 0;
}

// ---- preview tile -----------------------------------------------------------------

void trace_tile_bar(u64 window, u64 x, u64 y, u64 w, u64 h, u64 tx, u64 ty, u64 tw, u64 th, u64 inset) {
    if (!tracing()) return;
    (void)window;
    TraceLong()
        .text("kachelbalken x=")
        .num(x)
        .text(" y=")
        .num(y)
        .text(" w=")
        .num(w)
        .text(" h=")
        .num(h)
        .text(" kx=")
        .num(tx)
        .text(" ky=")
        .num(ty)
        .text(" kw=")
        .num(tw)
        .text(" kh=")
        .num(th)
        .text(" ein=")
        .num(inset)
        .emit();
}

void paint_tile(u64 id) {
    const u64 x = wd_get(id, D_X), y = wd_get(id, D_Y), w = wd_get(id, D_W), h = wd_get(id, D_H);
    // Later sums rely on this least size.
    if (w < TILE_MIN_W || h < TILE_MIN_H) return;
    const Bridge& b = bridge();
    const u64 window = wd_get(id, D_WINDOW);
    auto st = [id](u64 i) { return tile_style(id, i); };
    auto colour = [&](u64 i) { return u32(st(i)); };
    const u64 r = role_radius(ROLE_TILE, RADIUS_PANEL, w, h), m = max2(r, INSET_MIN);
    // The preview sits at the right with the inset m beside it: w = 200 and m = 4 start it 104
    // pixels in. A tile too narrow for that starts it at the inset instead. ih is the preview's
    // height, four pixels short of the tile at top and bottom.
    const u64 px0 = max2(x + m, x + sat_sub(sat_sub(w, PREVIEW_W), m)), ih = sat_sub(h, PREVIEW_LESS_H);
    b.fill_round_rect(x, y, w, h, r, colour(TS_BG));
    if (wd_get(id, D_VALUE) != 0) {
        const u64 t = theme::metric(theme::M_FOCUS) + 1;
        const u32 ring = slot_colour(theme::FOCUS_RING);
        // The bridge may decline the stroke by returning false; the ring is then drawn as an
        // outline.
        if (!b.stroke_round_rect(x, y, w, h, r, t, ring)) b.round_outline(x, y, w, h, r, t, ring);
    } else {
        b.round_outline(x, y, w, h, r, 1, colour(TS_FRAME));
    }
    const u64 edge = st(TS_EDGE);
    const bool upright = edge == EDGE_LEFT || edge == EDGE_RIGHT;
    // Starts as a bar along the top. Left and right turn it upright, and any other value that is
    // not EDGE_TOP puts it at the bottom, ending level with the preview area.
    u64 bx = px0, by = y + PREVIEW_TOP, bw = PREVIEW_W, bh = BAR_T;
    if (edge == EDGE_LEFT || edge == EDGE_RIGHT) {
        bw = BAR_T;
        bh = ih;
        if (edge == EDGE_RIGHT) bx = px0 + PREVIEW_W - BAR_T;
    } else if (edge != EDGE_TOP) {
        by = sat_sub(y + h, BAR_FROM_BOTTOM);
    }
    b.fill_rect(px0, y + PREVIEW_TOP, PREVIEW_W, ih, colour(TS_BG));
    b.fill_rect(bx, by, bw, bh, colour(TS_BAR));
    trace_tile_bar(window, bx, by, bw, bh, x, y, w, h, m);
    const bool centred = st(TS_CENTRED) == 1;
    // The mark is 3 pixels across in a bar of 5, so one pixel of the bar shows on either side of
    // it.
    u64 mx = bx + MARK_IN, my = by + MARK_START, mw = MARK_SHORT, mh = MARK_LONG;
    if (upright) {
        if (centred) my = by + sat_sub(ih, MARK_LONG) / 2;
    } else {
        // Centred, the mark starts (92 - 14) / 2 = 39 pixels along the bar.
        mx = bx + (centred ? (PREVIEW_W - MARK_LONG) / 2 : MARK_START);
        my = by + MARK_IN;
        mw = MARK_LONG;
        mh = MARK_SHORT;
    }
    b.fill_rect(mx, my, mw, mh, colour(TS_TITLE_BAR));
    trace_tile_bar(window, mx, my, mw, mh, x, y, w, h, m);
    // The small window moves down or right when the bar is on that side, so that the two do not
    // touch.
    const u64 wy = y + (edge == EDGE_TOP ? SMALL_TOP_UNDER_BAR : SMALL_TOP);
    const u64 wx = px0 + (edge == EDGE_LEFT ? SMALL_LEFT_BESIDE_BAR : SMALL_LEFT);
    const u64 wh = sat_sub(ih, SMALL_LESS_H);
    // wh is h - 20 here, so a tile under 30 pixels high ends with its bar and mark. The title is
    // drawn after this point and is left out as well.
    if (wh < SMALL_MIN_H) return;
    const u64 wr = st(TS_WINDOW_RADIUS);
    // The shadow goes first because the window is painted over it.
    b.soft_shadow(wx, wy, SMALL_W, wh, wr, st(TS_SHADOW), SHADOW_LAYERS, colour(TS_CONTENT));
    b.framed_round_rect(wx, wy, SMALL_W, wh, wr, 1, colour(TS_FRAME), colour(TS_WINDOW));
    b.fill_round_rect(wx + 1, wy + 1, SMALL_W - 2, 7, wr, colour(TS_TITLE_BAR));
    b.fill_rect(wx + 1, wy + 5, SMALL_W - 2, 3, colour(TS_TITLE_BAR)); // square below
    b.fill_rect(wx + 4, wy + 3, 22, 2, colour(TS_TITLE_MARK));
    b.fill_rect(wx + 4, wy + 11, 46, 2, colour(TS_CONTENT));
    // From a height of 24 the button starts at row 14, just clear of the content line in rows 11
    // and 12.
    if (wh > SMALL_BUTTON_FROM)
        b.framed_round_rect(wx + 4, wy + wh - 10, 24, 8, st(TS_BUTTON_RADIUS), 1, colour(TS_FRAME),
                            colour(TS_BUTTON));
    const u32 ink = st(TS_TITLE_OVERRIDE) ? colour(TS_TITLE_COLOUR) : colour(TS_CONTENT);
    const char* title = reinterpret_cast<const char*>(st(TS_TITLE));
    const u64 px = ui_px(), n = c_len(title);
    const u64 base = y + sat_sub(h, line_height(px)) / 2 + text_ascent(FONT_UI, px);
    // The text starts 8 pixels in and its room is cut by 12, so it ends 4 pixels before the
    // preview.
    draw_text_aligned(FONT_UI, px, x + TITLE_LEFT, base, sat_sub(px0 - x, TITLE_ROOM_LESS), title, n, ink,
                      ALIGN_LEFT);
    trace_text(window, K_TILE, base, ink, colour(TS_BG), title, n);
}

// ---- chart ---------------------------------------------------------------------------

u64 chart_x(u64 widget, u64 i) {
    // Spreads the samples over the width inside the frame: with w = 102 and a divisor of 50,
    // sample 25 stands at x + 51. The divisor is separate from the count, so samples may fall
    // beyond the right edge. A divisor of 0 puts them all at x.
    const u64 x = wd_get(widget, D_X), divisor = chart_info(widget, CH_DIVISOR);
    if (divisor == 0) return x;
    return x + 1 + mul_div(i, sat_sub(wd_get(widget, D_W), 2), divisor);
}

u64 chart_y(u64 widget, u64 v) {
    u64 m = chart_info(widget, CH_MAX);
    // Avoids a division by zero for a chart without a maximum.
    if (m == 0) m = 1;
    const u64 span = sat_sub(wd_get(widget, D_H), 3);
    // Screen rows grow downwards, so the scaled value is taken off the lowest row. With h = 103, a
    // maximum of 200 and v = 50, the result is y + 76. Values above the maximum stay on the top
    // row.
    return wd_get(widget, D_Y) + 1 + span - mul_div(min2(v, m), span, m);
}

void paint_chart_series(u64 widget, const u64* series, u32 colour, bool solid) {
    const u64 count = chart_info(widget, CH_COUNT);
    if (!series || count == 0) return;
    const Bridge& b = bridge();
    const u64 right = wd_get(widget, D_X) + wd_get(widget, D_W);
    for (u64 i = 0; i < count; ++i) {
        const u64 px = chart_x(widget, i);
        // Positions never decrease with i, so nothing after this sample can be visible. With a
        // divisor of 0 they are all equal and the loop runs on.
        if (px >= right && chart_info(widget, CH_DIVISOR) != 0) break; // the rest lies outside
        const u64 y1 = chart_y(widget, series_value(series, i));
        u64 top = y1, bottom = y1;
        // Each sample fills the rows between its predecessor's height and its own, which joins the
        // points without drawing slanted lines. The first has no predecessor and is a dot.
        if (i > 0) {
            const u64 y0 = chart_y(widget, series_value(series, i - 1));
            top = min2(y0, y1);
            bottom = max2(y0, y1);
        }
        if (solid)
            b.fill_rect(px, top, 2, bottom - top + 2, colour);
        else if (i % 2 == 0)
            b.fill_rect(px, top, 1, bottom - top + 1, colour);
    }
}

void paint_chart(u64 id) {
    const u64 x = wd_get(id, D_X), y = wd_get(id, D_Y), w = wd_get(id, D_W), h = wd_get(id, D_H);
    if (w < CHART_MIN || h < CHART_MIN) return;
    const Bridge& b = bridge();
    const u64 r = role_radius(ROLE_PANEL, RADIUS_PANEL, w, h);
    const u32 border = token_colour(theme::T_BORDER);
    b.fill_round_rect(x, y, w, h, r, token_colour(theme::T_SURFACE_SUNKEN));
    b.round_outline(x, y, w, h, r, 1, border);
    // Four parts need three lines: a height of 100 gives rows 25, 50 and 75. The size check above
    // keeps w - 2 from wrapping.
    for (u64 k = 1; k < GRID_LINES; ++k)
        b.hline(x + 1, y + k * h / GRID_LINES, w - 2, border);
    // Series B goes first so that the solid series A lies on top where they cross.
    paint_chart_series(id, reinterpret_cast<const u64*>(chart_info(id, CH_SERIES_B)),
                       token_colour(theme::T_SUCCESS), false);
    paint_chart_series(id, reinterpret_cast<const u64*>(chart_info(id, CH_SERIES_A)),
                       token_colour(theme::T_ACCENT), true);
}

// ---- image view -----------------------------------------------------------------------

u64 image_zoom(u64 widget) {
    // A zoom of 0 would divide by zero in the functions that map positions, so 1 per cent is the
    // least.
    return max2(wd_get(widget, D_IMAGE_ZOOM), 1);
}

u64 image_shown_width(u64 widget) {
    return wd_get(widget, sideways(widget) ? D_IMAGE_H : D_IMAGE_W);
}

u64 image_shown_height(u64 widget) {
    return wd_get(widget, sideways(widget) ? D_IMAGE_W : D_IMAGE_H);
}

u64 image_left(u64 widget) {
    const u64 x = wd_get(widget, D_X), w = wd_get(widget, D_W);
    const u64 dw = mul_div(image_shown_width(widget), image_zoom(widget), PER_CENT);
    // An image narrower than the view is centred, a wider one starts at the left edge, and the pan
    // is added to either. With x = 10, w = 200 and 100 columns at zoom 150, the result is 35.
    return (dw < w ? x + (w - dw) / 2 : x) + wd_get(widget, D_IMAGE_PAN_X);
}

u64 image_top(u64 widget) {
    const u64 y = wd_get(widget, D_Y), h = wd_get(widget, D_H);
    const u64 dh = mul_div(image_shown_height(widget), image_zoom(widget), PER_CENT);
    return (dh < h ? y + (h - dh) / 2 : y) + wd_get(widget, D_IMAGE_PAN_Y);
}

u64 image_col_at(u64 widget, u64 px) {
    const u64 left = image_left(widget);
    if (px <= left) return 0;
    // Undoes the zoom: 60 pixels right of the image's edge at zoom 150 is column 40. The result is
    // held to the last column, or 0 for an image without any.
    return min2(mul_div(px - left, PER_CENT, image_zoom(widget)), sat_sub(wd_get(widget, D_IMAGE_W), 1));
}

u64 image_row_at(u64 widget, u64 py) {
    const u64 top = image_top(widget);
    if (py <= top) return 0;
    return min2(mul_div(py - top, PER_CENT, image_zoom(widget)), sat_sub(wd_get(widget, D_IMAGE_H), 1));
}

u64 image_sel_x0() {
    // The selection is kept as a start and a moving end, in image pixels. The end may lie on any
    // side of the start, so these four functions put the corners in order. There is one selection
    // for all image views.
    return min2(g.sel_c0, g.sel_c1);
}
u64 image_sel_y0() {
    return min2(g.sel_r0, g.sel_r1);
}
u64 image_sel_x1() {
    return max2(g.sel_c0, g.sel_c1);
}
u64 image_sel_y1() {
    return max2(g.sel_r0, g.sel_r1);
}
bool image_sel_present() {
    return g.sel_present;
}

void image_sel_start(u64 col, u64 row) {
    // Both corners begin on the same pixel, so a selection covers one pixel until its end moves.
    g.sel_c0 = g.sel_c1 = col;
    g.sel_r0 = g.sel_r1 = row;
    g.sel_present = true;
}

void image_sel_end(u64 col, u64 row) {
    // Moves only the end. It does not mark a selection as present, so image_sel_start must come
    // first.
    g.sel_c1 = col;
    g.sel_r1 = row;
}

void image_pan(u64 widget, u64 dx, u64 dy) {
    if (widget >= widget_count() || wd_get(widget, D_KIND) != K_IMAGE) return;
    // The steps are unsigned words, so a move left or up is passed as a wrapped negative and the
    // addition wraps back.
    wd_set(widget, D_IMAGE_PAN_X, wd_get(widget, D_IMAGE_PAN_X) + dx);
    wd_set(widget, D_IMAGE_PAN_Y, wd_get(widget, D_IMAGE_PAN_Y) + dy);
    invalidate_widget(widget);
}

void paint_image_view(u64 id) {
    const Bridge& b = bridge();
    const u64 x = wd_get(id, D_X), y = wd_get(id, D_Y), w = wd_get(id, D_W), h = wd_get(id, D_H);
    const u32 border = slot_colour(theme::BORDER), accent = slot_colour(theme::ACCENT);
    b.fill_rect(x, y, w, h, slot_colour(theme::INPUT_BG));
    const auto* pixels = reinterpret_cast<const u32*>(wd_get(id, D_IMAGE_PIXELS));
    const u64 iw = wd_get(id, D_IMAGE_W), ih = wd_get(id, D_IMAGE_H);
    // Without pixels, or in a tiny view, just the background and the frame are drawn.
    if (!pixels || iw == 0 || ih == 0 || w < IMAGE_MIN || h < IMAGE_MIN) {
        b.rect_outline(x, y, w, h, border);
        return;
    }
    const u64 zoom = image_zoom(id);
    const u64 dw = mul_div(image_shown_width(id), zoom, PER_CENT),
              dh = mul_div(image_shown_height(id), zoom, PER_CENT);
    const u64 left = image_left(id), top = image_top(id);
    // The box, inside the band's clip.
    const i64 cx0 = screen::clip_x0(), cy0 = screen::clip_y0(), cx1 = screen::clip_x1(),
              cy1 = screen::clip_y1();
    // Held to the largest signed value, as a larger one would turn negative in the cast.
    const i64 bx1 = i64(min2(x + w, u64(INT64_MAX))), by1 = i64(min2(y + h, u64(INT64_MAX)));
    screen::set_clip(std::max(cx0, i64(x)), std::max(cy0, i64(y)), std::min(cx1, bx1), std::min(cy1, by1));
    // The bridge reports whether it drew the image; if not, the library's own slower drawing steps
    // in.
    if (!b.draw_image(pixels, iw, ih, turns(id), left, top, dw, dh))
        draw_image_soft(id, pixels, iw, ih, left, top, dw, dh);
    if (wd_get(id, D_IMAGE_MODE) == IMAGE_MODE_SELECT && g.sel_present) {
        const u64 sx = left + mul_div(zoom, image_sel_x0(), PER_CENT);
        const u64 sy = top + mul_div(zoom, image_sel_y0(), PER_CENT);
        // Both corners belong to the selection, hence the + 1: columns 3 to 5 at zoom 200 give a
        // width of 6, starting 6 pixels into the image.
        const u64 sw = mul_div(zoom, image_sel_x1() - image_sel_x0() + 1, PER_CENT);
        const u64 sh = mul_div(zoom, image_sel_y1() - image_sel_y0() + 1, PER_CENT);
        b.rect_outline(sx, sy, sw, sh, accent);
        // A second outline one pixel further in makes the line two pixels thick, if there is room
        // for it.
        if (sw > 2 && sh > 2) b.rect_outline(sx + 1, sy + 1, sw - 2, sh - 2, accent);
    }
    // The frame and the focus ring are drawn after the image, under the band's own clip, so the
    // image cannot cover them.
    screen::set_clip(cx0, cy0, cx1, cy1);
    b.rect_outline(x, y, w, h, border);
    paint_focus_ring(id);
}

// ---- slider ----------------------------------------------------------------------------

u64 slider_percent(u64 widget) {
    const i64 lo = as_signed(wd_get(widget, D_SLIDER_MIN)), hi = as_signed(wd_get(widget, D_SLIDER_MAX));
    // An empty or reversed range counts as 0 and is kept away from the division.
    if (hi <= lo) return 0;
    const i64 v = clamp_i(as_signed(wd_get(widget, D_VALUE)), lo, hi);
    // The difference of two signed words may not fit in 64 bits, hence the wider type. A range of
    // -50 to 150 with the value 0 gives 50 * 100 / 200 = 25.
    return u64((__int128(v) - lo) * SLIDER_RANGE / (__int128(hi) - lo));
}

void slider_set_from_x(u64 widget, u64 px) {
    const u64 t = scrollbar_thumb_width(), w = wd_get(widget, D_W);
    const i64 lo = as_signed(wd_get(widget, D_SLIDER_MIN)), hi = as_signed(wd_get(widget, D_SLIDER_MAX));
    i64 v = lo;
    if (w != t) {
        // Left of the mapped span is the minimum, its end and beyond the
        // maximum; a maximum below the minimum spans nothing.
        const u64 x0 = wd_get(widget, D_X) + t / 2, span = sat_sub(w, t);
        if (px > x0) {
            const u64 d = px - x0;
            if (d >= span)
                v = hi;
            else if (hi > lo)
                v = i64(lo + (__int128(hi) - lo) * d / span);
        }
    }
    // An unchanged value returns early, so a drag within one step causes no repaint.
    if (u64(v) == wd_get(widget, D_VALUE)) return;
    wd_set(widget, D_VALUE, u64(v));
    invalidate_widget(widget);
}

u64 slider_track_x(u64 widget) {
    const u64 x = wd_get(widget, D_X);
    const char* label = text_of(widget);
    const u64 n = c_len(label);
    // Without a label the track starts at the widget's own edge, with no gap.
    return n ? x + text_width(FONT_UI, ui_px(), label, n) + LABEL_GAP * ui_scale() : x;
}

u64 slider_track_width(u64 widget) {
    const u64 x = wd_get(widget, D_X);
    // The label's share comes off first, then the room for the value text. Each step stops at 0,
    // so a narrow slider gets a width of 0.
    return sat_sub(sat_sub(wd_get(widget, D_W), slider_track_x(widget) - x), TRACK_RIGHT_LESS * ui_scale());
}

void paint_slider(u64 id) {
    const Bridge& b = bridge();
    const u64 x = wd_get(id, D_X), y = wd_get(id, D_Y), w = wd_get(id, D_W), h = wd_get(id, D_H);
    const u64 px = ui_px(), base = single_baseline(y, h);
    const char* label = text_of(id);
    if (const u64 n = c_len(label))
        draw_text_aligned(FONT_UI, px, x, base, 0, label, n, slot_colour(theme::WINDOW_TEXT), ALIGN_LEFT);
    const u64 tx = slider_track_x(id), tw = slider_track_width(id);
    // With too little room for a track, the label alone is left.
    if (tw < TRACK_MIN) return;
    const u64 s = ui_scale(), th = TRACK_T * s, ty = y + sat_sub(h, th) / 2;
    const u64 rr = role_radius(ROLE_TRACK, RADIUS_INPUT, tw, th);
    b.fill_panel(tx, ty, tw, th, rr, slot_colour(theme::SCROLL_TRACK), 0, 0);
    const u64 p = slider_percent(id), side = THUMB_SIDE * s, span = sat_sub(tw, side);
    // The thumb travels the track less its own side: a track of 114 and a thumb of 14 leave 100
    // pixels, so 25 per cent puts it 25 pixels along.
    const u64 at = p * span / SLIDER_RANGE;
    // The coloured part ends under the middle of the thumb, which is painted next and hides the
    // end.
    if (p > 0) b.fill_panel(tx, ty, at + side / 2, th, rr, slot_colour(theme::ACCENT), 0, 0);
    b.fill_panel(tx + at, sat_sub(y + h / 2, side / 2), side, side,
                 role_radius(ROLE_THUMB, RADIUS_PILL, side, side), slot_colour(theme::SCROLL_THUMB),
                 slot_colour(theme::BORDER), s);
    char text[24];
    u64 n = 0;
    i64 v = as_signed(wd_get(id, D_VALUE));
    // Widened before the sign is changed, because the lowest signed word has no positive
    // counterpart in 64 bits.
    unsigned __int128 mag = v < 0 ? (unsigned __int128)(-(__int128)v) : (unsigned __int128)v;
    char digits[24];
    u64 k = 0;
    // The digits come out last one first and are turned round below. The loop runs at least once,
    // so 0 still gives a digit.
    do {
        digits[k++] = char('0' + int(mag % 10));
        mag /= 10;
    } while (mag != 0);
    if (v < 0) text[n++] = '-';
    while (k > 0)
        text[n++] = digits[--k];
    // Only a range of exactly 0 to 100 is shown as a percentage. The longest text, a sign, 19
    // digits and this character, fits in the 24 bytes.
    if (wd_get(id, D_SLIDER_MIN) == 0 && wd_get(id, D_SLIDER_MAX) == SLIDER_RANGE) text[n++] = '%';
    draw_text_aligned(FONT_UI, px, sat_sub(x + w, VALUE_ROOM * s), base, VALUE_ROOM * s, text, n,
                      slot_colour(theme::TEXT_MUTED), ALIGN_LEFT);
    paint_focus_ring(id);
}

} // namespace wlib
