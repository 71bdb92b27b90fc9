// The code editor's document core: line storage, UTF-8 positions, the
// selection, edits, snapshot undo, clipboard copy and paste, the text
// metrics of both front ends and scrolling the caret into view.
//
// The core exists twice, for the window-library widget and for the toolkit
// view, each with two documents; a document handle names one of the four
// (WIDGET_DOC + n or VIEW_DOC + n, n 0 or 1). Operations take the handle
// first and do nothing (answer 0) for a handle above 3.
//
//     editor::set_text(editor::VIEW_DOC, text, len);   // one empty line for len 0
//     editor::doc_set(editor::VIEW_DOC, editor::W_LANGUAGE, 1);
//     editor::insert_text(editor::VIEW_DOC, "x\n", 2);  // types at the caret
//     editor::undo_push(editor::VIEW_DOC);
#pragma once
#include <cstdint>

namespace editor {

using u64 = std::uint64_t;
using u8 = std::uint8_t;

inline constexpr u64 WIDGET_DOC = 0, VIEW_DOC = 2, DOC_HANDLES = 4;
inline constexpr u64 MAX_ROWS = 10000; // rows of a document's line table
inline constexpr u64 MAX_LINES = 9999; // lines a document may hold
inline constexpr u64 UNDO_SLOTS = 16;
inline constexpr u64 GATHER_BYTES = 65536; // the copy and paste buffer
inline constexpr u64 NO_GOAL = ~u64(0);
inline constexpr u64 NO_WIDGET = ~u64(0);

// State words of a document (doc_get / doc_set).
enum DocWord : u64 {
    W_LINE_COUNT = 0,
    W_CARET_LINE = 1,
    W_CARET_COL = 2,
    W_ANCHOR_LINE = 3,
    W_ANCHOR_COL = 4,
    W_FIRST_LINE = 5,
    W_FIRST_COL = 6,
    W_CHANGED = 7,
    W_GOAL_COL = 8,
    W_UNDO_COUNT = 9,
    W_UNDO_POS = 10,
    W_TAB_WIDTH = 11,
    W_LANGUAGE = 12,
    W_READ_ONLY = 13,
    W_CR_SEEN = 14,
    W_VISIBLE_ROWS = 15, // view documents only
    W_VISIBLE_COLS = 16, // view documents only
    WIDGET_WORDS = 15,
    VIEW_WORDS = 17
};

struct EditorLine {
    u8* bytes; // no terminator, no line break; null while capacity is 0
    u64 length;
    u64 capacity;
};
enum LineField : u64 { L_BYTES = 0, L_LENGTH = 1, L_CAPACITY = 2 };

struct EditorUndoSnapshot {
    u8* text; // lines joined by LF
    u64 length;
    u64 capacity; // a multiple of 4096
    u64 caret_line;
    u64 caret_col;
};
enum UndoField : u64 {
    U_TEXT = 0,
    U_LENGTH = 1,
    U_CAPACITY = 2,
    U_CARET_LINE = 3,
    U_CARET_COL = 4,
    UNDO_FIELDS = 5
};

// State words by handle (a word beyond the handle's instance reads 0 and
// ignores writes), and by instance and document index as hosts name them.
u64 doc_get(u64 d, u64 word);
void doc_set(u64 d, u64 word, u64 value);
u64 widget_doc_get(u64 document, u64 word);
void widget_doc_set(u64 document, u64 word, u64 value);
u64 view_doc_get(u64 document, u64 word);
void view_doc_set(u64 document, u64 word, u64 value);

// A row's fields; 0 for a row of 10,000 or more. Only the length may be
// written, and never beyond the capacity: the buffers are the editor's own.
u64 line_get(u64 d, u64 row, u64 field);
void line_set(u64 d, u64 row, u64 field, u64 value);
// An undo slot's fields; out-of-range slot or field reads 0, writes
// nothing. The text and capacity are the editor's own and not writable; the
// length is kept within the capacity.
u64 undo_get(u64 d, u64 slot, u64 field);
void undo_set(u64 d, u64 slot, u64 field, u64 value);

bool line_reserve(u64 d, u64 row, u64 need);
bool line_insert(u64 d, u64 row);
void line_remove(u64 d, u64 row);
bool bytes_insert(u64 d, u64 row, u64 at, const void* bytes, u64 n);
void bytes_delete(u64 d, u64 row, u64 at, u64 n);

u64 prev_char(u64 d, u64 row, u64 at);
u64 next_char(u64 d, u64 row, u64 at);
u64 char_count(u64 d, u64 row, u64 bytes);
u64 byte_of_column(u64 d, u64 row, u64 column);

constexpr u64 pack(u64 line, u64 col) {
    return line << 32 | col;
}
bool has_selection(u64 d);
void collapse_selection(u64 d);
u64 selection_start(u64 d);
u64 selection_end(u64 d);
// Removes the selected text; true when there was a selection and it went
// (false also when the joined line could not grow: nothing changes).
bool delete_selection(u64 d);

u64 text_size(u64 d);
u64 flatten(u64 d, void* out, u64 capacity);
// Replaces the whole document (a line's last CR dropped); LOAD_CUT when
// the text held more than 9,999 lines and the rest was dropped. When
// memory runs out the document stays as it was: LOAD_NO_MEMORY.
enum LoadResult : u64 { LOADED = 0, LOAD_CUT = 1, LOAD_NO_MEMORY = 2 };
LoadResult set_text(u64 d, const void* text, u64 n);
// A host's load: set_text, then a fresh undo history and no goal column
// (none of the old text's undo steps or caret column carry over).
LoadResult load(u64 d, const void* text, u64 n);
void insert_text(u64 d, const void* text, u64 n);
void split_line(u64 d);
void join_lines(u64 d, u64 row);
void clamp_caret(u64 d);
u64 indent_width(u64 d, u64 row);
bool is_word_byte(u8 b);
void word_left(u64 d);
void word_right(u64 d);
void move_vertical(u64 d, bool up, u64 lines);

void undo_push(u64 d);
// Makes the document the snapshot's text, byte for byte; false (the
// document as it was) when memory runs out.
bool undo_restore(u64 d, u64 slot);
void copy(u64 d);
void paste(u64 d);
void scroll_to_caret(u64 d);

// Metrics in device pixels.
u64 view_scale();
u64 char_width();
u64 widget_line_height();
u64 view_line_height();
u64 widget_gutter_width(u64 document);
u64 view_gutter_width(u64 document);
u64 view_bar_width();
u64 widget_rows(u64 widget);
u64 widget_columns(u64 widget, u64 document);
void view_set_viewport(u64 document, u64 width, u64 height);
u64 view_rows(u64 document);
u64 view_columns(u64 document);
// Binds a widget-instance document to its editor widget (NO_WIDGET unbinds).
void bind_widget(u64 document, u64 widget);
// The editor widget a widget-instance document is bound to, or NO_WIDGET.
u64 bound_widget(u64 document);

// Test seams: the allocator of every buffer (null: the system's), and a
// reset that releases every buffer and zeroes all documents.
using Allocator = void* (*)(u64 bytes); // zero-filled memory for free(), or null
void set_allocator(Allocator a);
void reset();

} // namespace editor
