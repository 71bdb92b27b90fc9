// The code editor's painters: the window library's editor widget, drawn
// with the library's drawing table under clip rectangles in theme colours,
// and the toolkit's editor view, drawn with the toolkit painter in palette
// roles and kept inside its box by column limits instead of clips. Both
// paint only the visible rows from the first visible column on and keep
// nothing between paints.
#include "sys/screen.h"
#include "sys/theme.h"
#include "sys/utf8.h"
#include "wlib/draw.h"
#include "wlib/kinds.h"
#include "wlib/lib.h"
#include "wlib/widget.h"
#include "wlib/wlib.h"
#include "zel/app/app.h"
#include "zel/app/editor.h"
#include "zel/app/editor_doc.h"
#include "zel/app/editor_syntax.h"
#include "zel/draw/painter.h"
#include "zel/draw/palette.h"
#include "zel/scene/uictx.h"
#include "zel/text/glyph.h"
#include "zel/text/text.h"

namespace editor {
namespace {

// The pointer code in editor_input.cpp subtracts the same two insets to turn a press into a row
// and column. Change both copies together, or clicks land beside the text they point at.
constexpr u64 TEXT_TOP = 2, TEXT_LEFT = 2; // the text's inset from the box and the gutter
constexpr u64 NUMBER_GAP = 6;              // line numbers end this far left of the separator
// Both the size of the digit buffers in widget_number and view_number and the limit that
// number_text stops at, so the two cannot drift apart.
constexpr u64 NUMBER_DIGITS_MAX = 12;
// A selection end is one u64 with the line in the high 32 bits and the byte column in the low 32;
// this mask takes out the column.
constexpr u64 LOW32 = 0xFFFFFFFF;
constexpr u64 BAND_WEIGHT = 1;        // eighths of the selection colour in the current-line band
constexpr u64 WIDGET_THUMB_MIN = 12;  // pixels
constexpr u64 WIDGET_THUMB_INSET = 2; // the horizontal thumb's distance from the track's top
constexpr i64 VIEW_THUMB_MIN = 16;    // pixels
constexpr i64 VIEW_THUMB_INSET = 2;   // on each side of the thumb across the bar
constexpr double VIEW_RADIUS = 8, VIEW_THUMB_RADIUS = 3, VIEW_FRAME_W = 1;
constexpr u64 MONO_STYLE = glyph::STYLE_MONO;
constexpr i64 CARET_W = 2;

u64 size_px() {
    return u64(screen::icon_px());
}

u64 min(u64 a, u64 b) {
    return a < b ? a : b;
}
u64 max(u64 a, u64 b) {
    return a > b ? a : b;
}

// Character starts among the bytes [from, to) of a line.
u64 chars_between(const u8* bytes, u64 from, u64 to) {
    u64 n = 0;
    // Columns are counted in characters while lines are stored as UTF-8 bytes: "aé" is three bytes
    // but adds 2, since the second byte of é is a continuation.
    for (u64 i = from; i < to; ++i)
        n += !utf8::is_continuation(bytes[i]);
    return n;
}

// The selection as it meets one line: character columns sc to ec, ec one
// further on lines before the end line (the line break shows as a cell).
// False when the line holds none of it.
bool selection_on_line(u64 d, u64 line, u64* sc, u64* ec) {
    if (!has_selection(d)) return false;
    const u64 s = selection_start(d), e = selection_end(d);
    const u64 a = s >> 32, b = e >> 32;
    if (line < a || line > b) return false;
    const u64 len = line_get(d, line, L_LENGTH);
    const u64 from = line == a ? min(s & LOW32, len) : 0, to = line == b ? min(e & LOW32, len) : len;
    *sc = char_count(d, line, from);
    *ec = char_count(d, line, to) + (line < b ? 1 : 0);
    return true;
}

// The token starting at byte p is drawn in the selected-text colour.
bool byte_selected(u64 d, u64 line, u64 p) {
    if (!has_selection(d)) return false;
    const u64 s = selection_start(d), e = selection_end(d);
    const u64 a = s >> 32, b = e >> 32;
    if (line < a || line > b) return false;
    if (line == a && p < (s & LOW32)) return false;
    // The end is exclusive: when the selection ends at byte 5 of its last line, byte 4 is selected
    // and byte 5 is not.
    return line != b || p < (e & LOW32);
}

// The longest of the rows lines from the first line on, in characters.
u64 longest_of(u64 d, u64 rows) {
    const u64 f = doc_get(d, W_FIRST_LINE), n = doc_get(d, W_LINE_COUNT);
    u64 most = 0;
    // Stops at the end of the document, so an empty one gives 0. Because only the visible rows are
    // measured, the horizontal bar can appear, vanish or change its thumb as the text scrolls
    // vertically.
    for (u64 l = f; l < f + rows && l < n; ++l)
        most = max(most, char_count(d, l, line_get(d, l, L_LENGTH)));
    return most;
}

// What both painters share for one box.
struct Geometry {
    u64 d;
    i64 x, y, w, h;
    // rows, first, count and caret_line are in lines; cols, first_col and caret_col are in
    // characters, not bytes; g, lh, cw and ascent are in pixels.
    u64 g, lh, cw, rows, cols, first, first_col, count, caret_line, caret_col, ascent;
    // Left edge of the first visible column. Character column k is drawn at tx + (k - first_col) *
    // cw, which needs k >= first_col because the subtraction is unsigned.
    i64 tx;
};

// Reads the scroll position and caret from the document's state words once, so all rows, the caret
// and the bars of one paint work from the same values.
Geometry geometry(u64 d, i64 x, i64 y, i64 w, i64 h, u64 g, u64 lh, u64 rows, u64 cols) {
    Geometry m{};
    m.d = d;
    m.x = x, m.y = y, m.w = w, m.h = h;
    m.g = g, m.lh = lh, m.cw = char_width(), m.rows = rows, m.cols = cols;
    m.first = doc_get(d, W_FIRST_LINE), m.first_col = doc_get(d, W_FIRST_COL);
    m.count = doc_get(d, W_LINE_COUNT);
    m.caret_line = doc_get(d, W_CARET_LINE);
    const u64 cl = m.caret_line < m.count ? m.caret_line : 0;
    // The document holds the caret column in bytes; the painters need it in characters to place it
    // on the cell grid.
    m.caret_col = char_count(d, cl, doc_get(d, W_CARET_COL));
    m.ascent = wlib::text_ascent(wlib::FONT_MONO, size_px());
    m.tx = x + i64(g + TEXT_LEFT);
    return m;
}

// i counts from the first visible row, not from the start of the document. With a line height of
// 18, row 3 starts at y + 2 + 54.
i64 row_top(const Geometry& m, u64 i) {
    return m.y + i64(TEXT_TOP + i * m.lh);
}

// ---- the widget ----

struct Clip {
    i64 x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    void set() const { screen::set_clip(x0, y0, x1, y1); }
};

Clip saved_clip() {
    return {screen::clip_x0(), screen::clip_y0(), screen::clip_x1(), screen::clip_y1()};
}

// Intersects a clip with a box, so the result can only be narrower than a. A clip of 0 to 100 met
// with 40 to 200 gives 40 to 100; when the two don't overlap, the edges cross and empty() is true.
Clip meet(Clip a, i64 x0, i64 y0, i64 x1, i64 y1) {
    return {a.x0 > x0 ? a.x0 : x0, a.y0 > y0 ? a.y0 : y0, a.x1 < x1 ? a.x1 : x1, a.y1 < y1 ? a.y1 : y1};
}

u32 slot(int s) {
    return u32(theme::colour(s));
}

void widget_number(const Geometry& m, u64 line, i64 baseline) {
    char digits[NUMBER_DIGITS_MAX];
    const u64 n = number_text(line + 1, digits);
    const u32 ink = slot(line == m.caret_line ? theme::WINDOW_TEXT : theme::TEXT_MUTED);
    // Right-aligned: with a gutter of 40, two digits and 8-pixel characters the number starts at x
    // + 40 - 6 - 16 = x + 18. The sum stays signed because it can fall below zero near the left
    // edge of the screen, and the next line then draws at 0.
    const i64 at = m.x + i64(m.g) - i64(NUMBER_GAP) - i64(n * m.cw);
    wlib::text_draw(wlib::FONT_MONO, size_px(), u64(at > 0 ? at : 0), u64(baseline), digits, n, ink);
}

// Expects widget_clip to be in force on entry, since the number lies in the gutter, outside
// text_clip. The band, the selection and the text follow in that order under text_clip, each over
// the one before, and widget_clip is set again for the next row's number.
void widget_row(const Geometry& m, u64 i, i64 right, const Clip& widget_clip, const Clip& text_clip) {
    const u64 d = m.d, line = m.first + i;
    const i64 top = row_top(m, i), baseline = top + i64(m.ascent);
    const wlib::Bridge& b = wlib::bridge();
    if (m.g > 0) widget_number(m, line, baseline);
    text_clip.set();
    if (line == m.caret_line && !has_selection(d)) {
        const u32 band = mix_eighths(slot(theme::INPUT_BG), slot(theme::SELECT_BG), BAND_WEIGHT);
        b.fill_rect(u64(m.x) + m.g + 1, u64(top), wlib::sat_sub(u64(right), u64(m.x) + m.g + 1), m.lh, band);
    }
    u64 sc = 0, ec = 0;
    // The test against first_col also keeps ec - vs from wrapping below zero. With first_col 10
    // and a selection of columns 4 to 15, vs is 10 and the fill is 5 cells wide from tx. The right
    // side has no such limit here: text_clip cuts it.
    if (selection_on_line(d, line, &sc, &ec) && ec > m.first_col) {
        const u64 vs = max(sc, m.first_col);
        b.fill_rect(u64(m.tx) + (vs - m.first_col) * m.cw, u64(top), (ec - vs) * m.cw, m.lh,
                    slot(theme::SELECT_BG));
    }
    const u64 len = line_get(d, line, L_LENGTH);
    const auto* bytes = reinterpret_cast<const u8*>(line_get(d, line, L_BYTES));
    // One column more than fits, so that a partly visible last cell is drawn too; text_clip cuts
    // off the rest.
    const u64 limit = m.first_col + m.cols + 1;
    const u32 on_select = u32(theme::text_on_select());
    // p walks the line in bytes and k in characters; both must move past the same token in each
    // round, or the text drifts off the grid.
    u64 p = byte_of_column(d, line, m.first_col), k = m.first_col;
    while (bytes && p < len && k < limit) {
        // A token of length 0 counts as one byte so that the loop moves on, and the next line
        // keeps a token from reaching past the end of the line.
        u64 tl = token_length(next_token(d, line, p));
        if (tl == 0) tl = 1;
        if (tl > len - p) tl = len - p;
        const u32 ink =
            byte_selected(d, line, p) ? on_select : widget_token_colour(token_kind(next_token(d, line, p)));
        wlib::text_draw(wlib::FONT_MONO, size_px(), u64(m.tx) + (k - m.first_col) * m.cw, u64(baseline),
                        reinterpret_cast<const char*>(bytes + p), tl, ink);
        // Must come before p moves, as it counts the characters of the token just drawn.
        k += chars_between(bytes, p, p + tl);
        p += tl;
    }
    widget_clip.set();
}

// False when nothing (or only the box) could be painted.
bool widget_body(u64 widget, u64 document) {
    const u64 d = WIDGET_DOC + document;
    const i64 x = i64(wlib::wd_get(widget, wlib::D_X)), y = i64(wlib::wd_get(widget, wlib::D_Y));
    const i64 w = i64(wlib::wd_get(widget, wlib::D_W)), h = i64(wlib::wd_get(widget, wlib::D_H));
    const u64 bar = wlib::scrollbar_width();
    const Clip saved = saved_clip();
    const Clip widget_clip = meet(saved, x, y, x + w, y + h);
    // Nothing of the box can show. The false result also makes widget_paint leave out the focus
    // ring.
    if (widget_clip.empty()) return false;
    widget_clip.set();
    const wlib::Bridge& b = wlib::bridge();
    b.fill_panel_square(u64(x), u64(y), u64(w), u64(h), slot(theme::INPUT_BG));
    const u64 radius = wlib::role_radius(wlib::ROLE_FIELD, wlib::RADIUS_INPUT, u64(w), u64(h));
    const u64 frame = theme::metric(theme::M_BORDER);
    // The canvas declines a box that starts above the band: the outline
    // then comes from the software painter, as every framed widget's does.
    if (!b.stroke_round_rect(u64(x), u64(y), u64(w), u64(h), radius, frame, slot(theme::BORDER)))
        b.round_outline(u64(x), u64(y), u64(w), u64(h), radius, frame, slot(theme::BORDER));
    const Geometry m = geometry(d, x, y, w, h, widget_gutter_width(document), widget_line_height(),
                                widget_rows(widget), widget_columns(widget, document));
    if (m.g > 0) {
        b.fill_rect(u64(x) + 1, u64(y) + 1, m.g, wlib::sat_sub(u64(h), 2), slot(theme::HEADER_BG));
        b.fill_rect(u64(x) + m.g, u64(y) + 1, 1, wlib::sat_sub(u64(h), 2), slot(theme::BORDER));
    }
    // The strips for both bars are kept free whether or not the bars are painted. With x 0, w 200
    // and a bar of 10 the text ends at 189, leaving 10 for the bar and 1 for the frame.
    const i64 right = x + w - 1 - i64(bar), bottom = y + h - 1 - i64(bar);
    const Clip text_clip = meet(saved, x + i64(m.g) + 1, y + 1, right, bottom);
    if (text_clip.empty()) return false;
    for (u64 i = 0; i < m.rows && m.first + i < m.count; ++i)
        widget_row(m, i, right, widget_clip, text_clip);
    const bool focused = wlib::focused_widget() == widget && wlib::caret_visible();
    // caret_col >= first_col guards the unsigned subtraction below. A caret too far right needs no
    // test, because text_clip hides it.
    if (focused && m.caret_line >= m.first && m.caret_line < m.first + m.rows && m.caret_col >= m.first_col) {
        text_clip.set();
        b.fill_rect(u64(m.tx) + (m.caret_col - m.first_col) * m.cw, u64(row_top(m, m.caret_line - m.first)),
                    u64(CARET_W), m.lh, slot(theme::ACCENT));
        widget_clip.set();
    }
    if (m.count > m.rows)
        wlib::paint_scrollbar(u64(x + w) - bar - 1, u64(y) + 1, wlib::sat_sub(u64(h), 2 + bar), m.first,
                              m.rows, m.count);
    const u64 longest = longest_of(d, m.rows);
    if (longest > m.cols)
        widget_hscrollbar(u64(x) + m.g + 1, u64(y + h) - bar - 1, wlib::sat_sub(u64(w), m.g + 2 + bar),
                          m.first_col, m.cols, longest);
    return true;
}

// ---- the view ----

u32 role(const palette::Palette* pal, u64 r) {
    return palette::opaque(palette::role_colour(pal, r));
}

void view_number(painter::Painter* p, const palette::Palette* pal, const Geometry& m, u64 line,
                 i64 baseline) {
    char digits[NUMBER_DIGITS_MAX];
    const u64 n = number_text(line + 1, digits);
    const u32 ink = role(pal, line == m.caret_line ? palette::text_primary : palette::text_secondary);
    view_text(p, m.x + i64(m.g) - i64(NUMBER_GAP) - i64(n * m.cw), baseline, i64(n * m.cw + 2), digits, n,
              ink);
}

// No clip holds this row in, so the band, the selection and the tokens are each cut to the visible
// columns by arithmetic before they are drawn.
void view_row(painter::Painter* p, const palette::Palette* pal, const Geometry& m, u64 i) {
    const u64 d = m.d, line = m.first + i;
    const i64 top = row_top(m, i), baseline = top + i64(m.ascent);
    if (m.g > 0) view_number(p, pal, m, line, baseline);
    if (line == m.caret_line && !has_selection(d))
        view_fill(p, m.x + i64(m.g) + 1, top, i64(m.cols * m.cw + 2), i64(m.lh),
                  palette::opaque(mix_eighths(role(pal, palette::input_bg), role(pal, palette::selection_bg),
                                              BAND_WEIGHT)));
    u64 sc = 0, ec = 0;
    const u64 limit = m.first_col + m.cols;
    if (selection_on_line(d, line, &sc, &ec)) {
        // Cut on both sides: with first_col 10 and 40 columns, a selection of 4 to 60 is filled
        // from 10 to 50. The test that follows drops a selection lying wholly outside the visible
        // columns.
        const u64 vs = max(sc, m.first_col), ve = min(ec, limit);
        if (ve > vs)
            view_fill(p, m.tx + i64((vs - m.first_col) * m.cw), top, i64((ve - vs) * m.cw), i64(m.lh),
                      role(pal, palette::selection_bg));
    }
    const u64 len = line_get(d, line, L_LENGTH);
    const auto* bytes = reinterpret_cast<const u8*>(line_get(d, line, L_BYTES));
    const u32 on_select = role(pal, palette::selection_text);
    u64 at = byte_of_column(d, line, m.first_col), k = m.first_col;
    while (bytes && at < len && k < limit) {
        const u64 t = next_token(d, line, at);
        u64 tl = token_length(t);
        if (tl == 0) tl = 1;
        if (tl > len - at) tl = len - at;
        // Only the drawn part is shortened; k and at still advance by the whole token. With limit
        // 50 and k 46, an 8-character token draws 4 characters, k becomes 54 and the loop ends.
        const u64 end = view_token_fit(bytes, at, at + tl, k, limit);
        const u32 ink =
            byte_selected(d, line, at) ? on_select : palette::opaque(view_token_colour(token_kind(t), pal));
        if (end > at)
            view_text(p, m.tx + i64((k - m.first_col) * m.cw), baseline, i64((m.cols + 1) * m.cw),
                      reinterpret_cast<const char*>(bytes + at), end - at, ink);
        k += chars_between(bytes, at, at + tl);
        at += tl;
    }
}

// A thumb's length and offset on a track of length L for visible of total
// with the first at position (total > visible).
void thumb(i64 L, u64 visible, u64 total, u64 position, i64* t, i64* offset) {
    // With L 200, 20 of 100 visible and position 40 the thumb is 40 long and its offset is 160 *
    // 40 / 80 = 80. At the last position, 80, the offset is 160 and the thumb ends exactly at 200.
    i64 len = i64(u64(L) * visible / total);
    if (len < VIEW_THUMB_MIN) len = VIEW_THUMB_MIN;
    // The cap comes after the minimum, so on a track shorter than VIEW_THUMB_MIN the thumb fills
    // the track instead of sticking out.
    if (len > L) len = L;
    *t = len;
    *offset = i64(u64(L - len) * position / (total - visible));
}

void view_bars(painter::Painter* p, const palette::Palette* pal, const Geometry& m) {
    const i64 b = i64(view_bar_width());
    const u32 track = role(pal, palette::window_bg), grip = role(pal, palette::text_secondary);
    // A view no taller (or wider) than the bar's two ends has no track.
    const i64 vl = m.h - 2 - b;
    // count > rows is what thumb() requires: it divides by total - visible. The horizontal bar's
    // test below does the same for longest and cols.
    if (m.count > m.rows && vl > 0) {
        i64 t = 0, off = 0;
        thumb(vl, m.rows, m.count, m.first, &t, &off);
        view_fill(p, m.x + m.w - b - 1, m.y + 1, b, vl, track);
        painter::fill_round_rect(p, grip, double(m.x + m.w - b + 1), double(m.y + 1 + off),
                                 double(b - 2 * VIEW_THUMB_INSET), double(t), VIEW_THUMB_RADIUS);
    }
    const u64 longest = longest_of(m.d, m.rows);
    const i64 hl = m.w - i64(m.g) - 2 - b;
    if (longest > m.cols && hl > 0) {
        i64 t = 0, off = 0;
        thumb(hl, m.cols, longest, m.first_col, &t, &off);
        view_fill(p, m.x + i64(m.g) + 1, m.y + m.h - b - 1, hl, b, track);
        painter::fill_round_rect(p, grip, double(m.x + i64(m.g) + 1 + off), double(m.y + m.h - b + 1),
                                 double(t), double(b - 2 * VIEW_THUMB_INSET), VIEW_THUMB_RADIUS);
    }
}

} // namespace

// Digits come out lowest first and are then reversed: 407 is collected as 7, 0, 4. The do loop
// makes 0 give one digit. out needs room for NUMBER_DIGITS_MAX characters and gets no terminating
// zero; callers use the returned count.
u64 number_text(u64 n, char* out) {
    char rev[NUMBER_DIGITS_MAX];
    u64 k = 0;
    do {
        rev[k++] = char('0' + n % 10);
        n /= 10;
    } while (n != 0 && k < NUMBER_DIGITS_MAX);
    for (u64 i = 0; i < k; ++i)
        out[i] = rev[k - 1 - i];
    return k;
}

// Returns the end of the longest run of whole characters from `from` that stays within limit. For
// "aéb" (4 bytes) at column 8 with limit 9, to goes from 4 to 3, then past the continuation byte
// to 1, so only "a" is drawn.
u64 view_token_fit(const u8* bytes, u64 from, u64 to, u64 column, u64 limit) {
    while (to > from && column + chars_between(bytes, from, to) > limit) {
        --to;
        // Steps back to the start of the character; stopping inside it would hand the painter a
        // broken UTF-8 sequence.
        while (to > from && utf8::is_continuation(bytes[to]))
            --to;
    }
    return to;
}

u64 widget_longest_line(u64 document) {
    const u64 widget = bound_widget(document);
    return widget == NO_WIDGET ? 0 : longest_of(WIDGET_DOC + document, widget_rows(widget));
}

u64 view_longest_line(u64 document) {
    return document > 1 ? 0 : longest_of(VIEW_DOC + document, view_rows(document));
}

void widget_paint(u64 widget) {
    const u64 document = wlib::wd_get(widget, wlib::D_VALUE);
    if (widget >= wlib::widget_count() || document > 1) return;
    // widget_body changes the clip and returns from several places, so the caller's clip is saved
    // and put back here, after the focus ring.
    const Clip saved = saved_clip();
    if (widget_body(widget, document)) wlib::paint_focus_ring(widget);
    saved.set();
}

void widget_hscrollbar(u64 x, u64 y, u64 length, u64 first_column, u64 visible, u64 longest) {
    const wlib::Bridge& b = wlib::bridge();
    const u64 bar = wlib::scrollbar_width();
    b.fill_panel_square(x, y, length, bar, slot(theme::SCROLL_TRACK));
    // The empty track is still painted when everything fits; leaving here also keeps longest -
    // visible below from being zero.
    if (longest == 0 || visible >= longest) return;
    // With length 300, 50 of 200 columns visible and first_column 30, t is 75 and the offset is
    // 225 * 30 / 150 = 45.
    u64 t = length * visible / longest;
    if (t < WIDGET_THUMB_MIN) t = length < WIDGET_THUMB_MIN ? length : WIDGET_THUMB_MIN;
    if (t > length) t = length;
    const u64 offset = (length - t) * first_column / (longest - visible);
    const u64 tw = wlib::scrollbar_thumb_width();
    b.fill_panel(x + offset, y + WIDGET_THUMB_INSET, t, tw,
                 wlib::role_radius(wlib::ROLE_THUMB, wlib::RADIUS_PILL, t, tw), slot(theme::SCROLL_THUMB), 0,
                 0);
}

// Empty and negative sizes are dropped here, so callers can pass values such as h - 2 without
// checking them first.
void view_fill(painter::Painter* p, i64 x, i64 y, i64 w, i64 h, u32 colour) {
    if (!p || w <= 0 || h <= 0) return;
    painter::fill_round_rect(p, colour, double(x), double(y), double(w), double(h), 0);
}

void view_text(painter::Painter* p, i64 x, i64 baseline, i64 max_w, const char* text, u64 n, u32 colour) {
    if (!p || n == 0 || max_w <= 0) return;
    text::plain_draw(p, colour, text, n, text::ALIGN_LEFT, double(x), double(baseline), double(max_w),
                     double(size_px()));
}

void view_paint(u64 document, i64 x, i64 y, i64 w, i64 h, bool focused, bool caret_on) {
    view_paint_on(app::ui_context(), document, x, y, w, h, focused, caret_on);
}

void view_paint_on(uictx::UiContext* ctx, u64 document, i64 x, i64 y, i64 w, i64 h, bool focused,
                   bool caret_on) {
    if (document > 1 || !ctx || !ctx->painter || !ctx->palette) return;
    painter::Painter* p = ctx->painter;
    const palette::Palette* pal = ctx->palette;
    const u64 d = VIEW_DOC + document;
    const Geometry m = geometry(d, x, y, w, h, view_gutter_width(document), view_line_height(),
                                view_rows(document), view_columns(document));
    painter::fill_round_rect(p, role(pal, palette::input_bg), double(x), double(y), double(w), double(h),
                             VIEW_RADIUS);
    if (m.g > 0) {
        view_fill(p, x + 1, y + 1, i64(m.g), h - 2, role(pal, palette::panel_bg));
        view_fill(p, x + i64(m.g), y + 1, 1, h - 2, role(pal, palette::divider));
    }
    // The rows need the monospaced face because columns are placed by a fixed character width. The
    // painter's own font is put back after the rows; if no such face is found, the current font is
    // used and left alone.
    ttf::FontFace* mono = glyph::font_for_style(MONO_STYLE);
    ttf::FontFace* before = painter::font(p);
    if (mono) painter::set_font(p, mono);
    for (u64 i = 0; i < m.rows && m.first + i < m.count; ++i)
        view_row(p, pal, m, i);
    if (mono) painter::set_font(p, before);
    // Without a clip the right edge has to be tested too. Equality is allowed so that a caret just
    // after the last visible character still shows.
    if (focused && caret_on && m.caret_line >= m.first && m.caret_line < m.first + m.rows &&
        m.caret_col >= m.first_col && m.caret_col <= m.first_col + m.cols)
        view_fill(p, m.tx + i64((m.caret_col - m.first_col) * m.cw), row_top(m, m.caret_line - m.first),
                  CARET_W, i64(m.lh), role(pal, palette::accent));
    view_bars(p, pal, m);
    // Stroked last because the gutter and bar fills have square corners, which would otherwise
    // paint over the rounded frame.
    painter::stroke_round_rect(p, role(pal, palette::border), double(x), double(y), double(w), double(h),
                               VIEW_RADIUS, VIEW_FRAME_W);
}

} // namespace editor
