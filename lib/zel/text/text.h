// Text measuring and painting with the painter's current face. Without a
// loaded face, measures follow the documented fallbacks.
//
//     double w = text::plain_width(p, "Save", 4, 14);
//     std::uint64_t at = text::plain_index_at(p, "Save", 4, 14, click_x);
//     double top = baseline - text::plain_ascent(p, 14);
#pragma once
#include <cstdint>

namespace painter {
struct Painter;
}

namespace text {

// Gamma and contrast of glyph painting; 0 turns the correction off.
void set_gamma(double gamma, double contrast);
double gamma();
double contrast();
// Byte index of the first character whose right edge lies beyond x; the
// length when all fits or no face is loaded.
std::uint64_t plain_index_at(painter::Painter* p, const char* s, std::uint64_t len, double size,
                             double x);
double plain_width(painter::Painter* p, const char* s, std::uint64_t len, double size);
// 0.8 * size without a face.
double plain_ascent(painter::Painter* p, double size);
// 0.2 * size without a face (positive, below the baseline).
double plain_descent(painter::Painter* p, double size);

} // namespace text
