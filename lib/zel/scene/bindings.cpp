// Input bindings over a scene's node tree; the table is the caller's, the
// module keeps no state.
#include "zel/scene/bindings.h"

#include "zel/scene/scene.h"

namespace bindings {

using u64 = std::uint64_t;

BindingEvent* event_init(BindingEvent* ev, std::uint32_t kind) {
    *ev = BindingEvent{};
    ev->kind = kind;
    // Zeroing leaves target at 0, which passes dispatch's range check in any scene that has nodes,
    // so NONE has to be written explicitly.
    ev->target = scene::NONE;
    ev->current = scene::NONE;
    ev->scale = 1.0;
    return ev;
}

bool add(BindingTable* t, std::int32_t key, std::uint32_t kinds, std::int32_t capture, Handler handler,
         std::uint64_t env) {
    if (t->count >= MAX_BINDINGS) return false;
    // Capture is reduced to exactly 1 or 0 because dispatch_at compares it for equality; a stored
    // 5 would match neither pass.
    t->entries[t->count++] =
        InputBinding{key, kinds, capture ? 1 : 0, handler ? handler : default_handler, env};
    return true;
}

std::uint32_t default_handler(std::uint64_t, BindingEvent*) {
    return 0;
}

void dispatch_at(BindingTable* t, const scene::Scene* s, BindingEvent* ev, u64 node, std::uint32_t phase,
                 std::int32_t capture) {
    const std::int32_t k = std::int32_t(scene::key(s, node));
    if (k == 0) return;
    // The count is read once, so a binding that a handler appends here waits for a later
    // dispatch_at call.
    const u64 n = t->count < MAX_BINDINGS ? t->count : MAX_BINDINGS;
    for (u64 i = 0; i < n; ++i) {
        const InputBinding& b = t->entries[i];
        if (b.key != k || (b.kinds & kind_bit(ev->kind)) == 0 || b.capture != capture) continue;
        ev->current = node;
        ev->phase = phase;
        const std::uint32_t r = (b.handler ? b.handler : default_handler)(b.env, ev);
        if (r & flag::prevent) ev->prevented = 1;
        // Tested before stop, so an answer of 0x3 ends the loop at once.
        if (r & flag::stop_now) {
            ev->stop = stop_now;
            return;
        }
        // The loop goes on: the node's remaining bindings still run, and dispatch reads the mark
        // afterwards.
        if (r & flag::stop) ev->stop = stop_after_node;
    }
}

bool dispatch(BindingTable* t, const scene::Scene* s, BindingEvent* ev) {
    ev->stop = travel_on;
    ev->prevented = 0;
    if (ev->target == scene::NONE || ev->target >= scene::node_count(s)) {
        ev->phase = phase_idle;
        return true;
    }
    // path[0] is the target, then its ancestors up to the root.
    u64 path[MAX_PATH];
    u64 len = 0;
    for (u64 id = ev->target; id != scene::NONE && id < scene::node_count(s); id = scene::parent(s, id)) {
        // Checked before the write, so path never overruns; the ancestors nearest the root are the
        // ones dropped.
        if (len == MAX_PATH) {
            ++t->cut_paths;
            break;
        }
        path[len++] = id;
    }
    // The test sees i before the decrement: with len 3 it visits path[2], then path[1], and leaves
    // the target to the next step.
    for (u64 i = len; i-- > 1 && ev->stop == travel_on;)
        dispatch_at(t, s, ev, path[i], phase_capturing, 1);
    if (ev->stop == travel_on) {
        dispatch_at(t, s, ev, path[0], phase_target, 1);
        // A plain stop from a capture listener still lets the target's other listeners run, since
        // both passes belong to one node.
        if (ev->stop != stop_now) dispatch_at(t, s, ev, path[0], phase_target, 0);
    }
    for (u64 i = 1; i < len && ev->stop == travel_on; ++i)
        dispatch_at(t, s, ev, path[i], phase_bubbling, 0);
    ev->phase = phase_idle;
    ev->current = scene::NONE;
    return ev->prevented == 0;
}

bool pointer_event(BindingTable* t, const scene::Scene* s, u64 node, std::uint32_t phase,
                   std::uint32_t modifiers, std::uint64_t time, double x, double y) {
    BindingEvent ev;
    event_init(&ev, KIND_POINTER);
    ev.button = 1;
    ev.clicks = 1;
    // A phase of 0 or 7 becomes state 1, while pointer_phase keeps the raw number.
    ev.state = (phase == 2 || phase == 3) ? phase : 1;
    ev.pointer_phase = phase;
    ev.modifiers = modifiers;
    ev.time = time;
    ev.x = x;
    ev.y = y;
    ev.target = node;
    return dispatch(t, s, &ev);
}

} // namespace bindings
