#include "zel/ttf.h"

// No face is parsed yet: every query gives its no-face answer.
namespace ttf {

bool face_is_loaded(const FontFace*) { return false; }
FontFace* face_self(FontFace* face) { return face; }
double units_per_em(const FontFace*) { return 1000.0; }
GlyphId glyph_index(FontFace*, std::uint32_t) { return 0; }

bool render_glyph(FontFace*, GlyphId, raster::Raster*, std::uint8_t*, std::uint64_t,
                  std::uint32_t, double, double, double, double, double, double, double, double,
                  double) {
    return false;
}

double advance_px(FontFace*, std::uint32_t, double size) { return size; }
double kern_px(FontFace*, std::uint32_t, std::uint32_t, double) { return 0.0; }

} // namespace ttf
