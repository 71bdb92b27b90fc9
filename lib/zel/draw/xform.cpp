/*
 * Draws rounded rectangles and pixmaps through the matrix on top of a stack, and quads given
 * directly in canvas pixels. Shapes go forward: their points are mapped to canvas pixels and
 * outlined in a temporary raster, by mask_begin, a check of ok, the outline calls and then
 * mask_fill. Pixmaps and hit tests go backward: the inverse matrix takes a canvas point to local
 * coordinates. The state lives in the stack and mask records that callers hold. Corners that are
 * not finite, or a matrix without the inverse a call needs, end that call with nothing drawn or
 * hit.
 */
#include "zel/draw/xform.h"

#include <cmath>
#include <emmintrin.h>

#include "runtime/rt.h"
#include "sys/utf8.h"
#include "zel/draw/canvas.h"
#include "zel/draw/gpu.h"
#include "zel/draw/image.h"
#include "zel/draw/painter.h"

namespace xform {

namespace {

using geom::KAPPA;
// A transformed pixmap's edge is smoothed over one canvas pixel, so only
// pixels whose centre lies within this many canvas pixels of its
// rectangle can be touched.
constexpr double PIXMAP_REACH = 1.5;

bool finite(double v) {
    return v == v && v != INFINITY && v != -INFINITY;
}

// Integer floor and ceil of finite values already known to lie near the canvas.
std::int64_t ifloor(double v) {
    return std::int64_t(std::floor(v));
}
std::int64_t iceil(double v) {
    return std::int64_t(std::ceil(v));
}

// Corners are stored in order around the outline, so i and (i + 1) & 3 are the ends of one edge;
// row_span depends on this.
struct Quad {
    double x[4], y[4];
};

Quad map_rect(const geom::Affine* m, double x, double y, double w, double h) {
    const double px[4] = {x, x + w, x + w, x};
    const double py[4] = {y, y, y + h, y + h};
    Quad q;
    for (int i = 0; i < 4; ++i) {
        q.x[i] = geom::affine_apply_x(m, px[i], py[i]);
        q.y[i] = geom::affine_apply_y(m, px[i], py[i]);
    }
    return q;
}

// Needs finite corners: min and max return their second argument when either is NaN, so a NaN
// corner followed by a finite one would vanish from the bounds. Callers therefore test quad_finite
// first.
void quad_bounds(const Quad& q, double* x0, double* y0, double* x1, double* y1) {
    *x0 = *x1 = q.x[0];
    *y0 = *y1 = q.y[0];
    for (int i = 1; i < 4; ++i) {
        *x0 = min(*x0, q.x[i]);
        *x1 = max(*x1, q.x[i]);
        *y0 = min(*y0, q.y[i]);
        *y1 = max(*y1, q.y[i]);
    }
}

bool quad_finite(const Quad& q) {
    for (int i = 0; i < 4; ++i)
        if (!finite(q.x[i]) || !finite(q.y[i])) return false;
    return true;
}

// The columns [xa, xb) (within [lo, hi)) whose centres may lie inside the
// convex quad on the line y = cy, one pixel wider on each side; false when
// the line misses the quad.
bool row_span(const Quad& q, double cy, std::int64_t lo, std::int64_t hi, std::int64_t* xa,
              std::int64_t* xb) {
    // The inverted start (a above b) survives when no edge meets the line, and the test after the
    // loop reads that as a miss.
    double a = INFINITY, b = -INFINITY;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) & 3;
        const double y0 = q.y[i], y1 = q.y[j];
        // Skips an edge only when both ends lie strictly on one side, so an edge that merely
        // touches the line with a corner still counts.
        if ((cy < y0 && cy < y1) || (cy > y0 && cy > y1)) continue;
        double xx0 = q.x[i], xx1 = q.x[j];
        // An edge that gets here with equal y values lies on the line itself, so both of its ends
        // count and the division by zero is avoided.
        if (y0 != y1) xx0 = xx1 = q.x[i] + (cy - y0) / (y1 - y0) * (q.x[j] - q.x[i]);
        a = min(a, min(xx0, xx1));
        b = max(b, max(xx0, xx1));
    }
    if (!(a <= b)) return false;
    // Column X has its centre at X + 0.5, hence the shift by half. A crossing from 10.2 to 14.7
    // holds the centres of columns 10 to 14 and gives [8, 17). The limits are compared as doubles
    // before the casts, so a value far outside lo and hi is never converted.
    const double fa = std::floor(a - 0.5) - 1.0, fb = std::ceil(b - 0.5) + 2.0;
    *xa = fa > double(lo) ? (fa < double(hi) ? std::int64_t(fa) : hi) : lo;
    *xb = fb < double(hi) ? (fb > double(lo) ? std::int64_t(fb) : lo) : hi;
    return *xb > *xa;
}

} // namespace

