// Element drawing under a transform: the labels of transformed elements,
// their glyph outlines put through the stack's top matrix, and hit tests
// of element boxes through it. The shapes, pixmaps and the stack itself
// are the drawing core's (zel/draw/xform.h).
//
//     xform::XformStack s;
//     xform::stack_new(&s);
//     xform::rotate_about(&s, 30.0, cx, cy);
//     xform::draw_text(p, &s, 0xFFFFFF, "OK", 2, xform::align_centre, x, base, w, 14);
//     bool hit = xform::hit_rect(&s, element, px, py);
#pragma once
#include <cstdint>

#include "zel/draw/raster.h"
#include "zel/draw/xform.h"

namespace element {
struct Element;
}
namespace painter {
struct Painter;
}
namespace ttf {
struct FontFace;
}

namespace xform {

// Alignments of draw_text within its width.
enum TextAlign : std::uint32_t { align_left = 0, align_centre = 1, align_right = 2 };
// Text of len bytes in the painter's face at a pixel size, aligned within
// max_width. Returns the local x where the drawn
// text ends, or x when nothing was measured.
double draw_text(painter::Painter* p, const XformStack* s, std::uint32_t colour, const char* text,
                 std::uint64_t len, std::uint32_t align, double x, double baseline, double max_width,
                 double size);

// The context of hit_callback: a stack and one element (null: any element).
struct XformHitContext {
    const XformStack* stack;
    const element::Element* element;
};
// point_in_rect over an element's box; a disabled element is never hit.
bool hit_rect(const XformStack* s, const element::Element* e, double px, double py);
// The body of a hit-test closure: the transformed test for the context's
// element, element::contains for every other element or without a context.
bool hit_callback(const XformHitContext* ctx, const element::Element* e, double px, double py);

// The font services transformed text draws through. They default to the
// font engine and the plain text measures; a program (or a test) may put in
// its own face. Null members keep the default.
struct FontOps {
    bool (*face_is_loaded)(const ttf::FontFace* face);
    double (*units_per_em)(const ttf::FontFace* face);
    std::uint32_t (*glyph_index)(ttf::FontFace* face, std::uint32_t cp);
    bool (*render_glyph)(ttf::FontFace* face, std::uint32_t glyph, raster::Raster* r, std::uint8_t* scratch,
                         std::uint64_t scratch_bytes, std::uint32_t depth, double ox, double oy, double scale,
                         double xx, double yx, double xy, double yy, double dx, double dy);
    double (*advance_px)(ttf::FontFace* face, std::uint32_t cp, double size);
    double (*kern_px)(ttf::FontFace* face, std::uint32_t cp, std::uint32_t next, double size);
    std::uint64_t (*plain_index_at)(painter::Painter* p, const char* s, std::uint64_t len, double size,
                                    double x);
    double (*plain_width)(painter::Painter* p, const char* s, std::uint64_t len, double size);
    double (*plain_ascent)(painter::Painter* p, double size);
    double (*plain_descent)(painter::Painter* p, double size);
};
// Null restores every default.
void set_font_ops(const FontOps* ops);

} // namespace xform
