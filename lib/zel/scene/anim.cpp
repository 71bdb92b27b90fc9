// The animation engine's doors: the dispatch table element painters call
// through, and the setup that puts an Animator behind it, behind the UI
// context's pre-paint hook and behind a scene runner's per-frame check.
#include "zel/scene/anim.h"

#include <cstring>

#include "zel/scene/element.h"
#include "zel/scene/runner.h"
#include "zel/scene/uictx.h"

namespace anim {
namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

struct State {
    const Ops* ops; // null: no engine in this program
};
// One table serves the whole process, not each context: install replaces it and engine reads it on
// every painter call.
State g{};

// Clock readings and durations beyond the signed range are held at its end.
std::int64_t clamp_time(std::uint64_t ms) {
    // The comparison is unsigned and comes before the cast, so 2^63 is held at INT64_MAX instead
    // of turning into a negative time.
    return ms > std::uint64_t(INT64_MAX) ? INT64_MAX : std::int64_t(ms);
}

// The engine's operations when the context animates, else null.
const Ops* engine(const uictx::UiContext* ctx) {
    // The engine functions below read ctx->animator without a test, so they must be reached only
    // through this check.
    return ctx && ctx->animator ? g.ops : nullptr;
}

// ---- the engine behind the table ----

double engine_value(uictx::UiContext* ctx, const element::Element* e, u32 property, u64 duration_ms,
                    double target) {
    Animator* a = ctx->animator;
    // A null element has no identity of its own to key a slot, so its value is the target at once.
    if (!e) return target;
    const std::int64_t now = clamp_time(uictx::time_ms(ctx));
    // The key pairs the element's identity with the property number, so several properties of one
    // element run independently.
    const u64 slot = implicit_slot(a, now, mapped_key(a, e), property);
    // With all 48 slots taken and none idle for more than 2000 ms, the value jumps to its target
    // instead of animating.
    if (slot >= IMPLICIT_SLOTS) return target;
    ImplicitAnim* s = &a->implicits[slot];
    const double v = implicit_value_step(s, now, clamp_time(duration_ms), target);
    // A running step stays below 1 until its full duration has passed, so each such call marks a
    // change. The call that reaches 1 marks nothing, as it already returns the final value.
    if (s->progress < 1) mark_changed(a);
    return v;
}

u32 engine_colour(uictx::UiContext* ctx, const element::Element* e, u32 property, u32 target,
                  u64 duration_ms) {
    Animator* a = ctx->animator;
    if (!e) return target;
    const std::int64_t now = clamp_time(uictx::time_ms(ctx));
    const u64 slot = implicit_slot(a, now, mapped_key(a, e), property);
    if (slot >= IMPLICIT_SLOTS) return target;
    ImplicitAnim* s = &a->implicits[slot];
    // Values and colours share the slots, with one started flag and one progress. A property
    // number should therefore serve only one of the two on an element: a slot begun as a value
    // would fade its first colour from word 0.
    const u32 c = implicit_colour_step(s, now, clamp_time(duration_ms), target);
    if (s->progress < 1) mark_changed(a);
    return c;
}

void engine_set_paint_rect(uictx::UiContext* ctx, double left, double top, double right, double bottom) {
    Animator* a = ctx->animator;
    a->paint_x0 = left;
    a->paint_y0 = top;
    a->paint_x1 = right;
    a->paint_y1 = bottom;
    // From here mark_changed records this area instead of asking for a full redraw. It holds until
    // cleared, so a painter sets it before asking for values and clears it afterwards, or later
    // elements' changes would be booked to this area.
    a->paint_valid = 1;
}

void engine_clear_paint_rect(uictx::UiContext* ctx) {
    ctx->animator->paint_valid = 0;
}

// The entries are positional and must follow the field order of Ops.
constexpr Ops ENGINE_OPS = {engine_value, engine_colour, engine_set_paint_rect, engine_clear_paint_rect};

// The generic element paint hands the element it is about to paint; the
// hook restyles it, so the element is the painter's own, not a constant.
std::int64_t prepaint(uictx::Animator* a, uictx::UiContext* ctx, const element::Element* e,
                      std::uint64_t time_ms, void*) {
    return transition_hook(a, ctx, const_cast<element::Element*>(e), clamp_time(time_ms)) ? 1 : 0;
}

bool runner_running(void* a) {
    // The runner carries the animator as a void pointer; the cast holds because setup stores the
    // pointer and RUNNER_OPS together.
    return is_active(static_cast<const Animator*>(a));
}
bool runner_has_dirty_rects(void* a) {
    // A single change that needs a full redraw makes this false, even when rectangles were also
    // collected.
    return has_dirty_rects(static_cast<const Animator*>(a));
}
const scene::DirtySet* runner_dirty(void* a) {
    // This points into the Animator itself, so it must be read before begin_frame empties the set.
    return dirty_set(static_cast<const Animator*>(a));
}
void runner_begin_frame(void* a) {
    begin_frame(static_cast<Animator*>(a));
}

constexpr runner::AnimatorOps RUNNER_OPS = {runner_running, runner_has_dirty_rects, runner_dirty,
                                            runner_begin_frame};

} // namespace

