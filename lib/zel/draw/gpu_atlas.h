// The GPU renderer's two coverage textures, filled by the processor. The
// glyph atlas keeps rasterised glyphs for reuse, packed in shelves and
// found again by their eight-word key; the coverage stream takes any other
// rasterised shape for one draw and starts again from the top when full.
// Both are uploaded in their changed parts at the start of a flush that
// draws, and drawn with coverage quads (kind 1). The renderer sets the
// store up (atlas_open) and installs GLYPH_ATLAS as the glyph table, so
// the text layer and the painter's raster fill reach it through gpu.h:
//
//     const gpu::AtlasEntry* e = gpu::atlas_find(g, &key);
//     if (!e) e = gpu::atlas_insert(g, &key, raster, ox, oy, pen_x, pen_y);
//     gpu::draw_glyph(g, e, pen_x, pen_y, colour, false, 0, 0, 0);
#pragma once
#include <cstdint>

#include "zel/draw/gpu.h"

namespace gpu {

inline constexpr std::uint64_t ATLAS_SLOTS = 16384;
// Lookup gives up after this many slots; insertion never does.
inline constexpr std::uint64_t ATLAS_PROBES = 64;
// Cells are set apart by one texel to the right and below.
inline constexpr std::uint64_t CELL_GAP = 1;

struct AtlasEntry {
    GlyphAtlasKey key;
    std::uint64_t x, y, w, h;
    // Where the cell's top-left texel lies from the whole-pixel pen.
    std::int64_t ox, oy;
};

// A shelf packer's cursor.
struct Shelves {
    std::uint64_t x, y, h;
};

struct GlyphAtlas {
    std::uint8_t* atlas_px; // ATLAS_SIZE rows of ATLAS_SIZE bytes
    Shelves atlas_shelf;
    std::uint64_t dirty_x0, dirty_y0, dirty_x1, dirty_y1; // empty: (size, size, 0, 0)
    AtlasEntry* slots;                                    // ATLAS_SLOTS, word 0 = 0 when empty
    std::uint64_t entries;
    std::uint8_t* stream_px; // STREAM_HEIGHT rows of STREAM_WIDTH bytes
    Shelves stream_shelf;
    std::uint64_t rows_y0, rows_y1; // empty: (STREAM_HEIGHT, 0)
};

// The renderer's store, empty; false when memory is short. atlas_close
// frees it (null is fine).
bool atlas_open(GpuRenderer* g);
void atlas_close(GpuRenderer* g);

// FNV-1a over the eight words as wholes.
std::uint64_t key_hash(const GlyphAtlasKey* key);
void atlas_reset(GpuRenderer* g);
bool atlas_alloc(GpuRenderer* g, std::uint64_t w, std::uint64_t h, std::uint64_t* x, std::uint64_t* y);
// A cell of the stream; when the stream is full below the last shelf, the
// batch is flushed and the stream starts again at row 0.
bool stream_alloc(GpuRenderer* g, std::uint64_t w, std::uint64_t h, std::uint64_t* x, std::uint64_t* y);
void stream_mark_rows(GpuRenderer* g, std::uint64_t y0, std::uint64_t y1);
// The kind-1 quad both draws use: texel (tx, ty) of the stream or the
// atlas lies under pixel (x, y); optionally a vertical two-colour gradient
// from row gy0 to row gy1.
void coverage_quad(GpuRenderer* g, bool from_stream, std::uint32_t colour, bool gradient,
                   std::uint32_t colour2, std::int64_t tx, std::int64_t ty, std::int64_t x, std::int64_t y,
                   std::int64_t w, std::int64_t h, double gy0, double gy1);
// Uploads what changed in the atlas and the stream since the last upload.
void upload_dirty(GpuRenderer* g);

// The renderer's glyph table (gpu::install_glyphs).
extern const GlyphBackend GLYPH_ATLAS;

} // namespace gpu
