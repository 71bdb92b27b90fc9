// The GPU renderer a canvas may carry. This system never attaches one, so
// every entry point here is a harmless default and drawing stays on the
// processor; a renderer fills these in when it exists. The glyph atlas and
// coverage quads are reached through a table the renderer installs
// (gpu::install_glyphs); without one the atlas finds and keeps nothing. Drawing code hands
// a call over when the canvas has one, or brackets processor drawing with
// a read-back and an upload:
//
//     if (gpu::GpuRenderer* g = gpu::of_canvas(c)) {
//         gpu::fill_rect(g, colour, x0, y0, x1, y1);
//         return;
//     }
#pragma once
#include <cstdint>

namespace canvas {
struct Canvas;
}
namespace raster {
struct Raster;
}

namespace gpu {

struct GpuRenderer;

// The key of one rasterised glyph in the atlas, eight words: 1, the face,
// the glyph, the size's f64 bits, weight | italic << 16 | gamma class << 32,
// vertical phase << 8 | horizontal phase (quarter pixels), 0, 0.
inline constexpr std::uint64_t GLYPH_KEY_WORDS = 8;
struct GlyphAtlasKey {
    std::uint64_t w[GLYPH_KEY_WORDS];
};
inline constexpr std::uint64_t GLYPH_KEY_KIND = 1;
inline constexpr int KEY_ITALIC_SHIFT = 16, KEY_GAMMA_SHIFT = 32, KEY_PHASE_Y_SHIFT = 8;
// Atlas glyphs are placed to a quarter pixel in both directions.
inline constexpr std::uint64_t ATLAS_PHASES = 4;

// One glyph held by the renderer's atlas; only the renderer reads it.
struct AtlasEntry;

// The renderer's glyph entry points.
struct GlyphBackend {
    const AtlasEntry* (*atlas_find)(GpuRenderer* g, const GlyphAtlasKey* key);
    // Copies the raster's coverage box (origin at ox, oy) into the atlas
    // with its offset from the pen; null when it does not fit.
    const AtlasEntry* (*atlas_insert)(GpuRenderer* g, const GlyphAtlasKey* key, const raster::Raster* r,
                                      std::int64_t ox, std::int64_t oy, std::int64_t pen_x,
                                      std::int64_t pen_y);
    void (*draw_glyph)(GpuRenderer* g, const AtlasEntry* e, std::int64_t pen_x, std::int64_t pen_y,
                       std::uint32_t colour, bool gradient, double y_top, double y_bottom,
                       std::uint32_t bottom_colour);
    void (*draw_coverage)(GpuRenderer* g, const raster::Raster* r, std::int64_t dx, std::int64_t dy,
                          std::uint32_t colour);
};
// Installs the renderer's table; null puts the defaults back.
void install_glyphs(const GlyphBackend* b);

void glyph_key_clear(GlyphAtlasKey* key);
const AtlasEntry* atlas_find(GpuRenderer* g, const GlyphAtlasKey* key);
const AtlasEntry* atlas_insert(GpuRenderer* g, const GlyphAtlasKey* key, const raster::Raster* r,
                               std::int64_t ox, std::int64_t oy, std::int64_t pen_x, std::int64_t pen_y);
void draw_glyph(GpuRenderer* g, const AtlasEntry* e, std::int64_t pen_x, std::int64_t pen_y,
                std::uint32_t colour, bool gradient, double y_top, double y_bottom,
                std::uint32_t bottom_colour);

// The renderer attached to the canvas, null when none.
GpuRenderer* of_canvas(const canvas::Canvas* c);
void fill_rect(GpuRenderer* g, std::uint32_t colour, double x0, double y0, double x1, double y1);
void round_rect(GpuRenderer* g, std::uint32_t a, std::uint32_t b, bool gradient, double x, double y, double w,
                double h, double radius, double stroke, double dx, double dy);
void draw_coverage(GpuRenderer* g, const raster::Raster* r, std::int64_t dx, std::int64_t dy,
                   std::uint32_t colour);
void shadow_round_rect(GpuRenderer* g, std::uint32_t colour, double x, double y, double w, double h,
                       double radius, double lift, double blur);
void composite_layer(GpuRenderer* g, const std::uint8_t* px, std::uint64_t stride, std::uint64_t w,
                     std::uint64_t h, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);
void detach_readback(GpuRenderer* g, canvas::Canvas* c, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                     std::int64_t y1);
void attach_upload(GpuRenderer* g, canvas::Canvas* c, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                   std::int64_t y1);

} // namespace gpu
