#include "zel/draw/gpu.h"

#include "zel/draw/canvas.h"

// No renderer exists in this system: the queueing calls do nothing, and the
// read-back and upload pair only detaches and re-attaches.
namespace gpu {

namespace {

const AtlasEntry* no_find(GpuRenderer*, const GlyphAtlasKey*) {
    return nullptr;
}
const AtlasEntry* no_insert(GpuRenderer*, const GlyphAtlasKey*, const raster::Raster*, std::int64_t,
                            std::int64_t, std::int64_t, std::int64_t) {
    return nullptr;
}
void no_glyph(GpuRenderer*, const AtlasEntry*, std::int64_t, std::int64_t, std::uint32_t, bool, double,
              double, std::uint32_t) {}
void no_coverage(GpuRenderer*, const raster::Raster*, std::int64_t, std::int64_t, std::uint32_t) {}

constexpr GlyphBackend NO_GLYPHS = {no_find, no_insert, no_glyph, no_coverage};

struct State {
    const GlyphBackend* glyphs = &NO_GLYPHS;
};
State g_state;

} // namespace

void install_glyphs(const GlyphBackend* b) {
    g_state.glyphs = b ? b : &NO_GLYPHS;
}

void glyph_key_clear(GlyphAtlasKey* key) {
    for (std::uint64_t& w : key->w)
        w = 0;
}

const AtlasEntry* atlas_find(GpuRenderer* g, const GlyphAtlasKey* key) {
    return g_state.glyphs->atlas_find(g, key);
}

const AtlasEntry* atlas_insert(GpuRenderer* g, const GlyphAtlasKey* key, const raster::Raster* r,
                               std::int64_t ox, std::int64_t oy, std::int64_t pen_x, std::int64_t pen_y) {
    return g_state.glyphs->atlas_insert(g, key, r, ox, oy, pen_x, pen_y);
}

void draw_glyph(GpuRenderer* g, const AtlasEntry* e, std::int64_t pen_x, std::int64_t pen_y,
                std::uint32_t colour, bool gradient, double y_top, double y_bottom,
                std::uint32_t bottom_colour) {
    if (e) g_state.glyphs->draw_glyph(g, e, pen_x, pen_y, colour, gradient, y_top, y_bottom, bottom_colour);
}

GpuRenderer* of_canvas(const canvas::Canvas* c) {
    return c ? canvas::gpu_renderer(c) : nullptr;
}

void fill_rect(GpuRenderer*, std::uint32_t, double, double, double, double) {}
void round_rect(GpuRenderer*, std::uint32_t, std::uint32_t, bool, double, double, double, double, double,
                double, double, double) {}
void draw_coverage(GpuRenderer* g, const raster::Raster* r, std::int64_t dx, std::int64_t dy,
                   std::uint32_t colour) {
    g_state.glyphs->draw_coverage(g, r, dx, dy, colour);
}
void shadow_round_rect(GpuRenderer*, std::uint32_t, double, double, double, double, double, double, double) {}
void composite_layer(GpuRenderer*, const std::uint8_t*, std::uint64_t, std::uint64_t, std::uint64_t,
                     std::int64_t, std::int64_t, std::int64_t, std::int64_t) {}

void detach_readback(GpuRenderer*, canvas::Canvas* c, std::int64_t, std::int64_t, std::int64_t,
                     std::int64_t) {
    if (c) canvas::set_gpu_renderer(c, nullptr);
}

void attach_upload(GpuRenderer* g, canvas::Canvas* c, std::int64_t, std::int64_t, std::int64_t,
                   std::int64_t) {
    if (c) canvas::set_gpu_renderer(c, g);
}

} // namespace gpu
