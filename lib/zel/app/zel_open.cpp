// Toolkit start, window opening and scene rebuild: the window library is
// started once with the toolkit's dispatch points installed; the first
// window opens in the live record, every further one in a slot of its
// own; a window's scene is thrown away and built again by its builder
// whenever a relayout is asked for. Also the repaint and relayout
// requests, the server handle, the content root, hit areas and spacers,
// and the optional header band.
#include "abi/calls.h"
#include "abi/wserver.h"
#include "runtime/files.h"
#include "runtime/kcall.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "wlib/wlib.h"
#include "zel/app/bridge.h"
#include "zel/app/editor.h"
#include "zel/app/snapshot.h"
#include "zel/app/zel_internal.h"
#include "zel/draw/painter.h"
#include "zel/draw/palette.h"
#include "zel/scene/uictx.h"
#include "zel/text/edit.h"
#include "zel/text/glyph.h"

namespace zel {

namespace {

// Marker file: the focus after a rebuild is set without first clearing it.
constexpr const char* CARET_OLD_FILE = "/etc/caretold";
// The root's padding and gaps, logical pixels.
constexpr i64 ROOT_PAD = 8, ROOT_GAP = 8;
// Header band: its left padding, and the theme slots of its colour.
constexpr i64 BAND_PAD_LEFT = 8;
constexpr int BAND_SLOT = 20, BAND_SLOT_ACTIVE = 18;
constexpr u64 FACTOR_ONE = 1000;

// The node becomes none when it is one of the first n of a table.
void unbind(u64* nodes, u64 used, u64 size) {
    for (u64 i = 0; i < used && i < size; ++i)
        nodes[i] = NONE;
}

} // namespace

// ---- start and opening ----

bool init_once() {
    State& s = state();
    if (s.started) return true;
    live(); // the live record gets its reset values once, before anything else
    bridge::install();
    wlib::set_glyph_installer(glyph::install);
    edit::install_field_editor();
    if (!wlib::init(s.wlib_option_1 != 0, s.wlib_option_2 != 0)) return false;
    editor::install_widget();
    s.started = true;
    return true;
}

bool open_layer_window(u64 x, u64 y, u64 w, u64 h, const char* title, u64 layer, SceneBuilder builder) {
    if (!init_once()) return false;
    if (!app::open_layered(x, y, w, h, title, layer)) return false;
    return attach_scene(builder);
}

bool open_window(u64 x, u64 y, u64 w, u64 h, const char* title, SceneBuilder builder) {
    if (!init_once()) return false;
    if (!app::open_scaled(x, y, w, h, title)) return false;
    return attach_scene(builder);
}

u64 open_popup(u64 x, u64 y, u64 w, u64 h, const char* title, u64 layer, SceneBuilder builder) {
    return open_in_slot(x, y, w, h, title, layer, builder, true);
}

u64 open_in_slot(u64 x, u64 y, u64 w, u64 h, const char* title, u64 layer, SceneBuilder builder,
                 bool layered) {
    State& s = state();
    if (!s.state_reset_done || s.slot_count >= MAX_WINDOWS) return NONE;
    if (!save_current()) return NONE;
    const u64 previous = s.current_slot;
    const u64 n = s.slot_count;
    load_slot(n); // allocates the slot's record on first use
    if (!s.slots[n] || s.live != s.slots[n]) return NONE;
    state_clear();
    app::binding_restore(&s.live->binding); // a binding of nothing: the open fills it
    s.current_slot = n;
    const bool ok = layered ? open_layer_window(x, y, w, h, title, layer, builder)
                            : open_window(x, y, w, h, title, builder);
    if (ok) {
        s.slot_count += 1;
        save_current();
    }
    load_slot(previous);
    s.current_slot = previous;
    return ok ? n : NONE;
}

bool attach_scene(SceneBuilder builder) {
    State& s = state();
    WindowState& w = live();
    w.builder = builder;
    scene::reset(&w.scene);
    scene::set_culling(&w.scene, true);
    w.stylesheet.rule_count = 0;
    w.stylesheet.rule_overflow = 0;
    runner::init(&w.runner, &w.scene, app::ui_context());
    const std::int64_t ui_scale = screen::ui_scale();
    w.scale = ui_scale > 0 ? u64(ui_scale) : 1;
    if (palette::Palette* p = app::palette()) palette::set_scale(p, w.scale * palette::PER_MILLE);
    w.suspended = 0;
    w.ring_focused = w.ring_shown = false;
    w.frames_painted = 0;
    w.rebuilds = 0;
    // The marker counts builds from this attach: the first build adds its rules again.
    w.custom_rule_marker = 0;
    w.relayout = 1;
    w.pending_action = 0;
    s.caret_old = files::exists(CARET_OLD_FILE);
    wlib::a11y_set_hooks(snapshot::fill, nullptr, snapshot::action, nullptr);
    return true;
}

void set_keys_accepted(bool on) {
    wlib::window_set_takes_keys(app::window_id(), on);
}

u64 window_handle() {
    return wlib::window_server_id(app::window_id());
}

bool resize_window(u64 w, u64 h) {
    const u64 id = window_handle();
    if (id == 0) return false;
    const std::int64_t r = kcall::call(kabi::SYS_WINDOW_RESIZE, id, kabi::pack(w, h));
    if (kcall::is_error(r)) return false;
    wlib::window_resized(app::window_id(), w, h);
    return true;
}

bool running() {
    return !state().quit_requested && app::windows_alive();
}

void request_repaint() {
    runner::request_repaint(&live().runner);
}

void request_relayout() {
    live().relayout = 1;
    request_repaint();
}

// ---- rebuild ----

void rebuild() {
    State& s = state();
    WindowState& w = live();
    const u32 focused = focused_key();
    const u64 pressed = widget::pressed_index(&w.runner.controller);
    const u32 pressed_key = pressed < scene::node_count(&w.scene) ? scene::key(&w.scene, pressed) : 0;

    scene::reset(&w.scene);
    w.text_used = 0;
    for (u64 i = 0; i < SCROLL_AREAS; ++i)
        s.area_anchor[i] = NONE;
    w.stylesheet.rule_count = 0;
    w.ring_count = 0;
    w.canvas_count = 0;
    // Nodes of the old scene are gone; the tables keep their contents and
    // are bound again by key when the builder adds the nodes.
    for (u64 i = 0; i < w.pickers.count && i < PICKERS; ++i)
        w.pickers.items[i].node = NONE;
    w.textarea.node = NONE;
    unbind(w.editors.node, w.editors.count, EDITOR_HOSTS);
    unbind(w.field_node, w.field_count, MAX_FIELDS);
    unbind(w.lists.node, w.lists.count, LISTS);
    for (u64 i = 0; i < w.value_count && i < MAX_VALUES; ++i)
        w.values[i].node = NONE;

    const u64 root =
        scene::add_box(&w.scene, scene::NONE, 0, flex::column, flex::justify_start, flex::align_stretch);
    s.band_node = NONE;
    s.content_node = NONE;
    if (!s.header_band) {
        scene::set_padding(&w.scene, root, ROOT_PAD, ROOT_PAD, ROOT_PAD, ROOT_PAD);
        scene::set_gaps(&w.scene, root, ROOT_GAP, ROOT_GAP);
    } else {
        scene::set_padding(&w.scene, root, 0, 0, 0, 0);
        scene::set_gaps(&w.scene, root, 0, 0);
        s.band_node = scene::add_box(&w.scene, root, 0, flex::row, flex::justify_start, flex::align_centre);
        scene::set_fixed_size(&w.scene, s.band_node, 0, double(s.header_band_height));
        scene::set_padding(&w.scene, s.band_node, BAND_PAD_LEFT, 0, 0, 0);
        scene::set_painter(&w.scene, s.band_node, 0, paint_header_band, nullptr);
        s.content_node =
            scene::add_box(&w.scene, root, 0, flex::column, flex::justify_start, flex::align_stretch);
        scene::set_padding(&w.scene, s.content_node, ROOT_PAD, ROOT_PAD, ROOT_PAD, ROOT_PAD);
        scene::set_gaps(&w.scene, s.content_node, ROOT_GAP, ROOT_GAP);
        scene::set_grow_shrink(&w.scene, s.content_node, FACTOR_ONE, FACTOR_ONE);
        scene::set_basis(&w.scene, s.content_node, 0);
    }

    if (w.builder.fn) w.builder.fn(w.builder.env);
    runner::bind_scene(&w.runner);

    // The focus follows its key into the new scene; a key that is gone (or
    // a focus without a key) leaves no focus rather than an index that now
    // names another node.
    widget::InteractionController* c = &w.runner.controller;
    const u64 node = focused != 0 ? scene::find_key(&w.scene, focused) : scene::NONE;
    if (node != scene::NONE) {
        if (!s.caret_old) widget::set_focus(c, widget::NO_ELEMENT);
        widget::set_focus(c, node);
    } else {
        widget::set_focus(c, widget::NO_ELEMENT);
    }
    if (pressed_key != 0) s.repress_key = pressed_key;
    w.rebuilds += 1;
    w.relayout = 0;
    w.box_synced = NONE; // a scroll box of the new scene shows the focus again
}

void repress_after_rebuild() {
    State& s = state();
    if (s.repress_key == 0) return;
    WindowState& w = live();
    const u64 node = scene::find_key(&w.scene, s.repress_key);
    s.repress_key = 0;
    if (node == scene::NONE) return;
    const double x = double(w.pointer_x), y = double(w.pointer_y);
    const double nx = scene::node_x(&w.scene, node), ny = scene::node_y(&w.scene, node);
    if (x >= nx && x < nx + scene::node_w(&w.scene, node) && y >= ny &&
        y < ny + scene::node_h(&w.scene, node))
        runner::button_down(&w.runner, x, y, 1);
}

u64 content_root() {
    const State& s = state();
    if (s.content_node != NONE) return s.content_node;
    return scene::root(&live().scene);
}

// ---- hit areas, spacers and the header band ----

u64 add_hit_area(u64 parent, const char* text, u32 key, i64 w, i64 h) {
    const u64 node = add_button(parent, text, key);
    if (node == NONE || node == scene::NONE) return NONE;
    WindowState& ws = live();
    const double s = double(ws.scale ? ws.scale : 1);
    scene::set_fixed_size(&ws.scene, node, double(w) / s, double(h) / s);
    scene::set_painter(&ws.scene, node, 0, paint_nothing, nullptr);
    return node;
}

u64 add_spacer(u64 parent, i64 w, i64 h) {
    WindowState& ws = live();
    const u64 node = scene::add_node(&ws.scene, parent, scene::kind_box);
    if (node == scene::NONE) return NONE;
    const double s = double(ws.scale ? ws.scale : 1);
    scene::set_fixed_size(&ws.scene, node, double(w) / s, double(h) / s);
    return node;
}

void paint_nothing(u64, uictx::UiContext*, element::Element*, void*) {}

void paint_header_band(u64, uictx::UiContext* ctx, element::Element* e, void*) {
    if (!ctx || !ctx->painter || !e) return;
    const u64 rgb = theme::scheme_colour(state().window_active ? BAND_SLOT_ACTIVE : BAND_SLOT);
    const u32 colour = palette::opaque(bridge::swap_rb(u32(rgb)));
    painter::fill_round_rect(ctx->painter, colour, e->x, e->y, e->w, e->h, 0);
}

void track_active_and_caret() {
    State& s = state();
    const bool active = wlib::window_is_focused(app::window_id());
    if (active != s.window_active) {
        s.window_active = active;
        request_repaint();
    }
    // No text-field node is tracked for the server's caret here.
}

} // namespace zel
