// Symbol bitmaps and the built-in logo.
//
// A symbol bitmap is "ZIMG", a 32-bit width and height (little-endian), then
// width * height 32-bit pixels row by row. A pixel's top byte says what it
// is: 0 transparent, 0xFF the literal colour in the low 24 bits, anything
// else a theme role (see role_colour). Smooth drawing reads the top byte as
// alpha instead.
//
// Symbols come from files and other programs, so every call takes the
// bytes' real length; a header that claims more pixels than the bytes hold
// draws nothing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/symbol.h"

namespace icon {

using u64 = std::uint64_t;

using kabi::SYMBOL_HEADER; // the header's size (abi/symbol.h)
inline constexpr u64 SYMBOL_MAX_SIDE = 64;

// Starts with the magic (and holds the header).
bool symbol_valid(const std::uint8_t* p, std::size_t len);
// Valid, both sides 1..64, and every pixel inside len.
bool symbol_complete(const std::uint8_t* p, std::size_t len);
u64 symbol_width(const std::uint8_t* p, std::size_t len);  // 0 when not valid
u64 symbol_height(const std::uint8_t* p, std::size_t len); // 0 when not valid
u64 symbol_scaled_width(const std::uint8_t* p, std::size_t len);
// The box of ink pixels times the UI scale; 0 without ink.
u64 symbol_ink_top(const std::uint8_t* p, std::size_t len);
u64 symbol_ink_height(const std::uint8_t* p, std::size_t len);
u64 symbol_ink_left(const std::uint8_t* p, std::size_t len);
u64 symbol_ink_width(const std::uint8_t* p, std::size_t len);
bool symbol_draw(const std::uint8_t* p, std::size_t len, u64 x, u64 y);
// Every ink pixel becomes a scale x scale block (scale held to 1..8).
bool symbol_draw_scaled(const std::uint8_t* p, std::size_t len, u64 x, u64 y, u64 scale);
// Both sides 32..64.
bool symbol_drawable(const std::uint8_t* p, std::size_t len);
// Area-averaged to size x size pixels, the top byte as alpha.
bool symbol_draw_smooth(const std::uint8_t* p, std::size_t len, u64 x, u64 y, u64 size);
// A symbol of any size area-averaged to w x h pixels, its pixels read as
// symbol_draw_scaled reads them: for a block-drawn symbol too large for
// whole blocks of one pixel.
bool symbol_draw_fitted(const std::uint8_t* p, std::size_t len, u64 x, u64 y, u64 w, u64 h);
// 0xRRGGBB of a theme role: 2 muted text, 3 accent, 4 focus ring, 5 panel,
// anything else window text.
u64 role_colour(u64 role);

// The program's own symbol images. A word that may be a colour or such an
// image's address is told apart by this registry, never by reading memory
// at the word.
inline constexpr std::size_t STATIC_SYMBOLS = 32;
bool static_symbol_add(const std::uint8_t* p, std::size_t len); // false when full or not a symbol
bool is_static_symbol(u64 word);
// The registered image at the word and its length; null when none.
const std::uint8_t* static_symbol(u64 word, std::size_t* len);
// Forgets every registered image (tests).
void static_symbols_reset();

// The built-in logo in the sizes 16, 24, 32, 48 and 64.
u64 logo_size(u64 px);
// 0xAARRGGBB (straight alpha) at row y, column x; 0 outside or for another size.
u64 logo_pixel(u64 s, u64 x, u64 y);

} // namespace icon
