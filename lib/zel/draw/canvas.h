// The toolkit's pixel target: premultiplied RGBA bytes (R, G, B, A in
// memory) with a 16-entry clip stack, optional 8-bit masks per entry, eight
// blend modes and an optional GPU renderer that takes over all drawing.
// Shapes reach it as finished rasters (fill_coverage); the painter is the
// usual way in.
//
//     canvas::Canvas c;
//     canvas::clear_record(&c);
//     if (!canvas::init(&c, 200, 100)) return;        // zeroed pixels
//     canvas::push_clip(&c, 10, 10, 190, 90);
//     canvas::fill_rect(&c, 0xFF3366CC, 0, 0, 200, 100);
//     canvas::pop_clip(&c);
//     canvas::free(&c);
#pragma once
#include <cstdint>

#include "zel/draw/raster.h"

namespace gpu {
struct GpuRenderer;
}

namespace canvas {

inline constexpr std::uint64_t CLIP_DEPTH = 16;

enum BlendMode : std::uint32_t {
    BLEND_NORMAL = 0,
    BLEND_MULTIPLY = 1,
    BLEND_SCREEN = 2,
    BLEND_OVERLAY = 3,
    BLEND_DARKEN = 4,
    BLEND_LIGHTEN = 5,
    BLEND_DIFFERENCE = 6,
    BLEND_EXCLUSION = 7,
};

struct Canvas {
    std::uint8_t* pixels; // owned after init, borrowed when bound over a window
    std::int64_t width, height;
    std::int64_t byte_size; // width * height * 4
    std::uint64_t ok;       // pixels present
    std::uint64_t clip_top; // current entry, 0..15
    double clip_x0[CLIP_DEPTH], clip_y0[CLIP_DEPTH], clip_x1[CLIP_DEPTH], clip_y1[CLIP_DEPTH];
    std::uint8_t* clip_mask[CLIP_DEPTH]; // width * height bytes, 255 visible; owned
    std::uint32_t blend_mode;
    gpu::GpuRenderer* renderer; // not owned
};

// Runs of equal coverage of one row, reused over a repeated-row band. A
// row of more runs than this is blended row by row instead.
inline constexpr std::uint64_t MAX_RUNS = 64;
struct CoverageRuns {
    std::uint64_t count; // RUNS_INVALID: overflowed or not computed
    std::uint32_t run_start[MAX_RUNS];
    std::uint32_t run_end[MAX_RUNS];
    double run_value[MAX_RUNS];
};
inline constexpr std::uint64_t RUNS_INVALID = MAX_RUNS + 1;

Canvas* clear_record(Canvas* c);
// Maps zeroed (transparent black) pixels; false for a zero or too large size.
bool init(Canvas* c, std::int64_t w, std::int64_t h);
// Views w x h pixels the caller owns (the window strip) with a fresh clip;
// the masks of the old view are freed. Such a canvas is never freed.
void bind(Canvas* c, std::uint8_t* pixels, std::int64_t w, std::int64_t h);
// Frees the clip masks of every entry up to the top one.
void free_masks(Canvas* c);
void free(Canvas* c);
bool is_ok(const Canvas* c);
std::int64_t width(const Canvas* c);
std::int64_t height(const Canvas* c);
std::uint8_t* pixels(const Canvas* c);
void set_gpu_renderer(Canvas* c, gpu::GpuRenderer* g);
gpu::GpuRenderer* gpu_renderer(const Canvas* c);
// Sets the blend mode of all later drawing (values above 7 draw as normal).
void set_blend_mode(Canvas* c, std::uint32_t mode);
// Gives the current clip entry a copy of mask (width * height bytes);
// null removes it. False when the copy cannot be allocated.
bool set_clip_mask(Canvas* c, const std::uint8_t* mask);

double clip_x0(const Canvas* c);
double clip_y0(const Canvas* c);
double clip_x1(const Canvas* c);
double clip_y1(const Canvas* c);
// Pushes the intersection with the current entry; false when 15 entries
// already sit above the base.
bool push_clip(Canvas* c, double x0, double y0, double x1, double y1);
void pop_clip(Canvas* c);
double clip_coverage(const Canvas* c, std::uint64_t x, std::uint64_t y);

// Pixel positions are unsigned: a negative position is outside.
void plot(Canvas* c, std::uint64_t x, std::uint64_t y, std::uint32_t colour, double coverage);
void blend_px(const Canvas* c, std::uint8_t* px, std::uint32_t colour, double coverage);
void blend_px_at(Canvas* c, std::uint64_t x, std::uint64_t y, std::uint32_t colour, double coverage);
void blend_px_masked(Canvas* c, std::uint64_t x, std::uint64_t y, std::uint32_t colour, double coverage);
// An opaque colour (unit channels) with the coverage as its alpha.
void blend_unit_over(std::uint8_t* px, double r, double g, double b, double coverage);
// Integer source-over at full coverage, every channel rounded half up.
void over_int(std::uint8_t* px, std::uint32_t colour);
double blend_mode_apply(std::uint32_t mode, double s, double d);
std::uint32_t unit_to_byte(double v);

// Pixel lanes. SSE2 is the x86-64 baseline: vector code (here, in the
// rasteriser, the images and the blurs) includes <emmintrin.h> unguarded and
// keeps no scalar copy for a build without it; scalar code only finishes
// what the vectors leave (row tails, odd rows, values the lanes cannot hold).
//
// Divides each of the four 16-bit lanes (each at most 255 * 255) by 255,
// rounded to nearest: (t + ((t >> 8) & lane mask)) >> 8 with t = v + 128.
// The mask keeps each lane's high byte from spilling into its neighbour.
inline std::uint64_t div255_lanes(std::uint64_t v) {
    const std::uint64_t t = v + 0x0080008000800080ull;
    return ((t + ((t >> 8) & 0x00FF00FF00FF00FFull)) >> 8) & 0x00FF00FF00FF00FFull;
}
// Byte i of a pixel word in the 16-bit lane i of a 64-bit word, and back.
inline std::uint64_t lanes_unpack(std::uint32_t px) {
    std::uint64_t v = px;
    v = (v | v << 16) & 0x0000FFFF0000FFFFull;
    return (v | v << 8) & 0x00FF00FF00FF00FFull;
}
inline std::uint32_t lanes_pack(std::uint64_t lanes) {
    std::uint64_t v = lanes & 0x00FF00FF00FF00FFull;
    v = (v | v >> 8) & 0x0000FFFF0000FFFFull;
    return std::uint32_t((v | v >> 16) & 0xFFFFFFFFu);
}

// Whether compositing may take the AVX2 lanes (on by default where the
// processor has them; both give the same bytes, so tests turn them off to
// check the SSE2 lanes). Returns whether they are now taken.
bool use_avx2(bool on);

void fill_rect(Canvas* c, std::uint32_t colour, double x0, double y0, double x1, double y1);
// Composites a finished raster; cell (x, y) lands on pixel (dx + x, dy + y).
void fill_coverage(Canvas* c, const raster::Raster* r, std::int64_t dx, std::int64_t dy,
                   std::uint32_t colour);
// Whether fill_coverage blends each pixel of [x0, x1) x [y0, y1) as
// blend_px blends it, with no share of the clip: the rectangle lies inside
// the canvas and the whole pixels of its clip, with no clip mask, no GPU
// renderer and normal blending.
bool blends_whole(const Canvas* c, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);
// Blends n pixels px[i] with coverage cov[i]. fast: opaque colour in
// normal mode, written as word where fully covered.
void blend_row(const Canvas* c, std::uint32_t* px, const double* cov, std::uint64_t n, std::uint32_t colour,
               std::uint32_t word, bool fast);
// Blends n pixels px[i] with coverage cov[i] as fill_coverage blends a row
// of a shape where blends_whole holds: on the AVX2 lanes when taken.
void blend_row_whole(const Canvas* c, std::uint32_t* px, const double* cov, std::uint64_t n,
                     std::uint32_t colour);
// Blends rows x n pixels from px (rows stride apart) with coverage
// table[b] for each byte b of src (rows src_stride apart; 256 entries), as
// blend_row_whole blends rows of cells holding those coverages.
void blend_byte_rows(const Canvas* c, std::uint32_t* px, std::uint64_t stride, const std::uint8_t* src,
                     std::uint64_t src_stride, std::uint64_t n, std::uint64_t rows, std::uint32_t colour,
                     const double* table);
// Records the runs of cov[start..end) (columns as given).
void coverage_runs(CoverageRuns* runs, const double* cov, std::uint64_t start, std::uint64_t end,
                   bool merge_full);
// Applies runs to a row whose pixel of column x is px[x - base].
void blend_runs(const Canvas* c, std::uint32_t* px, std::uint64_t base, const CoverageRuns* runs,
                std::uint32_t colour, std::uint32_t word, bool fast);

double overlap(double a, double b, double c, double d);
std::int64_t floor_index(std::int64_t n, double v);
std::int64_t ceil_index(std::int64_t n, double v);
std::uint32_t byte_get(const std::uint8_t* p);
double byte_unit(const std::uint8_t* p);
void byte_put(std::uint8_t* p, std::uint32_t v);
std::uint32_t alpha_of(std::uint32_t colour);
std::uint32_t red_of(std::uint32_t colour);
std::uint32_t green_of(std::uint32_t colour);
std::uint32_t blue_of(std::uint32_t colour);

} // namespace canvas
