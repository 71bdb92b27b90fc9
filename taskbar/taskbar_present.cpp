// The bar's pixel buffer and how painted rows reach the screen: the band
// store copies a painted band out of the paint strip into the buffer, the
// present hook copies the buffer over the bar window's canvas after the
// toolkit painted its scene, and present asks for that window's next frame.
// Every copy is held to the buffer's size first.
#include <cstring>

#include "runtime/lx.h"
#include "sys/screen.h"
#include "taskbar/taskbar_internal.h"
#include "zel/app/app.h"
#include "zel/app/zel.h"

namespace taskbar {
namespace {

// The largest bar the buffer must hold: a vertical bar of the widest
// width along a screen at least this high, a horizontal one along a screen
// at least this wide.
constexpr u64 WIDEST_VERTICAL = WIDTH_MAX, LEAST_HEIGHT = 2160, LEAST_WIDTH = 3840;
constexpr u64 PIXEL = 4;
constexpr u64 BAR_SLOT = 0;

u64 max2(u64 a, u64 b) {
    return a > b ? a : b;
}

} // namespace

u64 pixel_rows(u64 head_w, u64 head_h) {
    if (head_w == 0) return 0;
    const u64 need = max2(WIDEST_VERTICAL * u64(screen::ui_scale()) * max2(head_h, LEAST_HEIGHT),
                          max2(head_w, LEAST_WIDTH) * max_thickness());
    return (need + head_w - 1) / head_w;
}

bool pixels_alloc(u64 head_w, u64 head_h) {
    MainState& m = g.main;
    if (m.pixels) return true; // once: never reallocated
    const u64 bytes = head_w * pixel_rows(head_w, head_h) * PIXEL;
    if (bytes == 0) return false;
    const long r = lx::mmap(nullptr, bytes, lx::prot_rw, lx::map_private_anon, -1, 0); // zeroed
    if (lx::is_error(r) || r == 0) return false;
    m.pixels = reinterpret_cast<std::uint32_t*>(r);
    m.pixels_bytes = bytes;
    return true;
}

std::uint32_t* pixels() {
    return g.main.pixels;
}

u64 pixels_bytes() {
    return g.main.pixels_bytes;
}

void copy(void* dst, const void* src, std::size_t n) {
    if (n) std::memmove(dst, src, n);
}

u64 band_store(u64 row, u64 count) {
    const MainState& m = g.main;
    const Rect win = window_rect();
    const u64 w = u64(win.w), h = u64(win.h);
    const i64 origin = screen::strip_origin_row(), rows = screen::strip_rows();
    if (!m.pixels || count == 0 || w == 0 || i64(row) < origin || row >= h) return 0;
    count = count < h - row ? count : h - row;
    const u64 d = row - u64(origin);
    if (rows <= 0 || d >= u64(rows)) return 0;
    count = count < u64(rows) - d ? count : u64(rows) - d;
    if ((row + count) * w * PIXEL > m.pixels_bytes) return 0;
    const std::uint32_t* strip = screen::strip_pixels();
    const u64 stride = u64(screen::strip_stride());
    if (!strip || w > stride) return 0; // a row longer than the strip's would read past it
    for (u64 i = 0; i < count; ++i)
        copy(m.pixels + (row + i) * w, strip + (d + i) * stride, w * PIXEL);
    return count * w;
}

void present() {
    if (!g.main.pixels_ready) return;
    zel::select_window(BAR_SLOT);
    zel::request_relayout();
}

void on_present() {
    const MainState& m = g.main;
    std::uint32_t* dst = zel::surface_pixels();
    if (!dst || !m.pixels) return;
    // The surface's own device size: its logical size times the scale
    // falls short of it when the bar's side is no multiple of the scale.
    const u64 cw = app::width();
    const u64 ch = app::height();
    const Rect win = window_rect();
    const u64 w = u64(win.w), h = u64(win.h);
    if (cw != w) return; // the window has not taken the bar's size yet
    const u64 n = (ch < h ? ch : h) * w * PIXEL;
    if (n > m.pixels_bytes) return;
    copy(dst, m.pixels, n);
}

} // namespace taskbar
