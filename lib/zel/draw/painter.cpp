/*
 * Draws rectangles, rounded rectangles, strokes, gradients and glows onto the painter's target
 * canvas. A drawing call first drops empty or NaN sizes and settles the colour's alpha, then hands
 * the shape to the GPU renderer if the canvas has one. Otherwise begin_shape cuts a pixel box out
 * of the canvas, an outline goes into the raster at that origin, the raster is finished, and its
 * coverage is blended or plotted. These shapes share one raster and its accumulation buffer, so a
 * shape must be composited before the next one begins. init has to succeed before anything is
 * drawn, and grow replaces the shared buffer.
 */
#include "zel/draw/painter.h"

#include <cstring>

#include "runtime/rt.h"
#include "sys/utf8.h"
#include "zel/draw/geom.h"
#include "zel/draw/gpu.h"
#include "zel/draw/palette.h"
#include "zel/draw/raster_band.h"

namespace painter {

namespace {

using geom::KAPPA;

// Shapes take a raster box one pixel wider on every side: an edge that is
// not on a whole pixel covers part of the pixel beyond.
constexpr double EDGE_MARGIN = 1.0;
// The straight band of a rounded rectangle is only worked out for edges
// within this many rows of the raster's origin; no raster is that tall.
constexpr double BAND_LIMIT = 1e9;
// Newton steps of sqrt24 (hence its name), starting from max(x, 1).
constexpr int SQRT_STEPS = 24;

// Limits the radius to half the shorter side so that the arcs at two neighbouring corners cannot
// overlap. A 40 x 10 box with radius 8 gets 5; a negative radius gets 0.
double rho_of(double r, double w, double h) {
    double half = (w < h ? w : h) / 2.0;
    double v = r < half ? r : half;
    return v > 0.0 ? v : 0.0; // NaN radius counts as 0
}

// Adding 0.5 before truncating rounds to the nearest byte: from 0 to 255 at t = 0.5 gives 127.5 +
// 0.5 = 128. The range is tested before the cast because converting an out-of-range double to an
// unsigned integer is undefined; NaN fails the first test and gives 0.
std::uint32_t lerp_byte(double ca, double cb, double t) {
    double v = ca + (cb - ca) * t + 0.5;
    if (!(v >= 0.0)) return 0;
    if (v >= 255.0) return 255;
    return std::uint32_t(v);
}

// Gradient parameter set-up shared by the rounded and the plain form.
struct Ramp {
    // The corner where the gradient starts, and the length of the box measured along the
    // direction. ramp keeps span above zero because ramp_colour divides by it.
    double span, ox0, oy0;
};
// Picks the start corner so that t runs from 0 there to 1 at the opposite corner, whatever the
// signs of dx and dy. With x = 10, w = 100 and direction (-1, 0) the start is 110, and px = 60
// gives (60 - 110) * -1 / 100 = 0.5. The direction need not have unit length, since its scale
// cancels in the division.
Ramp ramp(double x, double y, double w, double h, double dx, double dy) {
    Ramp r;
    r.span = w * (dx < 0 ? -dx : dx) + h * (dy < 0 ? -dy : dy);
    // A direction of (0, 0) would divide zero by zero; with a span of 1, t stays 0 and the whole
    // shape takes the first colour.
    if (!(r.span > 0.0)) r.span = 1.0;
    r.ox0 = dx < 0 ? x + w : x;
    r.oy0 = dy < 0 ? y + h : y;
    return r;
}

// px is multiplied by dx, so callers may pass 0 for it when dx is 0. The clamp holds pixel centres
// that fall just outside the box at the end colours.
std::uint32_t ramp_colour(const Ramp& g, std::uint32_t a, std::uint32_t b, double px, double py, double dx,
                          double dy) {
    double t = clamp_unit(((px - g.ox0) * dx + (py - g.oy0) * dy) / g.span);
    return colour_lerp(a, b, t);
}

} // namespace

// Frees nothing: on a painter that still holds its buffers, this would lose the only pointers to
// them. Use it on a fresh record before init, which leaves the font and the font slots alone.
Painter* clear_record(Painter* p) {
    std::memset(p, 0, sizeof *p);
    p->target = nullptr;
    raster::clear_record(&p->shape_raster);
    p->accum = nullptr;
    p->glyph_scratch = nullptr;
    p->font = nullptr;
    for (auto& f : p->font_slots)
        f = nullptr;
    p->shaping = nullptr;
    return p;
}

// Sets ok only once both buffers exist, so the drawing calls do nothing on a painter whose init
// failed. The canvas is stored as a pointer and may be null, in which case drawing is skipped too.
bool init(Painter* p, canvas::Canvas* c, std::uint64_t max_w, std::uint64_t max_h) {
    p->target = c;
    p->max_w = max_w;
    p->max_h = max_h;
    p->ok = 0;
    std::uint64_t bytes = raster::bytes_needed(max_w, max_h);
    if (bytes == UINT64_MAX) return false; // size overflow: refuse cleanly
    p->accum = static_cast<double*>(rt::mem_alloc(bytes));
    if (!p->accum) return false;
    // Kept because rt::mem_free is given the size along with the pointer.
    p->accum_bytes = bytes;
    raster::init(&p->shape_raster, p->accum, bytes);
    p->glyph_scratch = static_cast<std::uint8_t*>(rt::mem_alloc(GLYPH_SCRATCH_BYTES));
    if (!p->glyph_scratch) {
        // A failed init holds nothing: the caller has no painter to free.
        rt::mem_free(p->accum, bytes);
        // Without this a later grow would see a non-null buffer and free it a second time.
        p->accum = nullptr;
        p->accum_bytes = 0;
        raster::clear_record(&p->shape_raster);
        return false;
    }
    p->ok = 1;
    return true;
}

// Limits only go up, each side on its own: a painter at 800 x 600 asked for 1000 x 400 ends at
// 1000 x 600. The new buffer is obtained before the old one is freed, so a failure leaves the
// painter as it was. Coverage in the old buffer is not carried over, so do not call this between
// beginning a shape and compositing it.
bool grow(Painter* p, std::uint64_t max_w, std::uint64_t max_h) {
    if (max_w < p->max_w) max_w = p->max_w;
    if (max_h < p->max_h) max_h = p->max_h;
    // The buffer is tested as well as the limits, because a failed init records the limits without
    // having a buffer.
    if (p->accum && max_w == p->max_w && max_h == p->max_h) return true;
    std::uint64_t bytes = raster::bytes_needed(max_w, max_h);
    if (bytes == UINT64_MAX) return false;
    auto* accum = static_cast<double*>(rt::mem_alloc(bytes));
    if (!accum) return false;
    if (p->accum) rt::mem_free(p->accum, p->accum_bytes);
    p->accum = accum;
    p->accum_bytes = bytes;
    raster::init(&p->shape_raster, accum, bytes);
    p->max_w = max_w;
    p->max_h = max_h;
    return true;
}

bool is_ok(const Painter* p) {
    return p->ok != 0;
}
canvas::Canvas* canvas(const Painter* p) {
    return p->target;
}
ttf::FontFace* font(const Painter* p) {
    return p->font;
}

// Returns the previous canvas so that the caller can put it back. The raster limits do not change,
// so a larger canvas may need grow first, or shape_box will refuse its large shapes.
canvas::Canvas* swap_canvas(Painter* p, canvas::Canvas* c) {
    canvas::Canvas* old = p->target;
    p->target = c;
    return old;
}

void set_font(Painter* p, ttf::FontFace* face) {
    p->font = face;
}

// Slot 0 is never handed out; it and numbers past the end give null.
ttf::FontFace* font_slot(const Painter* p, std::uint64_t n) {
    return n >= 1 && n < FONT_SLOTS ? p->font_slots[n] : nullptr;
}

// Lets callers write a plain 0xRRGGBB colour. As a result, an alpha of 0 cannot be used to ask for
// an invisible fill.
std::uint32_t default_alpha(std::uint32_t colour) {
    return (colour >> 24) == 0 ? palette::opaque(colour) : colour;
}

// The size tests are written as "not greater" so that NaN is refused too. No raster is involved,
// so the painter's size limits do not apply here.
void fill_rect(Painter* p, std::uint32_t colour, double x, double y, double w, double h) {
    if (!p->ok || !p->target || !(w > 0.0) || !(h > 0.0)) return;
    colour = default_alpha(colour);
    if (gpu::GpuRenderer* g = gpu::of_canvas(p->target)) {
        gpu::fill_rect(g, colour, x, y, x + w, y + h);
        return;
    }
    canvas::fill_rect(p->target, colour, x, y, x + w, y + h);
}

bool clip_rows(const canvas::Canvas* c, double* y0, double* y1, double x0, double x1) {
    if (canvas::clip_x0(c) >= x1 || x0 >= canvas::clip_x1(c)) return false;
    double cy0 = geom::floor(canvas::clip_y0(c));
    double cy1 = geom::ceil(canvas::clip_y1(c));
    if (cy0 > *y0) *y0 = cy0;
    if (cy1 < *y1) *y1 = cy1;
    return *y1 > *y0;
}

// With clip_test false, rows outside the canvas clip stay in the box. The raster is not touched
// unless shape_box accepts the shape.
bool begin_shape_ex(Painter* p, double* ox, double* oy, bool clip_test, double x, double y, double w,
                    double h, double m) {
    std::uint64_t bw = 0, bh = 0;
    if (!shape_box(p, ox, oy, &bw, &bh, clip_test, x, y, w, h, m)) return false;
    return raster::begin(&p->shape_raster, bw, bh, *ox, *oy);
}

// Clamps the shape plus its margin m to the canvas and turns it into a whole-pixel origin and
// size. With x = 10.3, w = 5 and m = 1 on a wide canvas, x0 = 9 and x1 = 16.3, so the width is 7 +
// 1 = 8, columns 9 to 16. The outputs are written only on success.
bool shape_box(const Painter* p, double* ox, double* oy, std::uint64_t* out_w, std::uint64_t* out_h,
               bool clip_test, double x, double y, double w, double h, double m) {
    const canvas::Canvas* c = p->target;
    if (!c) return false;
    const double W = double(c->width), H = double(c->height);
    double x0 = geom::floor(geom::clamp(x - m, 0.0, W));
    double y0 = geom::floor(geom::clamp(y - m, 0.0, H));
    double x1 = geom::clamp(x + w + m, 0.0, W);
    double y1 = geom::clamp(y + h + m, 0.0, H);
    if (clip_test && !clip_rows(c, &y0, &y1, x - m, x + w + m)) return false;
    // Written as "not greater" so that NaN bounds are refused as well.
    if (!(x1 > x0) || !(y1 > y0)) return false;
    std::uint64_t bw = std::uint64_t(geom::sat_i64(x1 - x0)) + 1;
    std::uint64_t bh = std::uint64_t(geom::sat_i64(y1 - y0)) + 1;
    // When x1 is a whole number, the added 1 is a spare column. A shape filling an 800-pixel
    // canvas comes to 801, and with max_w at 800 it is trimmed here rather than refused; anything
    // larger would not fit the buffer. Rows are treated the same way below.
    if (bw == p->max_w + 1)
        bw = p->max_w;
    else if (bw > p->max_w + 1)
        return false;
    if (bh == p->max_h + 1)
        bh = p->max_h;
    else if (bh > p->max_h + 1)
        return false;
    *ox = x0;
    *oy = y0;
    *out_w = bw;
    *out_h = bh;
    return true;
}

bool begin_shape(Painter* p, double* ox, double* oy, double x, double y, double w, double h, double margin) {
    return begin_shape_ex(p, ox, oy, true, x, y, w, h, margin);
}

// Traces the outline clockwise on screen, each piece starting where the last one ended, so the
// path closes. The direction matters: add_round_rect_reversed runs the other way to cut a hole in
// this shape.
void add_round_rect(raster::Raster* r, double x, double y, double w, double h, double radius) {
    double rho = rho_of(radius, w, h);
    double x1 = x + w, y1 = y + h;
    if (rho == 0.0) {
        raster::line(r, x, y, x1, y);
        raster::line(r, x1, y, x1, y1);
        raster::line(r, x1, y1, x, y1);
        raster::line(r, x, y1, x, y);
        return;
    }
    // Distance of each curve's control points from the arc's ends, the usual way to approximate a
    // quarter circle with one cubic.
    double k = KAPPA * rho;
    double xa = x + rho, xb = x1 - rho, ya = y + rho, yb = y1 - rho;
    raster::line(r, xa, y, xb, y);
    raster::cubic(r, xb, y, xb + k, y, x1, ya - k, x1, ya);
    raster::line(r, x1, ya, x1, yb);
    raster::cubic(r, x1, yb, x1, yb + k, xb + k, y1, xb, y1);
    raster::line(r, xb, y1, xa, y1);
    raster::cubic(r, xa, y1, xa - k, y1, x, yb + k, x, yb);
    raster::line(r, x, yb, x, ya);
    raster::cubic(r, x, ya, x, ya - k, xa - k, y, xa, y);
}

// The same outline traced counter-clockwise. Added to the raster after a larger outline from
// add_round_rect, its winding cancels the inside and leaves a ring.
void add_round_rect_reversed(raster::Raster* r, double x, double y, double w, double h, double radius) {
    double rho = rho_of(radius, w, h);
    double x1 = x + w, y1 = y + h;
    if (rho == 0.0) {
        raster::line(r, x, y, x, y1);
        raster::line(r, x, y1, x1, y1);
        raster::line(r, x1, y1, x1, y);
        raster::line(r, x1, y, x, y);
        return;
    }
    double k = KAPPA * rho;
    double xa = x + rho, xb = x1 - rho, ya = y + rho, yb = y1 - rho;
    raster::cubic(r, xa, y, xa - k, y, x, ya - k, x, ya);
    raster::line(r, x, ya, x, yb);
    raster::cubic(r, x, yb, x, yb + k, xa - k, y1, xa, y1);
    raster::line(r, xa, y1, xb, y1);
    raster::cubic(r, xb, y1, xb + k, y1, x1, yb + k, x1, yb);
    raster::line(r, x1, yb, x1, ya);
    raster::cubic(r, x1, ya, x1, ya - k, xb + k, y, xb, y);
    raster::line(r, xb, y, xa, y);
}

// Finds the rows, counted from the raster origin oy, where both sides are straight, staying a row
// inside the ends of the arcs. With y = 10, h = 40, rho = 8 and oy = 9 the arcs end at 9 and 33,
// giving a = 10 and b = 32. Both stay 0 when there is no useful band.
void round_rect_band(std::uint64_t* a, std::uint64_t* b, double /*x*/, double y, double w, double h,
                     double radius, double oy) {
    *a = *b = 0;
    double rho = rho_of(radius, w, h);
    double t = y + rho - oy;
    double u = y + h - rho - oy;
    // Casting a huge value to an integer is undefined, so this test must come first; NaN fails it
    // as well.
    if (!(t > -BAND_LIMIT && t < BAND_LIMIT && u > -BAND_LIMIT && u < BAND_LIMIT)) return;
    std::int64_t a0 = std::int64_t(geom::floor(t)) + 1;
    // The shape can start above the raster when the canvas edge or the clip has cut off its top.
    if (a0 < 0) a0 = 0;
    std::int64_t b0 = std::int64_t(geom::ceil(u)) - 1;
    if (b0 > a0 + 1) {
        *a = std::uint64_t(a0);
        *b = std::uint64_t(b0);
    }
}

// Draws coverage from a raster supplied by the caller, which need not be the painter's own; dx and
// dy are whole-pixel offsets on the canvas.
void fill_raster(Painter* p, const raster::Raster* r, std::int64_t dx, std::int64_t dy,
                 std::uint32_t colour) {
    if (!p->ok || !p->target) return;
    colour = default_alpha(colour);
    if (gpu::GpuRenderer* g = gpu::of_canvas(p->target)) {
        gpu::draw_coverage(g, r, dx, dy, colour);
        return;
    }
    canvas::fill_coverage(p->target, r, dx, dy, colour);
}

void fill_round_rect(Painter* p, std::uint32_t colour, double x, double y, double w, double h,
                     double radius) {
    if (!p->ok || !p->target || !(w > 0.0) || !(h > 0.0)) return;
    // Square corners need no raster, so this case also works for boxes larger than the painter's
    // limits.
    if (!(radius > 0.0)) {
        fill_rect(p, colour, x, y, w, h);
        return;
    }
    colour = default_alpha(colour);
    if (gpu::GpuRenderer* g = gpu::of_canvas(p->target)) {
        // Both colours are the same and the gradient flag is false. The 0 after the radius stands
        // where stroke_round_rect passes its line width.
        gpu::round_rect(g, colour, colour, false, x, y, w, h, radius, 0.0, 0.0, 0.0);
        return;
    }
    double ox = 0, oy = 0;
    if (!begin_shape(p, &ox, &oy, x, y, w, h, EDGE_MARGIN)) return;
    raster::Raster* r = &p->shape_raster;
    add_round_rect(r, x, y, w, h, radius);
    std::uint64_t a = 0, b = 0;
    round_rect_band(&a, &b, x, y, w, h, radius, oy);
    raster::finish_band_trusted(r, a, b);
    canvas::fill_coverage(p->target, r, geom::sat_i64(ox), geom::sat_i64(oy), colour);
}

// The line lies wholly inside the rectangle: a 40 x 20 box with s = 2 and radius 6 gets a 36 x 16
// hole with radius 4. If the line is too thick to leave a hole, the whole shape is filled.
void stroke_round_rect(Painter* p, std::uint32_t colour, double x, double y, double w, double h,
                       double radius, double s) {
    if (!p->ok || !p->target || !(w > 0.0) || !(h > 0.0) || !(s > 0.0)) return;
    colour = default_alpha(colour);
    if (gpu::GpuRenderer* g = gpu::of_canvas(p->target)) {
        gpu::round_rect(g, colour, colour, false, x, y, w, h, radius, s, 0.0, 0.0);
        return;
    }
    double ox = 0, oy = 0;
    if (!begin_shape(p, &ox, &oy, x, y, w, h, EDGE_MARGIN)) return;
    raster::Raster* r = &p->shape_raster;
    add_round_rect(r, x, y, w, h, radius);
    std::uint64_t a = 0, b = 0;
    round_rect_band(&a, &b, x, y, w, h, radius, oy);
    double iw = w - 2.0 * s, ih = h - 2.0 * s;
    if (iw > 0.0 && ih > 0.0) {
        // Taking s off the radius keeps both arcs on the same centre, so the line is equally thick
        // around the corner. Once s reaches the radius the inner corners are square.
        double ir = radius - s > 0.0 ? radius - s : 0.0;
        add_round_rect_reversed(r, x + s, y + s, iw, ih, ir);
        std::uint64_t ia = 0, ib = 0;
        round_rect_band(&ia, &ib, x + s, y + s, iw, ih, ir, oy);
        // A row counts as straight only if it is so in both outlines, hence the later start and
        // the earlier end. With radius 2 and s = 5 the inner edge begins 5 rows down, so the inner
        // band decides.
        a = a > ia ? a : ia;
        b = b < ib ? b : ib;
    }
    raster::finish_band_trusted(r, a, b);
    canvas::fill_coverage(p->target, r, geom::sat_i64(ox), geom::sat_i64(oy), colour);
}

std::uint32_t colour_lerp(std::uint32_t a, std::uint32_t b, double t) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        double ca = double((a >> shift) & 0xFF), cb = double((b >> shift) & 0xFF);
        out |= lerp_byte(ca, cb, t) << shift;
    }
    return out;
}

