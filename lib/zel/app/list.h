// List widgets of a toolkit window: up to eight lists placed on scene
// nodes, their rows, selection, scrolling and row drag-and-drop, kept in
// the window's state (zel_internal.h). Nothing in this system creates a
// list, so the input and bookkeeping calls meet their "no list" case; the
// frame still makes them in its order. Two calls serve every window:
// drawing a clipped text run (the app painters' text) and setting the
// pointer shape for what lies under the pointer.
//
//     list::draw_text_clipped(x, baseline, width, "Wi-Fi", 14, false, colour);
//     list::update_pointer_shape(x, y);            // every motion
#pragma once
#include <cstdint>

namespace list {

using u64 = std::uint64_t;
using i64 = std::int64_t;
using u32 = std::uint32_t;

// Draws the NUL-terminated text character by character from x on the
// baseline, each character only when it starts before x + width, in the
// sans face (the bold face when bold); colour is a painter colour word.
// 1 for an empty text, else 0.
u64 draw_text_clipped(i64 x, i64 baseline, i64 width, const char* text, i64 size, bool bold, u32 colour);
// The pointer shape for the point: text fields and editor views show the
// text shape, lists their own; else the default.
void update_pointer_shape(i64 x, i64 y);

// Input and bookkeeping (the "no list" case here).
u64 drag(i64 x, i64 y, i64 flags);
u64 index_of_node(u64 node); // 0..7, or 0xFFFFFFFF
u64 key(u64 list, u64 key);
u64 press(u64 list, i64 x, i64 y, i64 flags);
u64 row_at(u64 list, i64 x, i64 y); // 0xFFFFFFFF outside
void update_hover(i64 x, i64 y);
void update_drop_target(i64 x, i64 y);
void end_column_resize();
u64 visible_rows(u64 list, i64 height);

} // namespace list
