// The GPU renderer a canvas may carry: every primitive becomes one
// instanced quad of 128 bytes, drawn in batches of up to 4096 through the
// OpenGL ES 3.0 table (gles::GlesApi) a program hands over; the toolkit
// links no graphics library. A program sets a renderer up and attaches it;
// nothing in the toolkit does so by itself, and without one every drawing
// call stays on the processor. The glyph atlas and coverage quads are
// reached through a table the renderer installs (gpu::install_glyphs);
// without one the atlas finds and keeps nothing. Drawing code hands a call
// over when the canvas has one, or brackets processor drawing with a
// read-back and an upload:
//
//     gpu::GpuRenderer* g = gpu::create(api, canvas); // null: stay on the processor
//     ...
//     if (gpu::GpuRenderer* r = gpu::of_canvas(c)) {
//         gpu::fill_rect(r, colour, x0, y0, x1, y1);
//         return;
//     }
//     ...
//     gpu::destroy(g);
#pragma once
#include <cstdint>

#include "abi/gles.h"

namespace canvas {
struct Canvas;
}
namespace raster {
struct Raster;
}

namespace gpu {

struct GlyphAtlas;

// Where quads are drawn; the canvas target holds the canvas rows bottom-up.
struct RenderTarget {
    std::uint32_t framebuffer, texture;
    std::int32_t width, height;
};

// The per-instance data of one quad: eight four-float vectors.
inline constexpr std::uint64_t QUAD_VECTORS = 8;
struct QuadInstance {
    float v[QUAD_VECTORS * 4];
};
static_assert(sizeof(QuadInstance) == 128);
// The vectors in instance order (vertex attributes 1 to 8).
enum QuadVector : std::uint32_t { V_BOX, V_C0, V_C1, V_G, V_P, V_T, V_CLIP, V_K };
inline constexpr std::uint64_t BATCH_QUADS = 4096;
// The quad program's uniforms by name, in this order.
inline constexpr std::uint64_t SPOT_VECTORS = 8;
enum Uniform : std::uint32_t {
    U_SIZE,
    U_SRCSIZE,
    U_SRC,
    U_ATLAS,
    U_STREAM,
    U_NSPOT,
    U_SPOT0,
    UNIFORMS = U_SPOT0 + SPOT_VECTORS
};
extern const char* const UNIFORM_NAMES[UNIFORMS];
// Coverage textures, one byte per texel.
inline constexpr std::int32_t ATLAS_SIZE = 2048, STREAM_WIDTH = 2048, STREAM_HEIGHT = 1024;

struct GpuRenderer {
    const gles::GlesApi* api;
    std::uint32_t program;
    std::uint32_t u_size, u_srcsize, u_atlas, u_stream, u_src, u_nspot;
    std::uint32_t vertex_array, instance_buffer;
    QuadInstance* instances;
    std::uint64_t count;
    RenderTarget* current;
    bool blend;
    std::uint32_t source;
    std::int32_t source_w, source_h;
    bool spots_set;
    RenderTarget canvas_target;
    canvas::Canvas* canvas;
    std::uint32_t atlas_texture, stream_texture;
    GlyphAtlas* glyph_atlas; // the pixels and tables behind them (gpu_atlas.h)
    std::uint32_t layer_texture;
    std::int32_t layer_w, layer_h;
    std::uint64_t batches, quads, uploads, readbacks;
    // What setting up made besides: the spot uniforms, the photo program
    // and its uniforms, the shaders and the corner buffer.
    std::uint32_t u_spot[SPOT_VECTORS];
    std::uint32_t photo_program, photo_u_size, photo_u_srcsize, photo_u_src;
    std::uint32_t shaders[3];
    std::uint32_t corner_buffer;
};

// Sets a renderer up for the canvas: builds the quad and photo programs,
// the vertex array, the instance buffer, the coverage textures and the
// canvas target. Null when the canvas has no pixels or a shader does not
// build (the reason is printed); drawing then stays on the processor. The
// renderer is not attached yet (attach_upload).
GpuRenderer* create(const gles::GlesApi* api, canvas::Canvas* c);
// Detaches it from its canvas if attached (without reading back) and
// deletes its GL objects.
void destroy(GpuRenderer* g);

void flush(GpuRenderer* g);
void set_state(GpuRenderer* g, RenderTarget* target, bool blend, std::uint32_t source, std::int32_t source_w,
               std::int32_t source_h);
QuadInstance* push_quad(GpuRenderer* g, std::uint32_t kind, double bx0, double by0, double bx1, double by1,
                        double cx0, double cy0, double cx1, double cy1);
void put_colour(QuadInstance* q, QuadVector v, std::uint32_t argb);
void put_vec4(QuadInstance* q, QuadVector v, double a, double b, double c, double d);
// Whole-pixel boxes: snap_box rounds outward and keeps the box in the
// target; snap_box_inner keeps only pixels wholly inside the clip.
bool snap_box(const RenderTarget* t, double box[4]);
bool snap_box_inner(const GpuRenderer* g, double box[4]);
// The spot lights of the lit background (kind 6) for the next batch, two
// vectors each: (centre x, centre y, 1 / rx^2, 1 / ry^2), (weight, R, G, B);
// at most four are used. The open batch is drawn first, as uniforms hold
// for a whole draw; the next flush forgets the spots again.
inline constexpr std::uint32_t MAX_SPOTS = 4;
void set_spots(GpuRenderer* g, const float* spots, std::uint32_t n);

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
// Moving pixels between canvas memory (rows top-down) and the canvas target
// (rows bottom-up). Regions are cut to the canvas and the target first.
void upload_rows(GpuRenderer* g, canvas::Canvas* c, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                 std::int64_t y1);
void read_back(GpuRenderer* g, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
               std::uint8_t* dst, std::uint64_t stride);
void detach_readback(GpuRenderer* g, canvas::Canvas* c, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                     std::int64_t y1);
void attach_upload(GpuRenderer* g, canvas::Canvas* c, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                   std::int64_t y1);

} // namespace gpu
