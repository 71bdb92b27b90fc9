// The canvas: its record and view, the clip stack and masks, the blend
// modes and the pixel writes of single pixels and rectangles. Finished
// coverage is composited in canvas_fill.cpp, on the AVX2 lanes in
// canvas_avx2.cpp; the helpers they share sit in canvas_internal.h.
#include "zel/draw/canvas.h"

#include <cstring>

#include "runtime/rt.h"
#include "zel/draw/canvas_internal.h"
#include "zel/draw/geom.h"

namespace canvas {

using namespace detail;

// Turns drawing calls into writes on a premultiplied pixel buffer, limited by a stack of clip
// entries. init or bind sets the view, push_clip and pop_clip move the current entry, and
// fill_rect and plot work out how much of each pixel is covered before blend_px picks the cheapest
// blend that fits. Masks are sized by the view, so they have to go before its width or height
// changes. A record needs clear_record before its first bind, which walks the mask pointers. While
// a renderer is set, plot and fill_rect draw nothing here.
State detail::g_canvas = {bool(__builtin_cpu_supports("avx2"))};

namespace {

// Rounds a far edge up to the next pixel unless it lies within 1e-7 past a
// whole one: an edge a rounding error beyond a pixel boundary does not
// reach into the next pixel.
constexpr double ROUND_UP = 0.9999999;

std::uint32_t load(const std::uint8_t* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}
void store(std::uint8_t* p, std::uint32_t w) {
    std::memcpy(p, &w, 4);
}

// Does no range check: callers test x and y first. Rows are packed without padding, so at width
// 200 pixel (3, 2) starts at byte (2 * 200 + 3) * 4 = 1612.
std::uint8_t* pixel_at(const Canvas* c, std::uint64_t x, std::uint64_t y) {
    return c->pixels + (y * std::uint64_t(c->width) + x) * 4;
}

std::uint64_t mask_bytes(const Canvas* c) {
    return std::uint64_t(c->width) * std::uint64_t(c->height);
}

// The freed size comes from the current width and height, so this has to run while they still
// match the mask. Clearing the pointer makes a second call do nothing.
void free_mask(Canvas* c, std::uint64_t entry) {
    if (c->clip_mask[entry]) {
        rt::mem_free(c->clip_mask[entry], mask_bytes(c));
        c->clip_mask[entry] = nullptr;
    }
}

void drop_masks(Canvas* c) {
    // The cap keeps the walk inside the array even if clip_top is out of range. Entries above the
    // top need no visit, as pop_clip frees each mask on its way down.
    std::uint64_t top = c->clip_top < CLIP_DEPTH ? c->clip_top : CLIP_DEPTH - 1;
    for (std::uint64_t i = 0; i <= top; ++i)
        free_mask(c, i);
}

// A fresh view of w x h pixels: one clip entry covering it, no mask, normal
// blending.
void set_view(Canvas* c, std::uint8_t* pixels, std::int64_t w, std::int64_t h) {
    c->pixels = pixels;
    c->width = w;
    c->height = h;
    // Only entry 0 is reset; push_clip writes a higher entry in full before it becomes current.
    c->clip_top = 0;
    c->clip_x0[0] = 0.0;
    c->clip_y0[0] = 0.0;
    c->clip_x1[0] = double(w);
    c->clip_y1[0] = double(h);
    c->clip_mask[0] = nullptr;
    c->blend_mode = BLEND_NORMAL;
    c->ok = 1;
}

std::uint8_t* copy_mask(const Canvas* c, const std::uint8_t* src) {
    std::uint64_t n = mask_bytes(c);
    if (n == 0) return nullptr;
    auto* m = static_cast<std::uint8_t*>(rt::mem_alloc(n));
    if (m) std::memcpy(m, src, n);
    return m;
}

// blend_unit_over for channels from the byte table and a coverage in
// (0, 1] (the source-over of the float path): every result mixes two unit
// values, so t = v * 255 + 0.5 lies in [0.5, 255.5] (an ulp above at most)
// and truncates to the same byte as unit_to_byte without its clamps.
inline void mix_unit_over(std::uint8_t* px, double r, double g, double b, double cov) {
    const double k = 1.0 - cov;
    px[0] = std::uint8_t(std::int32_t((r * cov + UNIT.v[px[0]] * k) * 255.0 + 0.5));
    px[1] = std::uint8_t(std::int32_t((g * cov + UNIT.v[px[1]] * k) * 255.0 + 0.5));
    px[2] = std::uint8_t(std::int32_t((b * cov + UNIT.v[px[2]] * k) * 255.0 + 0.5));
    // The source counts as opaque here, its alpha being carried by cov. A ground alpha of 255
    // therefore stays 255: cov + 1 * (1 - cov) = 1.
    px[3] = std::uint8_t(std::int32_t((cov + UNIT.v[px[3]] * k) * 255.0 + 0.5));
}

} // namespace

bool use_avx2(bool on) {
    g_canvas.avx2_wanted = on && __builtin_cpu_supports("avx2");
    return g_canvas.avx2_wanted;
}

// Forgets pointers without freeing them, so it is for a new record or one already freed. ok ends
// as 0, which makes the drawing calls return early.
Canvas* clear_record(Canvas* c) {
    std::memset(c, 0, sizeof *c);
    for (std::uint64_t i = 0; i < CLIP_DEPTH; ++i) {
        c->clip_x0[i] = c->clip_y0[i] = c->clip_x1[i] = c->clip_y1[i] = 0.0;
        c->clip_mask[i] = nullptr;
    }
    c->pixels = nullptr;
    c->renderer = nullptr;
    return c;
}

bool init(Canvas* c, std::int64_t w, std::int64_t h) {
    // Cleared before the checks, so a failed init leaves a record that drawing ignores and free
    // can take. An earlier buffer is not released here; call free first.
    c->pixels = nullptr;
    c->ok = 0;
    c->width = c->height = c->byte_size = 0;
    std::size_t cells = 0, bytes = 0;
    // The sign tests come first, so a negative size is never cast to size_t, where it would turn
    // huge. The byte count must also fit the signed byte_size.
    if (w <= 0 || h <= 0 || !rt::mul_size(std::size_t(w), std::size_t(h), &cells) ||
        !rt::mul_size(cells, 4, &bytes) || bytes > std::size_t(INT64_MAX))
        return false;
    c->pixels = static_cast<std::uint8_t*>(rt::mem_alloc(bytes));
    if (!c->pixels) return false;
    set_view(c, c->pixels, w, h);
    c->byte_size = std::int64_t(bytes);
    return true;
}

void bind(Canvas* c, std::uint8_t* pixels, std::int64_t w, std::int64_t h) {
    // Masks are sized by the old view: they go before it changes.
    drop_masks(c);
    set_view(c, pixels, w, h);
    // The product is not checked and ok is already 1, so the caller must pass a real buffer of at
    // least this many bytes.
    c->byte_size = w * h * 4;
}

void free_masks(Canvas* c) {
    drop_masks(c);
}

void free(Canvas* c) {
    drop_masks(c);
    if (c->pixels) rt::mem_free(c->pixels, std::size_t(c->byte_size));
    c->pixels = nullptr;
    c->ok = 0;
}

bool is_ok(const Canvas* c) {
    return c->ok != 0;
}
std::int64_t width(const Canvas* c) {
    return c->width;
}
std::int64_t height(const Canvas* c) {
    return c->height;
}
std::uint8_t* pixels(const Canvas* c) {
    return c->pixels;
}
void set_gpu_renderer(Canvas* c, gpu::GpuRenderer* g) {
    c->renderer = g;
}
gpu::GpuRenderer* gpu_renderer(const Canvas* c) {
    return c->renderer;
}
void set_blend_mode(Canvas* c, std::uint32_t mode) {
    c->blend_mode = mode;
}

bool set_clip_mask(Canvas* c, const std::uint8_t* mask) {
    // The old mask goes before the new one is copied, so mask must not point at this entry's own
    // mask. If the copy fails, the entry is left without one.
    free_mask(c, c->clip_top);
    if (!mask) return true;
    if (!c->ok) return false;
    c->clip_mask[c->clip_top] = copy_mask(c, mask);
    return c->clip_mask[c->clip_top] != nullptr;
}

double clip_x0(const Canvas* c) {
    return c->clip_x0[c->clip_top];
}
double clip_y0(const Canvas* c) {
    return c->clip_y0[c->clip_top];
}
double clip_x1(const Canvas* c) {
    return c->clip_x1[c->clip_top];
}
double clip_y1(const Canvas* c) {
    return c->clip_y1[c->clip_top];
}

// An intersection may be empty and still takes a slot, so each successful push needs its pop.
// After a false return nothing was pushed, and a pop would remove the caller's outer clip. Within
// 10..190, pushing 0..100 gives 10..100.
bool push_clip(Canvas* c, double x0, double y0, double x1, double y1) {
    std::uint64_t t = c->clip_top;
    if (t + 1 >= CLIP_DEPTH) return false;
    std::uint64_t n = t + 1;
    c->clip_x0[n] = x0 > c->clip_x0[t] ? x0 : c->clip_x0[t];
    c->clip_y0[n] = y0 > c->clip_y0[t] ? y0 : c->clip_y0[t];
    c->clip_x1[n] = x1 < c->clip_x1[t] ? x1 : c->clip_x1[t];
    c->clip_y1[n] = y1 < c->clip_y1[t] ? y1 : c->clip_y1[t];
    // Each entry owns its own copy, so pop_clip or set_clip_mask can free it without touching the
    // entry below.
    c->clip_mask[n] = c->clip_mask[t] ? copy_mask(c, c->clip_mask[t]) : nullptr;
    c->clip_top = n;
    return true;
}

void pop_clip(Canvas* c) {
    if (c->clip_top == 0) return;
    free_mask(c, c->clip_top);
    c->clip_top -= 1;
}

// Length shared by [a, b] and [c, d], 0 when they are apart. Pixel column 3..4 against a clip of
// 3.25..10 gives 0.75.
double overlap(double a, double b, double c, double d) {
    double lo = a > c ? a : c;
    double hi = b < d ? b : d;
    return hi > lo ? hi - lo : 0.0;
}

std::int64_t floor_index(std::int64_t n, double v) {
    // Written as a negated test so that NaN also gives 0.
    if (!(v > 0.0)) return 0;
    std::int64_t t = geom::sat_i64(v);
    return t < n ? t : n;
}

std::int64_t ceil_index(std::int64_t n, double v) {
    if (!(v > 0.0)) return 0;
    // An edge at 5.3 becomes 6.2999999 and gives 6, while 5.00000001 stays below 6 and gives 5.
    std::int64_t t = geom::sat_i64(v + ROUND_UP);
    return t < n ? t : n;
}

double clip_coverage(const Canvas* c, std::uint64_t x, std::uint64_t y) {
    std::uint64_t t = c->clip_top;
    double fx = overlap(double(x), double(x) + 1.0, c->clip_x0[t], c->clip_x1[t]);
    if (fx <= 0.0) return 0.0;
    double fy = overlap(double(y), double(y) + 1.0, c->clip_y0[t], c->clip_y1[t]);
    if (fy <= 0.0) return 0.0;
    double f = fx * fy;
    // The position may lie outside the canvas, where the mask has no byte to read.
    if (c->clip_mask[t] && x < std::uint64_t(c->width) && y < std::uint64_t(c->height))
        f *= UNIT.v[c->clip_mask[t][y * std::uint64_t(c->width) + x]];
    return f;
}

std::uint32_t unit_to_byte(double v) {
    // Adding a half rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. The tests below send NaN and
    // negatives to 0 and cap the top at 255.
    double t = v * 255.0 + 0.5;
    if (!(t >= 0.0)) return 0;
    if (t >= 255.0) return 255;
    return std::uint32_t(t);
}

void over_int(std::uint8_t* px, std::uint32_t colour) {
    std::uint64_t as = colour >> 24;
    std::uint64_t s = lanes_unpack(store_word(colour, 255));
    std::uint64_t d = lanes_unpack(load(px));
    // The weights add up to 255, so no lane exceeds 255 * 255 or carries into its neighbour.
    // Source 200 at alpha 128 over 100 gives 25600 + 12700 = 38300, which divides to 150. The
    // source's alpha lane is 255, so it contributes exactly as.
    std::uint64_t t = s * as + d * (255 - as);
    store(px, lanes_pack(div255_lanes(t)));
}

double blend_mode_apply(std::uint32_t mode, double s, double d) {
    switch (mode) {
    case BLEND_MULTIPLY:
        return s * d;
    case BLEND_SCREEN:
        return s + d - s * d;
    case BLEND_OVERLAY:
        // Both halves give s at d = 0.5, so the curve has no jump there.
        return d <= 0.5 ? 2.0 * s * d : 1.0 - 2.0 * (1.0 - s) * (1.0 - d);
    case BLEND_DARKEN:
        return s < d ? s : d;
    case BLEND_LIGHTEN:
        return s > d ? s : d;
    case BLEND_DIFFERENCE:
        return s > d ? s - d : d - s;
    case BLEND_EXCLUSION:
        return s + d - 2.0 * s * d;
    default:
        return s;
    }
}

void blend_px(const Canvas* c, std::uint8_t* px, std::uint32_t colour, double f) {
    if (!(f > 0.0)) return;
    if (f > 1.0) f = 1.0;
    std::uint32_t as = colour >> 24;
    std::uint32_t mode = c->blend_mode;
    // Full coverage in normal mode needs no float mix: an opaque colour replaces the pixel, alpha
    // 0 leaves it alone, and the rest goes through integer lanes.
    if (f >= FULL && normal_mode(mode)) {
        if (as == 255)
            store(px, store_word(colour, 255));
        else if (as != 0)
            over_int(px, colour);
        return;
    }
    double a = UNIT.v[as] * f;
    if (a <= 0.0) return;
    if (normal_mode(mode)) {
        // a lies in (0, 1]: the same mix of unit values as the compositor's.
        mix_unit_over(px, UNIT.v[red_of(colour)], UNIT.v[green_of(colour)], UNIT.v[blue_of(colour)], a);
        return;
    }
    double da = UNIT.v[px[3]];
    double src[3] = {UNIT.v[red_of(colour)], UNIT.v[green_of(colour)], UNIT.v[blue_of(colour)]};
    for (int i = 0; i < 3; ++i) {
        double d = UNIT.v[px[i]];
        double s = src[i];
        // The ground is premultiplied, so d / da recovers its plain colour for the mode's formula,
        // and a fully transparent ground keeps s. Multiply with s = 0.5, da = 0.5 and d = 0.25
        // gives 0.5 * 0.5 + 0.5 * 0.25 = 0.375.
        if (!normal_mode(mode) && da > 0.0) s = (1.0 - da) * s + da * blend_mode_apply(mode, s, d / da);
        px[i] = std::uint8_t(unit_to_byte(s * a + d * (1.0 - a)));
    }
    px[3] = std::uint8_t(unit_to_byte(a + da * (1.0 - a)));
}

// Applies neither the clip rectangle nor the mask; coverage must already include them.
void blend_px_at(Canvas* c, std::uint64_t x, std::uint64_t y, std::uint32_t colour, double coverage) {
    if (!c->ok || x >= std::uint64_t(c->width) || y >= std::uint64_t(c->height)) return;
    blend_px(c, pixel_at(c, x, y), colour, coverage);
}

void blend_px_masked(Canvas* c, std::uint64_t x, std::uint64_t y, std::uint32_t colour, double coverage) {
    if (!c->ok || x >= std::uint64_t(c->width) || y >= std::uint64_t(c->height)) return;
    const std::uint8_t* m = c->clip_mask[c->clip_top];
    // Adds only the mask's share. The clip rectangle's share must already be in coverage, as
    // fill_rect arranges by intersecting first.
    if (m) coverage *= UNIT.v[m[y * std::uint64_t(c->width) + x]];
    if (!(coverage > 0.0)) return;
    blend_px(c, pixel_at(c, x, y), colour, coverage);
}

void blend_unit_over(std::uint8_t* px, double r, double g, double b, double cov) {
    double k = 1.0 - cov;
    px[0] = std::uint8_t(unit_to_byte(r * cov + UNIT.v[px[0]] * k));
    px[1] = std::uint8_t(unit_to_byte(g * cov + UNIT.v[px[1]] * k));
    px[2] = std::uint8_t(unit_to_byte(b * cov + UNIT.v[px[2]] * k));
    px[3] = std::uint8_t(unit_to_byte(cov + UNIT.v[px[3]] * k));
}

void plot(Canvas* c, std::uint64_t x, std::uint64_t y, std::uint32_t colour, double coverage) {
    if (!c->ok || x >= std::uint64_t(c->width) || y >= std::uint64_t(c->height)) return;
    if (c->renderer) return;
    blend_px(c, pixel_at(c, x, y), colour, coverage * clip_coverage(c, x, y));
}

void fill_rect(Canvas* c, std::uint32_t colour, double x0, double y0, double x1, double y1) {
    if (!c->ok || !(x0 < x1) || !(y0 < y1) || c->renderer) return;
    std::uint64_t t = c->clip_top;
    double X0 = x0 > c->clip_x0[t] ? x0 : c->clip_x0[t];
    double Y0 = y0 > c->clip_y0[t] ? y0 : c->clip_y0[t];
    double X1 = x1 < c->clip_x1[t] ? x1 : c->clip_x1[t];
    double Y1 = y1 < c->clip_y1[t] ? y1 : c->clip_y1[t];
    if (!(X0 < X1) || !(Y0 < Y1)) return;
    const std::int64_t W = c->width, H = c->height;
    // The outer bounds take in partly covered pixels, the solid bounds below only whole ones. For
    // X from 2.5 to 6.25, px covers columns 2 to 6 and ix columns 3 to 5, leaving 2 and 6 to be
    // blended at 0.5 and 0.25.
    std::int64_t px0 = floor_index(W, X0), px1 = ceil_index(W, X1);
    std::int64_t py0 = floor_index(H, Y0), py1 = ceil_index(H, Y1);
    std::int64_t ix0 = 0, ix1 = 0, iy0 = 0, iy1 = 0;
    // Only then is a fully covered pixel's result independent of what lies under it, so it can be
    // stored without reading.
    bool solid = (colour >> 24) == 255 && !c->clip_mask[t] && normal_mode(c->blend_mode);
    if (solid) {
        ix0 = ceil_index(W, X0), ix1 = floor_index(W, X1);
        iy0 = ceil_index(H, Y0), iy1 = floor_index(H, Y1);
        if (ix1 > ix0 && iy1 > iy0) {
            std::uint32_t word = store_word(colour, 255);
            for (std::int64_t y = iy0; y < iy1; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(pixel_at(c, 0, std::uint64_t(y)));
                fill_words(row + ix0, std::uint64_t(ix1 - ix0), word);
            }
        } else {
            // Both ranges are emptied even if just one was, or inner_row would hold for rows that
            // were never filled and keep them off the stretch path below.
            ix0 = ix1 = iy0 = iy1 = 0;
        }
    }
    // Columns whose whole width lies inside [X0, X1): their coverage is the
    // row's alone, so without a mask a row of them blends through the memo.
    std::int64_t fx0 = px1, fx1 = px1;
    if (!c->clip_mask[t]) {
        // A true ceiling, not ceil_index, whose tolerance could admit a column lying slightly
        // outside.
        fx0 = geom::sat_i64(geom::ceil(X0));
        fx1 = geom::sat_i64(geom::floor(X1));
        fx0 = fx0 < px0 ? px0 : (fx0 > px1 ? px1 : fx0);
        // Keeps the stretch within px0..px1 and never reversed. An X range of 2.3 to 2.8 gives 3
        // and 2, which end as an empty 3..3.
        fx1 = fx1 < fx0 ? fx0 : (fx1 > px1 ? px1 : fx1);
    }
    for (std::int64_t y = py0; y < py1; ++y) {
        double fy = overlap(double(y), double(y) + 1.0, Y0, Y1);
        bool inner_row = y >= iy0 && y < iy1;
        for (std::int64_t x = px0; x < px1; ++x) {
            if (inner_row && x >= ix0 && x < ix1) {
                // The loop's own increment then lands on ix1, the first column after the filled
                // block.
                x = ix1 - 1;
                continue;
            }
            if (x == fx0 && fx1 > fx0 && !inner_row && fy > 0.0) {
                auto* row = reinterpret_cast<std::uint32_t*>(pixel_at(c, 0, std::uint64_t(y)));
                for (std::int64_t k = fx0; k < fx1;) {
                    // Colour and coverage are the same along the stretch, so a pixel's result
                    // depends on its old word alone. The pair old and out lets equal neighbours
                    // take the result without another blend.
                    const std::uint32_t old = row[k];
                    blend_px(c, reinterpret_cast<std::uint8_t*>(row + k), colour, fy);
                    const std::uint32_t out = row[k++];
                    k = fill_repeats(row, k, std::uint64_t(fx1), old, out);
                }
                x = fx1 - 1;
                continue;
            }
            double f = overlap(double(x), double(x) + 1.0, X0, X1) * fy;
            // X0 to Y1 already hold the clip rectangle, so only the mask is still to be applied.
            if (f > 0.0) blend_px_masked(c, std::uint64_t(x), std::uint64_t(y), colour, f);
        }
    }
}

std::uint32_t byte_get(const std::uint8_t* p) {
    return *p;
}
double byte_unit(const std::uint8_t* p) {
    return UNIT.v[*p];
}
void byte_put(std::uint8_t* p, std::uint32_t v) {
    *p = std::uint8_t(v);
}
// Colours are packed with alpha on top, then red, green and blue: 0xFF3366CC splits into 0xFF,
// 0x33, 0x66 and 0xCC. Pixels in memory run R, G, B, A instead, so a colour word cannot be stored
// as it is.
std::uint32_t alpha_of(std::uint32_t colour) {
    return colour >> 24;
}
std::uint32_t red_of(std::uint32_t colour) {
    return (colour >> 16) & 0xFF;
}
std::uint32_t green_of(std::uint32_t colour) {
    return (colour >> 8) & 0xFF;
}
std::uint32_t blue_of(std::uint32_t colour) {
    return colour & 0xFF;
}

} // namespace canvas
