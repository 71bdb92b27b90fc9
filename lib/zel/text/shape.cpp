#include "zel/text/shape.h"

#include <cstring>

#include "runtime/lx.h"
#include "runtime/rt.h"

namespace shape {

namespace {

static_assert(UNICODE_TABLE_BYTES == unidata::SHAPE_TABLE_WORDS * 8);

// The arena's arrays for 4,096 characters come to 279,488 bytes, with each
// array aligned for its elements without padding.
constexpr std::size_t ARENA_BYTES = 279488;
static_assert(sizeof(ShapingArena) == ARENA_BYTES);

// Presentation forms are two words per letter (the letter, then its
// isolated, final and initial forms in 16 bits each; the medial form in the
// second word); ligatures one word (the two letters, then the isolated and
// final forms).
constexpr int FORM_BITS = 16;
constexpr std::uint64_t FORM_MASK = 0xFFFF;
constexpr std::uint32_t FORM_MAX = 0xFFFF; // forms and letters lie in the BMP

const std::uint8_t* bytes(const UnicodeTable* t) {
    return reinterpret_cast<const std::uint8_t*>(t);
}

std::uint64_t word_at(const UnicodeTable* t, std::size_t offset, std::size_t index) {
    std::uint64_t w;
    std::memcpy(&w, bytes(t) + offset + index * 8, 8);
    return w;
}

// Half-interval search over count words from offset, keyed by key_of(word).
template <typename KeyOf>
std::size_t search(const UnicodeTable* t, std::size_t offset, std::size_t stride, std::size_t count,
                   std::uint64_t key, KeyOf key_of) {
    std::size_t lo = 0, hi = count;
    while (lo < hi) {
        std::size_t mid = (lo + hi) >> 1;
        std::uint64_t k = key_of(word_at(t, offset, mid * stride));
        if (k < key)
            lo = mid + 1;
        else if (k > key)
            hi = mid;
        else
            return mid;
    }
    return count;
}

} // namespace

UnicodeTable* unicode_table_create() {
    long r = lx::mmap(nullptr, UNICODE_TABLE_BYTES, lx::prot_rw, lx::map_private_anon, -1, 0);
    if (lx::is_error(r)) return nullptr;
    auto* t = reinterpret_cast<UnicodeTable*>(r);
    unicode_table_fill(t);
    return t;
}

void unicode_table_free(UnicodeTable* t) {
    if (t) lx::munmap(t, UNICODE_TABLE_BYTES);
}

void unicode_table_fill(UnicodeTable* t) {
    // The words are little-endian by construction, as is the machine.
    rt::mem_move(t, unidata::SHAPE_TABLE, UNICODE_TABLE_BYTES);
}

std::size_t arena_size() {
    return ARENA_BYTES;
}

std::uint64_t pair_entry(const UnicodeTable* t, std::uint32_t cp) {
    if (!t) return 0;
    std::size_t i = search(t, unidata::SHAPE_PAIRS_OFFSET, 1, unidata::SHAPE_PAIR_COUNT, cp,
                           [](std::uint64_t w) { return w & PAIR_CP_MASK; });
    return i < unidata::SHAPE_PAIR_COUNT ? word_at(t, unidata::SHAPE_PAIRS_OFFSET, i) : 0;
}

std::uint32_t mirror(const UnicodeTable* t, std::uint32_t cp) {
    std::uint32_t m = std::uint32_t((pair_entry(t, cp) >> PAIR_MIRROR_SHIFT) & PAIR_CP_MASK);
    return m ? m : cp;
}

std::uint32_t bracket_type(const UnicodeTable* t, std::uint32_t cp) {
    return std::uint32_t((pair_entry(t, cp) >> PAIR_TYPE_SHIFT) & PAIR_TYPE_MASK);
}

std::uint32_t paired_bracket(const UnicodeTable* t, std::uint32_t cp) {
    std::uint64_t e = pair_entry(t, cp);
    if (!((e >> PAIR_TYPE_SHIFT) & PAIR_TYPE_MASK)) return 0;
    return std::uint32_t((e >> PAIR_MIRROR_SHIFT) & PAIR_CP_MASK);
}

std::uint32_t canonical_bracket(const UnicodeTable* t, std::uint32_t cp) {
    std::uint32_t c = std::uint32_t((pair_entry(t, cp) >> PAIR_CANONICAL_SHIFT) & PAIR_CANONICAL_MASK);
    return c ? c : cp;
}

std::uint32_t presentation_form(const UnicodeTable* t, std::uint32_t cp, int form) {
    if (!t || cp > FORM_MAX || form < 0 || form > FORM_MEDIAL) return 0;
    std::size_t i = search(t, unidata::SHAPE_FORMS_OFFSET, 2, unidata::SHAPE_FORM_COUNT, cp,
                           [](std::uint64_t w) { return w & FORM_MASK; });
    if (i >= unidata::SHAPE_FORM_COUNT) return 0;
    if (form == FORM_MEDIAL)
        return std::uint32_t(word_at(t, unidata::SHAPE_FORMS_OFFSET, i * 2 + 1) & FORM_MASK);
    const std::uint64_t w = word_at(t, unidata::SHAPE_FORMS_OFFSET, i * 2);
    return std::uint32_t((w >> (FORM_BITS + FORM_BITS * form)) & FORM_MASK);
}

std::uint32_t ligature_form(const UnicodeTable* t, std::uint32_t first, std::uint32_t second, int which) {
    if (!t || first > FORM_MAX || second > FORM_MAX || (which != 0 && which != 1)) return 0;
    std::uint64_t key = first | (std::uint64_t(second) << FORM_BITS);
    std::size_t i = search(t, unidata::SHAPE_LIGATURES_OFFSET, 1, unidata::SHAPE_LIGATURE_COUNT, key,
                           [](std::uint64_t w) { return w & 0xFFFFFFFF; });
    if (i >= unidata::SHAPE_LIGATURE_COUNT) return 0;
    const std::uint64_t w = word_at(t, unidata::SHAPE_LIGATURES_OFFSET, i);
    return std::uint32_t((w >> (2 * FORM_BITS + FORM_BITS * which)) & FORM_MASK);
}

} // namespace shape
