// Merged rounded shapes: up to 16 rounded rectangles joined by a smooth
// minimum of their signed distances, filled in 16 x 16 tiles refined by a
// quadtree so that tiles wholly inside or outside cost one evaluation.
#include <cmath>

#include "zel/draw/effect.h"
#include "zel/draw/gpu.h"
#include "zel/draw/painter.h"

namespace effect {

namespace {

// The distance of a point from a blob with no shapes: far outside.
constexpr double FAR = 1e9;
// The shape is filled in tiles of TILE x TILE pixels; a tile that is
// neither wholly inside nor wholly outside splits in four until its sides
// are at most LEAF pixels, which are then drawn pixel by pixel.
constexpr std::int64_t TILE = 16;
constexpr std::int64_t LEAF = 4;
// Pixels beyond the smooth width around the shapes' box: an edge's
// coverage reaches half a pixel out, and the rest is a safety margin.
constexpr double MARGIN = 2.0;
// Allowance for the rounding of a distance evaluated at a tile's centre
// against the same distance evaluated at one of its pixels.
constexpr double ROUNDING = 1e-9;

double maxd(double a, double b) {
    return a > b ? a : b;
}
double mind(double a, double b) {
    return a < b ? a : b;
}

} // namespace

double blob_abs(double x) {
    return x < 0.0 ? -x : x;
}

void blob_init(Blob* b, double merge_width) {
    b->count = 0;
    for (std::uint64_t i = 0; i < BLOB_MAX; ++i) {
        b->cx[i] = b->cy[i] = b->hw[i] = b->hh[i] = b->radius[i] = 0.0;
        b->colour[i] = 0xFF000000u;
    }
    b->merge_width = merge_width;
    b->mode = BLOB_NORMAL_WEIGHTED;
}

std::uint64_t blob_count(const Blob* b) {
    return b->count;
}

bool blob_add(Blob* b, double x, double y, double w, double h, double radius) {
    if (b->count >= BLOB_MAX || !(w > 0.0) || !(h > 0.0)) return false;
    // A NaN or infinite box would read as "inside" everywhere and flood the canvas.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return false;
    std::uint64_t i = b->count++;
    b->cx[i] = x + w / 2.0;
    b->cy[i] = y + h / 2.0;
    b->hw[i] = w / 2.0;
    b->hh[i] = h / 2.0;
    b->radius[i] = maxd(mind(mind(radius, w / 2.0), h / 2.0), 0.0);
    b->colour[i] = 0xFF000000u;
    return true;
}

void blob_set_colour(Blob* b, std::uint64_t i, std::uint32_t colour) {
    if (i >= b->count) return;
    b->colour[i] = (colour >> 24) == 0 ? colour | 0xFF000000u : colour;
}

double blob_rect_distance(const Blob* b, std::uint64_t i, double px, double py) {
    double r = b->radius[i];
    double qx = blob_abs(px - b->cx[i]) - b->hw[i] + r;
    double qy = blob_abs(py - b->cy[i]) - b->hh[i] + r;
    double ax = maxd(qx, 0.0), ay = maxd(qy, 0.0);
    return std::sqrt(ax * ax + ay * ay) + mind(maxd(qx, qy), 0.0) - r;
}

double blob_rect_distance_normal(const Blob* b, std::uint64_t i, double* nx, double* ny, double px,
                                 double py) {
    double r = b->radius[i];
    double dx = px - b->cx[i], dy = py - b->cy[i];
    double qx = blob_abs(dx) - b->hw[i] + r;
    double qy = blob_abs(dy) - b->hh[i] + r;
    double sx = dx < 0.0 ? -1.0 : 1.0, sy = dy < 0.0 ? -1.0 : 1.0;
    double ax = maxd(qx, 0.0), ay = maxd(qy, 0.0);
    double len = std::sqrt(ax * ax + ay * ay);
    if (len > 0.0) {
        *nx = sx * ax / len;
        *ny = sy * ay / len;
        return len - r;
    }
    if (qx > qy) {
        *nx = sx, *ny = 0.0;
        return qx - r;
    }
    *nx = 0.0, *ny = sy;
    return qy - r;
}

// The blend width each mode takes for a merge width k: where two shapes
// are equally near, the merged outline then passes k / 2 from both (in the
// normal-weighted mode, where their outlines meet at a right angle).
double blob_smooth_width(const Blob* b) {
    double k = b->merge_width;
    if (!(k > 0.0)) return 0.0;
    switch (b->mode) {
    case BLOB_CUBIC:
        return 3.0 * k;
    case BLOB_SOFT_SUM:
        return k / (2.0 - std::sqrt(2.0));
    default:
        return 2.0 * k;
    }
}

double smin_quadratic(double a, double b, double k) {
    double m = mind(a, b);
    double h = k - blob_abs(a - b);
    if (!(k > 0.0) || !(h > 0.0)) return m;
    double f = h / k;
    return m - f * f * k * 0.25;
}

double smin_cubic(double a, double b, double k) {
    double m = mind(a, b);
    double h = k - blob_abs(a - b);
    if (!(k > 0.0) || !(h > 0.0)) return m;
    double f = h / k;
    return m - f * f * f * k / 6.0;
}

double blob_soft_sum(const Blob* b, double px, double py, double k) {
    double sum = 0.0;
    for (std::uint64_t i = 0; i < b->count; ++i) {
        double d = blob_rect_distance(b, i, px, py);
        if (d < k) {
            double t = 1.0 - d / k;
            sum += t * t;
        }
    }
    return sum;
}

double blob_distance(const Blob* b, double px, double py) {
    if (b->count == 0) return FAR;
    double s = blob_smooth_width(b);
    if (b->mode == BLOB_SOFT_SUM && s > 0.0) {
        double S = blob_soft_sum(b, px, py, s);
        if (!(S > 0.0)) return s;
        return s * (1.0 - std::sqrt(S));
    }
    if (b->mode == BLOB_NORMAL_WEIGHTED && s > 0.0) {
        double nx = 0.0, ny = 0.0;
        double d = blob_rect_distance_normal(b, 0, &nx, &ny, px, py);
        for (std::uint64_t i = 1; i < b->count; ++i) {
            double mx = 0.0, my = 0.0;
            double di = blob_rect_distance_normal(b, i, &mx, &my, px, py);
            double h = s - blob_abs(d - di);
            double m = mind(d, di);
            if (h > 0.0) {
                double w = mind(1.0 - (nx * mx + ny * my), 1.0);
                double f = h / s;
                m = m - f * f * s * 0.25 * w;
            }
            if (di < d) nx = mx, ny = my;
            d = m;
        }
        return d;
    }
    double d = blob_rect_distance(b, 0, px, py);
    for (std::uint64_t i = 1; i < b->count; ++i) {
        double di = blob_rect_distance(b, i, px, py);
        if (s <= 0.0 || b->mode == BLOB_SOFT_SUM)
            d = mind(d, di);
        else if (b->mode == BLOB_CUBIC)
            d = smin_cubic(d, di, s);
        else
            d = smin_quadratic(d, di, s);
    }
    return d;
}

double coverage_from_distance(double d) {
    double c = 0.5 - d;
    if (!(c > 0.0)) return 0.0;
    return c > 1.0 ? 1.0 : c;
}

std::uint32_t blob_colour_at(const Blob* b, double px, double py) {
    if (b->count == 0) return 0;
    double d[BLOB_MAX];
    std::uint64_t nearest = 0;
    for (std::uint64_t i = 0; i < b->count; ++i) {
        d[i] = blob_rect_distance(b, i, px, py);
        if (d[i] < d[nearest]) nearest = i;
    }
    double s = blob_smooth_width(b);
    double wsum = 0.0, acc[4] = {0.0, 0.0, 0.0, 0.0};
    for (std::uint64_t i = 0; i < b->count; ++i) {
        double w = 0.0;
        if (i == nearest) {
            w = 1.0;
        } else if (s > 0.0) {
            double t = 1.0 - (d[i] - d[nearest]) / s;
            if (t > 0.0) w = t * t;
        }
        if (w == 0.0) continue;
        wsum += w;
        for (int k = 0; k < 4; ++k)
            acc[k] += w * double((b->colour[i] >> (24 - 8 * k)) & 0xFF);
    }
    std::uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        double v = acc[k] / wsum + 0.5;
        std::uint32_t byte = v >= 255.0 ? 255u : v > 0.0 ? std::uint32_t(v) : 0u;
        out |= byte << (24 - 8 * k);
    }
    return out;
}

