// Embedded editor views: the host table of the live window is searched,
// and it is always empty here, so input finds no view.
#include "zel/app/editor.h"

#include "zel/app/zel_internal.h"

namespace editor {

u64 view_host_at(i64 x, i64 y) {
    const zel::WindowState& w = zel::live();
    for (u64 i = 0; i < w.editors.count && i < zel::EDITOR_HOSTS; ++i) {
        const u64 n = w.editors.node[i];
        if (n == zel::NONE) continue;
        const i64 nx = zel::node_x(n), ny = zel::node_y(n);
        if (x >= nx && x < nx + zel::node_w(n) && y >= ny && y < ny + zel::node_h(n)) return i;
    }
    return zel::NONE;
}

u64 view_host_index(u64 node) {
    const zel::WindowState& w = zel::live();
    if (node == zel::NONE) return zel::NONE;
    for (u64 i = 0; i < w.editors.count && i < zel::EDITOR_HOSTS; ++i)
        if (w.editors.node[i] == node) return i;
    return zel::NONE;
}

// No view exists behind a host in this system: input has nothing to edit.
void view_click(u64, i64, i64, i64, i64, bool) {}
void view_drag(u64, i64, i64, i64, i64) {}
bool view_scrollbar_drag(u64, i64, i64, i64, i64, i64, i64) {
    return false;
}
void view_key(u64, u64) {}

} // namespace editor
