#include "zel/text/text.h"

#include "zel/draw/painter.h"
#include "zel/text/ttf.h"

namespace text {

namespace {
double g_gamma = 0.0;
double g_contrast = 0.0;
bool g_gamma_stale = true;  // the glyph painter rebuilds its table when set
} // namespace

void set_gamma(double gamma, double contrast) {
    g_gamma = gamma;
    g_contrast = contrast;
    g_gamma_stale = true;
}

double gamma() { return g_gamma; }
double contrast() { return g_contrast; }

double plain_width(painter::Painter* p, const char* s, std::uint64_t len, double size) {
    ttf::FontFace* face = p ? painter::font(p) : nullptr;
    const auto* b = reinterpret_cast<const std::uint8_t*>(s);
    double w = 0.0;
    for (std::uint64_t i = 0; i < len;) {
        std::uint64_t n = 1;
        std::uint32_t cp = painter::utf8_decode(b, len, i, &n);
        w += ttf::advance_px(face, cp, size);
        i += n;
    }
    return w;
}

std::uint64_t plain_index_at(painter::Painter* p, const char* s, std::uint64_t len, double size,
                             double x) {
    ttf::FontFace* face = p ? painter::font(p) : nullptr;
    if (!ttf::face_is_loaded(face)) return len;
    const auto* b = reinterpret_cast<const std::uint8_t*>(s);
    double right = 0.0;
    for (std::uint64_t i = 0; i < len;) {
        std::uint64_t n = 1;
        std::uint32_t cp = painter::utf8_decode(b, len, i, &n);
        right += ttf::advance_px(face, cp, size);
        if (right > x) return i;
        i += n;
    }
    return len;
}

double plain_ascent(painter::Painter*, double size) { return ttf::DEFAULT_ASCENT * size; }
double plain_descent(painter::Painter*, double size) { return ttf::DEFAULT_DESCENT * size; }

} // namespace text
