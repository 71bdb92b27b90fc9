// The builders' quick-settings popup painted once on the processor and once
// through the GPU renderer on Mesa's llvmpipe: the two pictures and their
// difference go to gpu-vs-cpu.png in the build directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../app/e2e_fixture.h"
#include "../app/popup_fixture.h"
#include "host/gles_mesa.h"
#include "host/png.h"
#include "host/screen.h"
#include "zel/app/app.h"
#include "zel/app/bridge.h"
#include "zel/draw/canvas.h"
#include "zel/draw/gpu.h"
#include "zel/draw/gpu_atlas.h"
#include "zel/draw/raster.h"

namespace {

using namespace popupfix;

// A pixel is on an edge when a neighbour of it in the processor's picture
// differs by more than this in a channel; inside a shape it does not.
constexpr int EDGE_STEP = 8;
constexpr int INSIDE_SLACK = 1, EDGE_SLACK = 8;
constexpr double MEAN_SLACK = 0.5;
// Corners of a radius of one or two pixels: the renderer covers them by
// the distance to the arc, the processor by the flattened arc's area,
// which part a corner pixel by up to about 0.08.
constexpr int SMALL_CORNER_SLACK = 16;
// Glyphs lie within an eighth of a pixel of the processor's placement
// (32 in linear coverage), which the text gamma steepens.
constexpr int GLYPH_SLACK = 48;
// The difference is drawn this many times stronger.
constexpr int DIFF_GAIN = 8;

struct Picture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    const std::uint8_t* at(int x, int y) const {
        return &rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
    }
};

Picture grab(const canvas::Canvas* c) {
    Picture p;
    p.w = int(c->width);
    p.h = int(c->height);
    p.rgba.assign(c->pixels, c->pixels + c->byte_size);
    return p;
}

int channel_gap(const std::uint8_t* a, const std::uint8_t* b) {
    int worst = 0;
    for (int i = 0; i < 4; ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

bool on_edge(const Picture& p, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= p.w || ny >= p.h) continue;
            if (channel_gap(p.at(x, y), p.at(nx, ny)) > EDGE_STEP) return true;
        }
    return false;
}

// Processor, renderer and difference side by side.
void write_sheet(const Picture& cpu, const Picture& gpu, const std::string& path) {
    const int gap = 8, w = cpu.w * 3 + gap * 2;
    std::vector<std::uint32_t> px(std::size_t(w) * std::size_t(cpu.h), 0x808080);
    for (int y = 0; y < cpu.h; ++y)
        for (int x = 0; x < cpu.w; ++x) {
            const std::uint8_t *a = cpu.at(x, y), *b = gpu.at(x, y);
            auto rgb = [](const std::uint8_t* q) { return std::uint32_t(q[2]) << 16 | q[1] << 8 | q[0]; };
            const int d = std::min(255, channel_gap(a, b) * DIFF_GAIN);
            std::uint32_t* row = &px[std::size_t(y) * std::size_t(w)];
            row[x] = rgb(a);
            row[cpu.w + gap + x] = rgb(b);
            row[2 * (cpu.w + gap) + x] =
                std::uint32_t(d) << 16 | std::uint32_t(d / 4) << 8 | std::uint32_t(d / 4);
        }
    EXPECT_TRUE(host::png::write(path.c_str(), px.data(), w, cpu.h, w));
}

// Where the renderer drew glyphs and other coverage: the atlas's table,
// passed through, with every quad's box kept.
struct Boxes {
    std::vector<std::int64_t> xywh;
    void add(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
        xywh.insert(xywh.end(), {x, y, w, h});
    }
    bool hit(int x, int y) const {
        for (std::size_t i = 0; i < xywh.size(); i += 4)
            if (x >= xywh[i] && y >= xywh[i + 1] && x < xywh[i] + xywh[i + 2] &&
                y < xywh[i + 1] + xywh[i + 3])
                return true;
        return false;
    }
};
Boxes g_glyph_boxes;

const gpu::GlyphBackend RECORDING_GLYPHS = {
    gpu::GLYPH_ATLAS.atlas_find,
    gpu::GLYPH_ATLAS.atlas_insert,
    [](gpu::GpuRenderer* g, const gpu::AtlasEntry* e, std::int64_t px, std::int64_t py, std::uint32_t colour,
       bool gradient, double y0, double y1, std::uint32_t colour2) {
        g_glyph_boxes.add(px + e->ox, py + e->oy, std::int64_t(e->w), std::int64_t(e->h));
        gpu::GLYPH_ATLAS.draw_glyph(g, e, px, py, colour, gradient, y0, y1, colour2);
    },
    [](gpu::GpuRenderer* g, const raster::Raster* r, std::int64_t ox, std::int64_t oy, std::uint32_t colour) {
        g_glyph_boxes.add(ox + std::int64_t(raster::span_x0(r)), oy + std::int64_t(raster::span_y0(r)),
                          std::int64_t(raster::span_x1(r) - raster::span_x0(r)),
                          std::int64_t(raster::span_y1(r) - raster::span_y0(r)));
        gpu::GLYPH_ATLAS.draw_coverage(g, r, ox, oy, colour);
    },
};

