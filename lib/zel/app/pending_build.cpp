// TEMPORARY stand-ins for calls other engineers own, so that the build
// branch links on its own; removed when their branches are merged.
#include "sys/screen.h"
#include "zel/app/menu.h"
#include "zel/app/zel_internal.h"
#include "zel/draw/bridge.h"
#include "zel/scene/runner.h"
#include "zel/scene/widget_input.h"

namespace app {
// Ties a scene builder to the live window and rebuilds its scene on demand. attach_scene() stores
// the builder, prepares scene, stylesheet and runner and sets the relayout flag;
// request_relayout() sets the flag again, and rebuild() runs the builder and clears it. The canvas
// and binding calls around them give fixed empty answers.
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
bool attach_scene(SceneBuilder builder) {
    WindowState& w = live();
    w.builder = builder;
    scene::reset(&w.scene);
    stylesheet::init(&w.stylesheet);
    runner::init(&w.runner, &w.scene, app::ui_context());
    const i64 s = screen::ui_scale();
    // Tested before the cast, as a negative scale would turn into a huge unsigned one.
    w.scale = s > 0 ? u64(s) : 1;
    w.relayout = 1;
    return true;
}
void rebuild() {
    WindowState& w = live();
    // Read before the reset: focus is held as a node index, and only the key can find the same
    // control in the new scene.
    const u32 focus = focused_key();
    scene::reset(&w.scene);
    w.stylesheet.rule_count = 0;
    w.canvas_count = 0;
    // Ids from the old scene could name unrelated nodes in the new one.
    for (u64 i = 0; i < MAX_VALUES; ++i)
        w.values[i].node = NONE;
    for (u64 i = 0; i < LISTS; ++i)
        w.lists.node[i] = NONE;
    const u64 root =
        scene::add_box(&w.scene, NONE, 0, flex::column, flex::justify_start, flex::align_stretch);
    scene::set_padding(&w.scene, root, 8, 8, 8, 8);
    scene::set_gaps(&w.scene, root, 8, 8);
    w.text_used = 0;
    if (w.builder.fn) w.builder.fn(w.builder.env);
    scene::bind_controller(&w.scene, &w.runner.controller);
    const u64 f = focus ? find_node(focus) : NONE;
    if (f != NONE) {
        // Focus is dropped first, so that setting f is a change even when the new node has the old
        // one's index.
        widget::set_focus(&w.runner.controller, widget::NO_ELEMENT);
        widget::set_focus(&w.runner.controller, f);
    }
    w.rebuilds += 1;
    w.relayout = 0;
}
u64 content_root() {
    return scene::root(&live().scene);
}
} // namespace zel
