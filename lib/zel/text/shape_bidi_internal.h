// What the bidi files share: the scratch arrays' layout in the caller's
// work area and the constants of the explicit stage.
#pragma once
#include <cstdint>

#include "zel/text/shape.h"

namespace shape::bidi_internal {

constexpr std::uint32_t NONE = 0xFFFFFFFF;
// Directional overrides on the status stack.
constexpr std::uint8_t OVERRIDE_NONE = 0, OVERRIDE_LTR = 1, OVERRIDE_RTL = 2;
// Bracket types of the pair table.
constexpr std::uint32_t BRACKET_OPEN = 1, BRACKET_CLOSE = 2;
// One slot per bidi class value (5 bits).
constexpr std::size_t CLASS_SLOTS = 32;

// The scratch arrays, laid out for the run's character count.
struct Scratch {
    std::uint32_t* matching_pdi;
    std::uint8_t* pdi_matched;
    std::uint32_t* run_start;
    std::uint32_t* run_end;
    std::uint32_t* run_of;
    std::uint32_t* sequence;
    std::uint32_t* bracket_pairs; // (opening, closing) positions in the sequence
    std::uint8_t* status_stack;   // 3 bytes each: level, override, isolate
    std::uint32_t* bracket_stack; // 2 words each: canonical closing bracket, position
};

inline Scratch scratch_of(const BidiWork* w) {
    std::size_t n = w->char_count;
    std::uint8_t* p = w->scratch;
    Scratch s;
    s.matching_pdi = reinterpret_cast<std::uint32_t*>(p);
    std::size_t off = 4 * n;
    s.pdi_matched = p + off;
    off = (off + n + 3) & ~std::size_t(3);
    s.run_start = reinterpret_cast<std::uint32_t*>(p + off);
    off += 4 * n;
    s.run_end = reinterpret_cast<std::uint32_t*>(p + off);
    off += 4 * n;
    s.run_of = reinterpret_cast<std::uint32_t*>(p + off);
    off += 4 * n;
    s.sequence = reinterpret_cast<std::uint32_t*>(p + off);
    off += 4 * n;
    s.bracket_pairs = reinterpret_cast<std::uint32_t*>(p + off);
    off += 8 * (n / 2);
    s.status_stack = p + off;
    off += BIDI_STATUS_BYTES * BIDI_STATUS_ENTRIES;
    s.bracket_stack = reinterpret_cast<std::uint32_t*>(p + off);
    return s;
}

} // namespace shape::bidi_internal
