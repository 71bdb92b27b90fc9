// Single-line UTF-8 edit buffer over caller-owned bytes. Every stored offset
// is a byte offset on a character start; every edit replaces whole characters.
// It owns no memory and draws nothing; a text field binds one to its bytes.
//
//     std::uint8_t bytes[256];
//     edit::EditBuffer b;
//     edit::init(&b, bytes, sizeof bytes);
//     edit::insert(&b, reinterpret_cast<const std::uint8_t*>("h\xC3\xA9"), 3);
//     edit::move_left(&b, true);                      // selects the two-byte character
//     edit::backspace(&b);                            // deletes the selection
#pragma once
#include <cstddef>
#include <cstdint>

namespace edit {

struct EditBuffer {
    std::uint8_t* text; // not owned, not NUL-terminated here
    std::uint64_t length;
    std::uint64_t capacity;
    std::uint64_t caret;
    std::uint64_t anchor;
    std::uint64_t comp_start;
    std::uint64_t comp_end;
    bool secret;
};

// Width in pixels of the first n bytes of text, as the caller measures them.
struct TextRunMeasure {
    double (*fn)(const void* run_context, const std::uint8_t* text, std::size_t n, TextRunMeasure* self);
};

void clear(EditBuffer* b);
void init(EditBuffer* b, std::uint8_t* bytes, std::size_t capacity);
void set_length(EditBuffer* b, std::size_t n);

inline const std::uint8_t* data(const EditBuffer* b) {
    return b->text;
}
inline std::size_t length(const EditBuffer* b) {
    return b->length;
}
inline std::size_t caret(const EditBuffer* b) {
    return b->caret;
}
inline std::size_t anchor(const EditBuffer* b) {
    return b->anchor;
}
inline std::size_t comp_start(const EditBuffer* b) {
    return b->comp_start;
}
inline std::size_t comp_end(const EditBuffer* b) {
    return b->comp_end;
}
inline bool has_selection(const EditBuffer* b) {
    return b->caret != b->anchor;
}
inline bool has_composition(const EditBuffer* b) {
    return b->comp_start < b->comp_end;
}
inline std::size_t sel_start(const EditBuffer* b) {
    return b->caret < b->anchor ? b->caret : b->anchor;
}
inline std::size_t sel_end(const EditBuffer* b) {
    return b->caret > b->anchor ? b->caret : b->anchor;
}
inline bool is_secret(const EditBuffer* b) {
    return b->secret;
}
inline void set_secret(EditBuffer* b, bool on) {
    b->secret = on;
}

bool is_char_start(const EditBuffer* b, std::size_t offset);
// The byte at offset, 0 beyond the text.
std::uint8_t byte_at(const EditBuffer* b, std::size_t offset);
// Clamped to the length and moved back to a character start.
std::size_t snap(const EditBuffer* b, std::size_t offset);
std::size_t prev_boundary(const EditBuffer* b, std::size_t offset);
std::size_t next_boundary(const EditBuffer* b, std::size_t offset);

void select_all(EditBuffer* b);
void set_selection(EditBuffer* b, std::size_t caret, std::size_t anchor);
void move_caret(EditBuffer* b, std::size_t offset, bool extend);
void move_left(EditBuffer* b, bool extend);
void move_right(EditBuffer* b, bool extend);
void home(EditBuffer* b, bool extend);
void end(EditBuffer* b, bool extend);

// Each answers true when the text changed.
bool replace_range(EditBuffer* b, std::size_t from, std::size_t to, const std::uint8_t* bytes, std::size_t n);
bool insert(EditBuffer* b, const std::uint8_t* bytes, std::size_t n);
bool delete_range(EditBuffer* b, std::size_t from, std::size_t to);
bool delete_selection(EditBuffer* b);
bool backspace(EditBuffer* b);
bool delete_forward(EditBuffer* b);

// The selection's bytes (none for secret text), at most size of them and
// never a part of a character. Answers the bytes copied.
std::size_t copy(const EditBuffer* b, std::uint8_t* out, std::size_t size);
// Copies like copy, then deletes exactly the bytes it copied.
std::size_t cut(EditBuffer* b, std::uint8_t* out, std::size_t size);

double measure_prefix(const EditBuffer* b, std::size_t offset, TextRunMeasure* measure,
                      const void* run_context);

} // namespace edit

namespace edit {

// Hands the window library's text fields this buffer's editing
// (wlib::set_field_editor).
void install_field_editor();

} // namespace edit