class PopupOnGpu : public e2e::Run {};

TEST_F(PopupOnGpu, PaintsAsTheProcessorDoes) {
    std::string why;
    gles_mesa::Context* gl = gles_mesa::open(&why);
    if (!gl) GTEST_SKIP() << why;
    host::screen::set_size(SHOT_W, SHOT_H);
    const u64 pop = open_bar_and_popup();
    ASSERT_EQ(1u, pop);
    settle();

    Picture cpu, again, gpu;
    gpu::GpuRenderer* g = nullptr;
    in_slot(pop, [&] {
        canvas::Canvas* c = bridge::app_canvas();
        zel::paint();
        cpu = grab(c);
        zel::paint();
        again = grab(c);
        g = gpu::create(gles_mesa::api(gl), c);
        if (!g) return 0;
        gpu::install_glyphs(&RECORDING_GLYPHS);
        // The background as the processor clears it, then everything else
        // on the GPU (the clear writes nothing while a renderer is attached).
        app::clear();
        gpu::attach_upload(g, c, 0, 0, c->width, c->height);
        zel::paint();
        gpu::detach_readback(g, c, 0, 0, c->width, c->height);
        gpu = grab(c);
        return 0;
    });
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(cpu.rgba, again.rgba) << "the processor paints the same frame twice alike";
    ASSERT_EQ(cpu.rgba.size(), gpu.rgba.size());
    write_sheet(cpu, gpu, std::string(TEST_BINARY_DIR) + "/gpu-vs-cpu.png");

    std::uint64_t inside = 0, edge = 0, inside_off = 0, edge_off = 0, sum = 0, glyph = 0, glyph_off = 0;
    int worst_inside = 0, worst_edge = 0, worst_glyph = 0;
    for (int y = 0; y < cpu.h; ++y)
        for (int x = 0; x < cpu.w; ++x) {
            const std::uint8_t *a = cpu.at(x, y), *b = gpu.at(x, y);
            for (int i = 0; i < 4; ++i)
                sum += std::uint64_t(std::abs(int(a[i]) - int(b[i])));
            const int d = channel_gap(a, b);
            if (g_glyph_boxes.hit(x, y)) {
                ++glyph;
                glyph_off += d > GLYPH_SLACK;
                worst_glyph = std::max(worst_glyph, d);
            } else if (on_edge(cpu, x, y)) {
                ++edge;
                edge_off += d > EDGE_SLACK;
                worst_edge = std::max(worst_edge, d);
            } else {
                ++inside;
                inside_off += d > INSIDE_SLACK;
                worst_inside = std::max(worst_inside, d);
            }
        }
    const double mean = double(sum) / double(cpu.rgba.size());
    std::printf("gpu-vs-cpu: %llu pixels inside shapes (%llu beyond %d, worst %d), %llu on shape edges "
                "(%llu beyond %d, worst %d), %llu under glyphs (worst %d); mean difference %.4f per channel; "
                "%llu draws of %llu quads, %llu uploads, %llu atlas entries\n",
                (unsigned long long)inside, (unsigned long long)inside_off, INSIDE_SLACK, worst_inside,
                (unsigned long long)edge, (unsigned long long)edge_off, EDGE_SLACK, worst_edge,
                (unsigned long long)glyph, worst_glyph, mean, (unsigned long long)g->batches,
                (unsigned long long)g->quads, (unsigned long long)g->uploads,
                (unsigned long long)g->glyph_atlas->entries);
    EXPECT_GT(g->glyph_atlas->entries, 0u);
    EXPECT_GT(glyph, 0u);
    EXPECT_LT(mean, MEAN_SLACK);
    EXPECT_EQ(inside_off, 0u);
    EXPECT_LE(worst_edge, SMALL_CORNER_SLACK);
    EXPECT_EQ(glyph_off, 0u);
    gpu::install_glyphs(&gpu::GLYPH_ATLAS);
    gpu::destroy(g);
    gles_mesa::close(gl);
}

} // namespace
