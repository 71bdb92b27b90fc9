// Symbol bitmaps: small images that files and other programs hand to the
// window library (app symbols, network images). A symbol is a 12-byte
// header, "ZIMG" then the 32-bit width and height (little-endian), then
// width * height 32-bit little-endian pixels row by row. A pixel's top byte
// says what it is: SYMBOL_TRANSPARENT, SYMBOL_LITERAL (the colour in the
// low 24 bits), anything else a theme role.
//
//   SymbolHeader h;
//   std::memcpy(&h, bytes, sizeof h);   // after checking len >= SYMBOL_HEADER
#pragma once
#include <cstddef>
#include <cstdint>

namespace kabi {

struct SymbolHeader {
    std::uint8_t magic[4]; // SYMBOL_MAGIC
    std::uint32_t width, height;
};
static_assert(sizeof(SymbolHeader) == 12);
static_assert(offsetof(SymbolHeader, width) == 4);
static_assert(offsetof(SymbolHeader, height) == 8);

inline constexpr std::size_t SYMBOL_HEADER = sizeof(SymbolHeader);
inline constexpr std::uint8_t SYMBOL_MAGIC[4] = {'Z', 'I', 'M', 'G'};
inline constexpr std::uint32_t SYMBOL_TRANSPARENT = 0x00, SYMBOL_LITERAL = 0xFF;

} // namespace kabi
