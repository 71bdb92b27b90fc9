// List widgets' input and bookkeeping. No list is placed in this system:
// the table lookups answer "no list" and the input calls take nothing.
// (Drawing a clipped text and the pointer shape are in list_draw.cpp.)
#include "zel/app/list.h"

#include "zel/app/zel_internal.h"

namespace list {

namespace {

// The list's row height in device pixels.
i64 row_height(const zel::WindowState& w, u64 l) {
    return i64(w.lists.row_height[l]) * i64(w.scale ? w.scale : 1);
}

bool placed(const zel::WindowState& w, u64 l) {
    return l < w.lists.count && l < zel::LISTS && w.lists.node[l] != zel::NONE;
}

} // namespace

u64 drag(i64, i64, i64) {
    // A row drag starts only from a pressed row of a list.
    return 0;
}

u64 index_of_node(u64 node) {
    const zel::WindowState& w = zel::live();
    if (node == zel::NONE) return zel::NONE;
    for (u64 l = 0; l < w.lists.count && l < zel::LISTS; ++l)
        if (w.lists.node[l] == node) return l;
    return zel::NONE;
}

u64 key(u64, u64) {
    return 0;
}

u64 press(u64, i64, i64, i64) {
    return 0;
}

u64 row_at(u64 l, i64 x, i64 y) {
    const zel::WindowState& w = zel::live();
    if (!placed(w, l)) return zel::NONE;
    const u64 n = w.lists.node[l];
    const i64 nx = zel::node_x(n), ny = zel::node_y(n), rh = row_height(w, l);
    if (rh <= 0 || x < nx || x >= nx + zel::node_w(n) || y < ny || y >= ny + zel::node_h(n)) return zel::NONE;
    const u64 row = w.lists.top_row[l] + u64((y - ny) / rh);
    return row < w.lists.rows[l] ? row : zel::NONE;
}

void update_hover(i64, i64) {}

void update_drop_target(i64, i64) {}

void end_column_resize() {}

u64 visible_rows(u64 l, i64 height) {
    const zel::WindowState& w = zel::live();
    if (l >= zel::LISTS || height <= 0) return 0;
    const i64 rh = row_height(w, l);
    return rh > 0 ? u64(height / rh) : 0;
}

} // namespace list
