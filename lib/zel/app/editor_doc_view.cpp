// The editor document's caret motion (words, lines, the indent), its
// scrolling to the caret, and the metrics of the widget's and the view's
// boxes (line height, gutter, rows and columns) with the widget binding.
#include <cstdint>

#include "sys/screen.h"
#include "wlib/kinds.h"
#include "wlib/lib.h"
#include "wlib/widget.h"
#include "wlib/wlib.h"
#include "zel/app/editor_doc.h"
#include "zel/app/editor_doc_internal.h"
#include "zel/app/editor_syntax.h"

namespace editor {

using namespace doc_internal;

namespace {

constexpr u64 BOX_PAD = 4;     // inner padding of an editor's box
constexpr u64 GUTTER_PAD = 10; // gutter room beside the digits
constexpr u64 GUTTER_MIN_DIGITS = 3, GUTTER_MAX_DIGITS = 7;
constexpr u64 VIEW_BAR = 12; // scroll-bar thickness of the view
constexpr u64 FALLBACK_CHAR_W = 8;

// At least three digits, one more at each power of ten: 999 lines give 3, 1000 give 4.
u64 digits_for(u64 lines) {
    u64 digits = GUTTER_MIN_DIGITS, limit = 1000;
    while (digits < GUTTER_MAX_DIGITS && lines >= limit) {
        ++digits;
        limit *= 10;
    }
    return digits;
}

// A zeroed State would read as both documents bound to widget 0, since NO_WIDGET is all ones. So
// whatever reads or writes widget_of calls this first, and the flag, which reset() clears, makes
// it run once.
void bind_defaults() {
    if (S.bound_init) return;
    S.bound_init = true;
    S.inst[0].widget_of[0] = S.inst[0].widget_of[1] = NO_WIDGET;
}
} // namespace

void clamp_caret(u64 d) {
    if (Doc* p = at(d)) clamp(*p);
}

u64 indent_width(u64 d, u64 row) {
    Doc* p = at(d);
    EditorLine* l = p ? row_of(*p, row) : nullptr;
    if (!l) return 0;
    u64 i = 0;
    while (i < l->length && (l->bytes[i] == ' ' || l->bytes[i] == '\t'))
        ++i;
    // A line of nothing but blanks has no indent: "\t\tx" gives 2, "   " gives 0.
    return i < l->length ? i : 0;
}

// Bytes from 128 up count as word bytes, so a multi-byte UTF-8 character is never a word break.
bool is_word_byte(u8 b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' || b >= 128;
}

// Skips non-word characters, then the word before them: in "foo bar" column 7 goes to 4, and 4 to
// 0. At column 0 it only steps to the end of the line above. The anchor stays, so the move extends
// a selection unless the caller collapses it.
void word_left(u64 d) {
    Doc* p = at(d);
    if (!p || W(*p, W_LINE_COUNT) == 0) return;
    Doc& doc = *p;
    clamp(doc);
    u64& line = W(doc, W_CARET_LINE);
    u64& col = W(doc, W_CARET_COL);
    if (col == 0) {
        if (line > 0) {
            --line;
            col = doc.rows[line].length;
        }
        return;
    }
    const EditorLine& l = doc.rows[line];
    while (col > 0 && !is_word_byte(l.bytes[prev_in(l, col)]))
        col = prev_in(l, col);
    while (col > 0 && is_word_byte(l.bytes[prev_in(l, col)]))
        col = prev_in(l, col);
}

// Skips the word first and the gap after it, so the caret lands on the next word's start: in "foo
// bar" column 0 goes to 5.
void word_right(u64 d) {
    Doc* p = at(d);
    if (!p || W(*p, W_LINE_COUNT) == 0) return;
    Doc& doc = *p;
    clamp(doc);
    u64& line = W(doc, W_CARET_LINE);
    u64& col = W(doc, W_CARET_COL);
    const EditorLine& l = doc.rows[line];
    if (col >= l.length) {
        if (line + 1 < W(doc, W_LINE_COUNT)) {
            ++line;
            col = 0;
        }
        return;
    }
    while (col < l.length && is_word_byte(l.bytes[col]))
        col = next_in(l, col);
    while (col < l.length && !is_word_byte(l.bytes[col]))
        col = next_in(l, col);
}

void move_vertical(u64 d, bool up, u64 lines) {
    Doc* p = at(d);
    if (!p || W(*p, W_LINE_COUNT) == 0) return;
    Doc& doc = *p;
    clamp(doc);
    u64& line = W(doc, W_CARET_LINE);
    // The goal counts characters, not bytes, and outlives short lines: from column 10 through a
    // 3-character line the caret shows at 3, then returns to 10 on a longer one.
    const u64 goal =
        W(doc, W_GOAL_COL) != NO_GOAL ? W(doc, W_GOAL_COL) : chars_in(doc.rows[line], W(doc, W_CARET_COL));
    const u64 last = W(doc, W_LINE_COUNT) - 1;
    // Comparing before subtracting or adding keeps the unsigned line number from wrapping; clamp
    // has already made line <= last.
    if (up)
        line = lines > line ? 0 : line - lines;
    else
        line = lines > last - line ? last : line + lines;
    W(doc, W_CARET_COL) = byte_at_column(doc.rows[line], goal);
    W(doc, W_GOAL_COL) = goal;
}

void scroll_to_caret(u64 d) {
    Doc* p = at(d);
    if (!p) return;
    Doc& doc = *p;
    u64 r = 0, m = 0;
    if (is_view(d)) {
        r = view_rows(d - VIEW_DOC);
        m = view_columns(d - VIEW_DOC);
    } else {
        bind_defaults();
        const u64 widget = inst_of(d).widget_of[d - WIDGET_DOC];
        // NO_WIDGET fails the count test, so an unbound document keeps its scroll position.
        if (widget >= wlib::widget_count() || wlib::wd_get(widget, wlib::D_KIND) != wlib::K_EDITOR) return;
        r = widget_rows(widget);
        m = widget_columns(widget, d - WIDGET_DOC);
    }
    const u64 l = W(doc, W_CARET_LINE), n = W(doc, W_LINE_COUNT);
    u64 f = W(doc, W_FIRST_LINE);
    if (l < f) f = l;
    if (l >= f + r) f = l - r + 1;
    // Leaves no empty rows below the text while there are lines to fill them: 30 lines in 20 rows
    // start at 10 at most.
    if (f + r > n) {
        if (n > r)
            f = f < n - r ? f : n - r;
        else
            f = 0;
    }
    W(doc, W_FIRST_LINE) = f;
    // The caret column is in bytes, the horizontal scroll in characters.
    const u64 k = l < n ? chars_in(doc.rows[l], W(doc, W_CARET_COL)) : 0;
    u64 g = W(doc, W_FIRST_COL);
    if (k < g) g = k;
    if (k >= g + m) g = k - m + 1;
    W(doc, W_FIRST_COL) = g;
}

u64 view_scale() {
    const std::int64_t s = screen::ui_scale();
    return s > 0 ? u64(s) : 1;
}

// Callers divide by this, so a zero digit width is replaced.
u64 char_width() {
    const u64 w = wlib::digit_width(u64(screen::icon_px()));
    return w ? w : FALLBACK_CHAR_W;
}

u64 widget_line_height() {
    return wlib::line_height(u64(screen::icon_px())) + 2;
}

u64 view_line_height() {
    return wlib::line_height(u64(screen::icon_px())) + 2 * view_scale();
}

u64 widget_gutter_width(u64 document) {
    if (document > 1) return 0;
    const Doc& doc = S.inst[0].doc[document];
    if (doc.words[W_LANGUAGE] == LANG_NO_GUTTER) return 0;
    // 1200 lines at a character width of 8 give 4 * 8 + 10 = 42.
    return digits_for(doc.words[W_LINE_COUNT]) * char_width() + GUTTER_PAD;
}

u64 view_gutter_width(u64 document) {
    if (document > 1) return 0;
    const Doc& doc = S.inst[1].doc[document];
    if (doc.words[W_LANGUAGE] == LANG_NO_GUTTER) return 0;
    return digits_for(doc.words[W_LINE_COUNT]) * char_width() + GUTTER_PAD * view_scale();
}

u64 view_bar_width() {
    return VIEW_BAR * view_scale();
}

u64 widget_rows(u64 widget) {
    const u64 h = wlib::wd_get(widget, wlib::D_H);
    // Tested before the unsigned subtraction below, which would wrap for a tiny box.
    if (h < BOX_PAD) return 1;
    const u64 rows = (h - BOX_PAD) / widget_line_height();
    return rows ? rows : 1;
}

u64 widget_columns(u64 widget, u64 document) {
    const u64 w = wlib::wd_get(widget, wlib::D_W);
    const u64 used = widget_gutter_width(document) + wlib::scrollbar_width() + BOX_PAD;
    if (w <= used) return 1;
    return (w - used) / char_width();
}

// The counts are stored, so a gutter that widens at 1000 lines changes the columns only at the
// next call.
void view_set_viewport(u64 document, u64 width, u64 height) {
    if (document > 1) return;
    u64 rows = 0, cols = 0;
    if (height > BOX_PAD) rows = (height - BOX_PAD) / view_line_height();
    const u64 used = view_gutter_width(document) + view_bar_width() + BOX_PAD;
    if (width > used) cols = (width - used) / char_width();
    Doc& doc = S.inst[1].doc[document];
    doc.words[W_VISIBLE_ROWS] = rows ? rows : 1;
    doc.words[W_VISIBLE_COLS] = cols ? cols : 1;
}

// Reads 1 until a viewport has been set.
u64 view_rows(u64 document) {
    const u64 r = view_doc_get(document, W_VISIBLE_ROWS);
    return r ? r : 1;
}

u64 view_columns(u64 document) {
    const u64 c = view_doc_get(document, W_VISIBLE_COLS);
    return c ? c : 1;
}

void bind_widget(u64 document, u64 widget) {
    // Must come first, or a later first call would overwrite this binding with NO_WIDGET.
    bind_defaults();
    if (document < 2) S.inst[0].widget_of[document] = widget;
}

// The binding is checked at each read, not when made, as the widget may be gone or of another kind
// by then.
u64 bound_widget(u64 document) {
    bind_defaults();
    if (document > 1) return NO_WIDGET;
    const u64 widget = S.inst[0].widget_of[document];
    if (widget >= wlib::widget_count() || wlib::wd_get(widget, wlib::D_KIND) != wlib::K_EDITOR)
        return NO_WIDGET;
    return widget;
}

} // namespace editor
