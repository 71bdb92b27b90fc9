// The screen: size, UI scale, monitors and pointer as the system reports
// them, the working-screen override, the pointer shape, and the paint strip.
//
// The paint strip is one block of at most 1 MiB of 0x00RRGGBB pixel rows, as
// wide as the screen, shared by every painter of the process. It holds rows
// origin .. origin + rows - 1 of the window being painted: pixel (x, y) lives
// at strip_pixels() + (y - origin) * stride + x. Writers store only pixels
// with clip_x0 <= x < clip_x1, clip_y0 <= y < clip_y1, x < stride and
// origin <= y < origin + rows. Painters cut a window into bands of at most
// strip_rows() rows, set origin and clip, paint, then present the band.
//
// Queries that the system may fail return its raw answer (a value in
// -4095..-1 is an error) unless said otherwise.
#pragma once
#include <cstdint>

#include "abi/display.h"

namespace screen {

inline constexpr std::uint64_t STRIP_BYTES = 1048576; // the strip's limit
inline constexpr std::uint64_t MAX_WIDTH = 8192;

// Pointer shapes of set_cursor.
enum Cursor : std::uint64_t {
    CURSOR_ARROW = kabi::display::CURSOR_ARROW,
    CURSOR_TEXT = kabi::display::CURSOR_TEXT,
    CURSOR_HAND = kabi::display::CURSOR_HAND,
    CURSOR_RESIZE = kabi::display::CURSOR_RESIZE
};

// Reads the screen size, makes the strip and loads the theme. True when
// set up, also when it already was (the flag is then ignored). False, with
// nothing changed, for a bad size or a failed mapping.
bool init(bool services_off);
bool initialised();
// Back to the state at process start: not set up, no strip (tests). Blocks
// already mapped stay mapped, as on a resize.
void reset();
// Set by init when asked: the clipboard services are off.
bool services_off();

// UI scale 1..4, asked once and cached (1 when the answer is bad).
std::int64_t ui_scale();
std::int64_t ui_font_px();   // scale * 15
std::int64_t icon_px();      // scale * 16
std::int64_t icon_size_px(); // the same; the window library's name

// Screen size; once initialised, every call asks the system again (requery).
std::int64_t width();
std::int64_t height();
// 1 when the size changed (stored, strip resized), else 0.
std::int64_t requery();
void strip_resize();

std::uint32_t* strip_pixels();
std::int64_t strip_stride();
std::int64_t strip_rows();
std::int64_t strip_origin_row();
std::int64_t strip_capacity(); // bytes
void set_strip_origin_row(std::int64_t row);

// Paint clip in window coordinates; x1 and y1 are exclusive.
void set_clip(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);
std::int64_t clip_x0();
std::int64_t clip_y0();
std::int64_t clip_x1();
std::int64_t clip_y1();

// The working screen: the override rectangle when its w and h are set,
// else the whole screen.
void set_override(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h);
std::int64_t override_x();
std::int64_t override_y();
std::int64_t effective_width();
std::int64_t effective_height();

// Monitors: count falls back to 1 on an error or 0; field is the raw answer
// (0 x, 1 y, 2 width, 3 height, 4 connected == 1).
std::int64_t monitor_count();
std::int64_t monitor_field(std::int64_t monitor, std::int64_t field);
bool monitor_connected(std::int64_t monitor);
void monitor_activate(std::int64_t monitor);

std::int64_t pointer_x();
std::int64_t pointer_y();
std::int64_t pointer_buttons(); // bit 0 the primary button

// Presents strip rows to a window at window coordinates (x, y), cut to the
// rows the strip holds and to its width. The result of the blit call, or 0
// when nothing was sent.
std::int64_t present_rect(std::uint64_t window, std::int64_t x, std::int64_t y, std::int64_t w,
                          std::int64_t h);

// Pointer shape. Once locked, the toolkit chooses the shape (one-way).
void cursor_lock();
bool cursor_locked();
void cursor_set(std::uint64_t shape);

} // namespace screen
