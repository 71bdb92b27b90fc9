// Frosted glass, part of the effects: a region of a canvas painted as a pane
// of glass over what is already drawn there. The pixels under and around
// the region are shrunk, blurred, re-saturated and stretched back, refracted
// near the rim, covered with a tinted layer that carries a sheen, an inner
// glow, a thin rim line and a fine grain, and cut to a rounded rectangle.
// Each of five context slots caches its rim field and its last result, so
// that an unchanged backdrop costs one hash of the source pixels and one
// composite.
//
//     // A card's backdrop; false: paint the card's plain background instead.
//     if (!effect::frost_backdrop(painter, palette, 4, 0, x, y, w, h, radius)) paint_plain(...);
//
// Pixels are premultiplied bytes R, G, B, A, like the canvas's. Every canvas
// here lies over window-library pixels, so a tint given as a colour on
// screen is laid into the canvas with red and blue exchanged, like every
// other colour a canvas is handed.
#pragma once
#include <cstdint>

#include "zel/draw/canvas.h"
#include "zel/draw/effect.h"

namespace painter {
struct Painter;
}
namespace palette {
struct Palette;
}

namespace effect {

inline constexpr std::uint64_t FROST_SLOTS = 5;
inline constexpr std::uint64_t FROST_LEVEL_MAX = 2;
// The band may be at most 2^3 times smaller than the region: a block of
// 8 x 8 pixels still sums in 16-bit lanes.
inline constexpr std::int64_t FROST_SHIFT_MAX = 3;
// A region more than this many times the canvas's size on a side is
// refused: the caller paints its plain background.
inline constexpr std::int64_t FROST_SIDE_FACTOR = 2;

// Source hints of frost_rect.
enum FrostHint : std::uint64_t {
    FROST_HINT_COMPARE = 0, // reuse the cached result when the source hash is unchanged
    FROST_HINT_REUSE = 1,   // reuse it without looking at the source
};

struct FrostParams {
    std::int64_t kind;  // preset kind: 0, 1 or any other value
    std::int64_t level; // effects level 0..2; 0 means off
    std::uint8_t dark;
    std::int64_t blur_radius;
    std::int64_t downsample_shift;
    std::int64_t tint_red, tint_green, tint_blue; // the tint as it shows on screen
    std::int64_t tint_alpha;
    std::int64_t saturation; // 256 keeps colours
    std::int64_t grain;
    std::int64_t refraction_width;    // pixels inside the edge that are displaced
    std::int64_t refraction_strength; // displacement at the edge, pixels
    std::int64_t rim_line;
    std::int64_t inner_glow;
    std::int64_t sheen;
    std::uint8_t gaussian;    // blur with the gaussian instead of box passes
    std::int64_t sample_step; // the source hash reads every step-th row and column
};

// What one slot keeps between frames. Images are premultiplied pixel words.
struct FrostContext {
    // The rim field belongs to this size, radius and parameter set.
    std::uint8_t rim_valid;
    std::int64_t rim_w, rim_h, rim_radius;
    std::uint64_t rim_hash;
    ByteBuf mask;       // one coverage byte per region pixel
    ByteBuf rim_colour; // the tint layer with its light effects, per region pixel
    ByteBuf offsets;    // refraction displacement per region pixel, 0 = none
    ByteBuf spans;      // per row: first and end column of plain interior pixels
    // The finished region and what it was made from.
    std::uint8_t result_valid;
    ByteBuf result;
    std::uint64_t source_hash;
    std::uint64_t key; // parameter hash combined with the edge cut
    std::int64_t box_x0, box_y0, box_x1, box_y1;
    // Scratch of one run.
    ByteBuf band_a, band_b, big_band;
    ByteBuf column_sums, row_lanes; // one lane word per band column
    ByteBuf column_table;           // per region column: band column and fraction
};

// ---- entry points ----------------------------------------------------------

// The frosted backdrop of an element on the painter's canvas, at the
// palette's effects level (the two an element's UI context paints with);
// false (nothing drawn) at level 0, without a canvas or without the slot's
// context.
bool frost_backdrop(painter::Painter* pt, const palette::Palette* pal, std::uint64_t slot, std::int64_t kind,
                    double x, double y, double w, double h, double radius);
// The palette's effects level (metric 20), values above 2 giving 2; 0
// without a palette.
std::uint64_t palette_frost_level(const palette::Palette* p);
// The context of slot 0..4, made on first use; null for other slots or
// when it cannot be allocated (a later call tries again).
FrostContext* frost_context(std::uint64_t slot);
void frost_context_init(FrostContext* c);
// True at once at level 0; else frost_rect on the canvas over itself.
bool frost_run(FrostContext* c, canvas::Canvas* canvas, std::int64_t x, std::int64_t y, std::int64_t w,
               std::int64_t h, std::int64_t radius, std::int64_t kind, std::int64_t level, bool dark,
               std::uint64_t hint);
// True when drawn or when there was nothing to draw; false, with nothing
// drawn, for a GPU renderer on either canvas, a canvas without pixels, a
// region far larger than the target (or of an impossible size), parameters
// outside what the steps handle, or memory that cannot be had.
bool frost_rect(FrostContext* c, canvas::Canvas* target, const canvas::Canvas* source, std::int64_t x,
                std::int64_t y, std::int64_t w, std::int64_t h, std::int64_t radius,
                const FrostParams* params, std::uint64_t hint);

// ---- parameters ------------------------------------------------------------

FrostParams frost_params_default();
FrostParams frost_params(std::int64_t kind, std::int64_t level, bool dark);
std::uint64_t frost_params_hash(const FrostParams* p);

// ---- steps -----------------------------------------------------------------

// Depth of a region point inside the rounded rectangle centred on (cx, cy)
// with corner radius r (positive inside, 0 on the outline) and the outward
// normal there.
double frost_depth(double px, double py, double cx, double cy, double r, double* nx, double* ny);
// Coverage byte of a pixel whose centre lies at that depth.
std::uint8_t frost_mask_byte(double depth);
bool frost_rim_field(FrostContext* c, std::int64_t w, std::int64_t h, std::int64_t radius,
                     const FrostParams* p, std::uint64_t param_hash);
// out (bw x bh) = rounded means of 2^s x 2^s source blocks from (x0, y0);
// coordinates outside the source are clamped into it.
void frost_downsample(const canvas::Canvas* source, std::int64_t x0, std::int64_t y0, std::int64_t bw,
                      std::int64_t bh, std::int64_t s, std::uint32_t* out);
void frost_halve(const std::uint32_t* big, std::int64_t bw2, std::int64_t bh2, std::uint32_t* out,
                 std::int64_t sw, std::int64_t sh);
void frost_saturate(std::uint32_t* band, std::uint64_t count, std::int64_t sat);
// Bilinear sample at fixed-point band coordinates with s + 4 fraction bits.
std::uint64_t frost_sample(const std::uint32_t* band, std::int64_t bw, std::int64_t bh, std::int64_t s,
                           std::int64_t fx, std::int64_t fy);
// Premultiplied over on lane words.
std::uint64_t over_premul(std::uint64_t under, std::uint64_t over);
void frost_stretch_back(FrostContext* c, std::int64_t w, std::int64_t h, std::int64_t pad, std::int64_t s,
                        std::int64_t sw, std::int64_t sh, std::int64_t s2, std::int64_t bw2, std::int64_t bh2,
                        std::int64_t amplitude);
std::uint64_t frost_source_hash(const std::uint32_t* pixels, std::int64_t width, std::int64_t x0,
                                std::int64_t y0, std::int64_t x1, std::int64_t y1, std::int64_t step);
// Lays the cached result onto the target at (x, y), inside the target and
// its current clip rectangle.
void frost_composite(FrostContext* c, canvas::Canvas* target, std::int64_t x, std::int64_t y, std::int64_t w,
                     std::int64_t h);
// Per-pixel noise 0..1023.
std::uint64_t sample_hash(std::int64_t x, std::int64_t y);

} // namespace effect
