// Drawing under an affine transform: a stack of matrices whose top maps
// local coordinates to canvas pixels, shapes mapped point by point into a
// private coverage raster, pixmaps drawn by mapping each canvas pixel back
// into the image, and hit tests of canvas points against transformed
// rectangles. Text and elements under a transform are the scene's
// (zel/scene/xform_element.h).
//
//     xform::XformStack s;
//     xform::stack_new(&s);                           // identity on top
//     xform::rotate_about(&s, 30.0, cx, cy);
//     xform::fill_round_rect(p, &s, 0x3366CC, x, y, w, h, 6);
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

// Left and top edges inside, right and bottom outside; false without an inverse.
bool point_in_rect(const XformStack* s, double x, double y, double w, double h, double px, double py);

// The box is the shape's bounding box in canvas pixels, cut to the canvas
// plus one pixel on every side; non-finite bounds give no mask.
void mask_begin(MaskRaster* out, const painter::Painter* p, double min_x, double min_y, double max_x,
                double max_y);
// mask_begin over the box of the local rectangle mapped by m; no mask when
// a mapped corner is not finite.
void mask_begin_rect(MaskRaster* out, const painter::Painter* p, const geom::Affine* m, double x, double y,
                     double w, double h);
void mask_free(MaskRaster* m);
// Finishes the mask, fills what it covers in colour and frees it.
void mask_fill(painter::Painter* p, MaskRaster* m, std::uint32_t colour);
void add_line(raster::Raster* r, const geom::Affine* m, double x0, double y0, double x1, double y1);
void add_cubic(raster::Raster* r, const geom::Affine* m, double x0, double y0, double x1, double y1,
               double x2, double y2, double x3, double y3);
std::uint32_t sample_pixmap(const image::Pixmap* pm, double u, double v);
// The painter's lenient UTF-8 step (utf8::decode_lenient).
std::uint32_t utf8_decode(const char* text, std::uint64_t len, std::uint64_t index, std::uint64_t* count);
double min(double a, double b);
double max(double a, double b);

} // namespace xform