// The order of arguments matters for NaN: the comparison is then false and b is returned. The
// pixmap loop relies on _mm_min_pd behaving the same way.
double min(double a, double b) {
    return b > a ? a : b;
}
// Like min, returns b when either argument is NaN.
double max(double a, double b) {
    return a > b ? a : b;
}

XformStack* stack_new(XformStack* out) {
    for (std::int64_t i = 0; i < STACK_DEPTH; ++i)
        geom::affine_identity(&out->entries[i]);
    out->depth = 1;
    return out;
}

namespace {
// The top entry, read safely whatever the depth holds.
geom::Affine* top_entry(XformStack* s) {
    // A depth outside 1 to STACK_DEPTH falls back to the bottom entry, so the index stays within
    // the array.
    std::int64_t d = s->depth;
    return &s->entries[d >= 1 && d <= STACK_DEPTH ? d - 1 : 0];
}
const geom::Affine* top_entry(const XformStack* s) {
    std::int64_t d = s->depth;
    return &s->entries[d >= 1 && d <= STACK_DEPTH ? d - 1 : 0];
}
} // namespace

geom::Affine* top(geom::Affine* out, const XformStack* s) {
    *out = *top_entry(s);
    return out;
}

void multiply(XformStack* s, const geom::Affine* m) {
    // Both operands are copied first because the result overwrites the top entry, and m may itself
    // point into the stack.
    geom::Affine a = *top_entry(s), b = *m;
    geom::affine_multiply(top_entry(s), &a, &b);
}

void translate(XformStack* s, double dx, double dy) {
    geom::Affine m;
    multiply(s, geom::affine_translate(&m, dx, dy));
}

// The matrix multiplied last acts first on local points: move the pivot to 0, scale, move it back.
// With sx = 2 and px = 10, local 13 becomes 3, then 6, then 16, while 10 stays at 10.
void scale_about(XformStack* s, double sx, double sy, double px, double py) {
    geom::Affine m;
    multiply(s, geom::affine_translate(&m, px, py));
    multiply(s, geom::affine_scale(&m, sx, sy));
    multiply(s, geom::affine_translate(&m, -px, -py));
}

void rotate(XformStack* s, double degrees) {
    geom::Affine m;
    multiply(s, geom::affine_rotate(&m, degrees));
}

void rotate_about(XformStack* s, double degrees, double px, double py) {
    geom::Affine m;
    multiply(s, geom::affine_rotate_about(&m, degrees, px, py));
}

