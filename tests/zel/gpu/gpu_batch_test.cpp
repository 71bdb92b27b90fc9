// The renderer's calls, in order, against the recording GL table.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "tests/zel/gpu/gpu_fixture.h"

namespace {

using gputest::L;
using gputest::Recorded;

// The names the recorder hands out in create's order.
enum : long long {
    // Counting starts at 1 because GL keeps 0 for no object. The enumerators must follow the order
    // in which create makes its objects, so one inserted in the middle shifts every later value:
    // two more shaders follow as 2 and 3, the programs are 4 and 5, and the target's framebuffer
    // ends at 12.
    VS = 1,
    FS,
    FS_PHOTO,
    PROGRAM,
    PHOTO,
    CORNERS,
    VAO,
    INSTANCES,
    ATLAS,
    STREAM,
    TARGET_TEX,
    TARGET_FB
};
// Uniform locations: the position among the names asked for.
enum : long long { LOC_SIZE, LOC_SRCSIZE, LOC_SRC, LOC_ATLAS, LOC_STREAM, LOC_NSPOT, LOC_SPOT0 };

// Reads instance i back out of the bytes of the most recent upload, so the batch has to be flushed
// first and a later flush replaces what can be read. The copy goes through memcpy because the
// upload is kept as plain bytes.
gpu::QuadInstance quad(const Recorded& r, std::size_t i) {
    gpu::QuadInstance q;
    EXPECT_GE(r.rec.last_upload.size(), (i + 1) * sizeof q);
    std::memcpy(&q, r.rec.last_upload.data() + i * sizeof q, sizeof q);
    return q;
}
// The enumerator counts whole vectors, not floats, hence the factor of 4. Returning a vector lets
// one EXPECT_EQ compare four components and print them all on a mismatch.
std::vector<float> vec(const gpu::QuadInstance& q, gpu::QuadVector v) {
    return {q.v[v * 4], q.v[v * 4 + 1], q.v[v * 4 + 2], q.v[v * 4 + 3]};
}

TEST(GpuCreate, BuildsProgramsVertexArrayAndTarget) {
    Recorded r(64, 32);
    ASSERT_NE(r.g, nullptr);
    EXPECT_EQ(canvas::gpu_renderer(&r.c), nullptr); // made, not attached
    // The first fourteen names fix the LOC_ values, u_spot[0] being at position 6. Three of the
    // names are then asked for a second time, at positions 14 to 16.
    const std::vector<std::string> names = {"u_size",    "u_srcsize", "u_src",     "u_atlas",   "u_stream",
                                            "u_nspot",   "u_spot[0]", "u_spot[1]", "u_spot[2]", "u_spot[3]",
                                            "u_spot[4]", "u_spot[5]", "u_spot[6]", "u_spot[7]", "u_size",
                                            "u_srcsize", "u_src"};
    EXPECT_EQ(r.rec.uniform_names, names);
    // Both programs link the same vertex shader; only the fragment shader differs.
    EXPECT_EQ(gles_record::lines_of(r.rec, "link_program"),
              (std::vector<std::string>{L("link_program", {VS, FS, PROGRAM}),
                                        L("link_program", {VS, FS_PHOTO, PHOTO})}));
    // Attribute 0 is a pair of floats, 8 bytes apart. Attributes 1 to 8 are the vectors of one
    // 128-byte instance, 16 bytes each, so the last starts at 16 * 7 = 112.
    std::vector<std::string> attribs = {L("attrib_pointer", {0, 2, 8, 0})};
    for (long long v = 1; v <= 8; ++v)
        attribs.push_back(L("attrib_pointer", {v, 4, 128, 16 * (v - 1)}));
    EXPECT_EQ(gles_record::lines_of(r.rec, "attrib_pointer"), attribs);
    // Nine attributes but eight divisors: the instance vectors step once per quad, while the
    // corner has to step per vertex of the strip.
    EXPECT_EQ(gles_record::lines_of(r.rec, "attrib_divisor").size(), 8u);
    // The second allocation is the instance buffer, sized once for a full batch: 4096 * 128 =
    // 524288 bytes. Flushes then only overwrite part of it.
    EXPECT_EQ(gles_record::lines_of(r.rec, "buffer_data")[1],
              L("buffer_data", {gles::ARRAY_BUFFER, 4096 * 128, gles::DYNAMIC_DRAW}));
    // The canvas target: an RGBA8 texture of the canvas's size, exact texels.
    const std::vector<std::string> tex = gles_record::lines_of(r.rec, "tex_image_2d");
    ASSERT_EQ(tex.size(), 3u);
    EXPECT_EQ(tex[0], L("tex_image_2d",
                        {gles::TEXTURE_2D, 0, gles::R8, 2048, 2048, gles::RED, gles::UNSIGNED_BYTE, 0, 0}));
    EXPECT_EQ(tex[1], L("tex_image_2d",
                        {gles::TEXTURE_2D, 0, gles::R8, 2048, 1024, gles::RED, gles::UNSIGNED_BYTE, 0, 0}));
    EXPECT_EQ(tex[2], L("tex_image_2d",
                        {gles::TEXTURE_2D, 0, gles::RGBA8, 64, 32, gles::RGBA, gles::UNSIGNED_BYTE, 0, 0}));
    // The filter and wrap calls carry no texture name, so they are tied to the target by position:
    // the four log lines right after its allocation must be these, with no other call between
    // them.
    auto at = std::find(r.rec.log.begin(), r.rec.log.end(), tex[2]);
    ASSERT_NE(at, r.rec.log.end());
    const std::vector<std::string> params(at + 1, at + 5);
    EXPECT_EQ(params,
              (std::vector<std::string>{
                  L("tex_parameter_i", {gles::TEXTURE_2D, gles::TEXTURE_MIN_FILTER, gles::NEAREST}),
                  L("tex_parameter_i", {gles::TEXTURE_2D, gles::TEXTURE_MAG_FILTER, gles::NEAREST}),
                  L("tex_parameter_i", {gles::TEXTURE_2D, gles::TEXTURE_WRAP_S, gles::CLAMP_TO_EDGE}),
                  L("tex_parameter_i", {gles::TEXTURE_2D, gles::TEXTURE_WRAP_T, gles::CLAMP_TO_EDGE})}));
    EXPECT_EQ(
        gles_record::lines_of(r.rec, "framebuffer_texture_2d"),
        (std::vector<std::string>{L("framebuffer_texture_2d", {gles::FRAMEBUFFER, gles::COLOR_ATTACHMENT0,
                                                               gles::TEXTURE_2D, TARGET_TEX, 0})}));
}

// Recorded can't be used here, since its constructor calls create at once and the failure has to
// be switched on between the recorder's init and create.
TEST(GpuCreate, FailingShaderPrintsItsLogAndGivesNone) {
    canvas::Canvas c;
    canvas::clear_record(&c);
    ASSERT_TRUE(canvas::init(&c, 8, 8));
    gles_record::Recorder rec;
    gles_record::init(&rec);
    rec.fail_compile = true;
    testing::internal::CaptureStdout();
    gpu::GpuRenderer* g = gpu::create(&rec.api, &c);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g, nullptr);
    // rfind with position 0 can only match at the start, so this is a prefix test; output after
    // the log text is left open.
    EXPECT_EQ(out.rfind("zel.gpu: the shaders did not build:\n\n" + rec.info_text, 0), 0u) << out;
    // Every shader made is deleted again; nothing was linked or drawn.
    EXPECT_EQ(gles_record::lines_of(rec, "delete_object").size(), 3u);
    EXPECT_TRUE(gles_record::lines_of(rec, "link_program").empty());
    canvas::free(&c);
}

