// The code editor's keys and pointer input. Both front ends run one key
// algorithm on a document handle; they differ only in where the visible
// rows come from and in who repaints (the widget damages its box, the
// view's host repaints after every key). Nothing is kept here: everything
// lives in the document's state words and in the hosts.
#include <cstring>

#include "wlib/keys.h"
#include "wlib/lib.h"
#include "wlib/widget.h"
#include "wlib/window.h"
#include "zel/app/editor.h"
#include "zel/app/editor_doc.h"

namespace editor {
namespace {

// Keys the editor knows beside the text bytes.
constexpr u64 KEY_SELECT_ALL = 1, KEY_COPY = 3, KEY_CUT = 24, KEY_PASTE = 22, KEY_UNDO = 26, KEY_REDO = 25;
constexpr u64 KEY_BACKSPACE = 8, KEY_DEL = 127, KEY_DELETE = 265, KEY_SHIFT_DELETE = 266;
constexpr u64 KEY_TAB = 9, KEY_ENTER = 13;
constexpr u64 KEY_UP = 257, KEY_DOWN = 258, KEY_LEFT = 259, KEY_RIGHT = 260, KEY_HOME = 261, KEY_END = 262;
constexpr u64 KEY_PAGE_UP = 263, KEY_PAGE_DOWN = 264;
constexpr u64 DEFAULT_TAB = 4, MAX_TAB = 8;
constexpr u64 TEXT_TOP = 2, TEXT_LEFT = 2; // the text's inset from the box and the gutter
constexpr u64 LOW32 = 0xFFFFFFFF;

// What a key asks for after its command.
enum class Then { nothing, repaint, edit, move };

u64 get(u64 d, u64 w) {
    return doc_get(d, w);
}
void set(u64 d, u64 w, u64 v) {
    doc_set(d, w, v);
}
void caret_to(u64 d, u64 line, u64 col) {
    set(d, W_CARET_LINE, line);
    set(d, W_CARET_COL, col);
}
u64 line_length(u64 d, u64 row) {
    return line_get(d, row, L_LENGTH);
}
u64 last_line(u64 d) {
    const u64 n = get(d, W_LINE_COUNT);
    return n ? n - 1 : 0;
}
bool read_only(u64 d) {
    return get(d, W_READ_ONLY) != 0;
}

// Backspace and Delete without a selection: one character, or the line break.
void delete_backward(u64 d) {
    const u64 line = get(d, W_CARET_LINE), col = get(d, W_CARET_COL);
    if (col > 0) {
        const u64 p = prev_char(d, line, col);
        bytes_delete(d, line, p, col - p);
        set(d, W_CARET_COL, p);
    } else if (line > 0) {
        join_lines(d, line - 1);
    }
}
void delete_forward(u64 d) {
    const u64 line = get(d, W_CARET_LINE), col = get(d, W_CARET_COL);
    if (col < line_length(d, line))
        bytes_delete(d, line, col, next_char(d, line, col) - col);
    else if (line + 1 < get(d, W_LINE_COUNT))
        join_lines(d, line);
}

void insert_blanks(u64 d) {
    u64 n = get(d, W_TAB_WIDTH);
    if (n == 0 || n > MAX_TAB) n = DEFAULT_TAB;
    const char blanks[MAX_TAB + 1] = "        ";
    insert_text(d, blanks, n);
}

// Enter: the new line starts with the blanks and tabs the line above starts with.
void new_line(u64 d) {
    delete_selection(d);
    const u64 before = get(d, W_LINE_COUNT);
    split_line(d);
    if (get(d, W_LINE_COUNT) == before) return;
    const u64 line = get(d, W_CARET_LINE), indent = indent_width(d, line - 1);
    const auto* above = reinterpret_cast<const void*>(line_get(d, line - 1, L_BYTES));
    if (indent && bytes_insert(d, line, 0, above, indent)) set(d, W_CARET_COL, indent);
}

// Before a byte that is not a word byte a snapshot is always taken; before
// a word byte when it replaces a selection (the selected text would be
// lost otherwise) or the history is empty, so one undo takes back a
// separator with the word typed after it.
void type_byte(u64 d, u8 b) {
    if (!is_word_byte(b) || has_selection(d) || get(d, W_UNDO_COUNT) == 0) undo_push(d);
    insert_text(d, &b, 1);
}

// A restore that finds no memory leaves the document and the changed flag
// as they were: the key does nothing.
Then undo(u64 d) {
    const u64 p = get(d, W_UNDO_POS);
    if (p == 0) return Then::nothing;
    u64 slot = p - 1;
    bool took = false;
    if (p == get(d, W_UNDO_COUNT) && !read_only(d)) {
        // The text now is saved first, so that redo can come back to it.
        undo_push(d);
        const u64 q = get(d, W_UNDO_POS);
        took = get(d, W_UNDO_COUNT) == q && q == (p == UNDO_SLOTS ? UNDO_SLOTS : p + 1);
        slot = took ? q - 2 : q - 1;
    }
    if (!undo_restore(d, slot)) {
        // The snapshot just taken holds the text that stays: it is the current slot.
        if (took) set(d, W_UNDO_POS, slot + 1);
        return Then::nothing;
    }
    set(d, W_UNDO_POS, slot);
    set(d, W_CHANGED, 1);
    return Then::repaint;
}

Then redo(u64 d) {
    const u64 q = get(d, W_UNDO_POS) + 1;
    if (q >= get(d, W_UNDO_COUNT)) return Then::nothing;
    if (!undo_restore(d, q)) return Then::nothing;
    set(d, W_UNDO_POS, q);
    set(d, W_CHANGED, 1);
    return Then::repaint;
}

Then left(u64 d, bool shift, bool ctrl) {
    const u64 line = get(d, W_CARET_LINE), col = get(d, W_CARET_COL);
    if (ctrl) {
        word_left(d);
    } else if (has_selection(d) && !shift) {
        const u64 s = selection_start(d);
        caret_to(d, s >> 32, s & LOW32);
    } else if (col > 0) {
        set(d, W_CARET_COL, prev_char(d, line, col));
    } else if (line > 0) {
        caret_to(d, line - 1, line_length(d, line - 1));
    }
    return Then::move;
}

Then right(u64 d, bool shift, bool ctrl) {
    const u64 line = get(d, W_CARET_LINE), col = get(d, W_CARET_COL);
    if (ctrl) {
        word_right(d);
    } else if (has_selection(d) && !shift) {
        const u64 e = selection_end(d);
        caret_to(d, e >> 32, e & LOW32);
    } else if (col < line_length(d, line)) {
        set(d, W_CARET_COL, next_char(d, line, col));
    } else if (line + 1 < get(d, W_LINE_COUNT)) {
        caret_to(d, line + 1, 0);
    }
    return Then::move;
}

Then home(u64 d, bool ctrl) {
    if (ctrl) {
        caret_to(d, 0, 0);
    } else {
        const u64 indent = indent_width(d, get(d, W_CARET_LINE));
        set(d, W_CARET_COL, get(d, W_CARET_COL) == indent ? 0 : indent);
    }
    return Then::move;
}

Then end(u64 d, bool ctrl) {
    if (ctrl)
        caret_to(d, last_line(d), line_length(d, last_line(d)));
    else
        set(d, W_CARET_COL, line_length(d, get(d, W_CARET_LINE)));
    return Then::move;
}

// Ctrl+Up and Ctrl+Down scroll by a line and leave the caret alone.
Then scroll_by_line(u64 d, bool up, u64 rows) {
    const u64 f = get(d, W_FIRST_LINE);
    if (up && f > 0) set(d, W_FIRST_LINE, f - 1);
    if (!up && f + rows < get(d, W_LINE_COUNT)) set(d, W_FIRST_LINE, f + 1);
    return Then::repaint;
}

// The commands a read-only document ignores, answered before anything runs.
bool edits(u64 key, bool text_byte) {
    switch (key) {
    case KEY_PASTE:
    case KEY_BACKSPACE:
    case KEY_DEL:
    case KEY_DELETE:
    case KEY_SHIFT_DELETE:
    case KEY_TAB:
    case KEY_ENTER:
        return true;
    default:
        return text_byte;
    }
}

Then command(u64 d, u64 key, u64 rows, bool text_byte) {
    const bool shift = wlib::key_shift_held(), ctrl = wlib::key_ctrl_held();
    if (edits(key, text_byte) && read_only(d)) return Then::nothing;
    switch (key) {
    case KEY_SELECT_ALL:
        set(d, W_ANCHOR_LINE, 0);
        set(d, W_ANCHOR_COL, 0);
        caret_to(d, last_line(d), line_length(d, last_line(d)));
        return Then::repaint;
    case KEY_COPY:
        copy(d);
        return Then::nothing;
    case KEY_CUT:
        // A copy that did not reach the clipboard still cuts: undo has it.
        copy(d);
        if (read_only(d)) return Then::nothing;
        undo_push(d);
        delete_selection(d);
        return Then::edit;
    case KEY_PASTE:
        undo_push(d);
        paste(d);
        return Then::edit;
    case KEY_BACKSPACE:
    case KEY_DEL:
        undo_push(d);
        if (!delete_selection(d)) delete_backward(d);
        return Then::edit;
    case KEY_DELETE:
    case KEY_SHIFT_DELETE:
        undo_push(d);
        if (!delete_selection(d)) delete_forward(d);
        return Then::edit;
    case KEY_TAB:
        undo_push(d);
        insert_blanks(d);
        return Then::edit;
    case KEY_ENTER:
        undo_push(d);
        new_line(d);
        return Then::edit;
    case KEY_UNDO:
        return undo(d);
    case KEY_REDO:
        return redo(d);
    case KEY_UP:
    case KEY_DOWN:
        if (ctrl) return scroll_by_line(d, key == KEY_UP, rows);
        move_vertical(d, key == KEY_UP, 1);
        return Then::move;
    case KEY_PAGE_UP:
    case KEY_PAGE_DOWN:
        move_vertical(d, key == KEY_PAGE_UP, rows);
        return Then::move;
    case KEY_LEFT:
        return left(d, shift, ctrl);
    case KEY_RIGHT:
        return right(d, shift, ctrl);
    case KEY_HOME:
        return home(d, ctrl);
    case KEY_END:
        return end(d, ctrl);
    default:
        if (!text_byte) return Then::nothing;
        type_byte(d, u8(key));
        return Then::edit;
    }
}

// The one key algorithm of both front ends; true when something shows
// differently.
bool run_key(u64 d, u64 key, u64 rows, bool text_byte) {
    if (get(d, W_LINE_COUNT) == 0) return false; // never loaded: nothing to edit
    clamp_caret(d);                              // a host may have set the caret anywhere
    const bool vertical = key == KEY_UP || key == KEY_DOWN || key == KEY_PAGE_UP || key == KEY_PAGE_DOWN;
    if (!vertical) set(d, W_GOAL_COL, NO_GOAL);
    const Then then = command(d, key, rows, text_byte);
    if (then == Then::move) {
        clamp_caret(d);
        if (!wlib::key_shift_held()) collapse_selection(d);
        scroll_to_caret(d);
    } else if (then == Then::edit) {
        // Edits that move the caret themselves (Backspace, Delete, Enter)
        // leave no selection behind either.
        clamp_caret(d);
        collapse_selection(d);
        set(d, W_CHANGED, 1);
        scroll_to_caret(d);
    }
    return then != Then::nothing;
}

// The caret to a pointer position in a box at (bx, by) with gutter g.
void place(u64 d, i64 bx, i64 by, i64 x, i64 y, u64 lh, u64 g) {
    const u64 n = get(d, W_LINE_COUNT);
    if (n == 0) return;
    const i64 top = by + i64(TEXT_TOP), tx = bx + i64(g + TEXT_LEFT), cw = i64(char_width());
    u64 line = get(d, W_FIRST_LINE) + (y > top ? u64(y - top) / lh : 0);
    if (line > n - 1) line = n - 1;
    const u64 column = get(d, W_FIRST_COL) + (x > tx ? u64((x - tx + cw / 2) / cw) : 0);
    caret_to(d, line, byte_of_column(d, line, column));
    set(d, W_GOAL_COL, NO_GOAL);
    scroll_to_caret(d);
}

} // namespace

u64 widget_key(u64 widget, u64 key) {
    const u64 document = wlib::wd_get(widget, wlib::D_VALUE);
    if (widget >= wlib::widget_count() || document > 1) return 0;
    if (run_key(WIDGET_DOC + document, key, widget_rows(widget), wlib::is_text_byte(key)))
        wlib::invalidate_widget(widget);
    return 0;
}

void view_key(u64 document, u64 key) {
    if (document > 1) return;
    run_key(VIEW_DOC + document, key, view_rows(document), wlib::is_text_byte(key));
}

void widget_click(u64 widget, u64 x, u64 y) {
    const u64 document = wlib::wd_get(widget, wlib::D_VALUE);
    if (widget >= wlib::widget_count() || document > 1) return;
    place(WIDGET_DOC + document, i64(wlib::wd_get(widget, wlib::D_X)), i64(wlib::wd_get(widget, wlib::D_Y)),
          i64(x), i64(y), widget_line_height(), widget_gutter_width(document));
}

void view_place_caret(u64 document, i64 view_x, i64 view_y, i64 x, i64 y) {
    if (document > 1) return;
    place(VIEW_DOC + document, view_x, view_y, x, y, view_line_height(), view_gutter_width(document));
}

void view_click(u64 document, i64 view_x, i64 view_y, i64 x, i64 y, bool keep_anchor) {
    if (document > 1) return;
    view_place_caret(document, view_x, view_y, x, y);
    if (!keep_anchor) collapse_selection(VIEW_DOC + document);
}

void view_drag(u64 document, i64 view_x, i64 view_y, i64 x, i64 y) {
    if (document > 1) return;
    const u64 d = VIEW_DOC + document;
    const u64 line = get(d, W_ANCHOR_LINE), col = get(d, W_ANCHOR_COL);
    view_place_caret(document, view_x, view_y, x, y);
    set(d, W_ANCHOR_LINE, line);
    set(d, W_ANCHOR_COL, col);
}

bool view_scrollbar_drag(u64 document, i64 view_x, i64 view_y, i64 w, i64 h, i64 x, i64 y) {
    if (document > 1) return false;
    const u64 d = VIEW_DOC + document, n = get(d, W_LINE_COUNT), rows = view_rows(document);
    const i64 b = i64(view_bar_width());
    if (n <= rows || x < view_x + w - b - 1 || x >= view_x + w) return false;
    // A view no taller than the bar's ends has no track and shows no bar: a
    // press there places the caret like any other.
    if (h <= 2 + b) return false;
    const u64 track = u64(h - 2 - b);
    u64 offset = y > view_y + 1 ? u64(y - view_y - 1) : 0;
    if (offset > track) offset = track;
    u64 first = offset * (n - rows) / track;
    if (first > n - rows) first = n - rows;
    set(d, W_FIRST_LINE, first);
    return true;
}

} // namespace editor