void mask_begin(MaskRaster* out, const painter::Painter* p, double min_x, double min_y, double max_x,
                double max_y) {
    // The record is put into its empty state before any early return, so mask_free can be called
    // on it whatever happens below. Callers must check ok before adding outlines.
    raster::clear_record(&out->raster);
    out->buffer = nullptr;
    out->bytes = 0;
    out->origin_x = out->origin_y = 0;
    out->ok = 0;
    const canvas::Canvas* c = p ? painter::canvas(p) : nullptr;
    if (!c || !finite(min_x) || !finite(min_y) || !finite(max_x) || !finite(max_y)) return;
    // Cut to the canvas plus one pixel: what lies beyond cannot change a
    // visible pixel, and the buffer stays bounded by the canvas size.
    const double W = double(c->width) + 1.0, H = double(c->height) + 1.0;
    // One pixel of margin is added, then each side is limited while still a double, which keeps
    // the casts in range. On a canvas 100 wide, bounds 10.3 to 250 become 9 to 101, so w is 92.
    double fx0 = std::floor(min_x) - 1.0, fy0 = std::floor(min_y) - 1.0;
    double fx1 = std::ceil(max_x) + 1.0, fy1 = std::ceil(max_y) + 1.0;
    fx0 = fx0 < 0.0 ? 0.0 : fx0 > W ? W : fx0;
    fy0 = fy0 < 0.0 ? 0.0 : fy0 > H ? H : fy0;
    fx1 = fx1 < 0.0 ? 0.0 : fx1 > W ? W : fx1;
    fy1 = fy1 < 0.0 ? 0.0 : fy1 > H ? H : fy1;
    const std::int64_t x0 = std::int64_t(fx0), y0 = std::int64_t(fy0);
    const std::int64_t w = std::int64_t(fx1) - x0, h = std::int64_t(fy1) - y0;
    // A shape wholly off the canvas has both sides limited to the same value and ends here, before
    // anything is allocated.
    if (w <= 0 || h <= 0) return;
    std::uint64_t bytes = raster::bytes_needed(std::uint64_t(w), std::uint64_t(h));
    if (bytes == UINT64_MAX) return;
    out->buffer = static_cast<double*>(rt::mem_alloc(bytes));
    if (!out->buffer) return;
    out->bytes = bytes;
    raster::init(&out->raster, out->buffer, bytes);
    // The raster is given the box's corner as well as its size, so outlines are added in canvas
    // pixels without subtracting an origin. The same corner is kept in origin_x and origin_y for
    // mask_fill.
    raster::begin(&out->raster, std::uint64_t(w), std::uint64_t(h), double(x0), double(y0));
    out->origin_x = x0;
    out->origin_y = y0;
    out->ok = 1;
}

void mask_begin_rect(MaskRaster* out, const painter::Painter* p, const geom::Affine* m, double x, double y,
                     double w, double h) {
    Quad q = map_rect(m, x, y, w, h);
    if (!quad_finite(q)) {
        // The null painter makes mask_begin clear the record and leave ok at 0. Testing the
        // corners here is needed because quad_bounds can lose a NaN.
        mask_begin(out, nullptr, 0.0, 0.0, 0.0, 0.0);
        return;
    }
    double bx0, by0, bx1, by1;
    quad_bounds(q, &bx0, &by0, &bx1, &by1);
    mask_begin(out, p, bx0, by0, bx1, by1);
}

// Expects a mask whose ok is set and whose outline is complete. The raster must be finished before
// it is painted, and the buffer is released only after the painter has read it; a further drawing
// needs a new mask_begin.
void mask_fill(painter::Painter* p, MaskRaster* m, std::uint32_t colour) {
    raster::finish(&m->raster);
    painter::fill_raster(p, &m->raster, m->origin_x, m->origin_y, colour);
    mask_free(m);
}

// The size goes back with the pointer, so bytes must still be the allocated count. Clearing the
// pointer makes a second call harmless.
void mask_free(MaskRaster* m) {
    if (m->buffer) rt::mem_free(m->buffer, m->bytes);
    m->buffer = nullptr;
    m->bytes = 0;
    m->ok = 0;
}

void add_line(raster::Raster* r, const geom::Affine* m, double x0, double y0, double x1, double y1) {
    raster::line(r, geom::affine_apply_x(m, x0, y0), geom::affine_apply_y(m, x0, y0),
                 geom::affine_apply_x(m, x1, y1), geom::affine_apply_y(m, x1, y1));
}

// Mapping the four control points is enough, because an affine map of a Bezier curve is the curve
// of its mapped control points.
void add_cubic(raster::Raster* r, const geom::Affine* m, double x0, double y0, double x1, double y1,
               double x2, double y2, double x3, double y3) {
    raster::cubic(r, geom::affine_apply_x(m, x0, y0), geom::affine_apply_y(m, x0, y0),
                  geom::affine_apply_x(m, x1, y1), geom::affine_apply_y(m, x1, y1),
                  geom::affine_apply_x(m, x2, y2), geom::affine_apply_y(m, x2, y2),
                  geom::affine_apply_x(m, x3, y3), geom::affine_apply_y(m, x3, y3));
}