TEST(GpuFlush, DrawsTheBatchInItsSteps) {
    Recorded r(64, 32);
    ASSERT_NE(r.g, nullptr);
    gpu::flush(r.g); // an empty batch calls nothing
    EXPECT_TRUE(r.since().empty());
    gpu::fill_rect(r.g, 0xFF102030, 1, 1, 5, 5);
    // Drawing a shape only stores an instance; GL is first called by the flush.
    EXPECT_TRUE(r.since().empty());
    gpu::flush(r.g);
    const std::vector<std::string> want = {
        L("bind_framebuffer", {gles::FRAMEBUFFER, TARGET_FB}),
        L("viewport", {0, 0, 64, 32}),
        L("use_program", {PROGRAM}),
        L("bind_vertex_array", {VAO}),
        L("uniform2f", {LOC_SIZE}) + " 64 32",
        L("uniform2f", {LOC_SRCSIZE}) + " 0 0",
        L("active_texture", {gles::TEXTURE0}),
        L("bind_texture", {gles::TEXTURE_2D, ATLAS}),
        L("uniform1i", {LOC_ATLAS, 0}),
        L("active_texture", {gles::TEXTURE1}),
        L("bind_texture", {gles::TEXTURE_2D, STREAM}),
        L("uniform1i", {LOC_STREAM, 1}),
        L("active_texture", {gles::TEXTURE2}),
        L("bind_texture", {gles::TEXTURE_2D, ATLAS}),
        L("uniform1i", {LOC_SRC, 2}),
        L("active_texture", {gles::TEXTURE0}),
        L("enable", {gles::BLEND}),
        L("blend_func_separate",
          {gles::ONE, gles::ONE_MINUS_SRC_ALPHA, gles::ONE, gles::ONE_MINUS_SRC_ALPHA}),
        L("uniform1i", {LOC_NSPOT, 0}),
        L("bind_buffer", {gles::ARRAY_BUFFER, INSTANCES}),
        L("buffer_sub_data", {gles::ARRAY_BUFFER, 0, 128}),
        L("draw_arrays_instanced", {gles::TRIANGLE_STRIP, 0, 4, 1}),
    };
    // The whole list is compared, so an extra, missing or reordered call fails. With no source
    // texture set, unit 2 gets the atlas again, and unit 0 is made active once more at the end.
    EXPECT_EQ(r.since(), want);
    EXPECT_EQ(r.g->batches, 1u);
    EXPECT_EQ(r.g->quads, 1u);
    EXPECT_EQ(r.g->count, 0u);
}

