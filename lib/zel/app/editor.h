// Embedded editor views of a toolkit window: up to two code-editor views
// hosted on scene nodes (zel_internal.h, EditorHosts). Nothing in this
// system hosts one, so every call meets its "no editor" case.
//
//     u64 host = editor::view_host_at(x, y);      // NONE: no editor there
#pragma once
#include <cstdint>

namespace editor {

using u64 = std::uint64_t;
using i64 = std::int64_t;

// The editor host under the point, 0xFFFFFFFF when none.
u64 view_host_at(i64 x, i64 y);
// The editor host placed on the node, 0xFFFFFFFF when none.
u64 view_host_index(u64 node);
// Pointer and key input of the view of a host.
void view_click(u64 host, i64 host_x, i64 host_y, i64 x, i64 y, bool extend);
void view_drag(u64 host, i64 host_x, i64 host_y, i64 x, i64 y);
// True when the press lies on the view's scroll bar and started a drag.
bool view_scrollbar_drag(u64 host, i64 host_x, i64 host_y, i64 w, i64 h, i64 x, i64 y);
void view_key(u64 host, u64 key);

} // namespace editor
