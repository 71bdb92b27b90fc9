#include "sys/utf8.h"

namespace utf8 {

namespace {

constexpr std::uint8_t TAIL_LO = 0x80, TAIL_HI = 0xBF; // a continuation byte's range
constexpr std::uint32_t TAIL_BITS = 0x3F;              // the payload of a continuation byte

struct Step {
    std::uint32_t cp;
    std::uint64_t len;
    bool ok;
};

// The strict step. An ill-formed step's length is its maximal ill-formed
// part: the lead byte and the continuation bytes that could still have
// belonged to a well-formed character.
Step step(const std::uint8_t* s, std::uint64_t n, std::uint64_t i) {
    if (!s || i >= n) return {0, 1, true};
    const std::uint8_t b0 = s[i];
    if (b0 < TAIL_LO) return {b0, 1, true};
    std::uint64_t need;
    std::uint32_t cp;
    // The second byte's range, narrowed where a wider one would allow an
    // overlong form (E0, F0), a surrogate (ED) or a value above U+10FFFF (F4).
    std::uint8_t lo = TAIL_LO, hi = TAIL_HI;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1, cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2, cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3, cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return {REPLACEMENT, 1, false}; // a continuation byte, C0 and C1 (overlong) or F5..FF
    }
    for (std::uint64_t k = 1; k <= need; ++k) {
        if (i + k >= n) return {REPLACEMENT, k, false};
        const std::uint8_t b = s[i + k];
        if (b < (k == 1 ? lo : TAIL_LO) || b > (k == 1 ? hi : TAIL_HI)) return {REPLACEMENT, k, false};
        cp = cp << 6 | (b & TAIL_BITS);
    }
    return {cp, need + 1, true};
}

} // namespace

std::uint32_t decode(const std::uint8_t* s, std::uint64_t n, std::uint64_t i, std::uint64_t* len) {
    const Step st = step(s, n, i);
    *len = st.len;
    return st.cp;
}

bool well_formed_at(const std::uint8_t* s, std::uint64_t n, std::uint64_t i, std::uint64_t* len) {
    const Step st = step(s, n, i);
    *len = st.len;
    return st.ok && i < n;
}

std::uint64_t gather(Gather* g, std::uint8_t byte) {
    if (g->have >= MAX_CHAR_BYTES) g->have = 0;
    g->bytes[g->have++] = byte;
    const Step st = step(g->bytes, g->have, 0);
    if (st.ok) {
        const std::uint64_t n = g->have;
        g->have = 0;
        return n;
    }
    // Cut short: the gathered bytes may still become a character.
    if (st.len == g->have && g->have > 1) return 0;
    if (g->have == 1) {
        // A lead byte waits for the rest; anything else starts nothing.
        const bool lead = (byte >= 0xC2 && byte <= 0xF4);
        if (!lead) g->have = 0;
        return 0;
    }
    // The byte cannot continue what came before: that is dropped, and
    // the byte counts on its own.
    g->have = 0;
    return gather(g, byte);
}

std::uint32_t decode_per_byte(const std::uint8_t* s, std::uint64_t n, std::uint64_t i, std::uint64_t* len) {
    const Step st = step(s, n, i);
    *len = st.ok ? st.len : 1;
    return st.cp;
}

std::uint32_t decode_lenient(const std::uint8_t* s, std::uint64_t n, std::uint64_t i, std::uint64_t* len) {
    *len = 1;
    if (!s || i >= n) return 0;
    const std::uint32_t b = s[i];
    if (b < TAIL_LO) return b;
    // The longest form the lead allows and the bytes left hold; a stray
    // continuation byte, or a lead with nothing after it, is its own value.
    if (b >= 0xF0 && i + 3 < n) {
        *len = 4;
        return (b & 7) << 18 | (s[i + 1] & TAIL_BITS) << 12 | (s[i + 2] & TAIL_BITS) << 6 |
               (s[i + 3] & TAIL_BITS);
    }
    if (b >= 0xE0 && i + 2 < n) {
        *len = 3;
        return (b & 0xF) << 12 | (s[i + 1] & TAIL_BITS) << 6 | (s[i + 2] & TAIL_BITS);
    }
    if (b >= 0xC0 && i + 1 < n) {
        *len = 2;
        return (b & 0x1F) << 6 | (s[i + 1] & TAIL_BITS);
    }
    return b;
}

} // namespace utf8
