// Font set-up: the system's font files loaded into eight fixed slots, the
// six text styles mapped onto them, style faces (copies of a slot's face
// linked to the symbol and emoji fallback faces) for the toolkit, and the
// glyph renderer that the window library's glyph cache draws with.
//
//     if (glyph::install()) ...                 // fonts set up, wlib draws with them
//     painter::set_font(&p, glyph::font_for_style(glyph::STYLE_SANS));
//
// Everything here is process-wide, set up once and never released; faces
// live in fixed storage whose addresses never change, so caches may key on
// them. Missing fonts are not reported one by one: a style without a face
// makes render and kern_pair answer 0 and font_for_style answer null, and the
// callers fall back (the window library to the kernel's glyphs).
#pragma once
#include <cstdint>

#include "zel/text/ttf.h"

namespace glyph {

// Font slots.
inline constexpr std::int64_t SLOT_SANS = 0, SLOT_MONO = 1, SLOT_ICONS = 2, SLOT_BOLD = 3, SLOT_SERIF = 4,
                              SLOT_SERIF_BOLD = 5, SLOT_SYMBOLS = 6, SLOT_EMOJI = 7;
inline constexpr std::uint64_t SLOT_COUNT = 8;
// Text styles; the window library's font numbers 0..2 are styles 0..2.
inline constexpr std::uint64_t STYLE_SANS = 0, STYLE_MONO = 1, STYLE_ICONS = 2, STYLE_BOLD = 3,
                               STYLE_SERIF = 4, STYLE_SERIF_BOLD = 5;
inline constexpr std::uint64_t STYLE_COUNT = 6;
inline constexpr std::int64_t NO_SLOT = -1;

// Font files larger than this are refused.
inline constexpr std::uint64_t MAX_FONT_BYTES = 4u << 20;
// Pixel sizes the renderer draws; larger glyphs come from the kernel.
inline constexpr std::uint64_t MAX_RENDER_SIZE = 200;
inline constexpr std::uint64_t MAX_GLYPH_SIDE = 256;
// The rendered glyph's header: six 64-bit words (as the kernel's KernelGlyph).
inline constexpr std::uint64_t GLYPH_HEADER_BYTES = 48;
// Buffers of the one glyph raster and of outline decoding.
inline constexpr std::uint64_t RASTER_BYTES = 64u << 10;
inline constexpr std::uint64_t OUTLINE_WORK_BYTES = 16u << 10;
// Fallback glyph ids name the face in their top byte.
inline constexpr ttf::GlyphId FALLBACK_SYMBOLS = 0x1000000, FALLBACK_EMOJI = 0x2000000;

// Sets the fonts up and installs render and kern_pair as the window
// library's glyph renderer (which empties its glyph cache); false when set-up
// failed (the library keeps the kernel's glyphs). Calling it again
// re-installs the renderer.
bool install();
// The once-only set-up; later calls answer its first result at once.
bool setup();
// The style face, built on first request; null for a style above 5, a failed
// set-up or a style without a slot.
ttf::FontFace* font_for_style(std::uint64_t style);

// Writes one glyph (header of width, height, left, top, advance in 26.6,
// coverage byte count; then the coverage rows) into buf; the bytes written,
// or 0 when the glyph cannot be given. Matches wlib's GlyphRenderFn.
std::uint64_t render(std::uint64_t style, std::uint64_t size, std::uint32_t cp, std::uint8_t* buf,
                     std::uint64_t cap, void* closure);
// Kerning of the pair in 26.6 pixels, 0 when either code point lacks a glyph
// in the style's own face. Matches wlib's GlyphKernFn.
std::int64_t kern_pair(std::uint64_t style, std::uint64_t size, std::uint32_t left, std::uint32_t right,
                       void* closure);
// The style faces' fallback: the glyph of cp in the symbols face (top byte
// 1) or the emoji face (top byte 2) when that face has the asker's units
// per em; else 0.
ttf::GlyphId fallback_glyph(std::uint32_t cp, std::uint32_t upem, const ttf::FallbackGlyphFn* self);

// Helpers.
bool load_slot(std::int64_t slot, const char* path);
// first when loaded, else second when loaded, else NO_SLOT.
std::int64_t pick_slot(std::int64_t first, std::int64_t second);
void load_fallback_fonts();
// SLOT_SYMBOLS or SLOT_EMOJI when that face maps cp and the style may fall
// back (not icons, cp in 160..0x10FFFF); else NO_SLOT.
std::int64_t fallback_slot(std::uint64_t style, std::uint32_t cp);
// Unicode's default-ignorable code points: drawn as nothing.
bool is_zero_width(std::uint32_t cp);
// Unicode's white space: blank characters, which show no ink.
bool is_blank(std::uint32_t cp);
std::int64_t style_slot(std::uint64_t style);
// The slot's face; null outside 0..7. Its loaded flag says whether it opened.
ttf::FontFace* slot_face(std::int64_t slot);
bool slot_loaded(std::int64_t slot);
// (size << 16) / units per em, 0 when units per em is 0.
std::uint64_t scale_16_16(const ttf::FontFace* face, std::uint64_t size);
// (a * b) >> 10, an arithmetic shift.
std::int64_t mul_shr10(std::int64_t a, std::int64_t b);
std::int64_t floor_int(double v);
std::int64_t ceil_int(double v);

// For tests: forgets set-up, slots and style faces and unmaps the font
// images, so that the next call sets up again from the current root.
void reset();

} // namespace glyph