void fill_quad(painter::Painter* p, std::uint32_t colour, double x0, double y0, double x1, double y1,
               double x2, double y2, double x3, double y3) {
    Quad q{{x0, x1, x2, x3}, {y0, y1, y2, y3}};
    if (!quad_finite(q)) return;
    double bx0, by0, bx1, by1;
    quad_bounds(q, &bx0, &by0, &bx1, &by1);
    MaskRaster m;
    mask_begin(&m, p, bx0, by0, bx1, by1);
    if (!m.ok) return;
    // The four edges must close the loop back to the first corner, since the raster fills what the
    // outline encloses.
    raster::line(&m.raster, x0, y0, x1, y1);
    raster::line(&m.raster, x1, y1, x2, y2);
    raster::line(&m.raster, x2, y2, x3, y3);
    raster::line(&m.raster, x3, y3, x0, y0);
    mask_fill(p, &m, colour);
}

void fill_round_rect(painter::Painter* p, const XformStack* s, std::uint32_t colour, double x, double y,
                     double w, double h, double radius) {
    // Written as negated comparisons so that a NaN size is turned away too.
    if (!(w > 0.0) || !(h > 0.0)) return;
    const geom::Affine* m = top_entry(s);
    // The radius is held to half the shorter side so that opposite corners cannot overlap: a 100
    // by 20 rectangle with radius 50 uses 10. A negative radius becomes 0 and takes the square
    // path below.
    double half = w > h ? h / 2.0 : w / 2.0;
    double r = radius;
    if (r > half) r = half;
    if (r < 0.0) r = 0.0;
    Quad q = map_rect(m, x, y, w, h);
    if (!(r > 0.0)) { // NaN radius: square corners
        fill_quad(p, colour, q.x[0], q.y[0], q.x[1], q.y[1], q.x[2], q.y[2], q.x[3], q.y[3]);
        return;
    }
    if (!quad_finite(q)) return;
    double bx0, by0, bx1, by1;
    quad_bounds(q, &bx0, &by0, &bx1, &by1);
    MaskRaster mr;
    mask_begin(&mr, p, bx0, by0, bx1, by1);
    if (!mr.ok) return;
    raster::Raster* ra = &mr.raster;
    // k is the distance from each arc's end to its control point, measured along the edge towards
    // the corner. The eight pieces below run once around the outline, each starting where the
    // previous one ended.
    const double k = r * KAPPA, x1 = x + w, y1 = y + h;
    add_line(ra, m, x + r, y, x1 - r, y);
    add_cubic(ra, m, x1 - r, y, x1 - r + k, y, x1, y + r - k, x1, y + r);
    add_line(ra, m, x1, y + r, x1, y1 - r);
    add_cubic(ra, m, x1, y1 - r, x1, y1 - r + k, x1 - r + k, y1, x1 - r, y1);
    add_line(ra, m, x1 - r, y1, x + r, y1);
    add_cubic(ra, m, x + r, y1, x + r - k, y1, x, y1 - r + k, x, y1 - r);
    add_line(ra, m, x, y1 - r, x, y + r);
    add_cubic(ra, m, x, y + r, x, y + r - k, x + r - k, y, x + r, y);
    mask_fill(p, &mr, colour);
}

std::uint32_t sample_pixmap(const image::Pixmap* pm, double u, double v) {
    // An image without pixels reads as 0, whose alpha is zero, so the pixmap loop skips it.
    if (pm->width == 0 || pm->height == 0) return 0;
    return image::sample_bilinear(pm, u, v);
}

void draw_pixmap(painter::Painter* p, const XformStack* s, const image::Pixmap* pm, double x, double y,
                 double w, double h, double opacity) {
    draw_pixmap_tinted(p, s, pm, 0, x, y, w, h, opacity);
}