std::int64_t blob_tile_owner(const Blob* b, double cx, double cy, double half_diagonal) {
    if (b->count == 0) return -1;
    double d[BLOB_MAX];
    std::uint64_t nearest = 0;
    for (std::uint64_t i = 0; i < b->count; ++i) {
        d[i] = blob_rect_distance(b, i, cx, cy);
        if (d[i] < d[nearest]) nearest = i;
    }
    double s = blob_smooth_width(b);
    // Another box's weight is zero only when it is at least s farther than
    // the nearest; a tie goes to the lower index, so it must be strict.
    for (std::uint64_t i = 0; i < b->count; ++i)
        if (i != nearest && !(d[i] - d[nearest] - 2.0 * half_diagonal - ROUNDING > s)) return -1;
    return std::int64_t(nearest);
}

void blob_distance_bounds(const Blob* b, double cx, double cy, double half_diagonal, double slope, double* lo,
                          double* hi) {
    if (b->count == 0) {
        *lo = *hi = FAR;
        return;
    }
    const double s = blob_smooth_width(b);
    if (b->mode != BLOB_NORMAL_WEIGHTED || !(s > 0.0)) {
        // These fields change by at most slope per pixel of distance.
        const double d = blob_distance(b, cx, cy), reach = slope * half_diagonal;
        *lo = d - reach;
        *hi = d + reach;
        return;
    }
    // The normal-weighted blend jumps where a nearest normal turns, so it
    // has no such slope: follow blob_distance's chain with intervals. Each
    // box's distance moves by at most the half diagonal; a blend step lies
    // between the smaller distance less the largest bend and that distance.
    const double d0 = blob_rect_distance(b, 0, cx, cy);
    double l = d0 - half_diagonal, h = d0 + half_diagonal;
    for (std::uint64_t i = 1; i < b->count; ++i) {
        const double di = blob_rect_distance(b, i, cx, cy);
        const double li = di - half_diagonal, hi_i = di + half_diagonal;
        const double gap = maxd(maxd(l - hi_i, li - h), 0.0);
        const double f = maxd(s - gap, 0.0) / s;
        l = mind(l, li) - f * f * s * 0.25;
        h = mind(h, hi_i);
    }
    *lo = l;
    *hi = h;
}