// ---- the table ----

void install(const Ops* ops) {
    // The pointer is kept, not the table, so the table must outlive its installation.
    g.ops = ops;
}

double value(uictx::UiContext* ctx, const element::Element* e, std::uint32_t property,
             std::uint64_t duration_ms, double target) {
    const Ops* o = engine(ctx);
    return o && o->value ? o->value(ctx, e, property, duration_ms, target) : target;
}

std::uint32_t colour(uictx::UiContext* ctx, const element::Element* e, std::uint32_t property,
                     std::uint32_t target, std::uint64_t duration_ms) {
    const Ops* o = engine(ctx);
    // Target comes before duration here, the reverse of value; both are integers, so a swap would
    // compile.
    return o && o->colour ? o->colour(ctx, e, property, target, duration_ms) : target;
}

void set_paint_rect(uictx::UiContext* ctx, double left, double top, double right, double bottom) {
    const Ops* o = engine(ctx);
    if (o && o->set_paint_rect) o->set_paint_rect(ctx, left, top, right, bottom);
}

void clear_paint_rect(uictx::UiContext* ctx) {
    const Ops* o = engine(ctx);
    if (o && o->clear_paint_rect) o->clear_paint_rect(ctx);
}

// ---- setup ----

Settings default_settings() {
    // The zeroed state durations make every state use the common duration.
    Settings s{};
    s.duration = DEFAULT_DURATION_MS;
    easing_preset(&s.easing, ease_out);
    s.map = map_user_key;
    return s;
}

Animator* animator_init(Animator* a, const Settings* s) {
    // Zeroing sets both slot counts to 0, so calling this on an Animator in use drops all its
    // running animations.
    std::memset(static_cast<void*>(a), 0, sizeof *a);
    // This has to follow the zeroing, which would wipe what it sets up.
    scene::dirty_init(&a->dirty);
    a->transition_duration = s->duration;
    a->transition_easing = s->easing;
    a->oklab = s->oklab ? 1 : 0;
    a->head_start = s->head_start;
    for (int i = 0; i < STATES; ++i)
        a->state_durations[i] = s->state_durations[i];
    a->map = s->map ? s->map : map_none;
    a->map_context = s->map_context;
    // With no map given this is 0, and mapped_key goes straight to the element's address.
    a->map_on = s->map ? 1 : 0;
    return a;
}

void setup(Animator* a, const Settings* s, uictx::UiContext* ctx, runner::SceneRunner* r) {
    animator_init(a, s);
    install(&ENGINE_OPS);
    if (ctx) {
        // The context holds a bare pointer, so the Animator must stay alive until detach; the
        // settings were copied and may go.
        ctx->animator = a;
        ctx->prepaint_hook = prepaint;
        ctx->prepaint_closure = nullptr;
    }
    if (r) {
        r->animator = a;
        r->animator_ops = &RUNNER_OPS;
    }
}

void detach(uictx::UiContext* ctx, runner::SceneRunner* r) {
    // This affects every context in the process: others that still hold an Animator get plain
    // targets from the painter calls from now on.
    install(nullptr);
    if (ctx) {
        ctx->animator = nullptr;
        ctx->prepaint_hook = uictx::prepaint_noop;
        ctx->prepaint_closure = nullptr;
    }
    if (r) {
        r->animator = nullptr;
        r->animator_ops = nullptr;
    }
}

} // namespace anim