// Takes a pixel when its centre lies in the rectangle: x = 2.3 starts at pixel 2, x = 2.6 at pixel
// 3. Rectangles sharing an edge therefore neither overlap nor leave a gap. The clamp keeps the
// ranges inside the canvas, which the callers' loops rely on.
bool pixel_bounds(const canvas::Canvas* c, std::int64_t* x0, std::int64_t* y0, std::int64_t* x1,
                  std::int64_t* y1, double x, double y, double w, double h) {
    const double W = double(c->width), H = double(c->height);
    *x0 = geom::sat_i64(geom::clamp(x + 0.5, 0.0, W));
    *y0 = geom::sat_i64(geom::clamp(y + 0.5, 0.0, H));
    *x1 = geom::sat_i64(geom::clamp(x + w + 0.5, 0.0, W));
    *y1 = geom::sat_i64(geom::clamp(y + h + 0.5, 0.0, H));
    return *x1 > *x0 && *y1 > *y0;
}

// Fills whole pixels without edge coverage or rounded corners, and needs no raster;
// fill_round_rect_gradient falls back to it when begin_shape refuses.
void gradient_rect(canvas::Canvas* c, std::uint32_t a, std::uint32_t b, double x, double y, double w,
                   double h, double dx, double dy) {
    std::int64_t x0, y0, x1, y1;
    if (!pixel_bounds(c, &x0, &y0, &x1, &y1, x, y, w, h)) return;
    Ramp g = ramp(x, y, w, h, dx, dy);
    for (std::int64_t row = y0; row < y1; ++row) {
        double py = double(row) + 0.5;
        // A vertical gradient has one colour per row, so the row is filled in a single call
        // instead of pixel by pixel.
        if (dx == 0.0) {
            std::uint32_t col = ramp_colour(g, a, b, 0.0, py, dx, dy);
            canvas::fill_rect(c, col, double(x0), double(row), double(x1), double(row + 1));
            continue;
        }
        for (std::int64_t col = x0; col < x1; ++col) {
            std::uint32_t k = ramp_colour(g, a, b, double(col) + 0.5, py, dx, dy);
            canvas::plot(c, std::uint64_t(col), std::uint64_t(row), k, 1.0);
        }
    }
}

