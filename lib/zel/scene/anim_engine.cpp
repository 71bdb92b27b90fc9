// The Animator: state transitions of interactive elements and implicit
// value animations, in fixed slot tables with least-recently-used reuse.
// Nothing here allocates; everything runs inside a frame's paint.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "zel/draw/palette.h"
#include "zel/scene/anim.h"
#include "zel/scene/element.h"
#include "zel/scene/style.h"
#include "zel/scene/uictx.h"

namespace anim {
namespace {

using i64 = std::int64_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;

// Hover lifts the corner radius, a press tightens it.
constexpr double HOVER_RADIUS_GROW = 2, PRESSED_RADIUS_SHRINK = 2;
// The sixth quantity: which way the element leans in its state.
constexpr double HOVER_OFFSET = -1, PRESSED_OFFSET = 1;
// A transition whose progress reached this counts as at rest (a head start
// applies only from rest).
constexpr double AT_REST = 0.999;
// A new slot starts this long finished, so it shows its state at once.
constexpr i64 REST_AGE_MS = 100000;
// An implicit animation reads as running until its full duration passed.
constexpr double RUNNING_CAP = 0.999999;
constexpr double BYTE_MAX = 255.0;
// Radius and border width land in 16-bit style fields.
constexpr double STYLE_LENGTH_MAX = 65535.0;
// Element identities for keys: an element's address is aligned, so an
// odd identity (a user key shifted up, its low bit set) never equals one.
constexpr u64 USER_KEY_TAG = 1;

bool animated_kind(u32 kind) {
    return kind == element::button || kind == element::toggle || kind == element::text_field ||
           kind == element::tab || kind == element::flat_button;
}

i64 at_least_1(i64 ms) {
    return ms < 1 ? 1 : ms;
}

// Palette words keep red in the low byte; the mixing functions take
// 0xAARRGGBB. The premultiplied mix treats every channel alike, OKLab does not.
u32 swap_red_blue(u32 c) {
    return (c & 0xFF00FF00u) | (c >> 16 & 0xFFu) | (c & 0xFFu) << 16;
}

u32 mix_colours(u32 from, u32 to, double t, bool oklab) {
    if (oklab) return swap_red_blue(lerp_oklab(swap_red_blue(from), swap_red_blue(to), t));
    return lerp_premul(from, to, t);
}

bool same_targets(const Targets& a, const Targets& b) {
    return a.colour == b.colour && a.radius == b.radius && a.border == b.border && a.opacity == b.opacity &&
           a.extra == b.extra && a.offset == b.offset;
}

Targets to_values(const Transition* t) {
    return {t->colour_to, t->radius_to, t->border_to, t->opacity_to, t->extra_to, t->offset_to};
}

std::uint16_t style_length(double v) {
    const double r = v + 0.5;
    if (!(r > 0)) return 0;
    return std::uint16_t(r >= STYLE_LENGTH_MAX ? STYLE_LENGTH_MAX : std::trunc(r));
}

// A field the hook writes keeps the base's value unless the program wrote
// something else over what the hook left there.
template <class T>
void keep_base_field(style::Style* out, T style::StyleBase::*field, u32 flag, const style::Style* base,
                     const style::Style* applied) {
    const bool untouched =
        out->*field == applied->*field && (out->set_flags & flag) == (applied->set_flags & flag);
    if (!untouched) return;
    out->*field = base->*field;
    out->set_flags = (out->set_flags & ~flag) | (base->set_flags & flag);
}

// The element's style when the program changed it since the hook last
// wrote it: the program's values, with the hook's own fields taken from
// the old base where the program left them alone.
style::Style rebased(const style::Style* incoming, const style::Style* base, const style::Style* applied) {
    style::Style out = *incoming;
    keep_base_field(&out, &style::StyleBase::background, style::flag::background, base, applied);
    keep_base_field(&out, &style::StyleBase::radius, style::flag::radius, base, applied);
    keep_base_field(&out, &style::StyleBase::border_width, style::flag::border_width, base, applied);
    keep_base_field(&out, &style::StyleBase::opacity, style::flag::opacity, base, applied);
    if (std::memcmp(out.states, applied->states, sizeof out.states) == 0)
        std::memcpy(out.states, base->states, sizeof out.states);
    return out;
}

// The least recently used slot among those idle longer than IDLE_MS (the
// lowest on equal times), or `none`.
u64 idle_slot(const i64* last_use, u64 count, i64 now, u64 none) {
    u64 best = none;
    for (u64 i = 0; i < count; ++i) {
        if (!(last_use[i] < now - IDLE_MS)) continue;
        if (best == none || last_use[i] < last_use[best]) best = i;
    }
    return best;
}

} // namespace

// ---- keys ----

u64 map_none(void*, const element::Element*) {
    return 0;
}

u64 map_user_key(void*, const element::Element* e) {
    return e && e->key != 0 ? u64(e->key) << 1 | USER_KEY_TAG : 0;
}

u64 mapped_key(const Animator* a, const element::Element* e) {
    if (a->map_on && a->map) {
        const u64 k = a->map(a->map_context, e);
        if (k != 0) return k;
    }
    return u64(reinterpret_cast<std::uintptr_t>(e));
}

// ---- transitions ----

Targets targets_for(const uictx::UiContext* ctx, const element::Element* e, u32 state) {
    const style::Style* st = &e->style;
    const u32 kind = e->kind;
    Targets t{};
    const palette::ColourRef bg =
        style::background_for_state(st, state, uictx::default_background(kind, state));
    t.colour = palette::ref_paintable(bg) ? palette::opaque(palette::resolve_colour(ctx->palette, bg)) : 0;
    double radius =
        double(style::value_or(st, style::flag::radius, st->radius, uictx::default_radius(ctx, kind)));
    if (state == element::state_hover) radius += HOVER_RADIUS_GROW;
    if (state == element::state_pressed) radius -= PRESSED_RADIUS_SHRINK;
    t.radius = radius < 0 ? 0 : radius;
    double border = double(style::value_or(st, style::flag::border_width, st->border_width,
                                           uictx::default_border_width(ctx, kind)));
    if (state == element::state_focused) border += double(ctx->palette->metrics[palette::focus_width]);
    t.border = border;
    t.opacity = double(style::opacity_for_state(st, state)) / BYTE_MAX;
    t.extra = 0;
    t.offset = state == element::state_hover     ? HOVER_OFFSET
               : state == element::state_pressed ? PRESSED_OFFSET
                                                 : 0;
    return t;
}

Transition* transition_init(Transition* t, u32 colour, double radius, double border, double opacity) {
    std::memset(static_cast<void*>(t), 0, sizeof *t);
    t->target_state = element::state_normal;
    t->duration = TRANSITION_DEFAULT_MS;
    easing_preset(&t->easing, ease_out);
    t->colour_from = t->colour_to = colour;
    t->radius_from = t->radius_to = radius;
    t->border_from = t->border_to = border;
    t->opacity_from = t->opacity_to = opacity;
    t->progress = 1;
    return t;
}

Targets transition_current(const Transition* t) {
    const double p = t->progress;
    return {mix_colours(t->colour_from, t->colour_to, p, t->oklab != 0),
            lerp(t->radius_from, t->radius_to, p),
            lerp(t->border_from, t->border_to, p),
            lerp(t->opacity_from, t->opacity_to, p),
            lerp(t->extra_from, t->extra_to, p),
            lerp(t->offset_from, t->offset_to, p)};
}

void transition_retarget(Transition* t, i64 now, std::int32_t state, const Targets* to) {
    const Targets cur = transition_current(t);
    i64 head = 0;
    if (t->progress >= AT_REST && t->head_start > 0 && !same_targets(cur, *to)) head = t->head_start;
    t->colour_from = cur.colour;
    t->radius_from = cur.radius;
    t->border_from = cur.border;
    t->opacity_from = cur.opacity;
    t->extra_from = cur.extra;
    t->offset_from = cur.offset;
    t->colour_to = to->colour;
    t->radius_to = to->radius;
    t->border_to = to->border;
    t->opacity_to = to->opacity;
    t->extra_to = to->extra;
    t->offset_to = to->offset;
    t->target_state = state;
    t->start = now - head;
    t->progress = 0;
}

bool transition_advance(Transition* t, i64 now) {
    i64 d = t->duration;
    if (t->target_state >= 0 && t->target_state < STATES && t->state_durations[t->target_state] > 0)
        d = t->state_durations[t->target_state];
    double x = double(now - t->start) / double(at_least_1(d));
    x = x < 0 ? 0 : x > 1 ? 1 : x;
    const double p = ease(&t->easing, x);
    const bool changed = p != t->progress;
    t->progress = p;
    return changed;
}

void transition_apply(const Transition* t, element::Element* e) {
    const Targets cur = transition_current(t);
    double opacity = cur.opacity * (double(cur.colour >> 24) / BYTE_MAX);
    opacity = opacity < 0 ? 0 : opacity > 1 ? 1 : opacity;
    style::Style* st = &e->style;
    style::with_background(st, st, palette::ref_rgb(cur.colour & 0xFFFFFFu));
    style::with_radius(st, st, style_length(cur.radius));
    style::with_border_width(st, st, style_length(cur.border));
    style::with_opacity(st, st, u32(opacity * BYTE_MAX));
    // A state's own background or alpha would win over the base and show
    // the state's end at once: the moving values stand in for them.
    for (style::StyleState& over : st->states)
        over.mask = std::uint8_t(over.mask & ~(style::mask::background | style::mask::alpha));
}

u64 transition_take(Animator* a, const uictx::UiContext* ctx, element::Element* e, i64 now) {
    const u64 key = mapped_key(a, e);
    for (u64 i = 0; i < a->transition_count; ++i) {
        if (a->transition_keys[i] != key) continue;
        a->transition_last_use[i] = now;
        return i;
    }
    u64 slot = a->transition_count;
    if (slot < TRANSITION_SLOTS)
        a->transition_count += 1;
    else
        slot = idle_slot(a->transition_last_use, TRANSITION_SLOTS, now, TRANSITION_SLOTS);
    if (slot >= TRANSITION_SLOTS) return TRANSITION_SLOTS;

    a->transition_last_use[slot] = now;
    a->transition_keys[slot] = key;
    a->base_styles[slot] = e->style;
    a->applied_styles[slot] = e->style;
    const u32 state = element::visual_state(e);
    const Targets tg = targets_for(ctx, e, state);
    Transition* t = transition_init(&a->transitions[slot], tg.colour, tg.radius, tg.border, tg.opacity);
    t->duration = at_least_1(a->transition_duration);
    t->easing = a->transition_easing;
    t->oklab = a->oklab;
    for (int i = 0; i < STATES; ++i)
        if (a->state_durations[i] > 0) t->state_durations[i] = a->state_durations[i];
    t->head_start = a->head_start;
    transition_retarget(t, now, std::int32_t(state), &tg);
    t->start = now - REST_AGE_MS;
    t->progress = 1;
    return slot;
}

bool transition_hook(Animator* a, const uictx::UiContext* ctx, element::Element* e, i64 now) {
    if (!a || !ctx || !ctx->palette || !e || !animated_kind(e->kind)) return false;
    const u64 slot = transition_take(a, ctx, e, now);
    if (slot >= TRANSITION_SLOTS) return false;
    Transition* t = &a->transitions[slot];
    style::Style* base = &a->base_styles[slot];
    // A program's own later change of the style (or a rebuild's fresh
    // style) becomes the new base.
    const bool rebase = std::memcmp(&e->style, &a->applied_styles[slot], sizeof e->style) != 0;
    if (rebase) *base = rebased(&e->style, base, &a->applied_styles[slot]);
    e->style = *base;

    bool changed = false;
    const u32 state = element::visual_state(e);
    if (std::int32_t(state) != t->target_state) {
        const Targets tg = targets_for(ctx, e, state);
        transition_retarget(t, now, std::int32_t(state), &tg);
        changed = true;
    } else if (rebase) {
        const Targets tg = targets_for(ctx, e, state);
        if (!same_targets(tg, to_values(t))) {
            transition_retarget(t, now, std::int32_t(state), &tg);
            changed = true;
        }
    }
    if (transition_advance(t, now)) changed = true;
    transition_apply(t, e);
    a->applied_styles[slot] = e->style;
    if (changed) {
        a->active = 1;
        a->full_redraw = 1;
    }
    return changed;
}

// ---- implicit animations ----

ImplicitAnim* implicit_init(ImplicitAnim* s) {
    std::memset(static_cast<void*>(s), 0, sizeof *s);
    s->duration = 1;
    s->progress = 1;
    easing_implicit(&s->easing);
    return s;
}

u64 implicit_slot(Animator* a, i64 now, u64 key, u32 property) {
    for (u64 i = 0; i < a->implicit_count; ++i) {
        if (a->implicit_keys[i] != key || a->implicit_properties[i] != property) continue;
        a->implicit_last_use[i] = now;
        return i;
    }
    u64 slot = a->implicit_count;
    if (slot < IMPLICIT_SLOTS)
        a->implicit_count += 1;
    else
        slot = idle_slot(a->implicit_last_use, IMPLICIT_SLOTS, now, IMPLICIT_SLOTS);
    if (slot >= IMPLICIT_SLOTS) return IMPLICIT_SLOTS;
    a->implicit_keys[slot] = key;
    a->implicit_properties[slot] = property;
    a->implicit_last_use[slot] = now;
    implicit_init(&a->implicits[slot]);
    return slot;
}

void implicit_advance(ImplicitAnim* s, i64 now) {
    if (s->progress >= 1) return;
    if (now - s->start >= s->duration) {
        s->progress = 1;
        return;
    }
    double x = double(now - s->start) / double(at_least_1(s->duration));
    if (x < 0) x = 0;
    const double p = ease(&s->easing, x);
    s->progress = p >= 1 ? RUNNING_CAP : p;
}

double implicit_value_step(ImplicitAnim* s, i64 now, i64 duration, double target) {
    if (!s->started) {
        s->from = s->to = target;
        s->progress = 1;
        s->started = 1;
        return target;
    }
    if (target != s->to) {
        s->from = lerp(s->from, s->to, s->progress);
        s->to = target;
        s->start = now;
        s->duration = duration;
        s->progress = duration < 1 ? 1 : 0;
    }
    implicit_advance(s, now);
    return lerp(s->from, s->to, s->progress);
}

u32 implicit_colour_step(ImplicitAnim* s, i64 now, i64 duration, u32 target) {
    if (!s->started) {
        s->from_colour = s->to_colour = target;
        s->progress = 1;
        s->started = 1;
        return target;
    }
    if (target != s->to_colour) {
        s->from_colour =
            s->progress >= 1 ? s->to_colour : lerp_premul(s->from_colour, s->to_colour, s->progress);
        s->to_colour = target;
        s->start = now;
        s->duration = duration;
        s->progress = duration < 1 ? 1 : 0;
    }
    implicit_advance(s, now);
    // At rest the colour is its target word itself, not a mix rounded back.
    return s->progress >= 1 ? s->to_colour : lerp_premul(s->from_colour, s->to_colour, s->progress);
}

void mark_changed(Animator* a) {
    a->active = 1;
    if (a->paint_valid)
        scene::dirty_add_rect(&a->dirty, a->paint_x0, a->paint_y0, a->paint_x1, a->paint_y1);
    else
        a->full_redraw = 1;
}

// ---- per frame ----

bool is_active(const Animator* a) {
    return a->active != 0;
}

bool has_dirty_rects(const Animator* a) {
    return a->active != 0 && a->full_redraw == 0 && !scene::dirty_empty(&a->dirty);
}

const scene::DirtySet* dirty_set(const Animator* a) {
    return &a->dirty;
}

void begin_frame(Animator* a) {
    a->active = 0;
    a->full_redraw = 0;
    scene::dirty_clear(&a->dirty);
}

} // namespace anim
