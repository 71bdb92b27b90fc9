// The scene runner: between a window's frame and its scene. It turns
// pointer motion, presses and releases (wheel steps are buttons 4 to 7),
// navigation codes and characters into work on the scene's elements
// (through the interaction controller) and on its scroll boxes, decides
// what must be repainted (a redraw flag and a dirty set) and keeps the
// node that was activated until the frame takes it.
//
//     runner::SceneRunner r;
//     runner::init(&r, &scene, &ui);
//     runner::bind_scene(&r);                      // after every rebuild
//     runner::pointer_move(&r, x, y);
//     runner::button_down(&r, x, y, 1);
//     runner::button_up(&r, x, y, 1);
//     std::uint64_t clicked = runner::take_activated(&r);
//     if (runner::wants_redraw(&r)) {
//         runner::before_paint(&r, now_ms);        // latest motion in, new time stamp
//         /* paint */
//         runner::frame_end(&r);
//         runner::refresh_hover(&r);
//     }
//
// Motions are coalesced per time stamp: at most MOTION_BURST of them are
// applied, later ones wait as one pending motion, applied by the next
// press, release or paint. Node ids are the scene's; none is scene::NONE.
#pragma once
#include <cstdint>

#include "zel/scene/dirty.h"
#include "zel/scene/widget_input.h"

namespace scene {
struct Scene;
}
namespace uictx {
struct UiContext;
}
namespace bindings {
struct BindingTable;
}

