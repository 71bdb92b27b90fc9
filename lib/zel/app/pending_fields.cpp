// Temporary: stand-ins for calls other branches of the app module define,
// so that this branch links on its own (beside pending_build.cpp, which
// this branch has merged). Deleted when those branches land.
#include "zel/app/app.h"
#include "zel/app/list.h"
#include "zel/app/zel_internal.h"

namespace app {
u64 now_ms() {
    return 0;
}
u64 window_id() {
    return zel::live().binding.window;
}
} // namespace app

namespace list {
u64 index_of_node(u64) {
    return 0xFFFFFFFFu;
}
} // namespace list
