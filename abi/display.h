// The screen and the pointer as the kernel reports them
// (SYS_DISPLAY_INPUT: op, a, b), the pointer shape (SYS_CURSOR_SET: shape,
// 0, 0) and the screen blit (SYS_WINDOW_BLIT: window, x<<16|y, w<<16|h,
// first pixel, stride in pixels).
//
//   std::int64_t w = kcall::call(kabi::SYS_DISPLAY_INPUT, kabi::display::WIDTH);
//   kcall::call(kabi::SYS_DISPLAY_INPUT, kabi::display::MONITOR_FIELD, 0, kabi::display::MON_CONNECTED);
#pragma once
#include <cstdint>

namespace kabi::display {

// SYS_DISPLAY_INPUT operations.
inline constexpr std::uint64_t WIDTH = 0, HEIGHT = 1; // the screen in pixels
inline constexpr std::uint64_t POINTER_X = 2, POINTER_Y = 3;
inline constexpr std::uint64_t BUTTONS = 4;          // BUTTON_... bits
inline constexpr std::uint64_t UI_SCALE = 6;         // UI_SCALE_MIN..UI_SCALE_MAX
inline constexpr std::uint64_t MONITORS = 7;         // the number of monitors
inline constexpr std::uint64_t MONITOR_FIELD = 8;    // monitor, MON_... field
inline constexpr std::uint64_t MONITOR_ACTIVATE = 9; // ACTIVATE_WORD, monitor

inline constexpr std::uint64_t BUTTON_PRIMARY = 0x1, BUTTON_SECONDARY = 0x2;
inline constexpr std::int64_t UI_SCALE_MIN = 1, UI_SCALE_MAX = 4;
inline constexpr std::uint64_t MON_X = 0, MON_Y = 1, MON_W = 2, MON_H = 3, MON_CONNECTED = 4;
inline constexpr std::uint64_t ACTIVATE_WORD = 1;

// SYS_CURSOR_SET shapes.
inline constexpr std::uint64_t CURSOR_ARROW = 0, CURSOR_TEXT = 1, CURSOR_HAND = 2, CURSOR_RESIZE = 3;

} // namespace kabi::display