void blob_fill_tile(canvas::Canvas* c, const Blob* b, std::uint32_t colour, std::int64_t x0, std::int64_t y0,
                    std::int64_t x1, std::int64_t y1, double slope, bool tiled, bool per_slot) {
    std::int64_t owner = -1;
    if (tiled) {
        const double w = double(x1 - x0), h = double(y1 - y0);
        const double cx = double(x0 + x1) / 2.0, cy = double(y0 + y1) / 2.0;
        const double hx = (w - 1.0) / 2.0, hy = (h - 1.0) / 2.0;
        const double hd = std::sqrt(hx * hx + hy * hy);
        double lo = 0.0, hi = 0.0;
        blob_distance_bounds(b, cx, cy, hd, slope, &lo, &hi);
        if (per_slot) owner = blob_tile_owner(b, cx, cy, hd);
        // The bounds are widened by a rounding allowance so that a pixel
        // on the very edge of a decision is always drawn on its own.
        if (lo - ROUNDING >= 0.5) return;
        if (hi + ROUNDING <= -0.5) {
            if (!per_slot) {
                canvas::fill_rect(c, colour, double(x0), double(y0), double(x1), double(y1));
                return;
            }
            if (owner >= 0) {
                canvas::fill_rect(c, b->colour[owner], double(x0), double(y0), double(x1), double(y1));
                return;
            }
        }
        if (x1 - x0 > LEAF || y1 - y0 > LEAF) {
            std::int64_t mx = x0 + (x1 - x0 + 1) / 2, my = y0 + (y1 - y0 + 1) / 2;
            blob_fill_tile(c, b, colour, x0, y0, mx, my, slope, true, per_slot);
            if (x1 > mx) blob_fill_tile(c, b, colour, mx, y0, x1, my, slope, true, per_slot);
            if (y1 > my) blob_fill_tile(c, b, colour, x0, my, mx, y1, slope, true, per_slot);
            if (x1 > mx && y1 > my) blob_fill_tile(c, b, colour, mx, my, x1, y1, slope, true, per_slot);
            return;
        }
    }
    for (std::int64_t y = y0; y < y1; ++y) {
        const double py = double(y) + 0.5;
        for (std::int64_t x = x0; x < x1; ++x) {
            const double px = double(x) + 0.5;
            double cov = coverage_from_distance(blob_distance(b, px, py));
            if (!(cov > 0.0)) continue;
            std::uint32_t col = colour;
            if (per_slot) col = owner >= 0 ? b->colour[owner] : blob_colour_at(b, px, py);
            canvas::plot(c, std::uint64_t(x), std::uint64_t(y), col, cov);
        }
    }
}

