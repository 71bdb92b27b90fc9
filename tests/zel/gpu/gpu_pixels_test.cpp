// Attaching, read-back and layers against the recording GL table.
#include <gtest/gtest.h>

#include <initializer_list>

#include "tests/zel/gpu/gpu_fixture.h"

namespace {

using gputest::L;
using gputest::Recorded;

// Builds the line expected for one upload. len counts the bytes from the first pixel sent to the
// end of the last one, and row is the source's row length in pixels, 0 when rows are packed. For
// 20 x 5 pixels out of a 200-wide layer, len is 4 * 800 + 80 = 3280.
std::string sub_image(long long x, long long y, long long w, long long h, long long format, long long len,
                      long long row) {
    return L("tex_sub_image_2d", {gles::TEXTURE_2D, 0, x, y, w, h, format, gles::UNSIGNED_BYTE, len, row});
}

// The region is given by its corners, so 5, 10, 15, 12 means 10 pixels on rows 10 and 11. Canvas
// row y goes to framebuffer row 30 - 1 - y, hence 19 and then 18.
TEST(GpuAttach, UploadsRowByRowBottomUp) {
    Recorded r(40, 30);
    ASSERT_NE(r.g, nullptr);
    gpu::attach_upload(r.g, &r.c, 5, 10, 15, 12);
    EXPECT_EQ(canvas::gpu_renderer(&r.c), r.g);
    EXPECT_EQ(gles_record::lines_of(r.rec, "tex_sub_image_2d"),
              (std::vector<std::string>{sub_image(5, 19, 10, 1, gles::RGBA, 40, 0),
                                        sub_image(5, 18, 10, 1, gles::RGBA, 40, 0)}));
    // The counter goes up once per region, not once per row.
    EXPECT_EQ(r.g->uploads, 1u);
    r.since();
    gpu::upload_rows(r.g, &r.c, 7, 0, 7, 30); // empty: nothing, counters unchanged
    EXPECT_TRUE(r.since().empty());
    EXPECT_EQ(r.g->uploads, 1u);
    // A region past the canvas is cut to it: only rows 28 and 29, x 30 to 40.
    gpu::upload_rows(r.g, &r.c, 30, 28, 90, 99);
    // This counts over the whole recording: two rows from the attach and two from the cut region.
    EXPECT_EQ(gles_record::lines_of(r.rec, "tex_sub_image_2d").size(), 4u);
    EXPECT_EQ(gles_record::lines_of(r.rec, "tex_sub_image_2d").back(),
              sub_image(30, 0, 10, 1, gles::RGBA, 40, 0));
}

TEST(GpuAttach, ReadBackMapsFramebufferRowsToCanvasRows) {
    Recorded r(40, 30);
    ASSERT_NE(r.g, nullptr);
    // An empty region attaches the renderer without uploading, so the calls checked later come
    // from the fill and the read-back.
    gpu::attach_upload(r.g, &r.c, 0, 0, 0, 0);
    gpu::fill_rect(r.g, 0xFF000000, 0, 0, 4, 4);
    r.since();
    gpu::detach_readback(r.g, &r.c, 10, 20, 30, 25);
    EXPECT_EQ(canvas::gpu_renderer(&r.c), nullptr);
    const std::vector<std::string> calls = r.since();
    ASSERT_FALSE(calls.empty());
    // Canvas rows 20 to 24 lie at framebuffer rows 5 to 9, so the read starts at 30 - 25 = 5. The
    // fill was still waiting in the batch; were it drawn after the read, its pixels would be
    // missing from the canvas.
    EXPECT_EQ(calls.back(), L("read_pixels", {10, 5, 20, 5})); // after the pending draw
    EXPECT_EQ(gles_record::lines_of(r.rec, "draw_arrays_instanced").size(), 1u);
    // The recorder writes each pixel's framebuffer row into R: framebuffer
    // row 5 + k lands in canvas row 24 - k.
    for (int k = 0; k < 5; ++k) {
        // With k = 0, canvas row 24 must hold 5; with k = 4, row 20 must hold 9.
        const std::uint8_t* p = canvas::pixels(&r.c) + ((24 - k) * 40 + 10) * 4;
        EXPECT_EQ(p[0], 5 + k);
        EXPECT_EQ(p[1], 10);
    }
    // Row 19 is just above the region and column 30 just right of it, since the right and bottom
    // bounds are exclusive.
    EXPECT_EQ(canvas::pixels(&r.c)[(19 * 40 + 10) * 4 + 3], 0); // outside the region: untouched
    EXPECT_EQ(canvas::pixels(&r.c)[(20 * 40 + 30) * 4 + 3], 0);
    EXPECT_EQ(r.g->readbacks, 1u);
    EXPECT_EQ(r.g->current, nullptr);
    // A region past the canvas reads only what lies inside it.
    gpu::attach_upload(r.g, &r.c, 0, 0, 0, 0);
    gpu::detach_readback(r.g, &r.c, 35, 25, 80, 70);
    // The region is cut to x 35 to 40 and y 25 to 30, which puts its bottom at framebuffer row 30
    // - 30 = 0.
    EXPECT_EQ(gles_record::lines_of(r.rec, "read_pixels").back(), L("read_pixels", {35, 0, 5, 5}));
}

TEST(GpuAttach, AResizedCanvasGetsATargetOfItsSize) {
    Recorded r(40, 30);
    ASSERT_NE(r.g, nullptr);
    // The canvas is remade at the same address, so the renderer has to notice the change by size
    // and not by pointer.
    canvas::free(&r.c);
    canvas::clear_record(&r.c);
    ASSERT_TRUE(canvas::init(&r.c, 50, 20));
    r.since();
    gpu::attach_upload(r.g, &r.c, 0, 19, 50, 20);
    const std::vector<std::string> calls = r.since();
    EXPECT_EQ(
        gles_record::lines_of(r.rec, "tex_image_2d").back(),
        L("tex_image_2d", {gles::TEXTURE_2D, 0, gles::RGBA8, 50, 20, gles::RGBA, gles::UNSIGNED_BYTE, 0, 0}));
    // Row 19 of 20 becomes framebuffer row 0. With the old height of 30 it would have gone to row
    // 10.
    EXPECT_EQ(calls.back(), sub_image(0, 0, 50, 1, gles::RGBA, 200, 0));
    EXPECT_EQ(r.g->canvas_target.height, 20);
}

TEST(GpuLayers, TextureGrowsWhenALayerDoesNotFitAndIsReused) {
    Recorded r(400, 200);
    ASSERT_NE(r.g, nullptr);
    gpu::attach_upload(r.g, &r.c, 0, 0, 0, 0);
    std::vector<std::uint8_t> layer(400 * 200 * 4, 0);
    // Only the layer's size varies; the region stays x 10 to 30, y 20 to 25, so a new texture can
    // only be due to the size.
    const auto composite = [&](long long w, long long h) {
        gpu::composite_layer(r.g, layer.data(), std::uint64_t(w) * 4, std::uint64_t(w), std::uint64_t(h), 10,
                             20, 30, 25);
    };
    composite(400, 100);
    const std::uint32_t first = r.g->layer_texture;
    // 200 rows do not fit in a height of 100, so the texture is replaced. The new one is 300 x
    // 200, the size of this layer and not the larger of both in each direction; 200 x 150 then
    // fits in it.
    composite(300, 200);
    const std::uint32_t second = r.g->layer_texture;
    composite(200, 150);
    EXPECT_EQ(r.g->layer_texture, second);
    EXPECT_EQ(gles_record::lines_of(r.rec, "delete_texture"),
              (std::vector<std::string>{L("delete_texture", {1, first})}));
    // Counted from the end, because the canvas target's own texture comes earlier in the list.
    std::vector<std::string> made = gles_record::lines_of(r.rec, "tex_image_2d");
    EXPECT_EQ(made[made.size() - 2], L("tex_image_2d", {gles::TEXTURE_2D, 0, gles::RGBA8, 400, 100,
                                                        gles::RGBA, gles::UNSIGNED_BYTE, 0, 0}));
    EXPECT_EQ(made.back(), L("tex_image_2d", {gles::TEXTURE_2D, 0, gles::RGBA8, 300, 200, gles::RGBA,
                                              gles::UNSIGNED_BYTE, 0, 0}));
    // One upload per composite with the layer's stride as row length; each
    // composite draws at once, with the layer texture as its source.
    EXPECT_EQ(gles_record::lines_of(r.rec, "tex_sub_image_2d").back(),
              sub_image(10, 20, 20, 5, gles::RGBA, 4 * 200 * 4 + 80, 200));
    EXPECT_EQ(gles_record::lines_of(r.rec, "draw_arrays_instanced").size(), 3u);
    // The size passed on is that of the texture, 300 x 200, not that of the 200 x 150 layer last
    // put into it.
    EXPECT_EQ(gles_record::lines_of(r.rec, "uniform2f").back(), L("uniform2f", {1}) + " 300 200");
}

TEST(GpuLayers, ALayerOutsideTheClipIsUploadedNotDrawn) {
    Recorded r(100, 100);
    ASSERT_NE(r.g, nullptr);
    gpu::attach_upload(r.g, &r.c, 0, 0, 0, 0);
    std::vector<std::uint8_t> layer(100 * 100 * 4, 0);
    gpu::fill_rect(r.g, 0xFF000000, 0, 0, 4, 4);
    // Set after the fill, so the waiting quad is not clipped away and must still be drawn.
    ASSERT_TRUE(canvas::push_clip(&r.c, 50, 50, 100, 100));
    r.since();
    gpu::composite_layer(r.g, layer.data(), 400, 100, 100, 0, 0, 40, 40);
    canvas::pop_clip(&r.c);
    const std::vector<std::string> calls = r.since();
    EXPECT_EQ(gles_record::lines_of(r.rec, "draw_arrays_instanced").size(), 1u); // the earlier quad only
    // The upload being the last call shows that no draw followed it. Its length is 39 full strides
    // and one row of 40 pixels: 39 * 400 + 160 = 15760.
    EXPECT_EQ(calls.back(), sub_image(0, 0, 40, 40, gles::RGBA, 39 * 400 + 160, 100));
    EXPECT_EQ(r.g->uploads, 1u); // the empty attach uploaded nothing
    // A region past the layer is cut to it.
    gpu::composite_layer(r.g, layer.data(), 400, 100, 100, 90, 90, 300, 300);
    // Layer rows keep their order, unlike canvas rows: y 90 is uploaded at 90, not counted from
    // the bottom.
    EXPECT_EQ(gles_record::lines_of(r.rec, "tex_sub_image_2d").back(),
              sub_image(90, 90, 10, 10, gles::RGBA, 9 * 400 + 40, 100));
}

} // namespace
