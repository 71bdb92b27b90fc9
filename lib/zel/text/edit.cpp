#include "zel/text/edit.h"

#include "runtime/rt.h"
#include "sys/utf8.h"

namespace edit {

namespace {

// The most continuation bytes one character's lead byte takes.
constexpr std::size_t MAX_CONTINUATIONS = 3;

} // namespace

void clear(EditBuffer* b) {
    *b = EditBuffer{};
}

// Every field is set: a buffer declared and bound at once holds nothing
// from before (a stray secret flag would hide the text from copy).
void init(EditBuffer* b, std::uint8_t* bytes, std::size_t capacity) {
    *b = EditBuffer{};
    b->text = bytes;
    b->capacity = capacity;
}

void set_length(EditBuffer* b, std::size_t n) {
    b->length = n < b->capacity ? n : b->capacity;
    b->caret = snap(b, b->caret);
    b->anchor = snap(b, b->anchor);
    b->comp_start = snap(b, b->comp_start);
    b->comp_end = snap(b, b->comp_end);
    if (b->comp_end < b->comp_start) b->comp_end = b->comp_start;
}

// Characters are what the strict decoder reads: a lead byte always starts
// one, and a continuation byte starts one unless the character of a lead
// at most three bytes before it runs over it (so a stray continuation byte
// is a character of its own).
bool is_char_start(const EditBuffer* b, std::size_t offset) {
    if (offset == 0 || offset >= b->length || !utf8::is_continuation(b->text[offset])) return true;
    std::size_t lead = offset;
    while (lead > 0 && offset - lead < MAX_CONTINUATIONS && utf8::is_continuation(b->text[lead]))
        --lead;
    if (utf8::is_continuation(b->text[lead])) return true;
    std::size_t i = lead;
    while (i < offset) {
        std::uint64_t len = 1;
        utf8::decode(b->text, b->length, i, &len);
        i += len;
    }
    return i == offset;
}

std::uint8_t byte_at(const EditBuffer* b, std::size_t offset) {
    return offset < b->length ? b->text[offset] : 0;
}

std::size_t snap(const EditBuffer* b, std::size_t offset) {
    if (offset > b->length) offset = b->length;
    while (!is_char_start(b, offset))
        --offset;
    return offset;
}

std::size_t prev_boundary(const EditBuffer* b, std::size_t offset) {
    if (offset == 0) return 0;
    if (offset > b->length) offset = b->length + 1;
    --offset;
    while (!is_char_start(b, offset))
        --offset;
    return offset;
}

std::size_t next_boundary(const EditBuffer* b, std::size_t offset) {
    if (offset >= b->length) return b->length;
    ++offset;
    while (!is_char_start(b, offset))
        ++offset;
    return offset;
}

void select_all(EditBuffer* b) {
    b->anchor = 0;
    b->caret = b->length;
}

void set_selection(EditBuffer* b, std::size_t caret, std::size_t anchor) {
    b->caret = snap(b, caret);
    b->anchor = snap(b, anchor);
}

void move_caret(EditBuffer* b, std::size_t offset, bool extend) {
    b->caret = snap(b, offset);
    if (!extend) b->anchor = b->caret;
}

void move_left(EditBuffer* b, bool extend) {
    if (extend) {
        b->caret = prev_boundary(b, b->caret);
    } else if (has_selection(b)) {
        b->caret = b->anchor = sel_start(b);
    } else {
        b->caret = b->anchor = prev_boundary(b, b->caret);
    }
}

void move_right(EditBuffer* b, bool extend) {
    if (extend) {
        b->caret = next_boundary(b, b->caret);
    } else if (has_selection(b)) {
        b->caret = b->anchor = sel_end(b);
    } else {
        b->caret = b->anchor = next_boundary(b, b->caret);
    }
}

void home(EditBuffer* b, bool extend) {
    move_caret(b, 0, extend);
}
void end(EditBuffer* b, bool extend) {
    move_caret(b, b->length, extend);
}

bool replace_range(EditBuffer* b, std::size_t from, std::size_t to, const std::uint8_t* bytes,
                   std::size_t n) {
    from = snap(b, from);
    to = snap(b, to);
    std::size_t lo = from < to ? from : to, hi = from < to ? to : from;
    std::size_t removed = hi - lo;
    std::size_t grown;
    if (!rt::add_size(b->length, n, &grown) || grown - removed > b->capacity) return false;
    std::size_t new_length = grown - removed;
    // mem_move copies overlapping ranges in the right direction.
    if (b->length > hi) rt::mem_move(b->text + lo + n, b->text + hi, b->length - hi);
    if (n) rt::mem_move(b->text + lo, bytes, n);
    b->length = new_length;
    // Bytes that are no whole characters (a lead without its continuation
    // bytes, a stray continuation) may join the text beside them into one
    // character: the caret then goes past that character, and every other
    // offset back to its start, so that none lies inside one.
    std::size_t caret = lo + n;
    while (!is_char_start(b, caret))
        ++caret;
    b->caret = b->anchor = caret;
    if (lo < b->comp_end && hi >= b->comp_start) {
        b->comp_start = b->comp_end = 0;
    } else if (hi < b->comp_start) {
        b->comp_start = snap(b, b->comp_start + n - removed);
        b->comp_end = snap(b, b->comp_end + n - removed);
    } else {
        b->comp_start = snap(b, b->comp_start);
        b->comp_end = snap(b, b->comp_end);
    }
    return true;
}

bool insert(EditBuffer* b, const std::uint8_t* bytes, std::size_t n) {
    return replace_range(b, sel_start(b), sel_end(b), bytes, n);
}

bool delete_range(EditBuffer* b, std::size_t from, std::size_t to) {
    return replace_range(b, from, to, nullptr, 0);
}

bool delete_selection(EditBuffer* b) {
    if (!has_selection(b)) return false;
    return delete_range(b, sel_start(b), sel_end(b));
}

bool backspace(EditBuffer* b) {
    if (has_selection(b)) return delete_selection(b);
    if (b->caret == 0) return false;
    return delete_range(b, prev_boundary(b, b->caret), b->caret);
}

bool delete_forward(EditBuffer* b) {
    if (has_selection(b)) return delete_selection(b);
    if (b->caret >= b->length) return false;
    return delete_range(b, b->caret, next_boundary(b, b->caret));
}

namespace {

// The whole characters of the selection that fit in size bytes, from *lo:
// a selection end inside a character (set through the fields) moves back
// to that character's start, as every edit does.
std::size_t copy_from(const EditBuffer* b, std::uint8_t* out, std::size_t size, std::size_t* lo) {
    *lo = 0;
    if (b->secret || !has_selection(b)) return 0;
    std::size_t a = snap(b, sel_start(b)), hi = snap(b, sel_end(b));
    // A short output takes whole characters only.
    if (hi - a > size) hi = snap(b, a + size);
    if (hi > a) rt::mem_move(out, b->text + a, hi - a);
    *lo = a;
    return hi > a ? hi - a : 0;
}

} // namespace

std::size_t copy(const EditBuffer* b, std::uint8_t* out, std::size_t size) {
    std::size_t lo = 0;
    return copy_from(b, out, size, &lo);
}

std::size_t cut(EditBuffer* b, std::uint8_t* out, std::size_t size) {
    std::size_t lo = 0;
    std::size_t n = copy_from(b, out, size, &lo);
    // Exactly what reached the output leaves the text, so a short output
    // loses nothing.
    if (n) delete_range(b, lo, lo + n);
    return n;
}

double measure_prefix(const EditBuffer* b, std::size_t offset, TextRunMeasure* measure,
                      const void* run_context) {
    std::size_t n = snap(b, offset);
    if (n == 0 || !measure || !measure->fn) return 0;
    return measure->fn(run_context, b->text, n, measure);
}

} // namespace edit
