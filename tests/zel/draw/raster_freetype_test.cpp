#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "zel/draw/raster.h"

#ifdef TEST_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#endif

namespace {

// Random polygons on the 1/64 grid, crossing every side of the box, beside
// FreeType's smooth rasteriser: its 8-bit coverage stays within a few steps
// of ours (it truncates where it divides), and on average within a fraction
// of one.
TEST(RasterFreeType, RandomPolygonsAgreeWithFreeType) {
#ifndef TEST_HAVE_FREETYPE
    GTEST_SKIP() << "FreeType not installed";
#else
    FT_Library lib;
    ASSERT_EQ(0, FT_Init_FreeType(&lib));
    const int W = 24, H = 20;
    std::vector<double> cells(raster::bytes_needed(W, H) / 8);
    raster::Raster r;
    raster::clear_record(&r);
    raster::init(&r, cells.data(), cells.size() * 8);
    std::mt19937_64 rng(17);
    std::uniform_int_distribution<int> ux(-6 * 64, (W + 6) * 64), uy(-4 * 64, (H + 4) * 64);
    std::vector<unsigned char> bits(std::size_t(W) * H);
    int compared = 0;
    double worst = 0, total = 0;
    for (int iter = 0; iter < 300; ++iter) {
        int contours = 1 + iter % 3;
        std::vector<FT_Vector> pts;
        std::vector<char> tags;
        std::vector<short> ends;
        ASSERT_TRUE(raster::begin(&r, W, H, 0, 0));
        for (int k = 0; k < contours; ++k) {
            int n = 3 + int(rng() % 7);
            std::size_t first = pts.size();
            for (int i = 0; i < n; ++i) {
                pts.push_back({ux(rng), uy(rng)});
                tags.push_back(FT_CURVE_TAG_ON);
            }
            for (int i = 0; i < n; ++i) {
                const FT_Vector& a = pts[first + std::size_t(i)];
                const FT_Vector& b = pts[first + std::size_t((i + 1) % n)];
                // FreeType's y runs up: row 0 of the bitmap is its top.
                raster::line(&r, a.x / 64.0, H - a.y / 64.0, b.x / 64.0, H - b.y / 64.0);
            }
            ends.push_back(short(pts.size() - 1));
        }
        raster::finish(&r);

        FT_Outline outline;
        ASSERT_EQ(0, FT_Outline_New(lib, FT_UInt(pts.size()), FT_Int(ends.size()), &outline));
        std::copy(pts.begin(), pts.end(), outline.points);
        std::copy(tags.begin(), tags.end(), outline.tags);
        std::copy(ends.begin(), ends.end(), outline.contours);
        // Non-zero winding; the owner flag stays, so that FT_Outline_Done frees the arrays.
        outline.flags &= FT_OUTLINE_OWNER;
        std::fill(bits.begin(), bits.end(), 0);
        FT_Bitmap bm{};
        bm.rows = H;
        bm.width = W;
        bm.pitch = W;
        bm.buffer = bits.data();
        bm.num_grays = 256;
        bm.pixel_mode = FT_PIXEL_MODE_GRAY;
        FT_Raster_Params params{};
        params.target = &bm;
        params.source = &outline;
        params.flags = FT_RASTER_FLAG_AA;
        ASSERT_EQ(0, FT_Outline_Render(lib, &outline, &params));
        FT_Outline_Done(lib, &outline);

        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                double ours = raster::coverage_at(&r, std::uint64_t(x), std::uint64_t(y));
                double diff = std::fabs(ours * 255.0 - bits[std::size_t(y) * W + x]);
                worst = std::max(worst, diff);
                total += diff;
                ++compared;
            }
    }
    EXPECT_EQ(300 * W * H, compared);
    EXPECT_LE(worst, 3.0);
    EXPECT_LE(total / compared, 0.25);
    FT_Done_FreeType(lib);
#endif
}

} // namespace
