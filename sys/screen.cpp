/*
 * Keeps the process's one paint strip in step with the screen size and sends bands of it to
 * windows. init maps the strip and loads the theme; after that each width or height call asks the
 * system again and, on a change, lays the strip out anew. Painters then set origin and clip, store
 * pixels and call present_rect. All of this works on the single State g, without a lock.
 */
#include "sys/screen.h"

#include "abi/calls.h"
#include "abi/display.h"
#include "runtime/kcall.h"
#include "runtime/lx.h"
#include "sys/theme.h"
#include "sys/wm.h"

namespace screen {
namespace {

namespace op = kabi::display;

// Pixel sizes at UI scale 1.
constexpr std::int64_t UI_FONT_PX = 15, ICON_PX = 16;

// capacity counts bytes, stride counts pixels. A scale of 0 means not asked yet, and an override
// whose ov_w or ov_h is 0 is no override.
struct State {
    bool initialised;
    std::int64_t width, height;
    std::uint32_t* strip;
    std::int64_t capacity, stride, rows, origin;
    std::int64_t clip_x0, clip_y0, clip_x1, clip_y1;
    std::int64_t ov_x, ov_y, ov_w, ov_h;
    bool services_off;
    std::int64_t scale;
    bool cursor_locked;
};
State g{};

std::int64_t display(std::uint64_t what, std::uint64_t a = 0, std::uint64_t b = 0) {
    return kcall::call(kabi::SYS_DISPLAY_INPUT, what, a, b);
}

// Rows of a strip for a width: as many as fit in 1 MiB, at most the height.
std::int64_t rows_for(std::int64_t width, std::int64_t height) {
    // Four bytes a pixel: a width of 1920 gives 1048576 / 7680 = 136 rows, and 8192 gives 32. The
    // width must be above 0, which both callers check first.
    std::int64_t rows = std::int64_t(STRIP_BYTES) / (width * 4);
    return rows < height ? rows : height;
}

std::uint32_t* map_block(std::int64_t bytes) {
    long r = lx::mmap(nullptr, std::size_t(bytes), lx::prot_rw, lx::map_private_anon, -1, 0);
    if (lx::is_error(r) || r == 0) return nullptr;
    return reinterpret_cast<std::uint32_t*>(r);
}

} // namespace

bool init(bool services_off) {
    if (g.initialised) return true;
    std::int64_t w = display(op::WIDTH), h = display(op::HEIGHT);
    // A negative height outside the error range is no size either.
    if (w <= 0 || w > std::int64_t(MAX_WIDTH) || h <= 0) return false;
    std::int64_t rows = rows_for(w, h);
    if (rows <= 0) return false;
    std::uint32_t* px = map_block(w * rows * 4);
    if (!px) return false;
    g.width = w;
    g.height = h;
    g.strip = px;
    g.capacity = w * rows * 4;
    g.stride = w;
    g.rows = rows;
    if (services_off) g.services_off = true;
    // One cache of the UI scale for the whole process.
    theme::set_ui_scale_source([]() -> theme::u64 { return theme::u64(ui_scale()); });
    theme::load_default();
    // Set last: should the theme ask for width() while it loads, it gets the size stored above
    // without a requery.
    g.initialised = true;
    return true;
}

bool initialised() {
    return g.initialised;
}
void reset() {
    g = State{};
}
bool services_off() {
    return g.services_off;
}

std::int64_t ui_scale() {
    if (g.scale == 0) {
        std::int64_t s = display(op::UI_SCALE);
        // A bad answer is cached as 1 as well, so the system is not asked again until reset.
        g.scale = (s < op::UI_SCALE_MIN || s > op::UI_SCALE_MAX) ? 1 : s;
    }
    return g.scale;
}
std::int64_t ui_font_px() {
    return ui_scale() * UI_FONT_PX;
}
std::int64_t icon_px() {
    return ui_scale() * ICON_PX;
}
std::int64_t icon_size_px() {
    return ui_scale() * ICON_PX;
}

// This can move the strip: a changed size may replace its block and puts the origin back to 0. Ask
// for the size before taking strip_pixels or setting a band's origin, not while painting.
std::int64_t width() {
    if (g.initialised) requery();
    return g.width;
}

std::int64_t height() {
    if (g.initialised) requery();
    return g.height;
}

std::int64_t requery() {
    std::int64_t w = display(op::WIDTH), h = display(op::HEIGHT);
    if (kcall::is_error(w) || kcall::is_error(h) || w == 0 || h == 0) return 0;
    if (w == g.width && h == g.height) return 0;
    g.width = w;
    g.height = h;
    // The new size stays stored, and 1 is returned, even where the strip could not follow. The
    // stride may then differ from the width, so pixel addresses must use the stride.
    strip_resize();
    return 1;
}

void strip_resize() {
    if (!g.initialised || g.width < 1 || g.width > std::int64_t(MAX_WIDTH) || g.height < 1) return;
    std::int64_t rows = rows_for(g.width, g.height);
    if (rows <= 0) return;
    // From 800x600 the strip has 327 rows, 1046400 bytes. 1920x1080 needs 136 rows, 1044480 bytes,
    // and reuses it; 1024x768 needs 1048576 and maps a new block. That block has the full limit,
    // so no later size outgrows it.
    if (g.width * rows * 4 > g.capacity) {
        // The old block stays mapped: views made over it earlier stay valid.
        std::uint32_t* px = map_block(std::int64_t(STRIP_BYTES));
        if (!px) return;
        g.strip = px;
        g.capacity = std::int64_t(STRIP_BYTES);
    }
    g.stride = g.width;
    g.rows = rows;
    g.origin = 0;
}

std::uint32_t* strip_pixels() {
    return g.strip;
}
std::int64_t strip_stride() {
    return g.stride;
}
std::int64_t strip_rows() {
    return g.rows;
}
std::int64_t strip_origin_row() {
    return g.origin;
}
std::int64_t strip_capacity() {
    return g.capacity;
}
void set_strip_origin_row(std::int64_t row) {
    g.origin = row;
}

void set_clip(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    g.clip_x0 = x0;
    g.clip_y0 = y0;
    g.clip_x1 = x1;
    g.clip_y1 = y1;
}
std::int64_t clip_x0() {
    return g.clip_x0;
}
std::int64_t clip_y0() {
    return g.clip_y0;
}
std::int64_t clip_x1() {
    return g.clip_x1;
}
std::int64_t clip_y1() {
    return g.clip_y1;
}

void set_override(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    g.ov_x = x;
    g.ov_y = y;
    g.ov_w = w;
    g.ov_h = h;
}
std::int64_t override_x() {
    return g.ov_x;
}
std::int64_t override_y() {
    return g.ov_y;
}
std::int64_t effective_width() {
    // One zero side is enough to turn the override off: 800 by 0 gives the whole screen's width.
    return g.ov_w != 0 && g.ov_h != 0 ? g.ov_w : width();
}
std::int64_t effective_height() {
    return g.ov_w != 0 && g.ov_h != 0 ? g.ov_h : height();
}

std::int64_t monitor_count() {
    std::int64_t n = display(op::MONITORS);
    return (kcall::is_error(n) || n == 0) ? 1 : n;
}
std::int64_t monitor_field(std::int64_t monitor, std::int64_t field) {
    return display(op::MONITOR_FIELD, std::uint64_t(monitor), std::uint64_t(field));
}
bool monitor_connected(std::int64_t monitor) {
    return monitor_field(monitor, std::int64_t(op::MON_CONNECTED)) == 1;
}
void monitor_activate(std::int64_t monitor) {
    display(op::MONITOR_ACTIVATE, op::ACTIVATE_WORD, std::uint64_t(monitor));
}

std::int64_t pointer_x() {
    return display(op::POINTER_X);
}
std::int64_t pointer_y() {
    return display(op::POINTER_Y);
}
std::int64_t pointer_buttons() {
    return display(op::BUTTONS);
}

std::int64_t present_rect(std::uint64_t window, std::int64_t x, std::int64_t y, std::int64_t w,
                          std::int64_t h) {
    // A start outside the strip's rows is refused, while an end past them is cut. With origin 100
    // and 136 rows, y = 200 and h = 100 give row 100 and h = 36; the other 64 rows need another
    // band.
    if (!g.strip || w <= 0 || h <= 0 || x < 0 || y < g.origin || y - g.origin >= g.rows) return 0;
    std::int64_t row = y - g.origin;
    if (row + h > g.rows) h = g.rows - row;
    // Never read past the strip's width either.
    if (x >= g.stride) return 0;
    if (x + w > g.stride) w = g.stride - x;
    const std::uint32_t* first = g.strip + row * g.stride + x;
    return kcall::call(kabi::SYS_WINDOW_BLIT, window, wm::pack(x, y), wm::pack(w, h), kcall::ptr(first),
                       std::uint64_t(g.stride));
}

void cursor_lock() {
    g.cursor_locked = true;
}
bool cursor_locked() {
    return g.cursor_locked;
}
// The lock is not looked at here, so code outside the toolkit must ask cursor_locked first.
void cursor_set(std::uint64_t shape) {
    kcall::call(kabi::SYS_CURSOR_SET, shape, 0, 0);
}

} // namespace screen
