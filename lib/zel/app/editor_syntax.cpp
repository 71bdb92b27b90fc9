// Syntax colouring of the editor: one line at a time, nothing cached.
#include "zel/app/editor_syntax.h"

#include <cstring>

#include "sys/theme.h"
#include "zel/app/editor_doc.h"
#include "zel/draw/palette.h"

namespace editor {
namespace {

// Cuts a line of bytes into tokens and gives each kind of token a colour. next_token looks up a
// document's line and language and hands the bytes to token_at, which returns length and kind
// packed in one word. The caller adds that length to its offset to reach the next token, so it
// must begin at a token boundary: an offset inside a string would be read as code. The kind then
// picks a colour, from the theme or from a palette.
constexpr const char* KEYWORDS_ONE =
    "fn let var const if else while return struct import export profile true false bool u8 u64 i64 usize as "
    "pub static mut match for in break continue type enum impl self and or not";
constexpr const char* KEYWORDS_SHELL =
    "if then else elif fi for while do done case esac function return local "
    "export echo cd set unset read exit break continue in shift test";

constexpr u64 LITERAL_WEIGHT = 6; // strings and numbers: three quarters towards the second colour
// View roles (the palette's byte order keeps red in the low byte).
constexpr u64 ROLE_TEXT = 10, ROLE_MUTED = 11, ROLE_ACCENT = 14;
constexpr u32 VIEW_STRING_TINT = 0x3070C0, VIEW_NUMBER_TINT = 0x906020;

constexpr u64 packed(u64 len, u64 kind) {
    return len << 8 | kind;
}

bool is_number_byte(std::uint8_t b) {
    return (b >= '0' && b <= '9') || b == 'x' || b == 'X' || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F');
}

} // namespace

const char* keyword_list(u64 language) {
    return language == LANG_ONE ? KEYWORDS_ONE : language == LANG_SHELL ? KEYWORDS_SHELL : nullptr;
}

bool keyword_match(const char* list, const std::uint8_t* word, u64 n) {
    if (!list || n == 0) return false;
    for (const char* e = list; *e;) {
        u64 i = 0;
        while (i < n && e[i] && std::uint8_t(e[i]) == word[i])
            ++i;
        // The word must end exactly where the entry does: "fo" stops short at the r of "for" and
        // "form" runs into the blank after it, so neither matches.
        if (i == n && (e[i] == ' ' || e[i] == '\0')) return true;
        const char* blank = std::strchr(e, ' ');
        if (!blank) break;
        e = blank + 1;
    }
    return false;
}

u64 token_at(u64 language, const std::uint8_t* t, u64 n, u64 p) {
    if ((language != LANG_ONE && language != LANG_SHELL) || p >= n) return packed(p < n ? n - p : 0, T_PLAIN);
    const std::uint8_t c = t[p];
    if ((language == LANG_ONE && c == '/' && p + 1 < n && t[p + 1] == '/') ||
        (language == LANG_SHELL && c == '#'))
        return packed(n - p, T_COMMENT);
    if (c == '"' || c == '\'') {
        for (u64 i = p + 1; i < n; ++i) {
            // The byte after a backslash is stepped over, so an escaped quote does not close the
            // string; without a closing quote the token runs to the line end.
            if (t[i] == '\\') {
                ++i;
                continue;
            }
            if (t[i] == c) return packed(i + 1 - p, T_STRING);
        }
        return packed(n - p, T_STRING);
    }
    if (c >= '0' && c <= '9') {
        u64 e = p;
        // Hex digits and x carry a number on, so 0x1F is one token of length 4, while 12abz ends
        // after 12ab.
        while (e < n && is_number_byte(t[e]))
            ++e;
        return packed(e - p, T_NUMBER);
    }
    // The length of 1 keeps a caller's loop moving over blanks and signs.
    if (!is_word_byte(c)) return packed(1, T_PLAIN);
    u64 e = p;
    while (e < n && is_word_byte(t[e]))
        ++e;
    return packed(e - p, keyword_match(keyword_list(language), t + p, e - p) ? T_KEYWORD : T_PLAIN);
}

u64 next_token(u64 d, u64 line, u64 at) {
    // A line past the last one counts as empty: token_at then answers length 0 without reading t.
    const u64 n = line < doc_get(d, W_LINE_COUNT) ? line_get(d, line, L_LENGTH) : 0;
    const auto* t = reinterpret_cast<const std::uint8_t*>(line_get(d, line, L_BYTES));
    return token_at(doc_get(d, W_LANGUAGE), t, n, at);
}

u32 mix_eighths(u32 a, u32 b, u64 w) {
    if (w > 8) w = 8;
    u32 out = 0;
    for (u32 shift = 0; shift <= 16; shift += 8) {
        const u64 ca = a >> shift & 0xFF, cb = b >> shift & 0xFF;
        // Channels are weighed apart and rounded down: 0xFF towards 0 by 6 eighths gives 510 / 8 =
        // 63. The clamp above keeps 8 - w from wrapping.
        out |= u32((ca * (8 - w) + cb * w) / 8) << shift;
    }
    return out;
}

u32 widget_token_colour(u64 kind) {
    const u32 text = u32(theme::colour(theme::WINDOW_TEXT)), accent = u32(theme::colour(theme::ACCENT));
    switch (kind) {
    case T_KEYWORD:
        return accent;
    case T_STRING:
        return mix_eighths(text, u32(theme::colour(theme::WARNING)), LITERAL_WEIGHT);
    case T_COMMENT:
        return u32(theme::colour(theme::TEXT_MUTED));
    case T_NUMBER:
        return mix_eighths(accent, text, LITERAL_WEIGHT);
    default:
        return text;
    }
}

u32 view_token_colour(u64 kind, const palette::Palette* p) {
    const u32 text = palette::role_colour(p, ROLE_TEXT);
    switch (kind) {
    case T_KEYWORD:
        return palette::role_colour(p, ROLE_ACCENT);
    case T_STRING:
        return mix_eighths(text, VIEW_STRING_TINT, LITERAL_WEIGHT);
    case T_COMMENT:
        return palette::role_colour(p, ROLE_MUTED);
    case T_NUMBER:
        return mix_eighths(text, VIEW_NUMBER_TINT, LITERAL_WEIGHT);
    default:
        return text;
    }
}

} // namespace editor
