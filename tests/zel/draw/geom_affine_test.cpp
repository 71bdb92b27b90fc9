#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

#include "zel/draw/geom.h"

namespace {

using geom::Affine;

void expect_affine(const Affine& m, double a, double b, double c, double d, double tx, double ty) {
    EXPECT_EQ(a, m.a);
    EXPECT_EQ(b, m.b);
    EXPECT_EQ(c, m.c);
    EXPECT_EQ(d, m.d);
    EXPECT_EQ(tx, m.tx);
    EXPECT_EQ(ty, m.ty);
}

TEST(GeomAngles, ExactAtQuarterTurnsAndListedValues) {
    struct Case {
        double deg, sin;
    } exact[] = {{90, 1},
                 {450, 1},
                 {-270, 1},
                 {0, 0},
                 {180, 0},
                 {360, 0},
                 {720, 0},
                 {270, -1},
                 {-90, -1},
                 {30, 0.49999999999999994},
                 {-30, -0.49999999999999994},
                 {45, 0.7071067811865475}};
    for (const Case& c : exact)
        EXPECT_EQ(c.sin, geom::sin_deg(c.deg)) << c.deg;
    EXPECT_EQ(1.0, geom::cos_deg(0));
    EXPECT_EQ(1.0, geom::cos_deg(720));
    EXPECT_EQ(0.0, geom::cos_deg(90));
    EXPECT_EQ(0.49999999999999994, geom::cos_deg(60));
    EXPECT_EQ(0.7071067811865475, geom::cos_deg(45));
    // Every multiple of 90, far out too, is exact: no stray 6e-17 terms.
    for (int k = -40; k <= 40; ++k) {
        double s = geom::sin_deg(90.0 * k), c = geom::cos_deg(90.0 * k);
        int q = ((k % 4) + 4) % 4;
        EXPECT_EQ(q == 1 ? 1.0 : q == 3 ? -1.0 : 0.0, s) << k;
        EXPECT_EQ(q == 0 ? 1.0 : q == 2 ? -1.0 : 0.0, c) << k;
    }
}

TEST(GeomAngles, NormaliseAndNonFinite) {
    EXPECT_EQ(0.0, geom::normalise_degrees(-1e-20));
    EXPECT_EQ(0.0, geom::normalise_degrees(-720));
    EXPECT_EQ(0.0, geom::normalise_degrees(std::nan("")));
    EXPECT_EQ(350.0, geom::normalise_degrees(-10));
    EXPECT_EQ(10.0, geom::normalise_degrees(730));
    EXPECT_EQ(0.0, geom::sin_deg(std::nan("")));
    EXPECT_TRUE(std::isnan(geom::sin_deg(std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isnan(geom::sin_deg(-std::numeric_limits<double>::infinity())));
    // Huge angles stay in range instead of overflowing a conversion.
    double r = geom::normalise_degrees(1e300);
    EXPECT_TRUE(r >= 0.0 && r < 360.0);
}

// The angle folded into [0, 90] and turned into radians the way the system
// does it, so that the C library sees the very argument the polynomials see.
double folded_reference(double deg, bool cosine) {
    double a = geom::normalise_degrees(cosine ? deg + 90.0 : deg);
    double sign = 1.0;
    if (a >= 180.0) a -= 180.0, sign = -1.0;
    if (a > 90.0) a = 180.0 - a;
    double r = a * 3.141592653589793 / 180.0;
    return a <= 45.0 ? sign * std::sin(r) : sign * std::cos(1.5707963267948966 - r);
}

TEST(GeomAngles, MatchesLibraryOnDenseGrid) {
    const long double pi = 3.141592653589793238462643383279502884L;
    double worst_lib = 0, worst_true = 0;
    for (int i = -720000; i <= 720000; ++i) {
        double d = i * 0.001 + 0.0003 * (i % 7);
        for (bool cosine : {false, true}) {
            double got = cosine ? geom::cos_deg(d) : geom::sin_deg(d);
            worst_lib = std::fmax(worst_lib, std::fabs(got - folded_reference(d, cosine)));
            // The exact value of the normalised angle; the degree to radian
            // step itself rounds, which adds up to one more unit.
            long double a = (long double)geom::normalise_degrees(cosine ? d + 90.0 : d) * pi / 180.0L;
            worst_true = std::fmax(worst_true, double(fabsl(got - sinl(a))));
        }
    }
    EXPECT_LE(worst_lib, 2e-16);
    EXPECT_LE(worst_true, 3e-16);
}

TEST(GeomAffine, RotationsInverseAndProducts) {
    Affine m, r;
    geom::affine_rotate(&m, 90);
    expect_affine(m, 0, 1, -1, 0, 0, 0);
    // (1, 0) goes to (0, 1): clockwise on a screen whose y points down.
    EXPECT_EQ(0.0, geom::affine_apply_x(&m, 1, 0));
    EXPECT_EQ(1.0, geom::affine_apply_y(&m, 1, 0));

    geom::affine_rotate_about(&m, 90, 10, 0);
    EXPECT_EQ(10.0, geom::affine_apply_x(&m, 20, 0));
    EXPECT_EQ(10.0, geom::affine_apply_y(&m, 20, 0));
    EXPECT_EQ(10.0, geom::affine_apply_x(&m, 10, 0));
    EXPECT_EQ(0.0, geom::affine_apply_y(&m, 10, 0));

    bool ok = false;
    geom::affine_rotate(&m, 90);
    geom::affine_invert(&r, &m, &ok);
    EXPECT_TRUE(ok);
    expect_affine(r, 0, -1, 1, 0, 0, 0);

    geom::affine_scale(&m, 2, 4);
    geom::affine_invert(&m, &m, &ok); // in place
    EXPECT_TRUE(ok);
    expect_affine(m, 0.5, 0, 0, 0.25, 0, 0);

    geom::affine_scale(&m, 0, 1);
    geom::affine_invert(&r, &m, &ok);
    EXPECT_FALSE(ok);
    expect_affine(r, 1, 0, 0, 1, 0, 0);
    m.a = std::nan("");
    geom::affine_invert(&r, &m, &ok);
    EXPECT_FALSE(ok);

    // A product applies its right factor first.
    Affine t, s, ts;
    geom::affine_translate(&t, 5, 7);
    geom::affine_scale(&s, 2, 3);
    geom::affine_multiply(&ts, &t, &s);
    expect_affine(ts, 2, 0, 0, 3, 5, 7);
    geom::affine_multiply(&ts, &s, &t);
    expect_affine(ts, 2, 0, 0, 3, 10, 21);

    // A general matrix times its inverse is the identity (to rounding).
    Affine g{1.5, -0.25, 0.75, 2.0, 3.0, -4.0}, gi, prod;
    geom::affine_invert(&gi, &g, &ok);
    geom::affine_multiply(&prod, &g, &gi);
    EXPECT_NEAR(1.0, prod.a, 1e-15);
    EXPECT_NEAR(0.0, prod.b, 1e-15);
    EXPECT_NEAR(0.0, prod.tx, 1e-15);
    EXPECT_NEAR(1.0, prod.d, 1e-15);

    for (std::uint64_t i = 0; i < 5; ++i)
        EXPECT_EQ((&g.a)[i], geom::affine_get(&g, i));
    EXPECT_EQ(-4.0, geom::affine_get(&g, 7));
    EXPECT_EQ(1.5 * 2.0 - (-0.25) * 0.75, geom::affine_determinant(&g));
}

} // namespace
