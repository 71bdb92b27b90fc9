// The kernel's font service and the glyph record it writes, which an
// installed glyph renderer of the window library writes in the same form.
//
// SYS_FONT_GLYPH (font, size in pixels, code point, buffer, capacity)
// writes a KernelGlyph header and width x height coverage bytes (0..255)
// row by row behind it, and answers the bytes written or an error.
// SYS_FONT_KERN (font, size, left code point, right code point, 0) answers
// the pair's kerning in 26.6 pixels.
//
//   alignas(8) std::uint8_t buf[kabi::GLYPH_HEADER + 64 * 64];
//   std::int64_t n = kcall::call(kabi::SYS_FONT_GLYPH, kabi::FONT_UI, 15, 'a', kcall::ptr(buf), sizeof buf);
#pragma once
#include <cstddef>
#include <cstdint>

namespace kabi {

struct KernelGlyph {
    std::uint64_t width, height; // at most GLYPH_MAX_SIDE each
    std::int64_t left, top;      // from the pen and the baseline (up), pixels
    std::int64_t advance;        // 26.6 pixels
    std::uint64_t bytes;         // width * height coverage bytes follow
};
static_assert(sizeof(KernelGlyph) == 48);
static_assert(offsetof(KernelGlyph, left) == 16);
static_assert(offsetof(KernelGlyph, advance) == 32);
static_assert(offsetof(KernelGlyph, bytes) == 40);

inline constexpr std::uint64_t GLYPH_HEADER = sizeof(KernelGlyph);
inline constexpr std::uint64_t GLYPH_MAX_SIDE = 256;

// Faces: /lib/sans.ttf, /lib/mono.ttf and the icon font /lib/icons.ttf.
inline constexpr std::uint64_t FONT_UI = 0, FONT_MONO = 1, FONT_ICON = 2, FONT_COUNT = 3;
// The icon face answers the system's symbols in the private-use area, and
// only those.
inline constexpr std::uint64_t ICON_FIRST = 0xE000, ICON_LAST = 0xF8FF;

} // namespace kabi
