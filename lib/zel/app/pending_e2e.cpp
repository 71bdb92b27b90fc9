// TEMPORARY stand-ins for calls the app shell's and the frame's branch
// defines, so that the e2e branch links with the builders and the fields
// merged in; removed when that branch is merged.
#include "zel/app/list.h"
#include "zel/app/menu.h"
#include "zel/app/zel_internal.h"
#include "zel/draw/bridge.h"
#include "zel/scene/runner.h"

namespace app {
AppBinding binding_initial() {
    AppBinding b{};
    b.window = NO_INDEX;
    b.canvas = NO_INDEX;
    return b;
}
void binding_save(AppBinding*) {}
void binding_restore(const AppBinding*) {}
u64 canvas_widget() {
    return NO_INDEX;
}
void set_in_frame(u64) {}
u64 width() {
    return 0;
}
u64 height() {
    return 0;
}
u32* pixels() {
    return nullptr;
}
u64 window_id() {
    return NO_INDEX;
}
u64 now_ms() {
    return 0;
}
void reset() {}
uictx::UiContext* ui_context() {
    return bridge::app_ui_context();
}
palette::Palette* palette() {
    return bridge::palette();
}
void mark_text_edges(i64, i64, i64, i64) {}
} // namespace app

namespace menu {
void draw_text_run(i64, i64, i64, const char*, u64) {}
} // namespace menu

namespace list {
u64 index_of_node(u64) {
    return 0xFFFFFFFFu;
}
} // namespace list

namespace zel {
u64 frame() {
    return 0;
}
void request_repaint() {
    runner::request_repaint(&live().runner);
}
void request_relayout() {
    live().relayout = 1;
    request_repaint();
}
u64 content_root() {
    return scene::root(&live().scene);
}
bool open_layer_window(u64, u64, u64, u64, const char*, u64, SceneBuilder) {
    return false;
}
u64 open_popup(u64, u64, u64, u64, const char*, u64, SceneBuilder) {
    return NONE;
}
bool running() {
    return false;
}
void set_keys_accepted(bool) {}
} // namespace zel