// Spots hold for one batch: loading them draws the open batch first, their
// flush keeps them, the next flush sets none again.
TEST(GpuFlush, SpotsHoldForOneBatch) {
    Recorded r(64, 32);
    ASSERT_NE(r.g, nullptr);
    gpu::fill_rect(r.g, 0xFF102030, 1, 1, 5, 5);
    r.since();
    const float spots[5 * 8] = {};
    gpu::set_spots(r.g, spots, 5); // a fifth is not used
    std::vector<std::string> calls = r.since();
    ASSERT_GE(calls.size(), 4u);
    // The open batch's draw must come before the spot uniforms, or the rectangle already queued
    // would be drawn with the new spots.
    EXPECT_EQ(calls[calls.size() - 4], L("draw_arrays_instanced", {gles::TRIANGLE_STRIP, 0, 4, 1}));
    // glUniform calls act on the program in use, so the program is bound first. A spot is eight
    // floats, two vec4s: the five given are cut to four, which makes 8 vectors and a count of 4.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
              (std::vector<std::string>{L("use_program", {PROGRAM}), L("uniform4fv", {LOC_SPOT0, 8}),
                                        L("uniform1i", {LOC_NSPOT, 4})}));
    // Draws one quad of kind 6 and returns the last uniform1i of the whole log, which shows
    // whether that flush wrote the spot count after the sampler units.
    const auto lit = [&] {
        gpu::set_state(r.g, &r.g->canvas_target, false, 0, 0, 0);
        gpu::push_quad(r.g, 6, 0, 0, 64, 32, 0, 0, 64, 32);
        gpu::flush(r.g);
        return gles_record::lines_of(r.rec, "uniform1i").back();
    };
    // The last integer uniform is still the source's unit, so this flush left the count of 4
    // alone; the one after it writes 0.
    EXPECT_EQ(lit(), L("uniform1i", {LOC_SRC, 2}));
    EXPECT_EQ(lit(), L("uniform1i", {LOC_NSPOT, 0}));
}

TEST(GpuFlush, StateChangesSplitBatches) {
    Recorded r(64, 32);
    ASSERT_NE(r.g, nullptr);
    gpu::fill_rect(r.g, 0xFF000000, 0, 0, 4, 4);
    gpu::round_rect(r.g, 0xFF000000, 0xFF000000, false, 2, 2, 8, 8, 2, 0, 0, 0);
    EXPECT_EQ(r.g->count, 2u);                                // same target and blending: one batch
    gpu::set_state(r.g, &r.g->canvas_target, false, 0, 0, 0); // blending off
    EXPECT_EQ(r.g->batches, 1u);
    gpu::set_state(r.g, &r.g->canvas_target, false, 77, 10, 10); // a source texture
    EXPECT_EQ(r.g->batches, 1u);                                 // the batch was empty
    gpu::fill_rect(r.g, 0xFF000000, 0, 0, 4, 4);
    gpu::set_state(r.g, &r.g->canvas_target, true, 77, 10, 11); // same texture, another size
    EXPECT_EQ(r.g->batches, 2u);
    gpu::fill_rect(r.g, 0xFF000000, 0, 0, 4, 4);
    gpu::set_state(r.g, &r.g->canvas_target, true, 0, 0, 0); // 0 keeps the source
    EXPECT_EQ(r.g->count, 1u);
    EXPECT_EQ(r.g->source, 77u);
    gpu::flush(r.g);
    // The draws held 2, 1 and 1 quads, which gives the 4 counted below.
    EXPECT_EQ(gles_record::lines_of(r.rec, "draw_arrays_instanced").size(), 3u);
    EXPECT_EQ(r.g->quads, 4u);
}