// Colour varies inside the shape, so coverage is read back pixel by pixel and plotted with the
// ramp's colour. The ramp is built from the full rectangle, not the clipped box, so clipping does
// not shift the colours.
void fill_round_rect_gradient(Painter* p, std::uint32_t a, std::uint32_t b, double x, double y, double w,
                              double h, double radius, double dx, double dy) {
    if (!p->ok || !p->target || !(w > 0.0) || !(h > 0.0)) return;
    a = default_alpha(a);
    b = default_alpha(b);
    if (gpu::GpuRenderer* g = gpu::of_canvas(p->target)) {
        gpu::round_rect(g, a, b, true, x, y, w, h, radius, 0.0, dx, dy);
        return;
    }
    double ox = 0, oy = 0;
    if (!begin_shape(p, &ox, &oy, x, y, w, h, EDGE_MARGIN)) {
        gradient_rect(p->target, a, b, x, y, w, h, dx, dy);
        return;
    }
    raster::Raster* r = &p->shape_raster;
    add_round_rect(r, x, y, w, h, radius);
    raster::finish(r);
    Ramp g = ramp(x, y, w, h, dx, dy);
    // The origin was floored in shape_box, so these conversions lose nothing and raster cells line
    // up with canvas pixels.
    const std::int64_t tx = geom::sat_i64(ox), ty = geom::sat_i64(oy);
    const std::uint64_t cx0 = raster::span_x0(r), cx1 = raster::span_x1(r);
    for (std::uint64_t row = raster::span_y0(r); row < raster::span_y1(r); ++row) {
        const double* cov = raster::row(r, row);
        double py = oy + double(row) + 0.5;
        std::uint32_t row_colour = dx == 0.0 ? ramp_colour(g, a, b, 0.0, py, dx, dy) : 0;
        for (std::uint64_t col = cx0; col < cx1; ++col) {
            double v = cov[col];
            if (!(v > 0.0)) continue;
            std::uint32_t k =
                dx == 0.0 ? row_colour : ramp_colour(g, a, b, ox + double(col) + 0.5, py, dx, dy);
            // Coverage is a sum of doubles, so it is capped at 1 before it is used as a blend
            // weight.
            canvas::plot(p->target, std::uint64_t(tx + std::int64_t(col)),
                         std::uint64_t(ty + std::int64_t(row)), k, v < 1.0 ? v : 1.0);
        }
    }
}

