// The animation engine. Three layers, bottom up:
// - easing curves, which map a normalised time 0..1 to a progress (cubic
//   Bezier curves with presets, steps, a damped spring), and colour mixing
//   of 0xAARRGGBB words (premultiplied alpha, or perceptually in OKLab);
// - the Animator: state transitions of interactive elements (background,
//   corner radius, border width and opacity follow the visual state over a
//   duration, run as the UI context's pre-paint hook) and implicit value
//   animations that element painters ask for by element and property key;
// - what element painters call (value, colour, the paint area): a dispatch
//   table the Animator's setup installs. Without an animator in the UI
//   context every value is its target at once and the area is not kept.
//
//     anim::Animator* a = new anim::Animator;       // large: keep it static or on the heap
//     anim::Settings set = anim::default_settings();
//     anim::setup(a, &set, ui_context, runner);      // the context and the window's runner
//     ...                                            // frames animate; the runner repaints
//     anim::detach(ui_context, runner);
//
//     // in an element painter:
//     anim::set_paint_rect(ctx, x0, y0, x1, y1);
//     double t = anim::value(ctx, e, 1, 150, on ? 1.0 : 0.0);
//     anim::clear_paint_rect(ctx);
//
// Times are signed milliseconds of the UI context's clock (its runner
// sets it before each paint). Colours in the Animator's transitions are
// palette words (red in the low byte, as everything the painter draws);
// the easing and mixing functions take 0xAARRGGBB.
#pragma once
#include <cstdint>

#include "zel/scene/dirty.h"
#include "zel/scene/style.h"

namespace element {
struct Element;
}
namespace uictx {
struct UiContext;
}
namespace runner {
struct SceneRunner;
}

