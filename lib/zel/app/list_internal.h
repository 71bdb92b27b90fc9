// Private to the list module's files (list.cpp, list_draw.cpp): the state
// all toolkit windows share and the geometry the painter and the pointer
// shape read.
#pragma once
#include "zel/app/list.h"
#include "zel/app/zel_internal.h"

namespace list {

inline constexpr u64 PROGRESS_ROWS = 64;
// Texts this long or longer are never cut; the cut copy's room.
inline constexpr u64 ELLIPSIS_LIMIT = 256, ELLIPSIS_BYTES = 272;
inline constexpr i64 MIN_ELLIPSIS_W = 24;

struct Shared {
    std::uint8_t resizable[zel::LISTS];
    u64 resize_list; // NONE when no border is dragged
    u64 resize_column;
    i64 press_x;
    u64 width_a, width_b;
    u64 shape_key[POINTER_SHAPES];
    u64 shape[POINTER_SHAPES];
    u64 shape_count;
    u64 progress_key; // 0: no list shows progress
    u64 progress_column[2];
    u64 progress[PROGRESS_ROWS][2];
    std::uint8_t progress_bars;
};

Shared& shared();
// Whether the point lies on a draggable header border of a list.
bool on_resize_border(i64 x, i64 y);
// Whether the point lies on a row of a list with hover rows.
bool over_hover_row(i64 x, i64 y);

} // namespace list
