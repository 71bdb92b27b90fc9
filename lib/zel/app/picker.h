// Pickers of a toolkit window (colour and date cells, pannable grids) kept
// in the window's state (zel_internal.h, Pickers). Nothing in this system
// creates one, so a press finds no picker and a drag continues nothing.
//
//     u64 key = picker::press(x, y);              // 0: no clickable picker
#pragma once
#include <cstdint>

namespace picker {

using u64 = std::uint64_t;
using i64 = std::int64_t;

// The user key of a clickable picker under the point, else 0.
u64 press(i64 x, i64 y);
// Continues a picker pan or cell drag; nothing without one.
void drag(i64 x, i64 y);

} // namespace picker