// Alpha falls off as (1 - d2) squared, where d2 is the squared distance from the centre in units
// of the radii. With alpha 200, halfway out d2 = 0.25, so 200 * 0.5625 + 0.5 gives 113. rx and ry
// must be positive, which glow checks.
void glow_rect(canvas::Canvas* c, std::uint32_t colour, double x, double y, double w, double h, double cx,
               double cy, double rx, double ry) {
    std::int64_t x0, y0, x1, y1;
    if (!pixel_bounds(c, &x0, &y0, &x1, &y1, x, y, w, h)) return;
    const double A = double(colour >> 24);
    const std::uint32_t rgb = colour & 0xFFFFFF;
    for (std::int64_t row = y0; row < y1; ++row) {
        double ey = (double(row) + 0.5 - cy) / ry;
        ey *= ey;
        if (!(ey < 1.0)) continue;
        // The ellipse's half-width on this row as a fraction of rx, so that columns well outside
        // it are not visited.
        double s = sqrt24(1.0 - ey);
        std::int64_t from = geom::sat_i64(cx - rx * s);
        // The extra 1 makes up for truncation at the right end; a column too many is rejected by
        // the d2 test below.
        std::int64_t to = geom::sat_i64(cx + rx * s + 1.0);
        if (from < x0) from = x0;
        if (to > x1) to = x1;
        for (std::int64_t col = from; col < to; ++col) {
            double ex = (double(col) + 0.5 - cx) / rx;
            double d2 = ex * ex + ey;
            if (!(d2 < 1.0)) continue;
            std::uint32_t alpha = std::uint32_t(geom::sat_i64(A * (1.0 - d2) * (1.0 - d2) + 0.5));
            if (alpha != 0) canvas::plot(c, std::uint64_t(col), std::uint64_t(row), alpha << 24 | rgb, 1.0);
        }
    }
}

