// Offscreen layers: group opacity through full-size transparent canvases
// that stand in for the painter's target between a push and its pop.
#include <cstring>

#include "runtime/rt.h"
#include "zel/draw/effect.h"
#include "zel/draw/geom.h"
#include "zel/draw/gpu.h"
#include "zel/draw/painter.h"

namespace effect {

namespace {

canvas::Canvas* g_pool = nullptr; // LAYER_LEVELS records in one block, never freed
// Raised by every push before any check and lowered by every pop, so a pop always meets the record
// of its own push, even when that push was refused or lay beyond LAYER_LEVELS.
std::uint64_t g_top = 0;          // pushes not yet popped, refused ones included
// The canvas each push replaced; the matching pop hands it back to the painter and composites onto
// it.
canvas::Canvas* g_saved[LAYER_LEVELS];
// Left, top, right and bottom of each layer's used area in canvas pixels, right and bottom
// exclusive.
std::int64_t g_bounds[LAYER_LEVELS][4];
std::uint32_t g_refused[LAYER_LEVELS];

// Each byte of the word times f / 255, rounded.
inline std::uint32_t scale_word(std::uint32_t w, std::uint64_t f) {
    return lanes_pack(lanes_scale255(lanes_unpack(w), f));
}

} // namespace

std::int64_t clamp_i(std::int64_t v, std::int64_t lo, std::int64_t hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

// The pool is allocated on first use, and a failed allocation leaves it null so the next call
// tries again. The records are cleared because layer_push reads their pixels pointer to learn
// whether a layer has a buffer yet.
canvas::Canvas* layer_canvas(std::uint64_t level) {
    if (level >= LAYER_LEVELS) return nullptr;
    if (!g_pool) {
        g_pool = static_cast<canvas::Canvas*>(rt::mem_alloc(sizeof(canvas::Canvas) * LAYER_LEVELS));
        if (!g_pool) return nullptr;
        for (std::uint64_t i = 0; i < LAYER_LEVELS; ++i)
            canvas::clear_record(&g_pool[i]);
    }
    return &g_pool[level];
}

// A push that returns false leaves the painter on its current canvas, so drawing carries on
// without the group opacity. It still needs its layer_pop, since g_top has already moved.
bool layer_push(painter::Painter* p, double x, double y, double w, double h, double extent) {
    std::uint64_t level = g_top++;
    if (level >= LAYER_LEVELS) return false;
    // Holds until the canvas is swapped, so each early return below leaves a level that layer_pop
    // merely counts down.
    g_refused[level] = 1;
    canvas::Canvas* target = painter::canvas(p);
    if (!target) return false;
    const std::int64_t W = target->width, H = target->height;
    canvas::Canvas* layer = layer_canvas(level);
    if (!layer) return false;
    if (layer->pixels && (layer->width != W || layer->height != H)) {
        canvas::free(layer);
        canvas::clear_record(layer);
    }
    if (!layer->pixels) {
        if (!canvas::init(layer, W, H)) return false; // fresh pixels come zeroed
    }
    // The cast truncates, so the extra 1.0 on the far edges keeps a partly covered last pixel.
    // With x = 10.5, w = 20 and extent = 4, the columns run from 6 up to but not including 35, and
    // the content ends at 34.5.
    std::int64_t x0 = clamp_i(geom::sat_i64(x - extent), 0, W);
    std::int64_t y0 = clamp_i(geom::sat_i64(y - extent), 0, H);
    std::int64_t x1 = clamp_i(geom::sat_i64(x + w + extent + 1.0), 0, W);
    std::int64_t y1 = clamp_i(geom::sat_i64(y + h + extent + 1.0), 0, H);
    g_bounds[level][0] = x0, g_bounds[level][1] = y0;
    g_bounds[level][2] = x1, g_bounds[level][3] = y1;
    // Only the bounds are wiped; pixels outside them may be left from an earlier push, which is
    // why layer_pop never reads beyond the same bounds. The test also keeps a negative width from
    // becoming a huge byte count.
    if (x1 > x0) {
        for (std::int64_t j = y0; j < y1; ++j)
            std::memset(layer->pixels + (std::uint64_t(j) * std::uint64_t(W) + std::uint64_t(x0)) * 4, 0,
                        std::uint64_t(x1 - x0) * 4);
    }
    g_saved[level] = painter::swap_canvas(p, layer);
    g_refused[level] = 0;
    return true;
}

void layer_pop(painter::Painter* p, std::uint32_t alpha) {
    if (g_top == 0) return;
    std::uint64_t level = --g_top;
    if (level >= LAYER_LEVELS || g_refused[level]) return;
    // Restored before the checks below, so the painter is back on its former canvas even when
    // alpha is 0 or the bounds are empty.
    canvas::Canvas* layer = painter::swap_canvas(p, g_saved[level]);
    canvas::Canvas* target = g_saved[level];
    std::int64_t x0 = g_bounds[level][0], y0 = g_bounds[level][1];
    std::int64_t x1 = g_bounds[level][2], y1 = g_bounds[level][3];
    if (!layer || !layer->pixels || !target || x1 <= x0 || y1 <= y0 || alpha == 0) return;
    const std::uint64_t LW = std::uint64_t(layer->width);
    auto* lp = reinterpret_cast<std::uint32_t*>(layer->pixels);
    // Scaled in place: the next push at this level clears the area it uses. An alpha of 255 or
    // more leaves the layer as drawn.
    if (alpha < 255) {
        for (std::int64_t j = y0; j < y1; ++j) {
            std::uint32_t* row = lp + std::uint64_t(j) * LW;
            for (std::int64_t i = x0; i < x1; ++i)
                if (row[i]) row[i] = scale_word(row[i], alpha);
        }
    }
    if (gpu::GpuRenderer* g = gpu::of_canvas(target)) {
        gpu::composite_layer(g, layer->pixels, LW * 4, LW, std::uint64_t(layer->height), x0, y0, x1, y1);
        return;
    }
    if (!target->pixels) return;
    // The clip rectangle with edges rounded to whole pixels; masks do not apply.
    std::int64_t cx0 = clamp_i(geom::sat_i64(canvas::clip_x0(target) + 0.5), 0, target->width);
    std::int64_t cy0 = clamp_i(geom::sat_i64(canvas::clip_y0(target) + 0.5), 0, target->height);
    std::int64_t cx1 = clamp_i(geom::sat_i64(canvas::clip_x1(target) + 0.5), 0, target->width);
    std::int64_t cy1 = clamp_i(geom::sat_i64(canvas::clip_y1(target) + 0.5), 0, target->height);
    if (x0 < cx0) x0 = cx0;
    if (y0 < cy0) y0 = cy0;
    if (x1 > cx1) x1 = cx1;
    if (y1 > cy1) y1 = cy1;
    // The target could have been resized since the push.
    if (x1 > layer->width) x1 = layer->width;
    if (y1 > layer->height) y1 = layer->height;
    if (x1 <= x0 || y1 <= y0) return;
    const std::uint64_t TW = std::uint64_t(target->width);
    auto* tp = reinterpret_cast<std::uint32_t*>(target->pixels);
    for (std::int64_t j = y0; j < y1; ++j) {
        const std::uint32_t* src = lp + std::uint64_t(j) * LW;
        std::uint32_t* dst = tp + std::uint64_t(j) * TW;
        for (std::int64_t i = x0; i < x1; ++i) {
            std::uint32_t s = src[i];
            std::uint32_t sa = s >> 24;
            // Premultiplied over. Under a source alpha of 128, a target byte of 200 becomes 200 *
            // 127 / 255, rounded to 100, before the source is added. The whole-word addition
            // carries nothing into the neighbouring byte as long as no source channel exceeds its
            // alpha.
            if (sa == 255)
                dst[i] = s;
            else if (sa != 0)
                dst[i] = scale_word(dst[i], 255 - sa) + s;
        }
    }
}

} // namespace effect
