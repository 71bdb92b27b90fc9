#include "zel/draw/gpu.h"

#include "zel/draw/canvas.h"

// No renderer exists in this system: the queueing calls do nothing, and the
// read-back and upload pair only detaches and re-attaches.
namespace gpu {

GpuRenderer* of_canvas(const canvas::Canvas* c) {
    return c ? canvas::gpu_renderer(c) : nullptr;
}

void fill_rect(GpuRenderer*, std::uint32_t, double, double, double, double) {}
void round_rect(GpuRenderer*, std::uint32_t, std::uint32_t, bool, double, double, double, double, double,
                double, double, double) {}
void draw_coverage(GpuRenderer*, const raster::Raster*, std::int64_t, std::int64_t, std::uint32_t) {}
void shadow_round_rect(GpuRenderer*, std::uint32_t, double, double, double, double, double, double, double) {}
void composite_layer(GpuRenderer*, const std::uint8_t*, std::uint64_t, std::uint64_t, std::uint64_t,
                     std::int64_t, std::int64_t, std::int64_t, std::int64_t) {}

void detach_readback(GpuRenderer*, canvas::Canvas* c, std::int64_t, std::int64_t, std::int64_t,
                     std::int64_t) {
    if (c) canvas::set_gpu_renderer(c, nullptr);
}

void attach_upload(GpuRenderer* g, canvas::Canvas* c, std::int64_t, std::int64_t, std::int64_t,
                   std::int64_t) {
    if (c) canvas::set_gpu_renderer(c, g);
}

} // namespace gpu
