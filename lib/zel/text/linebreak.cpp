#include "zel/text/linebreak.h"

#include <cstring>
#include <initializer_list>

#include "runtime/rt.h"
#include "sys/utf8.h"

namespace linebreak {

namespace {

std::uint64_t entry(const LineBreakTable* t, std::size_t i) {
    std::uint64_t w;
    std::memcpy(&w, reinterpret_cast<const std::uint8_t*>(t) + i * 8, 8);
    return w;
}

inline bool is_cm(std::uint8_t c) {
    return c == LB_CM || c == LB_ZWJ;
}

} // namespace

LineBreakTable* table_create() {
    void* p = rt::mem_alloc(TABLE_BYTES);
    if (!p) return nullptr;
    auto* t = static_cast<LineBreakTable*>(p);
    table_fill(t);
    return t;
}

namespace {

std::uint8_t range_value(std::uint64_t e) {
    return std::uint8_t(((e >> ENTRY_CLASS_SHIFT) & CLASS_MASK) |
                        (((e >> ENTRY_FLAGS_SHIFT) & ENTRY_FLAGS_MASK) << WIDE_BIT));
}

std::uint8_t* bytes_of(LineBreakTable* t) {
    return reinterpret_cast<std::uint8_t*>(t);
}
const std::uint8_t* bytes_of(const LineBreakTable* t) {
    return reinterpret_cast<const std::uint8_t*>(t);
}

bool staged(const LineBreakTable* t) {
    return bytes_of(t)[RANGES_BYTES] != 0;
}

// Slots of the hash that finds a block already stored while filling.
constexpr std::size_t FILL_SLOTS = 1024;
constexpr std::uint16_t FILL_EMPTY = 0xFFFF;

// Fills the two-stage table from the ranges: every block of values is
// spelled out by walking the ranges in order and stored once.
void fill_stages(LineBreakTable* t) {
    std::uint8_t* b = bytes_of(t);
    b[RANGES_BYTES] = 0;
    std::uint8_t* stage1 = b + STAGE1_OFFSET;
    std::uint8_t* blocks = b + BLOCKS_OFFSET;
    std::uint16_t slot[FILL_SLOTS];
    for (std::uint16_t& s : slot)
        s = FILL_EMPTY;
    std::uint8_t block[BLOCK];
    std::size_t count = 0, r = 0;
    for (std::size_t k = 0; k < STAGE1_ENTRIES; ++k) {
        std::uint32_t first = std::uint32_t(k << BLOCK_SHIFT);
        for (std::uint32_t i = 0; i < BLOCK; ++i) {
            std::uint32_t cp = first + i;
            while (r < TABLE_ENTRIES && ((entry(t, r) >> ENTRY_LAST_SHIFT) & ENTRY_CP_MASK) < cp)
                ++r;
            std::uint64_t e = r < TABLE_ENTRIES ? entry(t, r) : 0;
            block[i] = r < TABLE_ENTRIES && cp >= (e & ENTRY_CP_MASK) ? range_value(e) : 0;
        }
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (std::uint8_t v : block)
            h = (h ^ v) * 0x100000001b3ull;
        std::size_t at = std::size_t(h >> 40) & (FILL_SLOTS - 1);
        while (slot[at] != FILL_EMPTY &&
               std::memcmp(blocks + std::size_t(slot[at]) * BLOCK, block, BLOCK) != 0)
            at = (at + 1) & (FILL_SLOTS - 1);
        if (slot[at] == FILL_EMPTY) {
            if (count == MAX_BLOCKS) return; // the ranges stay the answer
            std::memcpy(blocks + count * BLOCK, block, BLOCK);
            slot[at] = std::uint16_t(count++);
        }
        stage1[k] = std::uint8_t(slot[at]);
    }
    b[RANGES_BYTES] = 1;
}

std::uint8_t range_lookup(const LineBreakTable* t, std::uint32_t cp) {
    std::size_t lo = 0, hi = TABLE_ENTRIES;
    while (lo < hi) {
        std::size_t mid = (lo + hi) >> 1;
        std::uint64_t e = entry(t, mid);
        if (cp < (e & ENTRY_CP_MASK))
            hi = mid;
        else if (cp <= ((e >> ENTRY_LAST_SHIFT) & ENTRY_CP_MASK))
            return range_value(e);
        else
            lo = mid + 1;
    }
    return 0;
}

} // namespace

void table_fill(LineBreakTable* t) {
    rt::mem_move(t, unidata::LINEBREAK, RANGES_BYTES);
    fill_stages(t);
}

std::uint8_t lookup(const LineBreakTable* t, std::uint32_t cp) {
    if (!t) return 0;
    if (cp >= CODE_POINTS || !staged(t)) return range_lookup(t, cp);
    const std::uint8_t* b = bytes_of(t);
    return b[BLOCKS_OFFSET + std::size_t(b[STAGE1_OFFSET + (cp >> BLOCK_SHIFT)]) * BLOCK +
             (cp & (BLOCK - 1))];
}

std::uint8_t class_of(const LineBreakTable* t, std::uint32_t cp) {
    return lookup(t, cp) & CLASS_MASK;
}

bool is_hard_break(std::uint8_t c) {
    return c == LB_BK || c == LB_CR || c == LB_LF || c == LB_NL;
}
bool is_alphabetic(std::uint8_t c) {
    return c == LB_AL || c == LB_HL;
}
bool is_hangul(std::uint8_t c) {
    return c == LB_JL || c == LB_JT || c == LB_JV || c == LB_H2 || c == LB_H3;
}

std::uint32_t utf8_decode(const std::uint8_t* text, std::size_t len, std::size_t pos, std::size_t* n) {
    return utf8::decode_per_byte(text, len, pos, n);
}

std::uint8_t next_base_class(const LineBreakTable* t, const std::uint8_t* text, std::size_t len,
                             std::size_t pos) {
    while (pos < len) {
        std::size_t n;
        std::uint8_t c = class_of(t, utf8_decode(text, len, pos, &n));
        if (!is_cm(c)) return c;
        pos += n;
    }
    return LB_NONE;
}

namespace {

constexpr bool alpha(std::uint8_t c) {
    return c == LB_AL || c == LB_HL;
}
constexpr bool hangul(std::uint8_t c) {
    return c == LB_JL || c == LB_JT || c == LB_JV || c == LB_H2 || c == LB_H3;
}

constexpr std::uint8_t rule(std::uint8_t B, std::uint8_t A, std::uint8_t S, std::uint8_t T, std::uint32_t R,
                            std::uint8_t N, std::uint8_t X, bool PW, bool W, bool PP) {
    std::uint8_t Bs = B == LB_SP ? S : B;
    auto is = [](std::uint8_t c, std::initializer_list<std::uint8_t> set) constexpr {
        for (std::uint8_t s : set)
            if (c == s) return true;
        return false;
    };
    if (B == LB_ZW || (B == LB_SP && S == LB_ZW)) return 1;             // LB8
    if (B == LB_WJ || A == LB_WJ || B == LB_GL) return 0;               // LB11, LB12
    if (A == LB_GL && !is(B, {LB_SP, LB_BA, LB_HY})) return 0;          // LB12a
    if (is(A, {LB_CL, LB_CP, LB_EX, LB_IS, LB_SY})) return 0;           // LB13
    if (Bs == LB_OP) return 0;                                          // LB14
    if (Bs == LB_QU && A == LB_OP) return 0;                            // LB15
    if ((Bs == LB_CL || Bs == LB_CP) && A == LB_NS) return 0;           // LB16
    if (Bs == LB_B2 && A == LB_B2) return 0;                            // LB17
    if (B == LB_SP) return 1;                                           // LB18
    if (B == LB_QU || A == LB_QU) return 0;                             // LB19
    if (B == LB_CB || A == LB_CB) return 1;                             // LB20
    if (is(A, {LB_BA, LB_HY, LB_NS}) || B == LB_BB) return 0;           // LB21
    if (T == LB_HL && (B == LB_HY || B == LB_BA)) return 0;             // LB21a
    if (B == LB_SY && A == LB_HL) return 0;                             // LB21b
    if (A == LB_IN) return 0;                                           // LB22
    if ((alpha(B) && A == LB_NU) || (B == LB_NU && alpha(A))) return 0; // LB23
    if (B == LB_PR && is(A, {LB_ID, LB_EB, LB_EM})) return 0;           // LB23a
    if (is(B, {LB_ID, LB_EB, LB_EM}) && A == LB_PO) return 0;
    if ((B == LB_PR || B == LB_PO) && alpha(A)) return 0; // LB24
    if (alpha(B) && (A == LB_PR || A == LB_PO)) return 0;
    if ((B == LB_PR || B == LB_PO) && (A == LB_NU || (A == LB_OP && X == LB_NU))) return 0; // LB25
    if ((B == LB_OP || B == LB_HY) && A == LB_NU) return 0;
    if (N == 1 && A == LB_NU) return 0;
    if (N != 0 && (A == LB_PO || A == LB_PR)) return 0;
    if (B == LB_JL && is(A, {LB_JL, LB_JV, LB_H2, LB_H3})) return 0; // LB26
    if ((B == LB_JV || B == LB_H2) && (A == LB_JV || A == LB_JT)) return 0;
    if ((B == LB_JT || B == LB_H3) && A == LB_JT) return 0;
    if (hangul(B) && A == LB_PO) return 0; // LB27
    if (B == LB_PR && hangul(A)) return 0;
    if (alpha(B) && alpha(A)) return 0;                             // LB28
    if (B == LB_IS && alpha(A)) return 0;                           // LB29
    if (is(B, {LB_AL, LB_HL, LB_NU}) && A == LB_OP && !W) return 0; // LB30
    if (B == LB_CP && !PW && is(A, {LB_AL, LB_HL, LB_NU})) return 0;
    if (B == LB_RI && A == LB_RI && (R & 1)) return 0; // LB30a
    if (A == LB_EM && (B == LB_EB || PP)) return 0;    // LB30b
    return 1;                                          // LB31
}

constexpr std::size_t CLASSES = LB_B2 + 1;

// Whether the pair rule for (before, after) reads more than the two classes.
constexpr bool needs_context(std::uint8_t B, std::uint8_t A) {
    return B == LB_SP || B == LB_HY || B == LB_BA || B == LB_CP || A == LB_NU || A == LB_PO || A == LB_PR ||
           A == LB_EM || A == LB_OP || (B == LB_RI && A == LB_RI);
}

// The pair rule's answers for the pairs that need no context; ASK where the
// full rule must be asked.
constexpr std::uint8_t ASK = 3;
struct PairTable {
    std::uint8_t v[CLASSES][CLASSES];
};
constexpr PairTable make_pairs() {
    PairTable t{};
    for (std::uint8_t b = 0; b < CLASSES; ++b)
        for (std::uint8_t a = 0; a < CLASSES; ++a)
            t.v[b][a] =
                needs_context(b, a) ? ASK : rule(b, a, LB_NONE, LB_NONE, 0, 0, LB_NONE, false, false, false);
    return t;
}
constexpr PairTable PAIRS = make_pairs();

// After a space the pair rule reads only the class before the spaces (S,
// row CLASSES for none) and the class after them.
struct SpaceTable {
    std::uint8_t v[CLASSES + 1][CLASSES];
};
constexpr SpaceTable make_space_pairs() {
    SpaceTable t{};
    for (std::uint8_t s = 0; s <= CLASSES; ++s)
        for (std::uint8_t a = 0; a < CLASSES; ++a)
            t.v[s][a] =
                rule(LB_SP, a, s == CLASSES ? LB_NONE : s, LB_NONE, 0, 0, LB_NONE, false, false, false);
    return t;
}
constexpr SpaceTable SPACE_PAIRS = make_space_pairs();

// The numeric state after a base character: 1 after NU (SY|IS)*, 2 after
// NU (SY|IS)* (CL|CP), else 0.
constexpr std::size_t NUM_STATES = 3;
struct NumTable {
    std::uint8_t v[NUM_STATES][CLASSES];
};
constexpr NumTable make_num_next() {
    NumTable t{};
    for (std::uint8_t s = 0; s < NUM_STATES; ++s)
        for (std::uint8_t b = 0; b < CLASSES; ++b) {
            if (b == LB_NU)
                t.v[s][b] = 1;
            else if (s == 1 && (b == LB_SY || b == LB_IS))
                t.v[s][b] = 1;
            else if (s == 1 && (b == LB_CL || b == LB_CP))
                t.v[s][b] = 2;
            else
                t.v[s][b] = 0;
        }
    return t;
}
constexpr NumTable NUM_NEXT = make_num_next();

} // namespace

std::uint8_t pair_rule(std::uint8_t B, std::uint8_t A, std::uint8_t S, std::uint8_t T, std::uint32_t R,
                       std::uint8_t N, std::uint8_t X, bool PW, bool W, bool PP) {
    return rule(B, A, S, T, R, N, X, PW, W, PP);
}

namespace {

// Values by the two-stage table: the table's own, or for an absent table
// all zero, as lookup answers.
struct Staged {
    const std::uint8_t* stage1;
    const std::uint8_t* blocks;
    explicit Staged(const LineBreakTable* t) {
        static const std::uint8_t zero_stage1[STAGE1_ENTRIES] = {}, zero_block[BLOCK] = {};
        stage1 = t ? bytes_of(t) + STAGE1_OFFSET : zero_stage1;
        blocks = t ? bytes_of(t) + BLOCKS_OFFSET : zero_block;
    }
    // cp is a decoder's, so at most U+10FFFF.
    std::uint8_t get(std::uint32_t cp) const {
        return blocks[std::size_t(stage1[cp >> BLOCK_SHIFT]) * BLOCK + (cp & (BLOCK - 1))];
    }
};
// Values by the ranges, for a table whose stages could not be filled.
struct Ranged {
    const LineBreakTable* table;
    std::uint8_t get(std::uint32_t cp) const { return lookup(table, cp); }
};

struct Decoded {
    std::uint32_t cp;
    std::size_t n;
};

// The strict per-byte decoding of utf8_decode, with the well-formed two-
// and three-byte forms (all but a few characters of real text) read here.
inline Decoded decode(const std::uint8_t* text, std::size_t len, std::size_t pos) {
    std::uint32_t b0 = text[pos];
    if (b0 < 0x80) return {b0, 1};
    if (b0 >= 0xC2 && b0 < 0xE0 && pos + 1 < len) {
        std::uint32_t b1 = text[pos + 1];
        if ((b1 & 0xC0) == 0x80) return {(b0 & 0x1F) << 6 | (b1 & 0x3F), 2};
    } else if (b0 >= 0xE0 && b0 < 0xF0 && pos + 2 < len) {
        std::uint32_t b1 = text[pos + 1], b2 = text[pos + 2];
        // The second byte's range: A0..BF after E0 (no overlong forms),
        // 80..9F after ED (no surrogates), else 80..BF.
        std::uint32_t lo = b0 == 0xE0 ? 0xA0 : 0x80, hi = b0 == 0xED ? 0x9F : 0xBF;
        if (b1 >= lo && b1 <= hi && (b2 & 0xC0) == 0x80)
            return {(b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F), 3};
    }
    Decoded d;
    d.cp = utf8_decode(text, len, pos, &d.n);
    return d;
}

constexpr std::uint64_t bits(std::initializer_list<std::uint8_t> set) {
    std::uint64_t m = 0;
    for (std::uint8_t c : set)
        m |= std::uint64_t(1) << c;
    return m;
}
// Classes that take the steps before the pair rule, as the current
// character, the previous raw character or the base before it.
constexpr std::uint64_t EARLY_C = bits({LB_BK, LB_CR, LB_LF, LB_NL, LB_SP, LB_ZW, LB_CM, LB_ZWJ});
constexpr std::uint64_t EARLY_PREV = bits({LB_BK, LB_CR, LB_LF, LB_NL, LB_ZWJ});
constexpr std::uint64_t EARLY_BEFORE = bits({LB_ZW, LB_SP});

// The break loop keeps the base before the current character and, after
// spaces, the base before the spaces, as one row number: the base class
// itself, or SPACE_ROWS + the class before the spaces (CLASSES for none).
constexpr std::size_t SPACE_ROWS = CLASSES;
constexpr std::size_t ROWS = SPACE_ROWS + CLASSES + 2;
constexpr std::uint8_t BLOCKED = ROWS - 1;
// A step the fast table does not answer: the full chain of steps decides.
constexpr std::uint8_t SLOW = 0xFF;

// The break before a character of class c after the row, by the numeric
// state, where that needs nothing more than the three (the previous raw
// character not being a hard break or a joiner is tested beside it); SLOW
// where it needs more. A digit, PR or PO after most classes reads only the
// numeric state beside the pair; after a space that state is always 0.
struct FastTable {
    std::uint8_t v[NUM_STATES][ROWS][CLASSES];
};
constexpr bool needs_only_num(std::uint8_t b, std::uint8_t a) {
    return (a == LB_NU || a == LB_PO || a == LB_PR) && b != LB_HY && b != LB_BA && b != LB_CP;
}
constexpr FastTable make_fast() {
    FastTable t{};
    constexpr std::uint64_t slow_c = EARLY_C & ~bits({LB_SP});
    for (std::uint8_t n = 0; n < NUM_STATES; ++n)
        for (std::size_t r = 0; r < ROWS; ++r)
            for (std::uint8_t c = 0; c < CLASSES; ++c) {
                std::uint8_t k;
                if ((slow_c >> c) & 1 || r == BLOCKED)
                    k = SLOW;
                else if (c == LB_SP)
                    k = BREAK_NONE; // LB7
                else if (r >= SPACE_ROWS)
                    k = n == 0 ? SPACE_PAIRS.v[r - SPACE_ROWS][c] : SLOW;
                else if ((EARLY_BEFORE >> r) & 1)
                    k = SLOW;
                else if (PAIRS.v[r][c] != ASK)
                    k = PAIRS.v[r][c];
                else if (needs_only_num(std::uint8_t(r), c))
                    k = rule(std::uint8_t(r), c, LB_NONE, LB_NONE, 0, n, LB_NONE, false, false, false);
                else
                    k = SLOW;
                t.v[n][r][c] = k;
            }
    return t;
}
constexpr FastTable FAST = make_fast();

constexpr std::uint8_t row_of(std::uint8_t before, std::uint8_t before_spaces) {
    return before == LB_SP ? std::uint8_t(SPACE_ROWS + (before_spaces < CLASSES ? before_spaces : CLASSES))
                           : before;
}
constexpr std::uint8_t before_of(std::uint8_t row) {
    return row < SPACE_ROWS ? row : row < BLOCKED ? LB_SP : LB_NONE;
}
constexpr std::uint8_t spaces_of(std::uint8_t row) {
    return row >= SPACE_ROWS && row < BLOCKED && row - SPACE_ROWS < CLASSES ? std::uint8_t(row - SPACE_ROWS)
                                                                            : LB_NONE;
}

} // namespace

namespace {

template <typename Values>
void break_text(const Values& values, const LineBreakTable* t, const std::uint8_t* text, std::size_t len,
                std::uint8_t* out) {
    std::uint8_t ascii[0x80];
    for (std::uint32_t cp = 0; cp < 0x80; ++cp)
        ascii[cp] = values.get(cp);

    Decoded d = decode(text, len, 0);
    std::uint8_t v = values.get(d.cp);
    std::uint8_t raw = v & CLASS_MASK;
    std::uint8_t first = is_cm(raw) ? LB_AL : raw;
    // After a hard break or a joiner the full steps decide the next break:
    // the row is BLOCKED, whose fast answers are all SLOW, and the real one
    // waits in held.
    std::uint8_t held = row_of(first, LB_NONE);
    // The fast table is read at num_state * NUM_STRIDE + row * CLASSES + c;
    // the loop keeps the two offsets rather than the numbers.
    constexpr std::uint32_t NUM_STRIDE = ROWS * CLASSES, SPACE_OFFSET = SPACE_ROWS * CLASSES;
    const std::uint8_t* fast_table = &FAST.v[0][0][0];
    std::uint32_t row_at = ((EARLY_PREV >> raw) & 1 ? BLOCKED : held) * CLASSES;
    std::uint32_t prev_row_at = row_of(LB_NONE, LB_NONE) * CLASSES; // two back: none
    std::uint8_t prev_raw = raw;
    std::uint32_t ri_count = first == LB_RI ? 1 : 0;
    std::uint8_t num_state = first == LB_NU ? 1 : 0;
    std::uint32_t num_at = num_state * NUM_STRIDE;
    std::uint8_t prev_v = v; // the flags of the base before
    // Whether the last step that was not a mark absorbed into its base was
    // a fast one: then the count of regional indicators is 1 if that
    // character was one, else 0 (a pair of them is never fast), and the
    // fast steps need not keep it.
    bool last_fast = false;

    for (std::size_t p = d.n; p < len; p += d.n) {
        std::uint8_t b0 = text[p];
        if (b0 < 0x80) {
            d = {b0, 1};
            v = ascii[b0];
        } else {
            d = decode(text, len, p);
            v = values.get(d.cp);
        }
        std::uint8_t c = v & CLASS_MASK;
        std::uint8_t fast = fast_table[num_at + row_at + c];
        if (fast != SLOW) {
            // Two ordinary characters, or a space: the pair or the space
            // table answers, and the state moves on as the full steps move it.
            out[p] = fast;
            last_fast = true;
            // Mostly 0 and staying 0: a predictable branch beats a table
            // load on the loop's critical path.
            if ((num_state | (c == LB_NU)) != 0) {
                num_state = NUM_NEXT.v[num_state][c];
                num_at = num_state * NUM_STRIDE;
            }
            prev_v = v;
            prev_raw = c;
            prev_row_at = row_at;
            row_at = c == LB_SP ? (row_at >= SPACE_OFFSET ? row_at : row_at + SPACE_OFFSET) : c * CLASSES;
            continue;
        }
        std::uint8_t row = std::uint8_t(row_at / CLASSES), prev_row = std::uint8_t(prev_row_at / CLASSES);
        if (row == BLOCKED) row = held;
        if (last_fast) ri_count = row == LB_RI ? 1 : 0;
        std::uint8_t before = before_of(row), before_spaces = spaces_of(row), two_back = before_of(prev_row);
        std::uint8_t after = is_cm(c) ? LB_AL : c;
        std::uint8_t kind;
        if (prev_raw == LB_BK) {
            kind = BREAK_MANDATORY; // LB4
        } else if (prev_raw == LB_CR) {
            kind = c == LB_LF ? BREAK_NONE : BREAK_MANDATORY; // LB5
        } else if (prev_raw == LB_LF || prev_raw == LB_NL) {
            kind = BREAK_MANDATORY;
        } else if (is_hard_break(c)) {
            kind = BREAK_NONE; // LB6
        } else if (c == LB_SP || c == LB_ZW) {
            kind = BREAK_NONE; // LB7
        } else if (before == LB_ZW || (before == LB_SP && before_spaces == LB_ZW)) {
            kind = BREAK_ALLOWED; // LB8
        } else if (is_cm(c) && before != LB_SP && before != LB_ZW) {
            // LB9: absorbed into its base, also right after a joiner (where
            // LB8a forbids the break too), so the base stays what the next
            // character pairs with.
            prev_raw = c;
            held = row;
            row_at = ((EARLY_PREV >> c) & 1 ? BLOCKED : row) * CLASSES;
            continue;
        } else if (prev_raw == LB_ZWJ) {
            kind = BREAK_NONE; // LB8a
        } else if (before == LB_SP) {
            kind = SPACE_PAIRS.v[before_spaces < CLASSES ? before_spaces : CLASSES][after];
        } else {
            kind = PAIRS.v[before][after];
        }
        if (kind == ASK) {
            std::uint8_t look = LB_NONE;
            if ((before == LB_PR || before == LB_PO) && (after == LB_OP || after == LB_HY))
                look = next_base_class(t, text, len, p + d.n);
            kind = pair_rule(before, after, before_spaces, two_back, ri_count, num_state, look,
                             (prev_v >> WIDE_BIT) & 1, (v >> WIDE_BIT) & 1, (prev_v >> PICT_BIT) & 1);
        }
        out[p] = kind;

        std::uint8_t b = after;
        ri_count = b == LB_RI ? (before == LB_RI ? ri_count + 1 : 1) : 0;
        if (b == LB_SP && before != LB_SP) before_spaces = before;
        if (b == LB_NU)
            num_state = 1;
        else if (num_state != 0)
            num_state = NUM_NEXT.v[num_state][b];
        num_at = num_state * NUM_STRIDE;
        prev_v = v;
        prev_row_at = row * CLASSES;
        held = row_of(b, before_spaces);
        row_at = ((EARLY_PREV >> c) & 1 ? BLOCKED : held) * CLASSES;
        prev_raw = c;
        last_fast = false;
    }
}

} // namespace

void break_array(const LineBreakTable* t, const std::uint8_t* text, std::size_t len, std::uint8_t* out) {
    std::memset(out, BREAK_NONE, len + 1);
    if (len == 0) return;
    if (!t || staged(t))
        break_text(Staged(t), t, text, len, out);
    else
        break_text(Ranged{t}, t, text, len, out);
    out[len] = BREAK_MANDATORY; // LB3
}

} // namespace linebreak
