// UTF-8 for every layer: one strict decoder, the two named looser forms
// some readers document, and one encoder.
//
// decode is the strict one, Unicode's recommended practice: a well-formed
// character gives its code point; anything else (a stray continuation
// byte, an overlong form, a surrogate, a value above U+10FFFF, a sequence
// cut short) gives U+FFFD for its maximal ill-formed part, so decoding
// resumes at the first byte that cannot continue it. decode_per_byte
// checks the same, but a failure always consumes one byte (one U+FFFD per
// bad byte). decode_lenient checks nothing: it takes the bits of the lead
// byte and as many bytes as its form needs and are left.
//
//     for (std::uint64_t i = 0, len = 0; i < n; i += len) {
//         std::uint32_t cp = utf8::decode(bytes, n, i, &len);
//         ...
//     }
//
// Every form reads only bytes i .. n - 1 and sets *len to at least 1; at
// or past the end it answers 0 with *len = 1.
#pragma once
#include <cstdint>
#include <cstring>

namespace utf8 {

inline constexpr std::uint32_t REPLACEMENT = 0xFFFD; // U+FFFD REPLACEMENT CHARACTER

// The UTF-8 form of a code point below U+110000 into out; its length (1-4).
constexpr std::uint64_t encode(std::uint32_t cp, char out[4]) {
    if (cp < 0x80) {
        out[0] = char(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = char(0xC0 | cp >> 6);
        out[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = char(0xE0 | cp >> 12);
        out[1] = char(0x80 | (cp >> 6 & 0x3F));
        out[2] = char(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | cp >> 18);
    out[1] = char(0x80 | (cp >> 12 & 0x3F));
    out[2] = char(0x80 | (cp >> 6 & 0x3F));
    out[3] = char(0x80 | (cp & 0x3F));
    return 4;
}

// 10xxxxxx: a byte that never starts a character.
constexpr bool is_continuation(std::uint8_t b) {
    return (b & 0xC0) == 0x80;
}

// Whether every one of the n bytes is ASCII (below 0x80): such a text is
// one character a byte, each its own code point, whichever form decodes it.
inline bool is_ascii(const std::uint8_t* s, std::uint64_t n) {
    constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ull;
    std::uint64_t i = 0, seen = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s + i, sizeof w);
        seen |= w;
    }
    for (; i < n; ++i)
        seen |= s[i];
    return (seen & HIGH_BITS) == 0;
}

// The length of the longest prefix of s (len bytes) of at most max bytes
// that does not end inside a character: where a text is cut to fit.
constexpr std::uint64_t cut_length(const std::uint8_t* s, std::uint64_t len, std::uint64_t max) {
    std::uint64_t n = max < len ? max : len;
    while (n > 0 && n < len && is_continuation(s[n]))
        --n;
    return n;
}

// cut_length for a NUL-terminated text; reads at most max + 1 bytes (the
// byte past the cut tells whether a character goes on).
inline std::uint64_t cut_length_cstr(const char* s, std::uint64_t max) {
    std::uint64_t len = 0;
    while (len <= max && s[len] != '\0')
        ++len;
    return cut_length(reinterpret_cast<const std::uint8_t*>(s), len, max);
}

// The first k bytes of a character that a sender cut short: whether the k
// bytes at s begin a well-formed character of more than k bytes (its lead
// byte and its second byte in their ranges, the rest continuation bytes),
// and if so the code points [*lo, *hi] such a character may have.
constexpr bool partial_range(const std::uint8_t* s, std::uint64_t k, std::uint32_t* lo, std::uint32_t* hi) {
    constexpr std::uint64_t CONT_BITS = 6;
    constexpr std::uint32_t CONT_MASK = 0x3F;
    if (k == 0) return false;
    const std::uint8_t b = s[0];
    // Lead bytes of two-, three- and four-byte characters (C0, C1 and F5 up never lead).
    const std::uint64_t need = b >= 0xC2 && b <= 0xDF   ? 2
                               : b >= 0xE0 && b <= 0xEF ? 3
                               : b >= 0xF0 && b <= 0xF4 ? 4
                                                        : 0;
    if (need == 0 || k >= need) return false;
    // The second byte's range excludes overlong forms, surrogates and values past U+10FFFF.
    const std::uint8_t lo2 = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
    const std::uint8_t hi2 = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
    if (k >= 2 && (s[1] < lo2 || s[1] > hi2)) return false;
    const std::uint32_t lead_bits = need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07;
    std::uint32_t first = b & lead_bits, last = first;
    for (std::uint64_t i = 1; i < need; ++i) {
        if (i < k && !is_continuation(s[i])) return false;
        const std::uint32_t low = i < k ? s[i] & CONT_MASK : i == 1 ? lo2 & CONT_MASK : 0;
        const std::uint32_t high = i < k ? s[i] & CONT_MASK : i == 1 ? hi2 & CONT_MASK : CONT_MASK;
        first = first << CONT_BITS | low;
        last = last << CONT_BITS | high;
    }
    *lo = first;
    *hi = last;
    return true;
}

// The length of s (n bytes) without a last character that was cut short:
// when the text ends inside a well-formed character's first bytes (where
// a sender cut a longer text at its room), those bytes go. Anything
// ill-formed stays for the decoder, as ICU's U8_TRUNCATE_IF_INCOMPLETE does.
constexpr std::uint64_t complete_length(const std::uint8_t* s, std::uint64_t n) {
    constexpr std::uint64_t MAX_SEQUENCE = 4;
    std::uint64_t lead = n;
    for (std::uint64_t back = 0; back < MAX_SEQUENCE && lead > 0; ++back)
        if (!is_continuation(s[--lead])) break;
    std::uint32_t lo = 0, hi = 0;
    return partial_range(s + lead, n - lead, &lo, &hi) ? lead : n;
}

std::uint32_t decode(const std::uint8_t* s, std::uint64_t n, std::uint64_t i, std::uint64_t* len);
// decode's length, and whether those bytes are a well-formed character
// (U+FFFD written out is one; a decoding that gave it for bad bytes is not).
bool well_formed_at(const std::uint8_t* s, std::uint64_t n, std::uint64_t i, std::uint64_t* len);
std::uint32_t decode_per_byte(const std::uint8_t* s, std::uint64_t n, std::uint64_t i, std::uint64_t* len);
std::uint32_t decode_lenient(const std::uint8_t* s, std::uint64_t n, std::uint64_t i, std::uint64_t* len);

// Typed text arrives one byte at a time: the bytes of one character are
// gathered before it goes into a text, whole or not at all.
//
//     utf8::Gather g{};
//     if (std::uint64_t n = utf8::gather(&g, byte)) insert(g.bytes, n);
inline constexpr std::uint64_t MAX_CHAR_BYTES = 4;
struct Gather {
    std::uint8_t bytes[MAX_CHAR_BYTES];
    std::uint64_t have;
};
// Feeds one byte: the length of the character it completes (its bytes in
// g->bytes), 0 while one is incomplete. A byte that cannot go on with the
// bytes before it drops them and starts afresh; one that starts no
// character (a stray continuation byte, C0, C1, F5..FF) is dropped.
std::uint64_t gather(Gather* g, std::uint8_t byte);

} // namespace utf8
