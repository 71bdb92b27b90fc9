#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "zel/draw/geom.h"
#include "zel/draw/painter.h"
#include "zel/draw/raster.h"

namespace {

struct Pt {
    double x, y;
};
using Contour = std::vector<Pt>;

// Independent reference: clip each contour to the pixel square
// (Sutherland-Hodgman) and take its signed area; the sum over contours is
// the integral of the winding number over the pixel.
double clipped_area(const Contour& poly, double x0, double y0, double x1, double y1) {
    std::vector<Pt> in = poly, out;
    auto clip = [&](auto inside, auto cross) {
        out.clear();
        for (std::size_t i = 0; i < in.size(); ++i) {
            Pt a = in[i], b = in[(i + 1) % in.size()];
            bool ia = inside(a), ib = inside(b);
            if (ia) out.push_back(a);
            if (ia != ib) out.push_back(cross(a, b));
        }
        in.swap(out);
    };
    auto at_x = [](double X) {
        return [X](Pt a, Pt b) { return Pt{X, a.y + (b.y - a.y) * (X - a.x) / (b.x - a.x)}; };
    };
    auto at_y = [](double Y) {
        return [Y](Pt a, Pt b) { return Pt{a.x + (b.x - a.x) * (Y - a.y) / (b.y - a.y), Y}; };
    };
    clip([&](Pt p) { return p.x >= x0; }, at_x(x0));
    clip([&](Pt p) { return p.x <= x1; }, at_x(x1));
    clip([&](Pt p) { return p.y >= y0; }, at_y(y0));
    clip([&](Pt p) { return p.y <= y1; }, at_y(y1));
    double a = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        Pt p = in[i], q = in[(i + 1) % in.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

double reference(const std::vector<Contour>& shape, double x, double y) {
    double s = 0;
    for (const auto& c : shape)
        s += clipped_area(c, x, y, x + 1, y + 1);
    s = std::fabs(s);
    return s < 1 ? s : 1;
}

void add_shape(raster::Raster* r, const std::vector<Contour>& shape) {
    for (const auto& c : shape)
        for (std::size_t i = 0; i < c.size(); ++i) {
            Pt a = c[i], b = c[(i + 1) % c.size()];
            raster::line(r, a.x, a.y, b.x, b.y);
        }
}

struct Buf {
    std::vector<double> cells;
    raster::Raster r;
    explicit Buf(std::size_t bytes) : cells(bytes / 8) {
        raster::clear_record(&r);
        raster::init(&r, cells.data(), bytes);
    }
};

std::vector<Contour> random_shape(std::mt19937_64& rng, double lo_x, double hi_x, double lo_y, double hi_y,
                                  int contours) {
    std::uniform_real_distribution<double> ux(lo_x, hi_x), uy(lo_y, hi_y);
    std::uniform_int_distribution<int> n(3, 9);
    std::vector<Contour> s;
    for (int k = 0; k < contours; ++k) {
        Contour c;
        int m = n(rng);
        for (int i = 0; i < m; ++i)
            c.push_back({ux(rng), uy(rng)});
        s.push_back(c);
    }
    return s;
}

// A random shape over a w x h box at (ox, oy), reaching past it; with
// spans, also triangles far apart along it (column spans with gaps
// between).
std::vector<Contour> spread_shape(std::mt19937_64& rng, double ox, double oy, std::uint64_t w,
                                  std::uint64_t h, bool spans) {
    std::vector<Contour> s = random_shape(rng, ox - 2, ox + double(w) + 2, oy - 2, oy + double(h) + 2, 2);
    if (spans)
        for (double x = ox + 1; x < ox + double(w); x += 24)
            s.push_back({{x, oy + 1}, {x + 3.5, oy + 2}, {x + 1.5, oy + double(h) - 1}});
    return s;
}

// Raster and reference agree on every pixel of the box.
void expect_exact(const raster::Raster* r, const std::vector<Contour>& shape) {
    for (std::uint64_t y = 0; y < raster::height(r); ++y)
        for (std::uint64_t x = 0; x < raster::width(r); ++x) {
            double want = reference(shape, r->origin_x + double(x), r->origin_y + double(y));
            ASSERT_NEAR(want, raster::coverage_at(r, x, y), 1e-9) << "pixel " << x << "," << y;
        }
}

TEST(Raster, RandomPolygonsMatchExactArea) {
    std::mt19937_64 rng(7);
    Buf b(raster::bytes_needed(24, 20));
    for (int iter = 0; iter < 300; ++iter) {
        // Points well outside the box on every side, random orientation,
        // several contours (overlaps, holes, self-intersections).
        auto shape = random_shape(rng, 2.0, 38.0, 1.0, 33.0, 1 + iter % 3);
        ASSERT_TRUE(raster::begin(&b.r, 24, 20, 8.25, 6.5));
        add_shape(&b.r, shape);
        raster::finish(&b.r);
        expect_exact(&b.r, shape);
        if (HasFatalFailure()) return;
    }
}

TEST(Raster, ShapesWiderThanTheBoxKeepExactArea) {
    // Edges crossing the left bound inside a row: clamping x would move
    // their area into the wrong pixels.
    Buf b(raster::bytes_needed(6, 4));
    std::vector<std::vector<Contour>> cases = {
        {{{-3.0, 0.0}, {5.5, 4.0}, {-1.0, 4.0}}},
        {{{-2.5, 0.2}, {8.7, 0.9}, {7.9, 3.6}, {-0.5, 3.1}}},
        {{{2.0, -1.0}, {9.0, 3.0}, {1.0, 5.0}}},
        {{{-4.0, -1.0}, {10.0, -1.0}, {10.0, 5.0}, {-4.0, 5.0}},
         {{1.5, 1.5}, {1.5, 2.5}, {3.5, 2.5}, {3.5, 1.5}}},
    };
    for (const auto& s : cases) {
        ASSERT_TRUE(raster::begin(&b.r, 6, 4, 0.0, 0.0));
        add_shape(&b.r, s);
        raster::finish(&b.r);
        expect_exact(&b.r, s);
    }
}

TEST(Raster, WorkedRectangle) {
    Buf b(raster::bytes_needed(5, 2));
    ASSERT_TRUE(raster::begin(&b.r, 5, 2, 0, 0));
    add_shape(&b.r, {{{1.25, 0}, {3.75, 0}, {3.75, 2}, {1.25, 2}}});
    raster::finish(&b.r);
    const double want[5] = {0, 0.75, 1, 0.75, 0};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_DOUBLE_EQ(want[x], raster::coverage_at(&b.r, x, y));
    EXPECT_EQ(0.0, raster::coverage_at(&b.r, 5, 0));
    EXPECT_EQ(0.0, raster::coverage_at(&b.r, 0, 2));
}

double polygon_area(const Contour& c) {
    double a = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        Pt p = c[i], q = c[(i + 1) % c.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return std::fabs(a / 2);
}

Contour star(double cx, double cy, double r0, double r1, int n, double phase) {
    Contour c;
    for (int i = 0; i < 2 * n; ++i) {
        double a = phase + M_PI * i / n, r = i % 2 ? r0 : r1;
        c.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return c;
}

TEST(Raster, InvariantsAreaTranslationReversal) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Buf a(raster::bytes_needed(40, 40)), b(raster::bytes_needed(40, 40));
    for (int iter = 0; iter < 50; ++iter) {
        Contour c =
            star(15 + 5 * u(rng), 15 + 5 * u(rng), 3 + 3 * u(rng), 9 + 4 * u(rng), 5 + iter % 7, u(rng));
        ASSERT_TRUE(raster::begin(&a.r, 40, 40, 0, 0));
        add_shape(&a.r, {c});
        raster::finish(&a.r);
        double total = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                total += raster::coverage_at(&a.r, x, y);
        EXPECT_NEAR(polygon_area(c), total, 1e-9);

        // Moved by whole pixels (3, 7) and traced backwards: same coverage.
        Contour moved;
        for (auto it = c.rbegin(); it != c.rend(); ++it)
            moved.push_back({it->x + 3, it->y + 7});
        ASSERT_TRUE(raster::begin(&b.r, 40, 40, 0, 0));
        add_shape(&b.r, {moved});
        raster::finish(&b.r);
        for (int y = 0; y < 33; ++y)
            for (int x = 0; x < 37; ++x) {
                ASSERT_NEAR(raster::coverage_at(&a.r, x, y), raster::coverage_at(&b.r, x + 3, y + 7), 1e-12);
            }
    }
}

TEST(Raster, WindingTwiceSaturatesAndReversedInnerCutsHole) {
    Buf b(raster::bytes_needed(10, 10));
    Contour outer = {{1, 1}, {9, 1}, {9, 9}, {1, 9}};
    Contour inner = {{3, 3}, {3, 7}, {7, 7}, {7, 3}}; // opposite direction
    ASSERT_TRUE(raster::begin(&b.r, 10, 10, 0, 0));
    add_shape(&b.r, {outer, outer, inner});
    raster::finish(&b.r);
    EXPECT_EQ(1.0, raster::coverage_at(&b.r, 2, 2));
    // The doubled outer contour winds twice, one reversed inner only once.
    EXPECT_EQ(1.0, raster::coverage_at(&b.r, 5, 5));
    ASSERT_TRUE(raster::begin(&b.r, 10, 10, 0, 0));
    add_shape(&b.r, {outer, inner});
    raster::finish(&b.r);
    EXPECT_EQ(1.0, raster::coverage_at(&b.r, 2, 2));
    EXPECT_EQ(0.0, raster::coverage_at(&b.r, 5, 5));
}

TEST(Raster, BandedFinishEqualsPlainBitForBit) {
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Buf a(raster::bytes_needed(64, 64)), b(raster::bytes_needed(64, 64));
    int banded = 0;
    for (int iter = 0; iter < 40; ++iter) {
        double x = 1 + 3 * u(rng), y = 1 + 3 * u(rng), w = 20 + 30 * u(rng), h = 20 + 30 * u(rng);
        double rad = 12 * u(rng), s = 1 + 4 * u(rng);
        for (int stroke = 0; stroke < 2; ++stroke) {
            for (Buf* p : {&a, &b}) {
                ASSERT_TRUE(raster::begin(&p->r, 60, 60, 0, 0));
                painter::add_round_rect(&p->r, x, y, w, h, rad);
                if (stroke)
                    painter::add_round_rect_reversed(&p->r, x + s, y + s, w - 2 * s, h - 2 * s,
                                                     std::max(rad - s, 0.0));
            }
            std::uint64_t ba = 0, bb = 0;
            painter::round_rect_band(&ba, &bb, x, y, w, h, rad, 0);
            if (stroke) {
                std::uint64_t ia = 0, ib = 0;
                painter::round_rect_band(&ia, &ib, x + s, y + s, w - 2 * s, h - 2 * s, std::max(rad - s, 0.0),
                                         0);
                ba = std::max(ba, ia);
                bb = std::min(bb, ib);
            }
            if (ba + 1 >= bb) continue; // corners meet: no straight middle
            ++banded;
            raster::finish(&a.r);
            raster::finish_banded(&b.r, ba, bb);
            EXPECT_EQ(ba + 1, b.r.band_start);
            for (int yy = 0; yy < 60; ++yy)
                for (int xx = 0; xx < 60; ++xx) {
                    ASSERT_EQ(raster::coverage_at(&a.r, xx, yy), raster::coverage_at(&b.r, xx, yy));
                }
            EXPECT_EQ(raster::span_y0(&a.r), raster::span_y0(&b.r));
            EXPECT_EQ(raster::span_y1(&a.r), raster::span_y1(&b.r));
            EXPECT_EQ(raster::span_x0(&a.r), raster::span_x0(&b.r));
            EXPECT_EQ(raster::span_x1(&a.r), raster::span_x1(&b.r));
        }
    }
    EXPECT_GT(banded, 50);
}

TEST(Raster, BigShapeThenSmallEqualsFreshRaster) {
    Buf used(raster::bytes_needed(80, 60)), fresh(raster::bytes_needed(80, 60));
    std::vector<Contour> big = {star(40, 30, 10, 35, 9, 0.3)};
    // An open contour: its winding runs on to the right edge (tail scan).
    ASSERT_TRUE(raster::begin(&used.r, 80, 60, 0, 0));
    add_shape(&used.r, big);
    raster::line(&used.r, 10.5, 3.0, 11.0, 50.0);
    raster::finish(&used.r);
    std::vector<Contour> small = {{{2.3, 1.2}, {9.8, 2.9}, {4.1, 7.7}}};
    for (int shape = 0; shape < 4; ++shape) {
        if (shape == 2) {
            // A banded big shape: its band rows are cleared by finishing.
            ASSERT_TRUE(raster::begin(&used.r, 80, 60, 0, 0));
            painter::add_round_rect(&used.r, 1.5, 1.25, 75, 55, 9);
            std::uint64_t a, b;
            painter::round_rect_band(&a, &b, 1.5, 1.25, 75, 55, 9, 0);
            raster::finish_banded(&used.r, a, b);
            ASSERT_EQ(1u, used.r.band_clean);
        }
        std::uint64_t w = shape % 2 ? 12 : 30, h = shape % 2 ? 9 : 40; // narrower stride, then wider
        ASSERT_TRUE(raster::begin(&used.r, w, h, 0.5, 0.25));
        ASSERT_TRUE(raster::begin(&fresh.r, w, h, 0.5, 0.25));
        add_shape(&used.r, small);
        add_shape(&fresh.r, small);
        raster::finish(&used.r);
        raster::finish(&fresh.r);
        for (std::uint64_t y = 0; y < h; ++y)
            for (std::uint64_t x = 0; x < w; ++x) {
                ASSERT_EQ(raster::coverage_at(&fresh.r, x, y), raster::coverage_at(&used.r, x, y));
            }
        // Cells outside the new dirty box are zero, as the next shape assumes.
        std::uint64_t cells = (w + 2) * h;
        for (std::uint64_t i = 0; i < cells; ++i) {
            std::uint64_t y = i / (w + 2), x = i % (w + 2);
            bool inside =
                y >= used.r.dirty_y0 && y < used.r.dirty_y1 && x >= used.r.dirty_x0 && x < used.r.dirty_x1;
            if (!inside) {
                ASSERT_EQ(0.0, used.cells[i]) << i;
            }
        }
    }
}

// A caller whose "identical" band rows are not: the public finish must
// still give every cell its own coverage and leave no stale cell for the
// next shape.
TEST(Raster, BandWhoseRowsDifferIsNotTrusted) {
    Buf used(raster::bytes_needed(40, 40)), fresh(raster::bytes_needed(40, 40));
    std::vector<Contour> star_shape = {star(20, 20, 4, 17, 7, 0.2)};
    for (Buf* p : {&used, &fresh}) {
        ASSERT_TRUE(raster::begin(&p->r, 40, 40, 0, 0));
        add_shape(&p->r, star_shape);
    }
    raster::finish_banded(&used.r, 5, 35);
    raster::finish(&fresh.r);
    for (std::uint64_t y = 0; y < 40; ++y)
        for (std::uint64_t x = 0; x < 40; ++x) {
            ASSERT_EQ(raster::coverage_at(&fresh.r, x, y), raster::coverage_at(&used.r, x, y))
                << x << "," << y;
        }
    // The next shape starts from clean cells.
    std::vector<Contour> small = {{{2.3, 1.2}, {9.8, 2.9}, {4.1, 7.7}}};
    for (Buf* p : {&used, &fresh}) {
        ASSERT_TRUE(raster::begin(&p->r, 40, 40, 0, 0));
        add_shape(&p->r, small);
        raster::finish(&p->r);
    }
    for (std::uint64_t y = 0; y < 40; ++y)
        for (std::uint64_t x = 0; x < 40; ++x) {
            ASSERT_EQ(raster::coverage_at(&fresh.r, x, y), raster::coverage_at(&used.r, x, y))
                << x << "," << y;
        }
}

TEST(Raster, RefusalsAndEmptyShapes) {
    Buf b(raster::bytes_needed(8, 8));
    EXPECT_FALSE(raster::begin(&b.r, 9, 8, 0, 0));
    EXPECT_FALSE(raster::is_ok(&b.r));
    raster::line(&b.r, 0, 0, 5, 5); // no-op while not ok
    raster::finish(&b.r);
    EXPECT_EQ(0u, raster::span_y1(&b.r));
    EXPECT_EQ(UINT64_MAX, raster::bytes_needed(UINT64_MAX - 1, 2));
    EXPECT_EQ(UINT64_MAX, raster::bytes_needed(1ull << 40, 1ull << 40));
    EXPECT_FALSE(raster::begin(&b.r, 1ull << 62, 1ull << 62, 0, 0));

    for (auto wh : {std::pair<int, int>{0, 5}, {5, 0}}) {
        ASSERT_TRUE(raster::begin(&b.r, wh.first, wh.second, 0, 0));
        raster::line(&b.r, 0, 0, 3, 4);
        raster::line(&b.r, 3, 4, 0, 4);
        raster::finish(&b.r);
        EXPECT_EQ(0u, raster::span_y1(&b.r));
    }
    ASSERT_TRUE(raster::begin(&b.r, 8, 8, 0, 0));
    const double nan = std::nan(""), inf = INFINITY;
    raster::line(&b.r, 1, 1, nan, 5);
    raster::line(&b.r, 1, 3, 7, 3);
    raster::line(&b.r, -inf, 0, 4, 6);
    raster::line(&b.r, 1e308, 0, -1e308, 6); // slope overflows
    raster::finish(&b.r);
    EXPECT_EQ(0u, raster::span_y1(&b.r));
    EXPECT_EQ(0u, raster::box_x1(&b.r));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(0.0, raster::coverage_at(&b.r, x, y));
}

TEST(Raster, HugeCoordinatesStayExact) {
    Buf b(raster::bytes_needed(6, 4));
    std::vector<Contour> s = {{{-1e12, 0.5}, {3.5, 0.5}, {3.5, 3.5}, {-1e12, 3.5}}};
    ASSERT_TRUE(raster::begin(&b.r, 6, 4, 0, 0));
    add_shape(&b.r, s);
    raster::finish(&b.r);
    EXPECT_NEAR(0.5, raster::coverage_at(&b.r, 0, 0), 1e-9);
    EXPECT_NEAR(1.0, raster::coverage_at(&b.r, 2, 1), 1e-9);
    EXPECT_NEAR(0.5, raster::coverage_at(&b.r, 3, 2), 1e-9);
    EXPECT_EQ(0.0, raster::coverage_at(&b.r, 4, 2));

    // Edges spanning nearly the whole double range keep their split exact.
    std::vector<Contour> wide = {{{-1e307, 0.0}, {1e307, 4.0}, {-1e307, 4.0}}};
    ASSERT_TRUE(raster::begin(&b.r, 6, 4, 0, 0));
    add_shape(&b.r, wide);
    raster::finish(&b.r);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_NEAR(reference(wide, x, y), raster::coverage_at(&b.r, x, y), 1e-9);
}

TEST(Raster, CurveSegmentsAndRounding) {
    EXPECT_EQ(1u, raster::curve_segments(0));
    EXPECT_EQ(2u, raster::curve_segments(1));
    EXPECT_EQ(19u, raster::curve_segments(100));
    EXPECT_EQ(400u, raster::curve_segments(1e12));
    EXPECT_EQ(400u, raster::curve_segments(INFINITY));
    EXPECT_EQ(1u, raster::curve_segments(std::nan("")));
    EXPECT_EQ(3.0, geom::round_half_up(2.5));
    EXPECT_EQ(-2.0, geom::round_half_up(-2.5));
    EXPECT_EQ(0.0, geom::round_half_up(1e16));
    EXPECT_EQ(0.0, geom::round_half_up(std::nan("")));
    EXPECT_EQ(0, geom::sat_i64(std::nan("")));
    EXPECT_EQ(INT64_MAX, geom::sat_i64(1e300));
    EXPECT_EQ(INT64_MIN, geom::sat_i64(-INFINITY));
    EXPECT_EQ(-2, geom::sat_i64(-2.9));
}

// The flattened curve is the polygon through its Bernstein points at
// t = i/n; the raster covers exactly that polygon's area.
TEST(Raster, CurvesCoverTheirFlattenedPolygon) {
    Buf b(raster::bytes_needed(20, 20));
    const double k = painter::kappa() * 16;
    auto total = [&] {
        double t = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                t += raster::coverage_at(&b.r, x, y);
        return t;
    };
    ASSERT_TRUE(raster::begin(&b.r, 20, 20, 0, 0));
    raster::line(&b.r, 1, 1, 17, 1);
    raster::cubic(&b.r, 17, 1, 17, 1 + k, 1 + k, 17, 1, 17);
    raster::line(&b.r, 1, 17, 1, 1);
    raster::finish(&b.r);
    Contour c = {{1, 1}};
    std::uint64_t n = raster::curve_segments(k + 2 * (16 - k) + k);
    EXPECT_EQ(11u, n);
    for (std::uint64_t i = 0; i <= n; ++i) {
        double t = double(i) / double(n), u = 1 - t;
        c.push_back({u * u * u * 17 + 3 * u * u * t * 17 + 3 * u * t * t * (1 + k) + t * t * t * 1,
                     u * u * u * 1 + 3 * u * u * t * (1 + k) + 3 * u * t * t * 17 + t * t * t * 17});
    }
    EXPECT_NEAR(polygon_area(c), total(), 1e-9);
    EXPECT_NEAR(M_PI * 256 / 4, total(), 1.0); // a quarter disc, give or take flattening

    ASSERT_TRUE(raster::begin(&b.r, 20, 20, 0, 0));
    raster::quad(&b.r, 1, 1, 19, 10, 1, 19);
    raster::line(&b.r, 1, 19, 1, 1);
    raster::finish(&b.r);
    n = raster::curve_segments(18 + 9 + 18 + 9);
    Contour q;
    for (std::uint64_t i = 0; i <= n; ++i) {
        double t = double(i) / double(n), u = 1 - t;
        q.push_back({u * u * 1 + 2 * u * t * 19 + t * t * 1, u * u * 1 + 2 * u * t * 10 + t * t * 19});
    }
    EXPECT_NEAR(polygon_area(q), total(), 1e-9);
}

// A batch of pieces adds exactly what the same lines and curves added one
// by one do: every cell's bits, the box and the band of rows alike, for
// pieces inside the box, crossing it, far out, not finite, and batches
// longer than the rasteriser flattens at once.
TEST(Raster, OutlineEqualsItsPiecesBitForBit) {
    const std::uint64_t W = 37, H = 29;
    Buf a(raster::bytes_needed(W, H)), b(raster::bytes_needed(W, H));
    std::mt19937_64 rng(7);
    for (int shape = 0; shape < 300; ++shape) {
        const double margin = shape % 3 == 0 ? 0.0 : shape % 3 == 1 ? 6.0 : 400.0;
        std::uniform_real_distribution<double> ux(-margin, double(W) + margin),
            uy(-margin, double(H) + margin);
        std::vector<raster::Piece> pieces;
        const int count = shape % 10 == 0 ? 500 : 1 + int(rng() % 40);
        double x = ux(rng), y = uy(rng);
        for (int i = 0; i < count; ++i) {
            const double nx = ux(rng), ny = uy(rng);
            raster::Piece p{x, y, ux(rng), uy(rng), nx, ny, rng() % 2 == 0};
            if (shape == 7 && i == 3) p.cx = NAN;
            if (shape == 8 && i == 5) p.y1 = INFINITY;
            pieces.push_back(p);
            x = nx, y = ny;
        }
        const double ox = double(shape % 5) - 2.5, oy = double(shape % 3) - 1.25;
        ASSERT_TRUE(raster::begin(&a.r, W, H, ox, oy));
        ASSERT_TRUE(raster::begin(&b.r, W, H, ox, oy));
        raster::outline(&a.r, pieces.data(), pieces.size());
        for (const raster::Piece& p : pieces) {
            if (p.curve)
                raster::quad(&b.r, p.x0, p.y0, p.cx, p.cy, p.x1, p.y1);
            else
                raster::line(&b.r, p.x0, p.y0, p.x1, p.y1);
        }
        raster::finish(&a.r);
        raster::finish(&b.r);
        for (std::uint64_t yy = 0; yy < H; ++yy)
            ASSERT_EQ(0, std::memcmp(raster::row(&a.r, yy), raster::row(&b.r, yy), W * sizeof(double)))
                << "shape " << shape << " row " << yy;
        EXPECT_EQ(raster::span_x0(&a.r), raster::span_x0(&b.r));
        EXPECT_EQ(raster::span_x1(&a.r), raster::span_x1(&b.r));
        EXPECT_EQ(raster::span_y0(&a.r), raster::span_y0(&b.r));
        EXPECT_EQ(raster::span_y1(&a.r), raster::span_y1(&b.r));
    }
}

// A curve wholly above or below the box adds nothing, however long: an
// outline of 300,000 such curves, each long enough for the most segments a
// curve is flattened into, costs no flattening (120 million points, counted
// by the rasteriser) and leaves the very cells of the curves inside the box
// alone.
TEST(Raster, CurvesAboveOrBelowTheBoxAreNotFlattened) {
    constexpr int FAR = 300000;
    const std::uint64_t W = 32, H = 32;
    const double ox = 3.0, oy = -2.0; // the box is y -2..30
    std::vector<raster::Piece> inside = {
        {4, 2, 30, 0, 33, 20, true}, {33, 20, 20, 34, 8, 28, true}, {8, 28, 0, 20, 4, 2, true}};
    std::vector<raster::Piece> all = inside;
    for (int i = 0; i < FAR; ++i) {
        const double side = i % 2 == 0 ? -1.0 : 1.0, x = double(i % 64) - 16.0;
        // Above: y at or below -3 (a pixel above the box); below: 31 or more.
        const double y = side < 0 ? -3.0 - double(i % 7) : 31.0 + double(i % 7);
        all.push_back({x, y, x + 4.0e5, y + side * 4.0e5, x - 4.0e5, y, true});
    }
    Buf a(raster::bytes_needed(W, H)), b(raster::bytes_needed(W, H));
    ASSERT_TRUE(raster::begin(&a.r, W, H, ox, oy));
    ASSERT_TRUE(raster::begin(&b.r, W, H, ox, oy));
    const std::uint64_t before = raster::curve_points();
    raster::outline(&a.r, all.data(), all.size());
    const std::uint64_t with_far = raster::curve_points() - before;
    raster::outline(&b.r, inside.data(), inside.size());
    const std::uint64_t alone = raster::curve_points() - before - with_far;
    EXPECT_GT(alone, 0u);
    EXPECT_EQ(alone, with_far); // the far curves flattened not one point
    EXPECT_EQ(0, std::memcmp(a.cells.data(), b.cells.data(), a.cells.size() * sizeof(double)));
    raster::finish(&a.r);
    raster::finish(&b.r);
    EXPECT_GT(raster::coverage_at(&a.r, 16, 16), 0.99);
    for (std::uint64_t y = 0; y < H; ++y)
        ASSERT_EQ(0, std::memcmp(raster::row(&a.r, y), raster::row(&b.r, y), W * sizeof(double))) << y;
}

// Coverage bytes: clamped to 0..1, times 255, plus a half, truncated, for
// every length around the eight-a-step loop.
TEST(Raster, CoverageBytesRoundAsTheScalarRule) {
    std::vector<double> v = {0.0,
                             -0.0,
                             -0.25,
                             1.0,
                             1.5,
                             0.5 / 255.0,
                             0.5 / 255.0 - 1e-12,
                             0.5 / 255.0 + 1e-12,
                             254.5 / 255.0,
                             254.5 / 255.0 - 1e-12,
                             0.5,
                             127.5 / 255.0,
                             1e-300,
                             0.999999};
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(-0.1, 1.1);
    while (v.size() < 200)
        v.push_back(u(rng));
    for (std::size_t n = 0; n <= 19; ++n) {
        for (std::size_t from = 0; from + n <= v.size(); from += 7) {
            std::vector<std::uint8_t> out(n + 1, 0xAB);
            raster::coverage_bytes(v.data() + from, n, out.data());
            for (std::size_t i = 0; i < n; ++i) {
                double c = v[from + i];
                c = c < 0.0 ? 0.0 : (c > 1.0 ? 1.0 : c);
                ASSERT_EQ(std::uint8_t(c * 255.0 + 0.5), out[i]) << v[from + i];
            }
            EXPECT_EQ(0xAB, out[n]); // nothing written past the end
        }
    }
}

// Finishing straight into bytes gives the bytes of the finished rows, for
// shapes whose rows pair up or not, open windings, shapes scattered over
// column spans and curves; it writes w bytes a row and leaves every cell
// zero for the next shape.
TEST(Raster, FinishBytesEqualsFinishedRowsAndLeavesCellsClean) {
    Buf fused(raster::bytes_needed(120, 40)), plain(raster::bytes_needed(120, 40));
    std::mt19937_64 rng(11);
    for (int shape = 0; shape < 60; ++shape) {
        const std::uint64_t w = 1 + rng() % 119, h = 1 + rng() % 39, stride = w + 3;
        const double ox = double(rng() % 7) - 3.0 + 0.25, oy = double(rng() % 5) - 2.0 + 0.5;
        ASSERT_TRUE(raster::begin(&fused.r, w, h, ox, oy));
        ASSERT_TRUE(raster::begin(&plain.r, w, h, ox, oy));
        std::vector<Contour> s = spread_shape(rng, ox, oy, w, h, shape % 3 == 0);
        for (raster::Raster* r : {&fused.r, &plain.r}) {
            add_shape(r, s);
            raster::quad(r, ox + 1, oy + 1, ox + double(w), oy, ox + 2, oy + double(h));
            if (shape % 4 == 1) raster::line(r, ox + 0.5, oy + 0.3, ox + 0.7, oy + double(h) - 0.2); // open
        }
        std::vector<std::uint8_t> got(stride * h, 0xAB);
        raster::finish_bytes(&fused.r, got.data(), stride);
        raster::finish(&plain.r);
        std::vector<std::uint8_t> want(w);
        for (std::uint64_t y = 0; y < h; ++y) {
            raster::coverage_bytes(raster::row(&plain.r, y), w, want.data());
            for (std::uint64_t x = 0; x < w; ++x)
                ASSERT_EQ(want[x], got[y * stride + x]) << "shape " << shape << " at " << x << "," << y;
            for (std::uint64_t x = w; x < stride; ++x)
                ASSERT_EQ(0xAB, got[y * stride + x]);
        }
        for (std::size_t i = 0; i < fused.cells.size(); ++i)
            ASSERT_EQ(0.0, fused.cells[i]) << "shape " << shape << " cell " << i;
    }
    // A shape that did not fit writes nothing.
    ASSERT_FALSE(raster::begin(&fused.r, 500, 500, 0, 0));
    std::uint8_t untouched = 0xAB;
    raster::finish_bytes(&fused.r, &untouched, 1);
    EXPECT_EQ(0xAB, untouched);
}

// Finishing that maps the coverage as it goes gives the doubles of
// finishing and then mapping each cell, over shapes with empty stretches
// between their column spans, open windings carried to the row's end, long
// stretches of one partial or full coverage (kept unwritten by plain
// finishing), a NaN delta, and a table that takes small coverage to 0
// (whose cells must still count in the box). The stretches it notes are
// the unmapped ones plain finishing notes, and none is left unwritten.
TEST(Raster, FinishMappedEqualsFinishThenMap) {
    constexpr std::uint64_t ENTRIES = std::uint64_t(raster::MAP_STEPS) + 1;
    std::vector<double> curve(ENTRIES), gappy(ENTRIES);
    for (std::uint64_t j = 0; j < ENTRIES; ++j) {
        const double a = double(j) / raster::MAP_STEPS;
        curve[j] = std::pow(a, 1 / 1.8);
        gappy[j] = j < 40 ? 0.0 : a * a;
    }
    auto map = [](const double* t, double below, double a) {
        if (!(a > 0.0 && a < below)) return a;
        const double v = a * raster::MAP_STEPS;
        const std::uint64_t i = std::uint64_t(v);
        return t[i] + (t[i + 1] - t[i]) * (v - double(i));
    };
    const std::uint64_t MAX_W = 300, MAX_H = 30;
    Buf fused(raster::bytes_needed(MAX_W, MAX_H)), plain(raster::bytes_needed(MAX_W, MAX_H));
    std::mt19937_64 rng(5);
    std::uint64_t lost = 0, unwritten = 0;
    for (int shape = 0; shape < 120; ++shape) {
        const double* table = shape % 2 ? gappy.data() : curve.data();
        const double below = shape % 3 == 0 ? 1.0 : 0.999999;
        const std::uint64_t w = 1 + rng() % MAX_W, h = 1 + rng() % MAX_H;
        const double ox = double(rng() % 7) - 3.0 + 0.25, oy = double(rng() % 5) - 2.0 + 0.5;
        ASSERT_TRUE(raster::begin(&fused.r, w, h, ox, oy));
        ASSERT_TRUE(raster::begin(&plain.r, w, h, ox, oy));
        std::vector<Contour> s = spread_shape(rng, ox, oy, w, h, shape % 3 == 0);
        if (shape % 4 == 2) { // level bars: long stretches of one coverage
            const double y = oy + double(h) / 3 + 0.375;
            s.push_back({{ox + 0.5, y},
                         {ox + double(w) - 0.5, y},
                         {ox + double(w) - 0.5, y + 2.25},
                         {ox + 0.5, y + 2.25}});
        }
        for (raster::Raster* r : {&fused.r, &plain.r}) {
            add_shape(r, s);
            if (shape % 4 == 1) raster::line(r, ox + 0.5, oy + 0.3, ox + 0.7, oy + double(h) - 0.2); // open
            if (shape % 10 == 7 && r->dirty_y1 > r->dirty_y0 && r->dirty_x1 > r->dirty_x0)
                r->cells[r->dirty_y0 * r->stride + r->dirty_x0] = std::numeric_limits<double>::quiet_NaN();
        }
        if (!raster::finish_mapped(&fused.r, table, below)) {
            EXPECT_FALSE(__builtin_cpu_supports("avx2"));
            GTEST_SKIP() << "no AVX2: finishing maps apart";
        }
        raster::finish(&plain.r);
        for (std::uint64_t y = 0; y < h; ++y)
            unwritten += raster::row_pending(&plain.r, y) ? 1 : 0;
        ASSERT_EQ(raster::box_x0(&plain.r), raster::box_x0(&fused.r)) << "shape " << shape;
        ASSERT_EQ(raster::box_x1(&plain.r), raster::box_x1(&fused.r)) << "shape " << shape;
        ASSERT_EQ(raster::box_y0(&plain.r), raster::box_y0(&fused.r)) << "shape " << shape;
        ASSERT_EQ(raster::box_y1(&plain.r), raster::box_y1(&fused.r)) << "shape " << shape;
        for (std::uint64_t y = 0; y < h; ++y) {
            std::uint64_t a0 = 0, a1 = 0, b0 = 0, b1 = 0;
            double av = 0, bv = 0;
            const bool a = raster::row_run(&plain.r, y, &a0, &a1, &av);
            ASSERT_EQ(a, raster::row_run(&fused.r, y, &b0, &b1, &bv)) << "shape " << shape << " row " << y;
            if (a) {
                EXPECT_EQ(a0, b0);
                EXPECT_EQ(a1, b1);
                EXPECT_EQ(std::memcmp(&av, &bv, sizeof av), 0) << "shape " << shape << " row " << y;
            }
            EXPECT_FALSE(raster::row_pending(&fused.r, y));
            const double* want = raster::row(&plain.r, y);
            const double* got = fused.r.cells + y * fused.r.stride;
            for (std::uint64_t x = 0; x < w; ++x) {
                const double m = map(table, below, want[x]);
                lost += m == 0.0 && want[x] != 0.0 ? 1 : 0;
                ASSERT_EQ(std::memcmp(&m, got + x, sizeof m), 0)
                    << "shape " << shape << " at " << x << "," << y << ": " << want[x] << " maps to " << m
                    << ", got " << got[x];
            }
        }
    }
    // The cases that matter were met.
    EXPECT_GT(lost, 0u);
    EXPECT_GT(unwritten, 0u);
}

// Shapes scattered along wide rows, more apart than the rasteriser keeps
// column spans for, and one crossing them all: the columns between them
// carry the winding unchanged, and a shape after them starts clean.
TEST(Raster, ScatteredShapesAcrossWideRowsStayExact) {
    const std::uint64_t W = 900, H = 12;
    Buf b(raster::bytes_needed(W, H));
    for (int round = 0; round < 2; ++round) {
        std::vector<Contour> shape;
        for (int i = 0; i < 20; ++i) {
            double x = 5.25 + 44.5 * i + round * 0.375, y = 1.5 + (i % 3) * 0.25;
            shape.push_back({{x, y}, {x + 6.5, y + 0.75}, {x + 5.25, y + 7.5}, {x - 0.5, y + 6.25}});
        }
        // Level top and bottom: only its sides touch cells.
        if (round == 1) shape.push_back({{2.5, 9.25}, {880.75, 9.25}, {880.75, 10.5}, {2.5, 10.5}});
        ASSERT_TRUE(raster::begin(&b.r, W, H, 0, 0));
        add_shape(&b.r, shape);
        raster::finish(&b.r);
        expect_exact(&b.r, shape);
    }
}

TEST(Raster, ViewsAndDirectCoverage) {
    double cov[6] = {0, 0.5, 1, 0.25, 0, 0};
    raster::Raster v;
    raster::clear_record(&v);
    raster::wrap_coverage(&v, cov, 3, 2);
    EXPECT_EQ(0.5, raster::coverage_at(&v, 1, 0));
    EXPECT_EQ(0.25, raster::coverage_at(&v, 0, 1));
    EXPECT_EQ(3u, raster::span_x1(&v));
    EXPECT_EQ(2u, raster::span_y1(&v));

    Buf b(raster::bytes_needed(8, 8));
    ASSERT_TRUE(raster::begin(&b.r, 8, 8, 0, 0));
    b.cells[3 * 10 + 4] = 0.75;
    raster::mark_covered(&b.r, 4, 3, 5, 4);
    raster::mark_covered(&b.r, 6, 6, 20, 7); // cut to the stride
    EXPECT_EQ(4u, raster::box_x0(&b.r));
    EXPECT_EQ(10u, raster::box_x1(&b.r));
    EXPECT_EQ(8u, raster::span_x1(&b.r));
    EXPECT_EQ(0.75, raster::coverage_at(&b.r, 4, 3));
    ASSERT_TRUE(raster::begin(&b.r, 8, 8, 0, 0)); // clears what was marked
    EXPECT_EQ(0.0, b.cells[3 * 10 + 4]);
}

} // namespace
