/*
 * Paints a soft shadow by measuring how far a pixel centre lies from a rounded outline and turning
 * that distance into a coverage. The shadow's reach is first cut to whole pixels inside canvas and
 * clip, so the loops need no bounds checks of their own. Two outlines matter: the element's own
 * decides what stays hidden, the lowered one sets the fade. What remains is mixed into the canvas
 * bytes in place.
 */
#include "zel/draw/effect.h"

#include <cstring>

#include "zel/draw/geom.h"
#include "zel/draw/gpu.h"
#include "zel/draw/painter.h"

namespace effect {

namespace {

// The octagonal distance max + OCTAGON * min stands in for the Euclidean
// one outside the corners; 0.414 is about sqrt 2 - 1, exact on diagonals.
constexpr double OCTAGON = 0.414;
// The shadow fades out from half a blur inside the moved outline to one
// blur outside it: a span of one and a half blurs.
constexpr double FADE_INSIDE = 0.5, FADE_SPAN = 1.5;
// Pixels this far inside the element itself are hidden by it: no shadow.
constexpr double HIDDEN = 1.0;

} // namespace

std::int64_t round_half_away(double x) {
    return geom::sat_i64(x < 0.0 ? x - 0.5 : x + 0.5);
}
std::int64_t floor(double x) {
    return geom::sat_i64(geom::floor(x));
}
std::int64_t ceil(double x) {
    return geom::sat_i64(geom::ceil(x));
}

void over(std::uint8_t* pixel, std::uint32_t colour, double coverage) {
    double v = double(colour >> 24) * coverage + 0.5;
    // v already holds the rounding half: alpha 64 at coverage 0.5 gives 32.5, so k is 32.
    if (!(v >= 1.0)) return; // k <= 0, NaN included
    // The colour as a stored word (R, G, B in memory order) with alpha 255.
    std::uint32_t s = 0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    if (v >= 255.0) {
        std::memcpy(pixel, &s, 4);
        return;
    }
    std::uint64_t k = std::uint64_t(v);
    std::uint32_t d;
    std::memcpy(&d, pixel, 4);
    // k carries the colour's alpha, so s is opaque and the alpha lane mixes towards 255. The
    // weights sum to 255, which keeps each lane at 65025 or less, within its 16 bits.
    std::uint32_t r = lanes_pack(canvas::div255_lanes(lanes_unpack(s) * k + lanes_unpack(d) * (255 - k)));
    std::memcpy(pixel, &r, 4);
}

bool clip_box(const canvas::Canvas* c, std::int64_t out[4], double x, double y, double w, double h) {
    std::int64_t x0 = round_half_away(x), y0 = round_half_away(y);
    std::int64_t x1 = round_half_away(x + w), y1 = round_half_away(y + h);
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > c->width) x1 = c->width;
    if (y1 > c->height) y1 = c->height;
    // Clip edges round inwards, dropping partly clipped pixels: 10.2 to 20.8 leaves 11 to 20.
    std::int64_t cx0 = ceil(canvas::clip_x0(c)), cy0 = ceil(canvas::clip_y0(c));
    std::int64_t cx1 = floor(canvas::clip_x1(c)), cy1 = floor(canvas::clip_y1(c));
    if (x0 < cx0) x0 = cx0;
    if (y0 < cy0) y0 = cy0;
    if (x1 > cx1) x1 = cx1;
    if (y1 > cy1) y1 = cy1;
    out[0] = x0, out[1] = y0, out[2] = x1, out[3] = y1;
    return x1 > x0 && y1 > y0;
}

// With hx = hy = 10 and r = 5, an offset of (13, 14) gives 4 + 0.414 * 3 - 5 = 0.242, where the
// Euclidean distance is 0. Inside the straight box only the negative term in counts.
double round_rect_distance(double px, double py, double cx, double cy, double hx, double hy, double r) {
    double dx = px - cx, dy = py - cy;
    double qx = (dx < 0.0 ? -dx : dx) - hx;
    double qy = (dy < 0.0 ? -dy : dy) - hy;
    double ax = qx > 0.0 ? qx : 0.0;
    double ay = qy > 0.0 ? qy : 0.0;
    double hi = ax > ay ? ax : ay, lo = ax > ay ? ay : ax;
    double in = qx > qy ? qx : qy;
    if (in > 0.0) in = 0.0;
    return hi + OCTAGON * lo + in - r;
}

void shadow_round_rect(painter::Painter* p, std::uint32_t colour, double x, double y, double w, double h,
                       double radius, double lift, double blur) {
    canvas::Canvas* c = painter::canvas(p);
    if (!c) return;
    if (gpu::GpuRenderer* g = gpu::of_canvas(c)) {
        gpu::shadow_round_rect(g, colour, x, y, w, h, radius, lift, blur);
        return;
    }
    // Written as negated comparisons so that NaN sizes also return here.
    if (!canvas::is_ok(c) || !(w > 0.0) || !(h > 0.0) || !(blur > 0.0)) return;
    double half_min = (w < h ? w : h) / 2.0;
    // Capped at half the shorter side, so hx and hy cannot go negative.
    double r = radius < half_min ? radius : half_min;
    double sy = y + lift;
    double left = double(floor(x - blur)), top = double(floor(y + h / 2.0));
    double right = double(ceil(x + w + blur)), bottom = double(ceil(sy + h + blur));
    std::int64_t box[4];
    if (!clip_box(c, box, left, top, right - left, bottom - top)) return;

    const double cx = x + w / 2.0, cy0 = y + h / 2.0, cy1 = sy + h / 2.0;
    const double hx = w / 2.0 - r, hy = h / 2.0 - r;
    const double half = blur * FADE_INSIDE, span = blur * FADE_SPAN;
    const std::int64_t skip_a = ceil(x + r + HIDDEN), skip_b = floor(x + w - r - HIDDEN);
    const std::uint64_t W = std::uint64_t(c->width);
    for (std::int64_t j = box[1]; j < box[3]; ++j) {
        double py = double(j) + 0.5;
        bool inner_row = py > y + HIDDEN && py < y + h - HIDDEN && skip_b > skip_a;
        std::uint8_t* row = c->pixels + std::uint64_t(j) * W * 4;
        for (std::int64_t i = box[0]; i < box[2]; ++i) {
            if (inner_row && i >= skip_a && i < skip_b) {
                // The loop's increment then lands on skip_b.
                i = skip_b - 1; // the element covers this run
                continue;
            }
            double px = double(i) + 0.5;
            if (round_rect_distance(px, py, cx, cy0, hx, hy, r) < -HIDDEN) continue;
            double d = round_rect_distance(px, py, cx, cy1, hx, hy, r);
            // With blur 6, half is 3 and span 9: a pixel on the lowered outline has s = 1/3 and
            // coverage about 0.74.
            double s = (d + half) / span;
            if (s >= 1.0) continue;
            // The smoothstep holds only for 0..1; a negative s would lower the coverage deep
            // inside.
            if (s < 0.0) s = 0.0;
            over(row + std::uint64_t(i) * 4, colour, 1.0 - s * s * (3.0 - 2.0 * s)); // smoothstep
        }
    }
}

} // namespace effect
