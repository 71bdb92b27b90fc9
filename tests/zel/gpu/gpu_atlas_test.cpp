// The glyph atlas and the coverage stream against the recording GL table:
// shelves, the resets, what a flush uploads, and the coverage quads.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/zel/gpu/gpu_fixture.h"
#include "zel/draw/gpu_atlas.h"
#include "zel/draw/raster.h"

namespace {

using gputest::L;
using gputest::Recorded;

// Finished coverage of w x h cells, all of one value, as a raster view.
struct Cov {
    std::vector<double> cells;
    raster::Raster r;
    Cov(std::uint64_t w, std::uint64_t h, double v = 1.0) : cells(w * h, v) {
        raster::clear_record(&r);
        raster::wrap_coverage(&r, cells.data(), w, h);
    }
};

gpu::GlyphAtlasKey key_of(std::uint64_t glyph, std::uint64_t phase = 0) {
    gpu::GlyphAtlasKey k;
    gpu::glyph_key_clear(&k);
    k.w[0] = gpu::GLYPH_KEY_KIND;
    k.w[2] = glyph;
    k.w[5] = phase;
    return k;
}

std::size_t draws(const Recorded& r) {
    return gles_record::lines_of(r.rec, "draw_arrays_instanced").size();
}

TEST(GpuAtlas, ShelvesPlaceCellsAndRefuseWhatCannotFit) {
    Recorded r(64, 32);
    struct Case {
        std::uint64_t w, h;
        bool ok;
        std::uint64_t x, y;
    } cases[] = {
        {1000, 10, true, 0, 0},     {1000, 30, true, 1001, 0}, // one shelf, a texel apart
        {1000, 5, true, 0, 31},                                // the tallest cell + 1 below
        {2049, 1, false, 0, 0},     {1, 2049, false, 0, 0},    // wider or taller than the atlas
        {48, 2018, false, 0, 0},                               // below the last shelf: no room
        {48, 2017, true, 1001, 31},
    };
    for (const Case& k : cases) {
        std::uint64_t x = 99, y = 99;
        EXPECT_EQ(gpu::atlas_alloc(r.g, k.w, k.h, &x, &y), k.ok) << k.w << "x" << k.h;
        if (k.ok) {
            EXPECT_EQ(std::vector<std::uint64_t>({x, y}), std::vector<std::uint64_t>({k.x, k.y}));
        }
    }
    // The stream packs the same way within its 1024 rows.
    std::uint64_t x = 0, y = 0;
    EXPECT_FALSE(gpu::stream_alloc(r.g, 2049, 1, &x, &y));
    EXPECT_FALSE(gpu::stream_alloc(r.g, 1, 1025, &x, &y));
    EXPECT_TRUE(gpu::stream_alloc(r.g, 2048, 1024, &x, &y));
    EXPECT_EQ(x + y, 0u);
}

TEST(GpuAtlas, InsertCopiesCoverageFindsItAgainAndDrawsOneQuad) {
    Recorded r(200, 100);
    // Coverage clamped to 0..1 and rounded to bytes, inside a box at (1, 2)
    // of a 6 x 5 raster whose cell (0, 0) lies at canvas (10, 4).
    Cov c(6, 5, 0.0);
    const double row[3] = {1.5, 0.5, -0.25};
    for (int y = 2; y < 4; ++y)
        std::memcpy(&c.cells[std::size_t(y) * 6 + 1], row, sizeof row);
    c.r.cov_x0 = 1, c.r.cov_x1 = 4, c.r.cov_y0 = 2, c.r.cov_y1 = 4;
    const gpu::GlyphAtlasKey k = key_of(36);
    ASSERT_EQ(gpu::atlas_find(r.g, &k), nullptr);
    const gpu::AtlasEntry* e = gpu::atlas_insert(r.g, &k, &c.r, 10, 4, 12, 20);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(gpu::atlas_find(r.g, &k), e);
    EXPECT_EQ(std::vector<long long>(
                  {(long long)e->x, (long long)e->y, (long long)e->w, (long long)e->h, e->ox, e->oy}),
              std::vector<long long>({0, 0, 3, 2, 10 + 1 - 12, 4 + 2 - 20}));
    const std::uint8_t* px = r.g->glyph_atlas->atlas_px;
    EXPECT_EQ(std::vector<int>({px[0], px[1], px[2], px[2048], px[2050]}),
              std::vector<int>({255, 128, 0, 255, 0}));
    // A cleared key marks an empty slot and is never found; another phase
    // is another entry.
    gpu::GlyphAtlasKey cleared;
    gpu::glyph_key_clear(&cleared);
    EXPECT_EQ(gpu::atlas_find(r.g, &cleared), nullptr);
    const gpu::GlyphAtlasKey k1 = key_of(36, 1);
    EXPECT_EQ(gpu::atlas_find(r.g, &k1), nullptr);

    r.since();
    gpu::draw_glyph(r.g, e, 100, 50, 0xFF102030, true, 40, 60, 0xFF405060);
    ASSERT_EQ(r.g->count, 1u);
    const gpu::QuadInstance& q = r.g->instances[0];
    const float want_t[4] = {0, 0, 99, 36}, want_k[4] = {1, 0, 1, 0}, want_p[2] = {40, 60};
    EXPECT_EQ(std::memcmp(&q.v[gpu::V_T * 4], want_t, sizeof want_t), 0);
    EXPECT_EQ(std::memcmp(&q.v[gpu::V_K * 4], want_k, sizeof want_k), 0);
    EXPECT_EQ(std::memcmp(&q.v[gpu::V_P * 4], want_p, sizeof want_p), 0);
    EXPECT_EQ(q.v[gpu::V_C1 * 4 + 1], float(0x50));
    // The flush sends the changed rectangle up before drawing.
    gpu::flush(r.g);
    const std::vector<std::string> calls = r.since();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], L("active_texture", {gles::TEXTURE0}));
    EXPECT_EQ(calls[2], L("tex_sub_image_2d",
                          {gles::TEXTURE_2D, 0, 0, 0, 3, 2, gles::RED, gles::UNSIGNED_BYTE, 2048 + 3, 2048}));
    EXPECT_EQ(r.g->uploads, 1u);
    gpu::flush(r.g); // nothing changed, nothing drawn: no upload
    EXPECT_EQ(r.g->uploads, 1u);
}

