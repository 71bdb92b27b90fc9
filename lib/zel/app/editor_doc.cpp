// The editor's document core. Lines are separate buffers in a fixed row
// table, so an edit moves the bytes of one line and the row entries above
// it; every undo snapshot is a full copy of the text. Loads, edits and undo
// restores all build through the same row table and line allocator, here,
// so that a load or restore that runs out of memory leaves the document as
// it was. Caret motion, scrolling and the view's metrics sit in
// editor_doc_view.cpp; the records both files read, in editor_doc_internal.h.
#include "zel/app/editor_doc.h"

#include <cstdlib>
#include <cstring>

#include "wlib/lib.h"
#include "zel/app/editor_doc_internal.h"

namespace editor {

using namespace doc_internal;

State doc_internal::S;

namespace {

constexpr u64 LINE_STEP = 64;       // line capacity grows in these steps
constexpr u64 SNAPSHOT_STEP = 4096; // snapshot capacity grows in these steps
constexpr u64 SNAPSHOT_SLACK = 16;  // room a snapshot takes beyond the text
constexpr u64 PASTE_MAX = GATHER_BYTES - 1;
constexpr u8 LF = '\n', CR = '\r';

void* take(u64 n) {
    return S.alloc ? S.alloc(n) : std::calloc(1, n);
}

u64 round_up(u64 v, u64 step) {
    return (v + step - 1) / step * step;
}

bool reserve(EditorLine& l, u64 need) {
    if (l.capacity >= need) return true;
    u64 cap = round_up(need, LINE_STEP);
    if (cap < LINE_STEP) cap = LINE_STEP;
    u8* fresh = static_cast<u8*>(take(cap));
    if (!fresh) return false;
    if (l.length) std::memcpy(fresh, l.bytes, l.length);
    std::free(l.bytes);
    l.bytes = fresh;
    l.capacity = cap;
    return true;
}

bool insert_bytes(EditorLine& l, u64 at, const u8* src, u64 n) {
    if (n == 0) return true;
    if (at > l.length) at = l.length;
    if (!reserve(l, l.length + n)) return false;
    std::memmove(l.bytes + at + n, l.bytes + at, l.length - at);
    std::memcpy(l.bytes + at, src, n);
    l.length += n;
    return true;
}

void delete_bytes(EditorLine& l, u64 at, u64 n) {
    if (at >= l.length || n == 0) return;
    if (n > l.length - at) n = l.length - at;
    std::memmove(l.bytes + at, l.bytes + at + n, l.length - at - n);
    l.length -= n;
}

bool insert_line(Doc& doc, u64 row) {
    u64& count = W(doc, W_LINE_COUNT);
    if (count + 1 >= MAX_ROWS || row > count) return false;
    std::free(doc.rows[count].bytes); // an out-of-use row about to be overwritten
    for (u64 r = count; r > row; --r)
        doc.rows[r] = doc.rows[r - 1];
    doc.rows[row] = EditorLine{nullptr, 0, 0};
    ++count;
    return true;
}

void remove_line(Doc& doc, u64 row) {
    u64& count = W(doc, W_LINE_COUNT);
    if (row >= count) return;
    std::free(doc.rows[row].bytes);
    for (u64 r = row; r + 1 < count; ++r)
        doc.rows[r] = doc.rows[r + 1];
    doc.rows[count - 1] = EditorLine{nullptr, 0, 0};
    --count;
}

u64 sel_start(Doc& doc) {
    const u64 c = pack(W(doc, W_CARET_LINE), W(doc, W_CARET_COL));
    const u64 a = pack(W(doc, W_ANCHOR_LINE), W(doc, W_ANCHOR_COL));
    return c < a ? c : a;
}

u64 sel_end(Doc& doc) {
    const u64 c = pack(W(doc, W_CARET_LINE), W(doc, W_CARET_COL));
    const u64 a = pack(W(doc, W_ANCHOR_LINE), W(doc, W_ANCHOR_COL));
    return c < a ? a : c;
}

constexpr u64 LOW32 = 0xFFFFFFFFu;

bool split(Doc& doc) {
    const u64 l = W(doc, W_CARET_LINE);
    if (l >= W(doc, W_LINE_COUNT)) return false;
    if (!insert_line(doc, l + 1)) return false;
    EditorLine& cur = doc.rows[l];
    const u64 b = W(doc, W_CARET_COL);
    if (b < cur.length) {
        // The tail moves first; when its new line cannot grow, the split is undone.
        if (!insert_bytes(doc.rows[l + 1], 0, cur.bytes + b, cur.length - b)) {
            remove_line(doc, l + 1);
            return false;
        }
        cur.length = b;
    }
    W(doc, W_CARET_LINE) = l + 1;
    W(doc, W_CARET_COL) = 0;
    return true;
}

// Appends line row + 1 to the row and removes it; false (nothing changes)
// when the row cannot grow.
bool join_into(Doc& doc, u64 row) {
    if (row + 1 >= W(doc, W_LINE_COUNT)) return false;
    EditorLine& a = doc.rows[row];
    const EditorLine& b = doc.rows[row + 1];
    const u64 k = a.length;
    if (b.length && !insert_bytes(a, k, b.bytes, b.length)) return false;
    remove_line(doc, row + 1);
    W(doc, W_CARET_LINE) = row;
    W(doc, W_CARET_COL) = k;
    return true;
}

u64 widget_count_words(u64 d) {
    return is_view(d) ? VIEW_WORDS : WIDGET_WORDS;
}

bool gather_ready(Instance& in) {
    if (!in.gather) in.gather = static_cast<u8*>(take(GATHER_BYTES));
    return in.gather != nullptr;
}

// The text's lines, split at LF, into the staged table; with strip_cr a
// line's last CR is dropped and *cr set. Lines past the document's limit
// are dropped (*cut). False when a line gets no memory: then nothing is
// left staged.
bool stage_lines(const u8* t, u64 n, bool strip_cr, u64* lines, bool* cr, bool* cut) {
    u64 line = 0, seg = 0;
    *cr = *cut = false;
    for (u64 i = 0; i <= n; ++i) {
        if (i < n && t[i] != LF) continue;
        u64 len = i - seg;
        if (strip_cr && len && t[seg + len - 1] == CR) {
            --len;
            *cr = true;
        }
        S.staged[line] = EditorLine{nullptr, 0, 0};
        if (len && !insert_bytes(S.staged[line], 0, t + seg, len)) {
            for (u64 r = 0; r < line; ++r)
                std::free(S.staged[r].bytes);
            return false;
        }
        ++line;
        seg = i + 1;
        if (i < n && line == MAX_LINES) {
            *cut = true;
            break;
        }
    }
    *lines = line;
    return true;
}

// Replaces the document's lines with the text's, or leaves the document
// as it was when memory runs out. Caret, anchor and scroll go to the start.
LoadResult replace_text(u64 d, const u8* t, u64 n, bool strip_cr) {
    Doc* p = at(d);
    if (!p) return LOAD_NO_MEMORY;
    Doc& doc = *p;
    u64 lines = 0;
    bool cr = false, cut = false;
    if (!stage_lines(t, n, strip_cr, &lines, &cr, &cut)) return LOAD_NO_MEMORY;
    for (u64 r = 0; r < W(doc, W_LINE_COUNT); ++r)
        std::free(doc.rows[r].bytes);
    for (u64 r = 0; r < lines; ++r)
        doc.rows[r] = S.staged[r];
    for (u64 r = lines; r < W(doc, W_LINE_COUNT); ++r)
        doc.rows[r] = EditorLine{nullptr, 0, 0};
    W(doc, W_LINE_COUNT) = lines;
    W(doc, W_CR_SEEN) = cr ? 1 : 0;
    W(doc, W_CARET_LINE) = W(doc, W_CARET_COL) = W(doc, W_ANCHOR_LINE) = W(doc, W_ANCHOR_COL) = 0;
    W(doc, W_FIRST_LINE) = W(doc, W_FIRST_COL) = 0;
    return cut ? LOAD_CUT : LOADED;
}

} // namespace

u64 doc_get(u64 d, u64 word) {
    Doc* p = at(d);
    return p && word < widget_count_words(d) ? p->words[word] : 0;
}

void doc_set(u64 d, u64 word, u64 value) {
    Doc* p = at(d);
    if (p && word < widget_count_words(d)) p->words[word] = value;
}

u64 widget_doc_get(u64 document, u64 word) {
    return document < 2 ? doc_get(WIDGET_DOC + document, word) : 0;
}

void widget_doc_set(u64 document, u64 word, u64 value) {
    if (document < 2) doc_set(WIDGET_DOC + document, word, value);
}

u64 view_doc_get(u64 document, u64 word) {
    return document < 2 ? doc_get(VIEW_DOC + document, word) : 0;
}

void view_doc_set(u64 document, u64 word, u64 value) {
    if (document < 2) doc_set(VIEW_DOC + document, word, value);
}

u64 line_get(u64 d, u64 row, u64 field) {
    Doc* p = at(d);
    EditorLine* l = p ? row_of(*p, row) : nullptr;
    if (!l) return 0;
    switch (field) {
    case L_BYTES:
        return reinterpret_cast<u64>(l->bytes);
    case L_LENGTH:
        return l->length;
    case L_CAPACITY:
        return l->capacity;
    default:
        return 0;
    }
}

void line_set(u64 d, u64 row, u64 field, u64 value) {
    Doc* p = at(d);
    EditorLine* l = p ? row_of(*p, row) : nullptr;
    if (l && field == L_LENGTH && value <= l->capacity) l->length = value;
}

u64 undo_get(u64 d, u64 slot, u64 field) {
    Doc* p = at(d);
    if (!p || slot >= UNDO_SLOTS) return 0;
    const EditorUndoSnapshot& s = p->undo[slot];
    switch (field) {
    case U_TEXT:
        return reinterpret_cast<u64>(s.text);
    case U_LENGTH:
        return s.length;
    case U_CAPACITY:
        return s.capacity;
    case U_CARET_LINE:
        return s.caret_line;
    case U_CARET_COL:
        return s.caret_col;
    default:
        return 0;
    }
}

void undo_set(u64 d, u64 slot, u64 field, u64 value) {
    Doc* p = at(d);
    if (!p || slot >= UNDO_SLOTS) return;
    EditorUndoSnapshot& s = p->undo[slot];
    switch (field) {
    case U_LENGTH:
        if (value <= s.capacity) s.length = value;
        break;
    case U_CARET_LINE:
        s.caret_line = value;
        break;
    case U_CARET_COL:
        s.caret_col = value;
        break;
    default:
        break; // the buffer and its capacity are the editor's own
    }
}

bool line_reserve(u64 d, u64 row, u64 need) {
    Doc* p = at(d);
    EditorLine* l = p ? row_of(*p, row) : nullptr;
    return l && reserve(*l, need);
}

bool line_insert(u64 d, u64 row) {
    Doc* p = at(d);
    return p && insert_line(*p, row);
}

void line_remove(u64 d, u64 row) {
    if (Doc* p = at(d)) remove_line(*p, row);
}

bool bytes_insert(u64 d, u64 row, u64 at_, const void* bytes, u64 n) {
    Doc* p = at(d);
    EditorLine* l = p ? row_of(*p, row) : nullptr;
    return l && insert_bytes(*l, at_, static_cast<const u8*>(bytes), n);
}

void bytes_delete(u64 d, u64 row, u64 at_, u64 n) {
    Doc* p = at(d);
    if (EditorLine* l = p ? row_of(*p, row) : nullptr) delete_bytes(*l, at_, n);
}

u64 prev_char(u64 d, u64 row, u64 at_) {
    Doc* p = at(d);
    EditorLine* l = p ? row_of(*p, row) : nullptr;
    return l ? prev_in(*l, at_) : 0;
}

u64 next_char(u64 d, u64 row, u64 at_) {
    Doc* p = at(d);
    EditorLine* l = p ? row_of(*p, row) : nullptr;
    return l ? next_in(*l, at_) : 0;
}

u64 char_count(u64 d, u64 row, u64 bytes) {
    Doc* p = at(d);
    EditorLine* l = p ? row_of(*p, row) : nullptr;
    return l ? chars_in(*l, bytes) : 0;
}

u64 byte_of_column(u64 d, u64 row, u64 column) {
    Doc* p = at(d);
    EditorLine* l = p ? row_of(*p, row) : nullptr;
    return l ? byte_at_column(*l, column) : 0;
}

bool has_selection(u64 d) {
    Doc* p = at(d);
    return p && (p->words[W_CARET_LINE] != p->words[W_ANCHOR_LINE] ||
                 p->words[W_CARET_COL] != p->words[W_ANCHOR_COL]);
}

void collapse_selection(u64 d) {
    if (Doc* p = at(d)) {
        p->words[W_ANCHOR_LINE] = p->words[W_CARET_LINE];
        p->words[W_ANCHOR_COL] = p->words[W_CARET_COL];
    }
}

u64 selection_start(u64 d) {
    Doc* p = at(d);
    return p ? sel_start(*p) : 0;
}

u64 selection_end(u64 d) {
    Doc* p = at(d);
    return p ? sel_end(*p) : 0;
}

bool delete_selection(u64 d) {
    Doc* p = at(d);
    if (!p || !has_selection(d)) return false;
    Doc& doc = *p;
    const u64 n = W(doc, W_LINE_COUNT);
    if (n == 0) return false;
    u64 a = sel_start(doc) >> 32, s = sel_start(doc) & LOW32;
    u64 b = sel_end(doc) >> 32, e = sel_end(doc) & LOW32;
    // Ends outside the document (a host may set any caret) are pulled in.
    if (b >= n) {
        b = n - 1;
        e = doc.rows[b].length;
    }
    if (a > b) a = b;
    if (s > doc.rows[a].length) s = doc.rows[a].length;
    if (e > doc.rows[b].length) e = doc.rows[b].length;
    if (a == b) {
        if (e > s) delete_bytes(doc.rows[a], s, e - s);
    } else {
        EditorLine& first = doc.rows[a];
        const EditorLine& last = doc.rows[b];
        // The tail of the last line joins first, so a failure changes nothing.
        if (!reserve(first, s + (last.length - e))) return false;
        first.length = s;
        if (e < last.length) insert_bytes(first, s, last.bytes + e, last.length - e);
        for (u64 i = a; i < b; ++i)
            remove_line(doc, a + 1);
    }
    W(doc, W_CARET_LINE) = W(doc, W_ANCHOR_LINE) = a;
    W(doc, W_CARET_COL) = W(doc, W_ANCHOR_COL) = s;
    return true;
}

u64 text_size(u64 d) {
    Doc* p = at(d);
    if (!p) return 0;
    u64 size = 0;
    for (u64 r = 0; r < p->words[W_LINE_COUNT]; ++r)
        size += p->rows[r].length + 1;
    return size;
}

u64 flatten(u64 d, void* out, u64 capacity) {
    Doc* p = at(d);
    if (!p) return 0;
    u8* dst = static_cast<u8*>(out);
    u64 w = 0;
    for (u64 r = 0; r < p->words[W_LINE_COUNT] && w < capacity; ++r) {
        if (r > 0) dst[w++] = LF;
        const EditorLine& l = p->rows[r];
        const u64 n = l.length < capacity - w ? l.length : capacity - w;
        if (n) std::memcpy(dst + w, l.bytes, n);
        w += n;
    }
    return w;
}

LoadResult set_text(u64 d, const void* text, u64 n) {
    return replace_text(d, static_cast<const u8*>(text), n, true);
}

LoadResult load(u64 d, const void* text, u64 n) {
    const LoadResult r = set_text(d, text, n);
    if (r == LOAD_NO_MEMORY) return r;
    // Another text: the snapshots and the goal column belonged to the old one.
    Doc& doc = *at(d);
    W(doc, W_UNDO_COUNT) = W(doc, W_UNDO_POS) = 0;
    W(doc, W_GOAL_COL) = NO_GOAL;
    return r;
}

void insert_text(u64 d, const void* text, u64 n) {
    Doc* p = at(d);
    if (!p || W(*p, W_READ_ONLY) || W(*p, W_LINE_COUNT) == 0) return;
    Doc& doc = *p;
    clamp(doc);
    if (has_selection(d) && !delete_selection(d)) return;
    const u8* t = static_cast<const u8*>(text);
    u64 seg = 0;
    for (u64 i = 0; i <= n; ++i) {
        if (i < n && t[i] != LF) continue;
        u64 len = i - seg;
        if (len && t[seg + len - 1] == CR) --len;
        if (len && insert_bytes(doc.rows[W(doc, W_CARET_LINE)], W(doc, W_CARET_COL), t + seg, len))
            W(doc, W_CARET_COL) += len;
        seg = i + 1;
        if (i < n) split(doc);
    }
    W(doc, W_CHANGED) = 1;
    W(doc, W_ANCHOR_LINE) = W(doc, W_CARET_LINE);
    W(doc, W_ANCHOR_COL) = W(doc, W_CARET_COL);
    scroll_to_caret(d);
}

void split_line(u64 d) {
    if (Doc* p = at(d)) {
        clamp(*p);
        split(*p);
    }
}

void join_lines(u64 d, u64 row) {
    if (Doc* p = at(d)) join_into(*p, row);
}

void undo_push(u64 d) {
    Doc* p = at(d);
    if (!p) return;
    Doc& doc = *p;
    const u64 size = text_size(d) + SNAPSHOT_SLACK;
    u64 pos = W(doc, W_UNDO_POS);
    if (pos > UNDO_SLOTS) pos = UNDO_SLOTS;
    W(doc, W_UNDO_COUNT) = pos;
    if (pos == UNDO_SLOTS) {
        const EditorUndoSnapshot oldest = doc.undo[0];
        std::memmove(&doc.undo[0], &doc.undo[1], sizeof doc.undo[0] * (UNDO_SLOTS - 1));
        doc.undo[UNDO_SLOTS - 1] = oldest;
        pos = UNDO_SLOTS - 1;
        W(doc, W_UNDO_COUNT) = W(doc, W_UNDO_POS) = pos;
    }
    EditorUndoSnapshot& s = doc.undo[pos];
    if (s.capacity < size) {
        const u64 cap = round_up(size, SNAPSHOT_STEP);
        u8* fresh = static_cast<u8*>(take(cap));
        if (!fresh) return; // no snapshot; the edit goes on without one
        std::free(s.text);
        s.text = fresh;
        s.capacity = cap;
    }
    s.length = flatten(d, s.text, s.capacity);
    s.caret_line = W(doc, W_CARET_LINE);
    s.caret_col = W(doc, W_CARET_COL);
    W(doc, W_UNDO_COUNT) = W(doc, W_UNDO_POS) = pos + 1;
}

bool undo_restore(u64 d, u64 slot) {
    Doc* p = at(d);
    if (!p || slot >= UNDO_SLOTS) return false;
    Doc& doc = *p;
    const EditorUndoSnapshot& s = doc.undo[slot];
    // Snapshots hold LF line ends and every other byte as it was (a CR
    // ending a line included); the document keeps the line ends it was
    // loaded with, so a CR LF file is saved as CR LF after an undo.
    const u64 cr_seen = W(doc, W_CR_SEEN);
    if (replace_text(d, s.text, s.length < s.capacity ? s.length : s.capacity, false) == LOAD_NO_MEMORY)
        return false;
    W(doc, W_CR_SEEN) = cr_seen;
    W(doc, W_CARET_LINE) = W(doc, W_ANCHOR_LINE) = s.caret_line;
    W(doc, W_CARET_COL) = W(doc, W_ANCHOR_COL) = s.caret_col;
    clamp(doc);
    W(doc, W_ANCHOR_LINE) = W(doc, W_CARET_LINE);
    W(doc, W_ANCHOR_COL) = W(doc, W_CARET_COL);
    scroll_to_caret(d);
    return true;
}

void copy(u64 d) {
    Doc* p = at(d);
    if (!p || !has_selection(d) || !gather_ready(inst_of(d))) return;
    Doc& doc = *p;
    u8* g = inst_of(d).gather;
    const u64 a = sel_start(doc) >> 32, s = sel_start(doc) & LOW32;
    const u64 b = sel_end(doc) >> 32, e = sel_end(doc) & LOW32;
    u64 w = 0;
    for (u64 r = a; r <= b && r < W(doc, W_LINE_COUNT) && w < GATHER_BYTES; ++r) {
        const EditorLine& l = doc.rows[r];
        u64 from = r == a ? s : 0, to = r == b ? e : l.length;
        if (to > l.length) to = l.length;
        if (from > to) from = to;
        u64 n = to - from;
        if (n > GATHER_BYTES - w) n = GATHER_BYTES - w;
        if (n) std::memcpy(g + w, l.bytes + from, n);
        w += n;
        if (r < b && w < GATHER_BYTES) g[w++] = LF;
    }
    wlib::clipboard_write(g, w);
}

void paste(u64 d) {
    Doc* p = at(d);
    if (!p || !gather_ready(inst_of(d))) return;
    const std::int64_t n = wlib::clipboard_read(inst_of(d).gather, PASTE_MAX);
    if (n > 0) insert_text(d, inst_of(d).gather, u64(n));
}

void set_allocator(Allocator a) {
    S.alloc = a;
}

void reset() {
    for (Instance& in : S.inst) {
        for (Doc& doc : in.doc) {
            for (EditorLine& l : doc.rows)
                std::free(l.bytes);
            for (EditorUndoSnapshot& s : doc.undo)
                std::free(s.text);
        }
        std::free(in.gather);
    }
    std::memset(static_cast<void*>(&S), 0, sizeof S);
}

} // namespace editor
