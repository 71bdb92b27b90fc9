// The bar module's shared types: the integer names every part of the bar
// uses and the rectangles passed between its parts and its popups. Part of
// the module's public declarations, which taskbar.h gathers.
#pragma once
#include <cstddef>
#include <cstdint>

namespace start {
struct StartupArgs;
}

namespace taskbar {

using u64 = std::uint64_t;
using i64 = std::int64_t;
using u32 = std::uint32_t;

// A rectangle x, y, w, h in device pixels.
struct Rect {
    i64 x, y, w, h;
};

// The screen rectangle of the bar element that opened a popup.
struct AnchorRect {
    i64 x, y, w, h;
};

// The bar's edge (0 bottom, 1 top, 2 left, 3 right) and the screen's work
// area, handed to quick settings and the notification centre.
struct WorkArea {
    u64 edge;
    i64 x, y, w, h;
};

} // namespace taskbar
