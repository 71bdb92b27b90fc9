// What the editor document's files share: the document and instance
// records, the module's State record (defined in editor_doc.cpp), the
// handle look-ups and the UTF-8 steps within a line. Only editor_doc*.cpp
// include this.
#pragma once
#include <cstdint>

#include "sys/utf8.h"
#include "zel/app/editor_doc.h"

namespace editor::doc_internal {

struct Doc {
    EditorLine rows[MAX_ROWS];
    u64 words[VIEW_WORDS];
    EditorUndoSnapshot undo[UNDO_SLOTS];
};

struct Instance {
    Doc doc[2];
    u8* gather; // shared by both documents, made on first copy or paste
    u64 widget_of[2];
};

struct State {
    Instance inst[2]; // widget instance, view instance
    Allocator alloc;
    bool bound_init;
    // A text's lines while they are made, before they replace a document's.
    EditorLine staged[MAX_LINES];
};
extern State S;

inline Doc* at(u64 d) {
    return d < DOC_HANDLES ? &S.inst[d / 2].doc[d % 2] : nullptr;
}

inline Instance& inst_of(u64 d) {
    return S.inst[d / 2];
}

inline bool is_view(u64 d) {
    return d >= VIEW_DOC;
}

inline EditorLine* row_of(Doc& doc, u64 row) {
    return row < MAX_ROWS ? &doc.rows[row] : nullptr;
}

inline u64& W(Doc& doc, u64 w) {
    return doc.words[w];
}

inline u64 prev_in(const EditorLine& l, u64 at) {
    if (at == 0) return 0;
    if (at > l.length) at = l.length;
    u64 p = at - 1;
    while (p > 0 && utf8::is_continuation(l.bytes[p]))
        --p;
    return p;
}

inline u64 next_in(const EditorLine& l, u64 at) {
    if (at >= l.length) return l.length;
    u64 p = at + 1;
    while (p < l.length && utf8::is_continuation(l.bytes[p]))
        ++p;
    return p;
}

inline u64 chars_in(const EditorLine& l, u64 bytes) {
    if (bytes > l.length) bytes = l.length;
    u64 n = 0;
    for (u64 i = 0; i < bytes; ++i)
        n += !utf8::is_continuation(l.bytes[i]);
    return n;
}

inline u64 byte_at_column(const EditorLine& l, u64 column) {
    u64 seen = 0;
    for (u64 i = 0; i < l.length; ++i) {
        if (utf8::is_continuation(l.bytes[i])) continue;
        if (seen == column) return i;
        ++seen;
    }
    return l.length;
}

inline void clamp(Doc& doc) {
    const u64 n = W(doc, W_LINE_COUNT);
    if (n == 0) {
        W(doc, W_CARET_LINE) = W(doc, W_CARET_COL) = 0;
        return;
    }
    if (W(doc, W_CARET_LINE) >= n) W(doc, W_CARET_LINE) = n - 1;
    const u64 len = doc.rows[W(doc, W_CARET_LINE)].length;
    if (W(doc, W_CARET_COL) > len) W(doc, W_CARET_COL) = len;
}

} // namespace editor::doc_internal