namespace {

// Uses the raster only as a mask for rounded corners, with its coverage as the plot weight over
// the same falloff as glow_rect. Without a positive radius, or when begin_shape refuses, the plain
// rectangle is used.
void glow_cpu(Painter* p, std::uint32_t colour, double x, double y, double w, double h, double radius,
              double cx, double cy, double rx, double ry) {
    double ox = 0, oy = 0;
    if (!(radius > 0.0) || !begin_shape(p, &ox, &oy, x, y, w, h, EDGE_MARGIN)) {
        glow_rect(p->target, colour, x, y, w, h, cx, cy, rx, ry);
        return;
    }
    raster::Raster* r = &p->shape_raster;
    add_round_rect(r, x, y, w, h, radius);
    raster::finish(r);
    const double A = double(colour >> 24);
    const std::uint32_t rgb = colour & 0xFFFFFF;
    const std::int64_t tx = geom::sat_i64(ox), ty = geom::sat_i64(oy);
    const std::uint64_t cx0 = raster::span_x0(r), cx1 = raster::span_x1(r);
    for (std::uint64_t row = raster::span_y0(r); row < raster::span_y1(r); ++row) {
        double ey = (oy + double(row) + 0.5 - cy) / ry;
        ey *= ey;
        if (!(ey < 1.0)) continue;
        const double* cov = raster::row(r, row);
        for (std::uint64_t col = cx0; col < cx1; ++col) {
            double v = cov[col];
            if (!(v > 0.0)) continue;
            double ex = (ox + double(col) + 0.5 - cx) / rx;
            double d2 = ex * ex + ey;
            if (!(d2 < 1.0)) continue;
            std::uint32_t alpha = std::uint32_t(geom::sat_i64(A * (1.0 - d2) * (1.0 - d2) + 0.5));
            if (alpha != 0)
                canvas::plot(p->target, std::uint64_t(tx + std::int64_t(col)),
                             std::uint64_t(ty + std::int64_t(row)), alpha << 24 | rgb, v < 1.0 ? v : 1.0);
        }
    }
}

} // namespace

