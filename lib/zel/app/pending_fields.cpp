// Temporary: stand-ins for calls other branches of the app module define,
// so that this branch links on its own. Deleted when those branches land.
#include "zel/app/app.h"
#include "zel/app/list.h"
#include "zel/app/menu.h"
#include "zel/app/zel_internal.h"
#include "zel/draw/bridge.h"

namespace app {
uictx::UiContext* ui_context() {
    return bridge::app_ui_context();
}
palette::Palette* palette() {
    return bridge::palette();
}
u64 now_ms() {
    return 0;
}
u64 window_id() {
    return zel::live().binding.window;
}
u64 canvas_widget() {
    return zel::live().binding.canvas;
}
u64 width() {
    return zel::live().binding.width;
}
u64 height() {
    return zel::live().binding.height;
}
u32* pixels() {
    return zel::live().binding.pixels;
}
AppBinding binding_initial() {
    AppBinding b{};
    b.window = NO_INDEX;
    b.canvas = NO_INDEX;
    return b;
}
void binding_save(AppBinding*) {}
void binding_restore(const AppBinding*) {}
void set_in_frame(u64) {}
} // namespace app

namespace zel {
u64 frame() {
    return 0;
}
void request_repaint() {
    runner::request_repaint(&live().runner);
}
u64 value_of(u32) {
    return 0;
}
void set_value(u32, u64) {}
i64 node_x(u64 node) {
    return i64(scene::node_x(&live().scene, node));
}
i64 node_y(u64 node) {
    return i64(scene::node_y(&live().scene, node));
}
i64 node_w(u64 node) {
    return i64(scene::node_w(&live().scene, node));
}
i64 node_h(u64 node) {
    return i64(scene::node_h(&live().scene, node));
}
} // namespace zel

namespace menu {
void draw_text_run(i64, i64, i64, const char*, u64) {}
} // namespace menu

namespace list {
u64 index_of_node(u64) {
    return 0xFFFFFFFFu;
}
} // namespace list
