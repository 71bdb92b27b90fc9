// A toolkit window, the builders' quick-settings popup of the end-to-end
// tests (320 x 400), painted 100 times on the processor and 100 times
// through the GPU renderer on Mesa's llvmpipe (software, headless). A GPU
// paint is what a program that shows the window from memory does: the
// background cleared, the canvas uploaded, the scene drawn as quads, the
// picture read back. Printed: ms per paint each way and the ratio
// GPU / processor (above 1: the GPU path is slower). llvmpipe runs on the
// processor too, so the ratio says what the renderer costs there, not what
// graphics hardware would give.
#include <chrono>
#include <cstdio>
#include <string>

#include "../tests/zel/app/popup_fixture.h"
#include "host/gles_mesa.h"
#include "host/host.h"
#include "host/screen.h"
#include "runtime/lx.h"
#include "wlib/wlib.h"
#include "zel/app/app.h"
#include "zel/app/bridge.h"
#include "zel/draw/canvas.h"
#include "zel/draw/gpu.h"

namespace {

using namespace popupfix;

constexpr int PAINTS = 100, ROUNDS = 10;
constexpr int SETTLE_TURNS = 4;
constexpr std::int64_t TURN_NS = 10'000'000;

// Paints through the renderer, with the upload and read-back around.
void paint_on_gpu(gpu::GpuRenderer* g, canvas::Canvas* c) {
    app::clear();
    gpu::attach_upload(g, c, 0, 0, c->width, c->height);
    zel::paint();
    gpu::detach_readback(g, c, 0, 0, c->width, c->height);
}

template <class F> double ms_of(int n, F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main() {
    std::string why;
    if (!host::install() || (host::screen::set_size(SHOT_W, SHOT_H), !zel::init_once())) {
        std::printf("bench_gpu: the stand-in or the toolkit did not start\n");
        return 1;
    }
    gles_mesa::Context* gl = gles_mesa::open(&why);
    if (!gl) {
        std::printf("bench_gpu: skipped: %s\n", why.c_str());
        return 0;
    }
    const u64 pop = open_bar_and_popup();
    if (pop == zel::NONE) return 1;
    for (int t = 0; t < SETTLE_TURNS; ++t) {
        wlib::run_frame();
        for (u64 i = 0; i < zel::slot_count(); ++i)
            (void)zel::run_window(i);
        lx::nanosleep(TURN_NS);
    }
    if (!zel::select_window(pop)) return 1;
    canvas::Canvas* c = bridge::app_canvas();
    gpu::GpuRenderer* g = gpu::create(gles_mesa::api(gl), c);
    if (!g) return 1;
    zel::paint();
    paint_on_gpu(g, c); // warm: shaders, atlas
    double cpu_ms = 0, gpu_ms = 0;
    // Alternating rounds, so that a busy machine slows both sides alike.
    for (int r = 0; r < ROUNDS; ++r) {
        cpu_ms += ms_of(PAINTS / ROUNDS, [] { zel::paint(); });
        gpu_ms += ms_of(PAINTS / ROUNDS, [&] { paint_on_gpu(g, c); });
    }
    std::printf("%-36s %12s %12s %10s\n", "popup 320 x 400, 100 paints", "processor ms", "llvmpipe ms",
                "gpu / cpu");
    std::printf("%-36s %12.3f %12.3f %10.2f\n", "ms per paint", cpu_ms / PAINTS, gpu_ms / PAINTS,
                gpu_ms / cpu_ms);
    std::printf("renderer: %llu draws, %llu quads, %llu uploads, %llu read-backs\n",
                static_cast<unsigned long long>(g->batches), static_cast<unsigned long long>(g->quads),
                static_cast<unsigned long long>(g->uploads), static_cast<unsigned long long>(g->readbacks));
    gpu::destroy(g);
    zel::select_window(0);
    gles_mesa::close(gl);
    return 0;
}