TEST(GpuFlush, TheQuadPastAFullBatchOpensANewOne) {
    Recorded r(16, 16);
    ASSERT_NE(r.g, nullptr);
    for (int i = 0; i < 4096; ++i)
        gpu::fill_rect(r.g, 0xFF000000, 0, 0, 1, 1);
    // A full batch stays open: nothing is drawn until one more quad needs room. That quad then
    // becomes the first of the next batch.
    EXPECT_EQ(r.g->count, 4096u);
    EXPECT_EQ(r.g->batches, 0u);
    gpu::fill_rect(r.g, 0xFF000000, 0, 0, 1, 1);
    EXPECT_EQ(r.g->count, 1u);
    EXPECT_EQ(gles_record::lines_of(r.rec, "draw_arrays_instanced"),
              (std::vector<std::string>{L("draw_arrays_instanced", {gles::TRIANGLE_STRIP, 0, 4, 4096})}));
    // The last upload is the full batch alone; quad 4097 is still waiting on the processor's side.
    EXPECT_EQ(gles_record::lines_of(r.rec, "buffer_sub_data").back(),
              L("buffer_sub_data", {gles::ARRAY_BUFFER, 0, 4096 * 128}));
}

TEST(GpuShapes, InstancesCarryEachKindsFields) {
    Recorded r(64, 48);
    ASSERT_NE(r.g, nullptr);
    // The fractional right edge shows which fields keep the clip exact and which round it to whole
    // pixels.
    ASSERT_TRUE(canvas::push_clip(&r.c, 0, 0, 60.5, 48));
    gpu::fill_rect(r.g, 0x80FF4020, 9.75, 2, 10.25, 6);
    gpu::round_rect(r.g, 0xFF0000FF, 0xFFFF0000, true, 4, 5, 40, 20, 50, 3, -1, 0);
    gpu::shadow_round_rect(r.g, 0x40000000, 20, 10, 100, 20, 30, 0, 8);
    gpu::fill_rect(r.g, 0xFF000000, 61, 0, 70, 10); // outside the clip: no quad
    gpu::fill_rect(r.g, 0xFF000000, 5, 5, 5, 9);    // empty: no quad
    gpu::round_rect(r.g, 0xFF000000, 0xFF000000, false, 1, 1, 0, 9, 1, 0, 0, 0);
    gpu::shadow_round_rect(r.g, 0xFF000000, 1, 1, 9, 9, 1, 0, 0);
    ASSERT_EQ(r.g->count, 3u);
    gpu::flush(r.g);
    using V = std::vector<float>;
    const gpu::QuadInstance rect = quad(r, 0), rr = quad(r, 1), shadow = quad(r, 2);
    // The box is the shape grown to whole pixels, 9.75 down to 9 and 10.25 up to 11, while V_G
    // keeps the exact edges.
    EXPECT_EQ(vec(rect, gpu::V_BOX), (V{9, 2, 11, 6}));
    EXPECT_EQ(vec(rect, gpu::V_G), (V{9.75f, 2, 10.25f, 6}));
    EXPECT_EQ(vec(rect, gpu::V_C0), (V{255, 64, 32, 128}));
    EXPECT_EQ(vec(rect, gpu::V_CLIP), (V{0, 0, 60.5f, 48}));
    EXPECT_EQ(vec(rect, gpu::V_K), (V{0, 0, 0, 0}));
    EXPECT_EQ(vec(rect, gpu::V_P), (V{0, 0, 0, 0}));
    // The box leaves a pixel around the shape on each side: 4 - 1, 5 - 1, 4 + 40 + 1 and 5 + 20 +
    // 1.
    EXPECT_EQ(vec(rr, gpu::V_BOX), (V{3, 4, 45, 26}));
    EXPECT_EQ(vec(rr, gpu::V_C0), (V{0, 0, 255, 255}));
    EXPECT_EQ(vec(rr, gpu::V_C1), (V{255, 0, 0, 255}));
    EXPECT_EQ(vec(rr, gpu::V_G), (V{4, 5, 40, 20}));
    EXPECT_EQ(vec(rr, gpu::V_P), (V{50, 3, -1, 0})); // the radius goes in unchanged
    // The first component is the quad's kind, 8 here, 0 for the plain rectangle and 3 for the
    // shadow; the second is 1 for the gradient.
    EXPECT_EQ(vec(rr, gpu::V_K), (V{8, 1, 0, 0}));
    // The shadow starts at the shape's vertical centre, radius limited to
    // half the smaller side, and only whole pixels inside the clip.
    EXPECT_EQ(vec(shadow, gpu::V_BOX), (V{12, 20, 60, 38}));
    // Left is 20 - 8 = 12, top 10 + 20 / 2 = 20 and bottom 10 + 20 + 8 = 38. The right edge would
    // be 20 + 100 + 8 = 128, but the clip at 60.5 cuts it to 60.
    EXPECT_EQ(vec(shadow, gpu::V_CLIP), (V{12, 20, 60, 38}));
    // The radius of 30 becomes 20 / 2 = 10, followed by the lift of 0 and the blur of 8.
    EXPECT_EQ(vec(shadow, gpu::V_P), (V{10, 0, 8, 0}));
    EXPECT_EQ(vec(shadow, gpu::V_K), (V{3, 0, 0, 0}));
    canvas::pop_clip(&r.c);
}

} // namespace
