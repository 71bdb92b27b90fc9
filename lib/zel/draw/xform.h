// Drawing under an affine transform: a stack of matrices whose top maps
// local coordinates to canvas pixels, shapes mapped point by point into a
// private coverage raster, pixmaps drawn by mapping each canvas pixel back
// into the image, text whose glyph outlines go through the matrix, and hit
// tests of canvas points against transformed rectangles.
//
//     xform::XformStack s;
//     xform::stack_new(&s);                           // identity on top
//     xform::rotate_about(&s, 30.0, cx, cy);
//     xform::fill_round_rect(p, &s, 0x3366CC, x, y, w, h, 6);
//     xform::draw_text(p, &s, 0xFFFFFF, "OK", 2, xform::align_centre, x, base, w, 14);
//     bool hit = xform::point_in_rect(&s, x, y, w, h, px, py);
#pragma once
#include <cstdint>

#include "zel/draw/geom.h"
#include "zel/draw/raster.h"

namespace painter {
struct Painter;
}
namespace image {
struct Pixmap;
}
namespace ttf {
struct FontFace;
}

namespace element {
struct Element;
}

namespace xform {

inline constexpr std::int64_t STACK_DEPTH = 16;

struct XformStack {
    geom::Affine entries[STACK_DEPTH];
    std::int64_t depth; // the top is entries[depth - 1]
};

// A raster that owns its accumulation buffer, for one drawing call.
struct MaskRaster {
    raster::Raster raster;
    double* buffer;
    std::uint64_t bytes;
    std::int64_t origin_x, origin_y;
    std::uint8_t ok;
};

XformStack* stack_new(XformStack* out);
geom::Affine* top(geom::Affine* out, const XformStack* s);
// top = top * m: m applies first to local coordinates.
void multiply(XformStack* s, const geom::Affine* m);
void translate(XformStack* s, double dx, double dy);
void scale_about(XformStack* s, double sx, double sy, double px, double py);
void rotate(XformStack* s, double degrees);
void rotate_about(XformStack* s, double degrees, double px, double py);

// Four points in canvas pixels; either orientation fills.
void fill_quad(painter::Painter* p, std::uint32_t colour, double x0, double y0, double x1, double y1,
               double x2, double y2, double x3, double y3);
void fill_round_rect(painter::Painter* p, const XformStack* s, std::uint32_t colour, double x, double y,
                     double w, double h, double radius);
void draw_pixmap(painter::Painter* p, const XformStack* s, const image::Pixmap* pm, double x, double y,
                 double w, double h, double opacity);
// The pixmap stretched over the local rectangle, its alpha times opacity;
// edges smoothed over one canvas pixel at any angle.
void draw_pixmap_tinted(painter::Painter* p, const XformStack* s, const image::Pixmap* pm, std::uint32_t tint,
                        double x, double y, double w, double h, double opacity);
// Alignments of draw_text within its width.
enum TextAlign : std::uint32_t { align_left = 0, align_centre = 1, align_right = 2 };
// Text of len bytes in the painter's face at a pixel size, aligned within
// max_width. Returns the local x where the drawn
// text ends, or x when nothing was measured.
double draw_text(painter::Painter* p, const XformStack* s, std::uint32_t colour, const char* text,
                 std::uint64_t len, std::uint32_t align, double x, double baseline, double max_width,
                 double size);

// Left and top edges inside, right and bottom outside; false without an inverse.
bool point_in_rect(const XformStack* s, double x, double y, double w, double h, double px, double py);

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

// The box is the shape's bounding box in canvas pixels, cut to the canvas
// plus one pixel on every side; non-finite bounds give no mask.
void mask_begin(MaskRaster* out, const painter::Painter* p, double min_x, double min_y, double max_x,
                double max_y);
void mask_free(MaskRaster* m);
void add_line(raster::Raster* r, const geom::Affine* m, double x0, double y0, double x1, double y1);
void add_cubic(raster::Raster* r, const geom::Affine* m, double x0, double y0, double x1, double y1,
               double x2, double y2, double x3, double y3);
std::uint32_t sample_pixmap(const image::Pixmap* pm, double u, double v);
// The painter's lenient UTF-8 step (utf8::decode_lenient).
std::uint32_t utf8_decode(const char* text, std::uint64_t len, std::uint64_t index, std::uint64_t* count);
double min(double a, double b);
double max(double a, double b);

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
