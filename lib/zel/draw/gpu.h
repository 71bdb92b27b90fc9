// The GPU renderer a canvas may carry. This system never attaches one, so
// every entry point here is a harmless default and drawing stays on the
// processor; a renderer fills these in when it exists. Drawing code hands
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