namespace runner {

// Motions applied per time stamp before later ones only wait.
inline constexpr std::uint64_t MOTION_BURST = 6;
// Logical pixels of one wheel step and one arrow key on a scroll box.
inline constexpr std::int64_t WHEEL_STEP = 72;
inline constexpr std::int64_t KEY_STEP = 24;
inline constexpr std::uint32_t FRAME_HZ = 60;

// Answers of runner operations.
inline constexpr std::uint32_t HANDLED = 0x1;
inline constexpr std::uint32_t HANDLED_REPAINT = 0x3;

// Modifier bits.
inline constexpr std::uint32_t MOD_SHIFT = 0x1;
inline constexpr std::uint32_t MOD_NO_ACTIVATE = 0x4; // a space with it does not activate

// Navigation codes of runner::key.
enum NavCode : std::uint32_t {
    nav_tab = 1,
    nav_activate = 2,
    nav_up = 3,
    nav_down = 4,
    nav_left = 5,
    nav_right = 6,
    nav_page_up = 7,
    nav_page_down = 8,
    nav_home = 9,
    nav_end = 10,
    nav_cancel = 11,
    nav_node_event = 12,
    nav_other_node_event = 13, // with Shift
};

// Kinds handed to the pointer hooks.
enum PointerKind : std::uint32_t {
    pointer_motion = 1,
    pointer_press = 3,
    pointer_release = 4,
    pointer_wheel = 5
};

// Hooks for work the scene did not take and for embedded content; called
// only while their set flag is on. The defaults take nothing.
using PointerHook = std::uint32_t (*)(std::uint64_t env, std::uint32_t kind, std::uint32_t button, double x,
                                      double y);
using NodeEventHook = bool (*)(std::uint64_t env, std::uint64_t node, std::uint32_t phase,
                               std::uint32_t modifiers, double x, double y);
using ContentWantsInput = bool (*)(std::uint64_t env);
using ContentPointer = std::uint32_t (*)(std::uint64_t env, std::uint32_t kind, std::uint32_t button,
                                         std::uint64_t time, double x, double y);
using ContentKey = void (*)(std::uint64_t env, std::uint32_t code, std::uint32_t modifiers,
                            std::uint64_t time);

// Content pointer answers.
inline constexpr std::uint32_t CONTENT_TAKEN = 0x1;
inline constexpr std::uint32_t CONTENT_SCENE_TOO = 0x8; // a press the scene sees as well
inline constexpr std::uint32_t CONTENT_REPAINT = 0x10;

// What the runner asks of an animation engine: before a paint it starts
// the engine's frame (what moved is counted afresh); after the paint,
// whether anything moved, and whether the rectangles of the dirty set
// cover it or the whole window must be painted again.
struct AnimatorOps {
    bool (*running)(void* animator);
    bool (*has_dirty_rects)(void* animator);
    const scene::DirtySet* (*dirty)(void* animator);
    void (*begin_frame)(void* animator);
};

struct SceneRunner {
    scene::Scene* scene;
    uictx::UiContext* ui;
    widget::InteractionController controller;
    std::uint8_t redraw;
    scene::DirtySet dirty;
    double pointer_x, pointer_y;
    std::uint8_t pointer_valid;
    std::uint64_t capture;      // scroll box whose thumb is dragged
    std::uint64_t scroll_hover; // last scroll box under the pointer
    std::uint64_t activated;
    PointerHook pointer_hook;
    std::uint64_t pointer_env;
    std::uint32_t pointer_set;
    bindings::BindingTable* bindings; // none attached in this system
    void* animator;
    const AnimatorOps* animator_ops;
    std::uint32_t modifiers;
    std::uint64_t time_stamp; // host milliseconds
    NodeEventHook node_event_hook;
    std::uint64_t node_event_env;
    std::uint32_t node_event_set;
    std::uint64_t content_env;
    ContentWantsInput content_wants_input;
    ContentPointer content_pointer;
    ContentKey content_key, content_char;
    std::uint32_t content_set;
    scene::FrameClock clock;
    std::uint8_t kinetic_wheel, rubber_band;
    std::uint64_t motion_stamp;
    std::uint64_t motion_count;
    std::uint8_t pending_motion;
    double pending_x, pending_y;
};

SceneRunner* init(SceneRunner* r, scene::Scene* s, uictx::UiContext* ui);
void bind_scene(SceneRunner* r);

std::uint32_t pointer_move(SceneRunner* r, double x, double y);
std::uint32_t button_down(SceneRunner* r, double x, double y, std::uint32_t button);
std::uint32_t button_up(SceneRunner* r, double x, double y, std::uint32_t button);
std::uint32_t key(SceneRunner* r, std::uint32_t code, std::uint32_t modifiers);
std::uint32_t character(SceneRunner* r, std::uint32_t ch, std::uint32_t modifiers);

// Redraw and the controller's changed rectangles (or all) from its flags.
std::uint32_t apply_flags(SceneRunner* r, std::uint32_t flags);
void add_changed_rects(SceneRunner* r);
void mark_all(SceneRunner* r);
inline void request_repaint(SceneRunner* r) {
    mark_all(r);
}
std::uint32_t apply_motion(SceneRunner* r, double x, double y);
// Applies a pending motion; 0 without one.
std::uint32_t flush_motion(SceneRunner* r);
std::uint32_t wheel(SceneRunner* r, double x, double y, int dx, int dy);
std::uint32_t refresh_hover(SceneRunner* r);
std::uint32_t activate_focused(SceneRunner* r);
std::uint32_t node_event(SceneRunner* r, double x, double y, std::uint32_t phase, std::uint64_t node);
std::uint32_t key_node_event(SceneRunner* r, std::uint32_t phase);
// Before a paint: the pending motion is applied, then the frame takes the
// app's clock as the new time stamp; with an animator attached, that is
// also the UI context's animation time, and the animator's frame begins.
std::uint32_t before_paint(SceneRunner* r, std::uint64_t now_ms);
// After a paint: nothing left to redraw; the frame clock advances. An
// animator that moved something asks for the next frame, with its
// rectangles or the whole window.
void frame_end(SceneRunner* r);

std::uint64_t focused_node(const SceneRunner* r);
// The node activated since the last call, then none.
std::uint64_t take_activated(SceneRunner* r);
inline bool wants_redraw(const SceneRunner* r) {
    return r->redraw != 0;
}

// The default hooks.
std::uint32_t default_pointer_hook(std::uint64_t env, std::uint32_t kind, std::uint32_t button, double x,
                                   double y);
bool default_node_event_hook(std::uint64_t env, std::uint64_t node, std::uint32_t phase,
                             std::uint32_t modifiers, double x, double y);
bool default_content_wants_input(std::uint64_t env);
std::uint32_t default_content_pointer(std::uint64_t env, std::uint32_t kind, std::uint32_t button,
                                      std::uint64_t time, double x, double y);
void default_content_key(std::uint64_t env, std::uint32_t code, std::uint32_t modifiers, std::uint64_t time);

} // namespace runner