namespace anim {

// ---- what element painters call ----

// The engine's side: called only while the context holds an animator.
struct Ops {
    double (*value)(uictx::UiContext* ctx, const element::Element* e, std::uint32_t property,
                    std::uint64_t duration_ms, double target);
    std::uint32_t (*colour)(uictx::UiContext* ctx, const element::Element* e, std::uint32_t property,
                            std::uint32_t target, std::uint64_t duration_ms);
    void (*set_paint_rect)(uictx::UiContext* ctx, double left, double top, double right, double bottom);
    void (*clear_paint_rect)(uictx::UiContext* ctx);
};

// Installs the engine's operations; null takes them out again.
void install(const Ops* ops);

// The property's value moving toward target over duration_ms; the target
// itself without an animator or engine.
double value(uictx::UiContext* ctx, const element::Element* e, std::uint32_t property,
             std::uint64_t duration_ms, double target);
// The same for a colour 0xAARRGGBB.
std::uint32_t colour(uictx::UiContext* ctx, const element::Element* e, std::uint32_t property,
                     std::uint32_t colour, std::uint64_t duration_ms);
// The area (left, top, right, bottom) the element's animations repaint;
// nothing without an animator.
void set_paint_rect(uictx::UiContext* ctx, double left, double top, double right, double bottom);
void clear_paint_rect(uictx::UiContext* ctx);

// ---- easing ----

enum EasingKind : std::int32_t {
    ease_linear = 0,
    ease_in = 1,
    ease_out = 2,
    ease_in_out = 3,
    ease_steps = 4,
    ease_spring = 5, // any other kind is a cubic Bezier like 1 to 3
};

// One curve: a plain value, copied whole into the records that use it.
struct Easing {
    std::int32_t kind;
    double x1, y1;                   // the Bezier's inner control points; the curve runs
    double x2, y2;                   // from (0, 0) to (1, 1)
    std::int64_t steps;              // kind steps; read as at least 1
    double mass, stiffness, damping; // kind spring
};

// Linear, control points (0, 0) and (1, 1), 1 step, mass 1, stiffness
// 100, damping 10.
Easing* easing_init(Easing* e);
Easing* easing_cubic(Easing* e, std::int32_t kind, double x1, double y1, double x2, double y2);
// Ease-in (0.42, 0, 1, 1), ease-out (0, 0, 0.58, 1), ease-in-out
// (0.42, 0, 0.58, 1); any other kind gives the linear curve.
Easing* easing_preset(Easing* e, std::int32_t kind);
// The curve of implicit animations: a steeper start than ease-out.
Easing* easing_implicit(Easing* e);

// The progress at t (limited to 0..1). Within 0..1 for every kind but a
// spring (with control values within 0..1); a spring overshoots.
double ease(const Easing* e, double t);
// The Bezier parameter whose x is t (Newton steps, then bisection).
double bezier_solve(double x1, double x2, double t);
// One coordinate of the curve with inner control values a and b, and its slope.
double bezier(double a, double b, double s);
double bezier_slope(double a, double b, double s);
// The unit step response of a damped spring at normalised time t.
double spring_at(double mass, double stiffness, double damping, double t);
inline double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// ---- colours (0xAARRGGBB, straight alpha) ----

// Inner points of the OKLab and sRGB conversions.
struct Triple {
    double x, y, z;
};

double channel(std::uint32_t colour, std::uint32_t shift); // 0..1
std::uint32_t to_byte(double v);                           // v * 255 rounded, limited to 0..255
std::uint32_t pack_argb(double a, double r, double g, double b);
double srgb_to_linear(double v);
double linear_to_srgb(double v);
double cbrt(double v); // signed
Triple rgb_to_oklab(double r, double g, double b);
Triple oklab_to_rgb(double l, double a, double b);
// Both limit t to 0..1. Premultiplied: a transparent end lends no colour.
std::uint32_t lerp_premul(std::uint32_t c0, std::uint32_t c1, double t);
std::uint32_t lerp_oklab(std::uint32_t c0, std::uint32_t c1, double t);

// ---- the Animator ----

inline constexpr std::uint64_t TRANSITION_SLOTS = 32;
inline constexpr std::uint64_t IMPLICIT_SLOTS = 48;
inline constexpr int STATES = 6; // visual states 0..5
// A slot in use is taken over only after this long without a look-up.
inline constexpr std::int64_t IDLE_MS = 2000;
inline constexpr std::int64_t TRANSITION_DEFAULT_MS = 120;
// The duration default_settings gives.
inline constexpr std::int64_t DEFAULT_DURATION_MS = 150;

// The state animation of one element: from and to of each quantity; the
// current value is from + (to - from) * progress.
struct Transition {
    std::int32_t target_state;
    std::int64_t duration; // for states without their own
    Easing easing;
    std::int64_t start;
    std::uint32_t colour_from, colour_to; // palette words with alpha
    double radius_from, radius_to;
    double border_from, border_to;
    double opacity_from, opacity_to; // 0..1
    double extra_from, extra_to;     // carried, its targets always 0
    double offset_from, offset_to;   // -1 hover, +1 pressed, else 0; carried, not applied
    double progress;                 // eased; 1 at rest (a spring may pass it)
    std::uint32_t oklab;
    std::int64_t state_durations[STATES]; // for entering each state, when above 0
    std::int64_t head_start;
};

// One animated property of an element; running while progress < 1.
struct ImplicitAnim {
    double from, to;
    std::uint32_t from_colour, to_colour;
    std::int64_t start;
    std::int64_t duration;
    double progress;
    Easing easing;
    std::uint32_t started;
};

// Which identity an element animates under: 0 for the element itself.
using MapFn = std::uint64_t (*)(void* context, const element::Element* e);

struct Animator {
    std::uint64_t transition_keys[TRANSITION_SLOTS];
    style::Style base_styles[TRANSITION_SLOTS];
    // What the hook last wrote into each slot's element: a style that
    // differs from it on the next look was changed by the program.
    style::Style applied_styles[TRANSITION_SLOTS];
    Transition transitions[TRANSITION_SLOTS];
    std::uint64_t transition_count; // slots in use, taken in order
    std::int64_t transition_last_use[TRANSITION_SLOTS];
    std::int64_t transition_duration;
    Easing transition_easing;
    std::uint32_t oklab;
    std::uint32_t active; // an animation changed something in this frame
    MapFn map;
    void* map_context;
    std::uint32_t map_on;
    std::int64_t head_start;
    std::int64_t state_durations[STATES];
    std::uint64_t implicit_keys[IMPLICIT_SLOTS];
    std::uint32_t implicit_properties[IMPLICIT_SLOTS];
    std::int64_t implicit_last_use[IMPLICIT_SLOTS];
    ImplicitAnim implicits[IMPLICIT_SLOTS];
    std::uint64_t implicit_count;
    std::uint32_t full_redraw; // a change needs the whole window repainted
    scene::DirtySet dirty;     // what implicit animations changed
    double paint_x0, paint_y0, paint_x1, paint_y1;
    std::uint32_t paint_valid;
};

// What a program chooses for its Animator.
struct Settings {
    std::int64_t duration; // of every transition; below 1 counts as 1
    Easing easing;
    bool oklab;
    std::int64_t head_start;
    std::int64_t state_durations[STATES]; // 0: the duration above
    MapFn map;                            // null: elements are their own keys
    void* map_context;
};
// 150 ms ease-out in premultiplied ARGB, no head start, no state of its
// own duration, slots following the node's user key (map_user_key).
Settings default_settings();

// Zeroed, then the settings taken.
Animator* animator_init(Animator* a, const Settings* s);
// The Animator behind the UI context (its pre-paint hook and the painters'
// table) and the scene runner (its per-frame check); either may be null.
void setup(Animator* a, const Settings* s, uictx::UiContext* ctx, runner::SceneRunner* r);
// Takes whatever Animator they hold out of both again, and the engine out
// of the painters' table (one engine serves the process).
void detach(uictx::UiContext* ctx, runner::SceneRunner* r);

// Mapping hooks: none (the element itself), and the node's user key where
// the element has one (element records are reused across rebuilds).
std::uint64_t map_none(void* context, const element::Element* e);
std::uint64_t map_user_key(void* context, const element::Element* e);
std::uint64_t mapped_key(const Animator* a, const element::Element* e);

// The targets of a visual state for an element.
struct Targets {
    std::uint32_t colour;
    double radius, border, opacity, extra, offset;
};
Targets targets_for(const uictx::UiContext* ctx, const element::Element* e, std::uint32_t state);

Transition* transition_init(Transition* t, std::uint32_t colour, double radius, double border,
                            double opacity);
void transition_retarget(Transition* t, std::int64_t now, std::int32_t state, const Targets* to);
// Whether the progress changed.
bool transition_advance(Transition* t, std::int64_t now);
Targets transition_current(const Transition* t);
// Writes the current values into the element's style; the states' own
// backgrounds and alphas step aside for them (they are targets, not faces).
void transition_apply(const Transition* t, element::Element* e);
// The slot index, or TRANSITION_SLOTS when every slot is busy.
std::uint64_t transition_take(Animator* a, const uictx::UiContext* ctx, element::Element* e,
                              std::int64_t now);
// The pre-paint hook: restyles the element to its transition's values.
// Answers whether anything moved.
bool transition_hook(Animator* a, const uictx::UiContext* ctx, element::Element* e, std::int64_t now);

ImplicitAnim* implicit_init(ImplicitAnim* s);
// The slot index, or IMPLICIT_SLOTS when every slot is busy.
std::uint64_t implicit_slot(Animator* a, std::int64_t now, std::uint64_t key, std::uint32_t property);
double implicit_value_step(ImplicitAnim* s, std::int64_t now, std::int64_t duration, double target);
std::uint32_t implicit_colour_step(ImplicitAnim* s, std::int64_t now, std::int64_t duration,
                                   std::uint32_t target);
void implicit_advance(ImplicitAnim* s, std::int64_t now);
void mark_changed(Animator* a);

// What the runner reads after a paint, and clears before the next.
bool is_active(const Animator* a);
bool has_dirty_rects(const Animator* a);
const scene::DirtySet* dirty_set(const Animator* a);
void begin_frame(Animator* a);

} // namespace anim
