// The painter: a canvas plus its own rasteriser and accumulation buffer, the
// current font face and the scratch that text shaping needs. All vector
// drawing of the toolkit goes through it. Colours are 0xAARRGGBB with
// straight alpha; an alpha byte of 0 draws opaque, so plain 0xRRGGBB works.
//
//     painter::Painter p;
//     painter::clear_record(&p);
//     if (!painter::init(&p, &canvas, max_w, max_h)) return;  // largest shape box
//     painter::fill_round_rect(&p, 0x202020, 10, 10, 120, 32, 6);
//     painter::stroke_round_rect(&p, 0x0067C0, 10, 10, 120, 32, 6, 1.5);
#pragma once
#include <cstdint>

#include "zel/draw/canvas.h"
#include "zel/draw/raster.h"

namespace ttf {
struct FontFace;
}
namespace shape {
struct Shaping;
}

namespace painter {

// The glyph outline work buffer: 12 bytes a point, so room for glyphs of
// about 5,000 points.
inline constexpr std::uint64_t GLYPH_SCRATCH_BYTES = 0x10000;
// Alternative font faces by slot number; slot 0 is unused (the current face).
inline constexpr std::uint64_t FONT_SLOTS = 4;

struct Painter {
    canvas::Canvas* target;      // not owned; swap_canvas redirects drawing
    raster::Raster shape_raster; // over accum
    double* accum;               // owned
    std::uint64_t accum_bytes;   // (max_w + 2) * max_h * 8
    std::uint8_t* glyph_scratch; // GLYPH_SCRATCH_BYTES, owned
    ttf::FontFace* font;         // not owned
    std::uint64_t max_w, max_h;  // largest shape box
    std::uint64_t ok;
    ttf::FontFace* font_slots[FONT_SLOTS]; // slots 1..3 readable
    // The text engine's shaping scratch, made and filled by it on the first
    // shaped text (shape::shaping); null until then.
    shape::Shaping* shaping;
};

Painter* clear_record(Painter* p);
// Allocates the accumulation buffer for shapes up to max_w x max_h and the
// glyph scratch; false when either cannot be had (or the size overflows).
bool init(Painter* p, canvas::Canvas* c, std::uint64_t max_w, std::uint64_t max_h);
// Raises the largest shape box to at least max_w x max_h (a new
// accumulation buffer; nothing else changes). False, with the old limits
// kept, when the buffer cannot be had.
bool grow(Painter* p, std::uint64_t max_w, std::uint64_t max_h);
bool is_ok(const Painter* p);
canvas::Canvas* canvas(const Painter* p);
ttf::FontFace* font(const Painter* p);
canvas::Canvas* swap_canvas(Painter* p, canvas::Canvas* c);
void set_font(Painter* p, ttf::FontFace* face);
ttf::FontFace* font_slot(const Painter* p, std::uint64_t n);

void fill_rect(Painter* p, std::uint32_t colour, double x, double y, double w, double h);
void fill_round_rect(Painter* p, std::uint32_t colour, double x, double y, double w, double h, double radius);
// The stroke lies inside the outline.
void stroke_round_rect(Painter* p, std::uint32_t colour, double x, double y, double w, double h,
                       double radius, double stroke);
// Colour a at the corner where (dx, dy) starts, b at the opposite one.
void fill_round_rect_gradient(Painter* p, std::uint32_t a, std::uint32_t b, double x, double y, double w,
                              double h, double radius, double dx, double dy);
// An elliptical spot at (cx, cy) with radii rx, ry inside the rounded rectangle.
void glow(Painter* p, std::uint32_t colour, double x, double y, double w, double h, double radius, double cx,
          double cy, double rx, double ry);
void fill_raster(Painter* p, const raster::Raster* r, std::int64_t dx, std::int64_t dy, std::uint32_t colour);

void add_round_rect(raster::Raster* r, double x, double y, double w, double h, double radius);
void add_round_rect_reversed(raster::Raster* r, double x, double y, double w, double h, double radius);
bool begin_shape(Painter* p, double* ox, double* oy, double x, double y, double w, double h, double margin);
bool begin_shape_ex(Painter* p, double* ox, double* oy, bool clip_test, double x, double y, double w,
                    double h, double margin);
// The raster box begin_shape_ex starts (origin and size) without starting
// it; false when it would refuse the shape.
bool shape_box(const Painter* p, double* ox, double* oy, std::uint64_t* bw, std::uint64_t* bh, bool clip_test,
               double x, double y, double w, double h, double margin);
// Cuts the rows y0..y1 to the current clip; false when the clip misses the
// columns x0..x1 or no row is left.
bool clip_rows(const canvas::Canvas* c, double* y0, double* y1, double x0, double x1);
// Raster rows a..b-1 lying wholly in the straight middle (a = b = 0: none).
void round_rect_band(std::uint64_t* a, std::uint64_t* b, double x, double y, double w, double h,
                     double radius, double oy);
void gradient_rect(canvas::Canvas* c, std::uint32_t a, std::uint32_t b, double x, double y, double w,
                   double h, double dx, double dy);
void glow_rect(canvas::Canvas* c, std::uint32_t colour, double x, double y, double w, double h, double cx,
               double cy, double rx, double ry);
bool pixel_bounds(const canvas::Canvas* c, std::int64_t* x0, std::int64_t* y0, std::int64_t* x1,
                  std::int64_t* y1, double x, double y, double w, double h);
std::uint32_t colour_lerp(std::uint32_t a, std::uint32_t b, double t);
std::uint32_t default_alpha(std::uint32_t colour);
// Lenient UTF-8 (utf8::decode_lenient): never fails; *n gets the bytes used
// (at least 1).
std::uint32_t utf8_decode(const std::uint8_t* bytes, std::uint64_t len, std::uint64_t pos, std::uint64_t* n);
std::uint32_t text_byte(const std::uint8_t* bytes, std::uint64_t i);
double kappa();
double clamp_unit(double v);
double sqrt24(double x);

} // namespace painter
