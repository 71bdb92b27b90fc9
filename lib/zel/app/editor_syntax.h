// The code editor's syntax colouring: a tokenizer that works on one line at
// a time (no state across lines) and the colour of each token kind.
//
//     for (u64 p = first; p < len;) {
//         const u64 t = editor::next_token(doc, line, p);
//         draw(p, editor::token_length(t), editor::token_colour(editor::token_kind(t)));
//         p += editor::token_length(t);
//     }
#pragma once
#include <cstdint>

namespace palette {
struct Palette;
}

namespace editor {

using u64 = std::uint64_t;
using u32 = std::uint32_t;

enum TokenKind : u64 { T_PLAIN = 0, T_KEYWORD = 1, T_STRING = 2, T_COMMENT = 3, T_NUMBER = 4 };
enum Language : u64 { LANG_ONE = 1, LANG_SHELL = 2, LANG_NO_GUTTER = 255 };

constexpr u64 token_length(u64 token) {
    return token >> 8;
}
constexpr u64 token_kind(u64 token) {
    return token & 0xFF;
}

// The token at a byte offset of a line of a document handle (editor_doc.h),
// packed as length * 256 + kind; at or past the line end a plain token of
// length 0.
u64 next_token(u64 d, u64 line, u64 at);
// The same for bare bytes under a language.
u64 token_at(u64 language, const std::uint8_t* t, u64 n, u64 at);
// The keyword list of a language (entries separated by single blanks), or null.
const char* keyword_list(u64 language);
bool keyword_match(const char* list, const std::uint8_t* word, u64 n);

// Per-channel mix of two colours by w eighths of the way from a to b.
u32 mix_eighths(u32 a, u32 b, u64 w);
u32 widget_token_colour(u64 kind);                          // 0x00RRGGBB
u32 view_token_colour(u64 kind, const palette::Palette* p); // the palette's byte order

} // namespace editor
