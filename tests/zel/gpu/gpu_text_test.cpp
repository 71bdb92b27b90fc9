// Text drawn through the renderer on Mesa's llvmpipe against the same runs
// drawn on the processor: the glyph atlas places each glyph to a quarter
// pixel, so a run's ink stays within 2 % and no pixel moves by more than 32.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "../../support/demo_fonts.h"
#include "host/gles_mesa.h"
#include "host/gles_record.h"
#include "zel/draw/canvas.h"
#include "zel/draw/gpu.h"
#include "zel/draw/gpu_atlas.h"
#include "zel/draw/painter.h"
#include "zel/text/ttf.h"

namespace {

constexpr int W = 320, H = 48;
constexpr int PIXEL_SLACK = 32;
constexpr double INK_SLACK = 0.02;

struct Surface {
    canvas::Canvas c;
    painter::Painter p;
    Surface() {
        canvas::clear_record(&c);
        EXPECT_TRUE(canvas::init(&c, W, H));
        painter::clear_record(&p);
        EXPECT_TRUE(painter::init(&p, &c, W + 64, H + 64));
        painter::set_font(&p, glyph::font_for_style(glyph::STYLE_SANS));
    }
    ~Surface() { canvas::free(&c); }
    std::vector<std::uint8_t> bytes() const { return {c.pixels, c.pixels + c.byte_size}; }
};

struct TextRun {
    const char* text;
    double size, x, y;
    std::uint32_t colour;
    int style;    // 0 plain, 1 gradient, 2 outline
    bool on_grid; // starts on a whole pixel in y (x as the toolkit may place it)
};

text::TextStyle style_of(const TextRun& r) {
    const text::TextStyle st = text::style_init(r.size);
    if (r.style == 1) return text::style_with_gradient(&st, 0xFF2040C0);
    if (r.style == 2) return text::style_with_outline(&st, 0xFF000000, 1.0);
    return st;
}

void draw(Surface& s, const TextRun& r) {
    const text::TextStyle st = style_of(r);
    text::draw(&s.p, &st, r.colour, r.text, std::strlen(r.text), text::ALIGN_LEFT, r.x, r.y, 0);
}

struct GpuText : textsupport::DemoFonts {
    gles_mesa::Context* gl = nullptr;
    std::string why;
    void TearDown() override {
        gles_mesa::close(gl);
        textsupport::DemoFonts::TearDown();
    }
};

// Each run drawn both ways: its ink (alpha sum) and its worst byte apart.
struct Compared {
    double ink_cpu = 0, ink_gpu = 0;
    int worst = 0;
};

Compared compare(gpu::GpuRenderer* g, Surface& on_gpu, const TextRun& r) {
    Surface cpu;
    draw(cpu, r);
    std::memset(on_gpu.c.pixels, 0, std::size_t(on_gpu.c.byte_size));
    gpu::attach_upload(g, &on_gpu.c, 0, 0, W, H);
    draw(on_gpu, r);
    gpu::detach_readback(g, &on_gpu.c, 0, 0, W, H);
    const std::vector<std::uint8_t> a = cpu.bytes(), b = on_gpu.bytes();
    Compared k;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i % 4 == 3) k.ink_cpu += a[i], k.ink_gpu += b[i];
        k.worst = std::max(k.worst, std::abs(int(a[i]) - int(b[i])));
    }
    return k;
}

// Whole-pixel baselines, as the toolkit draws: each glyph lies within an
// eighth of a pixel of where the processor puts it, which moves an edge
// pixel's linear coverage by at most 255 / 8. The text gamma steepens
// faint coverage, so with it only the ink is held to the bound; so is a
// run started off the pixel grid in both directions, whose corner pixels
// take both errors.
TEST_F(GpuText, RunsMatchTheProcessor) {
    gl = gles_mesa::open(&why);
    if (!gl) GTEST_SKIP() << why;
    const TextRun runs[] = {
        {"Quick settings", 13, 4, 20, 0xFFFFFFFF, 0, true},
        {"Battery 76%", 11, 10.3, 30, 0xFFE0E0E0, 0, true},
        {"Wi-Fi  Mute", 16, 7, 33, 0xFF1F2328, 0, true},
        {"Brightness", 24, 2, 36, 0xFF30C060, 0, true},
        {"Night light", 14, 5, 30, 0xFFFFFFFF, 1, true},
        {"Settings", 20, 6, 32, 0xFFFFFFFF, 2, true},
        {"Volume 60", 12, 9.6, 28.4, 0xFFFFFFFF, 0, false},
    };
    Surface on_gpu;
    gpu::GpuRenderer* g = gpu::create(gles_mesa::api(gl), &on_gpu.c);
    ASSERT_NE(g, nullptr);
    for (bool gamma : {false, true}) {
        if (!gamma) text::set_gamma(0, 0);
        for (const TextRun& r : runs) {
            const Compared k = compare(g, on_gpu, r);
            ASSERT_GT(k.ink_cpu, 0) << r.text;
            EXPECT_LE(std::abs(k.ink_gpu - k.ink_cpu) / k.ink_cpu, INK_SLACK)
                << r.text << ": " << k.ink_cpu << " vs " << k.ink_gpu;
            if (r.on_grid && !gamma) {
                EXPECT_LE(k.worst, PIXEL_SLACK) << r.text;
            }
        }
        text::set_gamma(text::DEFAULT_GAMMA, text::DEFAULT_CONTRAST);
    }
    EXPECT_GT(g->glyph_atlas->entries, 0u);
    gpu::destroy(g);
}

// The same glyph at x 10.1 and 10.3 takes two entries (phases 0 and 1);
// at 10.9 the phase rounds up to phase 0 of pixel 11, which 10.1's entry
// serves one pixel further right.
TEST_F(GpuText, QuarterPixelPhasesShareEntries) {
    Surface s;
    gles_record::Recorder rec;
    gles_record::init(&rec);
    gpu::GpuRenderer* g = gpu::create(&rec.api, &s.c);
    ASSERT_NE(g, nullptr);
    gpu::attach_upload(g, &s.c, 0, 0, W, H);
    const text::TextStyle st = text::style_init(16);
    ttf::FontFace* face = painter::font(&s.p);
    const std::uint32_t glyph_a = ttf::glyph_index(face, 'A');
    const double scale = st.size / ttf::units_per_em(face);
    struct Case {
        double x;
        std::uint64_t entries;
        int same_cell_as; // the case whose atlas cell this one draws, -1: its own
        int pixels_right; // of that case's quad
    } cases[] = {{10.1, 1, -1, 0}, {10.3, 2, -1, 0}, {10.9, 2, 0, 1}, {11.0, 2, 0, 1}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        text::gpu_glyph(g, &s.p, &st, face, glyph_a, 0xFFFFFFFF, k.x, 30, scale, 0, 0, false, 0);
        EXPECT_EQ(g->glyph_atlas->entries, k.entries) << k.x;
        ASSERT_EQ(g->count, i + 1) << k.x;
        const float* t = &g->instances[i].v[gpu::V_T * 4];
        if (k.same_cell_as < 0) {
            if (i > 0) {
                EXPECT_NE(t[0], g->instances[i - 1].v[gpu::V_T * 4]) << k.x;
            }
            continue;
        }
        const float* was = &g->instances[k.same_cell_as].v[gpu::V_T * 4];
        EXPECT_EQ(t[0], was[0]) << k.x;
        EXPECT_EQ(t[2], was[2] + float(k.pixels_right)) << k.x;
    }
    gpu::detach_readback(g, &s.c, 0, 0, W, H);
    gpu::destroy(g);
}

} // namespace
