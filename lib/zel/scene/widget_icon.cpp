// The small vector shapes of indicators, drawn from plain rectangles and
// one rounded rectangle: no paths, no glyphs.
#include <cmath>

#include "zel/draw/painter.h"
#include "zel/scene/widget.h"

namespace widget {
namespace {

// Squares stamped per pixel of a segment's longer extent.
constexpr double STAMPS_PER_PIXEL = 2.0;

struct Point {
    double x, y;
};

// Scales the tick's three corners, given as fractions of size, into the box at x, y. The strokes
// run p1 to p2, then p2 to p3.
void check_points(Point* p1, Point* p2, Point* p3, double x, double y, double size) {
    *p1 = {x + CHECK_X1 * size, y + CHECK_Y1 * size};
    *p2 = {x + CHECK_X2 * size, y + CHECK_Y2 * size};
    *p3 = {x + CHECK_X3 * size, y + CHECK_Y3 * size};
}

// Draws the first part of the line a to b: f 0.5 ends halfway, f 1 ends at b.
void partial(painter::Painter* p, std::uint32_t colour, Point a, Point b, double f, double width) {
    icon_segment(p, colour, a.x, a.y, a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, width);
}

} // namespace

// Stamps squares along the line. From (0, 0) to (10, 4) the longer extent is 10, so n is 20 and 21
// squares land 0.5 apart in x and 0.2 in y. Steps stay under a pixel until the bound applies, and
// a square is at least a pixel wide, so no gaps show.
void icon_segment(painter::Painter* p, std::uint32_t colour, double x0, double y0, double x1, double y1,
                  double width) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double longer = std::fabs(dx) > std::fabs(dy) ? std::fabs(dx) : std::fabs(dy);
    const double steps = STAMPS_PER_PIXEL * longer;
    // Bounded: a segment longer than any canvas is not worth more squares.
    constexpr double MOST = 1 << 20;
    // The minimum of 1 keeps the division by n defined for a zero-length line. The upper bound is
    // applied before the cast, keeping the value within the integer's range.
    std::int64_t n = steps >= 1.0 ? std::int64_t(steps < MOST ? steps : MOST) : 1;
    // Written as a negation so that NaN also becomes 1.
    if (!(width >= 1.0)) width = 1.0;
    const double half = width / 2;
    for (std::int64_t i = 0; i <= n; ++i) {
        const double f = double(i) / double(n);
        painter::fill_rect(p, colour, x0 + dx * f - half, y0 + dy * f - half, width, width);
    }
}

void icon_check(painter::Painter* p, std::uint32_t colour, double x, double y, double size, double width) {
    Point p1, p2, p3;
    check_points(&p1, &p2, &p3, x, y, size);
    icon_segment(p, colour, p1.x, p1.y, p2.x, p2.y, width);
    icon_segment(p, colour, p2.x, p2.y, p3.x, p3.y, width);
}

// Draws the tick as if by pen, with t the share of the way done. The short stroke takes the first
// CHECK_SHORT_SHARE of t and the long stroke the rest.
void icon_check_progress(painter::Painter* p, std::uint32_t colour, double x, double y, double size,
                         double width, double t) {
    if (t >= 1.0) {
        icon_check(p, colour, x, y, size, width);
        return;
    }
    // Catches NaN as well as zero and negative progress.
    if (!(t > 0.0)) return;
    Point p1, p2, p3;
    check_points(&p1, &p2, &p3, x, y, size);
    if (t <= CHECK_SHORT_SHARE) {
        partial(p, colour, p1, p2, t / CHECK_SHORT_SHARE, width);
        return;
    }
    icon_segment(p, colour, p1.x, p1.y, p2.x, p2.y, width);
    // Here t lies above the share and below 1, so the divisor is positive. With a share of 0.4, t
    // 0.7 would give 0.5, half the long stroke.
    partial(p, colour, p2, p3, (t - CHECK_SHORT_SHARE) / (1.0 - CHECK_SHORT_SHARE), width);
}

// A square with corner radius d / 2 is a circle; x, y is its top left corner, not its centre.
void icon_dot(painter::Painter* p, std::uint32_t colour, double x, double y, double d) {
    painter::fill_round_rect(p, colour, x, y, d, d, d / 2);
}

// Stacks one-pixel strips, each 2 shorter than the last. Size 8 gives four strips of 8, 6, 4 and
// 2, so the shape is only half as deep as it is wide, measured from x, y.
void icon_triangle(painter::Painter* p, std::uint32_t direction, std::uint32_t colour, double x, double y,
                   double size) {
    const double half = size * 0.5;
    // Bounded like a segment; a triangle taller than any canvas draws its
    // first rows only.
    constexpr double MOST = 1 << 16;
    const std::int64_t k = half >= 1.0 ? std::int64_t(half < MOST ? half : MOST) : 0;
    for (std::int64_t i = 0; i < k; ++i) {
        const double span = size - 2.0 * double(i);
        if (!(span > 0)) break;
        // di counts away from x or y and back counts towards it. Using back for the strip's
        // position puts the widest strip last, which turns the tip to the top or left.
        const double di = double(i), back = double(k - 1 - i);
        switch (direction) {
        case POINT_DOWN:
            painter::fill_rect(p, colour, x + di, y + di, span, 1);
            break;
        case POINT_UP:
            painter::fill_rect(p, colour, x + di, y + back, span, 1);
            break;
        case POINT_LEFT:
            painter::fill_rect(p, colour, x + back, y + di, 1, span);
            break;
        // Any direction not named above points right.
        default:
            painter::fill_rect(p, colour, x + di, y + di, 1, span);
            break;
        }
    }
}

void icon_chevron_down(painter::Painter* p, std::uint32_t colour, double x, double y, double size) {
    icon_triangle(p, POINT_DOWN, colour, x, y, size);
}

// The bar is centred vertically: with size 16 and width 2 it covers y + 7 to y + 9.
void icon_dash(painter::Painter* p, std::uint32_t colour, double x, double y, double size, double width) {
    if (!(width >= 1.0)) width = 1.0;
    painter::fill_rect(p, colour, x + DASH_INSET * size, y + size / 2 - width / 2, DASH_SPAN * size, width);
}

} // namespace widget