void blob_draw(painter::Painter* p, const Blob* b, std::uint32_t colour, bool tiled, bool per_slot) {
    if (b->count == 0 || b->count > BLOB_MAX) return;
    colour = painter::default_alpha(colour);
    canvas::Canvas* c = painter::canvas(p);
    if (!c) return;
    if (gpu::of_canvas(c)) {
        // A renderer draws the slots as separate rounded rectangles, unmerged.
        for (std::uint64_t i = 0; i < b->count; ++i)
            painter::fill_round_rect(p, per_slot ? b->colour[i] : colour, b->cx[i] - b->hw[i],
                                     b->cy[i] - b->hh[i], 2.0 * b->hw[i], 2.0 * b->hh[i], b->radius[i]);
        return;
    }
    if (!canvas::is_ok(c)) return;
    const double s = blob_smooth_width(b);
    double bx0 = b->cx[0] - b->hw[0], by0 = b->cy[0] - b->hh[0];
    double bx1 = b->cx[0] + b->hw[0], by1 = b->cy[0] + b->hh[0];
    for (std::uint64_t i = 1; i < b->count; ++i) {
        bx0 = mind(bx0, b->cx[i] - b->hw[i]);
        by0 = mind(by0, b->cy[i] - b->hh[i]);
        bx1 = maxd(bx1, b->cx[i] + b->hw[i]);
        by1 = maxd(by1, b->cy[i] + b->hh[i]);
    }
    const double grow = s + MARGIN;
    bx0 = maxd(bx0 - grow, 0.0);
    by0 = maxd(by0 - grow, 0.0);
    bx1 = mind(bx1 + grow, double(c->width));
    by1 = mind(by1 + grow, double(c->height));
    // NaN geometry fails these tests and draws nothing.
    if (!(bx0 < bx1) || !(by0 < by1)) return;
    const std::int64_t x0 = std::int64_t(bx0), y0 = std::int64_t(by0);
    const std::int64_t x1 = std::int64_t(std::ceil(bx1)), y1 = std::int64_t(std::ceil(by1));
    const double slope = b->mode == BLOB_SOFT_SUM ? std::sqrt(double(b->count)) : 1.0;
    for (std::int64_t ty = y0; ty < y1; ty += TILE) {
        std::int64_t ty1 = ty + TILE < y1 ? ty + TILE : y1;
        for (std::int64_t tx = x0; tx < x1; tx += TILE) {
            std::int64_t tx1 = tx + TILE < x1 ? tx + TILE : x1;
            blob_fill_tile(c, b, colour, tx, ty, tx1, ty1, slope, tiled, per_slot);
        }
    }
}

void blob_fill(painter::Painter* p, const Blob* b, std::uint32_t colour) {
    blob_fill_colour(p, b, colour, true);
}

void blob_fill_colour(painter::Painter* p, const Blob* b, std::uint32_t colour, bool tiled) {
    blob_draw(p, b, colour, tiled, false);
}

void blob_fill_slots(painter::Painter* p, const Blob* b) {
    blob_draw(p, b, 0, true, true);
}

} // namespace effect
