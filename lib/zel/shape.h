// Text shaping: the Unicode character table, bidirectional ordering, Arabic
// joining and the shaping arena that a painter owns.
#pragma once
#include <cstddef>
#include <cstdint>

namespace shape {

// The read-only character database (one block of UNICODE_TABLE_BYTES).
struct UnicodeTable;
// The painter's scratch for shaping runs of up to 4,096 code points.
struct ShapingArena;

inline constexpr std::size_t UNICODE_TABLE_BYTES = 17824;

// The GSUB lookups of one face for the Arabic script; the painter zeroes it.
struct GsubPlan {
    std::uint64_t words[5];  // the fifth is the lookup count
    std::uint16_t lookups[48];
    std::uint32_t masks[48];
};

// Maps a new block and fills it with the table; null when mapping fails.
UnicodeTable* unicode_table_create();
void unicode_table_free(UnicodeTable* t);
// Bytes of one ShapingArena.
std::size_t arena_size();

} // namespace shape
