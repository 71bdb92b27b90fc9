/*
 * Routes glyph and coverage drawing through a replaceable table of four functions, held in one
 * process-wide pointer that starts at do-nothing defaults. The thin wrappers forward to whichever
 * table is installed, so callers need not know whether an atlas exists: with the defaults a lookup
 * or insertion yields null and a draw leaves no mark. The table is shared by all renderers and
 * only its address is stored, so an installed table must outlive its use.
 */
#include "zel/draw/gpu.h"

#include "zel/draw/canvas.h"

// The glyph table's defaults and the uniform names; setup, the batch and
// the shapes, layers and read-back live in gpu_render.cpp.
namespace gpu {

// build_programs looks these up by index, so the order must match enum Uniform; each element of
// the spot array is asked for separately.
const char* const UNIFORM_NAMES[UNIFORMS] = {"u_size",    "u_srcsize", "u_src",     "u_atlas",   "u_stream",
                                             "u_nspot",   "u_spot[0]", "u_spot[1]", "u_spot[2]", "u_spot[3]",
                                             "u_spot[4]", "u_spot[5]", "u_spot[6]", "u_spot[7]"};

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
    // The pointer is thereby never null, and the wrappers call through it unchecked.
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
    // A failed insertion hands over null, which draws nothing.
    if (e) g_state.glyphs->draw_glyph(g, e, pen_x, pen_y, colour, gradient, y_top, y_bottom, bottom_colour);
}

GpuRenderer* of_canvas(const canvas::Canvas* c) {
    return c ? canvas::gpu_renderer(c) : nullptr;
}

void draw_coverage(GpuRenderer* g, const raster::Raster* r, std::int64_t dx, std::int64_t dy,
                   std::uint32_t colour) {
    g_state.glyphs->draw_coverage(g, r, dx, dy, colour);
}
} // namespace gpu
