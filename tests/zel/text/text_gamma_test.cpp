// The text gamma table: classes by luma, the linear-light entries, lookup
// and the in-place pass over a raster.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "zel/draw/raster.h"
#include "zel/text/text.h"

namespace {

struct Defaults : ::testing::Test {
    void SetUp() override { text::set_gamma(text::DEFAULT_GAMMA, text::DEFAULT_CONTRAST); }
    void TearDown() override { text::set_gamma(text::DEFAULT_GAMMA, text::DEFAULT_CONTRAST); }
};
using Gamma = Defaults;

TEST_F(Gamma, ClassesByLuma) {
    struct Case {
        std::uint32_t colour;
        std::uint64_t cls;
    } cases[] = {
        {0x000000, 1},  {0xFFFFFF, 16}, {0x808080, 9},     {0x7F7F7F, 8},    {0xFF0000, 5},
        {0x00FF00, 10}, {0x0000FF, 3},  {0x80FFFFFFu, 16}, {0xFF000000u, 1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.cls, text::gamma_class(k.colour)) << std::hex << k.colour;
    text::set_gamma(0, 0);
    for (const Case& k : cases)
        EXPECT_EQ(0u, text::gamma_class(k.colour));
}

TEST_F(Gamma, EntriesMixInLinearLight) {
    // Black: a' = 0.5 + 0.5 x 0.5 x 0.5 = 0.625, L = 0.375, r = 1 - L^(1/1.8).
    EXPECT_NEAR(1 - std::pow(0.375, 1 / 1.8), text::gamma_entry(0, 0.5), 1e-12);
    EXPECT_NEAR(0.420, text::gamma_entry(0, 0.5), 0.001);
    // White: no contrast boost, r = a^(1/1.8).
    EXPECT_NEAR(std::pow(0.5, 1 / 1.8), text::gamma_entry(1, 0.5), 1e-12);
    EXPECT_NEAR(0.680, text::gamma_entry(1, 0.5), 0.001);
    EXPECT_EQ(0.3, text::gamma_entry(0.50001, 0.3)); // text on its own ground: unchanged
    for (double t : {0.0, 0.2, 0.8, 1.0}) {
        EXPECT_NEAR(0.0, text::gamma_entry(t, 0), 1e-12) << t;
        EXPECT_NEAR(1.0, text::gamma_entry(t, 1), 1e-12) << t;
    }
    // The table holds the entries at its columns and interpolates between them.
    ASSERT_TRUE(text::gamma_build());
    EXPECT_EQ(text::gamma_entry(0, 0.5), text::gamma_lookup(1, 0.5));
    const double mid = text::gamma_lookup(16, 10.5 / 256);
    EXPECT_NEAR((text::gamma_entry(1, 10.0 / 256) + text::gamma_entry(1, 11.0 / 256)) / 2, mid, 1e-12);
    // New settings take effect at the next use.
    text::set_gamma(2.2, 0);
    EXPECT_NEAR(std::pow(0.5, 1 / 2.2), text::gamma_entry(1, 0.5), 1e-12);
    raster::Raster r;
    raster::clear_record(&r);
    std::vector<double> cells(64);
    raster::init(&r, cells.data(), cells.size() * 8);
    ASSERT_TRUE(raster::begin(&r, 1, 1, 0, 0));
    raster::row(&r, 0)[0] = 0.5;
    raster::mark_covered(&r, 0, 0, 1, 1);
    text::gamma_apply(&r, 16);
    EXPECT_NEAR(std::pow(0.5, 1 / 2.2), raster::row(&r, 0)[0], 1e-12);
}

TEST_F(Gamma, ThePassTouchesPartialCoverageInTheBoxOnly) {
    raster::Raster r;
    raster::clear_record(&r);
    std::vector<double> cells(256);
    raster::init(&r, cells.data(), cells.size() * 8);
    const double values[] = {0.0, 1.0, 0.9999995, 0.5, 0.25, 0.999998};
    auto fill = [&] {
        ASSERT_TRUE(raster::begin(&r, 8, 2, 0, 0));
        for (int x = 0; x < 6; ++x)
            raster::row(&r, 0)[x] = values[x];
        raster::row(&r, 1)[0] = 0.5; // outside the box below
        raster::mark_covered(&r, 0, 0, 6, 1);
    };
    fill();
    text::gamma_apply(&r, 1);
    const double* row = raster::row(&r, 0);
    EXPECT_EQ(0.0, row[0]);
    EXPECT_EQ(1.0, row[1]);
    EXPECT_EQ(0.9999995, row[2]);
    EXPECT_NEAR(text::gamma_entry(0, 0.5), row[3], 1e-12);
    EXPECT_NEAR(text::gamma_lookup(1, 0.25), row[4], 1e-12);
    EXPECT_NE(0.999998, row[5]);
    EXPECT_EQ(0.5, raster::row(&r, 1)[0]);
    // Class 0, or gamma off: nothing changes.
    fill();
    text::gamma_apply(&r, 0);
    EXPECT_EQ(0.5, raster::row(&r, 0)[3]);
    text::set_gamma(0, 0);
    text::gamma_apply(&r, text::gamma_class(0));
    EXPECT_EQ(0.25, raster::row(&r, 0)[4]);
}

TEST_F(Gamma, EveryCellOfARowAsTheLookupGivesIt) {
    // Rows of every length up to a few steps of four, from every start: each
    // partial cell takes exactly the lookup's bits, every other cell (none,
    // full, just short of full but past the cut, NaN, outside 0..1) keeps
    // its own.
    ASSERT_TRUE(text::gamma_build());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double values[] = {0.0,         1.0,       -0.0, 0.999999, 0.9999989, 1e-300,    0.5,
                             255.5 / 256, nan,       1.5,  -0.25,    0.25,      1.0 / 256, 0.75,
                             0.03,        0.9999995, 0.61, 0.0039,   0.999998,  0.3333};
    constexpr std::size_t N = sizeof values / sizeof values[0];
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (std::uint64_t cls : {1u, 9u, 16u})
        for (std::size_t from = 0; from < 4; ++from)
            for (std::size_t n = 0; from + n <= N; ++n) {
                std::vector<double> cells(values, values + N);
                text::gamma_apply_cells(cells.data() + from, n, cls);
                for (std::size_t x = 0; x < N; ++x) {
                    const double a = values[x];
                    const bool partial = x >= from && x < from + n && a > 0.0 && a < 0.999999;
                    const double want = partial ? text::gamma_lookup(cls, a) : a;
                    EXPECT_TRUE(same(want, cells[x])) << cls << " " << from << " " << n << " " << x;
                }
            }
}

// Finishing a text raster with its correction gives the cells, box and
// stretches of finishing it and then correcting it, for classes at both
// ends and between, class 0, and with the correction off.
TEST_F(Gamma, FinishingCorrectsAsThePassAfterIt) {
    constexpr std::uint64_t W = 90, H = 12;
    std::vector<double> a_cells(raster::bytes_needed(W, H) / 8), b_cells(a_cells.size());
    raster::Raster a, b;
    raster::clear_record(&a);
    raster::clear_record(&b);
    raster::init(&a, a_cells.data(), a_cells.size() * 8);
    raster::init(&b, b_cells.data(), b_cells.size() * 8);
    auto draw = [](raster::Raster* r) {
        ASSERT_TRUE(raster::begin(r, W, H, 0.25, 0.5));
        // A wedge, a level bar wider than a long stretch, and a ring.
        raster::line(r, 2.3, 1.1, 30.7, 9.6);
        raster::line(r, 30.7, 9.6, 1.2, 10.4);
        raster::line(r, 1.2, 10.4, 2.3, 1.1);
        raster::line(r, 3.5, 4.375, 88.25, 4.375);
        raster::line(r, 88.25, 4.375, 88.25, 6.125);
        raster::line(r, 88.25, 6.125, 3.5, 6.125);
        raster::line(r, 3.5, 6.125, 3.5, 4.375);
        raster::quad(r, 50.5, 1.5, 70.2, 5.0, 60.1, 11.2);
        raster::line(r, 60.1, 11.2, 50.5, 1.5);
    };
    auto same = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    for (int round = 0; round < 2; ++round) {
        if (round == 1) text::set_gamma(0, 0);
        for (std::uint64_t cls : {0u, 1u, 7u, 16u}) {
            draw(&a);
            draw(&b);
            text::gamma_finish(&a, cls);
            raster::finish(&b);
            text::gamma_apply(&b, cls);
            ASSERT_EQ(raster::box_x0(&b), raster::box_x0(&a)) << cls;
            ASSERT_EQ(raster::box_x1(&b), raster::box_x1(&a)) << cls;
            ASSERT_EQ(raster::box_y0(&b), raster::box_y0(&a)) << cls;
            ASSERT_EQ(raster::box_y1(&b), raster::box_y1(&a)) << cls;
            for (std::uint64_t y = 0; y < H; ++y) {
                std::uint64_t a0 = 0, a1 = 0, b0 = 0, b1 = 0;
                double av = 0, bv = 0;
                ASSERT_EQ(raster::row_run(&b, y, &b0, &b1, &bv), raster::row_run(&a, y, &a0, &a1, &av));
                EXPECT_TRUE(a0 == b0 && a1 == b1 && same(av, bv)) << cls << " row " << y;
                const double *got = raster::row(&a, y), *want = raster::row(&b, y);
                for (std::uint64_t x = 0; x < W; ++x)
                    ASSERT_TRUE(same(want[x], got[x])) << cls << " at " << x << "," << y;
            }
        }
    }
}

} // namespace
