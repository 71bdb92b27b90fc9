// Effects of the drawing core: the soft drop shadow, offscreen layers for
// group opacity, merged rounded shapes (a smooth union of up to 16 rounded
// rectangles), and the packed-pixel arithmetic and blurs that softened
// backdrops run on. Everything draws on the processor straight into canvas
// pixels or plain pixel arrays; a canvas that carries a GPU renderer hands
// the shadow, the layer composite and the merged shape to it instead.
//
//     effect::shadow_round_rect(p, 0x40000000, x, y, w, h, 8, 2, 6);
//     if (effect::layer_push(p, x, y, w, h, 0)) { /* draw the group */ }
//     effect::layer_pop(p, 128);                      // half opacity; pop even when refused
//     effect::Blob b;
//     effect::blob_init(&b, 12);
//     effect::blob_add(&b, 10, 10, 40, 20, 6);
//     effect::blob_add(&b, 40, 20, 40, 20, 6);
//     effect::blob_fill(p, &b, 0xFF2080FF);
#pragma once
#include <cstdint>
#include <cstring>

#include "zel/draw/canvas.h"

namespace painter {
struct Painter;
}

namespace effect {

// ---- Soft shadow --------------------------------------------------------

// Shadow of the rounded rectangle (x, y, w, h, radius) moved down by lift,
// softened over blur pixels; drawn only from the rectangle's vertical
// middle downward. colour is 0xAARRGGBB with straight alpha (0 draws nothing).
void shadow_round_rect(painter::Painter* p, std::uint32_t colour, double x, double y, double w, double h,
                       double radius, double lift, double blur);
// Lays colour over one canvas pixel word with a coverage in 0..1; the alpha
// is rounded to a whole octet first.
void over(std::uint8_t* pixel, std::uint32_t colour, double coverage);
// Integer pixel box {x0, y0, x1, y1} (ends exclusive) of a rectangle inside
// the canvas and wholly inside its current clip; true when not empty.
bool clip_box(const canvas::Canvas* c, std::int64_t out[4], double x, double y, double w, double h);
// Signed distance (octagonal approximation outside) to a rounded rectangle
// with centre (cx, cy), straight half sizes (hx, hy) and corner radius r.
double round_rect_distance(double px, double py, double cx, double cy, double hx, double hy, double r);
// Saturating conversions (NaN gives 0).
std::int64_t round_half_away(double x);
std::int64_t floor(double x);
std::int64_t ceil(double x);

// ---- Offscreen layers ---------------------------------------------------

inline constexpr std::uint64_t LAYER_LEVELS = 4;

// Redirects the painter to a transparent layer canvas until the matching
// pop. The region (x, y, w, h) grown by extent is what is cleared and later
// composited. False when refused (a fifth level, no memory): the group then
// draws directly, and the pop only takes the level off.
bool layer_push(painter::Painter* p, double x, double y, double w, double h, double extent);
// Restores the canvas of the matching push and composites the layer over it
// with the opacity (0 discards, 255 or more unscaled).
void layer_pop(painter::Painter* p, std::uint32_t alpha);
// The layer canvas of a level; null past the last level or without memory.
canvas::Canvas* layer_canvas(std::uint64_t level);
std::int64_t clamp_i(std::int64_t v, std::int64_t lo, std::int64_t hi);

// ---- Merged rounded shapes ----------------------------------------------

inline constexpr std::uint64_t BLOB_MAX = 16;

enum BlobMode : std::uint32_t {
    BLOB_QUADRATIC = 0,
    BLOB_CUBIC = 1,
    BLOB_SOFT_SUM = 2,
    BLOB_NORMAL_WEIGHTED = 3, // what init sets
};

struct Blob {
    std::uint64_t count;
    double cx[BLOB_MAX], cy[BLOB_MAX];
    double hw[BLOB_MAX], hh[BLOB_MAX];
    double radius[BLOB_MAX];
    std::uint32_t colour[BLOB_MAX];
    double merge_width; // 0 or less: a hard union
    std::uint32_t mode;
};

void blob_init(Blob* b, double merge_width);
std::uint64_t blob_count(const Blob* b);
// False when full, when w or h is not above 0, or when the box is not finite.
bool blob_add(Blob* b, double x, double y, double w, double h, double radius);
void blob_set_colour(Blob* b, std::uint64_t i, std::uint32_t colour);
void blob_fill(painter::Painter* p, const Blob* b, std::uint32_t colour);
void blob_fill_colour(painter::Painter* p, const Blob* b, std::uint32_t colour, bool tiled);
void blob_fill_slots(painter::Painter* p, const Blob* b);
void blob_draw(painter::Painter* p, const Blob* b, std::uint32_t colour, bool tiled, bool per_slot);

double blob_rect_distance(const Blob* b, std::uint64_t i, double px, double py);
double blob_rect_distance_normal(const Blob* b, std::uint64_t i, double* nx, double* ny, double px,
                                 double py);
double blob_smooth_width(const Blob* b);
double smin_quadratic(double a, double b, double k);
double smin_cubic(double a, double b, double k);
double blob_soft_sum(const Blob* b, double px, double py, double k);
double blob_distance(const Blob* b, double px, double py);
double coverage_from_distance(double d);
std::uint32_t blob_colour_at(const Blob* b, double px, double py);
// Bounds of the distance over the pixel centres within half_diagonal of
// (cx, cy); slope is how fast the field may change where that is known.
void blob_distance_bounds(const Blob* b, double cx, double cy, double half_diagonal, double slope, double* lo,
                          double* hi);
// The one slot that colours a whole tile, -1 when several may.
std::int64_t blob_tile_owner(const Blob* b, double cx, double cy, double half_diagonal);
void blob_fill_tile(canvas::Canvas* c, const Blob* b, std::uint32_t colour, std::int64_t x0, std::int64_t y0,
                    std::int64_t x1, std::int64_t y1, double slope, bool tiled, bool per_slot);
double blob_abs(double x);

// ---- Packed pixels and blurs --------------------------------------------

// A growable block from the page allocator; contents are not kept across growth.
struct ByteBuf {
    std::uint8_t* ptr;
    std::uint64_t cap;
};

// Unaligned loads and stores.
inline std::uint32_t load_u32(const void* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void store_u32(void* p, std::uint32_t v) {
    std::memcpy(p, &v, 4);
}
inline std::uint64_t load_u64(const void* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline void store_u64(void* p, std::uint64_t v) {
    std::memcpy(p, &v, 8);
}
inline std::uint8_t load_u8(const void* p) {
    return *static_cast<const std::uint8_t*>(p);
}
inline void store_u8(void* p, std::uint8_t v) {
    *static_cast<std::uint8_t*>(p) = v;
}

void bytebuf_clear(ByteBuf* b);
bool bytebuf_reserve(ByteBuf* b, std::uint64_t bytes);
void bytebuf_free(ByteBuf* b);

// Byte i of a pixel in the 16-bit lane i of a 64-bit word, and back
// (the canvas's own lane helpers).
using canvas::lanes_pack;
using canvas::lanes_unpack;
// Each lane times a 16.16 inverse, rounded; lane * inverse must stay below 2^32.
std::uint32_t lanes_div(std::uint64_t lanes, std::uint64_t inverse);
// Each lane (0..255) times f / 255, rounded.
inline std::uint64_t lanes_scale255(std::uint64_t lanes, std::uint64_t f) {
    return canvas::div255_lanes((lanes & 0x00FF00FF00FF00FFull) * f);
}
// Each lane (a * (256 - t) + b * t) >> 8, t in 0..256.
inline std::uint64_t lanes_lerp256(std::uint64_t a, std::uint64_t b, std::uint64_t t) {
    constexpr std::uint64_t lo = 0x00FF00FF00FF00FFull;
    if (t > 256) t = 256;
    // Lanes hold bytes, so each product stays below 2^16.
    return (((a & lo) * (256 - t) + (b & lo) * t) >> 8) & lo;
}
double sqrt_approx(double x);
double exp_neg(double x);

// A box window then sums at most 121 bytes of 255, well inside the 16-bit
// lanes of the vector passes.
inline constexpr std::int64_t BOX_RADIUS_MAX = 60;
// Three sigmas of a sigma up to 21; wider blurs are cut to this reach.
inline constexpr std::int64_t GAUSS_RADIUS_MAX = 64;
inline constexpr std::uint64_t GAUSS_TAPS = 2 * GAUSS_RADIUS_MAX + 1;

// Horizontal running-sum box pass, edges repeated. Radius at most 60.
void box2(const std::uint32_t* src, std::uint32_t* dst, std::int64_t width, std::int64_t height,
          std::int64_t radius);
// The vertical pass over all columns at once; sums holds width lane words.
void box2_vertical(const std::uint32_t* src, std::uint32_t* dst, std::uint64_t* sums, std::int64_t width,
                   std::int64_t height, std::int64_t radius);
// Three horizontal then three vertical passes; the result ends in image.
void box_blur3(std::uint32_t* image, std::uint32_t* scratch, std::uint64_t* sums, std::int64_t width,
               std::int64_t height, std::int64_t radius);
// 16.16 taps summing to exactly 65536 in kernel[0..2R]; returns R (1..64).
std::int64_t gauss_kernel(std::int64_t kernel[GAUSS_TAPS], double sigma);
void gauss_pass(const std::uint32_t* src, std::uint32_t* dst, std::int64_t width, std::int64_t height,
                std::int64_t radius, const std::int64_t* kernel, bool vertical);
// Whether the gaussian passes may take their AVX2 form where the processor
// has it (on by default); both forms give the same bytes, and the tests run
// both. Returns whether the AVX2 form is in use after the call.
bool gauss_allow_avx2(bool allow);
// False (image unchanged) when the temporary cannot be had.
bool gauss_blur(std::uint32_t* image, std::int64_t width, std::int64_t height, double sigma);

} // namespace effect
