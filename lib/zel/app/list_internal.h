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
    // Where the last scan of a text source ended (the line and its first
    // byte), kept only while a list paints (ScanScope).
    std::uint8_t scan_open;
    const char* scan_source;
    u64 scan_line;
    const char* scan_at;
    u64 scanned_lines; // stepped over by every scan so far
};

Shared& shared();
// While one lives (a list's paint), cell texts from a text source go on
// from where the last one was found, so a paint reads the text up to its
// rows once rather than once per cell. Nothing is kept beyond it: the
// program may change or free its text between paints.
struct ScanScope {
    ScanScope();
    ~ScanScope();
    ScanScope(const ScanScope&) = delete;
    ScanScope& operator=(const ScanScope&) = delete;
};
// Whether the point lies on a draggable header border of a list.
bool on_resize_border(i64 x, i64 y);
// Whether the point lies on a row of a list with hover rows.
bool over_hover_row(i64 x, i64 y);

} // namespace list
