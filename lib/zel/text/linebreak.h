// Line breaking (UAX #14) over UTF-8 text, and the strict UTF-8 step it
// reads characters with.
//
//     linebreak::LineBreakTable* t = linebreak::table_create();  // once
//     linebreak::break_array(t, text, len, kinds);   // kinds: len + 1 bytes
//     // kinds[i]: BREAK_NONE, BREAK_ALLOWED or BREAK_MANDATORY before byte i
#pragma once
#include <cstddef>
#include <cstdint>

#include "zel/text/unidata.h"

namespace linebreak {

// Line-break classes, alphabetical, B2 last. AI, SG and XX are stored as
// AL, SA as CM (marks) or AL, CJ as NS.
using LineBreakClass = std::uint8_t;
inline constexpr std::uint8_t LB_AL = 0, LB_BA = 1, LB_BB = 2, LB_BK = 3, LB_CB = 4, LB_CL = 5, LB_CM = 6,
                              LB_CP = 7, LB_CR = 8, LB_EB = 9, LB_EM = 10, LB_EX = 11, LB_GL = 12, LB_H2 = 13,
                              LB_H3 = 14, LB_HL = 15, LB_HY = 16, LB_ID = 17, LB_IN = 18, LB_IS = 19,
                              LB_JL = 20, LB_JT = 21, LB_JV = 22, LB_LF = 23, LB_NL = 24, LB_NS = 25,
                              LB_NU = 26, LB_OP = 27, LB_PO = 28, LB_PR = 29, LB_QU = 30, LB_RI = 31,
                              LB_SP = 32, LB_SY = 33, LB_WJ = 34, LB_ZW = 35, LB_ZWJ = 36, LB_B2 = 37;
inline constexpr std::uint8_t LB_NONE = 255;

// Break kinds of the break array.
using BreakKind = std::uint8_t;
inline constexpr std::uint8_t BREAK_NONE = 0, BREAK_ALLOWED = 1, BREAK_MANDATORY = 2;

// The table: the sorted, disjoint ranges (first | last << 21 | class << 42 |
// wide << 48 | pict << 49; a code point in no range is AL without flags),
// then the same values as a two-stage table for the lookups of the break
// loop: one block number per BLOCK code points, and the distinct blocks of
// values. The number of distinct blocks is the data's (about 200); the
// ranges stay the answer if it ever outgrew MAX_BLOCKS.
struct LineBreakTable;
inline constexpr std::uint64_t ENTRY_CP_MASK = 0x1FFFFF;
inline constexpr unsigned ENTRY_LAST_SHIFT = 21, ENTRY_CLASS_SHIFT = 42, ENTRY_FLAGS_SHIFT = 48;
inline constexpr std::uint64_t ENTRY_FLAGS_MASK = 3;
inline constexpr std::size_t TABLE_ENTRIES = unidata::LINEBREAK_COUNT;
inline constexpr std::size_t CODE_POINTS = 0x110000;
inline constexpr unsigned BLOCK_SHIFT = 7;
inline constexpr std::size_t BLOCK = std::size_t(1) << BLOCK_SHIFT;
inline constexpr std::size_t STAGE1_ENTRIES = CODE_POINTS >> BLOCK_SHIFT; // one byte each
inline constexpr std::size_t MAX_BLOCKS = 256;
inline constexpr std::size_t RANGES_BYTES = TABLE_ENTRIES * 8;
// One word after the ranges: 1 when the two-stage table is filled.
inline constexpr std::size_t STAGE1_OFFSET = RANGES_BYTES + 8;
inline constexpr std::size_t BLOCKS_OFFSET = STAGE1_OFFSET + STAGE1_ENTRIES;
inline constexpr std::size_t TABLE_BYTES = BLOCKS_OFFSET + MAX_BLOCKS * BLOCK;

// A new filled table from the page allocator; null when that fails.
LineBreakTable* table_create();
void table_fill(LineBreakTable* t);
// class | wide << 6 | pict << 7; 0 for an absent table or an unlisted code point.
inline constexpr std::uint8_t CLASS_MASK = 63;
inline constexpr unsigned WIDE_BIT = 6, PICT_BIT = 7;
std::uint8_t lookup(const LineBreakTable* t, std::uint32_t cp);
std::uint8_t class_of(const LineBreakTable* t, std::uint32_t cp);

// Fills out[0 .. len] with BreakKind values (out holds len + 1 bytes).
void break_array(const LineBreakTable* t, const std::uint8_t* text, std::size_t len, std::uint8_t* out);

bool is_hard_break(std::uint8_t c);
bool is_alphabetic(std::uint8_t c);
bool is_hangul(std::uint8_t c);
// Class of the first character at or after pos that is neither CM nor ZWJ;
// LB_NONE at the end of the text.
std::uint8_t next_base_class(const LineBreakTable* t, const std::uint8_t* text, std::size_t len,
                             std::size_t pos);
// The pair table: 1 a break is allowed between before and after, else 0.
std::uint8_t pair_rule(std::uint8_t before, std::uint8_t after, std::uint8_t before_spaces,
                       std::uint8_t two_back, std::uint32_t ri_count, std::uint8_t num_state,
                       std::uint8_t lookahead, bool prev_wide, bool wide, bool prev_pict);

// Strict UTF-8 (utf8::decode_per_byte): the code point at pos (pos < len)
// and its byte count in *n; any malformed or cut-off sequence gives U+FFFD
// with *n = 1.
std::uint32_t utf8_decode(const std::uint8_t* text, std::size_t len, std::size_t pos, std::size_t* n);

} // namespace linebreak