// A tint of 0 keeps the image's own colours; any other value replaces them and leaves only the
// image's alpha. Black must therefore be passed as 0xFF000000, not 0.
void draw_pixmap_tinted(painter::Painter* p, const XformStack* s, const image::Pixmap* pm, std::uint32_t tint,
                        double x, double y, double w, double h, double opacity) {
    if (!p || !image::pixmap_valid(pm) || !(w > 0.0) || !(h > 0.0)) return;
    const geom::Affine* m = top_entry(s);
    geom::Affine inv;
    bool ok = false;
    geom::affine_invert(&inv, m, &ok);
    if (!ok) return;
    canvas::Canvas* c = painter::canvas(p);
    if (!c || !canvas::is_ok(c)) return;
    const std::int64_t cw = c->width, ch = c->height;
    Quad q = map_rect(m, x, y, w, h);
    if (!quad_finite(q)) return;
    const double iw = double(pm->width), ih = double(pm->height);
    // sx and sy say how far the local x and y move per canvas pixel, so dividing a local distance
    // by them gives canvas pixels. Under a scale of 2 sx is 0.5, and a point 1 local unit inside
    // an edge is 2 pixels inside.
    const double sx = std::sqrt(inv.a * inv.a + inv.c * inv.c);
    const double sy = std::sqrt(inv.b * inv.b + inv.d * inv.d);
    if (!(sx > 0.0) || !(sy > 0.0)) return;
    // Only pixels whose centre lies in the rectangle grown by PIXMAP_REACH canvas
    // pixels (in the measure of d) can get coverage; each row visits the
    // span where its centre line crosses that outline, plus a pixel of
    // margin, so the skipped pixels are ones the test below would reject.
    // A turned corner smooths past the image's own box, so the box comes
    // from the grown outline too.
    const Quad grown = map_rect(m, x - PIXMAP_REACH * sx, y - PIXMAP_REACH * sy, w + 2.0 * PIXMAP_REACH * sx,
                                h + 2.0 * PIXMAP_REACH * sy);
    // If growing the rectangle overflows, the box comes from the plain corners and each row walks
    // its full width instead of a span.
    const bool spans = quad_finite(grown);
    double fx0, fy0, fx1, fy1;
    quad_bounds(spans ? grown : q, &fx0, &fy0, &fx1, &fy1);
    // The box only ever walks canvas pixels, so it is cut to the canvas here.
    std::int64_t bx0 = fx0 > 0.0 ? (fx0 < double(cw) ? ifloor(fx0) : cw) : 0;
    std::int64_t by0 = fy0 > 0.0 ? (fy0 < double(ch) ? ifloor(fy0) : ch) : 0;
    std::int64_t bx1 = fx1 > 0.0 ? (fx1 < double(cw) ? iceil(fx1) + 1 : cw) : 0;
    std::int64_t by1 = fy1 > 0.0 ? (fy1 < double(ch) ? iceil(fy1) + 1 : ch) : 0;
    // The extra column can pass the edge: on a canvas 100 wide, fx1 = 99.2 gives 101, cut back to
    // 100. The direct pixel writes below depend on this limit.
    if (bx1 > cw) bx1 = cw;
    if (by1 > ch) by1 = ch;
    if (gpu::GpuRenderer* g = gpu::of_canvas(c)) {
        if (bx1 > bx0 && by1 > by0) {
            // For a canvas with a renderer, the box is read back, drawn by the pixel loop through
            // a second call, and uploaded again. The second call must find no renderer on the
            // canvas, or it would recurse without end, so the detach has to come first and the
            // attach last.
            gpu::detach_readback(g, c, bx0, by0, bx1, by1);
            draw_pixmap_tinted(p, s, pm, tint, x, y, w, h, opacity);
            gpu::attach_upload(g, c, bx0, by0, bx1, by1);
        }
        return;
    }
    const std::uint32_t tint_rgb = tint | 0xFF000000u;
    // Pixels wholly inside a clip without a mask blend without the clip product.
    std::int64_t ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
    if (!c->clip_mask[c->clip_top]) {
        auto inside = [](double v, std::int64_t n) -> std::int64_t {
            return v > 0.0 ? (v < double(n) ? std::int64_t(v) : n) : 0;
        };
        // Near sides round up and far sides down to keep whole pixels only: a clip from 10.3 to
        // 20.7 gives columns 11 to 19. With a mask the box stays empty and every pixel goes
        // through canvas::plot.
        ix0 = inside(std::ceil(canvas::clip_x0(c)), cw);
        iy0 = inside(std::ceil(canvas::clip_y0(c)), ch);
        ix1 = inside(std::floor(canvas::clip_x1(c)), cw);
        iy1 = inside(std::floor(canvas::clip_y1(c)), ch);
    }
    const __m128d sxy = _mm_set_pd(sy, sx), wh = _mm_set_pd(h, w), iwh = _mm_set_pd(ih, iw);
    for (std::int64_t Y = by0; Y < by1; ++Y) {
        const double cy = double(Y) + 0.5;
        std::int64_t xa = bx0, xb = bx1;
        if (spans && !row_span(grown, cy, bx0, bx1, &xa, &xb)) continue;
        for (std::int64_t X = xa; X < xb; ++X) {
            const double cx = double(X) + 0.5;
            const double u = geom::affine_apply_x(&inv, cx, cy);
            const double v = geom::affine_apply_y(&inv, cx, cy);
            // The distances to the four edges, two divisions an instruction
            // (the same quotients): min(a, b) here is _mm_min_pd(a, b),
            // which also answers b when either is NaN.
            const __m128d near = _mm_set_pd(v - y, u - x);
            const __m128d e = _mm_div_pd(_mm_set_pd(y + h - v, x + w - u), sxy);
            const __m128d n = _mm_div_pd(near, sxy);
            const __m128d m = _mm_min_pd(n, e); // (min of x edges, min of y edges)
            double d = _mm_cvtsd_f64(_mm_min_pd(m, _mm_unpackhi_pd(m, m)));
            // d is the distance in pixels to the nearest edge, negative outside. A centre on the
            // edge gets 0.5, half a pixel inside gets 1 and half a pixel outside gets 0.
            double cov = d + 0.5;
            if (cov > 1.0) cov = 1.0;
            // The negated test also drops a NaN coverage.
            if (!(cov > 0.0)) continue;
            // Turns the local offset into image pixels, where whole numbers are pixel centres.
            // With w = 100 and an image 50 wide, an offset of 1 gives 0.5 - 0.5 = 0, the centre of
            // the first column.
            const __m128d at = _mm_sub_pd(_mm_mul_pd(_mm_div_pd(near, wh), iwh), _mm_set1_pd(0.5));
            const std::uint32_t smp =
                sample_pixmap(pm, _mm_cvtsd_f64(at), _mm_cvtsd_f64(_mm_unpackhi_pd(at, at)));
            // The sample's alpha byte, the opacity and the edge coverage multiply: 255, 0.5 and
            // 0.5 give 0.25.
            const double alpha = double(smp >> 24) / 255.0 * opacity * cov;
            if (!(alpha > 0.0)) continue;
            const std::uint32_t colour = tint != 0 ? tint_rgb : (smp | 0xFF000000u);
            if (X >= ix0 && X < ix1 && Y >= iy0 && Y < iy1) // clip coverage exactly 1
                canvas::blend_px(c, c->pixels + (std::uint64_t(Y) * std::uint64_t(cw) + std::uint64_t(X)) * 4,
                                 colour, alpha);
            else
                canvas::plot(c, std::uint64_t(X), std::uint64_t(Y), colour, alpha);
        }
    }
}

std::uint32_t utf8_decode(const char* text, std::uint64_t len, std::uint64_t i, std::uint64_t* count) {
    return utf8::decode_lenient(reinterpret_cast<const std::uint8_t*>(text), len, i, count);
}

// The point is taken back to local coordinates, so the test is a plain comparison at any angle.
// Rectangles that share an edge do not both claim a point on it, and a NaN coordinate fails every
// comparison.
bool point_in_rect(const XformStack* s, double x, double y, double w, double h, double px, double py) {
    geom::Affine inv;
    bool ok = false;
    geom::affine_invert(&inv, top_entry(s), &ok);
    if (!ok) return false;
    const double u = geom::affine_apply_x(&inv, px, py), v = geom::affine_apply_y(&inv, px, py);
    return x <= u && u < x + w && y <= v && v < y + h;
}

} // namespace xform
