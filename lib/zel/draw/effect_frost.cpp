// Frosted glass on the processor, with per-slot caches of the rim field and
// of the last result. The arithmetic runs on pixels widened into four 16-bit
// lanes of one word (the effects' packed-pixel helpers).
#include "zel/draw/effect_frost.h"

#include <cstring>
#include <initializer_list>

#include "runtime/rt.h"
#include "zel/draw/geom.h"
#include "zel/draw/gpu.h"
#include "zel/draw/painter.h"
#include "zel/draw/palette.h"

namespace effect {
namespace {

using u8 = std::uint8_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i64 = std::int64_t;

constexpr u64 PARAM_SEED = 0x14650fb0739d0383ull; // start of the parameter hash
constexpr u64 FNV_PRIME = 0x100000001b3ull;
constexpr u64 PARAM_DARK_MARK = 7, PARAM_GAUSS_MARK = 11;
constexpr u64 EDGE_MIX = 31; // the edge cut enters the result key times this
// Multiplying a small number by this puts the same number in the four lanes at once; the averaging
// steps use it to add their rounding term.
constexpr u64 LANE_ONE = 0x0001000100010001ull;
// Keeps the low byte of each lane. After a right shift of the whole word, the upper byte of a lane
// holds bits that slid down from its neighbour, and this mask drops them.
constexpr u64 LANE_LO = 0x00FF00FF00FF00FFull;
// The bias lets a signed offset sit in an unsigned half-word. It also leaves the whole word 0 free
// to mean "no refraction here", since an offset pair of (0, 0) would otherwise be stored as
// 0x80008000.
constexpr u32 OFFSET_ZERO = 0x8000;     // an offset half of 0 sixteenths
constexpr i64 SIXTEENTHS = 16;          // refraction offsets are in sixteenths of a pixel
constexpr double DIAGONAL = 0.70710678; // cos 45 degrees: light from the top left
constexpr double SHEEN_REACH = 1.7;     // the sheen fades out across 1/1.7 of the diagonal
constexpr double RIM_DEPTH = 3.0, RIM_CENTRE = 0.9, RIM_WIDTH = 1.3;
constexpr double GLOW_REACH_STRONG = 10.0, GLOW_REACH = 7.0;
constexpr u64 BIG_BAND_MIX_MAX = 220; // the sharp band shows through at most 220/256
constexpr u64 TINT_ALPHA_CAP = 230;
constexpr u64 NOISE_RANGE = 1024;         // sample_hash gives 0..1023
constexpr i64 COORD_LIMIT = i64(1) << 31; // regions beyond this never meet a canvas
// Luma weights of saturation, in 256ths.
constexpr i64 LUMA_R = 54, LUMA_G = 183, LUMA_B = 19;
// Starts of the four source-hash accumulators and its multipliers.
constexpr u64 HASH_H1 = 0x243f6a8885a308d3ull, HASH_H2 = 0x082efa98ec4e6c89ull;
constexpr u64 HASH_H3 = 0xa4093822299f31d0ull, HASH_H4 = 0x13198a2e03707344ull;
constexpr u64 HASH_K = 0x9e3779b97f4a7c15ull, HASH_FINAL = 0xff51afd7ed558ccdull;

// One context pointer per slot, null until frost_context is first asked for that slot.
struct State {
    FrostContext* contexts[FROST_SLOTS];
};
State g{};

// One row of the preset table: kind 1, kind 0 and every other kind, each at
// level 1 and level 2 or more.
struct Preset {
    i64 shift, blur, tint_alpha, saturation, grain, refraction_width, refraction_strength;
    i64 rim_line, inner_glow, sheen, sample_step;
};
constexpr Preset PRESETS[3][2] = {
    {{3, 4, 80, 230, 5, 0, 0, 0, 0, 0, 4}, {3, 8, 125, 190, 5, 0, 0, 0, 0, 0, 4}},
    {{1, 3, 64, 280, 7, 0, 0, 40, 0, 0, 1}, {2, 3, 102, 320, 8, 0, 0, 56, 0, 0, 1}},
    {{1, 3, 34, 300, 5, 8, 4, 150, 70, 22, 1}, {2, 3, 46, 345, 6, 14, 10, 190, 90, 34, 1}},
};
constexpr i64 DARK_TINT[3] = {14, 18, 26};

inline double clamp(double v, double lo, double hi) {
    return v < lo ? lo : v > hi ? hi : v;
}
inline i64 clamp_i64(i64 v, i64 lo, i64 hi) {
    return v < lo ? lo : v > hi ? hi : v;
}
inline i64 abs_i(i64 v) {
    return v < 0 ? -v : v;
}
inline double abs_f(double v) {
    return v < 0.0 ? -v : v;
}

// The xor comes before the multiply, so the same values fed in another order give another hash.
inline u64 hash_step(u64 h, u64 v) {
    return (h ^ v) * FNV_PRIME;
}
inline u64 mix(u64 h, u64 v) {
    return (h ^ v) * HASH_K;
}
inline u64 rotl(u64 v, int n) {
    // n has to lie in 1..63: with 0 the right shift would be by 64, which C++ leaves undefined.
    return v << n | v >> (64 - n);
}

// A premultiplied pixel never has a colour byte above its alpha. Window-
// library pixels carry no alpha (their top byte is 0, or 1 on text), so
// the backdrop is read with its alpha raised to its largest colour byte:
// what is already premultiplied reads unchanged, and no composite of the
// result can carry past a byte.
inline u32 backdrop(u32 p) {
    u32 r = p & 0xFF, gr = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF, a = p >> 24;
    // For example 0x00804020 has a largest colour byte of 0x80 and alpha 0, and comes out as
    // 0x80804020.
    u32 m = r > gr ? r : gr;
    if (b > m) m = b;
    return a >= m ? p : (p & 0x00FFFFFFu) | m << 24;
}

inline u32* words(ByteBuf& b) {
    return reinterpret_cast<u32*>(b.ptr);
}
inline u64* lanes(ByteBuf& b) {
    return reinterpret_cast<u64*>(b.ptr);
}

// Bytes for n items of size each; false on overflow.
bool reserve(ByteBuf* b, u64 n, u64 size) {
    // The product is checked before it is used, so a huge count ends in false and not in a buffer
    // that is too small.
    std::size_t bytes = 0;
    if (!rt::mul_size(std::size_t(n), std::size_t(size), &bytes)) return false;
    return bytebuf_reserve(b, bytes);
}

// Band position and fraction (256ths) of a region column or row: n is
// twice the distance of the pixel centre from band pixel 0's centre, in
// source pixels; t is the band pixel's size.
inline void band_step(i64 n, i64 t, i64 last, i64* k, u64* frac) {
    *k = n / (2 * t);
    *frac = u64(((n - 2 * *k * t) * 256) / (2 * t));
    // Callers pass the band size less 2 as last, so that pixel k + 1 still exists for the
    // interpolation. Past the end, the fraction 255 leans almost wholly on that final pixel.
    if (*k > last) {
        *k = last;
        *frac = 255;
    }
}

} // namespace

// ---- parameters ------------------------------------------------------------

FrostParams frost_params_default() {
    // These values describe a neutral effect: tint alpha 0, saturation 256 (times one) and level
    // 0, which frost_rect takes as nothing to draw.
    FrostParams p{};
    p.blur_radius = 1;
    p.tint_red = p.tint_green = p.tint_blue = 255;
    p.saturation = 256;
    p.sample_step = 1;
    return p;
}

FrostParams frost_params(i64 kind, i64 level, bool dark) {
    FrostParams p = frost_params_default();
    p.kind = kind;
    p.level = level;
    p.dark = dark ? 1 : 0;
    // Level 0 means off, so the preset table is not consulted and the neutral values stand.
    if (level == 0) return p;
    const Preset& s = PRESETS[kind == 1 ? 0 : kind == 0 ? 1 : 2][level >= 2 ? 1 : 0];
    p.downsample_shift = s.shift;
    p.blur_radius = s.blur;
    p.tint_alpha = s.tint_alpha;
    p.saturation = s.saturation;
    p.grain = s.grain;
    p.refraction_width = s.refraction_width;
    p.refraction_strength = s.refraction_strength;
    p.rim_line = s.rim_line;
    p.inner_glow = s.inner_glow;
    p.sheen = s.sheen;
    p.sample_step = s.sample_step;
    if (dark) {
        p.tint_red = DARK_TINT[0];
        p.tint_green = DARK_TINT[1];
        p.tint_blue = DARK_TINT[2];
        // Dark tints are laid on thicker, by 1.1 for kind 1 and 1.7 for the others: kind 1 at
        // level 2 goes from 125 to 137, kind 0 at level 2 from 102 to 173. The multiply comes
        // before the divide to keep the integer precision.
        p.tint_alpha = p.tint_alpha * (kind == 1 ? 11 : 17) / 10;
        if (p.tint_alpha > i64(TINT_ALPHA_CAP)) p.tint_alpha = i64(TINT_ALPHA_CAP);
        p.rim_line = p.rim_line * 6 / 10;
        p.inner_glow = p.inner_glow * 6 / 10;
        p.sheen = p.sheen * 6 / 10;
        p.saturation = p.saturation * 9 / 10;
    }
    return p;
}

// This value decides whether the rim field and the last result can be kept, so a new parameter
// that alters the picture has to be hashed here too. sample_step stays out because it steers how
// the source is sampled for changes, not how the glass looks.
u64 frost_params_hash(const FrostParams* p) {
    u64 h = PARAM_SEED;
    h = hash_step(h, u64(p->kind));
    h = hash_step(h, u64(p->level));
    if (p->dark) h = hash_step(h, PARAM_DARK_MARK);
    const i64 fields[] = {
        p->blur_radius, p->downsample_shift, p->tint_red, p->tint_green,       p->tint_blue,
        p->tint_alpha,  p->saturation,       p->grain,    p->refraction_width, p->refraction_strength,
        p->rim_line,    p->inner_glow,       p->sheen};
    for (i64 v : fields)
        h = hash_step(h, u64(v));
    if (p->gaussian) h = hash_step(h, PARAM_GAUSS_MARK);
    return h;
}

// ---- contexts and entry points ---------------------------------------------

void frost_context_init(FrostContext* c) {
    // Zeroing marks both caches invalid, but it also drops whatever buffer pointers the memory
    // held. This is for fresh memory, not for resetting a context in use.
    std::memset(static_cast<void*>(c), 0, sizeof *c);
    for (ByteBuf* b : {&c->mask, &c->rim_colour, &c->offsets, &c->spans, &c->result, &c->band_a, &c->band_b,
                       &c->big_band, &c->column_sums, &c->row_lanes, &c->column_table})
        bytebuf_clear(b);
}

// Returns null for a slot out of range or when the allocation fails. A failure stores no pointer,
// so a later call for the slot tries again.
FrostContext* frost_context(u64 slot) {
    if (slot >= FROST_SLOTS) return nullptr;
    if (!g.contexts[slot]) {
        auto* c = static_cast<FrostContext*>(rt::mem_alloc(sizeof(FrostContext)));
        if (!c) return nullptr;
        frost_context_init(c);
        g.contexts[slot] = c;
    }
    return g.contexts[slot];
}

u64 palette_frost_level(const palette::Palette* p) {
    if (!p) return 0;
    // As an unsigned number, a negative metric would be huge and so end up at the highest level,
    // not at 0.
    u64 level = u64(p->metrics[palette::effects_level]);
    return level > FROST_LEVEL_MAX ? FROST_LEVEL_MAX : level;
}

// False tells the caller that no glass was laid, and that includes level 0, where frost_run by
// contrast reports true. The doubles are turned into whole pixels with sat_i64 before anything is
// computed from them.
bool frost_backdrop(painter::Painter* pt, const palette::Palette* pal, u64 slot, i64 kind, double x, double y,
                    double w, double h, double radius) {
    u64 level = palette_frost_level(pal);
    if (level == 0) return false;
    canvas::Canvas* c = pt ? painter::canvas(pt) : nullptr;
    if (!c) return false;
    FrostContext* ctx = frost_context(slot);
    if (!ctx) return false;
    return frost_run(ctx, c, geom::sat_i64(x), geom::sat_i64(y), geom::sat_i64(w), geom::sat_i64(h),
                     geom::sat_i64(radius), kind, i64(level), palette::is_dark(pal), FROST_HINT_COMPARE);
}

// The canvas serves as source and target at once. That works because the glass is finished in the
// context's own buffer before frost_composite writes to the canvas. The source hash is likewise
// taken before the write, so a later match needs the same backdrop to have been painted again.
bool frost_run(FrostContext* c, canvas::Canvas* canvas, i64 x, i64 y, i64 w, i64 h, i64 radius, i64 kind,
               i64 level, bool dark, u64 hint) {
    if (level == 0) return true;
    FrostParams p = frost_params(kind, level, dark);
    return frost_rect(c, canvas, canvas, x, y, w, h, radius, &p, hint);
}

// True covers both a finished draw and a request with nothing to draw (level 0 or an empty size);
// false means the request was refused or memory ran out. params must not be null.
bool frost_rect(FrostContext* c, canvas::Canvas* target, const canvas::Canvas* source, i64 x, i64 y, i64 w,
                i64 h, i64 radius, const FrostParams* params, u64 hint) {
    if (params->level == 0 || w <= 0 || h <= 0) return true;
    if (!c || !target || !source) return false;
    if (gpu::of_canvas(target) || gpu::of_canvas(source) || !target->pixels || !source->pixels) return false;
    const i64 SW = source->width, SH = source->height;
    if (SW <= 0 || SH <= 0) return false;
    // Sizes and places no canvas can show, and parameters the steps cannot
    // carry out, are refused rather than attempted.
    if (w > FROST_SIDE_FACTOR * (target->width > SW ? target->width : SW) ||
        h > FROST_SIDE_FACTOR * (target->height > SH ? target->height : SH))
        return false;
    if (abs_i(x) > COORD_LIMIT || abs_i(y) > COORD_LIMIT) return false;
    const i64 shift = params->downsample_shift;
    if (shift < 0 || shift > FROST_SHIFT_MAX || params->blur_radius < 0 ||
        params->blur_radius > BOX_RADIUS_MAX || params->refraction_strength < 0 ||
        params->refraction_strength > COORD_LIMIT / SIXTEENTHS)
        return false;
    // Becomes the byte size of the result, w * h * 4, with both multiplications checked for
    // overflow.
    std::size_t region = 0;
    if (!rt::mul_size(std::size_t(w), std::size_t(h), &region) || !rt::mul_size(region, 4, &region))
        return false;

    const u64 ph = frost_params_hash(params);
    // The rim field depends on size, radius and parameters but not on position, so moving the
    // glass does not rebuild it. Rebuilding also clears result_valid, which is why the result key
    // below can do without the size and radius.
    if (!c->rim_valid || c->rim_w != w || c->rim_h != h || c->rim_radius != radius || c->rim_hash != ph) {
        if (!frost_rim_field(c, w, h, radius, params, ph)) return false;
    }

    const i64 f = i64(1) << shift;
    const i64 R = params->blur_radius;
    // The margin, in source pixels, taken around the region so that the blur and the refraction
    // have surroundings to read. With shift 2, blur 3 and strength 10 it is 24 + 10 + 2 + 4 = 40,
    // and a region 200 wide then gets a band of 280 / 4 + 2 = 72 columns.
    const i64 pad = 2 * R * f + params->refraction_strength + 2 + f;
    const i64 sw = (w + 2 * pad) / f + 2, sh = (h + 2 * pad) / f + 2;
    const i64 sx0 = x - pad, sy0 = y - pad;
    const i64 sx1 = sx0 + w + 2 * pad, sy1 = sy0 + h + 2 * pad;

    // How far the padded box sticks out past each canvas side, one side per 16-bit position.
    // Pixels beyond the canvas are read as copies of its edge, so the same visible pixels with
    // another overhang give another picture. A box wholly inside gives 0.
    const u64 cut = u64(sx0 < 0 ? -sx0 : 0) ^ (u64(sy0 < 0 ? -sy0 : 0) << 16) ^
                    (u64(sx1 > SW ? sx1 - SW : 0) << 32) ^ (u64(sy1 > SH ? sy1 - SH : 0) << 48);
    const i64 bx0 = clamp_i64(sx0, 0, SW), by0 = clamp_i64(sy0, 0, SH);
    const i64 bx1 = clamp_i64(sx1, 0, SW), by1 = clamp_i64(sy1, 0, SH);
    const u64 key = ph ^ (cut * EDGE_MIX);
    const i64 step = params->sample_step < 1 ? 1 : params->sample_step;
    const auto* src = reinterpret_cast<const u32*>(source->pixels);

    u64 hash = 0;
    // The key leaves out x and y. A region moved without changing its edge cut still matches, and
    // the source hash is then what tells a new backdrop from the old one.
    if (c->result_valid && c->key == key) {
        // With this hint the cached result is laid without looking at the source, so the caller
        // must know that the backdrop still fits.
        bool reuse = hint == FROST_HINT_REUSE;
        if (hint == FROST_HINT_COMPARE) {
            hash = frost_source_hash(src, SW, bx0, by0, bx1, by1, step);
            reuse = hash == c->source_hash;
        }
        if (reuse) {
            frost_composite(c, target, x, y, w, h);
            return true;
        }
    }

    // The sharp band is made at shift - 1, which needs a shift of at least 1.
    const bool refract = params->refraction_width > 0 && params->refraction_strength > 0 && shift >= 1;
    // The buffers are reserved together before the cached result is given up and before any band
    // is written. column_table takes 8 bytes per region column, for two 32-bit entries.
    if (!bytebuf_reserve(&c->result, region) || !reserve(&c->band_a, u64(sw * sh), 4) ||
        !reserve(&c->band_b, u64(sw * sh), 4) || !reserve(&c->column_sums, u64(sw), 8) ||
        !reserve(&c->row_lanes, u64(sw), 8) || !reserve(&c->column_table, u64(w), 8))
        return false;
    if (refract && !reserve(&c->big_band, u64(4 * sw * sh), 4)) return false;
    // The result is about to be overwritten.
    c->result_valid = 0;

    // Here 0 means "not hashed yet". A true hash of 0 would just be computed a second time.
    if (hash == 0) hash = frost_source_hash(src, SW, bx0, by0, bx1, by1, step);
    u32* band = words(c->band_a);
    if (refract) {
        // The sharp band has twice the columns and rows at half the pixel size, so it covers the
        // same area. Halving it gives the normal band without reading the source twice.
        frost_downsample(source, sx0, sy0, 2 * sw, 2 * sh, shift - 1, words(c->big_band));
        frost_halve(words(c->big_band), 2 * sw, 2 * sh, band, sw, sh);
    } else {
        frost_downsample(source, sx0, sy0, sw, sh, shift, band);
    }
    if (params->gaussian) {
        // A box of n taps has variance (n * n - 1) / 12, and variances add over three passes. The
        // Gaussian therefore gets the same spread as the triple box blur: R = 3 gives 3 * 48 / 12
        // = 12, a sigma of about 3.46.
        double taps = double((2 * R + 1) * (2 * R + 1) - 1);
        gauss_blur(band, sw, sh, sqrt_approx(3.0 * taps / 12.0));
    } else {
        // band_b is the second buffer of the blur; the steps after this read the blurred picture
        // from band_a.
        box_blur3(band, words(c->band_b), lanes(c->column_sums), sw, sh, R);
    }
    frost_saturate(band, u64(sw * sh), params->saturation);
    // An amplitude of 0 tells the stretch to leave big_band alone, which matters because that
    // buffer is not filled when there is no refraction.
    frost_stretch_back(c, w, h, pad, shift, sw, sh, shift - 1, 2 * sw, 2 * sh,
                       refract ? params->refraction_strength * SIXTEENTHS : 0);
    c->result_valid = 1;
    c->source_hash = hash;
    c->key = key;
    c->box_x0 = bx0, c->box_y0 = by0, c->box_x1 = bx1, c->box_y1 = by1;
    frost_composite(c, target, x, y, w, h);
    return true;
}

// ---- rim field -------------------------------------------------------------

double frost_depth(double px, double py, double cx, double cy, double r, double* nx, double* ny) {
    double ax = abs_f(px - cx) - (cx - r), ay = abs_f(py - cy) - (cy - r);
    double sx = px < cx ? -1.0 : 1.0, sy = py < cy ? -1.0 : 1.0;
    // Past the straight parts on both axes, the nearest edge is the corner arc. Both terms are
    // above 0 here, so the distance that the normal is divided by is too.
    if (ax > 0.0 && ay > 0.0) {
        double d = sqrt_approx(ax * ax + ay * ay);
        *nx = sx * ax / d;
        *ny = sy * ay / d;
        return r - d;
    }
    // Elsewhere the nearer side wins. In a 100 by 100 box with radius 10, the point (99.5, 50.5)
    // has ax = 9.5 and ay = -39.5, giving depth 0.5 and normal (1, 0).
    if (ax > ay) {
        *nx = sx, *ny = 0.0;
        return r - ax;
    }
    *nx = 0.0, *ny = sy;
    return r - ay;
}

// Coverage ramps over one pixel centred on the edge: a depth of 0 gives 128, 0.5 or more gives
// 255, and -0.5 or less gives 0.
u8 frost_mask_byte(double depth) {
    return u8(clamp(0.5 + depth, 0.0, 1.0) * 255.0 + 0.5);
}

// The value depends on the position alone, so the grain is identical each time the field is
// rebuilt.
u64 sample_hash(i64 x, i64 y) {
    u64 h = (u64(x) * 73856093u) ^ (u64(y) * 19349663u);
    h ^= h >> 13;
    h *= 1274126177u;
    h ^= h >> 16;
    return h & (NOISE_RANGE - 1);
}

bool frost_rim_field(FrostContext* c, i64 w, i64 h, i64 radius, const FrostParams* p, u64 ph) {
    // Both flags drop before the buffers are touched. The cached result was built from the old
    // field and is laid with its spans, so it cannot outlive them, and a failed reservation leaves
    // neither marked valid.
    c->rim_valid = 0;
    c->result_valid = 0;
    const u64 n = u64(w) * u64(h);
    if (!reserve(&c->mask, n, 1) || !reserve(&c->rim_colour, n, 4) || !reserve(&c->offsets, n, 4) ||
        !reserve(&c->spans, u64(h), 8))
        return false;
    u8* mask = c->mask.ptr;
    u32* colour = words(c->rim_colour);
    u32* offsets = words(c->offsets);
    u32* spans = words(c->spans);

    const double cx = double(w) / 2.0, cy = double(h) / 2.0;
    // The radius is limited to half the shorter side, at which point the corner arcs meet.
    double r = double(radius);
    if (r > cx) r = cx;
    if (r > cy) r = cy;
    if (r < 0.0) r = 0.0;
    const double glow_reach = p->level >= 2 ? GLOW_REACH_STRONG : GLOW_REACH;
    const double light_reach =
        (glow_reach > double(p->refraction_width) ? glow_reach : double(p->refraction_width)) + 2.0;
    // The tint is premultiplied here by its own opacity, and the light steps below keep it that
    // way.
    const double L = double(p->tint_alpha) / 255.0;
    // Canvas byte order: the on-screen blue lands in byte 0.
    const double t0 = double(p->tint_blue) / 255.0 * L, t1 = double(p->tint_green) / 255.0 * L,
                 t2 = double(p->tint_red) / 255.0 * L;
    const double sheen = double(p->sheen) / 255.0, glow = double(p->inner_glow) / 255.0,
                 rim = double(p->rim_line) / 255.0;
    const double W = double(p->refraction_width);
    const double strength = double(p->refraction_strength * SIXTEENTHS);
    const i64 grain = p->grain;
    // The light effects and the refraction all end before light_reach.
    const double tint[4] = {t0, t1, t2, L};
    i64 base[4];
    for (int k = 0; k < 4; ++k)
        base[k] = i64(tint[k] * 255.0 + 0.5);

    for (i64 i = 0; i < h; ++i) {
        const double py = double(i) + 0.5;
        for (i64 j = 0; j < w; ++j) {
            const double px = double(j) + 0.5;
            const u64 at = u64(i) * u64(w) + u64(j);
            double nx, ny;
            const double J = frost_depth(px, py, cx, cy, r, &nx, &ny);
            mask[at] = frost_mask_byte(J);

            i64 b[4] = {base[0], base[1], base[2], base[3]};
            // Deep inside, no light effect reaches: the plain tint (and the
            // sheen, which depends on the position alone).
            if (J < light_reach || p->sheen > 0) {
                double ch[4] = {t0, t1, t2, L};
                // White of opacity q over the pixel. Alpha takes the same formula as the colours,
                // so no colour can rise above it.
                auto lay_white = [&ch](double q) {
                    for (double& v : ch)
                        v = q + v * (1.0 - q);
                };
                if (p->sheen > 0) {
                    // Strongest at the top left. It reaches 0 where the mean of the relative
                    // column and row passes 1 / 1.7, about 0.59, and the squaring below softens
                    // the fade.
                    double s = clamp(1.0 - (px / double(w) + py / double(h)) * 0.5 * SHEEN_REACH, 0.0, 1.0);
                    lay_white(sheen * s * s);
                }
                double P = 0.0;
                if (J < light_reach) {
                    // Projects the outward normal on the light's diagonal. The top left corner
                    // gives s = -1 and P = 1, the bottom right s = 1 and P = 0.5, and the top side
                    // about 0.71 against 0.35 for the bottom.
                    double s = (nx + ny) * DIAGONAL;
                    P = -s > 0.0 ? -s : 0.5 * s;
                }
                if (p->inner_glow > 0 && J < glow_reach) {
                    double s = clamp(1.0 - J / glow_reach, 0.0, 1.0);
                    lay_white(glow * s * s * P);
                }
                if (p->rim_line > 0 && J < RIM_DEPTH) {
                    // A tent that peaks 0.9 pixels inside the edge and is gone 1.3 pixels to
                    // either side, so it ends at depth 2.2, within RIM_DEPTH. The 0.25 below keeps
                    // some line where the edge runs along the light and P is near 0.
                    double s = clamp(1.0 - abs_f(J - RIM_CENTRE) / RIM_WIDTH, 0.0, 1.0);
                    lay_white(rim * s * (0.25 + 0.75 * P));
                }
                for (int k = 0; k < 4; ++k)
                    b[k] = i64(ch[k] * 255.0 + 0.5);
            }
            if (grain > 0) {
                // Maps 0..1023 evenly onto -grain..grain: with grain 5, a hash of 0 gives -5 and
                // 1023 gives 1023 * 11 / 1024 - 5 = 5. The three colours get the same step, so the
                // grain is grey.
                i64 noise = i64(sample_hash(j, i)) * (2 * grain + 1) / i64(NOISE_RANGE) - grain;
                for (int k = 0; k < 3; ++k)
                    b[k] = clamp_i64(b[k] + noise, 0, 255);
                // Noise may lift a colour above alpha, so alpha is raised to meet it and the pixel
                // stays premultiplied. Without grain, the branch below cuts the colour down
                // instead.
                for (int k = 0; k < 3; ++k)
                    if (b[k] > b[3]) b[3] = b[k];
                if (b[3] > 255) b[3] = 255;
            } else {
                if (b[3] > 255) b[3] = 255;
                for (int k = 0; k < 3; ++k)
                    if (b[k] > b[3]) b[k] = b[3];
            }
            colour[at] = u32(b[0]) | u32(b[1]) << 8 | u32(b[2]) << 16 | u32(b[3]) << 24;

            u32 word = 0;
            if (W > 0.0 && J < W) {
                // The shift grows with the square of the closeness to the edge. With strength 10
                // (160 sixteenths) and width 14, depth 7 gives t = 0.5 and 40 sixteenths, or 2.5
                // pixels. Outside the edge t stays at 1.
                double t = clamp(1.0 - J / W, 0.0, 1.0);
                double d = strength * t * t;
                i64 dx = geom::sat_i64(nx * d), dy = geom::sat_i64(ny * d);
                // A shift that comes to 0 on both axes is stored as 0, which lets the pixel join
                // the plain run below.
                if (dx != 0 || dy != 0) word = u32(dy + OFFSET_ZERO) << 16 | u32(dx + OFFSET_ZERO);
            }
            offsets[at] = word;
        }
        // The row's run of plain interior pixels.
        const u64 row = u64(i) * u64(w);
        auto plain = [&](i64 j) { return mask[row + u64(j)] == 255 && offsets[row + u64(j)] == 0; };
        // Finds the first unbroken run of plain pixels; a row without one gets the empty span 0,
        // 0. Plain pixels after a gap are still drawn correctly, just by the general path.
        i64 s0 = 0;
        while (s0 < w && !plain(s0))
            ++s0;
        i64 s1 = s0;
        while (s1 < w && plain(s1))
            ++s1;
        if (s0 == w) s0 = s1 = 0;
        spans[2 * i] = u32(s0);
        spans[2 * i + 1] = u32(s1);
    }
    c->rim_valid = 1;
    c->rim_w = w;
    c->rim_h = h;
    // The radius as asked for, not as limited above, because frost_rect compares it with the next
    // request.
    c->rim_radius = radius;
    c->rim_hash = ph;
    return true;
}

// ---- band ------------------------------------------------------------------

void frost_downsample(const canvas::Canvas* source, i64 x0, i64 y0, i64 bw, i64 bh, i64 s, u32* out) {
    const auto* px = reinterpret_cast<const u32*>(source->pixels);
    const i64 SW = source->width, SH = source->height;
    const i64 f = i64(1) << s;
    // When the whole grid lies on the canvas, the inner loops can skip clamping each coordinate.
    const bool inside = x0 >= 0 && y0 >= 0 && x0 + bw * f <= SW && y0 + bh * f <= SH;
    // Half the number of pixels averaged, in each lane, to round to nearest. The 16-bit lanes hold
    // the sum up to s = 4, where 256 * 255 + 128 = 65408; one step more could carry into the next
    // lane.
    const u64 half = s > 0 ? (u64(1) << (2 * s - 1)) * LANE_ONE : 0;
    for (i64 i = 0; i < bh; ++i) {
        for (i64 j = 0; j < bw; ++j) {
            const i64 bx = x0 + j * f, by = y0 + i * f;
            u64 sum = 0;
            for (i64 v = 0; v < f; ++v) {
                const i64 yy = inside ? by + v : clamp_i64(by + v, 0, SH - 1);
                const u32* row = px + u64(yy) * u64(SW);
                if (inside) {
                    for (i64 u = 0; u < f; ++u)
                        sum += lanes_unpack(backdrop(row[bx + u]));
                } else {
                    for (i64 u = 0; u < f; ++u)
                        sum += lanes_unpack(backdrop(row[clamp_i64(bx + u, 0, SW - 1)]));
                }
            }
            out[u64(i) * u64(bw) + u64(j)] =
                s == 0 ? lanes_pack(sum) : lanes_pack(((sum + half) >> (2 * s)) & LANE_LO);
        }
    }
}

void frost_halve(const u32* big, i64 bw2, i64 bh2, u32* out, i64 sw, i64 sh) {
    // Two of four, so that the division by 4 rounds to nearest.
    const u64 two = 2 * LANE_ONE;
    for (i64 i = 0; i < sh; ++i) {
        const u32* r0 = big + u64(2 * i < bh2 - 1 ? 2 * i : bh2 - 1) * u64(bw2);
        const u32* r1 = big + u64(2 * i + 1 < bh2 - 1 ? 2 * i + 1 : bh2 - 1) * u64(bw2);
        for (i64 j = 0; j < sw; ++j) {
            const i64 c0 = 2 * j < bw2 - 1 ? 2 * j : bw2 - 1;
            const i64 c1 = 2 * j + 1 < bw2 - 1 ? 2 * j + 1 : bw2 - 1;
            u64 sum =
                lanes_unpack(r0[c0]) + lanes_unpack(r0[c1]) + lanes_unpack(r1[c0]) + lanes_unpack(r1[c1]);
            out[u64(i) * u64(sw) + u64(j)] = lanes_pack(((sum + two) >> 2) & LANE_LO);
        }
    }
}

// Moves each colour away from the pixel's luma, or towards it when sat is below 256. With luma
// 100, a byte of 200 at sat 300 becomes 100 + 117 = 217.
void frost_saturate(u32* band, u64 count, i64 sat) {
    if (sat == 256) return;
    for (u64 k = 0; k < count; ++k) {
        const u32 p = band[k];
        const i64 a = i64(p >> 24);
        const i64 c[3] = {i64(p & 0xFF), i64((p >> 8) & 0xFF), i64((p >> 16) & 0xFF)};
        const i64 Y = (LUMA_R * c[0] + LUMA_G * c[1] + LUMA_B * c[2]) >> 8;
        u32 out = p & 0xFF000000u;
        for (int n = 0; n < 3; ++n) {
            i64 v = Y + (((c[n] - Y) * sat) >> 8);
            // The upper limit is the pixel's alpha and not 255, which keeps the band
            // premultiplied.
            out |= u32(clamp_i64(v, 0, a)) << (8 * n);
        }
        band[k] = out;
    }
}

// ---- stretch back ----------------------------------------------------------

u64 frost_sample(const u32* band, i64 bw, i64 bh, i64 s, i64 fx, i64 fy) {
    // A band pixel is 2^s * 16 sixteenths wide, so the bits above s + 4 are the index. With s = 2,
    // the position 100 gives index 1 and fraction 36 * 256 / 64 = 144.
    const i64 bits = s + 4;
    const i64 frac_mask = (i64(1) << bits) - 1;
    auto axis = [&](i64 v, i64 n, i64* idx, u64* t) {
        if (v < 0) {
            *idx = 0, *t = 0;
            return;
        }
        *idx = v >> bits;
        *t = u64(((v & frac_mask) * 256) >> bits);
        // Holds the index one short of the end so that the neighbours to the right and below can
        // be read.
        if (*idx > n - 2) *idx = n - 2, *t = 255;
    };
    i64 ix, iy;
    u64 tx, ty;
    axis(fx, bw, &ix, &tx);
    axis(fy, bh, &iy, &ty);
    const u32* r0 = band + u64(iy) * u64(bw) + u64(ix);
    const u32* r1 = r0 + bw;
    u64 top = lanes_lerp256(lanes_unpack(r0[0]), lanes_unpack(r0[1]), tx);
    u64 bottom = lanes_lerp256(lanes_unpack(r1[0]), lanes_unpack(r1[1]), tx);
    return lanes_lerp256(top, bottom, ty);
}

u64 over_premul(u64 under, u64 over) {
    // The alpha of the upper pixel sits in the top lane; what it leaves uncovered is the share of
    // the lower pixel that shows.
    return over + lanes_scale255(under, 255 - ((over >> 48) & 0xFF));
}

// Enlarges the blurred band to region size, lays the rim colours on it and applies the edge mask,
// filling c->result. The rim field must already have been built for the same w and h, since its
// buffers are indexed by them.
void frost_stretch_back(FrostContext* c, i64 w, i64 h, i64 pad, i64 s, i64 sw, i64 sh, i64 s2, i64 bw2,
                        i64 bh2, i64 amplitude) {
    const i64 t = i64(1) << s;
    u32* table = words(c->column_table);
    for (i64 i = 0; i < w; ++i) {
        i64 k;
        u64 frac;
        // Source column pad + i has its centre at pad + i + 0.5 and band pixel 0 at t / 2; twice
        // the difference stays whole. With pad 40 and t 4, column 0 gives 77, so k = 9 and the
        // fraction is 5 * 256 / 8 = 160.
        band_step(2 * pad - t + 1 + 2 * i, t, sw - 2, &k, &frac);
        table[2 * i] = u32(k);
        table[2 * i + 1] = u32(frac);
    }
    const u32* band = words(c->band_a);
    const u32* big = amplitude > 0 ? words(c->big_band) : nullptr;
    u64* row = lanes(c->row_lanes);
    u32* out = words(c->result);
    const u8* mask = c->mask.ptr;
    const u32* colour = words(c->rim_colour);
    const u32* offsets = words(c->offsets);
    const u32* spans = words(c->spans);
    // Half a sharp-band pixel in sixteenths. s2 is -1 when the shift is 0, and the test avoids
    // shifting by a negative count.
    const i64 big_centre = 8 * (s2 >= 0 ? i64(1) << s2 : 0);

    for (i64 i = 0; i < h; ++i) {
        i64 k;
        u64 frac;
        band_step(2 * pad - t + 1 + 2 * i, t, sh - 2, &k, &frac);
        const u32* a = band + u64(k) * u64(sw);
        const u32* b = a + sw;
        // The vertical blend is done once for the whole band row, so a pixel without refraction
        // needs just one horizontal blend.
        for (i64 n = 0; n < sw; ++n)
            row[n] = lanes_lerp256(lanes_unpack(a[n]), lanes_unpack(b[n]), frac);

        const u64 base = u64(i) * u64(w);
        const i64 s0 = i64(spans[2 * i]), s1 = i64(spans[2 * i + 1]);
        auto plain_at = [&](i64 j) {
            const u32 ck = table[2 * j];
            return lanes_lerp256(row[ck], row[ck + 1], table[2 * j + 1]);
        };
        for (i64 j = 0; j < w; ++j) {
            const u64 at = base + u64(j);
            const u64 E = lanes_unpack(colour[at]);
            if (j >= s0 && j < s1) {
                out[at] = lanes_pack(over_premul(plain_at(j), E));
                continue;
            }
            const u32 F = offsets[at];
            u64 G;
            if (F != 0) {
                const i64 dx = i64(F & 0xFFFF) - i64(OFFSET_ZERO), dy = i64(F >> 16) - i64(OFFSET_ZERO);
                // The 8 moves to the pixel's centre, and 8 * t below takes off the centre of band
                // pixel 0. With pad 40, t 4, j 0 and dx -40, X is 608 and the sample is read at
                // 576, which is band column 9 exactly.
                const i64 X = (pad + j) * SIXTEENTHS + 8 + dx, Y = (pad + i) * SIXTEENTHS + 8 + dy;
                G = frost_sample(band, sw, sh, s, X - 8 * t, Y - 8 * t);
                if (amplitude > 0 && big) {
                    i64 d = abs_i(dx) > abs_i(dy) ? abs_i(dx) : abs_i(dy);
                    // The stronger the bend, the more of the sharp band shows. At the full 160
                    // sixteenths m is 160 * 256 / 161 = 254, and the share comes to 254 * 220 /
                    // 256 = 218 of 256.
                    u64 m = u64(d * 256 / (amplitude + 1));
                    if (m > 255) m = 255;
                    u64 sharp = frost_sample(big, bw2, bh2, s2, X - big_centre, Y - big_centre);
                    G = lanes_lerp256(G, sharp, (m * BIG_BAND_MIX_MAX) >> 8);
                }
            } else {
                G = plain_at(j);
            }
            u64 H = over_premul(G, E);
            // Scales alpha along with the colours, so the composite lets the target show through
            // at the edge in the same proportion.
            if (mask[at] != 255) H = lanes_scale255(H, mask[at]);
            out[at] = lanes_pack(H);
        }
    }
}

// ---- source hash and composite ---------------------------------------------

u64 frost_source_hash(const u32* pixels, i64 width, i64 x0, i64 y0, i64 x1, i64 y1, i64 step) {
    u64 h1 = HASH_H1, h2 = HASH_H2, h3 = HASH_H3, h4 = HASH_H4;
    const i64 dy = step > 1 ? step : 1;
    for (i64 y = y0; y < y1; y += dy) {
        const u32* row = pixels + u64(y) * u64(width);
        if (step <= 1) {
            i64 x = x0;
            // Four separate accumulators take two pixels each per round, so their multiplications
            // do not wait on one another. The loops after this pick up the remaining pairs and a
            // last odd pixel.
            for (; x1 - x >= 8; x += 8) {
                h1 = mix(h1, load_u64(row + x));
                h4 = mix(h4, load_u64(row + x + 2));
                h3 = mix(h3, load_u64(row + x + 4));
                h2 = mix(h2, load_u64(row + x + 6));
            }
            for (; x1 - x >= 2; x += 2)
                h1 = mix(h1, load_u64(row + x));
            if (x < x1) h4 = mix(h4, row[x]);
        } else {
            for (i64 x = x0; x < x1; x += step)
                h1 = mix(h1, row[x]);
        }
        // Feeds the accumulators into one another after every row, so that their values become
        // linked.
        h3 ^= h1 >> 29;
        h2 ^= h4 >> 31;
    }
    h1 ^= rotl(h4, 13) ^ rotl(h3, 27) ^ rotl(h2, 41);
    h1 ^= h1 >> 33;
    h1 *= HASH_FINAL;
    h1 ^= h1 >> 29;
    return h1;
}

// Lays the cached result on the target within its clip. The w and h must be those the result was
// made with, since they set its row length.
void frost_composite(FrostContext* c, canvas::Canvas* target, i64 x, i64 y, i64 w, i64 h) {
    if (!c->result_valid || !target->pixels) return;
    // The target's pixels that lie wholly inside its current clip.
    const i64 cx0 = clamp_i64(geom::sat_i64(geom::ceil(canvas::clip_x0(target))), 0, target->width);
    const i64 cy0 = clamp_i64(geom::sat_i64(geom::ceil(canvas::clip_y0(target))), 0, target->height);
    const i64 cx1 = clamp_i64(geom::sat_i64(geom::floor(canvas::clip_x1(target))), 0, target->width);
    const i64 cy1 = clamp_i64(geom::sat_i64(geom::floor(canvas::clip_y1(target))), 0, target->height);
    // The clip in region coordinates. A region off the canvas or outside the clip ends up with an
    // empty range and returns below.
    const i64 j0 = clamp_i64(cx0 - x, 0, w), j1 = clamp_i64(cx1 - x, 0, w);
    const i64 i0 = clamp_i64(cy0 - y, 0, h), i1 = clamp_i64(cy1 - y, 0, h);
    if (j0 >= j1 || i0 >= i1) return;
    const u32* result = words(c->result);
    const u32* spans = words(c->spans);
    auto* tp = reinterpret_cast<u32*>(target->pixels);
    // Region column j lies on target column x + j.
    auto lay = [&](u32* dst, const u32* src, i64 from, i64 to) {
        for (i64 j = from; j < to; ++j) {
            const u32 v = src[j], a = v >> 24;
            if (a == 0) continue;
            u32& d = dst[x + j];
            // Premultiplied source-over: the colours of v already carry their alpha, so just the
            // old pixel is scaled. Opaque pixels skip the blend.
            d = a == 255 ? v : lanes_pack(lanes_unpack(v) + lanes_scale255(lanes_unpack(d), 255 - a));
        }
    };
    for (i64 i = i0; i < i1; ++i) {
        const u32* src = result + u64(i) * u64(w);
        u32* dst = tp + u64(y + i) * u64(target->width);
        // The plain run is cut to the visible columns. Limiting s1 from below by s0 keeps its
        // length from going negative when the run lies outside the clip.
        const i64 s0 = clamp_i64(i64(spans[2 * i]), j0, j1);
        const i64 s1 = clamp_i64(i64(spans[2 * i + 1]), s0, j1);
        lay(dst, src, j0, s0);
        // These pixels have full coverage and already contain the backdrop beneath them, so they
        // replace the target and are not blended with it.
        if (s1 > s0) std::memcpy(dst + (x + s0), src + s0, u64(s1 - s0) * 4);
        lay(dst, src, s1, j1);
    }
}

} // namespace effect
