// Host stand-in: the kernel's font service (SYS_FONT_GLYPH, SYS_FONT_KERN).
//
// SYS_FONT_GLYPH (font, size, code point, buffer, capacity) writes a glyph
// record into the buffer: a KernelGlyph header (width, height, left, top,
// advance in 26.6 pixels, coverage byte count; abi/glyph.h), then width x
// height coverage bytes row by row. It answers the bytes written, or an
// error: E_INVAL for a bad font, size or code point, E_NOENT when the face
// has no glyph for it (or its file is missing), E_FAULT for no buffer,
// E_TOOBIG when the record does not fit the capacity. SYS_FONT_KERN (font,
// size, left, right) answers the pair's kerning in 26.6 pixels.
//
// Fonts: 0 /lib/sans.ttf, 1 /lib/mono.ttf, 2 /lib/icons.ttf under the
// machine's root (host::root), rendered with FreeType. The icon font is the
// system's own (tools/make_icon_font.py): its code points are the status
// symbols themselves (U+E000 network, U+E010 volume, U+E020 battery ...).
//
// Synthetic mode (the only one without FreeType; scenario "fonts synthetic")
// draws boxes whose sizes follow the pixel size, for tests that must not
// depend on a font file:
//   fonts 0 and 1: every code point outside U+E000..U+F8FF; a blank (32)
//     is empty; others are w = max(1, size / 2) by h = max(1, size * 3 / 4),
//     left 1, top h. Advance: font 0 (w + 2) * 64, font 1 size * 40.
//   font 2: only U+E000..U+F8FF, size by size, left 0, top size, advance
//     size * 64.
//   Coverage 255, except a frame of 32 around every box of sides >= 3.
//   Kerning: font 0 and 1, "AV" and "VA" -size * 4, "To" -size * 2.
#pragma once
#include <cstdint>

namespace host::fontsvc {

// Registers the two calls and the scenario's "fonts" keyword.
bool install();

inline constexpr std::uint32_t SYNTH_FRAME = 32;

// The glyph call itself, for the stand-in's own text (the window server's
// title bars): the same record and answers as SYS_FONT_GLYPH.
std::int64_t glyph(std::uint64_t font, std::uint64_t size, std::uint64_t cp, std::uint8_t* buf,
                   std::uint64_t cap);

void set_synthetic(bool on);
bool synthetic();
// FreeType was built in.
bool real_available();

} // namespace host::fontsvc