// Checks the radii here because the CPU code divides by them without testing.
void glow(Painter* p, std::uint32_t colour, double x, double y, double w, double h, double radius, double cx,
          double cy, double rx, double ry) {
    if (!p->ok || !p->target || !(w > 0.0) || !(h > 0.0) || !(rx > 0.0) || !(ry > 0.0)) return;
    colour = default_alpha(colour);
    canvas::Canvas* c = p->target;
    gpu::GpuRenderer* g = gpu::of_canvas(c);
    if (!g) {
        glow_cpu(p, colour, x, y, w, h, radius, cx, cy, rx, ry);
        return;
    }
    // The glow has no GPU form: read the region back, draw it here, upload.
    const double W = double(c->width), H = double(c->height);
    std::int64_t bx0 = geom::sat_i64(geom::floor(geom::clamp(x, 0.0, W)));
    std::int64_t by0 = geom::sat_i64(geom::floor(geom::clamp(y, 0.0, H)));
    // The added 1 takes in a partly covered last pixel: x = 10.3 and w = 5 give columns 10 to 15.
    std::int64_t bx1 = geom::sat_i64(geom::clamp(x + w + 1.0, 0.0, W));
    std::int64_t by1 = geom::sat_i64(geom::clamp(y + h + 1.0, 0.0, H));
    if (bx1 <= bx0 || by1 <= by0) return;
    // The readback must come before the drawing and the upload after it, both with the same box,
    // or the glow would be painted over stale pixels or not reach the GPU.
    gpu::detach_readback(g, c, bx0, by0, bx1, by1);
    glow_cpu(p, colour, x, y, w, h, radius, cx, cy, rx, ry);
    gpu::attach_upload(g, c, bx0, by0, bx1, by1);
}

std::uint32_t utf8_decode(const std::uint8_t* s, std::uint64_t len, std::uint64_t pos, std::uint64_t* n) {
    return utf8::decode_lenient(s, len, pos, n);
}

// The index is not checked; the caller must keep it inside the text.
std::uint32_t text_byte(const std::uint8_t* bytes, std::uint64_t i) {
    return bytes[i];
}
double kappa() {
    return KAPPA;
}
double clamp_unit(double v) {
    return geom::clamp(v, 0.0, 1.0);
}

// Starting at or above the root, the steps come down towards it: for 0.25 the guesses are 1,
// 0.625, 0.5125, 0.50015. Zero, negative and NaN input give 0, which also avoids dividing by zero.
// The step count is fixed, so precision depends on the input; glow_rect passes values above 0 and
// up to 1, and a guess slightly high only widens its column range.
double sqrt24(double x) {
    if (!(x > 0.0)) return 0.0;
    double s = x > 1.0 ? x : 1.0;
    for (int i = 0; i < SQRT_STEPS; ++i)
        s = (s + x / s) / 2.0;
    return s;
}

} // namespace painter
