// TrueType/OpenType faces. Until the font engine parses faces, no face is
// ever loaded and every query answers its documented no-face value.
#pragma once
#include <cstdint>

namespace raster {
struct Raster;
}

namespace ttf {

struct FontFace;
// A glyph reference; the top byte names the face (0 own, 1-2 fallbacks).
using GlyphId = std::uint32_t;

bool face_is_loaded(const FontFace* face);
FontFace* face_self(FontFace* face);
// unitsPerEm; 1000 when the face is not loaded.
double units_per_em(const FontFace* face);
// 0 when no glyph is found.
GlyphId glyph_index(FontFace* face, std::uint32_t cp);
// Adds the glyph's outline to the raster, point (gx, gy) placed at
// (ox + (gx*xx + gy*xy + dx) * scale, oy - (gx*yx + gy*yy + dy) * scale).
// Returns false when nothing was added.
bool render_glyph(FontFace* face, GlyphId id, raster::Raster* r, std::uint8_t* scratch,
                  std::uint64_t scratch_bytes, std::uint32_t depth, double ox, double oy,
                  double scale, double xx, double yx, double xy, double yy, double dx, double dy);
// Advance in pixels; the size itself when the face is not loaded.
double advance_px(FontFace* face, std::uint32_t cp, double size);
// Kerning in pixels; 0 when not loaded or no kerning.
double kern_px(FontFace* face, std::uint32_t cp, std::uint32_t next, double size);

} // namespace ttf
