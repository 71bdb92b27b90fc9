// TEMPORARY stand-ins for calls other engineers own, so that the build
// branch links on its own; removed when their branches are merged.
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
u64 field_of_node(u64) {
    return NONE;
}
} // namespace zel