TEST(GpuAtlas, ResetsWhenFullOrMoreThanHalfTaken) {
    Recorded r(64, 32);
    Cov glyph(4, 4), space(0, 0);
    // A space: an entry without a cell, drawn as nothing, yet counted.
    const gpu::GlyphAtlasKey sp = key_of(3);
    const gpu::AtlasEntry* e = gpu::atlas_insert(r.g, &sp, &space.r, 0, 0, 0, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->w + e->h, 0u);
    gpu::draw_glyph(r.g, e, 10, 10, 0xFFFFFFFF, false, 0, 0, 0);
    EXPECT_EQ(r.g->count, 0u);
    for (std::uint64_t i = 1; i < 8193; ++i) {
        const gpu::GlyphAtlasKey k = key_of(1000 + i);
        ASSERT_NE(gpu::atlas_insert(r.g, &k, &space.r, 0, 0, 0, 0), nullptr);
    }
    const gpu::GlyphAtlasKey first = key_of(7);
    gpu::draw_glyph(r.g, gpu::atlas_insert(r.g, &first, &glyph.r, 0, 0, 0, 0), 5, 5, 0xFFFFFFFF, false, 0, 0,
                    0);
    // That made 8194: the insert flushed, reset and kept only itself.
    EXPECT_EQ(r.g->glyph_atlas->entries, 1u);
    EXPECT_EQ(gpu::atlas_find(r.g, &sp), nullptr);
    ASSERT_NE(gpu::atlas_find(r.g, &first), nullptr);
    EXPECT_EQ(gpu::atlas_find(r.g, &first)->x, 0u);

    // A glyph that is the whole atlas fits only after a reset, which
    // flushes the quad that still reads the old cell first.
    const std::size_t before = draws(r);
    Cov whole(2048, 2048, 0.5);
    const gpu::GlyphAtlasKey big = key_of(8);
    const gpu::AtlasEntry* b = gpu::atlas_insert(r.g, &big, &whole.r, 0, 0, 0, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(draws(r), before + 1);
    EXPECT_EQ(std::vector<std::uint64_t>({b->x, b->y, b->w, b->h}),
              std::vector<std::uint64_t>({0, 0, 2048, 2048}));
    EXPECT_EQ(r.g->glyph_atlas->entries, 1u);
    std::uint64_t x = 0, y = 0;
    EXPECT_FALSE(gpu::atlas_alloc(r.g, 1, 1, &x, &y));
    // Wider than the atlas: never inserted, so never drawn.
    Cov wide(2049, 1);
    const gpu::GlyphAtlasKey w = key_of(9);
    EXPECT_EQ(gpu::atlas_insert(r.g, &w, &wide.r, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(gpu::atlas_find(r.g, &w), nullptr);
}

TEST(GpuAtlas, StreamThatOverflowsFlushesAndRestartsAtRowZero) {
    Recorded r(64, 32);
    Cov tall(2048, 600), next(100, 500);
    gpu::draw_coverage(r.g, &tall.r, -4, 3, 0xFF00FF00);
    ASSERT_EQ(r.g->count, 1u);
    EXPECT_EQ(r.g->instances[0].v[gpu::V_K * 4 + 1], 1.0f); // reads the stream
    EXPECT_EQ(r.g->instances[0].v[gpu::V_T * 4 + 2], -4.0f);
    r.since();
    gpu::draw_coverage(r.g, &next.r, 7, 9, 0xFF00FF00);
    const std::vector<std::string> calls = r.since();
    // The first shape's rows went up and were drawn before being reused.
    std::vector<std::string> uploads, draws_seen;
    for (const std::string& s : calls)
        if (s.rfind("tex_sub_image_2d", 0) == 0) uploads.push_back(s);
    EXPECT_EQ(uploads, std::vector<std::string>(
                           {L("tex_sub_image_2d", {gles::TEXTURE_2D, 0, 0, 0, 2048, 600, gles::RED,
                                                   gles::UNSIGNED_BYTE, 600 * 2048, 2048})}));
    EXPECT_EQ(draws(r), 1u);
    ASSERT_EQ(r.g->count, 1u);
    const float want_t[4] = {0, 0, 7, 9};
    EXPECT_EQ(std::memcmp(&r.g->instances[0].v[gpu::V_T * 4], want_t, sizeof want_t), 0);
    // Too big for the stream: not drawn on the GPU.
    Cov huge(10, 1025);
    gpu::draw_coverage(r.g, &huge.r, 0, 0, 0xFF00FF00);
    EXPECT_EQ(r.g->count, 1u);
}

} // namespace
